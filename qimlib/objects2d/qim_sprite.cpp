#include "objects2d/qim_sprite.h"

#include "frame/qim_3ddevice.h"
#include "frame/qim_texture.h"
#include "frame/qim_world_base.h"
#include "objects2d/qim_textureschain.h"

using namespace qim::platform;

CSprite::CSprite(CWorldBase *world) : CSpriteBase(world) {}

CSprite::~CSprite() = default;

void CSprite::SetChain(std::unique_ptr<CTexturesChain> chain)
{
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
    if (!currentEvent_ || currentEvent_->GetEntriesCount() == 0)
        return;
    currentEvent_->Advance(world_ ? world_->GetFrameDelta() : 0.0f);
    if (CSpriteFrame *frame = currentEvent_->GetCurrentFrame())
        currentFrame_ = frame;
}

void CSprite::Render()
{
    if (!visible_ || !currentFrame_)
        return;
    C3DDevice *wrapper = world_ ? world_->GetDevice() : nullptr;
    CDisplayDevice *device = wrapper ? wrapper->GetDevice() : nullptr;
    if (!device)
        return;
    for (int i = 0; i < currentFrame_->GetLayersCount(); ++i) {
        const CSpriteLayer &layer = currentFrame_->GetLayer(i);
        if (!layer.texture)
            continue;
        textureWidth_ = layer.texture->GetWidth();
        textureHeight_ = layer.texture->GetHeight();
        const float left = position_.x + float(layer.x);
        const float top = position_.y + float(layer.y);
        const float right = left + float(textureWidth_);
        const float bottom = top + float(textureHeight_);
        quad_[0] = {left, top, 0.0f, 1.0f, 0xFFFFFFFFu, 0.0f, 0.0f};
        quad_[1] = {right, top, 0.0f, 1.0f, 0xFFFFFFFFu, 1.0f, 0.0f};
        quad_[2] = {right, bottom, 0.0f, 1.0f, 0xFFFFFFFFu, 1.0f, 1.0f};
        quad_[3] = {left, bottom, 0.0f, 1.0f, 0xFFFFFFFFu, 0.0f, 1.0f};

        // Point sampling and an alpha test: transparent texels vanish, the rest draw opaque.
        device->SetSamplerState(0, SamplerState::MinFilter, uint32_t(TextureFilter::Point));
        device->SetSamplerState(0, SamplerState::MagFilter, uint32_t(TextureFilter::Point));
        device->SetRenderState(RenderState::AlphaBlendEnable, 0);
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
        device->SetFVF(fvf::kXyzRhw | fvf::kDiffuse | fvf::kTex1);
        device->DrawPrimitiveUP(PrimitiveType::TriangleFan, 2, quad_, sizeof(CSpriteVertex));
    }
}
