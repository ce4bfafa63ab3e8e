// Feeds vertex buffer, index buffer and mesh frame records to their readers. The first byte picks
// the reader; whatever reads is used (every vertex part, polygons, copies) and must write and read
// back the same.
#include "geometry/qim_binary_stream.h"
#include "geometry/qim_meshframe.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Writes through CBinaryWriter into a growable memory stream and returns the bytes, or an empty
// string if the stream cannot open. The buffer is read only after fclose, which makes buffer and
// size final.
std::string Record(const auto &write)
{
    char *buffer = nullptr;
    size_t size = 0;
    std::FILE *out = open_memstream(&buffer, &size);
    if (!out)
        return {};
    CBinaryWriter writer(out);
    write(writer);
    std::fclose(out);
    std::string bytes(buffer, size);
    std::free(buffer);
    return bytes;
}

template <class Read> auto ReadBack(const std::string &bytes, Read read)
{
    // The stream is opened for reading only, so casting away const for fmemopen leaves the bytes
    // unchanged.
    std::FILE *in = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "rb");
    CBinaryReader reader(in);
    auto object = read(reader);
    std::fclose(in);
    if (!object)
        std::abort(); // a record we wrote ourselves must read back
    return object;
}

void Exercise(CVBuffer &buffer)
{
    // Runs DrawAs with each type value from 0 to 6 before locking, whatever the buffer holds.
    for (uint8_t type = 0; type < 7; ++type)
        buffer.DrawAs(type);
    // The setters below need the lock; a buffer that will not lock is only drawn.
    if (!buffer.Lock())
        return;
    const bool screen = buffer.GetLayout()->screen;
    for (int32_t i = 0; i < buffer.GetVertexCount(); ++i) {
        // Screen-space layouts skip the position round trip. Colour, normal and texture set 1 are
        // read and written back in place for every vertex.
        if (!screen)
            buffer.SetPosition(i, buffer.GetPosition(i));
        buffer.SetColor(i, buffer.GetColor(i));
        buffer.SetNormal(i, buffer.GetNormal(i));
        buffer.SetTexCoord(i, buffer.GetTexCoord(i, 1), 1);
    }
    buffer.Unlock();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte picks the reader, and at least one more byte is needed as the record.
    if (size < 2)
        return 0;
    std::FILE *in = fmemopen(const_cast<uint8_t *>(data + 1), size - 1, "rb");
    if (!in)
        return 0;
    CBinaryReader reader(in);
    // For example, 0x05 % 3 = 2 selects the mesh frame reader, as does any first byte that leaves
    // 2.
    switch (data[0] % 3) {
    case 0:
        if (std::unique_ptr<CVBuffer> buffer = ReadVertexBufferRecord(nullptr, reader)) {
            Exercise(*buffer);
            const std::string bytes = Record([&](CBinaryWriter &out) { buffer->WriteRecord(out); });
            auto back = ReadBack(bytes, [](CBinaryReader &r) { return ReadVertexBufferRecord(nullptr, r); });
            // Write, read back, write again: the second recording must match the first byte for
            // byte.
            if (Record([&](CBinaryWriter &out) { back->WriteRecord(out); }) != bytes)
                std::abort();
            // The clone goes through the same lock and write-back calls.
            Exercise(*buffer->Clone());
        }
        break;
    case 1:
        if (std::unique_ptr<CIBuffer> buffer = ReadIndexBufferRecord(nullptr, reader)) {
            buffer->Draw();
            const std::string bytes = Record([&](CBinaryWriter &out) { buffer->WriteRecord(out); });
            auto back = ReadBack(bytes, [](CBinaryReader &r) { return ReadIndexBufferRecord(nullptr, r); });
            // Index buffers are compared only by count after the round trip.
            if (back->GetIndexCount() != buffer->GetIndexCount())
                std::abort();
        }
        break;
    default:
        if (std::unique_ptr<CMeshFrame> frame = CMeshFrame::ReadRecord(nullptr, reader)) {
            frame->ComputeCentre();
            frame->BuildPolygonLists();
            frame->Draw();
            std::unique_ptr<CMeshFrame> copy = frame->Clone();
            for (int s = 0; s < copy->GetSubsetsCount(); ++s) {
                CSubset *subset = copy->GetSubset(s);
                CVBuffer *vertices = subset->GetDrawnVertices();
                // Reads the last vertex's position through each subset of the copy, touching the
                // far end of its drawn vertices.
                if (vertices && vertices->GetVertexCount() > 0 && !vertices->GetLayout()->screen)
                    (void)subset->GetVertexPosition(vertices->GetVertexCount() - 1);
            }
            const std::string bytes = Record([&](CBinaryWriter &out) { frame->WriteRecord(out); });
            auto back = ReadBack(bytes, [](CBinaryReader &r) { return CMeshFrame::ReadRecord(nullptr, r); });
            if (Record([&](CBinaryWriter &out) { back->WriteRecord(out); }) != bytes)
                std::abort();
        }
        break;
    }
    std::fclose(in);
    return 0;
}
