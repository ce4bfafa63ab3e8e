#pragma once
// CButtonBase and CButton: screen rectangles drawn by a sprite that react to the mouse with the
// states STD, GLOW and CLICK, each with its own sound and script method.

#include "foundation/qim_method.h"
#include "foundation/qim_named.h"
#include "foundation/qim_ownedptr.h"
#include "objects2d/qim_sound.h"
#include "platform/gpu/qim_device.h"

#include <cstdint>

class CEntity;
class CMethodsManager;
class CSpritesManager;
class CSprite;
class CWorld2D;

class CButtonBase : public CNamed2 {
public:
    explicit CButtonBase(CWorld2D *world) : world_(world) {}
    // The sounds go with the last of their holders.
    ~CButtonBase() override = default;
    CButtonBase(const CButtonBase &) = delete;
    CButtonBase &operator=(const CButtonBase &) = delete;

    virtual void Render() = 0;
    virtual void Update() = 0;

    // The button owns these sounds from now on (sharing them with any other holder of the same sound).
    void SetSoundStd(CSoundBase *sound) { soundStd_.Set(sound); }
    void SetSoundGlow(CSoundBase *sound) { soundGlow_.Set(sound); }
    void SetSoundClick(CSoundBase *sound) { soundClick_.Set(sound); }
    CSoundBase *GetSoundStd() const { return soundStd_.Get(); }
    CSoundBase *GetSoundGlow() const { return soundGlow_.Get(); }
    CSoundBase *GetSoundClick() const { return soundClick_.Get(); }

    // Methods of the scene; a method destroyed with its scene is never run.
    void SetMethodStd(CScriptMethod *method) { methodStd_.Set(method); }
    void SetMethodGlow(CScriptMethod *method) { methodGlow_.Set(method); }
    void SetMethodClick(CScriptMethod *method) { methodClick_.Set(method); }
    CScriptMethod *GetMethodStd() const { return methodStd_.Get(); }
    CScriptMethod *GetMethodGlow() const { return methodGlow_.Get(); }
    CScriptMethod *GetMethodClick() const { return methodClick_.Get(); }
    void RunMethodStd() const { methodStd_.Run(); }
    void RunMethodGlow() const { methodGlow_.Run(); }
    void RunMethodClick() const { methodClick_.Run(); }

    CWorld2D *GetWorld() const { return world_; }

protected:
    CSoundRef soundStd_;
    CSoundRef soundGlow_;
    CSoundRef soundClick_;
    CWorld2D *world_;
    CMethodHook methodStd_;
    CMethodHook methodGlow_;
    CMethodHook methodClick_;
};

class CButton : public CButtonBase {
public:
    enum State : uint8_t { kStd = 0, kGlow = 1, kClick = 2 };

    // With an empty sprite of its own holding three empty events; joins the world's buttons manager.
    explicit CButton(CWorld2D *world);
    // Leaves the buttons manager.
    ~CButton() override;

    void Render() override;
    void Update() override;

    // Set the state, and start the sprite's event of that name when it has one.
    void SetStateStd();
    void SetStateGlow();
    void SetStateClick();
    bool IsStd() const { return state_ == kStd; }
    bool IsGlow() const { return state_ == kGlow; }
    bool IsClick() const { return state_ == kClick; }
    uint8_t GetState() const { return state_; }

    void PlaySoundStd();
    void PlaySoundGlow();
    void PlaySoundClick();

    // The sprite's rectangle on the screen.
    qim::platform::Rect GetRect() const;
    // A sprite of the scene, not owned; the button's own sprite goes.
    void UseSprite(CSprite *sprite);
    CSprite *GetSprite() const { return sprite_.Get(); }
    bool OwnsSprite() const { return sprite_.Owns(); }

private:
    void EnterState(State state, const char *event);

    COwnedPtr<CSprite> sprite_;
    uint8_t state_ = kStd;
};

// A "button" entity of a scene: name, "sprite" (one of the scene's `sprites`), "snd_std", "snd_glow",
// "snd_click" (sounds of the global list, owned by the button from then on) and "mth_std",
// "mth_glow", "mth_click" (among the scene's `methods`). Names that match nothing are ignored; either
// list may be null.
CButton *CreateButton(CWorld2D *world, const CSpritesManager *sprites, const CMethodsManager *methods,
                      const CEntity &entity);
