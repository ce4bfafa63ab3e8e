// Quake 3 levels against Irrlicht: load time (CPU milliseconds, median of RUNS loads with their
// textures) and frames per second from the same places (the level's first player starts), same
// window size, both on OpenGL in one run. Each engine reads the level from the .pk3 itself.
// Ours and Irrlicht take turns for ROUNDS rounds (each with a fresh window), so both meet the same
// machine load; every figure is the median over the rounds.
// Both also report how many of the level's textures they found and, per place, the share of the
// frame's pixels that is not the clear colour, to show whether they draw the same picture.
// usage: peers_level LEVEL.pk3 maps/NAME.bsp [RUNS] [--size WxH] [--frames N] [--places N]
//                    [--rounds N] [--shots DIR] [--base BASE.pk3]...
// (--shots saves each side's last frame of each place, to see that both show the same; each
// --base archive, such as the base game's textures, is mounted before the level's, in the order
// given, and a later archive wins over an earlier one.)
#include "foundation/qim_path.h"
#include "foundation/qim_resourcedirs.h"
#include "frame/qim_3ddevice.h"
#include "frame/qim_graphics_card.h"
#include "frame/qim_texture.h"
#include "frame/qim_textures_manager.h"
#include "geometry/qim_material.h"
#include "geometry/qim_meshframe.h"
#include "geometry/qim_subset.h"
#include "importers/quake3/qim_q3_entities.h"
#include "importers/quake3/qim_q3_file.h"
#include "importers/quake3/qim_q3_level.h"
#include "importers/quake3/qim_q3_level_build.h"
#include "peers_table.h"
#include "platform/files/qim_archive.h"
#include "platform/files/qim_fs.h"
#include "platform/gpu/qim_device.h"
#include "platform/gpu/qim_frame_pacer.h"
#include "platform/image/qim_image.h"
#include "platform/window/qim_window_sdl.h"
#include "presentation/qim_application.h"
#include "presentation/qim_world.h"
#include "world3d/qim_animframes.h"
#include "world3d/qim_camera.h"
// Its clear colour is shared; the class is only built with Irrlicht.
#include "peers_irrlicht_level.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace qim::platform;

