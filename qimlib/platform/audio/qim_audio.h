#pragma once
// The sound output: an SDL2 audio device and our own mixer over secondary buffers (rings of PCM
// bytes that play once or looping, with volume, pan, frequency and position notifications).

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qim::platform {

class CEvent;
class CNativeWindow;
class CMixer;

// The PCM layout of a buffer or of the output, as a WAV file states it.
struct PcmFormat {
    uint16_t formatTag = 1; // 1: PCM
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
};

// A format the mixer plays: PCM, 1 or 2 channels, 8 or 16 bits, a rate in 100..200000 Hz and the
// block alignment that channels and bits give.
bool IsPlayablePcm(const PcmFormat &format);
PcmFormat MakePcmFormat(uint16_t channels, uint32_t rate, uint16_t bits);

// Volume in hundredths of a decibel (0 full, -10000 silent); pan the same, negative towards the left.
constexpr int32_t kVolumeMin = -10000;
constexpr int32_t kVolumeMax = 0;
constexpr int32_t kPanLeft = -10000;
constexpr int32_t kPanRight = 10000;
constexpr uint32_t kFrequencyOriginal = 0;
constexpr uint32_t kFrequencyMin = 100;
constexpr uint32_t kFrequencyMax = 200000;

struct AudioNotification {
    uint32_t offset = 0; // byte offset in the buffer; the event is signalled when play passes it
    CEvent *event = nullptr;
};

// One secondary buffer. Every operation is safe from any thread; the mixer runs on the audio thread.
class CAudioBuffer {
public:
    ~CAudioBuffer();
    CAudioBuffer(const CAudioBuffer &) = delete;
    CAudioBuffer &operator=(const CAudioBuffer &) = delete;

    uint32_t GetSize() const { return size_; }
    const PcmFormat &GetFormat() const { return format_; }

    // Gives write access to `bytes` bytes from `offset` (0 bytes: the whole buffer): one region, or
    // two when the range wraps past the end of the ring. The mixer waits until Unlock, which must
    // come from the same thread. False (nothing locked) for a range outside the buffer or a second lock.
    bool Lock(uint32_t offset, uint32_t bytes, void **first, uint32_t *firstBytes, void **second, uint32_t *secondBytes);
    void Unlock();

    // Plays from the current position; a looping buffer wraps at its end, another one stops there
    // (and its position returns to 0).
    void Play(bool looping);
    void Stop();
    bool IsPlaying() const;
    bool IsLooping() const;
    // Byte offset of the play cursor (block-aligned); setting it beyond the end is refused.
    bool SetCurrentPosition(uint32_t offset);
    uint32_t GetCurrentPosition() const;
    // Bytes played since Play or SetCurrentPosition last started counting (SetCurrentPosition resets it).
    uint64_t GetPlayedBytes() const;

    void SetVolume(int32_t volume);
    int32_t GetVolume() const;
    void SetPan(int32_t pan);
    int32_t GetPan() const;
    // Playback rate in Hz; kFrequencyOriginal plays at the format's rate.
    bool SetFrequency(uint32_t hz);
    uint32_t GetFrequency() const;

    // Replaces the position notifications; refused while playing or for an offset past the end.
    bool SetNotifications(const std::vector<AudioNotification> &notifications);

private:
    friend class CMixer;
    friend class CAudioDevice;
    CAudioBuffer(std::shared_ptr<CMixer> mixer, const PcmFormat &format, uint32_t size);

    std::shared_ptr<CMixer> mixer_;
    PcmFormat format_;
    uint32_t size_;
    uint32_t frames_;
    std::vector<uint8_t> data_;
    // Mixer state, guarded by the mixer's mutex.
    bool playing_ = false;
    bool looping_ = false;
    uint64_t cursor_ = 0; // frame position, 32 fractional bits
    uint64_t playedFrames_ = 0;
    int32_t volume_ = 0;
    int32_t pan_ = 0;
    uint32_t frequency_ = 0;
    std::vector<AudioNotification> notifications_;
    // Held from Lock to Unlock, by the thread that locked.
    std::unique_lock<std::recursive_mutex> lock_;
    bool locked_ = false;
    std::thread::id locker_;
};

// The audio output device: opened on the system's default output (or the driver SDL_AUDIODRIVER names).
class CAudioDevice {
public:
    // Null when no audio output can be opened. The output is stereo, 16-bit, at `frequency` Hz.
    static std::unique_ptr<CAudioDevice> Create(uint32_t frequency = 22050);
    // A device without output whose samples are pulled with Render (tests, offline rendering).
    static std::unique_ptr<CAudioDevice> CreateOffline(uint32_t frequency, uint16_t bits);
    ~CAudioDevice();
    CAudioDevice(const CAudioDevice &) = delete;
    CAudioDevice &operator=(const CAudioDevice &) = delete;

    // The output plays in the foreground and background alike; the window is only checked.
    bool SetCooperativeLevel(CNativeWindow *window) { return window != nullptr; }
    // Reopens the output as stereo at `frequency` Hz with 8 or 16 bits; false (the previous format
    // kept) when the output refuses.
    bool SetPrimaryFormat(uint32_t frequency, uint16_t bits);
    PcmFormat GetPrimaryFormat() const;
    // Null for a format the mixer cannot play or a size that is not a whole, non-zero number of blocks
    // (at most 64 MB).
    std::unique_ptr<CAudioBuffer> CreateBuffer(const PcmFormat &format, uint32_t bytes);
    // Name of the SDL driver in use ("dummy", "disk", "alsa", ...).
    const char *GetDriverName() const;

    // Mixes the next `bytes` bytes of output in the primary format, as the audio thread does.
    void Render(uint8_t *out, uint32_t bytes);

    // Starts closing the output on a thread of its own: SDL lets the block in play finish and then
    // waits two more (up to 70 ms), time the caller can spend on other work. Buffers stay usable but
    // are no longer heard; destroying the device or setting a format waits until the close is done.
    void BeginClose();

private:
    CAudioDevice() = default;
    bool Open(uint32_t frequency, uint16_t bits);
    void Close();

    std::shared_ptr<CMixer> mixer_;
    uint32_t deviceId_ = 0;
    bool sdlStarted_ = false;
    std::thread closer_;
};

} // namespace qim::platform
