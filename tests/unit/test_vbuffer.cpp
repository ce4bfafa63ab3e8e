/*
 * Tests the vertex buffer layer: per-type layout tables and primitive counting, field access on
 * locked vertices, draw calls, the binary record and its reader's checks, cloning, buffers placed
 * inside a shared block, and the large-memory vector. CVBufferStd draws from a device buffer bound
 * with SetStreamSource, while CVBufferUP hands its memory straight to DrawPrimitiveUP. Most tests
 * run on the RecordingWorldTest fixture, whose call log shows which device calls an operation made
 * and in what order. The helpers below pass a record through a temporary file, so a test can
 * compare a buffer's exact bytes with a hand-built string and then read them back.
 */
#include "geometry/qim_binary_stream.h"
#include "geometry/qim_vbuffer.h"
#include "geometry_test_support.h"
#include "platform/system/qim_large_memory.h"
#include "test_support.h"

#include <cstdio>
#include <gtest/gtest.h>

using namespace qim::platform;

namespace {

using VBufferTest = RecordingWorldTest;

// Writes the buffer's record to an anonymous temporary file and returns its bytes. The write
// starts at offset 0, so ftell afterwards gives the record's length, and rewind must come before
// fread. A failed WriteRecord is only flagged through EXPECT, and whatever bytes were written are
// still returned.
std::string RecordOf(CVBuffer &buffer)
{
    std::FILE *file = std::tmpfile();
    CBinaryWriter out(file);
    EXPECT_TRUE(buffer.WriteRecord(out));
    std::string bytes(size_t(std::ftell(file)), '\0');
    std::rewind(file);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
    return bytes;
}

// Does the reverse of RecordOf: copies the bytes into a fresh temporary file, rewinds it and
// parses one record. A null result means the reader refused the record; the tests below rely on
// that instead of on a message.
std::unique_ptr<CVBuffer> ReadRecordFrom(CWorldBase *world, const std::string &bytes)
{
    std::FILE *file = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    CBinaryReader in(file);
    std::unique_ptr<CVBuffer> buffer = ReadVertexBufferRecord(world, in);
    std::fclose(file);
    return buffer;
}

// Encodes four bytes, low byte first, as the record stores them: Le32(0x01020304) gives the bytes
// 04 03 02 01.
std::string Le32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string LeF(float f)
{
    // The float's bit pattern is copied with memcpy rather than read through a cast pointer, and
    // then encoded like any 32-bit word.
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return Le32(v);
}

} // namespace

TEST(VertexFormatTest, EveryTypeHasItsStrideAndFormat)
{
    const struct {
        int32_t type;
        uint32_t stride;
        uint32_t format;
    } cases[] = {
        {0, 16, 0x042},    {1, 24, 0x142},    {2, 32, 0x242},    {3, 20, 0x102},
        {4, 28, 0x202},    {1000, 16, 0x042}, {1002, 28, 0x052}, {1011, 24, 0x142},
        {1019, 32, 0x112}, {1027, 36, 0x152}, {1035, 20, 0x044}, {1036, 28, 0x144},
    };
    for (const auto &c : cases) {
        const VertexLayout *layout = FindVertexLayout(c.type);
        ASSERT_NE(layout, nullptr) << c.type;
        EXPECT_EQ(layout->stride, c.stride) << c.type;
        EXPECT_EQ(layout->format, c.format) << c.type;
        // The device's own reckoning of the format agrees with the table.
        EXPECT_EQ(VertexSize(layout->format), c.stride) << c.type;
    }
    // Type 5 lies just past the first block of the table and -1 is negative; neither is found, so
    // lookups never fall through to a neighbouring entry.
    EXPECT_EQ(FindVertexLayout(5), nullptr);
    EXPECT_EQ(FindVertexLayout(-1), nullptr);
}

// Worked counts for 7 elements: a line list gives 7/2 = 3, a line strip 7-1 = 6, a fan 7-2 = 5, a
// triangle list 7/3 = 2 and a triangle strip 7-2 = 5. Too few elements give 0 rather than a
// negative count, and the unknown type 9 is counted like points.
TEST(VertexFormatTest, PrimitiveCounts)
{
    const struct {
        uint8_t type;
        int32_t elements, primitives;
    } cases[] = {
        {0, 7, 7}, {1, 7, 3}, {2, 7, 6}, {3, 7, 5}, {4, 7, 2}, {5, 7, 5},
        {2, 1, 0}, {2, 0, 0}, {3, 1, 0}, {4, 2, 0}, {9, 7, 7},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PrimitiveCountFor(c.type, c.elements), c.primitives) << int(c.type) << " of " << c.elements;
}

