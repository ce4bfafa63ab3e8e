#include "objects2d/qim_spriteframe.h"

#include "frame/qim_texture.h"

#include <algorithm>

void CSpriteFrame::AddLayer(CTexture *texture, int32_t x, int32_t y)
{
    auto *layer = new CSpriteLayer;
    layer->texture = texture;
    layer->x = x;
    layer->y = y;
    const int32_t width = texture ? int32_t(texture->GetWidth()) : 0;
    const int32_t height = texture ? int32_t(texture->GetHeight()) : 0;
    layer->rect = qim::platform::Rect{x, y, x + width, y + height};
    bounds_.left = std::min(bounds_.left, layer->rect.left);
    bounds_.top = std::min(bounds_.top, layer->rect.top);
    bounds_.right = std::max(bounds_.right, layer->rect.right);
    bounds_.bottom = std::max(bounds_.bottom, layer->rect.bottom);
    layers_.Add(layer);
}
