/*
 * Builds 16-bit test sounds and reads them back: samples become little-endian bytes and back, a
 * tone's pitch is found from its rising zero crossings, and an offline device is installed as the
 * sound device and rendered on demand.
 */
#include "audio_test_support.h"

#include "frame/qim_mmdevices.h"

#include <cmath>
#include <cstring>

using namespace qim::platform;

std::vector<int16_t> Tone(double hz, uint32_t rate, uint32_t frames, int amplitude)
{
    std::vector<int16_t> out(frames);
    for (uint32_t i = 0; i < frames; ++i)
        out[i] = int16_t(std::lround(amplitude * std::sin(2.0 * M_PI * hz * i / rate)));
    return out;
}

std::vector<int16_t> CounterStereo(uint32_t frames, uint32_t first)
{
    std::vector<int16_t> out(size_t(frames) * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        out[2 * i] = int16_t(uint16_t(first + i));
        // Values wrap through uint16_t, so right is the bitwise complement of left: frame 0 holds
        // 0 and -1.
        out[2 * i + 1] = int16_t(uint16_t(~(first + i)));
    }
    return out;
}

std::string Bytes16(const std::vector<int16_t> &samples)
{
    std::string out(samples.size() * 2, '\0');
    for (size_t i = 0; i < samples.size(); ++i) {
        out[2 * i] = char(uint16_t(samples[i]) & 0xFF);
        out[2 * i + 1] = char(uint16_t(samples[i]) >> 8);
    }
    return out;
}

std::vector<int16_t> Samples16(const std::string &bytes)
{
    std::vector<int16_t> out(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = int16_t(uint16_t(uint8_t(bytes[2 * i]) | (uint8_t(bytes[2 * i + 1]) << 8)));
    return out;
}

double MeasureFrequency(const std::vector<int16_t> &samples, size_t offset, size_t stride, uint32_t rate)
{
    long first = -1, last = -1;
    int crossings = 0;
    for (size_t i = offset + stride; i < samples.size(); i += stride)
        if (samples[i - stride] < 0 && samples[i] >= 0) {
            const long frame = long(i / stride);
            if (first < 0)
                first = frame;
            last = frame;
            ++crossings;
        }
    if (crossings < 2)
        return 0.0;
    // Crossings - 1 whole periods span last - first frames: crossings at frames 10, 60 and 110 at
    // 22050 Hz give 2 × 22050 / 100 = 441 Hz.
    return double(crossings - 1) * rate / double(last - first);
}

OfflineSoundDevice::OfflineSoundDevice(uint32_t rate)
{
    auto device = CAudioDevice::CreateOffline(rate, 16);
    // The raw pointer is kept before ownership moves to SetSoundDevice.
    device_ = device.get();
    SetSoundDevice(std::move(device));
}

OfflineSoundDevice::~OfflineSoundDevice() { SetSoundDevice(nullptr); }

std::vector<int16_t> OfflineSoundDevice::Render(uint32_t frames)
{
    std::string bytes(size_t(frames) * 4, '\0');
    device_->Render(reinterpret_cast<uint8_t *>(bytes.data()), uint32_t(bytes.size()));
    return Samples16(bytes);
}
