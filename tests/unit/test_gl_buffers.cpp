// The OpenGL device draws from buffer objects with attribute pointers straight into the vertices;
// every vertex type and way of drawing gives the pixels of the old path, which unpacked vertices
// on the CPU into client arrays (still there behind QIM_GL_CLIENT_ARRAYS).
#include "display_test_support.h"
#include "geometry/qim_vertex_format.h"
#include "platform/gpu/qim_display_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace qim::platform;

namespace {

// The back buffer is 160 x 120, so the test's threshold of kWidth * kHeight / 8 comes to 2400 of
// 19200 pixels.
constexpr uint32_t kWidth = 160, kHeight = 120;
// Four points per side make 16 vertices, 3 x 3 cells, 18 triangles and 54 indices, well inside the
// range of 16-bit indices.
constexpr int kGrid = 4; // grid points per side

// Each kind maps to one device call: DrawPrimitiveUP, DrawPrimitive, DrawIndexedPrimitive and
// DrawIndexedPrimitiveUP, in that order.
enum class DrawKind { FromMemory, Buffer, IndexedBuffer, IndexedFromMemory };
// Labels failure messages; the default branch covers IndexedFromMemory.
const char *KindName(DrawKind kind)
{
    switch (kind) {
    case DrawKind::FromMemory: return "from memory";
    case DrawKind::Buffer: return "buffer";
    case DrawKind::IndexedBuffer: return "indexed buffer";
    default: return "indexed from memory";
    }
}

// A grid of vertices of one vertex type and the indices of its triangles.
struct Mesh {
    // kGrid * kGrid vertices packed at layout.stride bytes each, with each field written at the
    // offset the layout gives.
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    // The 54 vertices the indices pick, copied in index order, for the non-indexed draws.
    std::vector<uint8_t> expanded; // the triangles' vertices one after another
};

// Builds the same bytes on every call for a given layout, so both device paths are fed identical
// input. It writes only the fields whose layout offset is 0 or more.
Mesh MakeMesh(const VertexLayout &layout)
{
    Mesh mesh;
    mesh.vertices.resize(size_t(kGrid * kGrid) * layout.stride);
    for (int gy = 0; gy < kGrid; ++gy)
        for (int gx = 0; gx < kGrid; ++gx) {
            uint8_t *v = mesh.vertices.data() + size_t(gy * kGrid + gx) * layout.stride;
            // With kGrid 4, fx and fy step through 0, 1/3, 2/3 and 1.
            const float fx = float(gx) / (kGrid - 1), fy = float(gy) / (kGrid - 1);
            // Screen layouts take x, y, z and rhw in pixels: x spans 10 to 150 and y spans 10 to
            // 110, inside the 160 x 120 frame.
            if (layout.screen) {
                const float p[4] = {10 + fx * 140, 10 + fy * 100, 0.5f, 1};
                std::memcpy(v, p, 16);
            } else {
                // Model-space grid 2.4 by 1.8 units; z rises to 0.3 at the far corner, so the
                // surface is not flat.
                const float p[3] = {-1.2f + 2.4f * fx, -0.9f + 1.8f * fy, 0.3f * fx * fy};
                std::memcpy(v, p, 12);
            }
            if (layout.normal >= 0) {
                // The normal leans away from the grid's centre and points along -z, then is
                // normalised; at corner (0,0) it is (-0.5, -0.5, -1) / sqrt(1.5), about (-0.41,
                // -0.41, -0.82).
                const float nx = fx - 0.5f, ny = fy - 0.5f, nz = -1.0f;
                const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
                const float n[3] = {nx / length, ny / length, nz / length};
                std::memcpy(v + layout.normal, n, 12);
            }
            if (layout.color >= 0) {
                // Red follows fx, green follows fy, blue is fixed at 0x60 and alpha is opaque; at
                // gx 1, 255 * 1/3 gives red 85 (0x55).
                const uint32_t argb = 0xFF000000u | uint32_t(255 * fx) << 16 | uint32_t(255 * fy) << 8 | 0x60u;
                std::memcpy(v + layout.color, &argb, 4);
            }
            if (layout.tex0 >= 0) {
                // Set 0 runs u from 0 to 2 and v from 0 to 1.
                const float uv[2] = {fx * 2, fy};
                std::memcpy(v + layout.tex0, uv, 8);
            }
            if (layout.tex1 >= 0) {
                // Set 1 swaps the axes and scales them differently from set 0, so reading the
                // wrong set changes the pixels.
                const float uv[2] = {fy, fx * 3};
                std::memcpy(v + layout.tex1, uv, 8);
            }
        }
    // Each cell has a as its top-left point, b its right neighbour, c the point one row on and d
    // the diagonal; cell (0,0) gives 0,4,5 and 0,5,1.
    for (int gy = 0; gy + 1 < kGrid; ++gy)
        for (int gx = 0; gx + 1 < kGrid; ++gx) {
            const uint16_t a = uint16_t(gy * kGrid + gx), b = uint16_t(a + 1), c = uint16_t(a + kGrid),
                           d = uint16_t(c + 1);
            for (uint16_t i : {a, c, d, a, d, b})
                mesh.indices.push_back(i);
        }
    // Copies each indexed vertex's stride bytes in order, so a plain triangle list of expanded
    // draws the same triangles as the indexed form.
    for (uint16_t i : mesh.indices)
        mesh.expanded.insert(mesh.expanded.end(), mesh.vertices.begin() + size_t(i) * layout.stride,
                             mesh.vertices.begin() + size_t(i + 1) * layout.stride);
    return mesh;
}

// Left-handed perspective in row-vector form: w takes z, and depth maps z = 0.1 to 0 and z = 100
// to 1 after the divide.
Matrix Perspective()
{
    Matrix m;
    // ys = 1 / tan(0.5) ≈ 1.83 gives a vertical field of 1 radian; xs = ys * 3 / 4 ≈ 1.37 matches
    // the 4:3 frame of 160 x 120.
    const float ys = 1.0f / std::tan(0.5f), xs = ys * 3 / 4, zn = 0.1f, zf = 100.0f;
    const float rows[4][4] = {{xs, 0, 0, 0}, {0, ys, 0, 0}, {0, 0, zf / (zf - zn), 1}, {0, 0, -zn * zf / (zf - zn), 0}};
    std::memcpy(m.m, rows, sizeof rows);
    return m;
}

// Holds one window and one display system per test; MakeDevice replaces the device and texture
// each time the path changes.
class GLBuffersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = MakeTestWindow(int(kWidth), int(kHeight), true);
        ASSERT_TRUE(window) << "no OpenGL window";
        system = CreateGLDisplaySystem(window.get());
        ASSERT_TRUE(system) << "no OpenGL context";
    }
    void TearDown() override
    {
        // Clears the variable so later tests get the default path, then releases the device before
        // the system that created it.
        unsetenv("QIM_GL_CLIENT_ARRAYS");
        device.reset();
        system.reset();
    }

    // Chooses the path through QIM_GL_CLIENT_ARRAYS before CreateDevice runs, then builds an 8 x 8
    // texture on the new device.
    void MakeDevice(bool clientArrays)
    {
        // The texture belongs to the old device, so it goes first, then the device.
        texture.reset();
        device.reset();
        if (clientArrays)
            setenv("QIM_GL_CLIENT_ARRAYS", "1", 1);
        else
            unsetenv("QIM_GL_CLIENT_ARRAYS");
        PresentParams params;
        params.backBufferWidth = kWidth;
        params.backBufferHeight = kHeight;
        params.deviceWindow = window.get();
        params.enableAutoDepthStencil = true;
        params.autoDepthStencilFormat = Format::D24S8;
        params.presentationInterval = PresentInterval::Immediate;
        ASSERT_EQ(system->CreateDevice(0, DeviceKind::Hal, window.get(), VertexProcessing::Hardware, params, device),
                  Result::Ok);
        ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, Format::A8R8G8B8, Pool::Managed, texture), Result::Ok);
        LockedRect rect;
        ASSERT_EQ(texture->LockRect(0, rect, nullptr, 0), Result::Ok);
        // Texels alternate white and 0xFF4080C0 by (x + y) parity, so any shift in texture
        // coordinates or texture set shows in the pixels; rows advance by pitch, not by 8 * 4.
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 8; ++x)
                reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(rect.bits) + y * uint32_t(rect.pitch))[x] =
                    (x + y) & 1 ? 0xFFFFFFFFu : 0xFF4080C0u;
        texture->UnlockRect(0);
    }

    // Sets the same state for both paths; lighting is on only when the layout has normals, and
    // stage 1 modulates with set 1 only for two-set layouts.
    void SetUpState(const VertexLayout &layout)
    {
        device->SetRenderState(RenderState::CullMode, uint32_t(CullMode::None));
        device->SetRenderState(RenderState::Lighting, layout.normal >= 0 ? 1 : 0);
        device->SetRenderState(RenderState::Ambient, 0xFF202020);
        Light light;
        light.diffuse = {1, 1, 1, 1};
        light.direction = {0.3f, -0.2f, 1};
        device->SetLight(0, light);
        device->LightEnable(0, true);
        Material material;
        material.diffuse = {0.9f, 0.7f, 0.5f, 1};
        material.ambient = {1, 1, 1, 1};
        device->SetMaterial(material);
        Matrix world;
        // Sets the world matrix's z translation to 3, moving the grid 3 units along z in front of
        // the viewer.
        world.m[3][2] = 3;
        device->SetTransform(TransformState::World, world);
        device->SetTransform(TransformState::Projection, Perspective());
        device->SetTexture(0, layout.tex0 >= 0 ? texture.get() : nullptr);
        if (layout.tex1 >= 0) {
            device->SetTexture(1, texture.get());
            device->SetTextureStageState(1, TextureStageState::ColorOp, uint32_t(TextureOp::Modulate));
            device->SetTextureStageState(1, TextureStageState::TexCoordIndex, 1);
        }
        device->SetFVF(layout.format);
    }

    // Clears to black with depth 1.0, draws the grid one way and returns the read-back frame.
    CImage Draw(const VertexLayout &layout, DrawKind kind)
    {
        const Mesh mesh = MakeMesh(layout);
        device->Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        SetUpState(layout);
        // 54 indices give 18 triangles.
        const uint32_t triangles = uint32_t(mesh.indices.size() / 3);
        std::unique_ptr<CDeviceVertexBuffer> vb;
        std::unique_ptr<CDeviceIndexBuffer> ib;
        void *data = nullptr;
        switch (kind) {
        // Draws the 54 expanded vertices straight from memory.
        case DrawKind::FromMemory:
            EXPECT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleList, triangles, mesh.expanded.data(), layout.stride),
                      Result::Ok);
            break;
        // Buffer sized to the expanded bytes; Lock(0, 0) maps all of it.
        case DrawKind::Buffer:
            EXPECT_EQ(device->CreateVertexBuffer(uint32_t(mesh.expanded.size()), 0, layout.format, Pool::Managed, vb),
                      Result::Ok);
            vb->Lock(0, 0, data, 0);
            std::memcpy(data, mesh.expanded.data(), mesh.expanded.size());
            vb->Unlock();
            device->SetStreamSource(0, vb.get(), 0, layout.stride);
            EXPECT_EQ(device->DrawPrimitive(PrimitiveType::TriangleList, 0, triangles), Result::Ok);
            break;
        case DrawKind::IndexedBuffer: {
            // Two vertices of padding in front, reached through the base vertex.
            const uint32_t pad = 2 * layout.stride;
            EXPECT_EQ(device->CreateVertexBuffer(uint32_t(mesh.vertices.size()) + pad, 0, layout.format, Pool::Managed, vb),
                      Result::Ok);
            vb->Lock(pad, 0, data, 0);
            std::memcpy(data, mesh.vertices.data(), mesh.vertices.size());
            vb->Unlock();
            // 54 indices of 2 bytes each, so 108 bytes.
            EXPECT_EQ(device->CreateIndexBuffer(uint32_t(mesh.indices.size() * 2), 0, IndexFormat::Index16, Pool::Managed,
                                                ib),
                      Result::Ok);
            ib->Lock(0, 0, data, 0);
            std::memcpy(data, mesh.indices.data(), mesh.indices.size() * 2);
            ib->Unlock();
            device->SetStreamSource(0, vb.get(), 0, layout.stride);
            device->SetIndices(ib.get());
            // Base vertex 2 is added to every index, so index 0 reads the first grid vertex after
            // the padding; 16 vertices and 18 triangles follow.
            EXPECT_EQ(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 2, 2, kGrid * kGrid, 0, triangles),
                      Result::Ok);
            break;
        }
        case DrawKind::IndexedFromMemory:
            // Indexed draw with indices and vertices both in memory, starting at vertex 0 across
            // 16 vertices.
            EXPECT_EQ(device->DrawIndexedPrimitiveUP(PrimitiveType::TriangleList, 0, kGrid * kGrid, triangles,
                                                     mesh.indices.data(), IndexFormat::Index16, mesh.vertices.data(),
                                                     layout.stride),
                      Result::Ok);
            break;
        }
        // Unbinds and disables stage 1, so a later layout without a second set does not still
        // modulate with the checkerboard.
        device->SetTexture(1, nullptr);
        device->SetTextureStageState(1, TextureStageState::ColorOp, uint32_t(TextureOp::Disable));
        device->EndScene();
        CImage frame;
        EXPECT_EQ(device->ReadBackBuffer(frame), Result::Ok);
        return frame;
    }

    std::unique_ptr<CNativeWindow> window;
    std::unique_ptr<CDisplaySystem> system;
    std::unique_ptr<CDisplayDevice> device;
    std::unique_ptr<CDeviceTexture> texture;
};

