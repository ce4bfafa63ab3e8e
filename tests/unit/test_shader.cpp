// Shaders on the recording device: assembling, the creation steps, the messages of a file that
// does not assemble, the constant registers and the calls a material makes around a draw.
#include "foundation/qim_matrix.h"
#include "geometry/qim_meshframe.h"
#include "geometry/qim_shader.h"
#include "geometry_test_support.h"
#include "platform/gpu/qim_shader_assembler.h"
#include "test_support.h"
#include "world3d/qim_camera.h"

#include <gtest/gtest.h>

using namespace qim::platform;

namespace {

// The code transforms v0 by the matrices in c0, c4 and c8 and passes the colour through. The later
// tests expect those registers to hold identity, view and projection, and the declaration to be
// position and colour.
const char *const kPassVertex = "vs_1_1\n"
                                "dcl_position v0\n"
                                "dcl_color v1\n"
                                "m4x4 r0, v0, c0\n"
                                "m4x4 r1, r0, c4\n"
                                "m4x4 oPos, r1, c8\n"
                                "mov oD0, v1\n";
// A pixel shader that defines its colour in c0 and writes it out, so it needs no constants from
// the material.
const char *const kBluePixel = "ps_1_1\n"
                               "def c0, 0, 0, 1, 1\n"
                               "mov r0, c0\n";

// The version line decides the stage; for each good text the result has code, instructions and no
// messages, and it translates to GLSL.
TEST(ShaderAssembler, GoodTextGivesCodeOfItsStageAndVersion)
{
    struct Case {
        const char *text;
        ShaderStage stage;
        const char *version;
    } cases[] = {
        {kPassVertex, ShaderStage::Vertex, "vs_1_1"},
        {kBluePixel, ShaderStage::Pixel, "ps_1_1"},
        {"ps_2_0\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0\n", ShaderStage::Pixel, "ps_2_0"},
        {"vs_3_0\ndcl_position v0\ndcl_position o0\nmov o0, v0\n", ShaderStage::Vertex, "vs_3_0"},
    };
    for (const Case &c : cases) {
        AssembledShader shader;
        // The file name given here appears only in messages.
        ASSERT_TRUE(AssembleShaderText("x.vsh", c.text, std::strlen(c.text), shader)) << c.text;
        EXPECT_EQ(shader.stage, c.stage) << c.text;
        EXPECT_EQ(shader.VersionName(), c.version);
        EXPECT_GT(shader.instructions, 0u);
        EXPECT_TRUE(shader.messages.empty());
        // The code starts with its version token and ends with the end token.
        EXPECT_EQ(shader.code.front() >> 16, c.stage == ShaderStage::Vertex ? 0xFFFEu : 0xFFFFu);
        EXPECT_EQ(shader.code.back(), 0x0000FFFFu);

        GlslShader glsl;
        std::vector<ShaderMessage> messages;
        // The size is given in bytes, four per 32-bit token.
        ASSERT_TRUE(TranslateShaderToGlsl(shader.code.data(), uint32_t(shader.code.size() * 4), glsl, messages));
        EXPECT_EQ(glsl.stage, c.stage);
        // rfind with position 0 works as a starts-with test.
        EXPECT_EQ(glsl.source.rfind("#version 120", 0), 0u);
    }
}

TEST(ShaderAssembler, BadTextGivesMessagesWithFileAndLine)
{
    struct Case {
        const char *text;
        int line;
    } cases[] = {
        {"vs_1_1\nmov oPos, v0\nfrobnicate r0, v0\n", 3},
        {"ps_1_1\n\nmov r0, q7\n", 3},
        {"", 0},                 // nothing to assemble: no version, no line
        {"mov r0, v0\n", 1},     // no version line
        {"vs_1_1\nmov oPos, v0\n'", 3}, // a quote open at the end of the file
    };
    for (const Case &c : cases) {
        AssembledShader shader;
        EXPECT_FALSE(AssembleShaderText("shaders/bad.vsh", c.text, std::strlen(c.text), shader)) << c.text;
        EXPECT_FALSE(shader.Ok());
        ASSERT_FALSE(shader.messages.empty()) << c.text;
        EXPECT_EQ(shader.messages[0].file, "shaders/bad.vsh") << c.text;
        EXPECT_EQ(shader.messages[0].line, c.line) << c.text;
        const std::string text = FormatShaderMessages(shader.messages);
        // The formatted text begins with "file:line: ", or with "file: " when the line is 0.
        EXPECT_EQ(text.rfind(c.line ? "shaders/bad.vsh:" + std::to_string(c.line) + ": " : "shaders/bad.vsh: ", 0),
                  0u)
            << text;
    }
}

TEST(ShaderAssembler, IncludeLinesAreRefused)
{
    // A shader file reads nothing but itself: an include names a file outside the presentation.
    TempDir dir;
    WriteFile(dir.Path("part.inc"), "mov oPos, v0\n");
    // The include names a real file with valid code, so the failure comes from the include itself
    // and not from a missing file.
    const std::string text = "vs_1_1\n#include \"" + dir.Path("part.inc") + "\"\n";
    AssembledShader shader;
    EXPECT_FALSE(AssembleShaderText("inc.vsh", text.data(), text.size(), shader));
    ASSERT_FALSE(shader.messages.empty());
    EXPECT_NE(FormatShaderMessages(shader.messages).find("#include is not supported"), std::string::npos)
        << FormatShaderMessages(shader.messages);
}

TEST(ShaderAssembler, GarbageCodeIsNotTranslated)
{
    // Each row is three tokens, so sizeof code is 12 bytes.
    const uint32_t cases[][3] = {{0, 0, 0}, {0xFFFE0101u, 0x12345678u, 0x0000FFFFu}, {0x00000000u, 1, 2}};
    for (const auto &code : cases) {
        GlslShader glsl;
        std::vector<ShaderMessage> messages;
        EXPECT_FALSE(TranslateShaderToGlsl(code, sizeof code, glsl, messages));
        EXPECT_FALSE(messages.empty());
    }
    GlslShader glsl;
    std::vector<ShaderMessage> messages;
    // 6 bytes is not a multiple of the 4-byte token size, so the first array is refused even
    // though it is in range.
    EXPECT_FALSE(TranslateShaderToGlsl(cases[0], 6, glsl, messages)) << "not whole tokens";
}

TEST(ShaderDeclaration, FlexibleFormatOfAnElementList)
{
    using E = VertexElement;
    const E shader[] = {{0, 0, DeclType::Float3, DeclUsage::Position, 0}, {0, 12, DeclType::Color, DeclUsage::Color, 0}};
    const E textured[] = {{0, 0, DeclType::Float3, DeclUsage::Position, 0},
                          {0, 12, DeclType::Float3, DeclUsage::Normal, 0},
                          {0, 24, DeclType::Float2, DeclUsage::TexCoord, 0},
                          {0, 32, DeclType::Float2, DeclUsage::TexCoord, 1}};
    const E gap[] = {{0, 0, DeclType::Float3, DeclUsage::Position, 0}, {0, 16, DeclType::Color, DeclUsage::Color, 0}};
    const E second[] = {{1, 0, DeclType::Float3, DeclUsage::Position, 0}};
    const E noPosition[] = {{0, 0, DeclType::Color, DeclUsage::Color, 0}};
    struct Case {
        const E *elements;
        uint32_t count;
        bool ok;
        uint32_t fvf;
    } cases[] = {
        {shader, 2, true, fvf::kXyz | fvf::kDiffuse},
        {textured, 4, true, fvf::kXyz | fvf::kNormal | fvf::kTex2},
        {gap, 2, false, 0},
        {second, 1, false, 0},
        {noPosition, 1, false, 0},
        {shader, 0, false, 0},
    };
    for (const Case &c : cases) {
        uint32_t format = 0;
        EXPECT_EQ(FVFOfDeclaration(c.elements, c.count, format), c.ok);
        // format is checked only on success; on failure its value is not part of the contract.
        if (c.ok) {
            EXPECT_EQ(format, c.fvf);
        }
    }
}

// Uses the recording world fixture for world, the call log and the device; Write puts a shader
// file in the fixture's own directory and returns its path.
class ShaderTest : public RecordingWorldTest {
protected:
    std::string Write(const std::string &name, const std::string &text)
    {
        const std::string path = dir.Path(name);
        WriteFile(path, text);
        return path;
    }
    TempDir dir;
};

TEST_F(ShaderTest, VertexShaderCreationMakesTheDeclarationThenTheShader)
{
    CVertexShader shader(world.get(), Write("pass.vsh", kPassVertex));
    ASSERT_NE(shader.GetDeviceShader(), nullptr);
    ASSERT_NE(shader.GetDeclaration(), nullptr);
    EXPECT_EQ(shader.GetDeclaration()->GetFVF(), fvf::kXyz | fvf::kDiffuse);
    const std::vector<std::string> &log = calls->Calls();
    // Creation makes just two device calls: the declaration taken from the dcl lines, then the
    // shader.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].rfind("CreateVertexDeclaration(Position0 Float3 @0, Color0 Color @12) -> decl#", 0), 0u) << log[0];
    EXPECT_EQ(log[1].rfind("CreateVertexShader(", 0), 0u) << log[1];
}

TEST_F(ShaderTest, FileThatDoesNotAssembleShowsTheAssemblerTextAndSetsNoShader)
{
    for (bool vertex : {true, false}) {
        SCOPED_TRACE(vertex ? "vertex" : "pixel");
        const std::string path =
            Write(vertex ? "bad.vsh" : "bad.psh", vertex ? "vs_1_1\nmov oPos, v0\nfrobnicate r0\n" : "ps_1_1\n\nmov r0, q7\n");
        calls->Clear();
        MessageCapture capture;
        std::unique_ptr<CShader> shader;
        if (vertex)
            shader = std::make_unique<CVertexShader>(world.get(), path);
        else
            shader = std::make_unique<CPixelShader>(world.get(), path);
        ASSERT_EQ(capture.messages.size(), 1u);
        EXPECT_EQ(capture.messages[0].rfind(path + ":3: ", 0), 0u) << capture.messages[0];
        EXPECT_TRUE(calls->CallsStartingWith("CreateVertexShader").empty());
        EXPECT_TRUE(calls->CallsStartingWith("CreatePixelShader").empty());

        calls->Clear();
        // A shader that failed still binds a null shader when applied, so a shader left from an
        // earlier draw does not stay in place.
        shader->Apply();
        EXPECT_EQ(calls->CallsStartingWith(vertex ? "SetVertexShader(" : "SetPixelShader(").size(), 1u);
        EXPECT_EQ(calls->CallsStartingWith(vertex ? "SetVertexShader(null)" : "SetPixelShader(null)").size(), 1u);
    }
    EXPECT_STREQ(CShader::kErrorCaption, "Vertex Shader assemble errors");
}

// Each of the three failures gives one message and no device shader: a file that cannot be read,
// pixel code in a vertex shader, and vertex code in a pixel shader.
TEST_F(ShaderTest, MissingFileAndCodeOfTheOtherStageAreShownToo)
{
    MessageCapture capture;
    CVertexShader missing(world.get(), dir.Path("none.vsh"));
    CVertexShader pixelCode(world.get(), Write("blue.vsh", kBluePixel));
    CPixelShader vertexCode(world.get(), Write("pass.psh", kPassVertex));
    ASSERT_EQ(capture.messages.size(), 3u);
    EXPECT_NE(capture.messages[0].find("none.vsh: cannot read the file"), std::string::npos) << capture.messages[0];
    EXPECT_NE(capture.messages[1].find("blue.vsh: ps_1_1 code where a vertex shader was expected"), std::string::npos);
    EXPECT_NE(capture.messages[2].find("pass.psh: vs_1_1 code where a pixel shader was expected"), std::string::npos);
    EXPECT_EQ(missing.GetDeviceShader(), nullptr);
    EXPECT_EQ(pixelCode.GetDeviceShader(), nullptr);
    EXPECT_EQ(vertexCode.GetDeviceShader(), nullptr);
}

// Apply loads identity into c0–c3, the camera view into c4–c7 and the projection into c8–c11, each
// transposed, before it sets the declaration and the shader.
TEST_F(ShaderTest, ConstantRegistersHoldIdentityAndTheCameraViewAndProjectionTransposed)
{
    CCamera camera(world.get());
    camera.SetPosition(1, 2, -6);
    camera.SetRotation({0.1f, 0.3f, 0.0f});
    camera.Update();
    camera.Render();
    CVertexShader shader(world.get(), Write("pass.vsh", kPassVertex));
    calls->Clear();
    shader.Apply();
    const std::vector<std::string> &log = calls->Calls();
    ASSERT_EQ(log.size(), 5u) << ::testing::PrintToString(log);
    EXPECT_EQ(log[0], "SetVertexShaderConstantF(0, 4)");
    EXPECT_EQ(log[1], "SetVertexShaderConstantF(4, 4)");
    EXPECT_EQ(log[2], "SetVertexShaderConstantF(8, 4)");
    EXPECT_EQ(log[3].rfind("SetVertexDeclaration(decl#", 0), 0u) << log[3];
    EXPECT_EQ(log[4].rfind("SetVertexShader(vs#", 0), 0u) << log[4];

    const CMatrix view = camera.GetViewMatrix(), projection = camera.GetProjectionMatrix();
    // A moved and rotated camera makes sure the view is not identity, so the transpose check below
    // can fail.
    ASSERT_FALSE(view == CMatrix()) << "the camera moved";
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(Device().GetVertexShaderConstant(uint32_t(r))[c], r == c ? 1.0f : 0.0f);
            // Register r holds column r of the matrix, so element c of it is m[c][r].
            EXPECT_EQ(Device().GetVertexShaderConstant(uint32_t(4 + r))[c], view.m[c][r]) << r << "," << c;
            EXPECT_EQ(Device().GetVertexShaderConstant(uint32_t(8 + r))[c], projection.m[c][r]) << r << "," << c;
        }
    EXPECT_NE(Device().GetVertexShaderId(), 0u);
    EXPECT_NE(Device().GetDeclarationId(), 0u);
}

