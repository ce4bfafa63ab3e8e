/*
 * Keeps a bone's rest position, direction and length, its strength, scale strength, accumulated
 * weight and active flag as plain fields behind setters and getters. Nothing in the class computes
 * from these values. Dump is the only member with a body elsewhere, and it writes them to a log.
 */
#pragma once
// CBone: a skeleton bone: rest pose and weighting data; it neither plays its motions nor draws.

#include "world3d/qim_object3d.h"

class CBone : public CObject3D {
public:
    // The type defaults to 0 and goes straight to CObject3D.
    CBone(CWorldBase *world, int32_t type = 0) : CObject3D(world, type) {}

    // Update and Render are empty overrides, so calling them on a bone does nothing.
    void Update() override {}
    void Render() override {}
    void Dump(CLog *log) override;

    void SetStrength(float v) { strength_ = v; }
    float GetStrength() const { return strength_; }
    void SetScaleStrength(float v) { scaleStrength_ = v; }
    float GetScaleStrength() const { return scaleStrength_; }
    void SetAccumulatedWeight(float v) { accumulatedWeight_ = v; }
    float GetAccumulatedWeight() const { return accumulatedWeight_; }
    void SetRestPosition(const CVector3 &v) { restPosition_ = v; }
    CVector3 GetRestPosition() const { return restPosition_; }
    void SetRestDirection(const CVector3 &v) { restDirection_ = v; }
    CVector3 GetRestDirection() const { return restDirection_; }
    void SetRestLength(float v) { restLength_ = v; }
    float GetRestLength() const { return restLength_; }
    // SetActive stores any byte, while Activate and Deactivate store only 1 and 0. Dump reports
    // true only for 1.
    void SetActive(uint8_t active) { active_ = active; }
    uint8_t GetActive() const { return active_; }
    void Activate() { active_ = 1; }
    void Deactivate() { active_ = 0; }

private:
    float strength_ = 0;
    float scaleStrength_ = 0;
    float accumulatedWeight_ = 0;
    CVector3 restPosition_;
    CVector3 restDirection_;
    float restLength_ = 0;
    // A new bone starts active. Every other number starts at zero, and the vectors start as
    // CVector3 defaults.
    uint8_t active_ = 1;
};
