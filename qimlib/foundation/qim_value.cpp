/*
 * Copies of a CValue clone the envelope, so no two values share one. Evaluation falls back to the
 * constant when there is no envelope or the envelope has no keys.
 */
#include "foundation/qim_value.h"

#include "foundation/qim_log.h"
#include "platform/system/qim_assert.h"

CValue::CValue(const CValue &other) : value_(other.value_), envelope_(other.envelope_ ? other.envelope_->Clone() : nullptr) {}

CValue &CValue::operator=(const CValue &other)
{
    // Self-assignment keeps the current envelope rather than swapping in a clone of it.
    if (this != &other) {
        value_ = other.value_;
        envelope_ = other.envelope_ ? other.envelope_->Clone() : nullptr;
    }
    return *this;
}

float CValue::GetValue(float time) const
{
    if (envelope_ && envelope_->GetKeysCount() > 0)
        return envelope_->Evaluate(time);
    return value_;
}

void CValue::Dump(CLog *log) const
{
    QIM_ASSERT(log != nullptr);
    // Writes either the envelope or the constant, never both.
    if (envelope_)
        envelope_->Dump(log);
    else
        log->WriteLine("Value = %f", static_cast<double>(value_));
}
