#pragma once
// The observer's keyboard controls: what a key down or up asks of the observer.

#include "foundation/qim_vector.h"

#include <cstdint>

struct ObserverKeyAction {
    enum class Kind { None, Velocity, AngularVelocity, FieldOfView };
    Kind kind = Kind::None;
    // Velocity in the observer's local axes (units per second) or angular velocity (radians per second).
    CVector3 vector;
    // Change of the field of view.
    float fovChange = 0.0f;
};

// Speed of the movement keys and angular speed of the turning keys.
constexpr float kObserverSpeed = 3.0f;
constexpr float kObserverTurnSpeed = 1.5707964f;

ObserverKeyAction ObserverKeyFor(uint32_t key, bool down);

class CCamera;
// Sets the observer's velocity (turned into its own axes), angular velocity or field of view.
void ApplyObserverKey(CCamera &observer, const ObserverKeyAction &action);
