/*
 * Builds the display device, texture manager, observer and fallback cameras, the world's own empty
 * scene, the resource loader and the buttons. Each frame then runs FrameClock, Update, BeginFrame
 * and EndFrame. BeginFrame lays down the background, the background blend and the background
 * videos, then the camera views and the 3D scene. EndFrame adds the buttons and any transition,
 * saves a requested screenshot and presents. The background and the 3D scene are each a raw
 * pointer paired with an owning slot, so objects handed in stay their giver's, while those the
 * world made die with it. Resource loads resolve names through ResolvePath, whose result depends
 * on the mode.
 */
#include "presentation/qim_world.h"

#include "foundation/qim_log.h"
#include "foundation/qim_path.h"
#include "foundation/qim_resourcedirs.h"
#include "frame/qim_3ddevice.h"
#include "frame/qim_surface_image.h"
#include "frame/qim_textures_manager.h"
#include "geometry/qim_shader.h"
#include "importers/hammer/qim_hammer_build.h"
#include "importers/lightwave/qim_lwo.h"
#include "importers/lightwave/qim_lwo_build.h"
#include "importers/md2/qim_md2_build.h"
#include "importers/obj/qim_obj_build.h"
#include "importers/quake3/qim_q3_level.h"
#include "importers/quake3/qim_q3_level_build.h"
#include "objects2d/qim_buttonsmanager.h"
#include "objects2d/qim_music.h"
#include "objects2d/qim_sound.h"
#include "objects2d/qim_soundfactory.h"
#include "objects2d/qim_sprite.h"
#include "objects2d/qim_spritesmanager.h"
#include "objects2d/qim_videosmanager.h"
#include "platform/files/qim_fs.h"
#include "platform/system/qim_clock.h"
#include "platform/window/qim_cursor.h"
#include "platform/window/qim_window_sdl.h"
#include "presentation/qim_application.h"
#include "world3d/qim_animframes.h"
#include "world3d/qim_camera.h"
#include "world3d/qim_generators.h"
#include "world3d/qim_object3d.h"
#include "world3d/qim_observer_keys.h"
#include "world3d/qim_particles.h"
#include "world3d/qim_particles_file.h"
#include "world3d/qim_scene.h"

#include <algorithm>

using namespace qim::platform;

// Windowed: the device uses the window as it is, and fullScreen_ false makes the textures manager
// share textures by name.
CWorld::CWorld(CNativeWindow *window) : window_(window), fullScreen_(false)
{
    device_ = std::make_unique<C3DDevice>(window, GetApplicationLog());
    Construct();
}

// Full screen: the device is asked for a width x height display mode in `format`, and the observer
// gets a visible marker mesh.
CWorld::CWorld(CNativeWindow *window, int width, int height, int format) : window_(window), fullScreen_(true)
{
    device_ = std::make_unique<C3DDevice>(window, uint32_t(width), uint32_t(height), format, GetApplicationLog());
    Construct();
}

void CWorld::Construct()
{
    // Windowed, textures are shared by name; full screen, every request loads its own. Both
    // managers destroy what they hold, so no texture outlives the world.
    textures_ = std::make_unique<CTexturesManager>(fullScreen_, true);
    // The observer starts inactive and drawing its own mesh. SetCameraMode flips both when the
    // observer becomes the eye.
    observer_ = std::make_unique<CCamera>(this);
    observer_->SetDrawsOwnMesh(1);
    observer_->SetActive(0);
    // Full screen shows where the observer stands.
    if (fullScreen_)
        observer_->SetMesh(CreateNullMesh(this, 0.3f, 0.3f, 0.3f, 0xFFFFFFFFu));
    observer_->SetName("QIM_OBSERVER");
    // The fallback camera is active and draws no mesh. It gives the view whenever the 3D scene has
    // no camera.
    camera_ = std::make_unique<CCamera>(this);
    camera_->SetDrawsOwnMesh(0);
    camera_->SetActive(1);
    camera_->SetName("QIM_CAMERA");
    ownScene3d_ = std::make_unique<CScene>(this);
    // scene3d_ points into ownScene3d_ until SetScene3D replaces it.
    scene3d_ = ownScene3d_.get();
    loader_ = std::make_unique<CResourceLoader>(this);
    buttons_ = std::make_unique<CButtonsManager>();
}

