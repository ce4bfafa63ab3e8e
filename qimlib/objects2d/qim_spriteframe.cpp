#include "objects2d/qim_spriteframe.h"

#include "frame/qim_texture.h"

#include <algorithm>
#include <cstdint>

CSpriteFrame::~CSpriteFrame()
{
    for (CSpriteLayer *layer : layers_)
        if (layer->owned)
            delete layer->texture;
    layers_.DeleteAll();
}

void CSpriteFrame::AddLayer(std::unique_ptr<CTexture> texture, int32_t x, int32_t y)
{
    if (!texture)
        return AddLayer(static_cast<CTexture *>(nullptr), x, y);
    // Registered or not, the texture is the frame's: an owning manager that goes first leaves it.
    texture->SetHeld(true);
    AddLayer(texture.get(), x, y);
    layers_.GetAt(layers_.GetCount() - 1)->owned = true;
    texture.release();
}

void CSpriteFrame::AddLayer(CTexture *texture, int32_t x, int32_t y)
{
    auto *layer = new CSpriteLayer;
    layer->texture = texture;
    layer->x = x;
    layer->y = y;
    const int64_t width = texture ? int64_t(texture->GetWidth()) : 0;
    const int64_t height = texture ? int64_t(texture->GetHeight()) : 0;
    // Offsets come from files: a layer at the edge of the number range stops there.
    auto clamp = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    layer->rect = qim::platform::Rect{x, y, clamp(x + width), clamp(y + height)};
    bounds_.left = std::min(bounds_.left, layer->rect.left);
    bounds_.top = std::min(bounds_.top, layer->rect.top);
    bounds_.right = std::max(bounds_.right, layer->rect.right);
    bounds_.bottom = std::max(bounds_.bottom, layer->rect.bottom);
    layers_.Add(layer);
}
