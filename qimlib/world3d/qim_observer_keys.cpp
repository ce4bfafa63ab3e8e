/*
 * Turns keyboard events into observer camera actions, then applies them. A press of a movement or
 * turning key gives a unit direction scaled by the fixed speed. Its release gives an action of the
 * same kind with the default vector, which stops the camera. Zoom keys act on press only.
 * ApplyObserverKey turns a velocity into the camera's axes at the moment it is applied.
 */
#include "world3d/qim_observer_keys.h"

#include "world3d/qim_camera.h"

namespace {

// For example, pressing W gives the velocity (0,0,3) in the observer's own axes.
ObserverKeyAction Move(bool down, float x, float y, float z)
{
    ObserverKeyAction action;
    action.kind = ObserverKeyAction::Kind::Velocity;
    // Releasing any movement key stops the observer.
    if (down)
        action.vector = CVector3(x, y, z) * kObserverSpeed;
    return action;
}

// As with movement, releasing a turning key gives the default vector, which halts the turn.
ObserverKeyAction Turn(bool down, float x, float y)
{
    ObserverKeyAction action;
    action.kind = ObserverKeyAction::Kind::AngularVelocity;
    if (down)
        action.vector = CVector3(x, y, 0.0f) * kObserverTurnSpeed;
    return action;
}

ObserverKeyAction Zoom(bool down, float change)
{
    ObserverKeyAction action;
    // A released zoom key returns Kind::None, so the field of view keeps its last value.
    if (down) {
        action.kind = ObserverKeyAction::Kind::FieldOfView;
        action.fovChange = change;
    }
    return action;
}

} // namespace

ObserverKeyAction ObserverKeyFor(uint32_t key, bool down)
{
    switch (key) {
    case 0x57: // W
    case 0x6B: // keypad +
        return Move(down, 0, 0, 1);
    case 0x53: // S
    case 0x6D: // keypad -
        return Move(down, 0, 0, -1);
    case 0x44: // D
    case 0x6A: // keypad *
        return Move(down, 1, 0, 0);
    case 0x41: // A
    case 0x6F: // keypad /
        return Move(down, -1, 0, 0);
    case 0x69: // keypad 9
        return Move(down, 0, 1, 0);
    case 0x63: // keypad 3
        return Move(down, 0, -1, 0);
    case 0x62: // keypad 2
        return Turn(down, 1, 0);
    case 0x68: // keypad 8
        return Turn(down, -1, 0);
    case 0x66: // keypad 6
        return Turn(down, 0, 1);
    case 0x64: // keypad 4
        return Turn(down, 0, -1);
    case 0x60: // keypad 0
        return Zoom(down, 0.5f);
    case 0x6E: // keypad .
        return Zoom(down, -0.5f);
    default:
        // Unknown keys give Kind::None, which ApplyObserverKey ignores.
        return {};
    }
}

void ApplyObserverKey(CCamera &observer, const ObserverKeyAction &action)
{
    switch (action.kind) {
    case ObserverKeyAction::Kind::Velocity:
        // The rotation is read when the action is applied. A later turn does not steer motion
        // already under way until the next key event sets the velocity again.
        observer.SetVelocity(CMatrix::RotationOf(observer.GetRotation()).TransformNormal(action.vector));
        break;
    case ObserverKeyAction::Kind::AngularVelocity:
        observer.SetAngularVelocity(action.vector);
        break;
    case ObserverKeyAction::Kind::FieldOfView:
        // Each press shifts the field of view by 0.5 either way; no bounds are applied here.
        observer.SetFieldOfView(observer.GetFieldOfView() + action.fovChange);
        break;
    case ObserverKeyAction::Kind::None:
        break;
    }
}