CWorld::~CWorld()
{
    // Device objects go before the device.
    transition_.End();
    backgroundBlend_.End();
    buttons_.reset();
    textures_.reset();
    loader_.reset();
    camera_.reset();
    observer_.reset();
    background_ = nullptr;
    ownBackground_.reset();
    device_.reset();
    // Out of the slot first: a scene that goes checks whether it is the world's.
    scene3d_ = nullptr;
    ownScene3d_.reset();
}

// A world without a window reports 0 x 0.
int CWorld::GetWindowWidth() const { return window_ ? window_->Width() : 0; }
int CWorld::GetWindowHeight() const { return window_ ? window_->Height() : 0; }

void CWorld::FrameClock()
{
    // With a simulated step, this frame's time is the simulated time before it is advanced, so a
    // step of 0.04 gives 0, 0.04, 0.08. Without one, the millisecond timer is used, in seconds.
    float now = 0.0f;
    if (simulatedStep_ > 0.0f) {
        // Counted in steps from zero, so no rounding builds up over a long run.
        now = simulatedTime_;
        simulatedTime_ += simulatedStep_;
    } else {
        now = float(TimeMs()) * 0.001f;
    }
    clock_.Tick(now);
    motionDelta_ = clock_.GetFrameDelta();
    // A scene's loading is no time its transition or animations should skip.
    if (sceneLoadedAt_ >= 0.0f) {
        // Example: the scene loaded at 12.5 s and this frame is at 12.6 s, with a frame delta of
        // 2.6 s from the clock. The motion delta is then min(0.1, 2.6) = 0.1 s. Both sides are
        // clamped at 0, and the mark is cleared so it counts once.
        motionDelta_ = std::min(std::max(now - sceneLoadedAt_, 0.0f), std::max(motionDelta_, 0.0f));
        sceneLoadedAt_ = -1.0f;
    }
}

void CWorld::NoteSceneLoaded()
{
    // The simulated clock stands still while a scene loads.
    if (simulatedStep_ <= 0.0f)
        sceneLoadedAt_ = float(TimeMs()) * 0.001f;
}

bool CWorld::BeginTransition(const CTransitionSpec &spec)
{
    // Any running transition ends first. With no frame presented since the device was made or
    // reset, or no device, it returns false and starts nothing.
    transition_.End();
    if (!framePresented_ || !device_)
        return false;
    return transition_.Begin(*device_, spec);
}

void CWorld::SetBackgroundFileBlended(const CString &name)
{
    CBackgroundFade blend;
    // The blend is begun from the old background before SetBackgroundFile replaces it. It is moved
    // in only afterwards, because SetBackgroundFile ends any blend through ClearBackground. With
    // no fade seconds set it is never begun.
    if (device_ && backgroundFadeSeconds_ > 0.0f)
        blend.Begin(*device_, background_, backgroundColor_, backgroundFadeSeconds_);
    SetBackgroundFile(name);
    backgroundBlend_ = std::move(blend);
}

void CWorld::Update()
{
    // Camera 0 of the 3D scene, when it has one, takes the fallback camera's place both here and
    // in BeginFrame.
    if (scene3d_) {
        if (scene3d_->GetCamerasCount() > 0)
            scene3d_->GetCamera(0)->Update();
        else
            camera_->Update();
        scene3d_->Update();
    } else {
        camera_->Update();
    }
    // With the observer keys on, the observer moves every frame and gives the view.
    if (ObserverGivesView())
        observer_->Update();
    // The mouse navigator joins here.
    buttons_->Update();
    // Transition and blend move by the motion delta, not the frame delta, so a scene's loading
    // time is not skipped over.
    transition_.Advance(motionDelta_);
    backgroundBlend_.Advance(motionDelta_);
}