// Ten vertex types times four kinds make 40 frames per path.
const int32_t kVertexTypes[] = {VERTEX_COLOR,           VERTEX_COLOR_TEX1,       VERTEX_COLOR_TEX2,
                                VERTEX_TEX1,            VERTEX_TEX2,             VERTEX_NORMAL_COLOR,
                                VERTEX_NORMAL_TEX1,     VERTEX_NORMAL_COLOR_TEX1, VERTEX_SCREEN_COLOR,
                                VERTEX_SCREEN_COLOR_TEX1};
const DrawKind kKinds[] = {DrawKind::FromMemory, DrawKind::Buffer, DrawKind::IndexedBuffer, DrawKind::IndexedFromMemory};

// Counts pixels whose RGB is not zero, ignoring alpha; against the black clear, this counts the
// pixels a draw coloured.
size_t Lit(const CImage &image)
{
    size_t lit = 0;
    for (uint32_t pixel : image.Pixels())
        lit += (pixel & 0xFFFFFF) != 0;
    return lit;
}

} // namespace

// Renders all 40 frames on the client-array path first, then renders them again on the buffer path
// in the same order, so reference[i] pairs with the same type and kind.
TEST_F(GLBuffersTest, EveryVertexTypeDrawsTheSamePixelsAsTheClientArrayPath)
{
    std::vector<CImage> reference;
    MakeDevice(true);
    for (int32_t type : kVertexTypes)
        for (DrawKind kind : kKinds)
            reference.push_back(Draw(*FindVertexLayout(type), kind));
    MakeDevice(false);
    size_t i = 0;
    for (int32_t type : kVertexTypes)
        for (DrawKind kind : kKinds) {
            const CImage image = Draw(*FindVertexLayout(type), kind);
            const CImage &old = reference[i++];
            // Requiring more than an eighth of the frame to be lit keeps two blank frames from
            // passing as equal.
            EXPECT_GT(Lit(image), size_t(kWidth * kHeight / 8)) << type << " " << KindName(kind) << ": draws";
            ASSERT_EQ(image.Pixels().size(), old.Pixels().size());
            size_t differ = 0;
            for (size_t p = 0; p < image.Pixels().size(); ++p)
                differ += image.Pixels()[p] != old.Pixels()[p];
            // Every pixel must match exactly.
            EXPECT_EQ(differ, 0u) << "vertex type " << type << ", " << KindName(kind);
        }
}

