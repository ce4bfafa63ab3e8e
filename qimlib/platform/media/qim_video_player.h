#pragma once
// CVideoPlayer: plays a clip: a worker thread decodes ahead into a small queue of pictures and
// feeds the sound to a mixer buffer; the window thread takes the picture due by the sound's clock
// (or, without sound, by the frame clock it is given).

#include "platform/media/qim_video_decoder.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qim::platform {

class CAudioDevice;
class CAudioBuffer;

class CVideoPlayer {
public:
    struct Options {
        int width = 0; // size of the pictures handed out; 0 x 0: the clip's own
        int height = 0;
        // The mixer that plays the clip's sound; null plays it silent, paced by the frame clock.
        CAudioDevice *audio = nullptr;
        // Every Update waits for the picture due (renders on a simulated clock): the same times give
        // the same pictures, and none is dropped.
        bool onDemand = false;
        int decoderThreads = 0;
    };

    // Null, with `error` saying why, when the file cannot be opened or holds no picture.
    static std::unique_ptr<CVideoPlayer> Open(const std::string &path, const Options &options, std::string &error);
    static std::unique_ptr<CVideoPlayer> Open(std::unique_ptr<CVideoInput> input, const Options &options,
                                              std::string &error);
    ~CVideoPlayer();
    CVideoPlayer(const CVideoPlayer &) = delete;
    CVideoPlayer &operator=(const CVideoPlayer &) = delete;

    const VideoInfo &GetInfo() const { return info_; }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    bool HasSound() const { return ring_ != nullptr; }

    void SetLooping(bool looping);
    bool IsLooping() const { return looping_; }
    // Hundredths of a decibel, as the mixer's buffers take it.
    void SetVolume(int32_t volume);

    void Play();
    void Pause();
    // Back to the first picture, not playing.
    void Stop();
    bool IsPlaying() const { return playing_; }

    // The window thread, once per frame; `elapsed` is the frame clock's step in seconds (the clock
    // of a clip without sound). True when another picture is due.
    bool Update(double elapsed);
    // The picture shown: width * height BGRA pixels, or null before the first one came.
    const uint8_t *GetPicture() const { return shown_.empty() ? nullptr : shown_.data(); }
    double GetPictureTime() const { return shownTime_; }
    // The clip's time now, in seconds since its first picture (loops add up).
    double GetClock() const;
    // A play without looping reached its end since the last call.
    bool TakeEnded();
    // Blocks until the worker has decoded and written all it wants to for now: an offline mixer's
    // clock moves only when told, so a test renders from a known state.
    void WaitUntilIdle();
    // Pictures skipped because they were late by more than a frame.
    uint64_t GetDroppedFrames() const { return dropped_; }

private:
    struct Picture {
        double time = 0.0;
        std::vector<uint8_t> pixels;
    };
    class Sink;
    friend class Sink;

    CVideoPlayer() = default;
    void StartWorker();
    void StopWorker();
    void Work();
    bool NeedsDecoding() const;
    bool FeedSound(); // whether it wrote anything
    void ResetSound();

    std::unique_ptr<CVideoDecoder> decoder_;
    VideoInfo info_;
    Options options_;
    int width_ = 0;
    int height_ = 0;
    bool looping_ = false;
    bool playing_ = false;
    bool ended_ = false;    // not yet taken by TakeEnded
    bool finished_ = false; // at the end: the next Play starts over
    double frameClock_ = 0.0;
    uint64_t dropped_ = 0;
    std::vector<uint8_t> shown_;
    double shownTime_ = -1.0;

    // Shared with the worker under mutex_.
    mutable std::mutex mutex_;
    std::condition_variable wake_;     // the worker: a picture was taken, or quit
    std::condition_variable decoded_;  // the window thread: a picture came, or the stream ended
    std::deque<Picture> queue_;
    std::vector<std::vector<uint8_t>> spare_;
    bool quit_ = false;
    bool idle_ = false;  // the worker found nothing to do since WaitUntilIdle asked
    bool poked_ = false; // WaitUntilIdle wants the worker to look now
    bool streamEnded_ = false;   // no more pictures will come (a play without looping)
    double endTime_ = 0.0;       // clip time at which the last picture ends
    std::thread worker_;

    // Worker-only while it runs.
    Picture building_;
    double loopOffset_ = 0.0;    // clip time at which the current pass began
    double passEnd_ = 0.0;       // end of the last picture of the current pass, in the pass's time
    std::vector<int16_t> pcm_;   // decoded sound not yet in the ring
    size_t pcmRead_ = 0;
    uint64_t passSamples_ = 0;   // sound frames of the current pass
    uint64_t written_ = 0;       // bytes written to the ring since the start
    uint64_t soundEnd_ = 0;      // bytes of real sound (the rest is silence after the end)

    std::unique_ptr<CAudioBuffer> ring_;
    uint32_t bytesPerSecond_ = 0;
};

} // namespace qim::platform
