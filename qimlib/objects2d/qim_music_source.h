#pragma once
// CMusicSource and its kinds: where streamed music takes its samples from, in the ring's format:
// the data chunk of a WAV file as it lies, or any audio file decoded and converted on the way.

#include "objects2d/qim_wavefile.h"
#include "platform/media/qim_audio_decoder.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class CMusicSource {
public:
    virtual ~CMusicSource() = default;
    // Up to `bytes` bytes (whole frames); fewer only at the end of the samples.
    virtual size_t Read(void *to, size_t bytes) = 0;
    // Back to the first sample.
    virtual bool Rewind() = 0;
};

// The samples of a WAV file, no more than `dataSize` bytes of them.
class CWaveMusicSource : public CMusicSource {
public:
    CWaveMusicSource(std::unique_ptr<CWaveFile> file, uint32_t dataSize) : file_(std::move(file)), dataSize_(dataSize) {}
    size_t Read(void *to, size_t bytes) override;
    bool Rewind() override;

private:
    std::unique_ptr<CWaveFile> file_;
    uint32_t dataSize_;
    uint32_t read_ = 0;
};

// Samples decoded as they are needed, already in the ring's format (16-bit, its rate and channels).
class CDecodedMusicSource : public CMusicSource {
public:
    explicit CDecodedMusicSource(std::unique_ptr<qim::platform::CAudioDecoder> decoder) : decoder_(std::move(decoder)) {}
    size_t Read(void *to, size_t bytes) override;
    bool Rewind() override { return decoder_->Rewind(); }

private:
    std::unique_ptr<qim::platform::CAudioDecoder> decoder_;
};