void CWorld::BeginFrame()
{
    if (clock_.IsFlashPhase()) {
        // In the flash phase, only a clear to 0x00FFFFFF with depth 1 and BeginScene happen. The
        // background, render states, videos and cameras are all skipped.
        device_->Clear(0x00FFFFFF, 1.0f);
        device_->BeginScene();
        return;
    }
    // A background picture is copied into the back buffer and only depth is cleared; without one,
    // the background color fills it.
    if (background_) {
        device_->CopyToBackBuffer(background_);
        device_->ClearDepth();
    } else {
        device_->Clear(backgroundColor_, 1.0f);
    }
    device_->BeginScene();
    if (backgroundBlend_.IsActive())
        backgroundBlend_.Render(*device_);
    // These render states are set again every frame, so a scene that changes them starts the next
    // frame from the same base: depth test Less, lighting off, Gouraud shading, no fog.
    device_->SetRenderState(RenderState::ZEnable, 1);
    device_->SetRenderState(RenderState::ZFunc, uint32_t(CompareFunc::Less));
    device_->SetRenderState(RenderState::Lighting, 0);
    device_->SetRenderState(RenderState::Ambient, 0x00FFFFFF);
    device_->SetRenderState(RenderState::ShadeMode, uint32_t(ShadeMode::Gouraud));
    device_->SetRenderState(RenderState::FogEnable, 0);
    // The videos are drawn after the states and before any camera or scene, so the 3D scene lies
    // over them.
    if (backgroundVideos_)
        backgroundVideos_->RenderAll(true);
    if (scene3d_) {
        if (scene3d_->GetCamerasCount() > 0)
            scene3d_->GetCamera(0)->Render();
        else
            camera_->Render();
        // Last one wins: the observer's view replaces the scene's.
        if (ObserverGivesView())
            observer_->Render();
        scene3d_->Render();
    } else {
        camera_->Render();
        if (ObserverGivesView())
            observer_->Render();
    }
}

void CWorld::SetScene3D(CScene *scene)
{
    // Setting the current scene again does nothing, which keeps the world's own scene alive. Any
    // other value, null included, drops the world's own scene for good. With null, only the
    // fallback camera updates and renders.
    if (scene == scene3d_)
        return;
    scene3d_ = scene;
    ownScene3d_.reset();
}

void CWorld::SetObserverPosition(const CVector3 &position) { observer_->SetPosition(position); }
void CWorld::SetObserverRotation(const CVector3 &rotation) { observer_->SetRotation(rotation); }
CVector3 CWorld::GetObserverPosition() const { return observer_->GetPosition(); }
CVector3 CWorld::GetObserverRotation() const { return observer_->GetRotation(); }

void CWorld::EndFrame()
{
    // Buttons go over everything the frame drew, and the old scene's frame over them.
    buttons_->Render();
    if (transition_.IsActive())
        transition_.Render(*device_);
    device_->EndScene();
    // Read before the present: afterwards the back buffer holds nothing defined.
    if (!screenshotPath_.empty()) {
        // The path is moved out so the request is used once; clear() makes the moved-from string
        // surely empty.
        lastScreenshot_ = std::move(screenshotPath_);
        screenshotPath_.clear();
        lastScreenshotSaved_ = device_->SaveScreenshot(lastScreenshot_);
        if (CLog *log = GetApplicationLog()) {
            if (lastScreenshotSaved_)
                log->WriteLine("Screenshot saved: %s", lastScreenshot_.c_str());
            else
                log->WriteLine("Screenshot not saved: %s", lastScreenshot_.c_str());
        }
    }
    const Result presented = device_->Present();
    // Whether this present succeeded decides whether BeginTransition can keep the frame. A lost
    // device is handed back to the device to recover.
    framePresented_ = Succeeded(presented);
    if (presented == Result::DeviceLost)
        device_->HandleLostDevice();
}

void CWorld::RestoreDevice()
{
    // A reset clears the back buffer: the frame presented before is no longer there to keep.
    framePresented_ = false;
    device_->Reset();
}

// The mouse goes only to the buttons manager.
void CWorld::OnLButtonDown(uint32_t x, uint32_t y, uint32_t flags) { buttons_->OnLButtonDown(x, y, flags); }
void CWorld::OnLButtonUp(uint32_t x, uint32_t y, uint32_t flags) { buttons_->OnLButtonUp(x, y, flags); }
void CWorld::OnMouseMove(uint32_t x, uint32_t y, uint32_t flags) { buttons_->OnMouseMove(x, y, flags); }

