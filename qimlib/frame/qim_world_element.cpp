/*
 * Reaches the world's device and frame time through the world, giving null or 0 whenever the world
 * or a created device is missing.
 */
#include "frame/qim_world_element.h"

#include "frame/qim_3ddevice.h"
#include "frame/qim_world_base.h"

C3DDevice *CWorldElement::GetDevice() const
{
    C3DDevice *device = world_ ? world_->GetDevice() : nullptr;
    return device && device->IsCreated() ? device : nullptr;
}

qim::platform::CDisplayDevice *CWorldElement::GetDisplayDevice() const
{
    C3DDevice *device = GetDevice();
    return device ? device->GetDevice() : nullptr;
}

float CWorldElement::GetFrameDelta() const { return world_ ? world_->GetFrameDelta() : 0.0f; }