TEST_F(VBufferTest, CountsFollowTypeAndStart)
{
    CVBufferStd buffer(world.get(), VERTEX_COLOR, 9);
    buffer.SetPrimitiveType(PRIMITIVE_TRIANGLE_LIST);
    // Nine vertices as a triangle list give 9/3 = 3 triangles.
    EXPECT_EQ(buffer.GetTotalPrimitiveCount(), 3);
    EXPECT_EQ(buffer.GetPrimitiveCount(), 3);
    // The start skips 3 vertices, so the 6 that remain give 2 drawable triangles, while the total
    // still counts all 9 vertices.
    buffer.SetStart(3);
    EXPECT_EQ(buffer.GetTotalPrimitiveCount(), 3);
    EXPECT_EQ(buffer.GetPrimitiveCount(), 2);

    // A one-vertex line strip would be 1-1 = 0 lines, not -1.
    CVBufferUP strip(world.get(), VERTEX_COLOR, 1);
    strip.SetPrimitiveType(PRIMITIVE_LINE_STRIP);
    EXPECT_EQ(strip.GetPrimitiveCount(), 0);
}

TEST_F(VBufferTest, PartsSitAtTheirOffsets)
{
    CVBufferUP buffer(world.get(), VERTEX_NORMAL_COLOR_TEX1, 2);
    uint8_t *data = buffer.Lock();
    ASSERT_NE(data, nullptr);
    buffer.SetPosition(1, {1, 2, 3});
    buffer.SetNormal(1, {0, 1, 0});
    buffer.SetColor(1, 0x80FF0000u);
    buffer.SetTexCoord(1, {0.25f, 0.75f});
    buffer.SetTexCoord(1, {9, 9}, 1); // the type has one pair: not written
    // In this type each vertex is 36 bytes: position 12, normal 12, colour 4 and one texture pair
    // 8. That puts vertex 1 at byte 36 and gives the offsets read below: 12, 24 and 28.
    const uint8_t *v = data + 36;
    float f[3];
    std::memcpy(f, v, 12);
    EXPECT_EQ(CVector3(f[0], f[1], f[2]), CVector3(1, 2, 3));
    std::memcpy(f, v + 12, 12);
    EXPECT_EQ(CVector3(f[0], f[1], f[2]), CVector3(0, 1, 0));
    uint32_t colour;
    std::memcpy(&colour, v + 24, 4);
    EXPECT_EQ(colour, 0x80FF0000u);
    std::memcpy(f, v + 28, 8);
    EXPECT_EQ(f[0], 0.25f);
    EXPECT_EQ(f[1], 0.75f);
    EXPECT_EQ(buffer.GetPosition(1), CVector3(1, 2, 3));
    // Reading a texture pair the type does not have gives the zero vector.
    EXPECT_EQ(buffer.GetTexCoord(1, 1), CVector2());
    // Vertex 0 untouched.
    EXPECT_EQ(buffer.GetPosition(0), CVector3());
    buffer.Unlock();
}

TEST_F(VBufferTest, UnknownVertexTypeIsRefusedAndNeverDrawn)
{
    MessageCapture messages;
    // Type 7 is not in the layout table. The constructor still returns an object, but it reports
    // exactly one fatal message.
    CVBufferStd buffer(world.get(), 7, 3);
    ASSERT_EQ(messages.messages.size(), 1u);
    const std::string &text = messages.messages[0];
    // rfind with position 0 matches only at the start, so this checks the message's prefix.
    EXPECT_EQ(text.rfind("Fatal error at qim_vbuffer:", 0), 0u) << text;
    EXPECT_NE(text.find("\n\nVertex type using not implemented at vertex buffer class!\n\nThe program will breakdown."),
              std::string::npos)
        << text;
    EXPECT_FALSE(buffer.IsUsable());
    EXPECT_EQ(buffer.Lock(), nullptr);
    buffer.Draw();
    buffer.DrawTriangleList();
    // The refused buffer creates no device buffer and makes no draw call of any kind.
    EXPECT_TRUE(calls->CallsStartingWith("Draw").empty());
    EXPECT_TRUE(calls->CallsStartingWith("CreateVertexBuffer").empty());
}

