/*
 * Keeps a named list of frame indices next to the frames they refer to, writes that list as a
 * binary record, reads it back, and logs it. A record read back holds only indices. Frames are
 * then attached in the same order through LinkFrame, and an entry without a frame can be dropped
 * with RemoveFrameIndex, so that entry i of each list describes the same frame.
 */
#include "geometry/qim_meshevent.h"

#include "foundation/qim_log.h"
#include "geometry/qim_binary_stream.h"
#include "platform/system/qim_assert.h"

void CMeshEvent::AddFrame(CMeshFrame *frame, int32_t index)
{
    // Both lists grow together, which keeps frame i paired with index i.
    frames_.push_back(frame);
    indices_.push_back(index);
}

int32_t CMeshEvent::GetFrameIndex(int i) const
{
    QIM_ASSERT(i >= 0 && i < int(indices_.size()));
    // An index out of range returns -1 as well as asserting.
    return i >= 0 && i < int(indices_.size()) ? indices_[size_t(i)] : -1;
}

void CMeshEvent::RemoveFrameIndex(int i)
{
    // Only the index list shrinks; the linked frames are left as they are.
    if (i >= 0 && i < int(indices_.size()))
        indices_.erase(indices_.begin() + i);
}

CMeshFrame *CMeshEvent::GetFrame(int i) const
{
    QIM_ASSERT(i >= 0 && i < int(frames_.size()));
    return i >= 0 && i < int(frames_.size()) ? frames_[size_t(i)] : nullptr;
}

void CMeshEvent::SelectFrame(int i)
{
    QIM_ASSERT(i >= 0 && i < int(frames_.size()));
    if (i >= 0 && i < int(frames_.size()))
        current_ = frames_[size_t(i)];
}

void CMeshEvent::Dump(CLog *log)
{
    QIM_ASSERT(log);
    if (!log)
        return;
    log->WriteLine("Name = %s", GetName().c_str());
    log->WriteLine("Frames no = %d", GetFramesCount());
    log->WriteLine("Frames order:");
    // Every index is listed, including those that have no linked frame.
    for (size_t i = 0; i < indices_.size(); ++i)
        log->WriteLine("Frame %d uses index: %d", int(i), indices_[i]);
}

void CMeshEvent::WriteRecord(CBinaryWriter &out) const
{
    out.WriteString(GetName());
    // As many indices as there are linked frames, and never more than the index list holds.
    const size_t count = std::min(frames_.size(), indices_.size());
    out.WriteI32(int32_t(count));
    for (size_t i = 0; i < count; ++i)
        out.WriteI32(indices_[i]);
}

std::unique_ptr<CMeshEvent> CMeshEvent::ReadRecord(CBinaryReader &in)
{
    std::string name;
    int32_t count;
    // Each index takes four bytes. The product is formed in 64 bits, so a count near the int32
    // limit cannot wrap before Holds checks it against the rest of the input.
    if (!in.ReadString(name) || !in.ReadI32(count) || count < 0 || !in.Holds(uint64_t(count) * 4))
        return nullptr;
    auto event = std::make_unique<CMeshEvent>(name);
    for (int32_t i = 0; i < count; ++i) {
        int32_t index;
        if (!in.ReadI32(index))
            return nullptr;
        event->AddFrameIndex(index);
    }
    return event;
}
