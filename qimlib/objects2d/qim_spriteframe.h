#pragma once
// CSpriteFrame: one picture of a sprite, made of texture layers at pixel offsets.

#include "foundation/qim_arrayptr.h"
#include "foundation/qim_named.h"
#include "platform/gpu/qim_device.h"

#include <memory>

class CLog;
class CTexture;

// One texture of a frame; the texture belongs to the texture manager unless the layer owns it.
struct CSpriteLayer {
    CTexture *texture = nullptr;
    bool owned = false;
    int32_t x = 0;
    int32_t y = 0;
    qim::platform::Rect rect; // the texture's rectangle moved by (x, y)
};

class CSpriteFrame : public CNamed2 {
public:
    CSpriteFrame() = default;
    explicit CSpriteFrame(const CString &name) : CNamed2(name) {}
    ~CSpriteFrame() override;
    CSpriteFrame(const CSpriteFrame &) = delete;
    CSpriteFrame &operator=(const CSpriteFrame &) = delete;

    // Appends a layer and widens the bounds over it; the bounds always include the frame's origin.
    void AddLayer(CTexture *texture, int32_t x, int32_t y);
    // The same, the frame owning the texture (read from a sprite file): it goes with the frame.
    void AddLayer(std::unique_ptr<CTexture> texture, int32_t x, int32_t y);
    int GetLayersCount() const { return layers_.GetCount(); }
    const CSpriteLayer &GetLayer(int index) const { return *layers_.GetAt(index); }
    const qim::platform::Rect &GetBounds() const { return bounds_; }

private:
    CArrayPtr<CSpriteLayer> layers_;
    qim::platform::Rect bounds_;
};
