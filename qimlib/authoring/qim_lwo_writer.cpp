/*
 * Builds IFF-style LightWave object files in memory: CLwoWriter appends big-endian values to one
 * byte string and keeps a stack of open chunk headers whose size fields End patches once their
 * contents are known. GetBytes closes whatever is still open and fills in the form size, and Save
 * writes that result to disk. WriteLwo2Mesh drives the writer through a fixed chunk order for a
 * CLwoMeshDescription, and WriteImageBlock nests a texture block inside a surface chunk. Chunks
 * must be begun and ended in strict nesting order, because End always closes the most recently
 * begun one.
 */
#include "authoring/qim_lwo_writer.h"

#include "platform/files/qim_fs.h"
#include "platform/system/qim_assert.h"

#include <algorithm>
#include <cstring>

// The form size is written as zero here and only filled in by GetBytes, once the whole file length
// is known.
CLwoWriter::CLwoWriter(uint32_t formType)
{
    Id(LwoId("FORM"));
    U4(0);
    Id(formType);
}

// Big-endian: the high byte is written first, so 0x1234 becomes 12 34.
void CLwoWriter::U2(uint16_t value)
{
    U1(static_cast<uint8_t>(value >> 8));
    U1(static_cast<uint8_t>(value));
}

void CLwoWriter::U4(uint32_t value)
{
    U2(static_cast<uint16_t>(value >> 16));
    U2(static_cast<uint16_t>(value));
}

// The float's IEEE bit pattern is copied through memcpy and written as a big-endian U4.
void CLwoWriter::F4(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    U4(bits);
}

void CLwoWriter::Vector(const CVector3 &v)
{
    F4(v.x);
    F4(v.y);
    F4(v.z);
}

// The text plus its NUL is padded to an even length: "ab" takes 3 bytes plus one pad byte, "abc"
// takes exactly 4 bytes.
void CLwoWriter::String(const CString &text)
{
    bytes_.append(text.GetBuffer(), static_cast<size_t>(text.GetLength()));
    U1(0);
    if ((text.GetLength() + 1) % 2 == 1)
        U1(0);
}

// For example, 0x12345 is at or above 0xFF00, so it is written as the four bytes FF 01 23 45.
void CLwoWriter::Index(uint32_t index)
{
    if (index < 0xFF00)
        U2(static_cast<uint16_t>(index));
    else
        U4(0xFF000000u | (index & 0x00FFFFFFu));
}

// The header's offset is recorded so End can later patch the 4-byte size that sits after the
// 4-byte id.
void CLwoWriter::BeginChunk(uint32_t id)
{
    open_.emplace_back(bytes_.size(), false);
    Id(id);
    U4(0);
}

// A sub-chunk header is 6 bytes (id plus a 2-byte size), and the true flag makes End patch only
// that 2-byte field.
void CLwoWriter::BeginSubChunk(uint32_t id)
{
    open_.emplace_back(bytes_.size(), true);
    Id(id);
    U2(0);
}

void CLwoWriter::End()
{
    QIM_ASSERT(!open_.empty());
    if (open_.empty())
        return;
    const auto [offset, shortSize] = open_.back();
    open_.pop_back();
    const size_t header = shortSize ? 6 : 8;
    // The size counts only the contents, not the header: an 8-byte chunk header followed by 12
    // bytes of data gets size 12.
    const size_t size = bytes_.size() - offset - header;
    QIM_ASSERT(!shortSize || size <= 0xFFFF);
    // The size field starts 4 bytes into the header, right after the id.
    auto *p = reinterpret_cast<unsigned char *>(bytes_.data()) + offset + 4;
    if (shortSize) {
        p[0] = static_cast<unsigned char>(size >> 8);
        p[1] = static_cast<unsigned char>(size);
    } else {
        p[0] = static_cast<unsigned char>(size >> 24);
        p[1] = static_cast<unsigned char>(size >> 16);
        p[2] = static_cast<unsigned char>(size >> 8);
        p[3] = static_cast<unsigned char>(size);
    }
}

std::string CLwoWriter::GetBytes()
{
    // Any chunk left open is closed here, which is why GetBytes changes the writer and is not
    // const.
    while (!open_.empty())
        End();
    // Because the form size is patched into a copy, bytes_ keeps its zero placeholder, so more
    // chunks can still be added and GetBytes called again.
    std::string bytes = bytes_;
    // The form size excludes the 8 bytes taken by the "FORM" id and the size field itself.
    const size_t size = bytes.size() - 8;
    for (int i = 0; i < 4; ++i)
        bytes[4 + static_cast<size_t>(i)] = static_cast<char>(size >> (24 - 8 * i));
    return bytes;
}

bool CLwoWriter::Save(const CString &path)
{
    const std::string bytes = GetBytes();
    qim::platform::FilePtr file = qim::platform::OpenFile(path.Str(), "wb");
    // Returns false if the file cannot be opened, if fewer bytes are written than expected, or if
    // the flush fails.
    return file && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size() && std::fflush(file.get()) == 0;
}