TEST_F(VBufferTest, ScreenPositionsRefuseTheWorldAccessors)
{
    CVBufferUP buffer(world.get(), VERTEX_SCREEN_COLOR, 1);
    ASSERT_NE(buffer.Lock(), nullptr);
    MessageCapture messages;
    buffer.SetPosition(0, {1, 2, 3});
    EXPECT_EQ(buffer.GetPosition(0), CVector3());
    // Both world-space accessors refuse a screen-position type, one message each: the set writes
    // nothing and the get returns zero.
    EXPECT_EQ(messages.messages.size(), 2u);
    buffer.SetScreenPosition(0, 10, 20, 0.5f, 1);
    float xyzw[4];
    // Screen positions sit at the start of vertex 0 as four floats x, y, z, w.
    std::memcpy(xyzw, buffer.GetLockedData(), 16);
    EXPECT_EQ(xyzw[0], 10.0f);
    EXPECT_EQ(xyzw[3], 1.0f);
    buffer.Unlock();
}

TEST_F(VBufferTest, StdAndUserPointerDrawCalls)
{
    CVBufferStd stdBuffer(world.get(), VERTEX_COLOR, 6);
    stdBuffer.SetPrimitiveType(PRIMITIVE_TRIANGLE_LIST);
    CVBufferUP upBuffer(world.get(), VERTEX_COLOR_TEX1, 4);
    upBuffer.SetPrimitiveType(PRIMITIVE_LINE_LIST);
    calls->Clear();
    stdBuffer.Draw();
    upBuffer.Draw();
    const auto &all = calls->Calls();
    // The device-buffer draw takes three calls (stream source, FVF, draw) and the user-pointer
    // draw takes two, which makes five.
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0].rfind("SetStreamSource(0, vb#", 0), 0u) << all[0];
    // The stream source is bound at offset 0 with the VERTEX_COLOR stride of 16.
    EXPECT_NE(all[0].find(", 0, 16)"), std::string::npos) << all[0];
    EXPECT_EQ(all[1], "SetFVF(0x42)");
    // Six vertices as a triangle list give 2 triangles, drawn from start vertex 0.
    EXPECT_EQ(all[2], "DrawPrimitive(TriangleList, 0, 2)");
    EXPECT_EQ(all[3], "SetFVF(0x142)");
    // Four vertices as a line list give 2 lines, passed with the 24-byte stride of
    // VERTEX_COLOR_TEX1.
    EXPECT_EQ(all[4], "DrawPrimitiveUP(LineList, 2, 24)");
    ASSERT_EQ(Draws().size(), 2u);
}

TEST_F(VBufferTest, DrawAsPicksThePrimitive)
{
    CVBufferUP buffer(world.get(), VERTEX_COLOR, 12);
    const struct {
        uint8_t type;
        const char *call;
    } cases[] = {
        {0, "DrawPrimitiveUP(PointList, 12, 16)"},    {1, "DrawPrimitiveUP(LineList, 6, 16)"},
        {2, "DrawPrimitiveUP(LineStrip, 11, 16)"},    {3, "DrawPrimitiveUP(TriangleFan, 10, 16)"},
        {4, "DrawPrimitiveUP(TriangleList, 4, 16)"},  {5, "DrawPrimitiveUP(TriangleStrip, 10, 16)"},
        {200, "DrawPrimitiveUP(PointList, 12, 16)"},
    };
    for (const auto &c : cases) {
        calls->Clear();
        buffer.SetPrimitiveType(c.type);
        buffer.DrawAs(c.type);
        EXPECT_EQ(calls->CallsStartingWith("Draw").back(), c.call);
    }
}

