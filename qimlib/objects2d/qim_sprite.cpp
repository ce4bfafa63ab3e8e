/*
 * Draws a sprite's current frame. Update advances the current event by the world's frame time and
 * takes its frame. Render draws each textured layer of that frame as a screen-space quad, scaled
 * about the centre of GetRect and tinted with the draw alpha. The draw alpha and scale are the
 * values animations set; they are clamped when set, so Render works only with sane values.
 */
#include "objects2d/qim_sprite.h"

#include "frame/qim_3ddevice.h"
#include "frame/qim_texture.h"
#include "frame/qim_world_base.h"
#include "objects2d/qim_textureschain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace qim::platform;

CSprite::CSprite(CWorldBase *world) : CSpriteBase(world) {}

CSprite::~CSprite() = default;

void CSprite::SetChain(std::unique_ptr<CTexturesChain> chain)
{
    // The chain is set with ownership, so the sprite now deletes it; textureCount_ follows the new
    // chain, or becomes 0 when there is none.
    chain_.Set(chain.release(), true);
    textureCount_ = chain_ ? chain_->GetCount() : 0;
}

void CSprite::SetChainRef(CTexturesChain *chain)
{
    // Linking the chain already held must not give up (and leak) one it owns.
    if (chain != chain_.Get())
        chain_.Set(chain, false);
    textureCount_ = chain_ ? chain_->GetCount() : 0;
}

void CSprite::Update()
{
    // An event with no entries is not advanced, and the shown frame stays as it was.
    if (!currentEvent_ || currentEvent_->GetEntriesCount() == 0)
        return;
    currentEvent_->Advance(world_ ? world_->GetFrameDelta() : 0.0f);
    // A null frame leaves the last shown frame in place.
    if (CSpriteFrame *frame = currentEvent_->GetCurrentFrame())
        currentFrame_ = frame;
}

// NaN becomes fully opaque 255; other values are clamped, so 300 becomes 255 and -5 becomes 0.
void CSprite::SetDrawAlpha(float alpha) { drawAlpha_ = std::isnan(alpha) ? 255.0f : std::clamp(alpha, 0.0f, 255.0f); }

// Infinite or NaN scales become 1 and negative ones become 0, which Render then skips.
void CSprite::SetDrawScale(float scale) { drawScale_ = std::isfinite(scale) ? std::max(scale, 0.0f) : 1.0f; }

qim::platform::Rect CSprite::GetDrawnRect() const
{
    const Rect rect = GetRect();
    if (drawScale_ == 1.0f)
        return rect;
    // The centre is computed in double so left + right cannot overflow int32. For example, left
    // 10, right 30 and scale 2 give centre 20 and edges 0 and 40.
    const double cx = (double(rect.left) + rect.right) * 0.5, cy = (double(rect.top) + rect.bottom) * 0.5;
    auto at = [this](double centre, int32_t edge) {
        const double v = std::round(centre + (double(edge) - centre) * drawScale_);
        // Results beyond the int32 range are clamped rather than cast.
        return v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN : int32_t(v);
    };
    return {at(cx, rect.left), at(cy, rect.top), at(cx, rect.right), at(cy, rect.bottom)};
}

