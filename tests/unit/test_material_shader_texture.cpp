// A material drawn with shaders hands them its colour texture on stage 0 whenever it has one; the
// colour switch is for the fixed function only.
#include "frame/qim_texture.h"
#include "geometry/qim_material.h"
#include "geometry/qim_shader.h"
#include "geometry/qim_subset.h"
#include "geometry/qim_vbuffer.h"
#include "geometry_test_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

// The fixture supplies the world and the calls log that the test reads back after each draw.
class MaterialShaderTexture : public RecordingWorldTest {};

TEST_F(MaterialShaderTexture, StageZeroHoldsTheColourTextureWhateverTheSwitch)
{
    TempDir dir;
    // The shader only moves a constant into its output, so the test checks which texture is bound,
    // not what appears on screen.
    WriteFile(dir.Path("blue.psh"), "ps_1_1\ndef c0, 0, 0, 1, 1\nmov r0, c0\n");
    CTexture texture(world.get(), 8, 8);
    // With a shader, bound follows only whether a texture is set; without one, the texture also
    // needs the switch on.
    struct Case {
        bool withShader;
        bool texture;
        bool switchOn;
        bool bound; // stage 0 holds the texture at the draw
    } cases[] = {
        {true, true, true, true},   {true, true, false, true}, {true, false, true, false},
        {true, false, false, false}, {false, true, true, true}, {false, true, false, false},
    };
    for (const Case &c : cases) {
        // Each case builds a fresh subset and material, so no state carries over from the case
        // before.
        auto subset = std::make_unique<CSubset>(world.get());
        subset->SetVertexBufferOwned(MakeVertexBuffer(world.get(), false, VERTEX_COLOR, 3));
        subset->SetPrimitiveType(PRIMITIVE_TRIANGLE_LIST);
        CMaterial *material = subset->GetMaterial();
        material->SetColorTexture(c.texture ? &texture : nullptr);
        if (c.switchOn)
            material->EnableColorTexture();
        else
            material->DisableColorTexture();
        if (c.withShader)
            material->SetPixelShader(std::make_unique<CPixelShader>(world.get(), dir.Path("blue.psh")));
        // Cleared so the log holds only this draw's calls.
        calls->Clear();
        subset->Draw();
        const std::vector<std::string> &log = calls->Calls();
        std::string stageZero = "none";
        // rfind(x, 0) == 0 tests for a prefix; only stage 0 bindings made before the first
        // DrawPrimitive count, and the last one wins.
        for (const std::string &call : log) {
            if (call.rfind("DrawPrimitive", 0) == 0)
                break;
            if (call.rfind("SetTexture(0, ", 0) == 0)
                stageZero = call;
        }
        const std::string what = std::string(c.withShader ? "shader" : "fixed") + (c.texture ? " texture" : "") +
                                 (c.switchOn ? " on" : " off");
        // An unbound stage shows either as "none" or as "SetTexture(0, null)"; only the "tex#"
        // prefix counts as bound.
        EXPECT_EQ(stageZero.rfind("SetTexture(0, tex#", 0) == 0, c.bound) << what << ": " << stageZero;
    }
}

} // namespace
