#include "objects2d/qim_sound.h"

#include "foundation/qim_assert.h"
#include "frame/qim_application.h"
#include "frame/qim_log.h"
#include "frame/qim_world.h"
#include "objects2d/qim_soundlist.h"
#include "presentation/qim_appscene.h"

namespace {

// Notifications go to the scene that is current when they fire, only while the application's
// world runs scripts (mode 2).
CAppScene *SceneToNotify()
{
    CWorld *world = GetWorld();
    return world && world->GetMode() == 2 ? GetCurrentScene() : nullptr;
}

bool ScriptsActive()
{
    CWorld *world = GetWorld();
    return world && world->GetMode() == 2;
}

} // namespace

CSoundBase::CSoundBase(CWorld *world, const qim::platform::PcmFormat &format, uint32_t size, bool notify)
    : buffer_(std::make_unique<CSoundBuffer>(format, size, notify)), world_(world)
{
    buffer_->Create();
    RegisterSound(this);
}

CSoundBase::~CSoundBase()
{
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
    if (!ScriptsActive())
        return;
    if (CAppScene *scene = GetCurrentScene())
        scene->OnObjectStarted(this);
    methodStart_.Run();
}

void CSoundBase::NotifyStopped()
{
    if (!ScriptsActive())
        return;
    if (CAppScene *scene = GetCurrentScene())
        scene->OnObjectStopped(this);
    methodFinish_.Run();
}

void CSoundBase::OnStartEvent()
{
    if (CAppScene *scene = SceneToNotify())
        scene->OnObjectStarted(this);
}

void CSoundBase::OnEndEvent()
{
    if (CAppScene *scene = SceneToNotify())
        scene->OnObjectStopped(this);
}

// ---------------------------------------------------------------------------------------------

CSound::CSound(CWorld *world, const qim::platform::PcmFormat &format, uint32_t size)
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
    if (sound)
        ++sound->owners_;
    CSoundBase *old = sound_;
    sound_ = sound;
    if (old && --old->owners_ == 0)
        delete old;
}
