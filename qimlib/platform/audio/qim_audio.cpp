/*
 * Mixes any number of PCM buffers into one stereo output, either on SDL's audio thread through
 * AudioCallback or on demand through Render. A CAudioDevice owns a shared CMixer. Each
 * CAudioBuffer holds a shared pointer to that mixer, adds itself on construction and removes
 * itself on destruction, so the mixer outlives every buffer and the device. All buffer play state
 * is read and written under the mixer's recursive mutex; Mix holds it for a whole block and Lock
 * holds it until Unlock, so writing samples never overlaps mixing them. Each buffer is resampled
 * with a 32.32 fixed-point cursor and linear interpolation, scaled by Q16 gains, summed in 32 bits
 * and clamped.
 */
#include "platform/audio/qim_audio.h"

#include "platform/system/qim_assert.h"
#include "platform/system/qim_byte_reader.h"
#include "platform/system/qim_event.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace qim::platform {

namespace {

// CreateBuffer refuses any size above this 64 MiB limit.
constexpr uint32_t kMaxBufferBytes = 64u << 20;
// Frames per block the device asks for: 23 ms at 22050 Hz. Closing the device lets the block being
// played finish and then waits two blocks more (SDL's rule), which with 1024-frame blocks held every
// exit up by about 120 ms, now by about 60. Smaller blocks also start sounds sooner; SDL advises
// against fewer than 512 frames (the mixer thread must keep up on a busy machine).
constexpr uint16_t kOutputSamples = 512;

// Q16 gain of a level in hundredths of a decibel.
int32_t GainOf(int32_t hundredthsDb)
{
    // Example: -600 (−6 dB) gives 10^-0.3 ≈ 0.501, about 32846. Any level at or below kVolumeMin
    // gives 0, and any level at or above 0 gives 65536 (unity).
    if (hundredthsDb <= kVolumeMin)
        return 0;
    if (hundredthsDb >= 0)
        return 65536;
    return static_cast<int32_t>(std::lround(std::pow(10.0, hundredthsDb / 2000.0) * 65536.0));
}

} // namespace

bool IsPlayablePcm(const PcmFormat &f)
{
    // The block alignment must match exactly: 4 for stereo 16-bit, 1 for mono 8-bit.
    return f.formatTag == 1 && (f.channels == 1 || f.channels == 2) && (f.bitsPerSample == 8 || f.bitsPerSample == 16) &&
           f.samplesPerSec >= kFrequencyMin && f.samplesPerSec <= kFrequencyMax &&
           f.blockAlign == f.channels * f.bitsPerSample / 8;
}

PcmFormat MakePcmFormat(uint16_t channels, uint32_t rate, uint16_t bits)
{
    PcmFormat f;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.bitsPerSample = bits;
    // Example: stereo 16-bit at 22050 Hz gives blockAlign 4 and avgBytesPerSec 88200.
    f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
    f.avgBytesPerSec = rate * f.blockAlign;
    return f;
}

// Mixes every playing buffer into the output. One mutex guards the buffers' play state, their
// bytes while locked, and the list; the audio thread takes it for each block it mixes.
class CMixer {
public:
    explicit CMixer(const PcmFormat &output) : output_(output) {}

    // Only raw pointers are kept; buffers add and remove themselves, so an entry never outlives
    // its buffer.
    void Add(CAudioBuffer *buffer)
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        buffers_.push_back(buffer);
    }
    void Remove(CAudioBuffer *buffer)
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        buffers_.erase(std::remove(buffers_.begin(), buffers_.end(), buffer), buffers_.end());
    }
    PcmFormat Output()
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        return output_;
    }
    void SetOutput(const PcmFormat &output)
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        output_ = output;
    }

    void Mix(uint8_t *out, uint32_t bytes);

    // Public so buffers can lock it. It is recursive because a thread holding it through a buffer
    // Lock may call other buffer methods that take it again.
    std::recursive_mutex mutex;

private:
    void MixBuffer(CAudioBuffer &b, uint32_t frames);

    PcmFormat output_;
    std::vector<CAudioBuffer *> buffers_;
    // Two sums per output frame, left then right; resized and zeroed for each block.
    std::vector<int32_t> accum_;
};

