#pragma once
// CParticlesEmitter: the box a particle system emits from, how often it emits and for how long.

#include "world3d/qim_object3d.h"

#include <cstdint>

class CParticlesEmitter : public CObject3D {
public:
    // Endless and active, a point box at the origin, period 0.
    explicit CParticlesEmitter(CWorldBase *world);

    // The position is the centre of the box.
    using CObject3D::SetPosition;
    void SetPosition(float x, float y, float z) override;

    // Each sets the size of the box along its axis and its half.
    void SetBoxWidth(float width);
    void SetBoxHeight(float height);
    void SetBoxDepth(float depth);
    void SetPeriod(float period) { period_ = period; }
    // Emits for `lifeTime` seconds (greater than 0) from now, then stops.
    void SetLifeTime(float lifeTime);
    void SetEndless() { endless_ = 1; }
    bool IsActive() const { return active_ != 0; }
    // Counts down the life of an emitter that is not endless; stops it when the life is spent.
    void Update() override;

    uint8_t IsEndless() const { return endless_; }
    const CVector3 &GetCentre() const { return centre_; }
    float GetBoxWidth() const { return width_; }
    float GetBoxHeight() const { return height_; }
    float GetBoxDepth() const { return depth_; }
    CVector3 GetHalfSize() const { return {halfWidth_, halfHeight_, halfDepth_}; }
    float GetPeriod() const { return period_; }
    float GetLifeTime() const { return lifeTime_; }
    float GetRemainingLife() const { return remainingLife_; }
    // Seconds of emission time not yet spent.
    float GetAccumulator() const { return accumulator_; }
    void SetAccumulator(float seconds) { accumulator_ = seconds; }

private:
    uint8_t endless_ = 1;
    uint8_t active_ = 1;
    CVector3 centre_ {0, 0, 0};
    float width_ = 0, height_ = 0, depth_ = 0;
    float halfWidth_ = 0, halfHeight_ = 0, halfDepth_ = 0;
    float lifeTime_ = 0;
    float remainingLife_ = 0;
    float period_ = 0;
    float accumulator_ = 0;
};