namespace {

// Writes one texture block as a sub-chunk of the current SURF chunk, tying clip number `clip` to
// the UV map named `uvMapName`.
void WriteImageBlock(CLwoWriter &w, uint32_t clip, const CString &uvMapName)
{
    w.BeginSubChunk(LwoId("BLOK"));
    w.BeginSubChunk(LwoId("IMAP"));
    w.String("\x80");
    w.BeginSubChunk(LwoId("CHAN"));
    w.Id(LwoId("COLR"));
    w.End();
    w.BeginSubChunk(LwoId("ENAB"));
    w.U2(1);
    w.End();
    w.BeginSubChunk(LwoId("OPAC"));
    w.U2(0);
    w.F4(1.0f);
    w.Index(0);
    w.End();
    w.End(); // IMAP
    w.BeginSubChunk(LwoId("TMAP"));
    w.BeginSubChunk(LwoId("CNTR"));
    w.Vector({0, 0, 0});
    w.Index(0);
    w.End();
    w.BeginSubChunk(LwoId("SIZE"));
    w.Vector({1, 1, 1});
    w.Index(0);
    w.End();
    w.BeginSubChunk(LwoId("ROTA"));
    w.Vector({0, 0, 0});
    w.Index(0);
    w.End();
    w.BeginSubChunk(LwoId("CSYS"));
    w.U2(0);
    w.End();
    w.End(); // TMAP
    w.BeginSubChunk(LwoId("PROJ"));
    w.U2(5);
    w.End();
    w.BeginSubChunk(LwoId("AXIS"));
    w.U2(2);
    w.End();
    w.BeginSubChunk(LwoId("IMAG"));
    w.Index(clip);
    w.End();
    w.BeginSubChunk(LwoId("WRAP"));
    w.U2(1);
    w.U2(1);
    w.End();
    w.BeginSubChunk(LwoId("VMAP"));
    w.String(uvMapName);
    w.End();
    w.End(); // BLOK
}

} // namespace

std::string WriteLwo2Mesh(const CLwoMeshDescription &mesh)
{
    CLwoWriter w;
    w.BeginChunk(LwoId("TAGS"));
    for (const CLwoMeshSurface &surface : mesh.surfaces)
        w.String(surface.name);
    w.End();

    // LAYR holds two zero U2 values, a zero pivot and an empty name.
    w.BeginChunk(LwoId("LAYR"));
    w.U2(0);
    w.U2(0);
    w.Vector({0, 0, 0});
    w.String("");
    w.End();

    w.BeginChunk(LwoId("PNTS"));
    for (const CVector3 &p : mesh.points)
        w.Vector(p);
    w.End();

    // BBOX is written only when the mesh has points; it is seeded from the first point, so no
    // sentinel values are needed.
    if (!mesh.points.empty()) {
        CVector3 lo = mesh.points[0], hi = mesh.points[0];
        for (const CVector3 &p : mesh.points) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        w.BeginChunk(LwoId("BBOX"));
        w.Vector(lo);
        w.Vector(hi);
        w.End();
    }

    // The map has two values per entry, and entry i is keyed by point index i, so uvs[i] belongs
    // to points[i].
    if (!mesh.uvs.empty()) {
        w.BeginChunk(LwoId("VMAP"));
        w.Id(LwoId("TXUV"));
        w.U2(2);
        w.String(mesh.uvMapName);
        for (size_t i = 0; i < mesh.uvs.size(); ++i) {
            w.Index(static_cast<uint32_t>(i));
            w.F4(mesh.uvs[i].x);
            w.F4(mesh.uvs[i].y);
        }
        w.End();
    }

    w.BeginChunk(LwoId("POLS"));
    w.Id(LwoId("FACE"));
    for (const CLwoMeshPolygon &polygon : mesh.polygons) {
        // The count is capped at 0x3FF, and only that many vertices follow, so a polygon with 1100
        // vertices is written as a count of 1023 with its first 1023 vertices.
        w.U2(static_cast<uint16_t>(std::min<size_t>(polygon.vertices.size(), 0x3FF)));
        for (size_t i = 0; i < polygon.vertices.size() && i < 0x3FF; ++i)
            w.Index(polygon.vertices[i]);
    }
    w.End();

    w.BeginChunk(LwoId("PTAG"));
    w.Id(LwoId("SURF"));
    // Each PTAG entry pairs a polygon index with the index of its surface name in TAGS.
    for (size_t i = 0; i < mesh.polygons.size(); ++i) {
        w.Index(static_cast<uint32_t>(i));
        w.U2(mesh.polygons[i].surface);
    }
    w.End();

    // One clip per textured surface, numbered from 1.
    std::vector<uint32_t> clipOf(mesh.surfaces.size(), 0);
    uint32_t clips = 0;
    for (size_t s = 0; s < mesh.surfaces.size(); ++s) {
        if (mesh.surfaces[s].image.IsEmpty())
            continue;
        clipOf[s] = ++clips;
        w.BeginChunk(LwoId("CLIP"));
        w.U4(clipOf[s]);
        w.BeginSubChunk(LwoId("STIL"));
        w.String(mesh.surfaces[s].image);
        w.End();
        w.End();
    }

    for (size_t s = 0; s < mesh.surfaces.size(); ++s) {
        const CLwoMeshSurface &surface = mesh.surfaces[s];
        w.BeginChunk(LwoId("SURF"));
        w.String(surface.name);
        w.String("");
        w.BeginSubChunk(LwoId("COLR"));
        w.Vector({surface.red, surface.green, surface.blue});
        w.Index(0);
        w.End();
        w.BeginSubChunk(LwoId("DIFF"));
        w.F4(surface.diffuse);
        w.Index(0);
        w.End();
        // SIDE is written only for double-sided surfaces; otherwise the subchunk is absent.
        if (surface.doubleSided) {
            w.BeginSubChunk(LwoId("SIDE"));
            w.U2(3);
            w.End();
        }
        // Only surfaces that got a clip above carry an image block; clipOf stays 0 for surfaces
        // without an image.
        if (clipOf[s] != 0)
            WriteImageBlock(w, clipOf[s], mesh.uvMapName);
        w.End();
    }
    return w.GetBytes();
}
