// qimtool view: opens a level, map, scene or model in a window to fly through with the observer
// keys, the frame rate in the title; with --frames it draws that many frames from a given place
// without waiting for input, saves the last one and prints the frame statistics.
#include "qimtool.h"

#include "foundation/qim_matrix.h"
#include "foundation/qim_path.h"
#include "foundation/qim_resourcedirs.h"
#include "frame/qim_3ddevice.h"
#include "frame/qim_graphics_card.h"
#include "geometry/qim_meshframe.h"
#include "geometry/qim_subset.h"
#include "geometry/qim_vbuffer.h"
#include "importers/hammer/qim_hammer_build.h"
#include "importers/lightwave/qim_lwo_build.h"
#include "importers/lightwave/qim_lws.h"
#include "importers/lightwave/qim_lws_build.h"
#include "importers/lightwave/qim_lws_scene.h"
#include "importers/md2/qim_md2_build.h"
#include "importers/obj/qim_obj_build.h"
#include "importers/quake3/qim_q3_level.h"
#include "importers/quake3/qim_q3_level_build.h"
#include "platform/files/qim_fs.h"
#include "platform/gpu/qim_frame_pacer.h"
#include "platform/system/qim_clock.h"
#include "platform/window/qim_window_sdl.h"
#include "presentation/qim_application.h"
#include "presentation/qim_world.h"
#include "world3d/qim_animframes.h"
#include "world3d/qim_camera.h"
#include "world3d/qim_particles.h"
#include "world3d/qim_particles_emitter.h"
#include "world3d/qim_particles_file.h"
#include "world3d/qim_scene.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

using namespace qim::platform;

namespace qimtool {
namespace {

// This is used to turn the --camera yaw and pitch from degrees into radians.
constexpr float kPi = 3.1415927f;
// This is compared with a KeyDown's key code; that key ends the view and is not passed on to the
// world.
constexpr uint32_t kEscape = 0x1B;

int Usage()
{
    std::fputs("usage: qimtool view FILE [--archive PK3]... [--size WxH]\n"
               "         [--frames N [--camera X,Y,Z[,YAW,PITCH]] --png OUT.png]\n"
               "  FILE: .bsp .map .lws .lwo .obj .md2 .f3d .p3d; a level may be named as inside an archive\n"
               "  (maps/q3dm1.bsp or q3dm1). Keys: arrows and the observer keys fly, Escape quits.\n",
               stderr);
    return kUsage;
}

// ViewOptions is filled by ParseOptions. frames stays 0 for an interactive view, and eye, yaw and
// pitch apply only when haveCamera is set.
struct ViewOptions {
    std::string file;
    std::vector<std::string> archives;
    int width = 800, height = 600;
    int frames = 0;
    bool haveCamera = false;
    CVector3 eye;
    float yaw = 0, pitch = 0; // degrees
    std::string png;
};

bool ParseCamera(const std::string &text, ViewOptions &options)
{
    float v[5] = {0, 0, 0, 0, 0};
    char end;
    // sscanf counts 3 for "X,Y,Z" and 5 for all five numbers. Text after the fifth number is
    // caught by %c, which makes the count 6. "1,2,3,4" counts 4, and both of those are rejected.
    const int n = std::sscanf(text.c_str(), "%f,%f,%f,%f,%f%c", &v[0], &v[1], &v[2], &v[3], &v[4], &end);
    if (n != 3 && n != 5)
        return false;
    // %f accepts nan and inf, so all five slots are checked. Unread slots hold 0 and pass, so
    // "1,2,3" leaves yaw and pitch at 0.
    for (float value : v)
        if (!std::isfinite(value))
            return false;
    options.eye = {v[0], v[1], v[2]};
    options.yaw = v[3];
    options.pitch = v[4];
    options.haveCamera = true;
    return true;
}

// An option followed by a value consumes both arguments. An option given as the last argument
// falls through to the "needs a value" branch. The first argument not starting with "--" is the
// file, and any later one is refused.
bool ParseOptions(const std::vector<std::string> &args, ViewOptions &options)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        const bool hasValue = i + 1 < args.size();
        char end;
        if (arg == "--archive" && hasValue) {
            options.archives.push_back(args[++i]);
        } else if (arg == "--size" && hasValue) {
            // %c catches trailing text: "640x480" gives 2, while "640x480p" gives 3 and is
            // rejected.
            if (std::sscanf(args[++i].c_str(), "%dx%d%c", &options.width, &options.height, &end) != 2 ||
                options.width < 1 || options.height < 1 || options.width > 8192 || options.height > 8192)
                return Complain("--size " + args[i], "takes WxH from 1x1 to 8192x8192"), false;
        } else if (arg == "--frames" && hasValue) {
            // For example, "10" gives 1 and passes, while "10k" gives 2 and fails.
            if (std::sscanf(args[++i].c_str(), "%d%c", &options.frames, &end) != 1 || options.frames < 1 ||
                options.frames > 1000000)
                return Complain("--frames " + args[i], "takes a whole number from 1 to 1000000"), false;
        } else if (arg == "--camera" && hasValue) {
            if (!ParseCamera(args[++i], options))
                return Complain("--camera " + args[i], "takes X,Y,Z or X,Y,Z,YAW,PITCH (five numbers or three)"), false;
        } else if (arg == "--png" && hasValue) {
            options.png = args[++i];
        } else if (arg == "--archive" || arg == "--size" || arg == "--frames" || arg == "--camera" || arg == "--png") {
            return Complain(arg, "needs a value"), false;
        } else if (options.file.empty() && arg.rfind("--", 0) != 0) {
            options.file = arg;
        } else {
            return Complain(arg, arg.rfind("--", 0) == 0 ? "unknown option" : "only one file can be viewed"), false;
        }
    }
    // Frames are drawn unattended only to be saved, and a picture is saved only from them.
    if (options.file.empty())
        return Complain("FILE", "missing"), false;
    // This is true when exactly one of the two was given: frames without a picture, or a picture
    // with frames still 0.
    if ((options.frames > 0) != !options.png.empty())
        return Complain(options.png.empty() ? "--frames" : "--png", "--frames and --png go together"), false;
    // A camera with no --frames is refused.
    if (options.frames == 0 && options.haveCamera)
        return Complain("--camera", "only with --frames and --png"), false;
    return true;
}