namespace {

constexpr float kPi = 3.1415927f;

// A place in the file's units: the eye and the direction of "angle" (degrees).
struct Place {
    float eye[3];
    float angle;
};

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The player starts of the level, as the file has them, read through the mounted archive.
std::vector<Place> StartsOf(const std::string &path, size_t count)
{
    std::vector<Place> places;
    CQ3BspFile file;
    if (!file.Load(path))
        return places;
    for (const CQ3BspEntity &entity : ParseQ3Entities(file.entities)) {
        const std::string *classname = entity.Find("classname");
        const std::string *origin = entity.Find("origin");
        if (!classname || *classname != "info_player_deathmatch" || !origin)
            continue;
        Place place{};
        if (std::sscanf(origin->c_str(), "%f %f %f", &place.eye[0], &place.eye[1], &place.eye[2]) != 3)
            continue;
        place.eye[2] += kQ3EyeHeight;
        if (const std::string *angle = entity.Find("angle"))
            place.angle = std::strtof(angle->c_str(), nullptr);
        places.push_back(place);
        if (places.size() == count)
            break;
    }
    return places;
}

// The different texture names the level's faces use ("NOSHADER" aside), read from the file.
size_t TexturesUsed(const std::string &path)
{
    CQ3BspFile file;
    if (!file.Load(path))
        return 0;
    std::set<std::string> names;
    for (const CQ3BspFace &face : file.faces) {
        if (face.texture < 0 || size_t(face.texture) >= file.textures.size())
            continue;
        std::string name = file.textures[size_t(face.texture)].name;
        for (char &ch : name)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        if (name != "noshader")
            names.insert(name);
    }
    return names.size();
}

// How many different colour textures the level's faces show.
size_t TexturesShown(const CBspLevel &level)
{
    std::set<const CTexture *> shown;
    for (int i = 0; i < level.GetFacesCount(); ++i) {
        const CAnimFrames *face = level.GetFace(i);
        for (int f = 0; face && f < face->GetFramesCount(); ++f) {
            const CMeshFrame *frame = face->GetFrame(f);
            for (int s = 0; frame && s < frame->GetSubsetsCount(); ++s)
                if (const CTexture *texture = frame->GetSubset(s)->GetMaterial()->GetColorTexture())
                    shown.insert(texture);
        }
    }
    return shown.size();
}

struct Measured {
    double loadMs = 0;
    std::vector<double> fps;
    std::vector<double> drawn; // share of each place's frame that is not the clear colour
    size_t textures = 0;
    bool ok = false;
};

// The median of each figure over the rounds.
Measured MedianOf(const std::vector<Measured> &rounds)
{
    Measured out;
    out.ok = true;
    std::vector<double> loads;
    for (const Measured &m : rounds) {
        loads.push_back(m.loadMs);
        out.ok = out.ok && m.ok;
    }
    out.loadMs = peers::MedianOf(loads);
    out.textures = rounds[0].textures;
    for (size_t k = 0; out.ok && k < rounds[0].fps.size(); ++k) {
        std::vector<double> fps, drawn;
        for (const Measured &m : rounds) {
            fps.push_back(m.fps[k]);
            drawn.push_back(m.drawn[k]);
        }
        out.fps.push_back(peers::MedianOf(fps));
        out.drawn.push_back(peers::MedianOf(drawn));
    }
    return out;
}

std::string g_shots;

std::string ShotPath(const char *side, size_t place)
{
    return g_shots + "/" + side + "_" + std::to_string(place + 1) + ".png";
}

// The share of the image's pixels that is not the clear colour.
double DrawnShare(const CImage &image)
{
    const uint32_t clear = uint32_t(kLevelClearRgb[0]) << 16 | uint32_t(kLevelClearRgb[1]) << 8 | kLevelClearRgb[2];
    if (image.Pixels().empty())
        return -1;
    size_t drawn = 0;
    for (uint32_t pixel : image.Pixels())
        if ((pixel & 0x00FFFFFFu) != clear)
            ++drawn;
    return double(drawn) / double(image.Pixels().size());
}

// The world keeps a texture no one uses for the next request of its name: the textures loaded
// since `before` go, so that every load reads its textures again, as Irrlicht's does.
void ForgetTexturesSince(CTexturesManager &textures, const std::set<CTexture *> &before)
{
    for (int i = textures.GetCount(); i-- > 0;) {
        CTexture *texture = textures.GetAt(i);
        if (before.count(texture) == 0 && textures.GetUses(texture) == 0 && !texture->IsHeld()) {
            textures.Remove(texture);
            delete texture;
        }
    }
}

Measured MeasureOurs(const std::vector<std::string> &archives, const std::string &name, int runs, int width, int height,
                     int frames, const std::vector<Place> &places)
{
    Measured out;
    CApplication &app = GetApplication();
    app.resourceDirs = std::make_unique<CResourceDirs>(CString(qim::JoinPath(GetCurrentDir(), "").c_str()));
    for (const std::string &archive : archives)
        if (!app.resourceDirs->MountArchive(archive)) {
            app.resourceDirs.reset();
            return out;
        }
    SetUnpacedPresentation(true);
    SetOpenGLWindows(true);
    WindowDesc desc;
    desc.title = "peers_level ours";
    desc.width = width;
    desc.height = height;
    std::unique_ptr<CNativeWindow> window = CNativeWindow::Create(desc, nullptr);
    if (!window || !StartDirect3D(window.get())) {
        app.resourceDirs.reset();
        return out;
    }
    {
        CWorld world(window.get());
        world.SetMode(2);
        world.SetCameraMode(1);
        world.SetBackgroundColor(uint32_t(kLevelClearRgb[0]) << 16 | uint32_t(kLevelClearRgb[1]) << 8 |
                                 kLevelClearRgb[2]);
        world.GetObserver()->SetAspect(float(width) / float(height));
        std::unique_ptr<CBspLevel> loaded;
        std::vector<double> times;
        CTexturesManager &textures = *world.GetTexturesManager();
        std::set<CTexture *> before;
        for (int i = 0; i < textures.GetCount(); ++i)
            before.insert(textures.GetAt(i));
        for (int i = 0; i < runs; ++i) {
            loaded.reset();
            ForgetTexturesSince(textures, before);
            const double start = peers::CpuMs();
            loaded = world.LoadBspLevel(name);
            times.push_back(peers::CpuMs() - start);
        }
        out.loadMs = peers::MedianOf(times);
        out.ok = loaded && loaded->GetFacesCount() > 0;
        if (out.ok)
            out.textures = TexturesShown(*loaded);
        for (size_t k = 0; out.ok && k < places.size(); ++k) {
            const Place &place = places[k];
            world.SetObserverPosition(CVector3(place.eye[0] / 64, place.eye[2] / 64, place.eye[1] / 64));
            world.SetObserverRotation(CVector3(0, kPi / 2 - place.angle * kPi / 180, 0));
            double start = 0;
            // The frames timed, then one more read back before it is shown, as Irrlicht's is.
            for (int i = 0; i < frames + 6; ++i) {
                if (i == 5)
                    start = WallSeconds();
                else if (i == frames + 5)
                    out.fps.push_back(double(frames) / (WallSeconds() - start));
                WindowMessage message;
                while (PeekMessage(message))
                    DispatchMessage(message);
                world.FrameClock();
                world.Update();
                world.BeginFrame();
                loaded->Render();
                if (i == frames + 5) {
                    world.GetDevice()->EndScene();
                    CImage image;
                    const bool read = Succeeded(world.GetDevice()->GetDevice()->ReadBackBuffer(image));
                    out.drawn.push_back(read ? DrawnShare(image) : -1);
                    if (read && !g_shots.empty())
                        WritePng(ShotPath("ours", k), image);
                    world.GetDevice()->Present();
                    continue;
                }
                world.EndFrame();
            }
        }
    }
    StopDirect3D();
    app.resourceDirs.reset();
    return out;
}

#ifdef QIM_HAVE_IRRLICHT
Measured MeasurePeer(const std::vector<std::string> &archives, const std::string &level, int runs, int width,
                     int height, int frames, const std::vector<Place> &places)
{
    Measured out;
    std::vector<const char *> paths;
    for (const std::string &archive : archives)
        paths.push_back(archive.c_str());
    CIrrlichtLevel irrlicht(width, height, paths.data(), paths.size());
    if (!irrlicht.IsReady())
        return out;
    std::vector<double> times;
    size_t triangles = 0;
    for (int i = 0; i < runs; ++i) {
        const double start = peers::CpuMs();
        triangles = irrlicht.Load(level.c_str());
        times.push_back(peers::CpuMs() - start);
    }
    out.loadMs = peers::MedianOf(times);
    out.ok = triangles > 0;
    out.textures = irrlicht.TexturesShown();
    for (size_t k = 0; out.ok && k < places.size(); ++k) {
        const Place &place = places[k];
        const float radians = place.angle * kPi / 180;
        const float at[3] = {place.eye[0] + std::cos(radians), place.eye[1] + std::sin(radians), place.eye[2]};
        // The same view as ours: field of view, and near and far planes in the file's units.
        irrlicht.PlaceCamera(place.eye, at, kDefaultFieldOfView, 0.1f * 64, 10000.0f * 64);
        irrlicht.Draw(5);
        const double start = WallSeconds();
        irrlicht.Draw(frames);
        out.fps.push_back(double(frames) / (WallSeconds() - start));
        out.drawn.push_back(irrlicht.DrawnShare(g_shots.empty() ? nullptr : ShotPath("irrlicht", k).c_str()));
    }
    return out;
}
#endif

int Usage()
{
    std::fputs("usage: peers_level LEVEL.pk3 maps/NAME.bsp [RUNS] [--size WxH] [--frames N] [--places N]\n"
               "                   [--rounds N] [--shots DIR] [--base BASE.pk3]...\n",
               stderr);
    return 2;
}

// One side's coverage line: the level's textures it found and how much of each place's frame it drew.
void PrintCoverage(const char *side, const std::string &name, const Measured &m, size_t used)
{
    std::printf("  (%s: %s textures %zu of %zu", side, name.c_str(), m.textures, used);
    for (size_t i = 0; i < m.drawn.size(); ++i) {
        const char *separator = i == 0 ? "; frames drawn" : ",";
        if (m.drawn[i] < 0)
            std::printf("%s not read", separator);
        else
            std::printf("%s %.0f%%", separator, m.drawn[i] * 100);
    }
    std::printf(")\n");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return Usage();
    const std::string archive = argv[1], level = argv[2];
    // The base archives first, the level's last, so that the level's own files win.
    std::vector<std::string> archives;
    int runs = 5, width = 800, height = 600, frames = 100, placesCount = 3, rounds = 3;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 1 || height < 1)
                return Usage();
        } else if (arg == "--frames" && i + 1 < argc) {
            frames = std::atoi(argv[++i]);
        } else if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (arg == "--shots" && i + 1 < argc) {
            g_shots = argv[++i];
        } else if (arg == "--base" && i + 1 < argc) {
            archives.push_back(argv[++i]);
        } else if (arg == "--places" && i + 1 < argc) {
            placesCount = std::atoi(argv[++i]);
        } else if (arg.rfind("--", 0) != 0) {
            runs = std::atoi(arg.c_str());
        } else {
            return Usage();
        }
    }
    if (runs < 1 || frames < 1 || placesCount < 1 || rounds < 1)
        return Usage();
    archives.push_back(archive);

    // The places come from the level itself, read once through our archive support.
    std::vector<Place> places;
    size_t texturesUsed = 0;
    {
        std::unique_ptr<ArchiveMount> mount = MountArchive(archive, {{GetCurrentDir(), ""}});
        if (mount) {
            places = StartsOf(qim::JoinPath(GetCurrentDir(), level), size_t(placesCount));
            texturesUsed = TexturesUsed(qim::JoinPath(GetCurrentDir(), level));
        }
    }
    if (places.empty()) {
        std::fprintf(stderr, "peers_level: %s in %s has no player starts to look from\n", level.c_str(),
                     archive.c_str());
        return 1;
    }
    const std::string name = level.substr(level.find_last_of('/') + 1);
    // Messages (textures the archive lacks) go to stderr instead of boxes that wait for a click.
    setenv("QIM_MESSAGES", "stderr", 1);
    std::vector<Measured> ourRounds, peerRounds;
    for (int r = 0; r < rounds; ++r) {
        ourRounds.push_back(MeasureOurs(archives, name, runs, width, height, frames, places));
        if (!ourRounds.back().ok) {
            std::fprintf(stderr, "peers_level: our engine could not load %s\n", level.c_str());
            return 1;
        }
#ifdef QIM_HAVE_IRRLICHT
        peerRounds.push_back(MeasurePeer(archives, level, runs, width, height, frames, places));
        if (!peerRounds.back().ok) {
            std::fprintf(stderr, "peers_level: Irrlicht could not load %s\n", level.c_str());
            return 1;
        }
#endif
    }
    const Measured ours = MedianOf(ourRounds);
#ifdef QIM_HAVE_IRRLICHT
    const Measured peer = MedianOf(peerRounds);
    peers::Row((name + " load (ms)").c_str(), ours.loadMs, "Irrlicht", peer.loadMs);
    for (size_t i = 0; i < places.size(); ++i)
        peers::Row((name + " fps, start " + std::to_string(i + 1) + " (higher wins)").c_str(), ours.fps[i], "Irrlicht",
                   peer.fps[i]);
    PrintCoverage("ours", name, ours, texturesUsed);
    PrintCoverage("Irrlicht", name, peer, texturesUsed);
#else
    peers::Skip((name + " load (ms)").c_str(), "Irrlicht");
    std::printf("  (ours: load %.1f ms", ours.loadMs);
    for (double fps : ours.fps)
        std::printf(", %.1f fps", fps);
    std::printf(")\n");
    PrintCoverage("ours", name, ours, texturesUsed);
#endif
    return 0;
}
