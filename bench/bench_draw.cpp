// Draw throughput of the OpenGL device: a grid of 1,000 textured, lit boxes, each its own subset
// (vertex buffer, index buffer, material, texture), seen by an observer that moves every frame.
// Runs offscreen and unpaced; the figure is presented frames per second ("fps").

#include "platform/gpu/qim_device.h"
#include "platform/gpu/qim_display_system.h"
#include "platform/window/qim_window_sdl.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace qim::platform;

namespace {

// With kSide = 10 the scene holds 1000 boxes, and Frame issues one draw call for each.
constexpr int kSide = 10; // kSide^3 boxes
constexpr uint32_t kWidth = 800, kHeight = 600;

// Field order follows the vertex format Frame sets (position, normal, one texture pair), and
// sizeof(Vertex), 32 bytes, is the stride given to SetStreamSource.
struct Vertex {
    float x, y, z, nx, ny, nz, u, v;
};

Vector3f Sub(Vector3f a, Vector3f b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3f Cross(Vector3f a, Vector3f b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(Vector3f a, Vector3f b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3f Normalize(Vector3f a)
{
    const float length = std::sqrt(Dot(a, a));
    return {a.x / length, a.y / length, a.z / length};
}

// Builds a left-handed view matrix for row vectors: z points from eye to at, x = (0,1,0) × z and y
// = z × x. The last row holds minus each axis dotted with eye, so eye lands at the origin. eye
// must not sit straight above or below at, or the cross product is zero and Normalize divides by
// zero.
Matrix LookAt(Vector3f eye, Vector3f at)
{
    const Vector3f z = Normalize(Sub(at, eye));
    const Vector3f x = Normalize(Cross({0, 1, 0}, z));
    const Vector3f y = Cross(z, x);
    Matrix m;
    const float rows[4][4] = {{x.x, y.x, z.x, 0},
                              {x.y, y.y, z.y, 0},
                              {x.z, y.z, z.z, 0},
                              {-Dot(x, eye), -Dot(y, eye), -Dot(z, eye), 1}};
    std::memcpy(m.m, rows, sizeof rows);
    return m;
}

// Maps view depth zn to 0 and zf to 1, with w taken from view z; fov is the vertical angle in
// radians. Frame passes 0.8 and 800/600, which give ys = 1/tan(0.4) ≈ 2.37 and xs ≈ 1.77.
Matrix Perspective(float fov, float aspect, float zn, float zf)
{
    const float ys = 1.0f / std::tan(fov / 2), xs = ys / aspect;
    Matrix m;
    const float rows[4][4] = {{xs, 0, 0, 0}, {0, ys, 0, 0}, {0, 0, zf / (zf - zn), 1}, {0, 0, -zn * zf / (zf - zn), 0}};
    std::memcpy(m.m, rows, sizeof rows);
    return m;
}

// Each box owns separate buffers, so every draw rebinds a vertex and an index buffer. Build writes
// only the translation row of world, and texture indexes Scene::textures.
struct Box {
    std::unique_ptr<CDeviceVertexBuffer> vertices;
    std::unique_ptr<CDeviceIndexBuffer> indices;
    Matrix world;
    Material material;
    uint32_t texture = 0;
};

// Members are destroyed in reverse order of declaration, so boxes and textures are released before
// the device, and the device before the display system and the window.
struct Scene {
    std::unique_ptr<CNativeWindow> window;
    std::unique_ptr<CDisplaySystem> system;
    std::unique_ptr<CDisplayDevice> device;
    std::vector<std::unique_ptr<CDeviceTexture>> textures;
    std::vector<Box> boxes;

    bool Build()
    {
        // The last argument 0 keeps an SDL_VIDEODRIVER already set in the environment; otherwise
        // SDL draws offscreen and needs no visible display.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        WindowDesc desc;
        desc.title = "bench_draw";
        desc.width = int(kWidth);
        desc.height = int(kHeight);
        window = CNativeWindow::Create(desc, nullptr);
        if (!window)
            return false;
        system = CreateGLDisplaySystem(window.get());
        if (!system)
            return false;
        PresentParams params;
        params.backBufferWidth = kWidth;
        params.backBufferHeight = kHeight;
        params.deviceWindow = window.get();
        params.enableAutoDepthStencil = true;
        params.autoDepthStencilFormat = Format::D24S8;
        // Immediate presents without waiting for the display's refresh, so the frame rate is not
        // capped; the D24S8 depth-stencil is what Frame's ZEnable and Z-buffer clear act on.
        params.presentationInterval = PresentInterval::Immediate;
        if (!Succeeded(system->CreateDevice(0, DeviceKind::Hal, window.get(), VertexProcessing::Hardware, params, device)))
            return false;
        for (uint32_t t = 0; t < 4; ++t) {
            std::unique_ptr<CDeviceTexture> texture;
            if (!Succeeded(device->CreateTexture(64, 64, 0, 0, Format::A8R8G8B8, Pool::Managed, texture)))
                return false;
            // Fills every level the device reports, addressing rows through pitch rather than
            // width times four.
            for (uint32_t level = 0; level < texture->GetLevelCount(); ++level) {
                SurfaceDesc d;
                LockedRect rect;
                texture->GetLevelDesc(level, d);
                if (!Succeeded(texture->LockRect(level, rect, nullptr, 0)))
                    return false;
                // A checker of 8-texel cells: white where x/8 + y/8 + t is odd, else opaque black
                // with 0x40 in the byte picked by t % 3, so t = 1 gives 0xFF004000. Levels 8
                // texels wide or smaller come out one colour.
                for (uint32_t y = 0; y < d.height; ++y)
                    for (uint32_t x = 0; x < d.width; ++x)
                        reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(rect.bits) + y * rect.pitch)[x] =
                            ((x / 8 + y / 8 + t) & 1) ? 0xFFFFFFFFu : 0xFF000000u | (0x40u << (8 * (t % 3)));
                texture->UnlockRect(level);
            }
            textures.push_back(std::move(texture));
        }
        const float faces[6][3] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
        std::vector<Vertex> cube;
        std::vector<uint16_t> cubeIndices;
        for (const auto &n : faces) {
            // Two axes across the face, chosen so that the face turns clockwise seen from outside.
            const Vector3f normal{n[0], n[1], n[2]};
            // Faces on the y axis take z as up and the others take y, so up is never parallel to
            // the normal and right = up × normal is never zero.
            const Vector3f up = std::fabs(normal.y) > 0.5f ? Vector3f{0, 0, 1} : Vector3f{0, 1, 0};
            const Vector3f right = Cross(up, normal);
            const uint16_t base = uint16_t(cube.size());
            const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
            for (const auto &c : corners) {
                // Half-size 0.4 makes boxes 0.8 across on a grid spaced 1 apart, leaving gaps of
                // 0.2; corner (-1, 1) gets texture coordinates (0, 0).
                const float s = 0.4f;
                cube.push_back({s * (normal.x + c[0] * right.x + c[1] * up.x), s * (normal.y + c[0] * right.y + c[1] * up.y),
                                s * (normal.z + c[0] * right.z + c[1] * up.z), normal.x, normal.y, normal.z,
                                (c[0] + 1) / 2, (1 - c[1]) / 2});
            }
            // Two triangles per face: the 6 faces give 24 vertices and 36 indices, the 24 vertices
            // and 12 triangles that Frame draws.
            for (uint16_t i : {0, 1, 2, 0, 2, 3})
                cubeIndices.push_back(uint16_t(base + i));
        }
        const uint32_t format = fvf::kXyz | fvf::kNormal | fvf::kTex1;
        // Each box gets its own copy of the same cube data; ibytes counts 2 bytes per Index16
        // entry.
        for (int i = 0; i < kSide * kSide * kSide; ++i) {
            Box box;
            const uint32_t vbytes = uint32_t(cube.size() * sizeof(Vertex));
            const uint32_t ibytes = uint32_t(cubeIndices.size() * 2);
            void *data = nullptr;
            if (!Succeeded(device->CreateVertexBuffer(vbytes, kUsageWriteOnly, format, Pool::Managed, box.vertices)) ||
                !Succeeded(box.vertices->Lock(0, 0, data, 0)))
                return false;
            std::memcpy(data, cube.data(), vbytes);
            box.vertices->Unlock();
            if (!Succeeded(device->CreateIndexBuffer(ibytes, kUsageWriteOnly, IndexFormat::Index16, Pool::Managed,
                                                     box.indices)) ||
                !Succeeded(box.indices->Lock(0, 0, data, 0)))
                return false;
            std::memcpy(data, cubeIndices.data(), ibytes);
            box.indices->Unlock();
            // Unpacks i into grid cells x = i % 10, y = i / 10 % 10 and z = i / 100, shifted to
            // run from -5 to 4; i = 123 lands at (-2, -3, -4).
            box.world.m[3][0] = float(i % kSide) - kSide / 2.0f;
            box.world.m[3][1] = float(i / kSide % kSide) - kSide / 2.0f;
            box.world.m[3][2] = float(i / (kSide * kSide)) - kSide / 2.0f;
            // Diffuse red steps through 0.5 to 0.95 with i % 10, and the boxes cycle through the
            // four textures by i % 4.
            box.material.diffuse = {0.5f + 0.05f * float(i % 10), 0.8f, 0.6f, 1};
            box.material.ambient = {0.2f, 0.2f, 0.2f, 1};
            box.texture = uint32_t(i) % textures.size();
            boxes.push_back(std::move(box));
        }
        return true;
    }

    // All device state is set again every frame. The observer circles the origin at radius 18 and
    // height 6, turning 0.01 radians a frame, which is about 628 frames a turn.
    void Frame(int frame)
    {
        device->Clear(kClearTarget | kClearZBuffer, 0xFF203040, 1.0f, 0);
        device->BeginScene();
        device->SetRenderState(RenderState::ZEnable, 1);
        device->SetRenderState(RenderState::Lighting, 1);
        device->SetRenderState(RenderState::Ambient, 0xFF303030);
        Light light;
        light.type = LightType::Directional;
        light.diffuse = {1, 1, 1, 1};
        light.direction = {0.3f, -0.8f, 0.5f};
        device->SetLight(0, light);
        device->LightEnable(0, true);
        device->SetSamplerState(0, SamplerState::MinFilter, uint32_t(TextureFilter::Linear));
        device->SetSamplerState(0, SamplerState::MagFilter, uint32_t(TextureFilter::Linear));
        device->SetSamplerState(0, SamplerState::MipFilter, uint32_t(TextureFilter::Point));
        const float angle = float(frame) * 0.01f;
        device->SetTransform(TransformState::View, LookAt({18 * std::sin(angle), 6, 18 * std::cos(angle)}, {0, 0, 0}));
        device->SetTransform(TransformState::Projection, Perspective(0.8f, float(kWidth) / kHeight, 0.5f, 100));
        device->SetFVF(fvf::kXyz | fvf::kNormal | fvf::kTex1);
        for (Box &box : boxes) {
            device->SetTransform(TransformState::World, box.world);
            device->SetMaterial(box.material);
            device->SetTexture(0, textures[box.texture].get());
            device->SetStreamSource(0, box.vertices.get(), 0, sizeof(Vertex));
            device->SetIndices(box.indices.get());
            // 24 vertices from vertex 0 and 12 triangles from index 0: the whole cube.
            device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 24, 0, 12);
        }
        device->EndScene();
        device->Present();
    }
};

void BM_DrawBoxes(benchmark::State &state)
{
    Scene scene;
    if (!scene.Build()) {
        state.SkipWithError("no offscreen OpenGL device");
        return;
    }
    int frame = 0;
    scene.Frame(frame++); // first frame pays for uploads and shader builds
    for (auto _ : state)
        scene.Frame(frame++);
    // The iteration count as a rate gives frames per second; subsets is the number of draws in
    // each frame.
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["subsets"] = double(scene.boxes.size());
}
// UseRealTime times by the wall clock, so time spent waiting inside Present counts; MinTime keeps
// each run going for at least 3 seconds.
BENCHMARK(BM_DrawBoxes)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

} // namespace
