#pragma once
// CMotion: the animated channels (position, rotation, scale) that drive one 3D object.

#include "foundation/qim_value.h"
#include "foundation/qim_vector.h"
#include "world3d/qim_filenamed.h"

#include <memory>
#include <vector>

class CLog;

// Channel order of every motion that drives an object.
enum MotionChannel {
    CHANNEL_POSITION_X = 0,
    CHANNEL_POSITION_Y,
    CHANNEL_POSITION_Z,
    CHANNEL_ROTATION_X,
    CHANNEL_ROTATION_Y,
    CHANNEL_ROTATION_Z,
    CHANNEL_SCALE_X,
    CHANNEL_SCALE_Y,
    CHANNEL_SCALE_Z,
};

class CMotion : public CFileNamed {
public:
    CMotion() = default;
    CMotion(const CMotion &) = delete;
    CMotion &operator=(const CMotion &) = delete;
    ~CMotion() override = default;
    virtual void Dump(CLog *log) const;

    // Appends the channel; an envelope longer than the motion lengthens it.
    void AddChannel(std::unique_ptr<CValue> value);
    int GetChannelsCount() const { return static_cast<int>(channels_.size()); }
    CValue *GetChannel(int index) const;
    float EvaluateChannel(int index, float time) const { return GetChannel(index)->GetValue(time); }
    void SwapChannels(int a, int b);

    float GetLength() const { return length_; }
    void SetLength(float length) { length_ = length; }

    // Time of key 0 of channel 0: where playback starts. False when channel 0 has no keys,
    // which makes the motion unplayable.
    bool GetStartTime(float &time) const;

    // Writes the pose at `time` into the components whose channels exist: a motion of six
    // channels leaves the scale alone.
    void EvaluatePose(float time, CVector3 &position, CVector3 &rotation, CVector3 &scale) const;

private:
    std::vector<std::unique_ptr<CValue>> channels_;
    float length_ = 0;
};
