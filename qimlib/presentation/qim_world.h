#pragma once
// CWorld: the root of everything drawn: display device, frame clock and flash, background, textures,
// resource paths and the per-frame rendering sequence.

#include "foundation/qim_string.h"
#include "foundation/qim_vector.h"
#include "frame/qim_background_fade.h"
#include "frame/qim_frame_clock.h"
#include "frame/qim_input_target.h"
#include "frame/qim_scene_transition.h"
#include "objects2d/qim_world2d.h"
#include "world3d/qim_mesh_loader.h"

#include <cstdint>
#include <memory>
#include <string>

class C3DDevice;
class CAnimFrames;
class CBspLevel;
class CLog;
class CMeshFrame;
class CParticlesSystem;
class CShape;
class CButtonsManager;
class CCamera;
class CMusic;
class CPixelShader;
class CVertexShader;
class CVideosManager;
class CResourceLoader;
class CScene;
class CSound;
class CSprite;
class CSurfaceImage;
class CTexture;
class CTexturesManager;
namespace qim::platform {
class CNativeWindow;
}

class CWorld : public CWorld2D, public CInputTarget, public CMeshLoader {
public:
    // Windowed: the device draws into the window at its size; textures are shared by name.
    explicit CWorld(qim::platform::CNativeWindow *window);
    // Full screen: the device takes the display mode of width x height at `format` bits.
    CWorld(qim::platform::CNativeWindow *window, int width, int height, int format);
    ~CWorld() override;
    CWorld(const CWorld &) = delete;
    CWorld &operator=(const CWorld &) = delete;

    // Per frame, in this order: FrameClock (also while paused), Update, FrameHook, BeginFrame, EndFrame.
    void FrameClock();
    // The clock at a given time in seconds (the frame clock passes the millisecond timer's).
    void FrameClockAt(float now) { clock_.Tick(now); }
    // From now on every FrameClock advances the time by `step` seconds from 0 instead of reading
    // the millisecond timer, so a run is the same every time (renders without a screen).
    void SimulateClock(float step)
    {
        simulatedStep_ = step;
        simulatedTime_ = 0.0f;
    }
    // The next frame drawn is saved as a PNG at `path` before it is presented; the outcome is in the
    // application log and in GetLastScreenshot.
    void RequestScreenshot(const std::string &path) { screenshotPath_ = path; }
    bool IsScreenshotPending() const { return !screenshotPath_.empty(); }
    // Path and success of the screenshot taken last (empty path when none was taken).
    const std::string &GetLastScreenshot() const { return lastScreenshot_; }
    bool LastScreenshotSaved() const { return lastScreenshotSaved_; }
    virtual void Update();
    virtual void FrameHook() {}
    virtual void BeginFrame();
    virtual void EndFrame();
    void RestoreDevice();

    // Input from the window procedure. The buttons manager takes the mouse; it acts on left presses,
    // releases and moves only.
    void OnLButtonDown(uint32_t x, uint32_t y, uint32_t flags) override;
    void OnLButtonUp(uint32_t x, uint32_t y, uint32_t flags) override;
    void OnMouseMove(uint32_t x, uint32_t y, uint32_t flags) override;
    // Observer controls, in camera modes 1 and 2 only.
    void OnKeyDown(uint32_t key) override;
    void OnKeyUp(uint32_t key) override;

    // Clock and flash.
    const CFrameClock &GetClock() const { return clock_; }
    // Seconds that transitions and 2D animations move on by in this frame: the frame's delta, less
    // the time a scene took to load when it was loaded since the previous frame.
    float GetMotionDelta() const { return motionDelta_; }
    // A scene was built in this frame: the next frame's motion does not count the time it took.
    void NoteSceneLoaded();
    float GetFrameDelta() const override { return clock_.GetFrameDelta(); }
    double GetClockTime() const override { return clock_.GetLastFrameTime(); }
    bool IsClockSimulated() const override { return simulatedStep_ > 0.0f; }
    float GetFps() const { return clock_.GetFps(); }
    bool IsFlashPhase() const { return clock_.IsFlashPhase(); }
    void SetFlash() { clock_.SetFlash(); }
    void RemoveFlash() { clock_.RemoveFlash(); }
    void SetFlashPeriod(float seconds) { clock_.SetFlashPeriod(seconds); }

