#include "objects2d/qim_spriteevent.h"

#include "foundation/qim_log.h"
#include "objects2d/qim_sound.h"
#include "objects2d/qim_soundfactory.h"
#include "objects2d/qim_world2d.h"
#include "platform/system/qim_assert.h"

#include <algorithm>
#include <cmath>

void CSpriteEvent::Dump(CLog *log)
{
    CNamed2::Dump(log);
    log->WriteLine("Frames no = %d", GetEntriesCount());
    log->WriteLine("Frames order:");
    for (int i = 0; i < GetEntriesCount(); ++i)
        log->WriteLine("Frame %d uses index: %d", i, entries_.GetAt(i).frameIndex);
}

void CSpriteEvent::AddFrameIndex(int32_t index)
{
    Entry entry;
    entry.frameIndex = index;
    entries_.Add(entry);
}

void CSpriteEvent::SetFrame(CSpriteFrame *frame, int entryIndex)
{
    QIM_ASSERT(entryIndex >= 0 && entryIndex < GetEntriesCount());
    if (entryIndex < 0 || entryIndex >= GetEntriesCount())
        return;
    entries_.GetAt(entryIndex).frame = frame;
    if (!currentFrame_)
        currentFrame_ = frame;
}

void CSpriteEvent::AddFrame(CSpriteFrame *frame)
{
    Entry entry;
    entry.frame = frame;
    entry.frameIndex = -1;
    entries_.Add(entry);
    if (!currentFrame_)
        currentFrame_ = frame;
}

void CSpriteEvent::SetEntrySound(const CString &name, int entryIndex)
{
    QIM_ASSERT(entryIndex >= 0 && entryIndex < GetEntriesCount());
    if (entryIndex >= 0 && entryIndex < GetEntriesCount())
        entries_.GetAt(entryIndex).sound = name;
}

int32_t CSpriteEvent::GetFrameIndex(int entryIndex) const
{
    QIM_ASSERT(entryIndex >= 0 && entryIndex < GetEntriesCount());
    return entries_.GetAt(entryIndex).frameIndex;
}

void CSpriteEvent::Start()
{
    active_ = 1;
    currentIndex_ = 0;
    if (GetEntriesCount() > 0)
        EnterEntry();
}

void CSpriteEvent::Advance(float seconds)
{
    if (active_ != 1 || GetEntriesCount() == 0 || !(period_ > 0.0f) || !std::isfinite(seconds))
        return;
    elapsed_ += seconds;
    // After a long stall the steps that only go round the cycle again are left out: the entry
    // shown is the one stepping through every period would show, without thousands of steps.
    if (elapsed_ > period_ * 64.0f) {
        const double period = period_;
        // The loop below steps while more than a period is left: that many steps in all.
        double steps = std::ceil(double(elapsed_) / period) - 1.0;
        double rest = double(elapsed_) - steps * period;
        if (rest <= 0.0) {
            steps -= 1.0;
            rest += period;
        }
        // Stepping from the first to the last entry starts over at once: the cycle holds every
        // entry but the last.
        const double cycle = GetEntriesCount() > 1 ? double(GetEntriesCount() - 1) : 1.0;
        const int remaining = int(std::fmod(steps, cycle));
        for (int i = 0; i < remaining; ++i)
            Step();
        elapsed_ = float(std::min(rest, period));
    }
    while (elapsed_ > period_) {
        elapsed_ -= period_;
        Step();
    }
}

void CSpriteEvent::Step()
{
    if (currentIndex_ + 1 < GetEntriesCount()) {
        ++currentIndex_;
        EnterEntry();
    }
    if (currentIndex_ == GetEntriesCount() - 1)
        Start();
}

void CSpriteEvent::EnterEntry()
{
    const Entry &entry = entries_.GetAt(currentIndex_);
    // An entry without a frame of the sprite keeps the picture shown before.
    if (entry.frame)
        currentFrame_ = entry.frame;
    if (entry.sound.IsEmpty())
        return;
    // Sounds play in a presentation's world only, never in a tool's or a test's.
    auto *world = dynamic_cast<CWorld2D *>(world_);
    sound_.Set(world ? CreateSound(world, entry.sound) : nullptr);
    if (sound_)
        sound_->Play();
}
