/*
 * Exercises the index buffer classes against a recording world, then reads back the device calls
 * and finished draws through calls and Draws(). Quad and QuadIndices build the shared fixture: a
 * unit square of four vertices and six indices forming two triangles, in either the user-pointer
 * or the standard variant. The tests cover the index width chosen from the count, every pairing of
 * variants, point-list and refused draws, the binary record round trip, and cloning with linked or
 * owned vertices. Writes to either buffer happen between Lock and Unlock.
 */
#include "geometry/qim_binary_stream.h"
#include "geometry/qim_ibuffer.h"
#include "geometry_test_support.h"

#include <cstdio>
#include <gtest/gtest.h>

using namespace qim::platform;

namespace {

using IBufferTest = RecordingWorldTest;

// Builds the square with its corners in counter-clockwise order at z = 0; userPointer picks the
// variant that MakeVertexBuffer creates.
std::unique_ptr<CVBuffer> Quad(CWorldBase *world, bool userPointer)
{
    std::unique_ptr<CVBuffer> vertices = MakeVertexBuffer(world, userPointer, VERTEX_COLOR, 4);
    vertices->Lock();
    const CVector3 corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (int i = 0; i < 4; ++i)
        vertices->SetPosition(i, corners[i]);
    vertices->Unlock();
    return vertices;
}

std::unique_ptr<CIBuffer> QuadIndices(CWorldBase *world, bool userPointer, CVBuffer *vertices)
{
    std::unique_ptr<CIBuffer> indices = MakeIndexBuffer(world, userPointer, 6);
    indices->Lock();
    // Triangles 0,1,2 and 0,2,3 split the square along its diagonal from corner 0 to corner 2.
    const uint32_t values[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
        indices->SetIndex(i, values[i]);
    indices->Unlock();
    // Only links the vertex buffer; the caller's unique_ptr keeps it alive, and the Clone test
    // shows such a link is not owned.
    indices->SetVertexBuffer(vertices);
    indices->SetPrimitiveType(PRIMITIVE_TRIANGLE_LIST);
    return indices;
}

} // namespace

TEST_F(IBufferTest, IndexSizeFollowsTheCount)
{
    CIBufferUP small(world.get(), 65535), large(world.get(), 65536);
    EXPECT_EQ(small.GetIndexSize(), 2);
    EXPECT_EQ(small.GetIndexFormat(), IndexFormat::Index16);
    EXPECT_EQ(large.GetIndexSize(), 4);
    EXPECT_EQ(large.GetIndexFormat(), IndexFormat::Index32);
    ASSERT_NE(large.Lock(), nullptr);
    // Slot 65535 is the last one of the large buffer, and 70000 does not fit in 16 bits, so
    // reading it back proves the four-byte storage.
    large.SetIndex(65535, 70000);
    EXPECT_EQ(large.GetIndex(65535), 70000u);
    large.Unlock();
}

TEST_F(IBufferTest, EveryPairingOfVariantsDrawsTheSameTriangles)
{
    const struct {
        bool vertexUP, indexUP;
        const char *call;
    } cases[] = {
        {false, false, "DrawIndexedPrimitive(TriangleList, 0, 0, 4, 0, 2)"},
        {true, true, "DrawIndexedPrimitiveUP(TriangleList, 0, 4, 2, 16, 16)"},
        {true, false, "DrawIndexedPrimitiveUP(TriangleList, 0, 4, 2, 16, 16)"},
        {false, true, "DrawIndexedPrimitiveUP(TriangleList, 0, 4, 2, 16, 16)"},
    };
    // Every pairing expects the same indices, positions and vertex format. Only two standard
    // buffers give the plain call; any user-pointer side gives the UP call, with 4 vertices and 2
    // = 6 / 3 triangles.
    for (const auto &c : cases) {
        std::unique_ptr<CVBuffer> vertices = Quad(world.get(), c.vertexUP);
        std::unique_ptr<CIBuffer> indices = QuadIndices(world.get(), c.indexUP, vertices.get());
        const size_t before = Draws().size();
        calls->Clear();
        indices->Draw();
        ASSERT_EQ(Draws().size(), before + 1);
        EXPECT_EQ(calls->CallsStartingWith("DrawIndexed").back(), c.call);
        const RecordedDraw &draw = Draws().back();
        EXPECT_EQ(draw.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
        EXPECT_EQ(DrawnPosition(draw, 2), CVector3(1, 1, 0));
        EXPECT_EQ(draw.fvf, 0x42u);
        if (!c.vertexUP && !c.indexUP) {
            const auto order = calls->Calls();
            // Four calls: stream source, vertex format, indices, and the draw itself.
            // rfind(prefix, 0) == 0 is a starts-with test, because the buffer ids vary.
            ASSERT_EQ(order.size(), 4u);
            EXPECT_EQ(order[0].rfind("SetStreamSource(0, vb#", 0), 0u);
            EXPECT_EQ(order[1], "SetFVF(0x42)");
            EXPECT_EQ(order[2].rfind("SetIndices(ib#", 0), 0u);
        }
    }
}

TEST_F(IBufferTest, PointListDrawsTheVerticesWithoutIndices)
{
    std::unique_ptr<CVBuffer> vertices = Quad(world.get(), false);
    std::unique_ptr<CIBuffer> indices = QuadIndices(world.get(), false, vertices.get());
    calls->Clear();
    // A point list ignores the six indices and draws the four vertices straight from the vertex
    // buffer.
    indices->DrawAs(PRIMITIVE_POINT_LIST);
    EXPECT_TRUE(calls->CallsStartingWith("DrawIndexed").empty());
    EXPECT_EQ(calls->CallsStartingWith("Draw").back(), "DrawPrimitive(PointList, 0, 4)");
}

TEST_F(IBufferTest, WithoutVerticesNothingIsDrawn)
{
    // No vertex buffer is ever set, so both draw paths return without a device call.
    CIBufferStd indices(world.get(), 3);
    indices.SetPrimitiveType(PRIMITIVE_TRIANGLE_LIST);
    calls->Clear();
    indices.Draw();
    indices.DrawPointList();
    EXPECT_TRUE(calls->CallsStartingWith("Draw").empty());
}

TEST_F(IBufferTest, IndicesBeyondTheVerticesAreNotDrawn)
{
    std::unique_ptr<CVBuffer> vertices = Quad(world.get(), true);
    std::unique_ptr<CIBuffer> indices = QuadIndices(world.get(), true, vertices.get());
    indices->Lock();
    // Index 9 points past the four vertices 0 to 3, so the draw is dropped rather than recorded.
    indices->SetIndex(4, 9);
    indices->Unlock();
    const size_t before = Draws().size();
    indices->Draw();
    EXPECT_EQ(Draws().size(), before) << "the device refuses the draw";
}

TEST_F(IBufferTest, RecordReadsBackWithItsIndexSize)
{
    for (int32_t count : {3, 70000}) {
        std::unique_ptr<CIBuffer> indices = MakeIndexBuffer(world.get(), true, count);
        indices->Lock();
        indices->SetIndex(0, 5);
        indices->SetIndex(count - 1, 60000);
        indices->Unlock();
        std::FILE *file = std::tmpfile();
        CBinaryWriter out(file);
        ASSERT_TRUE(indices->WriteRecord(out));
        const long size = std::ftell(file);
        // For 3 indices the record is 5 + 3 * 2 = 11 bytes; for 70000, past 65535, it is 5 + 70000
        // * 4 = 280005.
        EXPECT_EQ(size, 5 + long(count) * (count > 65535 ? 4 : 2));
        std::rewind(file);
        uint8_t head[7];
        ASSERT_EQ(std::fread(head, 1, 7, file), 7u);
        EXPECT_EQ(head[0], 1);
        EXPECT_EQ(head[1] | head[2] << 8 | head[3] << 16 | head[4] << 24, count);
        EXPECT_EQ(head[5] | head[6] << 8, 5);
        std::rewind(file);
        CBinaryReader in(file);
        std::unique_ptr<CIBuffer> read = ReadIndexBufferRecord(world.get(), in);
        ASSERT_TRUE(read);
        // The reader builds a user-pointer buffer with the written count.
        EXPECT_TRUE(read->IsUserPointer());
        EXPECT_EQ(read->GetIndexCount(), count);
        read->Lock();
        EXPECT_EQ(read->GetIndex(0), 5u);
        EXPECT_EQ(read->GetIndex(count - 1), 60000u);
        read->Unlock();

        // Cut short by one byte: refused.
        std::rewind(file);
        // Copies all but the last byte into a fresh file, so the reader meets a record one index
        // byte short.
        std::string bytes(size_t(size - 1), '\0');
        ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
        std::fclose(file);
        std::FILE *cut = std::tmpfile();
        std::fwrite(bytes.data(), 1, bytes.size(), cut);
        std::rewind(cut);
        CBinaryReader cutIn(cut);
        EXPECT_FALSE(ReadIndexBufferRecord(world.get(), cutIn));
        std::fclose(cut);
    }
}

TEST_F(IBufferTest, CloneLinksOrCopiesTheVertices)
{
    std::unique_ptr<CVBuffer> vertices = Quad(world.get(), false);
    std::unique_ptr<CIBuffer> linked = QuadIndices(world.get(), false, vertices.get());
    std::unique_ptr<CIBuffer> linkedCopy = linked->Clone();
    EXPECT_EQ(linkedCopy->GetVertexBuffer(), vertices.get());
    EXPECT_FALSE(linkedCopy->OwnsVertexBuffer());

    CIBufferUP owning(world.get(), 3);
    // Owning a vertex buffer makes Clone copy it: the copy gets a distinct buffer with the same
    // four vertices.
    owning.SetVertexBufferOwned(Quad(world.get(), true));
    std::unique_ptr<CIBuffer> owningCopy = owning.Clone();
    EXPECT_TRUE(owningCopy->OwnsVertexBuffer());
    EXPECT_NE(owningCopy->GetVertexBuffer(), owning.GetVertexBuffer());
    EXPECT_EQ(owningCopy->GetVertexBuffer()->GetVertexCount(), 4);
}
