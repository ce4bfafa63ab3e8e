#pragma once
// What 3D objects hand to the display device: transforms and lights.

#include "world3d/qim_matrix.h"

class C3DDevice;

enum class DeviceTransform { World, View, Projection };

// Nothing happens without a device.
void SetDeviceTransform(C3DDevice *device, DeviceTransform which, const CMatrix &matrix);
