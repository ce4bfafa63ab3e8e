/*
 * Writes a bone's state to a log: the inherited object dump first, then rest length, position and
 * direction, both strengths and the accumulated weight, one line each.
 */
#include "world3d/qim_bone.h"

#include "foundation/qim_log.h"
#include "platform/system/qim_assert.h"

void CBone::Dump(CLog *log)
{
    QIM_ASSERT(log != nullptr);
    // With a null log the function returns before writing anything, even when the assert is
    // compiled out.
    if (!log)
        return;
    CObject3D::Dump(log);
    // Only the value 1 prints true; any other active value prints false.
    log->WriteLine("Active = %s", active_ == 1 ? "true" : "false");
    log->WriteLine("Rest Length = %f", restLength_);
    log->WriteLine("Rest Position = %f,%f,%f", restPosition_.x, restPosition_.y, restPosition_.z);
    log->WriteLine("Rest Direction = %f,%f,%f", restDirection_.x, restDirection_.y, restDirection_.z);
    log->WriteLine("Strength = %f", strength_);
    log->WriteLine("Scale Strength = %f", scaleStrength_);
    log->WriteLine("Accumulated Weight = %f", accumulatedWeight_);
}
