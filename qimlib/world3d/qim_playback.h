#pragma once
// CMotionPlayback: an object's motions and the clock that plays one of them; 3D objects embed it.

#include "foundation/qim_arrayptr.h"
#include "world3d/qim_motion.h"

#include <memory>

// Told when one-shot motions start and end (the 3D scene counts them to know when it is done).
class CPlaybackListener {
public:
    virtual ~CPlaybackListener() = default;
    virtual void OnMotionStarted() = 0;
    virtual void OnMotionEnded() = 0;
};

class CMotionPlayback {
public:
    CMotionPlayback() = default;
    CMotionPlayback(const CMotionPlayback &) = delete;
    CMotionPlayback &operator=(const CMotionPlayback &) = delete;
    virtual ~CMotionPlayback();

    // Takes ownership; the first motion added becomes the selected one.
    void AddMotion(std::unique_ptr<CMotion> motion);
    int GetMotionsCount() const { return motions_.GetCount(); }
    CMotion *GetMotion(int index) const;
    // Takes the motion out of the list and hands it back; playback stops if it was selected.
    std::unique_ptr<CMotion> RemoveMotion(CMotion *motion);
    CMotion *GetSelectedMotion() const;

    // Plays a motion once (the listener is told) or looping (it is not). A motion whose channel 0
    // has no keys cannot be played: nothing changes and false comes back.
    bool PlayMotion(int index);
    bool PlayMotionLoop(int index);
    void StopMotion() { stopped_ = true; }
    void PauseMotion() { paused_ = true; }
    void ResumeMotion() { paused_ = false; }

    // One frame of the clock. True when the owner should pose itself at GetCurrentTime(); false
    // while stopped or paused, and on the frame a one-shot motion ends (the pose stays). A one-shot
    // motion that ends before it ever posed its owner (a single key, or a first frame longer than
    // the motion) asks for the pose of its end instead, so its object still takes its place.
    bool Advance(float dt);

    void SetPlaybackListener(CPlaybackListener *listener) { listener_ = listener; }
    CPlaybackListener *GetPlaybackListener() const { return listener_; }

    float GetCurrentTime() const { return currentTime_; }
    float GetStartTime() const { return startTime_; }
    float GetEndTime() const { return endTime_; }
    bool IsStopped() const { return stopped_; }
    bool IsPaused() const { return paused_; }
    bool IsLooping() const { return looping_; }
    int GetSelectedIndex() const { return selectedIndex_; }

private:
    bool Play(int index, bool looping);

    CArrayPtr<CMotion> motions_;
    float currentTime_ = 0;
    float endTime_ = 0;
    float startTime_ = 0;
    bool stopped_ = true;
    bool paused_ = false;
    bool looping_ = false;
    bool posed_ = false;
    int selectedIndex_ = 0;
    CPlaybackListener *listener_ = nullptr;
};