// Draws one static buffer and one memory draw of the same vertices for 50 frames, then checks the
// upload counters.
TEST_F(GLBuffersTest, StaticBuffersUploadOnceAndMemoryDrawsStreamWithoutNewStorage)
{
    MakeDevice(false);
    const VertexLayout &layout = *FindVertexLayout(VERTEX_COLOR);
    const Mesh mesh = MakeMesh(layout);
    std::unique_ptr<CDeviceVertexBuffer> vb;
    ASSERT_EQ(device->CreateVertexBuffer(uint32_t(mesh.expanded.size()), 0, layout.format, Pool::Managed, vb),
              Result::Ok);
    void *data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, data, 0), Result::Ok);
    std::memcpy(data, mesh.expanded.data(), mesh.expanded.size());
    vb->Unlock();
    const uint32_t triangles = uint32_t(mesh.indices.size() / 3);
    constexpr uint32_t kFrames = 50;
    for (uint32_t frame = 0; frame < kFrames; ++frame) {
        device->BeginScene();
        SetUpState(layout);
        device->SetStreamSource(0, vb.get(), 0, layout.stride);
        ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleList, 0, triangles), Result::Ok);
        ASSERT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleList, triangles, mesh.expanded.data(), layout.stride),
                  Result::Ok);
        device->EndScene();
        device->Present();
    }
    // The static buffer is uploaded once, however many frames draw it.
    EXPECT_EQ(vb->GetUploadCount(), 1u);
    const StreamCounters counters = device->GetStreamCounters();
    // Each memory draw streams once, carrying exactly the expanded bytes, and all 50 streams share
    // the storage allocated once.
    EXPECT_EQ(counters.uploads, kFrames);
    EXPECT_EQ(counters.bytes, uint64_t(kFrames) * mesh.expanded.size());
    EXPECT_EQ(counters.allocations, 1u);
}

