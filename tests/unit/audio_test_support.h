#pragma once
// Helpers for tests of sounds: generated PCM, an offline sound device, and tone analysis.

#include "platform/audio/qim_audio.h"

#include <cstdint>
#include <string>
#include <vector>

// A sine of `hz` at `rate`, `frames` samples long.
std::vector<int16_t> Tone(double hz, uint32_t rate, uint32_t frames, int amplitude = 12000);
// Samples that never repeat within 65536 frames: frame i holds i (left) and ~i (right).
std::vector<int16_t> CounterStereo(uint32_t frames, uint32_t first = 0);
std::string Bytes16(const std::vector<int16_t> &samples);
std::vector<int16_t> Samples16(const std::string &bytes);

// Frequency of a tone from its rising zero crossings, in the channel at `offset` of `stride`.
double MeasureFrequency(const std::vector<int16_t> &samples, size_t offset, size_t stride, uint32_t rate);

// Installs an offline sound device (stereo 16-bit output pulled with Render) for the test's life.
class OfflineSoundDevice {
public:
    explicit OfflineSoundDevice(uint32_t rate = 22050);
    ~OfflineSoundDevice();
    OfflineSoundDevice(const OfflineSoundDevice &) = delete;
    OfflineSoundDevice &operator=(const OfflineSoundDevice &) = delete;

    qim::platform::CAudioDevice *Device() const { return device_; }
    // The next `frames` output frames, interleaved left/right.
    std::vector<int16_t> Render(uint32_t frames);

private:
    qim::platform::CAudioDevice *device_ = nullptr;
};
