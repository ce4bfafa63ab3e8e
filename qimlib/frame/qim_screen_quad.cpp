/*
 * Draws one screen-space quad, textured or plain, blended over the current frame with a
 * fixed-function setup, then sets back the states other drawing expects. WithOpacity builds the
 * vertex colour whose alpha drives the blend.
 */
#include "frame/qim_screen_quad.h"

#include <algorithm>
#include <cmath>

using namespace qim::platform;

namespace {

// XYZRHW, DIFFUSE, TEX1: the layout of the sprites' quads.
struct QuadVertex {
    // Pre-transformed coordinates with rhw 1, so x and y are taken as screen pixels.
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};
// Seven four-byte fields; the layout must match the FVF set in DrawScreenQuad and the stride given
// to DrawPrimitiveUP.
static_assert(sizeof(QuadVertex) == 28);

} // namespace

uint32_t WithOpacity(uint32_t rgb, float opacity)
{
    // NaN becomes fully transparent; opacity 0.5 gives alpha 128, since lround takes 127.5 away
    // from zero.
    const float a = std::isnan(opacity) ? 0.0f : std::clamp(opacity, 0.0f, 1.0f);
    return (uint32_t(std::lround(a * 255.0f)) << 24) | (rgb & 0x00FFFFFFu);
}

void DrawScreenQuad(CDisplayDevice &device, CDeviceTexture *texture, const ScreenQuad &q, uint32_t color)
{
    // Corners run clockwise from the top-left, so a two-triangle fan covers the rectangle.
    const QuadVertex quad[4] = {
        {q.left, q.top, 0.0f, 1.0f, color, q.u0, q.v0},
        {q.right, q.top, 0.0f, 1.0f, color, q.u1, q.v0},
        {q.right, q.bottom, 0.0f, 1.0f, color, q.u1, q.v1},
        {q.left, q.bottom, 0.0f, 1.0f, color, q.u0, q.v1},
    };
    device.SetRenderState(RenderState::ZEnable, 0);
    device.SetRenderState(RenderState::AlphaTestEnable, 0);
    device.SetRenderState(RenderState::AlphaBlendEnable, 1);
    device.SetRenderState(RenderState::SrcBlend, uint32_t(Blend::SrcAlpha));
    device.SetRenderState(RenderState::DestBlend, uint32_t(Blend::InvSrcAlpha));
    device.SetRenderState(RenderState::FillMode, uint32_t(FillMode::Solid));
    device.SetSamplerState(0, SamplerState::MinFilter, uint32_t(TextureFilter::Point));
    device.SetSamplerState(0, SamplerState::MagFilter, uint32_t(TextureFilter::Point));
    device.SetTexture(0, texture);
    device.SetTextureStageState(0, TextureStageState::TexCoordIndex, 0);
    device.SetTextureStageState(0, TextureStageState::ColorOp, uint32_t(TextureOp::Modulate));
    device.SetTextureStageState(0, TextureStageState::ColorArg1, uint32_t(TextureArg::Texture));
    device.SetTextureStageState(0, TextureStageState::ColorArg2, uint32_t(TextureArg::Diffuse));
    device.SetTextureStageState(0, TextureStageState::AlphaOp, uint32_t(TextureOp::SelectArg2));
    device.SetTextureStageState(0, TextureStageState::AlphaArg2, uint32_t(TextureArg::Diffuse));
    device.SetTextureStageState(1, TextureStageState::ColorOp, uint32_t(TextureOp::Disable));
    device.SetTextureStageState(1, TextureStageState::AlphaOp, uint32_t(TextureOp::Disable));
    device.SetVertexShader(nullptr);
    device.SetPixelShader(nullptr);
    device.SetFVF(fvf::kXyzRhw | fvf::kDiffuse | fvf::kTex1);
    device.DrawPrimitiveUP(PrimitiveType::TriangleFan, 2, quad, sizeof(QuadVertex));
    // These set fixed values rather than the ones found on entry, so a caller that had other
    // states must set them again.
    device.SetRenderState(RenderState::AlphaBlendEnable, 0);
    device.SetRenderState(RenderState::ZEnable, 1);
    device.SetTextureStageState(0, TextureStageState::ColorArg2, uint32_t(TextureArg::Current));
    device.SetTextureStageState(0, TextureStageState::AlphaOp, uint32_t(TextureOp::SelectArg1));
    device.SetTextureStageState(0, TextureStageState::AlphaArg2, uint32_t(TextureArg::Current));
    device.SetTexture(0, nullptr);
}
