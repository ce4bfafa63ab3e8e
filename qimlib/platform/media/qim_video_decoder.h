#pragma once
// CVideoDecoder: demuxes a clip and decodes its pictures (to BGRA at a chosen size) and its sound
// (to 16-bit stereo) one packet at a time, on whichever thread calls it.

#include <cstdint>
#include <memory>
#include <string>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;
struct AVChannelLayout;

namespace qim::platform {

class CVideoInput;

// What a clip holds, as `qimtool info` shows it.
struct VideoInfo {
    std::string container;
    std::string videoCodec; // empty without a picture stream
    std::string audioCodec; // empty without a sound stream
    int width = 0;
    int height = 0;
    double frameRate = 0.0; // pictures per second (30 when the file does not say)
    double duration = 0.0;  // seconds, 0 when unknown
    int audioRate = 0;      // Hz of the decoded sound
    int audioChannels = 0;  // of the file; the decoded sound is always stereo
};

// Receives what a packet decodes to.
class CVideoSink {
public:
    virtual ~CVideoSink() = default;
    // Room for the picture at `time` seconds: width * height * 4 bytes, rows packed; null skips it.
    virtual uint8_t *BeginPicture(double time) = 0;
    // The picture asked for is filled (true) or could not be converted (false).
    virtual void EndPicture(bool filled) = 0;
    // Interleaved stereo samples at the info's audio rate.
    virtual void Samples(const int16_t *stereo, int frames) = 0;
};

class CVideoDecoder {
public:
    // Null, with `error` saying why, when the input holds no picture stream that can be decoded.
    // `threads` 0 lets the codec choose; the output size 0 x 0 is the clip's own.
    static std::unique_ptr<CVideoDecoder> Open(std::unique_ptr<CVideoInput> input, int threads, std::string &error);
    ~CVideoDecoder();
    CVideoDecoder(const CVideoDecoder &) = delete;
    CVideoDecoder &operator=(const CVideoDecoder &) = delete;

    const VideoInfo &GetInfo() const { return info_; }
    bool HasAudio() const { return audio_ != nullptr; }
    // Size of the pictures handed out; refused (false) for sizes out of 1..8192.
    bool SetOutputSize(int width, int height);
    int GetOutputWidth() const { return outWidth_; }
    int GetOutputHeight() const { return outHeight_; }

    // Reads one packet and hands what it decodes to `sink`; false once the stream is over (the
    // decoders drained) or unreadable.
    bool DecodeNext(CVideoSink &sink);
    // Back to the start of the clip; false when the input cannot seek.
    bool Rewind();

private:
    CVideoDecoder() = default;
    bool OpenStreams(int threads, std::string &error);
    void ReceivePictures(CVideoSink &sink);
    void ReceiveSamples(CVideoSink &sink);
    void Drain(CVideoSink &sink);
    bool SetUpResampler(const AVChannelLayout &layout, int format, int rate);

    std::unique_ptr<CVideoInput> input_;
    AVFormatContext *format_ = nullptr;
    AVCodecContext *video_ = nullptr;
    AVCodecContext *audio_ = nullptr;
    int videoIndex_ = -1;
    int audioIndex_ = -1;
    AVFrame *frame_ = nullptr;
    AVPacket *packet_ = nullptr;
    SwsContext *scaler_ = nullptr;
    SwrContext *resampler_ = nullptr;
    // What the resampler was set up to read.
    AVChannelLayout *inLayout_ = nullptr;
    int inFormat_ = -1;
    int inRate_ = 0;
    int16_t *samples_ = nullptr;
    int samplesCapacity_ = 0;
    VideoInfo info_;
    int outWidth_ = 0;
    int outHeight_ = 0;
    double videoBase_ = 0.0;   // seconds per tick of the picture stream
    int64_t videoStart_ = 0;   // first tick of the picture stream
    double lastTime_ = -1.0;
    int64_t videoFirstPos_ = -1; // file offsets of each stream's first packet
    int64_t audioFirstPos_ = -1;
    bool drained_ = false;
};

} // namespace qim::platform