// The data directory a file belongs to: above its "maps", "objects" or "scenes" folder, else its
// own folder; textures are looked for in its "images" directory.
std::string DataRoot(const std::string &file)
{
    // For "data/maps/q3dm1.bsp" the last folder upper-cases to MAPS, so one folder is dropped and
    // the root is the folders up to "data". Upper-casing makes that test ignore letter case. A
    // file with no folders gets the current directory.
    const CPath path(file);
    const int folders = path.GetFoldersCount();
    const std::string last = folders > 0 ? UpperCasePath(path.GetFolder(folders - 1).Str()) : std::string();
    int keep = folders;
    if (last == "MAPS" || last == "OBJECTS" || last == "SCENES")
        --keep;
    std::string root = keep > 0 ? path.GetFolders(keep) : std::string();
    // A root not starting with a slash or backslash is taken as relative and joined to the current
    // directory.
    if (root.empty() || (root[0] != '\\' && root[0] != '/'))
        root = qim::JoinPath(GetCurrentDir(), root);
    return root;
}

// What the window shows: a level, a scene the world draws, or a frame set.
struct Viewed {
    // Load sets at most one of level, scene and frames. A scene is drawn by the world through
    // SetScene3D, so Update and Render here handle only the level and the frame set.
    std::unique_ptr<CBspLevel> level;
    std::unique_ptr<CScene> scene;
    std::unique_ptr<CAnimFrames> frames;
    // Where a particle system is seen from.
    std::optional<CVector3> particlesEye;

    void Update()
    {
        if (level)
            level->Update();
        if (frames)
            frames->Update();
    }
    void Render(C3DDevice *device)
    {
        if (level)
            level->Render();
        if (frames) {
            // The world transform is set to a default-constructed matrix before the frame set
            // draws.
            device->SetTransform(TransformState::World, CMatrix());
            frames->Render();
        }
    }
};

