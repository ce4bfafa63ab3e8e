/*
 * Holds the ordered channels of one motion and evaluates them into a pose. The length follows the
 * longest envelope added so far. Channel i writes the i-th of position x, y, z, rotation x, y, z
 * and scale x, y, z.
 */
#include "world3d/qim_motion.h"

#include "foundation/qim_log.h"
#include "platform/system/qim_assert.h"

#include <algorithm>
#include <iterator>
#include <utility>

void CMotion::AddChannel(std::unique_ptr<CValue> value)
{
    QIM_ASSERT(value != nullptr);
    // A null channel is dropped rather than stored, so a channel reached through this path is
    // never null.
    if (!value)
        return;
    // A channel without an envelope leaves the length as it is. Adding channels never shortens the
    // motion; only SetLength can lower the length.
    if (const CEnvelope *envelope = value->GetEnvelope(); envelope && envelope->GetLength() > length_)
        length_ = envelope->GetLength();
    channels_.push_back(std::move(value));
}

CValue *CMotion::GetChannel(int index) const
{
    QIM_ASSERT(index >= 0 && index < GetChannelsCount());
    return channels_[static_cast<size_t>(index)].get();
}

void CMotion::SwapChannels(int a, int b)
{
    QIM_ASSERT(a >= 0 && a < GetChannelsCount());
    QIM_ASSERT(b >= 0 && b < GetChannelsCount());
    std::swap(channels_[static_cast<size_t>(a)], channels_[static_cast<size_t>(b)]);
}

bool CMotion::GetStartTime(float &time) const
{
    if (channels_.empty() || channels_[0]->GetKeysCount() == 0)
        return false;
    time = channels_[0]->GetEnvelope()->GetKeyTime(0);
    return true;
}

void CMotion::EvaluatePose(float time, CVector3 &position, CVector3 &rotation, CVector3 &scale) const
{
    float *const targets[] = {&position.x, &position.y, &position.z, &rotation.x, &rotation.y,
                              &rotation.z, &scale.x,    &scale.y,    &scale.z};
    // Channels beyond the ninth are ignored, and with fewer channels the remaining components keep
    // their values.
    const int count = std::min(GetChannelsCount(), static_cast<int>(std::size(targets)));
    for (int i = 0; i < count; ++i)
        *targets[i] = EvaluateChannel(i, time);
}

void CMotion::Dump(CLog *log) const
{
    QIM_ASSERT(log != nullptr);
    log->WriteLine("Values no = %d", GetChannelsCount());
    for (int i = 0; i < GetChannelsCount(); ++i) {
        log->WriteLine("Value %d", i);
        log->Indent(1);
        channels_[static_cast<size_t>(i)]->Dump(log);
        log->Unindent(1);
    }
}