TEST_F(ShaderTest, MaterialSetsItsShadersBeforeTheSubsetDrawsAndUnsetsThemAfter)
{
    auto frame = std::make_unique<CMeshFrame>(world.get());
    auto subset = std::make_unique<CSubset>(world.get());
    std::unique_ptr<CVBuffer> vertices = MakeVertexBuffer(world.get(), false, VERTEX_COLOR, 3);
    subset->SetVertexBufferOwned(std::move(vertices));
    subset->SetPrimitiveType(PRIMITIVE_TRIANGLE_LIST);
    CMaterial *material = subset->GetMaterial();
    material->SetVertexShader(std::make_unique<CVertexShader>(world.get(), Write("pass.vsh", kPassVertex)));
    material->SetPixelShader(std::make_unique<CPixelShader>(world.get(), Write("blue.psh", kBluePixel)));
    frame->AddSubset(std::move(subset));
    calls->Clear();
    frame->Draw();

    const std::vector<std::string> &log = calls->Calls();
    // Returns the index of the first logged call that starts with prefix, or -1 if none does.
    auto position = [&](const std::string &prefix) {
        for (size_t i = 0; i < log.size(); ++i)
            if (log[i].rfind(prefix, 0) == 0)
                return int(i);
        return -1;
    };
    const int vertexShader = position("SetVertexShader(vs#");
    const int pixelShader = position("SetPixelShader(ps#");
    const int draw = position("DrawPrimitive(");
    const int vertexNull = position("SetVertexShader(null)");
    const int pixelNull = position("SetPixelShader(null)");
    ASSERT_GE(vertexShader, 0);
    ASSERT_GE(pixelShader, 0);
    ASSERT_GE(draw, 0) << ::testing::PrintToString(log);
    EXPECT_LT(vertexShader, draw);
    EXPECT_LT(pixelShader, draw);
    EXPECT_GT(vertexNull, draw);
    EXPECT_GT(pixelNull, draw);
    // The unset calls after the draw leave the device with no shader bound.
    EXPECT_EQ(Device().GetVertexShaderId(), 0u);
    EXPECT_EQ(Device().GetPixelShaderId(), 0u);
    // The shader path of the material sets no fixed-function material.
    EXPECT_TRUE(calls->CallsStartingWith("SetMaterial").empty());
    ASSERT_EQ(Draws().size(), 1u);

    // A copy of the material draws with shaders of its own.
    CMaterial copy(*material);
    ASSERT_NE(copy.GetVertexShader(), nullptr);
    // The copy holds shader objects of its own, each with its own device shader, not pointers to
    // the original's.
    EXPECT_NE(copy.GetVertexShader(), material->GetVertexShader());
    EXPECT_NE(copy.GetVertexShader()->GetDeviceShader(), nullptr);
    EXPECT_NE(copy.GetPixelShader()->GetDeviceShader(), nullptr);
}

// A material with no shaders makes no shader calls of any kind, yet the subset still draws once.
TEST_F(ShaderTest, MaterialWithoutShadersTouchesNoShaderState)
{
    auto subset = std::make_unique<CSubset>(world.get());
    subset->SetVertexBufferOwned(MakeVertexBuffer(world.get(), false, VERTEX_COLOR, 3));
    subset->SetPrimitiveType(PRIMITIVE_TRIANGLE_LIST);
    calls->Clear();
    subset->Draw();
    EXPECT_TRUE(calls->CallsStartingWith("SetVertexShader").empty());
    EXPECT_TRUE(calls->CallsStartingWith("SetPixelShader").empty());
    EXPECT_EQ(Draws().size(), 1u);
}

} // namespace