// This grows a box over the current frame's vertex positions. It skips any subset whose buffer is
// missing, has no layout, is in screen coordinates, is already locked or fails to lock. Non-finite
// positions are skipped too. lo and hi are written only when at least one point is taken, and the
// return value says so.
bool FrameBounds(CAnimFrames &frames, CVector3 &lo, CVector3 &hi)
{
    bool any = false;
    CMeshFrame *frame = frames.GetCurrentFrame();
    for (int s = 0; frame && s < frame->GetSubsetsCount(); ++s) {
        CVBuffer *vertices = frame->GetSubset(s)->GetDrawnVertices();
        if (!vertices || !vertices->GetLayout() || vertices->GetLayout()->screen || vertices->IsLocked() ||
            !vertices->Lock())
            continue;
        for (int32_t i = 0; i < vertices->GetVertexCount(); ++i) {
            const CVector3 p = vertices->GetPosition(i);
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                continue;
            // The first point taken seeds both corners, and each later point widens them.
            lo = any ? CVector3(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)) : p;
            hi = any ? CVector3(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)) : p;
            any = true;
        }
        // Each buffer locked here is unlocked before the next subset is read.
        vertices->Unlock();
    }
    return any;
}

// The observer's first place: the level's start, the scene's first camera or the origin, in
// front of a model, or in the middle of a level without a start.
void PlaceObserver(CWorld &world, const Viewed &viewed)
{
    // The order of choice is a level's start, the middle of a level, the eye chosen for a particle
    // system, a scene's first camera, and then the front of a model.
    CCamera &observer = *world.GetObserver();
    if (viewed.level) {
        if (viewed.level->PlaceAtStart(observer))
            return;
        // Without a start, the observer goes to the centre of the box around every leaf. The
        // minimum and maximum are taken per axis, so the box holds whichever order a leaf's mins
        // and maxs come in.
        CVector3 lo, hi;
        bool any = false;
        for (const CQ3BspLeaf &leaf : viewed.level->GetLeaves()) {
            const CVector3 a(float(leaf.mins[0]), float(leaf.mins[1]), float(leaf.mins[2]));
            const CVector3 b(float(leaf.maxs[0]), float(leaf.maxs[1]), float(leaf.maxs[2]));
            const CVector3 low(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z));
            const CVector3 high(std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z));
            lo = any ? CVector3(std::fmin(lo.x, low.x), std::fmin(lo.y, low.y), std::fmin(lo.z, low.z)) : low;
            hi = any ? CVector3(std::fmax(hi.x, high.x), std::fmax(hi.y, high.y), std::fmax(hi.z, high.z)) : high;
            any = true;
        }
        // For example, leaves spanning -100 to 300 on x give x = 100.
        observer.SetPosition((lo + hi) * 0.5f);
        return;
    }
    if (viewed.particlesEye) {
        observer.SetPosition(*viewed.particlesEye);
        return;
    }
    if (viewed.scene) {
        // A scene without a camera (a map) is seen from the origin, as the engine shows it.
        if (viewed.scene->GetCamerasCount() > 0) {
            // Both position and rotation come from the scene's first camera.
            observer.SetPosition(viewed.scene->GetCamera(0)->GetPosition());
            observer.SetRotation(viewed.scene->GetCamera(0)->GetRotation());
        }
        return;
    }
    // When the frames give no bounds, the observer is left where the world placed it.
    CVector3 lo, hi;
    if (viewed.frames && FrameBounds(*viewed.frames, lo, hi)) {
        const CVector3 centre = (lo + hi) * 0.5f;
        // The observer backs off along -z by 2.5 radii from the centre. A box 4 units on each side
        // has a half-diagonal of about 3.46, so the eye ends up about 8.66 in front. The 0.01
        // floor keeps a model that is a single point from putting the eye on it.
        const float radius = std::fmax((hi - lo).Length() * 0.5f, 0.01f);
        observer.SetPosition(centre - CVector3(0, 0, radius * 2.5f));
    }
}