namespace {

// One sample of channel `channel` of frame `frame`, as a signed 16-bit value.
inline int32_t SampleAt(const uint8_t *data, const PcmFormat &f, uint32_t frame, int channel)
{
    // Byte offset = frame × blockAlign + channel × bytes per sample. 8-bit samples are unsigned
    // around 128 and are scaled by 256 to the 16-bit range.
    const uint8_t *p = data + size_t(frame) * f.blockAlign + size_t(channel) * (f.bitsPerSample / 8);
    if (f.bitsPerSample == 8)
        return (int32_t(p[0]) - 128) * 256;
    return LoadI16LE(p);
}

} // namespace

void CMixer::MixBuffer(CAudioBuffer &b, uint32_t frames)
{
    const PcmFormat &f = b.format_;
    const uint32_t total = b.frames_;
    if (total == 0) {
        b.playing_ = false;
        return;
    }
    // A frequency of 0 means the format's own rate.
    const uint32_t rate = b.frequency_ ? b.frequency_ : f.samplesPerSec;
    // Source frames advanced per output frame, in 32.32 fixed point. Example: 11025 Hz into 22050
    // Hz gives 0x80000000, half a frame, so each source frame spans two output frames.
    const uint64_t step = (uint64_t(rate) << 32) / output_.samplesPerSec;
    const int32_t gain = GainOf(b.volume_);
    // Pan lowers only the opposite side. Example: pan +2000 keeps the right at full gain and
    // scales the left by GainOf(-2000) ≈ 6554, which is −20 dB.
    const int64_t gainLeft = int64_t(gain) * GainOf(b.pan_ > 0 ? -b.pan_ : 0) >> 16;
    const int64_t gainRight = int64_t(gain) * GainOf(b.pan_ < 0 ? b.pan_ : 0) >> 16;
    const uint32_t startFrame = uint32_t(b.cursor_ >> 32);
    const uint64_t startPlayed = b.playedFrames_;
    // A mono buffer reads channel 0 for both sides.
    const int rightChannel = f.channels == 2 ? 1 : 0;

    for (uint32_t n = 0; n < frames; ++n) {
        const uint32_t i = uint32_t(b.cursor_ >> 32);
        const int64_t frac = int64_t(b.cursor_ & 0xFFFFFFFFu);
        int32_t left = SampleAt(b.data_.data(), f, i, 0);
        int32_t right = SampleAt(b.data_.data(), f, i, rightChannel);
        if (frac != 0) {
            // Past the last frame, interpolation uses frame 0 when looping and otherwise repeats
            // the last frame.
            const uint32_t next = i + 1 < total ? i + 1 : (b.looping_ ? 0 : i);
            left += int32_t((SampleAt(b.data_.data(), f, next, 0) - left) * frac >> 32);
            right += int32_t((SampleAt(b.data_.data(), f, next, rightChannel) - right) * frac >> 32);
        }
        // The gains are Q16, so the shift returns each value to the sample scale. Sums may exceed
        // 16 bits until Mix clamps them.
        accum_[2 * n] += int32_t(left * gainLeft >> 16);
        accum_[2 * n + 1] += int32_t(right * gainRight >> 16);

        b.cursor_ += step;
        uint64_t whole = b.cursor_ >> 32;
        // playedFrames_ counts source frames crossed, which is 0 for an output frame when step is
        // below one whole frame.
        if (whole < total) {
            b.playedFrames_ += whole - i;
            continue;
        }
        // A one-shot buffer stops and rewinds; its played count grows only by the frames it had
        // left, and the rest of the block is left to other buffers.
        if (!b.looping_) {
            b.playedFrames_ += total - i;
            b.playing_ = false;
            b.cursor_ = 0;
            break;
        }
        b.playedFrames_ += whole - i;
        // The fraction is kept and the whole part wraps. Example: 1000 frames and whole 1002
        // continue at frame 2.
        b.cursor_ = ((whole % total) << 32) | (b.cursor_ & 0xFFFFFFFFu);
    }

    // Every notification whose frame was passed in this block.
    const uint64_t passed = b.playedFrames_ - startPlayed;
    // distance is how far a notification's frame lies ahead of the block's start, going round the
    // ring. Example: total 1000, start 900, a note at frame 50 has distance 150 and fires once
    // more than 150 frames were crossed.
    for (const AudioNotification &note : b.notifications_) {
        const uint32_t frame = note.offset / f.blockAlign;
        const uint64_t distance = (uint64_t(frame) + total - startFrame) % total;
        if (distance < passed && note.event)
            note.event->Signal();
    }
}