    // Background. An image handed in stays its giver's; one loaded from a file is the world's, and
    // the world destroys it when it is replaced, cleared or the world ends.
    void SetBackgroundImage(CSurfaceImage *image);
    void SetBackgroundFile(const CString &name) override;
    // Also ends a background blend.
    void ClearBackground();
    // As SetBackgroundFile, blending from the background there was over the seconds set by
    // SetBackgroundFade (a plain change when none are set).
    void SetBackgroundFileBlended(const CString &name);
    void SetBackgroundFade(float seconds) { backgroundFadeSeconds_ = seconds; }
    float GetBackgroundFade() const { return backgroundFadeSeconds_; }
    const CBackgroundFade &GetBackgroundBlend() const { return backgroundBlend_; }

    // Scene transitions: the frame presented last is kept and drawn over the following frames as
    // the spec says (a cut, or no frame presented yet since the device was made, keeps nothing).
    // Each frame's Update moves it on by the motion delta; EndFrame draws it over everything.
    bool BeginTransition(const CTransitionSpec &spec);
    const CSceneTransition &GetTransition() const { return transition_; }
    CSurfaceImage *GetBackgroundImage() const { return background_; }
    bool OwnsBackground() const { return ownBackground_ != nullptr; }
    // Videos drawn as the background, over the picture and under the 3D scene (not owned; null for none).
    void SetBackgroundVideos(CVideosManager *videos) { backgroundVideos_ = videos; }
    CVideosManager *GetBackgroundVideos() const { return backgroundVideos_; }
    void SetBackgroundColor(uint32_t color) { backgroundColor_ = color; }
    uint32_t GetBackgroundColor() const { return backgroundColor_; }

    // Settings. Mode 2: resource-directory paths and script notifications.
    void SetMode(uint8_t mode) { mode_ = mode; }
    uint8_t GetMode() const { return mode_; }
    void SetCameraMode(uint8_t mode);
    uint8_t GetCameraMode() const { return cameraMode_; }
    // Camera modes 1 and 2: the observer keys move the observer and it gives the view.
    bool ObserverGivesView() const { return cameraMode_ == 1 || cameraMode_ == 2; }

    // The observer's place, read from and saved to the configuration.
    void SetObserverPosition(const CVector3 &position);
    void SetObserverRotation(const CVector3 &rotation);
    CVector3 GetObserverPosition() const;
    CVector3 GetObserverRotation() const;

    // The 3D scene that is updated and drawn: the world's own empty one until another is set.
    // A scene set here stays its owner's.
    void SetScene3D(CScene *scene) override;
    CScene *GetScene3D() const override { return scene3d_; }
    // Gives the view when the 3D scene has no camera of its own.
    CCamera *GetCamera() const { return camera_.get(); }
    // Placed by the observer keys and saved in the configuration; the eye in camera modes 1 and 2.
    CCamera *GetObserver() const { return observer_.get(); }

    // Access.
    C3DDevice *GetDevice() override { return device_.get(); }
    CTexturesManager *GetTexturesManager() override { return textures_.get(); }
    int GetWindowWidth() const override;
    int GetWindowHeight() const override;
    CResourceLoader *GetLoader() { return loader_.get(); }
    CButtonsManager *GetButtonsManager() override { return buttons_.get(); }
    qim::platform::CNativeWindow *GetWindow() const { return window_; }
    bool IsFullScreen() const { return fullScreen_; }

    // Paths: in mode 2 the resource directory of the kind, else the name's full path; upper case.
    std::string ResolvePath(const std::string &name, int kind, bool fileNameOnly) const override;
    // Mode 3 looks in `directory` first; other modes resolve in `fallback`.
    std::string ResolvePathWithFallback(const std::string &directory, const std::string &fallback, const std::string &name,
                                        int kind, bool fileNameOnly) const override;
    std::string GetImagePath(const std::string &name) const;
    std::string GetScenePath(const std::string &name) const;

