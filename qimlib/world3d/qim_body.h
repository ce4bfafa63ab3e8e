#pragma once
// CBody: simple physics of a 3D item: velocities, accelerations, gravity, and sliding off planes.

#include "world3d/qim_renderable.h"

#include <cstdint>

class CObject3D;

// Gravity along -y, units per second squared.
constexpr float kGravity = -9.82f;
// A full turn; rotations are kept in [0, kTwoPi).
constexpr float kTwoPi = 6.2831855f;

class CBody : public CRenderable {
public:
    explicit CBody(CWorldBase *world) : CRenderable(world) {}

    // One step of the frame time: spins, moves the proposed position, applies gravity.
    virtual void PhysicsStep();
    // Takes the proposed position and rebuilds the world matrix.
    virtual void Commit();

    // Cancels this frame's step when it would cross a polygon of `mesh`'s current collision lists
    // and turns velocity and acceleration away from that polygon's plane.
    void CollideAndSlide(const CObject3D &mesh);

    virtual void SetAngularAcceleration(const CVector3 &v) { angularAcceleration_ = v; }
    virtual CVector3 GetAngularAcceleration() const { return angularAcceleration_; }
    virtual void SetAngularVelocity(const CVector3 &v) { angularVelocity_ = v; }
    virtual CVector3 GetAngularVelocity() const { return angularVelocity_; }
    virtual void SetAcceleration(const CVector3 &v) { acceleration_ = v; }
    virtual CVector3 GetAcceleration() const { return acceleration_; }
    virtual void SetVelocity(const CVector3 &v) { velocity_ = v; }
    virtual CVector3 GetVelocity() const { return velocity_; }
    virtual void SetProposedPosition(const CVector3 &v) { proposedPosition_ = v; }
    virtual CVector3 GetProposedPosition() const { return proposedPosition_; }

    void SetGravity(uint8_t on) { gravity_ = on; }
    void ClearGravity() { gravity_ = 0; }
    uint8_t GetGravity() const { return gravity_; }
    void SetCollides(uint8_t on) { collides_ = on; }
    void ClearCollides() { collides_ = 0; }
    uint8_t GetCollides() const { return collides_; }

    // Brings an angle into [0, kTwoPi).
    static float WrapAngle(float angle);

private:
    uint8_t gravity_ = 0;
    CVector3 angularVelocity_;
    CVector3 angularAcceleration_;
    CVector3 velocity_;
    CVector3 acceleration_;
    CVector3 proposedPosition_;
    uint8_t collides_ = 0;
};