// A null mesh gives null, so Load goes on to report the file as unreadable. Otherwise the single
// frame is wrapped in a frame set and prepared.
std::unique_ptr<CAnimFrames> OneFrame(CWorldBase *world, std::unique_ptr<CMeshFrame> frame)
{
    if (!frame)
        return nullptr;
    auto frames = std::make_unique<CAnimFrames>(world);
    frames->AddFrame(std::move(frame));
    frames->Prepare();
    return frames;
}

// Loads the file by its kind; false, having said why, when there is nothing to show.
bool Load(CWorld &world, const CResourceDirs &dirs, const std::string &file, Viewed &viewed)
{
    // A name with no extension, or a .bsp, is a level. A level not on disk is looked up by its
    // file name in the maps resource directory, with ".bsp" added when it has no extension. Every
    // other kind must exist on disk.
    std::string kind = Extension(file);
    const bool onDisk = FileExists(file);
    if (kind.empty() || kind == "bsp") {
        // A level named as inside its archive: maps/q3dm1.bsp or q3dm1.
        std::string path = file;
        if (!onDisk) {
            const std::string name = CPath(file).GetFileName();
            path = dirs.Resolve(kind.empty() ? name + ".bsp" : name, kResMap, false);
        }
        if (!FileExists(path)) {
            std::fprintf(stderr, "qimtool: cannot read %s\n", file.c_str());
            return false;
        }
        // The level is given the world's observer. A level with no faces counts as having nothing
        // to show.
        viewed.level = LoadBspLevelFile(&world, path);
        viewed.level->SetObserver(world.GetObserver());
        if (viewed.level->GetFacesCount() == 0) {
            std::fprintf(stderr, "qimtool: %s holds no faces to show\n", file.c_str());
            return false;
        }
        return true;
    }
    if (!onDisk) {
        std::fprintf(stderr, "qimtool: cannot read %s\n", file.c_str());
        return false;
    }
    if (kind == "map") {
        viewed.scene = LoadHammerMap(&world, file, nullptr);
    } else if (kind == "lws") {
        const CString path(file.c_str());
        std::unique_ptr<CLwsScene> model = ReadLwsScene(path, path, nullptr);
        // The scene is built only when the reader returned a model and IsLWS reports a version
        // that IsReadableLwsVersion accepts.
        if (model && IsReadableLwsVersion(IsLWS(path, nullptr)))
            viewed.scene = BuildLwsScene(&world, *model);
    } else if (kind == "lwo") {
        viewed.frames = LoadLWO(&world, CString(file.c_str()), nullptr);
        if (viewed.frames)
            viewed.frames->Prepare();
    } else if (kind == "obj") {
        viewed.frames = OneFrame(&world, LoadOBJ(&world, file, nullptr));
    } else if (kind == "md2") {
        viewed.frames = LoadMd2(&world, file, nullptr);
    } else if (kind == "f3d") {
        // complete starts false and stays false when the file cannot be opened. Any frame set that
        // was not read completely is discarded.
        bool complete = false;
        FilePtr stream = OpenFile(file, "rb");
        viewed.frames = stream ? ReadAnimFrames(&world, stream.get(), &complete) : nullptr;
        if (!complete)
            viewed.frames.reset();
    } else if (kind == "p3d") {
        // A particle system is seen in a scene of its own, from in front of its emitter's box.
        ParticlesFileStatus status = ParticlesFileStatus::NotParticles;
        FilePtr stream = OpenFile(file, "rb");
        std::unique_ptr<CParticlesSystem> system =
            stream ? LoadParticlesSystem(&world, stream.get(), file, &status) : nullptr;
        if (system && status == ParticlesFileStatus::Read) {
            const CParticlesEmitter &emitter = *system->GetEmitter();
            // The reach is three times the length of the emitter's half-size, but at least 10. A
            // length of 2 gives 10, a length of 5 gives 15, and the eye sits that far along -z
            // from the emitter's centre.
            const float reach = std::fmax(emitter.GetHalfSize().Length() * 3.0f, 10.0f);
            viewed.particlesEye = emitter.GetCentre() - CVector3(0, 0, reach);
            viewed.scene = std::make_unique<CScene>(&world);
            // release() makes the unique_ptr give up the system, and the raw pointer goes to the
            // scene.
            viewed.scene->AddParticlesSystem(system.release());
        }
    } else {
        std::fprintf(stderr, "qimtool: view does not read .%s files\n", kind.c_str());
        return false;
    }
    // A scene is handed to the world to draw. A frame set needs at least one frame, and anything
    // else is reported as unreadable.
    if (viewed.scene) {
        world.SetScene3D(viewed.scene.get());
        return true;
    }
    if (viewed.frames && viewed.frames->GetFramesCount() > 0)
        return true;
    std::fprintf(stderr, "qimtool: %s could not be read\n", file.c_str());
    return false;
}