TEST_F(VBufferTest, DrawsNeverReachPastTheVertices)
{
    CVBufferUP buffer(world.get(), VERTEX_COLOR, 6);
    buffer.SetPrimitiveType(PRIMITIVE_POINT_LIST);
    // Counted as points (6), drawn as triangles: two of them, not six.
    buffer.DrawTriangleList();
    buffer.SetPrimitiveType(PRIMITIVE_TRIANGLE_LIST);
    // A count beyond what the vertices hold is clamped: 6 vertices give at most 2 triangles.
    buffer.SetPrimitiveCount(100);
    buffer.Draw();
    // With the start at 3, only 3 vertices remain, so even the count of 100 draws a single
    // triangle.
    buffer.SetStart(3);
    buffer.SetPrimitiveCount(100);
    buffer.Draw();
    const auto draws = calls->CallsStartingWith("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0], "DrawPrimitiveUP(TriangleList, 2, 16)");
    EXPECT_EQ(draws[1], "DrawPrimitiveUP(TriangleList, 2, 16)");
    EXPECT_EQ(draws[2], "DrawPrimitiveUP(TriangleList, 1, 16)");
}

TEST_F(VBufferTest, RecordIsByteExactAndReadsBack)
{
    for (bool userPointer : {false, true}) {
        std::unique_ptr<CVBuffer> buffer = MakeVertexBuffer(world.get(), userPointer, VERTEX_COLOR, 3);
        buffer->SetPrimitiveType(PRIMITIVE_LINE_STRIP);
        buffer->SetStart(1);
        buffer->SetPrimitiveCount(7);
        ASSERT_NE(buffer->Lock(), nullptr);
        for (int i = 0; i < 3; ++i) {
            buffer->SetPosition(i, {float(i), 0.5f, -1});
            buffer->SetColor(i, 0xFF000000u + uint32_t(i));
        }
        buffer->Unlock();

        // Record layout, as built here: one flag byte for a user-pointer buffer, then the vertex
        // type and count as 32-bit words, the primitive type as one byte, the start and primitive
        // count as 32-bit words, and finally the raw vertices at the type's stride (12 bytes of
        // position plus a 4-byte colour for VERTEX_COLOR).
        std::string expected;
        expected += char(userPointer ? 1 : 0);
        expected += Le32(0) + Le32(3);
        expected += char(2);
        // The stored primitive count is the 7 that was set. Three vertices as a line strip would
        // give only 2, so the record keeps the set value, not a clamped one.
        expected += Le32(1) + Le32(7);
        for (int i = 0; i < 3; ++i)
            expected += LeF(float(i)) + LeF(0.5f) + LeF(-1) + Le32(0xFF000000u + uint32_t(i));
        const std::string bytes = RecordOf(*buffer);
        EXPECT_EQ(bytes, expected);

        std::unique_ptr<CVBuffer> read = ReadRecordFrom(world.get(), bytes);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->IsUserPointer(), userPointer);
        EXPECT_EQ(read->GetVertexType(), VERTEX_COLOR);
        EXPECT_EQ(read->GetVertexCount(), 3);
        EXPECT_EQ(read->GetPrimitiveType(), PRIMITIVE_LINE_STRIP);
        EXPECT_EQ(read->GetStart(), 1);
        EXPECT_EQ(read->GetPrimitiveCount(), 7);
        // Writing the buffer that was read back gives the same bytes again, so no field is lost or
        // changed in a round trip.
        EXPECT_EQ(RecordOf(*read), bytes);
    }
}