void CMixer::Mix(uint8_t *out, uint32_t bytes)
{
    // The lock spans the whole block, so buffer calls from other threads wait for up to one block.
    std::lock_guard<std::recursive_mutex> lock(mutex);
    const uint32_t block = output_.blockAlign;
    // With blockAlign 0 no frames are mixed, and the whole output gets the silence fill below.
    const uint32_t frames = block ? bytes / block : 0;
    accum_.assign(size_t(frames) * 2, 0);
    for (CAudioBuffer *b : buffers_)
        if (b->playing_)
            MixBuffer(*b, frames);
    // Each sum is clamped to 16 bits, then written as unsigned 8-bit or little-endian signed
    // 16-bit.
    for (uint32_t k = 0; k < frames * 2; ++k) {
        const int32_t v = std::clamp(accum_[k], -32768, 32767);
        if (output_.bitsPerSample == 8) {
            out[k] = uint8_t((v >> 8) + 128);
        } else {
            const uint16_t u = uint16_t(int16_t(v));
            out[2 * k] = uint8_t(u & 0xFF);
            out[2 * k + 1] = uint8_t(u >> 8);
        }
    }
    const uint32_t written = frames * block;
    // Bytes past the last whole frame get silence: 0x80 for unsigned 8-bit, 0 for 16-bit.
    if (written < bytes)
        std::memset(out + written, output_.bitsPerSample == 8 ? 0x80 : 0, bytes - written);
}

// ---------------------------------------------------------------------------------------------

CAudioBuffer::CAudioBuffer(std::shared_ptr<CMixer> mixer, const PcmFormat &format, uint32_t size)
    : mixer_(std::move(mixer)), format_(format), size_(size), frames_(size / format.blockAlign),
      data_(size, format.bitsPerSample == 8 ? 0x80 : 0)
{
    // The data starts as silence, and the buffer is only mixed once Play sets playing_.
    mixer_->Add(this);
}

CAudioBuffer::~CAudioBuffer()
{
    // A lock that this thread still holds is released before the buffer leaves the mixer's list.
    if (locked_ && locker_ == std::this_thread::get_id())
        Unlock();
    mixer_->Remove(this);
}

bool CAudioBuffer::Lock(uint32_t offset, uint32_t bytes, void **first, uint32_t *firstBytes, void **second,
                        uint32_t *secondBytes)
{
    // Example: size 4000, offset 3000 and 2000 bytes give a first region of 1000 bytes at 3000 and
    // a second of 1000 bytes at 0.
    if (bytes == 0)
        bytes = size_;
    if (offset >= size_ || bytes > size_ || !first || !firstBytes)
        return false;
    std::unique_lock<std::recursive_mutex> lock(mixer_->mutex);
    // A second Lock is refused even from the same thread, although the recursive mutex alone would
    // allow it.
    if (locked_)
        return false;
    const uint32_t head = std::min(bytes, size_ - offset);
    *first = data_.data() + offset;
    *firstBytes = head;
    if (second)
        *second = head < bytes ? data_.data() : nullptr;
    if (secondBytes)
        *secondBytes = bytes - head;
    if (head < bytes && (!second || !secondBytes))
        return false; // the caller cannot take the wrapped part
    // The guard moves into the buffer, so the mutex stays held after Lock returns and Mix blocks
    // until Unlock.
    lock_ = std::move(lock);
    locked_ = true;
    locker_ = std::this_thread::get_id();
    return true;
}

void CAudioBuffer::Unlock()
{
    // Calls from any thread other than the locker do nothing.
    if (!locked_ || locker_ != std::this_thread::get_id())
        return;
    locked_ = false;
    locker_ = std::thread::id();
    lock_.unlock();
    lock_ = std::unique_lock<std::recursive_mutex>();
}

