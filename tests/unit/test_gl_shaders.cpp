// Pixel tests of shaders on the OpenGL device: a pixel shader alone (fixed-function vertices), a
// vertex shader alone (fixed-function pixels), both together, and texture sampling.
#include "display_test_support.h"
#include "foundation/qim_matrix.h"
#include "frame/qim_graphics_card.h"
#include "frame/qim_texture.h"
#include "geometry/qim_meshframe.h"
#include "geometry/qim_shader.h"
#include "geometry_test_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace qim::platform;

namespace {

// Passes the colour on; moves every vertex by c20 first, in world space.
const char *const kOffsetVertex = "vs_1_1\n"
                                  "dcl_position v0\n"
                                  "dcl_color v1\n"
                                  "add r0, v0, c20\n"
                                  "m4x4 r1, r0, c0\n"
                                  "m4x4 r2, r1, c4\n"
                                  "m4x4 oPos, r2, c8\n"
                                  "mov oD0, v1\n";
const char *const kBluePixel = "ps_1_1\n"
                               "def c0, 0, 0, 1, 1\n"
                               "mov r0, c0\n";
const char *const kTexturePixel = "ps_2_0\n"
                                  "dcl t0.xy\n"
                                  "dcl_2d s0\n"
                                  "texld r0, t0, s0\n"
                                  "mov oC0, r0\n";

class GLShaderTest : public GLWorldTest {
protected:
    std::string Write(const std::string &name, const char *text)
    {
        WriteFile(dir.Path(name), text);
        return dir.Path(name);
    }

    // A square from -half to half at depth z in one colour, texture coordinates 0..1.
    std::unique_ptr<CMeshFrame> Square(uint32_t colour, float half = 0.5f, float z = 0.0f)
    {
        auto frame = std::make_unique<CMeshFrame>(world.get());
        auto subset = std::make_unique<CSubset>(world.get(), 0);
        std::unique_ptr<CVBuffer> vertices = MakeVertexBuffer(world.get(), false, VERTEX_COLOR_TEX1, 6);
        vertices->Lock();
        const CVector3 p[6] = {{-half, -half, z}, {-half, half, z}, {half, half, z},
                               {-half, -half, z}, {half, half, z},  {half, -half, z}};
        for (int i = 0; i < 6; ++i) {
            vertices->SetPosition(i, p[i]);
            vertices->SetColor(i, colour);
            vertices->SetTexCoord(i, {p[i].x > 0 ? 1.0f : 0.0f, p[i].y > 0 ? 0.0f : 1.0f});
        }
        vertices->Unlock();
        subset->SetVertexBufferOwned(std::move(vertices));
        subset->SetPrimitiveType(PRIMITIVE_TRIANGLE_LIST);
        frame->AddSubset(std::move(subset));
        return frame;
    }

