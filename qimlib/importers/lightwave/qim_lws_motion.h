#pragma once
// CLwsMotion, CLwsChannel and CLwsKey: the animation curves of a LightWave scene item.

#include <cstdint>
#include <memory>
#include <vector>

class CLog;

class CLwsKey {
public:
    static constexpr int kParameterCount = 6;

    float GetParameter(int position) const;
    void SetParameter(int position, float value);

    uint8_t spanType = 0;
    float value = 0;
    float time = 0;

private:
    float parameters_[kParameterCount] = {};
};

class CLwsChannel {
public:
    uint8_t index = 255;
    uint8_t preBehaviour = 0;
    uint8_t postBehaviour = 0;
    std::vector<std::unique_ptr<CLwsKey>> keys;

    void Dump(CLog *log) const;
};

class CLwsMotion {
public:
    void AddChannel(std::unique_ptr<CLwsChannel> channel) { channels_.push_back(std::move(channel)); }
    int GetChannelsCount() const { return static_cast<int>(channels_.size()); }
    CLwsChannel *GetChannel(int position) const;
    // Both positions must be below the channel count.
    void ExchangeChannels(int first, int second);

    void Dump(CLog *log) const;

private:
    std::vector<std::unique_ptr<CLwsChannel>> channels_;
};