void CAudioBuffer::Play(bool looping)
{
    std::lock_guard<std::recursive_mutex> lock(mixer_->mutex);
    looping_ = looping;
    // An empty buffer never starts playing.
    playing_ = frames_ > 0;
}

void CAudioBuffer::Stop()
{
    std::lock_guard<std::recursive_mutex> lock(mixer_->mutex);
    playing_ = false;
}

bool CAudioBuffer::IsPlaying() const
{
    std::lock_guard<std::recursive_mutex> lock(mixer_->mutex);
    return playing_;
}

bool CAudioBuffer::IsLooping() const
{
    std::lock_guard<std::recursive_mutex> lock(mixer_->mutex);
    return looping_;
}

bool CAudioBuffer::SetCurrentPosition(uint32_t offset)
{
    if (offset >= size_ && !(offset == 0 && size_ == 0))
        return false;
    std::lock_guard<std::recursive_mutex> lock(mixer_->mutex);
    // Rounds down to a whole frame and clears the fraction. Example: offset 10 in a stereo 16-bit
    // buffer lands on frame 2, byte 8.
    cursor_ = uint64_t(offset / format_.blockAlign) << 32;
    playedFrames_ = 0;
    return true;
}

uint32_t CAudioBuffer::GetCurrentPosition() const
{
    std::lock_guard<std::recursive_mutex> lock(mixer_->mutex);
    // Only the whole frame is reported, so the result is always a multiple of blockAlign.
    return uint32_t(cursor_ >> 32) * format_.blockAlign;
}

uint64_t CAudioBuffer::GetPlayedBytes() const
{
    std::lock_guard<std::recursive_mutex> lock(mixer_->mutex);
    return playedFrames_ * format_.blockAlign;
}

void CAudioBuffer::SetVolume(int32_t volume)
{
    std::lock_guard<std::recursive_mutex> lock(mixer_->mutex);
    volume_ = std::clamp(volume, kVolumeMin, kVolumeMax);
}

int32_t CAudioBuffer::GetVolume() const
{
    std::lock_guard<std::recursive_mutex> lock(mixer_->mutex);
    return volume_;
}

void CAudioBuffer::SetPan(int32_t pan)
{
    std::lock_guard<std::recursive_mutex> lock(mixer_->mutex);
    pan_ = std::clamp(pan, kPanLeft, kPanRight);
}

int32_t CAudioBuffer::GetPan() const
{
    std::lock_guard<std::recursive_mutex> lock(mixer_->mutex);
    return pan_;
}

bool CAudioBuffer::SetFrequency(uint32_t hz)
{
    // 0 restores the format's rate; any other value must lie within the limits.
    if (hz != kFrequencyOriginal && (hz < kFrequencyMin || hz > kFrequencyMax))
        return false;
    std::lock_guard<std::recursive_mutex> lock(mixer_->mutex);
    frequency_ = hz;
    return true;
}

uint32_t CAudioBuffer::GetFrequency() const
{
    std::lock_guard<std::recursive_mutex> lock(mixer_->mutex);
    return frequency_ ? frequency_ : format_.samplesPerSec;
}

bool CAudioBuffer::SetNotifications(const std::vector<AudioNotification> &notifications)
{
    std::lock_guard<std::recursive_mutex> lock(mixer_->mutex);
    // Refused while playing. Every entry is checked before any is kept, so a bad list leaves the
    // old one in place.
    if (playing_)
        return false;
    for (const AudioNotification &note : notifications)
        if (note.offset >= size_ || !note.event)
            return false;
    notifications_ = notifications;
    return true;
}

// ---------------------------------------------------------------------------------------------

namespace {

void SDLCALL AudioCallback(void *userdata, Uint8 *stream, int len)
{
    // A negative length mixes nothing.
    static_cast<CMixer *>(userdata)->Mix(stream, len > 0 ? uint32_t(len) : 0);
}

} // namespace

std::unique_ptr<CAudioDevice> CAudioDevice::Create(uint32_t frequency)
{
    // sdlStarted_ is set as soon as the subsystem starts, so the destructor quits it even when
    // Open fails below.
    if (frequency < kFrequencyMin || frequency > kFrequencyMax)
        return nullptr;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return nullptr;
    std::unique_ptr<CAudioDevice> device(new CAudioDevice());
    device->sdlStarted_ = true;
    device->mixer_ = std::make_shared<CMixer>(MakePcmFormat(2, frequency, 16));
    if (!device->Open(frequency, 16))
        return nullptr;
    return device;
}

