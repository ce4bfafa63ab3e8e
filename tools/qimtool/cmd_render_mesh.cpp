// qimtool render-mesh: draws a frame-set file or a generated primitive with the OpenGL device
// (no display needed: SDL's offscreen driver) and saves the picture as a PNG.
#include "qimtool.h"

#include "foundation/qim_matrix.h"
#include "frame/qim_3ddevice.h"
#include "frame/qim_graphics_card.h"
#include "frame/qim_textures_manager.h"
#include "frame/qim_world_base.h"
#include "platform/files/qim_fs.h"
#include "platform/window/qim_window_sdl.h"
#include "world3d/qim_animframes.h"
#include "world3d/qim_generators.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace qim::platform;

namespace qimtool {
namespace {

constexpr float kPi = 3.1415927f;
// Each step of an animation lasts this long: one frame of an event.
constexpr float kStepSeconds = 0.25f;

int Usage()
{
    std::fputs("usage: qimtool render-mesh (FILE.f3d | sphere | box | cylinder | grid | null | square) --png OUT\n"
               "         [--eye X,Y,Z] [--at X,Y,Z] [--size WxH] [--steps N] [--light] [--background RRGGBB]\n",
               stderr);
    return kUsage;
}

// A minimal world for drawing outside a presentation. It owns one device and one textures manager,
// and reports a fixed window size and frame time to anything that asks the world.
class CToolWorld : public CWorldBase {
public:
    explicit CToolWorld(CNativeWindow *window)
        : device_(std::make_unique<C3DDevice>(window, nullptr)), textures_(std::make_unique<CTexturesManager>(false, true))
    {
    }
    // Releases the textures manager before the device, in the reverse of the order they were
    // created.
    ~CToolWorld() override
    {
        textures_.reset();
        device_.reset();
    }
    C3DDevice *GetDevice() override { return device_.get(); }
    CTexturesManager *GetTexturesManager() override { return textures_.get(); }
    int GetWindowWidth() const override { return width; }
    int GetWindowHeight() const override { return height; }
    // The frame time is a constant, so the picture does not depend on the real clock.
    float GetFrameDelta() const override { return kStepSeconds; }
    // RunRenderMesh fills these in from --size before anything is drawn.
    int width = 0, height = 0;

private:
    std::unique_ptr<C3DDevice> device_;
    std::unique_ptr<CTexturesManager> textures_;
};

bool ParseVector(const std::string &text, CVector3 &out)
{
    float x, y, z;
    char end;
    // The trailing %c makes extra text count as a fourth match. "1,2,3" returns 3 and passes,
    // while "1,2,3x" returns 4 and is rejected.
    if (std::sscanf(text.c_str(), "%f,%f,%f%c", &x, &y, &z, &end) != 3)
        return false;
    out = {x, y, z};
    return true;
}

// Returns null for an unknown name. RunRenderMesh calls it with no world to check the name before
// any window exists.
std::unique_ptr<CAnimFrames> Generate(CWorldBase *world, const std::string &name)
{
    if (name == "sphere")
        return CreateSphere(world, 1, 16, 24, 0xFF3080E0, true, DRAW_SOLID, CULL_CCW, SHADING_GOURAUD);
    if (name == "box")
        return CreateBoxOfSize(world, 2, 2, 2, 0xFFE0E0E0);
    if (name == "cylinder")
        return CreateCylinder(world, 1, 2, 24, 4, 0xFFE08030, CYLINDER_AXIS_Y);
    if (name == "grid")
        return CreateGrid(world, 4, 4, 4, 0.5f, 0.5f, 0.5f);
    if (name == "null")
        return CreateNullMesh(world, 2, 2, 2, 0xFFFFFF00);
    if (name == "square")
        return CreateSquare(world, {-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, 0xFF30C030, DRAW_SOLID, CULL_NONE,
                            SHADING_FLAT);
    return nullptr;
}

// Centre and radius of the vertices the current frame draws.
void Bounds(CAnimFrames &frames, CVector3 &centre, float &radius)
{
    // lo and hi start inverted, so the first finite vertex sets both of them.
    CVector3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    bool any = false;
    if (CMeshFrame *frame = frames.GetCurrentFrame())
        for (int s = 0; s < frame->GetSubsetsCount(); ++s) {
            CVBuffer *vertices = frame->GetSubset(s)->GetDrawnVertices();
            // Skips buffers with no layout, buffers with screen-space positions, buffers already
            // locked, and buffers whose lock fails. Only buffers locked here are unlocked.
            if (!vertices || !vertices->GetLayout() || vertices->GetLayout()->screen || vertices->IsLocked() ||
                !vertices->Lock())
                continue;
            for (int32_t i = 0; i < vertices->GetVertexCount(); ++i) {
                const CVector3 p = vertices->GetPosition(i);
                // Non-finite positions are ignored so that they cannot spoil the box.
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                    continue;
                lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
                hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
                any = true;
            }
            vertices->Unlock();
        }
    // With no usable vertex, the centre is the origin and the radius is 1. Otherwise the radius is
    // half the box diagonal, at least 0.01; a 2 × 2 × 2 box gives centre (0,0,0) and radius about
    // 1.73.
    centre = any ? (lo + hi) * 0.5f : CVector3();
    radius = any ? std::fmax((hi - lo).Length() * 0.5f, 0.01f) : 1.0f;
}

int RunRenderMesh(const std::vector<std::string> &args)
{
    std::string source, png;
    CVector3 eye, at;
    bool haveEye = false, haveAt = false, light = false;
    int width = 640, height = 480, steps = 0;
    uint32_t background = 0xFF000000;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--png" && hasValue) {
            png = args[++i];
        } else if (arg == "--eye" && hasValue) {
            if (!ParseVector(args[++i], eye))
                return Usage();
            haveEye = true;
        } else if (arg == "--at" && hasValue) {
            if (!ParseVector(args[++i], at))
                return Usage();
            haveAt = true;
        } else if (arg == "--size" && hasValue) {
            char end;
            // The trailing %c rejects extra text, as in ParseVector. Sizes run from 1 to 8192.
            if (std::sscanf(args[++i].c_str(), "%dx%d%c", &width, &height, &end) != 2 || width < 1 || height < 1 ||
                width > 8192 || height > 8192)
                return Usage();
        } else if (arg == "--steps" && hasValue) {
            char end;
            if (std::sscanf(args[++i].c_str(), "%d%c", &steps, &end) != 1 || steps < 0 || steps > 100000)
                return Usage();
        } else if (arg == "--background" && hasValue) {
            char *end = nullptr;
            // Reads hex RRGGBB and forces alpha to opaque, so "3080E0" gives 0xFF3080E0.
            const unsigned long rgb = std::strtoul(args[++i].c_str(), &end, 16);
            if (!end || *end || rgb > 0xFFFFFF)
                return Usage();
            background = 0xFF000000u | uint32_t(rgb);
        } else if (arg == "--light") {
            light = true;
        } else if (source.empty() && arg.rfind("--", 0) != 0) {
            source = arg;
        } else {
            return Usage();
        }
    }
    if (source.empty() || png.empty())
        return Usage();
    // Anything not ending in .f3d must be a primitive name.
    const bool isFile = Extension(source) == "f3d";
    if (!isFile && !Generate(nullptr, source))
        return Usage();
    if (isFile && !FileExists(source)) {
        std::fprintf(stderr, "qimtool: cannot read %s\n", source.c_str());
        return kFileError;
    }

