#pragma once
// CAppScene: one page of a presentation, built from its scene file when it starts.

#include "foundation/qim_methodsmanager.h"
#include "foundation/qim_named.h"
#include "foundation/qim_string.h"
#include "frame/qim_input_target.h"
#include "frame/qim_scene_transition.h"
#include "objects2d/qim_anim_target2d.h"
#include "objects2d/qim_animation2d.h"
#include "objects2d/qim_sound.h"
#include "objects2d/qim_spritesmanager.h"
#include "objects2d/qim_textsmanager.h"
#include "objects2d/qim_videosmanager.h"
#include "presentation/qim_scenes_manager.h"

#include <cstdint>
#include <memory>

class CButtonBase;
class CButtonsManager;
class CMethodCall;
class CMusic;
class CSlideshow;
class CEntityList;
class CEntity;
class CEpisode;
class CScene;

class CAppScene : public CNamed2, public CInputTarget, public CMethodOwner, public CAnimTargets {
public:
    CAppScene();
    explicit CAppScene(const char *name);
    CAppScene(CEpisode *owner, const char *name);
    ~CAppScene() override;
    CAppScene(const CAppScene &) = delete;
    CAppScene &operator=(const CAppScene &) = delete;

    // Reads the scene file, starts its animations, runs "mth_init", starts the music.
    virtual void Start();
    // Releases what Start built; the import stays so the scene can start again.
    virtual void Finish();
    // The animations, then the sprites.
    virtual void Update();
    virtual void Render();

    // A statement of one of the scene's methods, run with the command set.
    void RunCall(const CMethodCall &call) override;
    // A sound of the scene started or stopped.
    virtual void OnObjectStarted(CNamed2 *object);
    virtual void OnObjectStopped(CNamed2 *object);
    virtual void OnButtonDown(CButtonBase *button);
    virtual void OnButtonClick(CButtonBase *button);
    // Builds the scene from a parsed scene file.
    virtual void LoadFromEntities(const CEntityList &list);

    void SetImport(const CString &file) { import_ = file; }
    const CString &GetImport() const { return import_; }
    CEpisode *GetOwner() const { return owner_; }
    CMethodsManager &GetMethods() { return methods_; }
    const CMethodsManager &GetMethods() const { return methods_; }
    CSpritesManager &GetSprites() { return sprites_; }
    const CSpritesManager &GetSprites() const { return sprites_; }
    CTextsManager &GetTexts() { return texts_; }
    const CTextsManager &GetTexts() const { return texts_; }
    CButtonsManager *GetButtons() const { return buttons_.get(); }
    CSlideshow *GetSlideshow() const { return slideshow_.get(); }
    CAnimations2D &GetAnimations() { return animations_; }
    const CAnimations2D &GetAnimations() const { return animations_; }
    // An animation's object: a button's sprite, else a text, else a sprite of the scene.
    CAnimTarget2D *FindAnimTarget(const CString &name) override;
    // How the scene is entered ("transition" of its file; a cut by default).
    const CTransitionSpec &GetTransition() const { return transition_; }
    void SetTransition(const CTransitionSpec &spec) { transition_ = spec; }
    // Seconds over which APP.SETBKG blends once the scene has started ("bkg_transition"; 0: none).
    float GetBackgroundFade() const { return backgroundFade_; }
    void SetBackgroundFade(float seconds) { backgroundFade_ = seconds; }
    CVideosManager &GetVideos() { return videos_; }
    const CVideosManager &GetVideos() const { return videos_; }
    CScenesManager &GetScenes3D() { return scenes3d_; }
    const CScenesManager &GetScenes3D() const { return scenes3d_; }
    // The scene's music, owned; a new one replaces (and destroys) the one held.
    void SetMusic(CMusic *music);
    CMusic *GetMusic() const;

private:
    // Builds the 3D scene of a "scene3d" entry, or nothing when it cannot be had.
    CScene *BuildScene3D(const CEntity &entry);
    // Stops and frees the videos, logging how many late pictures each dropped.
    void ReleaseVideos();

    CSpritesManager sprites_;
    CTextsManager texts_;
    CMethodsManager methods_;
    CVideosManager videos_;
    CSoundRef music_;
    // The scene's own buttons manager holds no button: scene files register theirs with the world's.
    std::unique_ptr<CButtonsManager> buttons_;
    std::unique_ptr<CSlideshow> slideshow_;
    CScenesManager scenes3d_;
    CAnimations2D animations_;
    CTransitionSpec transition_;
    float backgroundFade_ = 0.0f;
    CEpisode *owner_ = nullptr;
    CString import_;
};
