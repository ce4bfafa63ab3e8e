#pragma once
// CSoundBuffer: one buffer of the sound device with its start and end events.

#include "platform/audio/qim_audio.h"
#include "platform/system/qim_event.h"

#include <cstdint>
#include <memory>

class CSoundBuffer {
public:
    // `notify`: signal the start event when play passes offset 0 and the end event at the last byte.
    CSoundBuffer(const qim::platform::PcmFormat &format, uint32_t size, bool notify);
    ~CSoundBuffer();
    CSoundBuffer(const CSoundBuffer &) = delete;
    CSoundBuffer &operator=(const CSoundBuffer &) = delete;

    // Makes the device buffer on the sound device; false (the object stays unusable) when there is
    // no device or it refuses the format or size.
    bool Create();
    bool IsCreated() const { return buffer_ != nullptr; }
    void SetupNotifications();
    // Our buffers are never lost; kept for the callers that check.
    void Restore() {}

    // Locks `bytes` from `offset` (0: the whole buffer); the regions are then GetFirst/GetSecond.
    bool Lock(uint32_t offset, uint32_t bytes);
    void Unlock();
    void *GetFirst() const { return first_; }
    uint32_t GetFirstSize() const { return firstSize_; }
    void *GetSecond() const { return second_; }
    uint32_t GetSecondSize() const { return secondSize_; }

    void Play(bool looping);
    void Stop();
    void SetCurrentPosition(uint32_t offset);
    uint32_t GetCurrentPosition() const;
    uint64_t GetPlayedBytes() const;
    bool IsPlaying() const;
    void SetVolume(int32_t volume);
    int32_t GetVolume() const;
    void SetPan(int32_t pan);
    int32_t GetPan() const;
    void SetFrequency(uint32_t hz);

    uint32_t GetSize() const { return size_; }
    const qim::platform::PcmFormat &GetFormat() const { return format_; }
    qim::platform::CEvent *GetStartEvent() { return &startEvent_; }
    qim::platform::CEvent *GetEndEvent() { return &endEvent_; }
    bool GetNotify() const { return notify_; }
    qim::platform::CAudioBuffer *GetDeviceBuffer() const { return buffer_.get(); }

private:
    void *first_ = nullptr;
    uint32_t firstSize_ = 0;
    void *second_ = nullptr;
    uint32_t secondSize_ = 0;
    uint32_t size_;
    qim::platform::PcmFormat format_;
    // The events outlive the device buffer, which may signal them until it is gone.
    qim::platform::CEvent startEvent_;
    qim::platform::CEvent endEvent_;
    std::unique_ptr<qim::platform::CAudioBuffer> buffer_;
    bool notify_;
};