std::unique_ptr<CAudioDevice> CAudioDevice::CreateOffline(uint32_t frequency, uint16_t bits)
{
    if ((bits != 8 && bits != 16) || frequency < kFrequencyMin || frequency > kFrequencyMax)
        return nullptr;
    std::unique_ptr<CAudioDevice> device(new CAudioDevice());
    // An offline device never touches SDL; its mixer runs only through Render.
    device->mixer_ = std::make_shared<CMixer>(MakePcmFormat(2, frequency, bits));
    return device;
}

CAudioDevice::~CAudioDevice()
{
    Close();
    if (sdlStarted_)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool CAudioDevice::Open(uint32_t frequency, uint16_t bits)
{
    SDL_AudioSpec want{};
    want.freq = int(frequency);
    want.format = bits == 8 ? AUDIO_U8 : AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kOutputSamples;
    want.callback = AudioCallback;
    // The callback's data is the mixer the device keeps alive through its shared pointer.
    want.userdata = mixer_.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts our format to whatever the hardware takes.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0)
        return false;
    deviceId_ = id;
    mixer_->SetOutput(MakePcmFormat(2, frequency, bits));
    // SDL opens devices paused; the callback starts only after this call.
    SDL_PauseAudioDevice(id, 0);
    return true;
}

void CAudioDevice::BeginClose()
{
    if (deviceId_ == 0)
        return;
    const SDL_AudioDeviceID id = deviceId_;
    // Cleared at once, so Close skips the direct close and only joins the closing thread.
    deviceId_ = 0;
    // The mixer is the callback's data: it lives until the audio thread is gone.
    closer_ = std::thread([id, mixer = mixer_] { SDL_CloseAudioDevice(id); });
}

void CAudioDevice::Close()
{
    // A close begun by BeginClose is awaited before anything else.
    if (closer_.joinable())
        closer_.join();
    if (deviceId_ != 0) {
        // Returns once the audio thread has left the callback for good.
        SDL_CloseAudioDevice(deviceId_);
        deviceId_ = 0;
    }
}

bool CAudioDevice::SetPrimaryFormat(uint32_t frequency, uint16_t bits)
{
    if ((bits != 8 && bits != 16) || frequency < kFrequencyMin || frequency > kFrequencyMax)
        return false;
    const PcmFormat old = mixer_->Output();
    // Asking for the current format succeeds without reopening.
    if (old.samplesPerSec == frequency && old.bitsPerSample == bits)
        return true;
    // An offline device only changes the mixer's output format.
    if (!sdlStarted_) {
        mixer_->SetOutput(MakePcmFormat(2, frequency, bits));
        return true;
    }
    // The output is closed and reopened. If the new format is refused, the old one is reopened and
    // false is returned.
    Close();
    if (Open(frequency, bits))
        return true;
    Open(old.samplesPerSec, old.bitsPerSample);
    return false;
}

PcmFormat CAudioDevice::GetPrimaryFormat() const { return mixer_->Output(); }

std::unique_ptr<CAudioBuffer> CAudioDevice::CreateBuffer(const PcmFormat &format, uint32_t bytes)
{
    // Example: stereo 16-bit (blockAlign 4) accepts 4096 bytes but refuses 4098.
    if (!IsPlayablePcm(format) || bytes == 0 || bytes > kMaxBufferBytes || bytes % format.blockAlign != 0)
        return nullptr;
    return std::unique_ptr<CAudioBuffer>(new CAudioBuffer(mixer_, format, bytes));
}

const char *CAudioDevice::GetDriverName() const
{
    const char *name = sdlStarted_ ? SDL_GetCurrentAudioDriver() : nullptr;
    // An offline device, or SDL with no current driver, reports "offline".
    return name ? name : "offline";
}

// Mixes on the caller's thread under the same mutex, whether or not an SDL output is also running.
void CAudioDevice::Render(uint8_t *out, uint32_t bytes) { mixer_->Mix(out, bytes); }

} // namespace qim::platform
