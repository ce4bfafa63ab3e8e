/*
 * Holds a sprite's frames and events and tracks the current one of each. The first frame or event
 * added becomes current, and events are then chosen by name. GetRect places the current frame's
 * bounds at the sprite's position. Events are always deleted with the sprite, but frames only when
 * it owns them.
 */
#include "objects2d/qim_spritebase.h"

#include "foundation/qim_log.h"

#include <cmath>
#include <cstdint>

CSpriteBase::~CSpriteBase()
{
    events_.DeleteAll();
    if (ownsFrames_)
        frames_.DeleteAll();
}

void CSpriteBase::Dump(CLog *log)
{
    CNamed2::Dump(log);
    log->WriteSection("Frames");
    for (int i = 0; i < GetFramesCount(); ++i) {
        log->WriteLine("Frame %d] ", i);
        log->WriteLine("{");
        frames_.GetAt(i)->Dump(log);
        log->WriteLine("}");
    }
    log->WriteSection("Events");
    for (int i = 0; i < GetEventsCount(); ++i) {
        log->WriteLine("Frame %d] ", i);
        log->WriteLine("{");
        events_.GetAt(i)->Dump(log);
        log->WriteLine("}");
    }
}

void CSpriteBase::AddFrame(CSpriteFrame *frame)
{
    // Null frames are ignored, as are null events below.
    if (!frame)
        return;
    frames_.Add(frame);
    if (!currentFrame_)
        currentFrame_ = frame;
}

void CSpriteBase::AddEvent(CSpriteEvent *event)
{
    if (!event)
        return;
    events_.Add(event);
    if (!currentEvent_)
        currentEvent_ = event;
}

bool CSpriteBase::HasEvent(const CString &name) const
{
    for (const CSpriteEvent *event : events_)
        if (event->Name() == name)
            return true;
    return false;
}

void CSpriteBase::SelectEvent(const CString &name)
{
    // There is no break, so with duplicate names the last match becomes current; an unknown name
    // leaves the current event unchanged.
    for (CSpriteEvent *event : events_)
        if (event->Name() == name)
            currentEvent_ = event;
}

void CSpriteBase::StartEvent(const CString &name)
{
    // This takes the first match through FindNamed and also restarts the event.
    if (CSpriteEvent *event = FindNamed(events_, name)) {
        currentEvent_ = event;
        event->Start();
    }
}

qim::platform::Rect CSpriteBase::GetRect() const
{
    if (!currentFrame_)
        return {};
    const qim::platform::Rect &b = currentFrame_->GetBounds();
    auto at = [](int32_t edge, float offset) {
        // The sum is taken in double and truncated, so edge 10 with offset 2.7 gives 12. A NaN
        // offset leaves the edge unmoved, and out-of-range sums clamp to the int32 limits.
        const double v = double(edge) + double(offset);
        if (std::isnan(v))
            return edge;
        return v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN : int32_t(v);
    };
    return {at(b.left, position_.x), at(b.top, position_.y), at(b.right, position_.x), at(b.bottom, position_.y)};
}