    TempDir dir;
};

TEST_F(GLShaderTest, PixelShaderWithAConstantColourColoursItsSubsetOnly)
{
    std::unique_ptr<CMeshFrame> shaded = Square(0xFFFF0000);
    shaded->GetSubset(0)->GetMaterial()->SetPixelShader(
        std::make_unique<CPixelShader>(world.get(), Write("blue.psh", kBluePixel)));
    ASSERT_NE(shaded->GetSubset(0)->GetMaterial()->GetPixelShader()->GetDeviceShader(), nullptr);
    std::unique_ptr<CMeshFrame> plain = Square(0xFF00FF00);

    BeginView();
    shaded->Draw();
    const CImage first = EndView();
    EXPECT_EQ(first.At(400, 300), 0xFF0000FFu) << "the shader's colour, not the vertex colour";
    EXPECT_EQ(first.At(100, 100), 0xFF000000u) << "only where the subset lies";

    // The next subset without shaders draws with the fixed function again.
    BeginView();
    plain->Draw();
    EXPECT_EQ(EndView().At(400, 300), 0xFF00FF00u);
}

TEST_F(GLShaderTest, VertexShaderThatOffsetsPositionsMovesTheTriangles)
{
    std::unique_ptr<CMeshFrame> square = Square(0xFFFFFF00);
    BeginView();
    square->Draw();
    const CImage fixed = EndView();
    ASSERT_EQ(fixed.At(400, 300), 0xFFFFFF00u);

    auto shader = std::make_unique<CVertexShader>(world.get(), Write("offset.vsh", kOffsetVertex));
    ASSERT_NE(shader->GetDeviceShader(), nullptr);
    square->GetSubset(0)->GetMaterial()->SetVertexShader(std::move(shader));
    // One unit right and one up: the square leaves the centre for the upper right.
    const float offset[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    device->GetDevice()->SetVertexShaderConstantF(20, offset, 1);
    BeginView();
    square->Draw();
    const CImage moved = EndView();
    EXPECT_EQ(moved.At(400, 300), 0xFF000000u) << "the centre is empty";
    // (1, 1, 0) seen from 5 units away with a 45 degree view: about 145 pixels right and up.
    EXPECT_EQ(moved.At(545, 155), 0xFFFFFF00u) << "the vertex colour through the fixed-function pixels";
    EXPECT_EQ(moved.At(255, 445), 0xFF000000u);
}

TEST_F(GLShaderTest, VertexAndPixelShaderTogetherAndAfterThemTheFixedFunction)
{
    std::unique_ptr<CMeshFrame> square = Square(0xFFFFFF00);
    CMaterial *material = square->GetSubset(0)->GetMaterial();
    material->SetVertexShader(std::make_unique<CVertexShader>(world.get(), Write("offset.vsh", kOffsetVertex)));
    material->SetPixelShader(std::make_unique<CPixelShader>(world.get(), Write("blue.psh", kBluePixel)));
    const float offset[4] = {-1.0f, 0.0f, 0.0f, 0.0f};
    device->GetDevice()->SetVertexShaderConstantF(20, offset, 1);
    std::unique_ptr<CMeshFrame> plain = Square(0xFFFF0000);
    BeginView();
    square->Draw();
    plain->Draw();
    const CImage frame = EndView();
    EXPECT_EQ(frame.At(255, 300), 0xFF0000FFu) << "moved left and blue";
    EXPECT_EQ(frame.At(400, 300), 0xFFFF0000u) << "the plain square where it is, in its own colour";
}

TEST_F(GLShaderTest, ShadedDepthsMeetFixedFunctionDepths)
{
    // Depth from a vertex shader lands where the fixed function puts it: the shaded square in
    // front hides a farther plain one drawn after it, and a nearer plain one hides it.
    std::unique_ptr<CMeshFrame> shaded = Square(0xFFFFFF00);
    shaded->GetSubset(0)->GetMaterial()->SetVertexShader(
        std::make_unique<CVertexShader>(world.get(), Write("offset.vsh", kOffsetVertex)));
    const float none[4] = {0, 0, 0, 0};
    device->GetDevice()->SetVertexShaderConstantF(20, none, 1);
    std::unique_ptr<CMeshFrame> farther = Square(0xFFFF0000, 2.0f, 2.0f);
    std::unique_ptr<CMeshFrame> nearer = Square(0xFF00FF00, 0.2f, -1.0f);
    BeginView();
    shaded->Draw();
    farther->Draw();
    const CImage behind = EndView();
    EXPECT_EQ(behind.At(400, 300), 0xFFFFFF00u);
    EXPECT_EQ(behind.At(400, 100), 0xFFFF0000u);
    BeginView();
    shaded->Draw();
    nearer->Draw();
    EXPECT_EQ(EndView().At(400, 300), 0xFF00FF00u);
}

TEST_F(GLShaderTest, VertexShaderAloneDrawsUnderTheSpritesAlphaTestWhateverStageZeroHeld)
{
    // Sprites leave an alpha test on and their texture on stage 0; vertex colours may carry alpha
    // 0. A vertex shader's square still shows its vertex colour, as the fixed function's would.
    std::unique_ptr<CMeshFrame> square = Square(0x00FFFF00);
    square->GetSubset(0)->GetMaterial()->SetVertexShader(
        std::make_unique<CVertexShader>(world.get(), Write("offset.vsh", kOffsetVertex)));
    const float none[4] = {0, 0, 0, 0};
    device->GetDevice()->SetVertexShaderConstantF(20, none, 1);
    CTexture clear(world.get(), 8, 8);
    clear.FillRect(Rect{0, 0, 8, 8}, 0x00000000);
    BeginView();
    device->SetRenderState(RenderState::AlphaTestEnable, 1);
    device->SetRenderState(RenderState::AlphaRef, 0);
    device->SetRenderState(RenderState::AlphaFunc, uint32_t(CompareFunc::Greater));
    device->SetTexture(0, clear.GetD3DTexture());
    square->Draw();
    EXPECT_EQ(EndView().At(400, 300), 0xFFFFFF00u);
}

TEST_F(GLShaderTest, PixelShaderSamplesTheMaterialsColourTexture)
{
    std::unique_ptr<CMeshFrame> square = Square(0xFFFFFFFF);
    CTexture texture(world.get(), 8, 8);
    texture.FillRect(Rect{0, 0, 4, 8}, 0xFF20C040);
    texture.FillRect(Rect{4, 0, 8, 8}, 0xFFC02040);
    CMaterial *material = square->GetSubset(0)->GetMaterial();
    material->SetColorTexture(&texture);
    material->SetPixelShader(std::make_unique<CPixelShader>(world.get(), Write("tex.psh", kTexturePixel)));
    BeginView();
    square->Draw();
    const CImage frame = EndView();
    EXPECT_EQ(frame.At(370, 300), 0xFF20C040u) << "left half of the texture";
    EXPECT_EQ(frame.At(430, 300), 0xFFC02040u) << "right half";
}

TEST_F(GLShaderTest, ShaderThatFailedToAssembleDrawsWithTheFixedFunction)
{
    std::unique_ptr<CMeshFrame> square = Square(0xFF00FF00);
    MessageCapture capture;
    square->GetSubset(0)->GetMaterial()->SetPixelShader(
        std::make_unique<CPixelShader>(world.get(), Write("bad.psh", "ps_1_1\nmov r0, q7\n")));
    ASSERT_EQ(capture.messages.size(), 1u);
    BeginView();
    square->Draw();
    EXPECT_EQ(EndView().At(400, 300), 0xFF00FF00u);
}

} // namespace