// Runs on both paths, which must give the same results for an index past the given vertex range.
TEST_F(GLBuffersTest, IndicesOutsideTheGivenVerticesDrawNothingInEitherPath)
{
    const VertexLayout &layout = *FindVertexLayout(VERTEX_COLOR);
    const Mesh mesh = MakeMesh(layout);
    for (bool clientArrays : {true, false}) {
        MakeDevice(clientArrays);
        std::unique_ptr<CDeviceVertexBuffer> vb;
        std::unique_ptr<CDeviceIndexBuffer> ib;
        void *data = nullptr;
        ASSERT_EQ(device->CreateVertexBuffer(uint32_t(mesh.vertices.size()), 0, layout.format, Pool::Managed, vb),
                  Result::Ok);
        vb->Lock(0, 0, data, 0);
        std::memcpy(data, mesh.vertices.data(), mesh.vertices.size());
        vb->Unlock();
        // The buffer's last triangle reaches far past the vertices; the others stay inside.
        std::vector<uint16_t> indices = mesh.indices;
        // The last index becomes 11 → 60000, far beyond the 16 vertices; the last triangle was 10,
        // 15, 11.
        indices.back() = 60000;
        ASSERT_EQ(device->CreateIndexBuffer(uint32_t(indices.size() * 2), 0, IndexFormat::Index16, Pool::Managed, ib),
                  Result::Ok);
        ib->Lock(0, 0, data, 0);
        std::memcpy(data, indices.data(), indices.size() * 2);
        ib->Unlock();
        device->BeginScene();
        SetUpState(layout);
        device->SetStreamSource(0, vb.get(), 0, layout.stride);
        device->SetIndices(ib.get());
        const uint32_t triangles = uint32_t(indices.size() / 3);
        // The first 17 triangles use indices up to 15, so this draw stays inside the range.
        EXPECT_EQ(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, kGrid * kGrid, 0, triangles - 1),
                  Result::Ok)
            << clientArrays;
        // Including the 18th triangle reaches index 60000 and is rejected.
        EXPECT_EQ(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, kGrid * kGrid, 0, triangles),
                  Result::InvalidCall)
            << clientArrays;
        // With base vertex 1, the 17th triangle (10, 14, 15) reaches 15 + 1 = 16, one past the
        // last of the 16 vertices.
        EXPECT_EQ(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 1, 0, kGrid * kGrid, 0, triangles - 1),
                  Result::InvalidCall)
            << clientArrays << ": the base vertex pushes the last vertex out";
        device->EndScene();
    }
}
