/*
 * Wraps one buffer of the sound device. The constructor only records the format, size and notify
 * flag, and Create asks the sound device for the real buffer. Every other call forwards to that
 * buffer when it exists and otherwise does nothing or returns a neutral value. Lock fills the
 * first and second region pointers, which the caller writes through before calling Unlock.
 */
#include "objects2d/qim_soundbuffer.h"

#include "frame/qim_mmdevices.h"

using namespace qim::platform;

CSoundBuffer::CSoundBuffer(const PcmFormat &format, uint32_t size, bool notify)
    : size_(size), format_(format), notify_(notify)
{
}

CSoundBuffer::~CSoundBuffer()
{
    // The device buffer is unlocked while it still exists; Unlock calls the device only when a
    // region is held.
    Unlock();
    buffer_.reset();
}

bool CSoundBuffer::Create()
{
    CAudioDevice *device = GetSoundDevice();
    // A second call on a created buffer returns true without making another; with no device it
    // returns whether a buffer already exists.
    if (!device || buffer_)
        return buffer_ != nullptr;
    buffer_ = device->CreateBuffer(format_, size_);
    if (!buffer_)
        return false;
    // Notifications are set up once, right after the buffer is made.
    if (notify_)
        SetupNotifications();
    return true;
}

void CSoundBuffer::SetupNotifications()
{
    // The end event sits at the last byte: a 1000-byte buffer signals at 0 and 999. A zero size is
    // skipped because size_ - 1 would wrap to 4294967295.
    if (buffer_ && size_ > 0)
        buffer_->SetNotifications({{0, &startEvent_}, {size_ - 1, &endEvent_}});
}

bool CSoundBuffer::Lock(uint32_t offset, uint32_t bytes)
{
    // The regions are cleared first, so a failed lock never leaves pointers from an earlier lock.
    first_ = second_ = nullptr;
    firstSize_ = secondSize_ = 0;
    if (!buffer_)
        return false;
    if (!buffer_->Lock(offset, bytes, &first_, &firstSize_, &second_, &secondSize_)) {
        first_ = second_ = nullptr;
        firstSize_ = secondSize_ = 0;
        return false;
    }
    return true;
}

void CSoundBuffer::Unlock()
{
    // Only a held region means the device is locked, so a lone Unlock, such as the destructor's,
    // makes no device call.
    if (buffer_ && first_)
        buffer_->Unlock();
    first_ = second_ = nullptr;
    firstSize_ = secondSize_ = 0;
}

void CSoundBuffer::Play(bool looping)
{
    if (buffer_)
        buffer_->Play(looping);
}

void CSoundBuffer::Stop()
{
    if (buffer_)
        buffer_->Stop();
}

void CSoundBuffer::SetCurrentPosition(uint32_t offset)
{
    if (buffer_)
        buffer_->SetCurrentPosition(offset);
}

uint32_t CSoundBuffer::GetCurrentPosition() const { return buffer_ ? buffer_->GetCurrentPosition() : 0; }
uint64_t CSoundBuffer::GetPlayedBytes() const { return buffer_ ? buffer_->GetPlayedBytes() : 0; }
bool CSoundBuffer::IsPlaying() const { return buffer_ && buffer_->IsPlaying(); }

void CSoundBuffer::SetVolume(int32_t volume)
{
    if (buffer_)
        buffer_->SetVolume(volume);
}

// Without a device buffer the volume reads as kVolumeMin and the pan as 0.
int32_t CSoundBuffer::GetVolume() const { return buffer_ ? buffer_->GetVolume() : kVolumeMin; }

void CSoundBuffer::SetPan(int32_t pan)
{
    if (buffer_)
        buffer_->SetPan(pan);
}

int32_t CSoundBuffer::GetPan() const { return buffer_ ? buffer_->GetPan() : 0; }

void CSoundBuffer::SetFrequency(uint32_t hz)
{
    if (buffer_)
        buffer_->SetFrequency(hz);
}
