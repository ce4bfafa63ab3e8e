#pragma once
// CSoundBase, CSound and CSoundRef: named sounds on one device buffer, registered in the global
// sound list, and the counted holder through which every owner keeps a sound.

#include "foundation/qim_method.h"
#include "foundation/qim_named.h"
#include "objects2d/qim_soundbuffer.h"

#include <cstdint>
#include <memory>

class CLog;
class CWorldBase;

class CSoundBase : public CNamed2 {
public:
    // Creates the buffer (unusable when the device refuses it) and joins the global sound list.
    CSoundBase(CWorldBase *world, const qim::platform::PcmFormat &format, uint32_t size, bool notify);
    // Leaves the list, then the buffer goes. Only a CSoundRef (or the list's clean-up) deletes a sound.
    ~CSoundBase() override;
    CSoundBase(const CSoundBase &) = delete;
    CSoundBase &operator=(const CSoundBase &) = delete;

    void Dump(CLog *log) override;
    virtual void Play() = 0;
    virtual void PlayLoop() = 0;
    virtual void Stop() = 0;
    virtual void StopQuiet() = 0;

    // The main loop found this sound's start or end event signalled.
    virtual void OnStartEvent();
    virtual void OnEndEvent();

    void SetMethodStart(CScriptMethod *method) { methodStart_.Set(method); }
    void SetMethodFinish(CScriptMethod *method) { methodFinish_.Set(method); }
    CScriptMethod *GetMethodStart() const { return methodStart_.Get(); }
    CScriptMethod *GetMethodFinish() const { return methodFinish_.Get(); }

    CSoundBuffer *GetBuffer() const { return buffer_.get(); }
    bool IsUsable() const { return buffer_ && buffer_->IsCreated(); }
    bool IsPlaying() const { return buffer_ && buffer_->IsPlaying(); }
    bool IsLooping() const { return loop_ != 0; }
    CWorldBase *GetWorld() const { return world_; }
    // Holders that own the sound (CSoundRef).
    int GetOwnersCount() const { return owners_; }
    // A sound that nobody holds yet belongs to the global list, which deletes it at the end
    // (DeleteUnownedSounds) unless a holder has taken it by then.
    void SetOwnedByList(bool owned) { ownedByList_ = owned; }
    bool IsOwnedByList() const { return ownedByList_; }

protected:
    // In mode 2: the current scene hears of it, then the start (or finish) method runs.
    void NotifyStarted();
    void NotifyStopped();

    uint8_t loop_ = 0;
    std::unique_ptr<CSoundBuffer> buffer_;
    CWorldBase *world_;
    CMethodHook methodStart_;
    CMethodHook methodFinish_;

private:
    friend class CSoundRef;
    int owners_ = 0;
    bool ownedByList_ = false;
};

// A short sound: the whole sample data in one buffer, with start and end notifications.
class CSound : public CSoundBase {
public:
    CSound(CWorldBase *world, const qim::platform::PcmFormat &format, uint32_t size);

    void Play() override;
    void PlayLoop() override;
    void Stop() override;
    void StopQuiet() override;
};

// An owning holder of a sound that shares ownership with the other holders of the same sound: the
// sound is deleted when its last holder lets go, so two holders naming one sound delete it once.
class CSoundRef {
public:
    CSoundRef() = default;
    explicit CSoundRef(CSoundBase *sound) { Set(sound); }
    ~CSoundRef() { Reset(); }
    CSoundRef(const CSoundRef &) = delete;
    CSoundRef &operator=(const CSoundRef &) = delete;

    // Lets go of the sound held before (deleting it when this was its last holder), then holds `sound`.
    void Set(CSoundBase *sound);
    void Reset() { Set(nullptr); }
    CSoundBase *Get() const { return sound_; }
    CSoundBase *operator->() const { return sound_; }
    explicit operator bool() const { return sound_ != nullptr; }

private:
    CSoundBase *sound_ = nullptr;
};
