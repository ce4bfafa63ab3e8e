/*
 * Implements the sound objects. CSoundBase creates and registers the buffer, and reports starts
 * and stops to the installed receiver, running the start and finish script methods only when it
 * reports. CSound plays its whole buffer once or looped. CSoundRef counts the owners of a sound
 * and deletes it when the last reference lets go.
 */
#include "objects2d/qim_sound.h"

#include "foundation/qim_log.h"
#include "objects2d/qim_object_events.h"
#include "objects2d/qim_soundlist.h"
#include "platform/system/qim_assert.h"

namespace {

// Notifications go to the presentation only while its world runs scripts.
CObjectEvents *SoundEvents()
{
    CObjectEvents *events = GetObjectEvents();
    // Null when no receiver is installed or the receiver does not want sound events, and that also
    // keeps the script methods from running.
    return events && events->SoundEventsWanted() ? events : nullptr;
}

} // namespace

CSoundBase::CSoundBase(CWorldBase *world, const qim::platform::PcmFormat &format, uint32_t size, bool notify)
    : buffer_(std::make_unique<CSoundBuffer>(format, size, notify)), world_(world)
{
    buffer_->Create();
    RegisterSound(this);
}

CSoundBase::~CSoundBase()
{
    // Every CSoundRef must have let go of the sound before it is destroyed.
    QIM_ASSERT(owners_ == 0);
    UnregisterSound(this);
    buffer_.reset();
}

void CSoundBase::Dump(CLog *log)
{
    CNamed2::Dump(log);
    const qim::platform::PcmFormat &f = buffer_->GetFormat();
    log->WriteLine("Buffer size = %u", buffer_->GetSize());
    log->WriteLine("Format = %u Hz, %u bits, %u channels", f.samplesPerSec, f.bitsPerSample, f.channels);
}

void CSoundBase::NotifyStarted()
{
    CObjectEvents *events = SoundEvents();
    if (!events)
        return;
    events->OnObjectStarted(this);
    methodStart_.Run();
}

void CSoundBase::NotifyStopped()
{
    CObjectEvents *events = SoundEvents();
    if (!events)
        return;
    events->OnObjectStopped(this);
    methodFinish_.Run();
}

// The buffer's own start and end events only inform the presentation; unlike NotifyStarted and
// NotifyStopped, they run no script method.
void CSoundBase::OnStartEvent()
{
    if (CObjectEvents *events = SoundEvents())
        events->OnObjectStarted(this);
}

void CSoundBase::OnEndEvent()
{
    if (CObjectEvents *events = SoundEvents())
        events->OnObjectStopped(this);
}

// ---------------------------------------------------------------------------------------------

CSound::CSound(CWorldBase *world, const qim::platform::PcmFormat &format, uint32_t size)
    : CSoundBase(world, format, size, true)
{
}

void CSound::Play()
{
    NotifyStarted();
    buffer_->SetCurrentPosition(0);
    buffer_->Play(false);
}

void CSound::PlayLoop()
{
    NotifyStarted();
    buffer_->SetCurrentPosition(0);
    buffer_->Play(true);
}

void CSound::Stop()
{
    // A sound that is not playing reports no stop, so the finish method does not run for it.
    if (!buffer_->IsPlaying())
        return;
    buffer_->Stop();
    NotifyStopped();
}

void CSound::StopQuiet()
{
    if (buffer_->IsPlaying())
        buffer_->Stop();
}

// ---------------------------------------------------------------------------------------------

void CSoundRef::Set(CSoundBase *sound)
{
    if (sound == sound_)
        return;
    // Set(nullptr) only releases; the old sound is deleted when its count reaches zero.
    if (sound)
        ++sound->owners_;
    CSoundBase *old = sound_;
    sound_ = sound;
    if (old && --old->owners_ == 0)
        delete old;
}
