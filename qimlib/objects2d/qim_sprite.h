#pragma once
// CSprite: the drawable sprite: its current frame's layers drawn as textured screen quads.

#include "foundation/qim_ownedptr.h"
#include "objects2d/qim_anim_target2d.h"
#include "objects2d/qim_spritebase.h"

#include <cstdint>
#include <memory>

class CTexture;
class CTexturesChain;

// One pre-transformed vertex of the sprite's quad (XYZRHW, DIFFUSE, TEX1; 28 bytes).
struct CSpriteVertex {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(CSpriteVertex) == 28, "the quad's vertex layout is 28 bytes");

class CSprite : public CSpriteBase, public CAnimTarget2D {
public:
    // An empty sprite: no frames, no events.
    explicit CSprite(CWorldBase *world);
    ~CSprite() override;

    // Steps the current event by the world's frame time and shows its frame.
    virtual void Update();
    virtual void Render();

    // A picture given as one texture or a chain (not drawn by Render, which draws frames).
    void SetTexture(CTexture *texture) { currentTexture_ = texture; }
    CTexture *GetTexture() const { return currentTexture_; }
    // Takes the chain, or links one its owner keeps; a chain owned before is deleted.
    void SetChain(std::unique_ptr<CTexturesChain> chain);
    void SetChainRef(CTexturesChain *chain);
    CTexturesChain *GetChain() const { return chain_.Get(); }
    bool OwnsChain() const { return chain_.Owns(); }

    void SetVisible(bool visible) { visible_ = visible ? 1 : 0; }
    bool IsVisible() const { return visible_ != 0; }
    // Kept with the sprite, not used by its drawing.
    uint8_t GetAlpha() const { return alpha_; }
    void SetAlpha(uint8_t alpha) { alpha_ = alpha; }
    int32_t GetValue() const { return value_; }
    int32_t GetIndex() const { return index_; }
    int32_t GetTextureCount() const { return textureCount_; }
    // The quad last built by Render.
    const CSpriteVertex *GetQuad() const { return quad_; }

    // What animations change: the opacity and size it is drawn with (apart from the stored alpha
    // and scale above, which drawing does not use) and its position.
    float GetDrawAlpha() const override { return drawAlpha_; }
    void SetDrawAlpha(float alpha) override;
    CVector2 GetDrawPosition() const override { return GetPosition(); }
    void SetDrawPosition(const CVector2 &position) override { SetPosition(position); }
    float GetDrawScale() const override { return drawScale_; }
    void SetDrawScale(float scale) override;
    // The rectangle it covers on the screen: GetRect grown or shrunk about its centre by the draw scale.
    qim::platform::Rect GetDrawnRect() const;

private:
    CTexture *currentTexture_ = nullptr;
    COwnedPtr<CTexturesChain> chain_;
    uint8_t alpha_ = 255;
    int32_t value_ = 15;
    uint8_t visible_ = 1;
    int32_t textureCount_ = 0;
    CSpriteVertex quad_[4] = {};
    uint32_t textureWidth_ = 0;
    uint32_t textureHeight_ = 0;
    int32_t index_ = -1;
    float drawAlpha_ = 255.0f;
    float drawScale_ = 1.0f;
};
