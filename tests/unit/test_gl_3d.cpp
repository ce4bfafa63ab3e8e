// Pixel tests of the OpenGL device's 3D pipeline: transforms, lighting, textures, culling, depth
// and frame sets, seen through a camera.
#include "display_test_support.h"
#include "foundation/qim_entity.h"
#include "foundation/qim_matrix.h"
#include "frame/qim_graphics_card.h"
#include "frame/qim_texture.h"
#include "geometry/qim_shader.h"
#include "geometry_test_support.h"
#include "test_support.h"
#include "world3d/qim_animframes.h"
#include "world3d/qim_generators.h"
#include "world3d/qim_shape_reader.h"

#include <gtest/gtest.h>

using namespace qim::platform;

namespace {

uint32_t Brightness(uint32_t argb) { return Red(argb) + Green(argb) + Blue(argb); }

using GL3DTest = GLWorldTest;

// A cube from -1 to 1 with its own four vertices per face, every face clockwise seen from outside.
struct Face {
    CVector3 corners[4]; // bottom-left, top-left, top-right, bottom-right seen from outside
    CVector3 normal;
};
const Face kFaces[6] = {
    {{{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}}, {0, 0, -1}},
    {{{1, -1, 1}, {1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}}, {0, 0, 1}},
    {{{-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}}, {-1, 0, 0}},
    {{{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}}, {1, 0, 0}},
    {{{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}}, {0, 1, 0}},
    {{{-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}}, {0, -1, 0}},
};

std::unique_ptr<CMeshFrame> Cube(CWorldBase *world, int32_t vertexType, const uint32_t colours[6])
{
    auto frame = std::make_unique<CMeshFrame>(world);
    std::unique_ptr<CVBuffer> vertices = MakeVertexBuffer(world, false, vertexType, 24);
    vertices->Lock();
    for (int f = 0; f < 6; ++f)
        for (int k = 0; k < 4; ++k) {
            const int v = f * 4 + k;
            vertices->SetPosition(v, kFaces[f].corners[k]);
            vertices->SetNormal(v, kFaces[f].normal);
            vertices->SetColor(v, colours[f]);
            vertices->SetTexCoord(v, {k >= 2 ? 1.0f : 0.0f, k == 1 || k == 2 ? 0.0f : 1.0f});
        }
    vertices->Unlock();
    frame->AddVertexBuffer(std::move(vertices));
    std::unique_ptr<CIBuffer> indices = MakeIndexBuffer(world, false, 36);
    indices->Lock();
    for (int f = 0; f < 6; ++f) {
        const uint32_t base = uint32_t(f * 4);
        const uint32_t order[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
        for (int i = 0; i < 6; ++i)
            indices->SetIndex(f * 6 + i, order[i]);
    }
    indices->Unlock();
    indices->SetVertexBuffer(frame->GetVertexBuffer(0));
    auto subset = std::make_unique<CSubset>(world, 0);
    subset->SetIndexBuffer(std::move(indices));
    subset->SetVertexBufferIndex(0);
    subset->SetPrimitiveType(PRIMITIVE_TRIANGLE_LIST);
    subset->SetShading(SHADING_GOURAUD);
    frame->AddSubset(std::move(subset));
    return frame;
}

} // namespace

TEST_F(GL3DTest, LitTexturedBoxIsBrighterOnTheLitSide)
{
    const uint32_t white[6] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    std::unique_ptr<CMeshFrame> box = Cube(world.get(), VERTEX_NORMAL_TEX1, white);
    CTexture texture(world.get(), 8, 8);
    texture.FillRect(Rect{0, 0, 8, 8}, 0xFF40C040);
    CMaterial *material = box->GetSubset(0)->GetMaterial();
    material->SetColorTexture(&texture);
    material->SetAmbient(1, 1, 1);
    material->SetSpecular(0, 0, 0);

    // Seen from front-left: the -x face on the left of the picture, the -z face on the right.
    BeginView({-4, 0, -4}, {0, 0, 0});
    device->SetRenderState(RenderState::Lighting, 1);
    device->SetRenderState(RenderState::Ambient, 0x00202020);
    Light light;
    light.type = LightType::Directional;
    light.diffuse = {1, 1, 1, 0};
    light.direction = {1, 0, 0}; // travelling along +x: it falls on the -x face only
    device->SetLight(0, light);
    device->LightEnable(0, true);
    box->Draw();
    const CImage frame = EndView();

    const uint32_t lit = frame.At(320, 300), unlit = frame.At(480, 300);
    EXPECT_GT(Brightness(lit), Brightness(unlit) + 200) << std::hex << lit << " vs " << unlit;
    EXPECT_GT(Brightness(unlit), 0u) << "the ambient light reaches the unlit side";
    // The texture's green shows on both sides.
    EXPECT_GT(Green(lit), Red(lit));
    EXPECT_GT(Green(unlit), Red(unlit));
    EXPECT_EQ(frame.At(5, 5), 0xFF000000u) << "around the box";
    // A light switched off leaves only the ambient part.
    BeginView({-4, 0, -4}, {0, 0, 0});
    device->SetRenderState(RenderState::Lighting, 1);
    device->SetRenderState(RenderState::Ambient, 0x00202020);
    device->LightEnable(0, false);
    box->Draw();
    const CImage dark = EndView();
    EXPECT_LT(Brightness(dark.At(320, 300)), Brightness(lit) / 2);
}

class GL3DLightTest : public GLWorldTest {
protected:
    // Seen from front-left with one white light travelling along +x (it falls on what faces -x):
    // the left of the picture is lit, the right only by the ambient light.
    CImage DrawUnderTheLight(CMeshFrame &frame)
    {
        BeginView({-4, 0, -4}, {0, 0, 0});
        device->SetRenderState(RenderState::Lighting, 1);
        device->SetRenderState(RenderState::Ambient, 0x00202020);
        Light light;
        light.type = LightType::Directional;
        light.diffuse = {1, 1, 1, 0};
        light.ambient = {0.3f, 0.3f, 0.3f, 1};
        light.direction = {1, 0, 0};
        device->SetLight(0, light);
        device->LightEnable(0, true);
        frame.Draw();
        return EndView();
    }
};

TEST_F(GL3DLightTest, ScriptedPrimitivesAreShadedByTheSceneLight)
{
    // A scene script's primitives once glowed in one flat colour whatever the light: their
    // vertices had no normals.
    // A sphere's and a cylinder's first size is their radius.
    const struct {
        const char *kind, *size;
    } shapes[] = {{"box", "2,2,2"}, {"sphere", "1.2,1.2,1.2"}, {"cylinder", "1.2,2,0"}};
    for (const auto &[kind, size] : shapes) {
        CEntity entity("thing", "shape");
        entity.AddProperty("primitive", CString(kind));
        entity.AddProperty("size", CString(size));
        entity.AddProperty("colour", CString("0.6,0.4,0.2"));
        std::unique_ptr<CShape> shape = ReadShape(world.get(), entity, nullptr);
        ASSERT_TRUE(shape->HasMesh()) << kind;
        CMeshFrame *frame = static_cast<CAnimFrames *>(shape->GetMesh())->GetFrame(0);
        const CImage picture = DrawUnderTheLight(*frame);
        const uint32_t lit = picture.At(330, 300), shaded = picture.At(470, 300);
        EXPECT_GT(Brightness(lit), Brightness(shaded) + 150) << kind << std::hex << " " << lit << " vs " << shaded;
        EXPECT_GT(Brightness(shaded), 30u) << kind << ": the ambient light reaches the far side";
        EXPECT_GT(Red(lit), Blue(lit)) << kind << ": the shape's own colour";
        EXPECT_EQ(picture.At(5, 5), 0xFF000000u) << kind;
    }
}

TEST_F(GL3DLightTest, PixelShaderReceivesTheColourTheLightsGive)
{
    // A pixel shader that passes its colour input on shows what the fixed function shows: the
    // vertex half that stands in for a missing vertex shader lights the vertices too.
    const uint32_t white[6] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    std::unique_ptr<CMeshFrame> box = Cube(world.get(), VERTEX_NORMAL_COLOR, white);
    CMaterial *material = box->GetSubset(0)->GetMaterial();
    material->SetAmbient(1, 1, 1);
    material->SetSpecular(0, 0, 0);
    const CImage fixed = DrawUnderTheLight(*box);

    TempDir dir;
    WriteFile(dir.Path("pass.psh"), "ps_2_0\ndcl v0\nmov oC0, v0\n");
    material->SetPixelShader(std::make_unique<CPixelShader>(world.get(), dir.Path("pass.psh")));
    ASSERT_NE(material->GetPixelShader()->GetDeviceShader(), nullptr);
    const CImage shaded = DrawUnderTheLight(*box);

    for (const int x : {330, 470}) {
        const uint32_t a = fixed.At(x, 300), b = shaded.At(x, 300);
        for (const int shift : {0, 8, 16})
            EXPECT_NEAR(int((a >> shift) & 0xFF), int((b >> shift) & 0xFF), 3)
                << "at x " << x << std::hex << ": " << a << " vs " << b;
    }
    EXPECT_GT(Brightness(shaded.At(330, 300)), Brightness(shaded.At(470, 300)) + 150) << "the shading shows";
}

TEST_F(GL3DTest, EachCullChoiceCullsTheExpectedFaces)
{
    // Front (-z) red, back (+z) blue, the sides grey.
    const uint32_t colours[6] = {0xFFFF0000, 0xFF0000FF, 0xFF808080, 0xFF808080, 0xFF808080, 0xFF808080};
    std::unique_ptr<CMeshFrame> cube = Cube(world.get(), VERTEX_COLOR, colours);
    const struct {
        uint8_t cull;
        uint32_t centre;
        const char *why;
    } cases[] = {
        {CULL_CCW, 0xFFFF0000, "counter-clockwise culling keeps the outside: the near face"},
        {CULL_CW, 0xFF0000FF, "clockwise culling keeps the inside: the far face seen through"},
        {CULL_NONE, 0xFFFF0000, "no culling: the near face hides the far one"},
    };
    for (const auto &c : cases) {
        cube->SetCull(c.cull);
        BeginView({0, 0, -5}, {0, 0, 0});
        cube->Draw();
        const CImage frame = EndView();
        EXPECT_EQ(frame.At(400, 300), c.centre) << c.why;
        EXPECT_EQ(frame.At(5, 5), 0xFF000000u) << c.why;
    }
    // A cube seen from above, culled counter-clockwise, shows its grey top at the centre, and
    // the world transform moves it.
    cube->SetCull(CULL_CCW);
    BeginView({0, 5, 0.01f}, {0, 0, 0});
    device->SetTransform(TransformState::World, CMatrix::Translation(0, 0, 0));
    cube->Draw();
    EXPECT_EQ(EndView().At(400, 300), 0xFF808080u);
}

TEST_F(GL3DTest, UpIsUpAndRightIsRight)
{
    // A red square above and to the right of the view's centre lands in the upper right.
    std::unique_ptr<CMeshFrame> square = ColouredSquare(world.get(), 0.5f, 0.5f, 1.5f, 1.5f, 0, 0xFFFF0000);
    BeginView({0, 0, -5}, {0, 0, 0});
    square->Draw();
    const CImage frame = EndView();
    EXPECT_EQ(frame.At(500, 200), 0xFFFF0000u);
    EXPECT_EQ(frame.At(300, 400), 0xFF000000u);
    EXPECT_EQ(frame.At(300, 200), 0xFF000000u);
    EXPECT_EQ(frame.At(500, 400), 0xFF000000u);
}

TEST_F(GL3DTest, DepthTestHidesTheFarObject)
{
    std::unique_ptr<CMeshFrame> nearSquare = ColouredSquare(world.get(), -1, -1, 1, 1, 0, 0xFF00FF00);
    std::unique_ptr<CMeshFrame> farSquare = ColouredSquare(world.get(), -4, -4, 4, 4, 5, 0xFFFF0000);
    for (bool depth : {true, false}) {
        BeginView({0, 0, -5}, {0, 0, 0});
        device->SetRenderState(RenderState::ZEnable, depth ? 1 : 0);
        nearSquare->Draw();
        farSquare->Draw();
        const CImage frame = EndView();
        EXPECT_EQ(frame.At(400, 300), depth ? 0xFF00FF00u : 0xFFFF0000u) << (depth ? "depth on" : "depth off");
        EXPECT_EQ(frame.At(400, 100), 0xFFFF0000u) << "the far square around the near one";
    }
}

TEST_F(GL3DTest, FrameSetSteppingThroughItsEventChangesThePicture)
{
    auto set = std::make_unique<CAnimFrames>(world.get());
    set->AddFrame(ColouredSquare(world.get(), -2, -0.5f, -1, 0.5f, 0, 0xFF00FF00)); // left
    set->AddFrame(ColouredSquare(world.get(), 1, -0.5f, 2, 0.5f, 0, 0xFF00FF00));   // right
    // Square frames keep their vertices in the subset; interpolation needs frame-level buffers.
    for (int f = 0; f < 2; ++f) {
        CMeshFrame *frame = set->GetFrame(f);
        CSubset *subset = frame->GetSubset(0);
        frame->AddVertexBuffer(subset->GetVertexBuffer()->Clone());
        subset->SetVertexBuffer(frame->GetVertexBuffer(0));
        subset->SetVertexBufferIndex(0);
    }
    auto event = std::make_unique<CMeshEvent>("sway");
    event->AddFrame(set->GetFrame(0), 0);
    event->AddFrame(set->GetFrame(1), 1);
    set->AddEvent(std::move(event));
    set->Prepare();
    world->dt = 0.25f;

    const int leftX = 400 - 170, rightX = 400 + 170;
    std::vector<std::pair<bool, bool>> seen;
    for (int step = 0; step < 4; ++step) {
        set->Update();
        BeginView({0, 0, -5}, {0, 0, 0});
        set->Render();
        const CImage frame = EndView();
        seen.emplace_back(frame.At(leftX, 300) == 0xFF00FF00u, frame.At(rightX, 300) == 0xFF00FF00u);
    }
    // The first step moves on to frame 1; then back and forth.
    const std::vector<std::pair<bool, bool>> expected = {{false, true}, {true, false}, {false, true}, {true, false}};
    EXPECT_EQ(seen, expected);
}

TEST_F(GL3DTest, GeneratedSphereDrawsThroughIndicesAndPointsDrawToo)
{
    auto sphere = CreateSphere(world.get(), 1, 12, 16, 0xFF2080FF, true, DRAW_SOLID, CULL_CCW, SHADING_GOURAUD);
    BeginView({0, 0, -5}, {0, 0, 0});
    sphere->Render();
    CImage frame = EndView();
    EXPECT_EQ(frame.At(400, 300), 0xFF2080FFu);
    EXPECT_EQ(frame.At(400, 140), 0xFF000000u);

    auto points = CreatePointSet(world.get(), {{0, 0, 0}}, 0xFFFFFF00);
    BeginView({0, 0, -5}, {0, 0, 0});
    device->SetRenderState(RenderState::PointSize, 0x40A00000); // 5.0
    points->Render();
    frame = EndView();
    EXPECT_EQ(frame.At(400, 300), 0xFFFFFF00u);
}

TEST_F(GL3DTest, LightMapOnStageOneModulatesTheColourTexture)
{
    // A quad with two texture sets: the colour texture (white) on set 0, the light map (half
    // grey) on set 1; the picture shows their product.
    auto frame = std::make_unique<CMeshFrame>(world.get());
    auto subset = std::make_unique<CSubset>(world.get(), 0);
    std::unique_ptr<CVBuffer> vertices = MakeVertexBuffer(world.get(), true, VERTEX_COLOR_TEX2, 4);
    vertices->Lock();
    const CVector3 p[4] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
    for (int i = 0; i < 4; ++i) {
        vertices->SetPosition(i, p[i]);
        vertices->SetColor(i, 0xFFFFFFFF);
        vertices->SetTexCoord(i, {0.5f, 0.5f}, 0);
        vertices->SetTexCoord(i, {0.5f, 0.5f}, 1);
    }
    vertices->Unlock();
    std::unique_ptr<CIBuffer> indices = MakeIndexBuffer(world.get(), true, 6);
    indices->Lock();
    const uint32_t order[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
        indices->SetIndex(i, order[i]);
    indices->Unlock();
    indices->SetVertexBuffer(vertices.get());
    subset->SetIndexBuffer(std::move(indices));
    subset->SetVertexBufferOwned(std::move(vertices));
    subset->SetPrimitiveType(PRIMITIVE_TRIANGLE_LIST);
    CTexture colour(world.get(), 8, 8), lightMap(world.get(), 8, 8);
    colour.FillRect(Rect{0, 0, 8, 8}, 0xFFFF8040);
    lightMap.FillRect(Rect{0, 0, 8, 8}, 0xFF808080);
    subset->GetMaterial()->SetColorTexture(&colour);
    subset->GetMaterial()->SetDiffuseTexture(&lightMap);
    frame->AddSubset(std::move(subset));

    BeginView({0, 0, -5}, {0, 0, 0});
    frame->Draw();
    const uint32_t both = EndView().At(400, 300);
    EXPECT_NEAR(int(Red(both)), 0x80, 2);
    EXPECT_NEAR(int(Green(both)), 0x40, 2);
    EXPECT_NEAR(int(Blue(both)), 0x20, 2);

    frame->GetSubset(0)->GetMaterial()->SetDiffuseTexture(nullptr);
    BeginView({0, 0, -5}, {0, 0, 0});
    frame->Draw();
    EXPECT_EQ(EndView().At(400, 300), 0xFFFF8040u) << "the colour texture alone";
}

TEST_F(GL3DTest, UntexturedVertexColourWithoutAlphaStillDrawsUnderAnAlphaTest)
{
    // LightWave surfaces give vertex colours with alpha 0; the sprites leave an alpha test on.
    std::unique_ptr<CMeshFrame> square = ColouredSquare(world.get(), -1, -1, 1, 1, 0, 0x00FF0000);
    auto alphaTest = [this] {
        device->SetRenderState(RenderState::AlphaTestEnable, 1);
        device->SetRenderState(RenderState::AlphaRef, 0);
        device->SetRenderState(RenderState::AlphaFunc, uint32_t(CompareFunc::Greater));
    };
    BeginView({0, 0, -5}, {0, 0, 0});
    alphaTest();
    square->Draw();
    EXPECT_EQ(EndView().At(400, 300), 0xFFFF0000u);

    // A transparent texel is still cut away.
    CTexture clear(world.get(), 8, 8);
    clear.FillRect(Rect{0, 0, 8, 8}, 0x00FFFFFF);
    square->GetSubset(0)->GetMaterial()->SetColorTexture(&clear);
    BeginView({0, 0, -5}, {0, 0, 0});
    alphaTest();
    square->Draw();
    EXPECT_EQ(EndView().At(400, 300), 0xFF000000u);
    square->GetSubset(0)->GetMaterial()->SetColorTexture(nullptr);
}
