/*
 * Owns an object's motions and plays one at a time with its own clock. Play selects a motion,
 * reads its start time and length and resets the clock; Advance moves the time each frame,
 * stopping or looping at the end and saying whether the owner should pose itself. The listener
 * hears only of one-shot starts and ends. Removing the selected motion stops the clock.
 */
#include "world3d/qim_playback.h"

#include "platform/system/qim_assert.h"

#include <cmath>

// The list holds raw pointers and deletes them here.
CMotionPlayback::~CMotionPlayback() { motions_.DeleteAll(); }

void CMotionPlayback::AddMotion(std::unique_ptr<CMotion> motion)
{
    QIM_ASSERT(motion != nullptr);
    if (!motion)
        return;
    // An empty list, say after every motion was removed, resets the selection to the new first
    // motion.
    if (motions_.GetCount() == 0)
        selectedIndex_ = 0;
    motions_.Add(motion.release());
}

CMotion *CMotionPlayback::GetMotion(int index) const
{
    QIM_ASSERT(index >= 0 && index < GetMotionsCount());
    return motions_.GetAt(index);
}

CMotion *CMotionPlayback::GetSelectedMotion() const
{
    // Out of range gives null, as when the list is empty.
    return selectedIndex_ >= 0 && selectedIndex_ < GetMotionsCount() ? motions_.GetAt(selectedIndex_) : nullptr;
}

std::unique_ptr<CMotion> CMotionPlayback::RemoveMotion(CMotion *motion)
{
    QIM_ASSERT(motion != nullptr);
    for (int i = 0; i < motions_.GetCount(); ++i) {
        if (motions_.GetAt(i) != motion)
            continue;
        motions_.RemoveAt(i);
        // Later indices shift down by one: with 3 selected, removing 1 makes it 2.
        if (i == selectedIndex_) {
            // The clock must not keep driving a motion that is gone.
            stopped_ = true;
            selectedIndex_ = 0;
        } else if (i < selectedIndex_) {
            --selectedIndex_;
        }
        return std::unique_ptr<CMotion>(motion);
    }
    return nullptr;
}

bool CMotionPlayback::Play(int index, bool looping)
{
    QIM_ASSERT(index >= 0 && index < GetMotionsCount());
    if (index < 0 || index >= GetMotionsCount())
        return false;
    const CMotion *motion = motions_.GetAt(index);
    float start = 0;
    // A motion without a start time leaves the selection and clock as they were.
    if (!motion->GetStartTime(start))
        return false;
    selectedIndex_ = index;
    looping_ = looping;
    paused_ = false;
    stopped_ = false;
    posed_ = false;
    if (!looping && listener_)
        listener_->OnMotionStarted();
    startTime_ = start;
    currentTime_ = start;
    endTime_ = start + motion->GetLength();
    return true;
}

bool CMotionPlayback::PlayMotion(int index) { return Play(index, false); }

bool CMotionPlayback::PlayMotionLoop(int index) { return Play(index, true); }

bool CMotionPlayback::Advance(float dt)
{
    if (stopped_ || paused_)
        return false;
    currentTime_ += dt;
    // Example: start 0, end 2, time 1.9 and dt 0.3 give 2.2, past the end.
    if (currentTime_ > endTime_) {
        if (!looping_) {
            stopped_ = true;
            // The end is posed only if the motion never posed its owner.
            const bool poseAtEnd = !posed_;
            if (poseAtEnd)
                currentTime_ = endTime_;
            if (listener_)
                listener_->OnMotionEnded();
            posed_ = true;
            return poseAtEnd;
        }
        // Looping carries the overshoot over: 2.2 becomes 0.2.
        currentTime_ = currentTime_ - endTime_ + startTime_;
        if (currentTime_ > endTime_) {
            // More than a whole loop in one frame, or a loop of no length.
            const float length = endTime_ - startTime_;
            // Example: start 0, length 2 and 5.5 still left after the subtraction give 1.5.
            currentTime_ = length > 0 ? startTime_ + std::fmod(currentTime_ - startTime_, length) : startTime_;
        }
    }
    posed_ = true;
    return true;
}