void CSprite::Render()
{
    if (!visible_ || !currentFrame_)
        return;
    // An animation may fade it out altogether.
    if (drawAlpha_ <= 0.0f || drawScale_ <= 0.0f)
        return;
    const bool blended = drawAlpha_ < 255.0f;
    // The alpha goes in the top byte of a white ARGB colour: 127.6 rounds to 128, giving
    // 0x80FFFFFF.
    const uint32_t color = (uint32_t(std::lround(drawAlpha_)) << 24) | 0x00FFFFFFu;
    // Scaled about the centre of the frame's rectangle.
    const Rect bounds = GetRect();
    const float cx = (float(bounds.left) + float(bounds.right)) * 0.5f;
    const float cy = (float(bounds.top) + float(bounds.bottom)) * 0.5f;
    // At scale 1 the coordinate is returned untouched, with no float round trip through the
    // centre.
    auto sx = [this, cx](float x) { return drawScale_ == 1.0f ? x : cx + (x - cx) * drawScale_; };
    auto sy = [this, cy](float y) { return drawScale_ == 1.0f ? y : cy + (y - cy) * drawScale_; };
    C3DDevice *wrapper = world_ ? world_->GetDevice() : nullptr;
    CDisplayDevice *device = wrapper ? wrapper->GetDevice() : nullptr;
    if (!device)
        return;
    for (int i = 0; i < currentFrame_->GetLayersCount(); ++i) {
        const CSpriteLayer &layer = currentFrame_->GetLayer(i);
        if (!layer.texture)
            continue;
        // These fields are overwritten per layer, so after the loop they hold the size of the last
        // layer drawn.
        textureWidth_ = layer.texture->GetWidth();
        textureHeight_ = layer.texture->GetHeight();
        const float left = sx(position_.x + float(layer.x));
        const float top = sy(position_.y + float(layer.y));
        const float right = sx(position_.x + float(layer.x) + float(textureWidth_));
        const float bottom = sy(position_.y + float(layer.y) + float(textureHeight_));
        // The corners run clockwise from top-left with u and v going from 0 to 1, forming the two
        // triangles of the fan drawn below.
        quad_[0] = {left, top, 0.0f, 1.0f, color, 0.0f, 0.0f};
        quad_[1] = {right, top, 0.0f, 1.0f, color, 1.0f, 0.0f};
        quad_[2] = {right, bottom, 0.0f, 1.0f, color, 1.0f, 1.0f};
        quad_[3] = {left, bottom, 0.0f, 1.0f, color, 0.0f, 1.0f};

        // Point sampling and an alpha test: transparent texels vanish, the rest draw opaque.
        device->SetSamplerState(0, SamplerState::MinFilter, uint32_t(TextureFilter::Point));
        device->SetSamplerState(0, SamplerState::MagFilter, uint32_t(TextureFilter::Point));
        device->SetRenderState(RenderState::AlphaBlendEnable, blended ? 1 : 0);
        if (blended) {
            // Faded by an animation: the texel's alpha times the vertex colour's blends it.
            device->SetRenderState(RenderState::SrcBlend, uint32_t(Blend::SrcAlpha));
            device->SetRenderState(RenderState::DestBlend, uint32_t(Blend::InvSrcAlpha));
            device->SetTextureStageState(0, TextureStageState::AlphaOp, uint32_t(TextureOp::Modulate));
        }
        // Alpha reference 0 with Greater discards only texels whose alpha is exactly 0.
        device->SetRenderState(RenderState::AlphaTestEnable, 1);
        device->SetRenderState(RenderState::AlphaRef, 0);
        device->SetRenderState(RenderState::AlphaFunc, uint32_t(CompareFunc::Greater));
        device->SetTexture(0, layer.texture->GetD3DTexture());
        device->SetTextureStageState(0, TextureStageState::TexCoordIndex, 0);
        // The texel's own alpha decides, whatever stage 0 did for the draw before (particles turn
        // its alpha off: transparent texels then drew black).
        device->SetTextureStageState(0, TextureStageState::ColorOp, uint32_t(TextureOp::Modulate));
        device->SetTextureStageState(0, TextureStageState::ColorArg1, uint32_t(TextureArg::Texture));
        device->SetTextureStageState(0, TextureStageState::ColorArg2, uint32_t(TextureArg::Diffuse));
        device->SetTextureStageState(0, TextureStageState::AlphaOp, uint32_t(TextureOp::SelectArg1));
        device->SetTextureStageState(0, TextureStageState::AlphaArg1, uint32_t(TextureArg::Texture));
        device->SetRenderState(RenderState::FillMode, uint32_t(FillMode::Solid));
        device->SetVertexShader(nullptr);
        // The vertices are pre-transformed screen pixels with rhw 1, so no vertex shader is bound.
        device->SetFVF(fvf::kXyzRhw | fvf::kDiffuse | fvf::kTex1);
        device->DrawPrimitiveUP(PrimitiveType::TriangleFan, 2, quad_, sizeof(CSpriteVertex));
        // After a blended draw, the alpha op and blending are put back, so the next draw starts
        // unblended.
        if (blended) {
            device->SetTextureStageState(0, TextureStageState::AlphaOp, uint32_t(TextureOp::SelectArg1));
            device->SetRenderState(RenderState::AlphaBlendEnable, 0);
        }
    }
}
