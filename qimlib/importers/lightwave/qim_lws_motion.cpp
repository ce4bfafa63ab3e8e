/*
 * Provides range-checked key parameters, dumping of channels and their keys to a log, and indexed
 * access to the channels a motion owns.
 */
#include "importers/lightwave/qim_lws_motion.h"

#include "foundation/qim_log.h"
#include "platform/system/qim_assert.h"

#include <utility>

float CLwsKey::GetParameter(int position) const
{
    QIM_ASSERT(position >= 0 && position < kParameterCount);
    // The check is repeated after the assert, so a bad position reads 0 and a write to one is
    // dropped wherever the assert does not stop the program.
    return (position >= 0 && position < kParameterCount) ? parameters_[position] : 0.0f;
}

void CLwsKey::SetParameter(int position, float value)
{
    QIM_ASSERT(position >= 0 && position < kParameterCount);
    if (position >= 0 && position < kParameterCount)
        parameters_[position] = value;
}

void CLwsChannel::Dump(CLog *log) const
{
    log->WriteLine("Index:\t%d", index);
    log->WriteLine("Pre:\t%d", preBehaviour);
    log->WriteLine("Post:\t%d", postBehaviour);
    log->WriteLine("Keys:");
    for (const auto &key : keys) {
        log->WriteLine("Time:\t%f", static_cast<double>(key->time));
        log->WriteLine("Value:\t%f", static_cast<double>(key->value));
        log->WriteLine("Spantype:\t%d", key->spanType);
        for (int i = 0; i < CLwsKey::kParameterCount; ++i)
            log->WriteLine("Param %d: %f", i, static_cast<double>(key->GetParameter(i)));
    }
    // An empty line ends each channel's dump.
    log->WriteLine("%s", "");
}

CLwsChannel *CLwsMotion::GetChannel(int position) const
{
    // Only the assert checks the position here.
    QIM_ASSERT(position >= 0 && position < GetChannelsCount());
    return channels_[static_cast<size_t>(position)].get();
}

void CLwsMotion::ExchangeChannels(int first, int second)
{
    QIM_ASSERT(first >= 0 && first < GetChannelsCount() && second >= 0 && second < GetChannelsCount());
    // Swaps the owning pointers, so a pointer taken earlier to either channel still points to that
    // channel, now at the other position.
    std::swap(channels_[static_cast<size_t>(first)], channels_[static_cast<size_t>(second)]);
}

void CLwsMotion::Dump(CLog *log) const
{
    for (const auto &channel : channels_)
        channel->Dump(log);
}
