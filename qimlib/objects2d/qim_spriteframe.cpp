#include "objects2d/qim_spriteframe.h"

#include "frame/qim_texture.h"

#include <algorithm>
#include <cstdint>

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