TEST_F(VBufferTest, BadRecordsAreRefused)
{
    std::string header;
    header += char(0);
    header += Le32(0) + Le32(2);
    header += char(4);
    // The smallest accepted record: two type-0 vertices, 16 bytes each by the layout table, so 32
    // data bytes follow a start of 0 and a count of 0.
    const std::string good = header + Le32(0) + Le32(0) + std::string(32, '\0');
    ASSERT_TRUE(ReadRecordFrom(world.get(), good));
    const struct {
        std::string bytes;
        const char *why;
    } cases[] = {
        {good.substr(0, good.size() - 1), "data cut short"},
        {good.substr(0, 5), "header cut short"},
        {std::string(1, '\0') + Le32(7) + Le32(2) + char(4) + Le32(0) + Le32(0) + std::string(32, '\0'),
         "unknown vertex type"},
        {std::string(1, '\0') + Le32(0) + Le32(0x7FFFFFFF) + char(4) + Le32(0) + Le32(0) + std::string(32, '\0'),
         "count beyond the file"},
        {std::string(1, '\0') + Le32(0) + Le32(uint32_t(-2)) + char(4) + Le32(0) + Le32(0), "negative count"},
        {header + Le32(2) + Le32(0) + std::string(32, '\0'), "start beyond the vertices"},
        {header + Le32(uint32_t(-1)) + Le32(0) + std::string(32, '\0'), "negative start"},
    };
    MessageCapture messages;
    for (const auto &c : cases)
        EXPECT_FALSE(ReadRecordFrom(world.get(), c.bytes)) << c.why;
    // Every refusal is silent: the reader reports only through its null result.
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(VBufferTest, WithoutADeviceVerticesStayInMemory)
{
    // With no world the vertices are kept in memory, and both the record and its reader work
    // without a device.
    CVBufferStd buffer(nullptr, VERTEX_COLOR, 2);
    ASSERT_NE(buffer.Lock(), nullptr);
    buffer.SetPosition(1, {4, 5, 6});
    buffer.Unlock();
    std::unique_ptr<CVBuffer> copy = ReadRecordFrom(nullptr, RecordOf(buffer));
    ASSERT_TRUE(copy);
    ASSERT_NE(copy->Lock(), nullptr);
    EXPECT_EQ(copy->GetPosition(1), CVector3(4, 5, 6));
    copy->Unlock();
    copy->Draw(); // nothing to draw with; no crash
}

TEST_F(VBufferTest, ForOverwriteBuffersKeepWhatIsWritten)
{
    // In memory (no device) and on the device; a big one takes a block mapped on its own.
    const struct {
        CWorldBase *world;
        int32_t count;
    } cases[] = {{nullptr, 3}, {world.get(), 3}, {nullptr, 200000}};
    for (const auto &c : cases) {
        // MakeForOverwrite gives a device buffer only when there is a world. The 200000-vertex
        // case takes 200000 × 16 = 3.2 MB.
        std::unique_ptr<CVBufferStd> buffer = CVBufferStd::MakeForOverwrite(c.world, VERTEX_COLOR, c.count);
        ASSERT_TRUE(buffer->IsUsable());
        EXPECT_EQ(buffer->GetDeviceBuffer() != nullptr, c.world != nullptr);
        ASSERT_NE(buffer->Lock(), nullptr);
        for (int32_t i = 0; i < c.count; ++i) {
            buffer->SetPosition(i, {float(i), 1, 2});
            buffer->SetColor(i, uint32_t(i));
        }
        buffer->Unlock();
        std::unique_ptr<CVBuffer> copy = ReadRecordFrom(nullptr, RecordOf(*buffer));
        ASSERT_TRUE(copy);
        ASSERT_NE(copy->Lock(), nullptr);
        // Checking the first, middle and last vertex shows that the whole range survived the write
        // and the round trip.
        for (int32_t i : {0, c.count / 2, c.count - 1}) {
            EXPECT_EQ(copy->GetPosition(i), CVector3(float(i), 1, 2));
            EXPECT_EQ(copy->GetColor(i), uint32_t(i));
        }
        copy->Unlock();
    }
    // A zero-vertex buffer has nothing to lock.
    EXPECT_EQ(CVBufferStd::MakeForOverwrite(nullptr, VERTEX_COLOR, 0)->Lock(), nullptr);
}

TEST_F(VBufferTest, CloneCopiesVerticesAndGivesEmptyLinks)
{
    for (bool userPointer : {false, true}) {
        std::unique_ptr<CVBuffer> buffer = MakeVertexBuffer(world.get(), userPointer, VERTEX_COLOR, 2, true);
        ASSERT_TRUE(buffer->HasLinks());
        // The link is only a non-null marker; the pointer is never used as an object here.
        buffer->SetVertexLink(1, reinterpret_cast<CObject3D *>(buffer.get()));
        buffer->Lock();
        buffer->SetPosition(1, {7, 8, 9});
        buffer->Unlock();
        std::unique_ptr<CVBuffer> copy = buffer->Clone();
        ASSERT_TRUE(copy->HasLinks());
        // A clone gets a link table of the same size, with every link reset to null.
        EXPECT_EQ(copy->GetVertexLink(1), nullptr);
        copy->Lock();
        EXPECT_EQ(copy->GetPosition(1), CVector3(7, 8, 9));
        copy->SetPosition(1, {0, 0, 0});
        copy->Unlock();
        buffer->Lock();
        EXPECT_EQ(buffer->GetPosition(1), CVector3(7, 8, 9)) << "the copy has its own vertices";
        buffer->Unlock();
    }
}

TEST_F(VBufferTest, FailedCopyIsReported)
{
    CVBufferStd buffer(world.get(), VERTEX_COLOR, 2);
    const struct {
        Result result;
        const char *text;
    } cases[] = {
        {Result::OutOfMemory, "Direct3D could not allocate sufficient memory to complete the call."},
        {Result::OutOfVideoMemory, "Microsoft® Direct3D® does not have enough display memory to perform the operation."},
    };
    for (const auto &c : cases) {
        MessageCapture messages;
        // FailNext makes only the next CreateVertexBuffer fail, with the given result. Clone then
        // reports that result's text exactly once.
        calls->FailNext("CreateVertexBuffer", c.result);
        std::unique_ptr<CVBuffer> copy = buffer.Clone();
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0], c.text);
        // The copy still holds the vertices, in memory.
        EXPECT_NE(copy->Lock(), nullptr);
        copy->Unlock();
    }
}