// The window procedure gets no world of its own, so it reads this one. It is set only while a view
// runs, and keys arriving outside that time are dropped.
CWorld *g_viewWorld = nullptr;
// Escape or a closing window sets this flag. RunView clears it before each run, and Interactive
// loops until it is set.
bool g_quit = false;

intptr_t ViewWindowProc(CNativeWindow *window, MessageType type, uintptr_t wParam, intptr_t lParam)
{
    switch (type) {
    case MessageType::KeyDown:
        // Escape ends the view and is not passed on. Every other key goes to the world.
        if (wParam == kEscape)
            g_quit = true;
        else if (g_viewWorld)
            g_viewWorld->OnKeyDown(uint32_t(wParam));
        return 0;
    case MessageType::KeyUp:
        if (g_viewWorld)
            g_viewWorld->OnKeyUp(uint32_t(wParam));
        return 0;
    // Close and Destroy both end the loop instead of taking the default handling.
    case MessageType::Close:
    case MessageType::Destroy:
        g_quit = true;
        return 0;
    default:
        return DefaultWindowProcedure(window, type, wParam, lParam);
    }
}

// The clock is taken first, then the world and the viewed object update. The draw counters are
// reset next, so the statistics read later count only the frame drawn after them. The frame is
// then begun and drawn. Ending the frame is left to the caller.
void BeginViewFrame(CWorld &world, Viewed &viewed)
{
    world.FrameClock();
    world.Update();
    viewed.Update();
    world.GetDevice()->GetDevice()->ResetDrawStats();
    world.BeginFrame();
    viewed.Render(world.GetDevice());
}

// Until Escape or the window closes; the title shows the frames per second of the last second.
void Interactive(CWorld &world, Viewed &viewed, const std::string &name)
{
    CNativeWindow *window = world.GetWindow();
    window->Show(ShowCommand::Default);
    window->Update();
    auto since = std::chrono::steady_clock::now();
    int frames = 0;
    while (!g_quit) {
        WindowMessage message;
        // All pending messages are handled before the next frame is drawn.
        if (PeekMessage(message)) {
            if (message.type == MessageType::Quit)
                break;
            DispatchMessage(message);
            continue;
        }
        BeginViewFrame(world, viewed);
        world.EndFrame();
        ++frames;
        const auto now = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(now - since).count();
        // For example, 150 frames in 1.25 s shows 120.0 fps. The count and the start time restart
        // each time the title is set.
        if (seconds >= 1.0) {
            char title[64];
            std::snprintf(title, sizeof title, " - %.1f fps", double(frames) / seconds);
            window->SetTitle("qimtool view " + name + title);
            since = now;
            frames = 0;
        }
    }
}