void CWorld::OnKeyDown(uint32_t key)
{
    // Outside camera modes 1 and 2 the keys are ignored here; these are the same modes in which
    // ObserverGivesView holds.
    if (cameraMode_ != 1 && cameraMode_ != 2)
        return;
    ApplyObserverKey(*observer_, ObserverKeyFor(key, true));
}

void CWorld::OnKeyUp(uint32_t key)
{
    if (cameraMode_ != 1 && cameraMode_ != 2)
        return;
    ApplyObserverKey(*observer_, ObserverKeyFor(key, false));
}

void CWorld::SetCameraMode(uint8_t mode)
{
    // Any mode other than 1 or 2 makes the observer an inactive object that draws its marker
    // again.
    cameraMode_ = mode;
    // In the camera modes the observer is the eye: active, and its marker (which would enclose the
    // eye) is not drawn.
    const bool eye = ObserverGivesView();
    observer_->SetActive(eye ? 1 : 0);
    observer_->SetDrawsOwnMesh(eye ? 0 : 1);
    // Free look (mode 2) hides the cursor through the navigator; every other mode shows it.
    if (mode != 2)
        SetCursorShown(true);
}

void CWorld::SetBackgroundImage(CSurfaceImage *image)
{
    // Handing in the current image does nothing. Otherwise any owned picture is destroyed and the
    // blend ended before the pointer is stored, and the world never destroys an image handed in.
    if (image == background_)
        return;
    ClearBackground();
    background_ = image;
}

void CWorld::SetBackgroundFile(const CString &name)
{
    // The new image is built before ClearBackground, so the old background stays until its
    // replacement exists. Ownership then moves into ownBackground_.
    auto image = std::make_unique<CSurfaceImage>(this, ResolvePath(name.Str(), kResImage, true));
    ClearBackground();
    background_ = image.get();
    ownBackground_ = std::move(image);
}

void CWorld::ClearBackground()
{
    backgroundBlend_.End();
    // Only what the world loaded itself is destroyed; a handed-in image goes back to its owner.
    background_ = nullptr;
    ownBackground_.reset();
}

std::string CWorld::ResolvePath(const std::string &name, int kind, bool fileNameOnly) const
{
    const CResourceDirs *dirs = GetResourceDirs();
    // Resource directories are used only in mode 2 and only when they exist. Otherwise the name
    // becomes its full path in upper case, and kind and fileNameOnly go unused.
    if (mode_ == 2 && dirs)
        return dirs->Resolve(name, kind, fileNameOnly);
    return UpperCasePath(CPath(name).GetFullPath());
}

std::string CWorld::ResolvePathWithFallback(const std::string &directory, const std::string &fallback,
                                            const std::string &name, int kind, bool fileNameOnly) const
{
    // Mode 3, the default, tries directory/name and, when no file is there, takes fallback/name
    // without checking it, both upper case. Other modes resolve fallback/name through ResolvePath.
    if (mode_ == 3) {
        const std::string first = qim::JoinPath(directory, name);
        if (qim::platform::FileExists(first))
            return UpperCasePath(first);
        return UpperCasePath(qim::JoinPath(fallback, name));
    }
    return ResolvePath(qim::JoinPath(fallback, name), kind, fileNameOnly);
}

std::string CWorld::GetImagePath(const std::string &name) const { return ResolvePath(name, kResImage, true); }
std::string CWorld::GetScenePath(const std::string &name) const { return ResolvePath(name, kResScene, true); }

std::unique_ptr<CAnimFrames> CWorld::LoadLwoModel(const std::string &name, CLog *log)
{
    return ::LoadLwoModel(this, name, log);
}

std::unique_ptr<CShape> CWorld::LoadLwoShape(const std::string &name, CLog *log)
{
    const std::string path = ResolvePath(name, kResObject, true);
    auto shape = std::make_unique<CShape>(this);
    std::unique_ptr<CAnimFrames> mesh = LoadLWO(this, CString(path.c_str()), log);
    mesh->Prepare();
    shape->SetMesh(std::move(mesh));
    // The shape is named after the resolved upper-case path, not the name given.
    shape->SetName(path);
    return shape;
}

std::unique_ptr<CMeshFrame> CWorld::LoadObjFrame(const std::string &name, CLog *log)
{
    return ::LoadObjFrame(this, name, log);
}