#if defined(QIM_DEBUG_ASSERTS)
TEST(VBufferDeathTest, LockingTwiceIsAProgrammingError)
{
    CVBufferUP buffer(nullptr, VERTEX_COLOR, 2);
    buffer.Lock();
    // In debug-assert builds, locking twice aborts with a message mentioning "locked", and so does
    // unlocking when nothing is locked.
    EXPECT_DEATH(buffer.Lock(), "locked");
    buffer.Unlock();
    EXPECT_DEATH(buffer.Unlock(), "locked");
    // Destroying a CVBufferStd while it is still locked also aborts, with "IsLocked" in the
    // message.
    EXPECT_DEATH(
        {
            CVBufferStd locked(nullptr, VERTEX_COLOR, 2);
            locked.Lock();
        },
        "IsLocked");
}
#endif

TEST_F(VBufferTest, BlockPiecesShareTheBlockAndCopiesOwnTheirVertices)
{
    const size_t stride = FindVertexLayout(VERTEX_COLOR)->stride;
    // The block holds 5 vertices, 80 bytes at stride 16. The first piece takes vertices 0-1, and
    // the second takes 2-4 at offset 32.
    auto block = std::make_shared<CLargeBlock>(stride * 5);
    std::unique_ptr<CVBufferUP> first = CVBufferUP::MakeInBlock(world.get(), VERTEX_COLOR, 2, block, 0);
    std::unique_ptr<CVBufferUP> second = CVBufferUP::MakeInBlock(world.get(), VERTEX_COLOR, 3, block, 2 * stride);
    // Past the block's end: memory of its own instead.
    std::unique_ptr<CVBufferUP> beyond = CVBufferUP::MakeInBlock(world.get(), VERTEX_COLOR, 2, block, 4 * stride);
    EXPECT_EQ(first->GetMemory(), block->Data());
    EXPECT_EQ(second->GetMemory(), block->Data() + 2 * stride);
    EXPECT_TRUE(beyond->GetMemory() < block->Data() || beyond->GetMemory() >= block->Data() + block->Size());
    // Dropping the test's reference leaves the block alive while the pieces still use it; the
    // writes below would otherwise land in freed memory.
    block.reset();

    for (CVBufferUP *buffer : {first.get(), second.get(), beyond.get()}) {
        ASSERT_NE(buffer->Lock(), nullptr);
        for (int32_t i = 0; i < buffer->GetVertexCount(); ++i)
            buffer->SetPosition(i, {float(i), 1, 2});
        buffer->Unlock();
    }
    std::unique_ptr<CVBuffer> copy = second->Clone();
    // Destroying both pieces releases the block, yet the clone still reads its own vertex 2, so
    // Clone copies the vertices out of the block.
    second.reset();
    first.reset();
    ASSERT_NE(copy->Lock(), nullptr);
    EXPECT_EQ(copy->GetPosition(2), CVector3(2, 1, 2)) << "the copy outlives the block";
    copy->Unlock();
}

TEST(LargeMemoryTest, BigAndSmallArraysKeepTheirContentsAcrossGrowthAndReuse)
{
    // Small, mapped in small pages, at the huge-page threshold and well above it, twice each so
    // that a freed block is used again.
    for (int round = 0; round < 2; ++round)
        for (size_t count : {size_t(16), kMappedBlockBytes / sizeof(uint32_t) + 5, kLargeBlockBytes / sizeof(uint32_t),
                             3 * kLargeBlockBytes / sizeof(uint32_t) + 7}) {
            LargeVector<uint32_t> values;
            for (size_t i = 0; i < count; ++i)
                values.push_back(uint32_t(i * 2654435761u));
            ASSERT_EQ(values.size(), count);
            for (size_t i = 0; i < count; i += 4093)
                ASSERT_EQ(values[i], uint32_t(i * 2654435761u)) << count << " " << i;
            EXPECT_EQ(values.back(), uint32_t((count - 1) * 2654435761u));
        }
}