    // Factories.
    // A sprite file from the sprites directory, named after its resolved path (empty when unreadable).
    CSprite *LoadSprite(const CString &name);
    // A LightWave object or frame-set file from the objects directory, for the shapes of 3D scene
    // scripts; a file that is missing or of neither kind is shown to the user and gives an empty mesh.
    std::unique_ptr<CAnimFrames> LoadShapeMesh(const CString &name) override;
    // A LightWave object from the objects directory, prepared for drawing; `log` may be null.
    std::unique_ptr<CAnimFrames> LoadLwoModel(const std::string &name, CLog *log);
    // A shape owning a LightWave object mesh, named after the resolved file.
    std::unique_ptr<CShape> LoadLwoShape(const std::string &name, CLog *log);
    // A Wavefront OBJ file from the objects directory: its mesh frame, updated, or a shape whose
    // frame set holds it; `log` gets the reader's dump.
    std::unique_ptr<CMeshFrame> LoadObjFrame(const std::string &name, CLog *log);
    std::unique_ptr<CShape> LoadObjShape(const char *name, CLog *log);
    std::unique_ptr<CShape> LoadObjShape(const std::string &name, CLog *log);
    // An MD2 model from the objects directory with its named animations, prepared for drawing.
    std::unique_ptr<CAnimFrames> LoadMd2(const char *name, CLog *log);
    // A 3D scene built from a Hammer map in the maps directory.
    std::unique_ptr<CScene> LoadMap(const char *name);
    std::unique_ptr<CScene> LoadMap(const std::string &name);
    // A Quake 3 level from the maps directory (the whole name resolved), its eye the observer;
    // never null (empty when the file is missing or damaged).
    std::unique_ptr<CBspLevel> LoadBspLevel(const char *name);
    std::unique_ptr<CBspLevel> LoadBspLevel(const std::string &name);
    // A particle system file from the objects directory, named after the resolved file; never null
    // (the default system when the file is missing or of another kind).
    std::unique_ptr<CParticlesSystem> LoadParticlesSystem(const std::string &name);
    // Shaders assembled from files in the shaders directory; a file that does not assemble is
    // shown to the user and gives a shader that sets none.
    std::unique_ptr<CVertexShader> LoadVertexShader(const char *name);
    std::unique_ptr<CVertexShader> LoadVertexShader(const std::string &name);
    std::unique_ptr<CPixelShader> LoadPixelShader(const char *name);
    std::unique_ptr<CPixelShader> LoadPixelShader(const std::string &name);

private:
    void Construct();

    qim::platform::CNativeWindow *window_;
    bool fullScreen_;
    CFrameClock clock_;
    uint8_t mode_ = 3;
    uint8_t cameraMode_ = 0;
    std::unique_ptr<C3DDevice> device_;
    std::unique_ptr<CTexturesManager> textures_;
    std::unique_ptr<CResourceLoader> loader_;
    std::unique_ptr<CButtonsManager> buttons_;
    uint32_t backgroundColor_ = 0;
    // The background drawn: the world's own picture or one handed in that stays its giver's.
    CSurfaceImage *background_ = nullptr;
    std::unique_ptr<CSurfaceImage> ownBackground_;
    CVideosManager *backgroundVideos_ = nullptr;
    std::unique_ptr<CCamera> observer_;
    std::unique_ptr<CCamera> camera_;
    // The scene drawn: the world's own empty one until another is set.
    CScene *scene3d_ = nullptr;
    std::unique_ptr<CScene> ownScene3d_;
    float simulatedStep_ = 0.0f;
    float simulatedTime_ = 0.0f;
    float motionDelta_ = 0.0f;
    // When the last scene finished loading (real clock only; below 0 for none since the last frame).
    float sceneLoadedAt_ = -1.0f;
    bool framePresented_ = false;
    CSceneTransition transition_;
    CBackgroundFade backgroundBlend_;
    float backgroundFadeSeconds_ = 0.0f;
    std::string screenshotPath_;
    std::string lastScreenshot_;
    bool lastScreenshotSaved_ = false;
};

// Creates what scripts and scenes load through the world; the caller owns every result.
class CResourceLoader {
public:
    explicit CResourceLoader(CWorld *world) : world_(world) {}
    virtual ~CResourceLoader() = default;

    // A surface image from the images directory.
    CSurfaceImage *CreateImage(const CString &file);
    // Music from the music directory and a sound from the sounds directory; null when unusable.
    CMusic *CreateMusic(const CString &file);
    CSound *CreateSound(const CString &file);

private:
    CWorld *world_;
};
