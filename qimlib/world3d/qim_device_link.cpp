/*
 * Gives SetDeviceTransform a body that casts each argument to void.
 */
#include "world3d/qim_device_link.h"

#include "frame/qim_3ddevice.h"

void SetDeviceTransform(C3DDevice *device, DeviceTransform which, const CMatrix &matrix)
{
    (void)device;
    (void)which;
    (void)matrix;
}
