/*
 * Forwards device and frame-time queries to the owning world, giving null or zero without one.
 */
#include "world3d/qim_world_element.h"

#include "frame/qim_world_base.h"

C3DDevice *CWorldElement::GetDevice() const { return world_ ? world_->GetDevice() : nullptr; }

float CWorldElement::GetFrameTime() const { return world_ ? world_->GetFrameDelta() : 0.0f; }