    // Drawn offscreen unless the caller picked a video driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    SetOpenGLWindows(true);
    WindowDesc desc;
    desc.title = "qimtool render-mesh";
    desc.width = width;
    desc.height = height;
    std::unique_ptr<CNativeWindow> window = CNativeWindow::Create(desc, nullptr);
    if (!window || !StartDirect3D(window.get())) {
        std::fputs("qimtool: no OpenGL display to draw with\n", stderr);
        return kFileError;
    }
    int status = kOk;
    {
        // The inner block ends the world, and with it the device, before StopDirect3D runs.
        CToolWorld world(window.get());
        world.width = width;
        world.height = height;
        C3DDevice *device = world.GetDevice();
        std::unique_ptr<CAnimFrames> frames;
        if (isFile) {
            FilePtr file = OpenFile(source, "rb");
            bool complete = false;
            if (file)
                frames = ReadAnimFrames(&world, file.get(), &complete);
            if (!file || !complete) {
                std::fprintf(stderr, "qimtool: %s is not a whole frame-set file\n", source.c_str());
                frames.reset();
            }
        } else {
            frames = Generate(&world, source);
        }
        if (!device->IsCreated() || !frames) {
            status = kFileError;
        } else {
            // The animation is advanced before the bounds are taken, so the camera frames the pose
            // that gets drawn.
            for (int i = 0; i < steps; ++i)
                frames->Update();
            CVector3 centre;
            float radius;
            Bounds(*frames, centre, radius);
            if (!haveAt)
                at = centre;
            // By default the eye sits toward +x, +y and -z from the centre, three radii away. For
            // the 2-unit box that is about 5.2 units.
            if (!haveEye)
                eye = centre + CVector3(0.6f, 0.5f, -1.0f).Normalized() * (radius * 3.0f);
            CVector3 up(0, 1, 0);
            const CVector3 look = (at - eye).Normalized();
            // LookAt cannot use an up vector parallel to the view, so looking almost straight up
            // or down switches up to +z.
            if (std::fabs(look.Dot(up)) > 0.999f)
                up = {0, 0, 1};
            const float distance = (at - eye).Length();
            device->Clear(background, 1.0f);
            device->BeginScene();
            device->SetRenderState(RenderState::ZEnable, 1);
            device->SetRenderState(RenderState::ZFunc, uint32_t(CompareFunc::Less));
            device->SetRenderState(RenderState::Lighting, light ? 1 : 0);
            device->SetTransform(TransformState::View, CMatrix::LookAtLH(eye, at, up));
            // The near plane is 1% of the eye distance (at least 0.01). The far plane lies four
            // radii plus one beyond the target. A distance of 5.2 and a radius of 1.73 give near
            // 0.052 and far about 13.1.
            device->SetTransform(TransformState::Projection,
                                 CMatrix::PerspectiveFovLH(kPi / 4, float(width) / float(height),
                                                           std::fmax(distance * 0.01f, 0.01f),
                                                           distance + radius * 4.0f + 1.0f));
            device->SetTransform(TransformState::World, CMatrix());
            if (light) {
                // A low grey ambient keeps faces turned away from the light from going fully
                // black.
                device->SetRenderState(RenderState::Ambient, 0x00404040);
                Light sun;
                sun.type = LightType::Directional;
                sun.diffuse = {1, 1, 1, 0};
                // The light shines along the view direction, so it lights the faces turned toward
                // the eye.
                sun.direction = {look.x, look.y, look.z};
                device->SetLight(0, sun);
                device->LightEnable(0, true);
            }
            frames->Render();
            device->EndScene();
            if (!device->SaveScreenshot(png)) {
                std::fprintf(stderr, "qimtool: cannot write %s\n", png.c_str());
                status = kFileError;
            }
        }
    }
    StopDirect3D();
    return status;
}

const RegisterCommand kRenderMesh({"render-mesh",
                                   "SOURCE --png OUT     draw a frame-set file or a generated primitive to a PNG",
                                   RunRenderMesh});

} // namespace
} // namespace qimtool