// N frames from where the observer stands; the last one is saved before it is shown.
int Unattended(CWorld &world, Viewed &viewed, const ViewOptions &options)
{
    C3DDevice *device = world.GetDevice();
    const auto start = std::chrono::steady_clock::now();
    double seconds = 0;
    for (int i = 0; i < options.frames; ++i) {
        // Messages are taken so the window stays responsive; input is not awaited.
        WindowMessage message;
        // Every pending message is handled before each frame is drawn.
        while (PeekMessage(message))
            DispatchMessage(message);
        BeginViewFrame(world, viewed);
        // Every frame but the last is ended in full. The last one only ends the scene, so the
        // screenshot can be taken before Present shows it.
        if (i + 1 < options.frames) {
            world.EndFrame();
            continue;
        }
        device->EndScene();
        // The time covers every frame up to the end of the last scene; saving the picture is not
        // counted.
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // BeginViewFrame resets the counters each frame, so these figures are for the last frame
    // alone.
    const DrawStats stats = device->GetDevice()->GetDrawStats();
    if (!device->SaveScreenshot(options.png)) {
        std::fprintf(stderr, "qimtool: cannot write %s\n", options.png.c_str());
        return kFileError;
    }
    device->Present();
    // For example, 300 frames in 2.5 s prints 120.0 fps. When no time was measured, 0.0 is
    // printed.
    std::printf("{\"frames\": %d, \"fps\": %.1f, \"draw_calls\": %llu, \"triangles\": %llu}\n", options.frames,
                seconds > 0 ? double(options.frames) / seconds : 0.0, static_cast<unsigned long long>(stats.drawCalls),
                static_cast<unsigned long long>(stats.triangles));
    return kOk;
}

int RunView(const std::vector<std::string> &args)
{
    ViewOptions options;
    if (!ParseOptions(args, options))
        return Usage();
    const bool unattended = options.frames > 0;
    CApplication &app = GetApplication();
    // The resource directories are rooted at the file's data directory. If any named archive fails
    // to mount, they are dropped and the command ends with a file error. MountArchives runs only
    // after every named archive has been mounted.
    app.resourceDirs = std::make_unique<CResourceDirs>(CString(DataRoot(options.file).c_str()));
    for (const std::string &archive : options.archives)
        if (!app.resourceDirs->MountArchive(archive)) {
            app.resourceDirs.reset();
            return kFileError;
        }
    app.resourceDirs->MountArchives();

    if (unattended) {
        // Drawn offscreen unless the caller picked a video driver, as fast as it can be drawn.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        SetUnpacedPresentation(true);
    }
    SetOpenGLWindows(true);
    WindowDesc desc;
    desc.title = "qimtool view " + options.file;
    desc.width = options.width;
    desc.height = options.height;
    std::unique_ptr<CNativeWindow> window = CNativeWindow::Create(desc, ViewWindowProc);
    if (!window || !StartDirect3D(window.get())) {
        std::fputs("qimtool: no OpenGL display to draw with\n", stderr);
        app.resourceDirs.reset();
        return kFileError;
    }
    int status = kOk;
    {
        // The block makes world and viewed be destroyed before StopDirect3D runs.
        CWorld world(window.get());
        // What is shown goes before the world that drew it.
        Viewed viewed;
        if (!world.GetDevice() || !world.GetDevice()->IsCreated()) {
            status = kFileError;
        } else {
            world.SetMode(2);
            world.SetCameraMode(1);
            // For example, the default 800x600 gives an aspect of about 1.333.
            world.GetObserver()->SetAspect(float(options.width) / float(options.height));
            if (!Load(world, *app.resourceDirs, options.file, viewed)) {
                status = kFileError;
            } else {
                PlaceObserver(world, viewed);
                // --camera overrides whatever PlaceObserver chose. The rotation is (pitch, yaw, 0)
                // in radians, so a yaw of 90 becomes about 1.571 in the second component.
                if (options.haveCamera) {
                    world.SetObserverPosition(options.eye);
                    world.SetObserverRotation(CVector3(options.pitch * kPi / 180, options.yaw * kPi / 180, 0));
                }
                g_viewWorld = &world;
                g_quit = false;
                if (unattended)
                    status = Unattended(world, viewed, options);
                else
                    Interactive(world, viewed, options.file);
                g_viewWorld = nullptr;
            }
            // The world stops pointing at the scene before viewed, which holds it, is destroyed at
            // the end of the block.
            world.SetScene3D(nullptr);
        }
    }
    StopDirect3D();
    // The resource directories are dropped on every path out of RunView.
    app.resourceDirs.reset();
    return status;
}

const RegisterCommand kView({"view", "FILE [--archive PK3]... [--frames N --camera X,Y,Z[,YAW,PITCH] --png OUT]"
                                     "  fly through a level, map, scene or model",
                             RunView});

} // namespace
} // namespace qimtool
