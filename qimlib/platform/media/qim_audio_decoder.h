#pragma once
// CAudioDecoder: the first audio stream of any file FFmpeg reads, decoded and converted with
// libswresample to interleaved signed 16-bit samples at the rate and channel count asked for.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qim::platform {

// What a file holds, as the demuxer and decoder tell it.
struct AudioStreamInfo {
    std::string format;      // short demuxer name: "ogg", "flac", "mp3", "wav", "matroska,webm"
    std::string formatTitle; // its long name
    std::string codec;       // "vorbis", "opus", "flac", "mp3", "pcm_s16le", ...
    uint32_t rate = 0;
    uint16_t channels = 0;
    double seconds = -1.0; // -1 when the file does not tell
};

class CAudioDecoder {
public:
    // Null, with `error` saying why (FFmpeg's reason), when the file cannot be opened, holds no audio
    // stream or has no decoder for it. The output starts as the stream's own rate, stereo.
    static std::unique_ptr<CAudioDecoder> OpenFile(const std::string &path, std::string *error);
    // The same from bytes in memory, which the decoder copies.
    static std::unique_ptr<CAudioDecoder> OpenMemory(const void *data, size_t size, std::string *error);
    ~CAudioDecoder();
    CAudioDecoder(const CAudioDecoder &) = delete;
    CAudioDecoder &operator=(const CAudioDecoder &) = delete;

    const AudioStreamInfo &GetInfo() const { return info_; }
    // The format Read gives: `rate` Hz (8000..192000), 1 or 2 channels. Starts the stream again.
    bool SetOutput(uint32_t rate, uint16_t channels);
    uint32_t GetOutputRate() const { return outRate_; }
    uint16_t GetOutputChannels() const { return outChannels_; }

    // Up to `frames` frames of interleaved samples; fewer only at the end of the stream (or when
    // it cannot be decoded further: GetError then says why).
    size_t Read(int16_t *out, size_t frames);
    // Back to the first sample (the input opened afresh, so every pass sounds the same).
    bool Rewind();
    bool AtEnd() const { return finished_ && pendingFrames_ == pendingRead_; }
    const std::string &GetError() const { return error_; }

    struct Codec; // FFmpeg's state

private:
    CAudioDecoder();
    bool Start();
    bool Refill();
    bool Convert(const uint8_t *const *data, int frames);

    std::unique_ptr<Codec> codec_;
    AudioStreamInfo info_;
    uint32_t outRate_ = 0;
    uint16_t outChannels_ = 2;
    std::vector<int16_t> pending_; // converted samples not yet read
    size_t pendingFrames_ = 0;
    size_t pendingRead_ = 0;
    bool inputDone_ = false;
    bool finished_ = false;
    bool read_ = false; // samples were taken since the stream (re)started
    int failures_ = 0;
    std::string error_;
};

// Decodes a whole file into `samples` at `rate` Hz and `channels` channels; false, with `error`
// set, when it cannot be opened, gives no sample at all or more than `maxFrames` frames.
bool DecodeAudioFile(const std::string &path, uint32_t rate, uint16_t channels, std::vector<int16_t> &samples,
                     std::string &error, size_t maxFrames = SIZE_MAX);

// Whether `name`, exactly as written (lower case), is a format or audio codec FFmpeg knows
// ("ogg", "flac", "opus", "mp3", "wav").
bool IsKnownAudioFormatName(const std::string &name);

} // namespace qim::platform