std::unique_ptr<CShape> CWorld::LoadObjShape(const char *name, CLog *log)
{
    // A null name is read as an empty string, as in the other char* overloads below.
    return ::LoadObjShape(this, std::string(name ? name : ""), log);
}

std::unique_ptr<CShape> CWorld::LoadObjShape(const std::string &name, CLog *log)
{
    return ::LoadObjShape(this, name, log);
}

std::unique_ptr<CAnimFrames> CWorld::LoadMd2(const char *name, CLog *log)
{
    return LoadMd2Model(this, std::string(name ? name : ""), log);
}

std::unique_ptr<CScene> CWorld::LoadMap(const char *name) { return LoadMapScene(this, std::string(name ? name : "")); }
std::unique_ptr<CScene> CWorld::LoadMap(const std::string &name) { return LoadMapScene(this, name); }

std::unique_ptr<CBspLevel> CWorld::LoadBspLevel(const char *name) { return LoadBspLevel(std::string(name ? name : "")); }

std::unique_ptr<CBspLevel> CWorld::LoadBspLevel(const std::string &name)
{
    // "q3dm1" names maps\q3dm1.bsp, as levels are named inside their archives.
    const std::string file = CPath(name).HasExtension() ? name : name + ".bsp";
    std::unique_ptr<CBspLevel> level = LoadBspLevelFile(this, ResolvePath(file, kResMap, false));
    level->SetObserver(observer_.get());
    // The observer starts where a player would.
    level->PlaceAtStart(*observer_);
    return level;
}

std::unique_ptr<CParticlesSystem> CWorld::LoadParticlesSystem(const std::string &name)
{
    return ::LoadParticlesSystem(this, ResolvePath(name, kResObject, true));
}

std::unique_ptr<CVertexShader> CWorld::LoadVertexShader(const char *name)
{
    return LoadVertexShader(std::string(name ? name : ""));
}

std::unique_ptr<CVertexShader> CWorld::LoadVertexShader(const std::string &name)
{
    return std::make_unique<CVertexShader>(this, ResolvePath(name, kResShaderAlt, true));
}

std::unique_ptr<CPixelShader> CWorld::LoadPixelShader(const char *name)
{
    return LoadPixelShader(std::string(name ? name : ""));
}

std::unique_ptr<CPixelShader> CWorld::LoadPixelShader(const std::string &name)
{
    return std::make_unique<CPixelShader>(this, ResolvePath(name, kResShader, true));
}

CSprite *CWorld::LoadSprite(const CString &name) { return ::LoadSprite(this, name); }

std::unique_ptr<CAnimFrames> CWorld::LoadShapeMesh(const CString &name)
{
    const std::string path = ResolvePath(name.Str(), kResObject, true);
    // Wavefront and MD2 models are known by their extension.
    const std::string extension = path.size() > 4 ? path.substr(path.size() - 4) : std::string();
    if (extension == ".MD2")
        return LoadMd2(name.GetBuffer(), nullptr);
    if (extension == ".OBJ") {
        auto frames = std::make_unique<CAnimFrames>(this);
        frames->AddFrame(LoadOBJ(this, path, nullptr));
        frames->Prepare();
        return frames;
    }
    // An existing file that IsLWO scores 0 or below is read as a frame set. Only a complete read
    // is returned; otherwise the object loader gets the name.
    if (qim::platform::FileExists(path) && IsLWO(CString(path.c_str()), nullptr) <= 0) {
        bool complete = false;
        std::unique_ptr<CAnimFrames> frames = ReadAnimFrames(this, qim::platform::OpenFile(path, "rb").get(), &complete);
        if (complete)
            return frames;
    }
    // Missing files and files of neither kind go to the object loader: it tells the user and
    // gives an empty mesh.
    return LoadLwoModel(name.Str(), nullptr);
}

CSurfaceImage *CResourceLoader::CreateImage(const CString &file)
{
    // A new image from the images directory, owned by the caller.
    return new CSurfaceImage(world_, world_->ResolvePath(file.Str(), kResImage, true));
}

CMusic *CResourceLoader::CreateMusic(const CString &file) { return ::CreateMusic(world_, file); }
CSound *CResourceLoader::CreateSound(const CString &file) { return ::CreateSound(world_, file); }
