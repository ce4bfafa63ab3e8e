// When buffer data goes to the graphics card: once per unlock for device buffers, every draw for
// vertices drawn from memory, through stream storage that is not made anew every frame.
#include "geometry/qim_vbuffer.h"
#include "geometry_test_support.h"
#include "platform/gpu/qim_buffer_upload.h"

#include <gtest/gtest.h>

using namespace qim::platform;

// Every lock since the last Take must join into one span inside a 100-byte buffer. Worked: locks
// (60, 10) and (10, 5) cover 10..15 and 60..70, so the span is offset 10, size 60, gap included.
// Size 0 at offset 0 means the whole 100 bytes, size 50 at offset 90 is cut to 10, and offset 100
// leaves nothing pending.
TEST(UploadRange, LocksSinceTheLastUploadJoin)
{
    struct Lock {
        uint32_t offset, size;
    };
    struct Case {
        const char *name;
        std::vector<Lock> locks;
        bool pending;
        uint32_t offset, size;
    };
    const Case cases[] = {
        {"nothing locked", {}, false, 0, 0},
        {"whole buffer", {{0, 0}}, true, 0, 100},
        {"one part", {{10, 20}}, true, 10, 20},
        {"two parts join with the gap", {{60, 10}, {10, 5}}, true, 10, 60},
        {"size past the end is cut", {{90, 50}}, true, 90, 10},
        {"offset past the end is nothing", {{100, 4}}, false, 0, 0},
    };
    for (const Case &c : cases) {
        CUploadRange range;
        for (const Lock &lock : c.locks)
            range.Locked(lock.offset, lock.size, 100);
        uint32_t offset = 0, size = 0;
        EXPECT_EQ(range.Take(offset, size), c.pending) << c.name;
        if (c.pending) {
            EXPECT_EQ(offset, c.offset) << c.name;
            EXPECT_EQ(size, c.size) << c.name;
        }
        // A second Take with no lock in between must find nothing, and Uploads counts only the
        // takes that returned a span.
        EXPECT_FALSE(range.Take(offset, size)) << c.name << ": taken once";
        EXPECT_EQ(range.Uploads(), c.pending ? 1u : 0u) << c.name;
    }
}

TEST(StreamRing, WritesFollowEachOtherOrphanAtTheEndAndGrowOnlyForLargerDraws)
{
    CStreamRing ring;
    // An empty ring has no storage, so its first reservation must grow and start at offset 0.
    const CStreamRing::Slot first = ring.Reserve(1000);
    EXPECT_TRUE(first.grow);
    EXPECT_EQ(first.offset, 0u);
    const uint32_t capacity = ring.Capacity();
    ASSERT_GE(capacity, 1000u);
    const CStreamRing::Slot second = ring.Reserve(24);
    EXPECT_FALSE(second.orphan);
    // Worked: the first slot ends at 1000, and the next 16-byte boundary is 1008 = 63 × 16.
    EXPECT_EQ(second.offset, 1008u); // 16-byte aligned after the first
    // Many frames of the same draws: the storage is orphaned when full, never made larger.
    uint32_t orphans = 0;
    // A thousand reservations of 1000 bytes far exceed the capacity, so the ring must orphan and
    // start over, yet every slot must still fit and none may grow, which keeps Allocations at 1.
    for (int frame = 0; frame < 1000; ++frame) {
        const CStreamRing::Slot slot = ring.Reserve(1000);
        EXPECT_LE(slot.offset + 1000, ring.Capacity());
        EXPECT_FALSE(slot.grow);
        orphans += slot.orphan;
    }
    EXPECT_GT(orphans, 0u);
    EXPECT_EQ(ring.Capacity(), capacity);
    EXPECT_EQ(ring.Allocations(), 1u);
    // A request one byte over the capacity fits in no slot of the current storage, so the ring
    // must grow, start at 0 and count a second allocation.
    const CStreamRing::Slot big = ring.Reserve(capacity + 1);
    EXPECT_TRUE(big.grow);
    EXPECT_EQ(big.offset, 0u);
    EXPECT_GE(ring.Capacity(), capacity + 1);
    EXPECT_EQ(ring.Allocations(), 2u);
}

namespace {

using BufferUploadTest = RecordingWorldTest;

// Rewrites every vertex between Lock and Unlock, three to a row, with x moved by shift so each
// frame's data differs; vertex 4 with shift 2 goes to (3, 1, 1).
void Fill(CVBuffer &buffer, float shift)
{
    ASSERT_TRUE(buffer.Lock());
    for (int i = 0; i < buffer.GetVertexCount(); ++i) {
        buffer.SetPosition(i, {float(i % 3) + shift, float(i / 3), 1});
        buffer.SetColor(i, 0xFF00FF00);
    }
    buffer.Unlock();
}

} // namespace

TEST_F(BufferUploadTest, AStaticBufferUploadsOnceAndARewrittenOneEveryFrame)
{
    CVBufferStd still(world.get(), VERTEX_COLOR, 6);
    CVBufferStd moving(world.get(), VERTEX_COLOR, 6);
    for (CVBuffer *b : {static_cast<CVBuffer *>(&still), static_cast<CVBuffer *>(&moving)})
        b->SetPrimitiveType(PRIMITIVE_TRIANGLE_LIST);
    Fill(still, 0);
    ASSERT_NE(still.GetDeviceBuffer(), nullptr);
    ASSERT_NE(moving.GetDeviceBuffer(), nullptr);
    const size_t before = Draws().size();
    constexpr uint32_t kFrames = 5;
    for (uint32_t frame = 0; frame < kFrames; ++frame) {
        Fill(moving, float(frame)); // as a frame set's interpolated frame is written each frame
        still.Draw();
        moving.Draw();
    }
    // Each of the 5 frames draws both buffers once, 2 × 5 = 10 draws.
    EXPECT_EQ(Draws().size() - before, 2 * kFrames);
    // still is unlocked once before the loop, so five draws cost one upload; moving is unlocked
    // every frame, so it uploads five times.
    EXPECT_EQ(still.GetDeviceBuffer()->GetUploadCount(), 1u);
    EXPECT_EQ(moving.GetDeviceBuffer()->GetUploadCount(), kFrames);
    EXPECT_EQ(Device().GetStreamCounters().uploads, 0u) << "device buffers never stream";
}

TEST_F(BufferUploadTest, MemoryVerticesStreamEveryDrawWithoutNewStorageEachFrame)
{
    CVBufferUP particles(world.get(), VERTEX_COLOR, 300);
    particles.SetPrimitiveType(PRIMITIVE_TRIANGLE_LIST);
    constexpr uint32_t kFrames = 200;
    for (uint32_t frame = 0; frame < kFrames; ++frame) {
        Fill(particles, float(frame));
        particles.Draw();
    }
    const StreamCounters counters = Device().GetStreamCounters();
    // 200 draws stream 200 times, 300 vertices of one stride each, from storage that is made once
    // and reused.
    EXPECT_EQ(counters.uploads, kFrames);
    EXPECT_EQ(counters.bytes, uint64_t(kFrames) * 300 * uint64_t(particles.GetStride()));
    EXPECT_EQ(counters.allocations, 1u);
}
