/*
 * Implements CKey's bounds-checked parameter access and its dump to a log.
 */
#include "foundation/qim_key.h"

#include "foundation/qim_log.h"
#include "platform/system/qim_assert.h"

float CKey::GetParameter(int index) const
{
    QIM_ASSERT(index >= 0 && index < kParameterCount);
    // If the assert does not stop it, an index outside 0..5 reads 0 instead of going past the
    // array.
    if (index < 0 || index >= kParameterCount)
        return 0;
    return parameters_[index];
}

void CKey::SetParameter(int index, float value)
{
    QIM_ASSERT(index >= 0 && index < kParameterCount);
    // Out-of-range writes are dropped, leaving every parameter unchanged.
    if (index < 0 || index >= kParameterCount)
        return;
    parameters_[index] = value;
}

void CKey::Dump(CLog *log) const
{
    QIM_ASSERT(log != nullptr);
    static const char *const kSpanNames[] = {"SPAN_TCB", "SPAN_HERMITE", "SPAN_1D_BEZIER", "SPAN_LINEAR", "SPAN_STEPPED", "SPAN_2D_BEZIER"};
    log->WriteLine("Value = %f", static_cast<double>(value_));
    log->WriteLine("Time = %f", static_cast<double>(time_));
    // Guards the name table: an unknown span type skips the span line, while the value, time and
    // parameters are still written.
    if (spanType_ <= SPAN_2D_BEZIER)
        log->WriteLine("Span type = %d [%s]", spanType_, kSpanNames[spanType_]);
    for (int i = 0; i < kParameterCount; ++i)
        log->WriteLine("P%d = %f", i + 1, static_cast<double>(parameters_[i]));
}
