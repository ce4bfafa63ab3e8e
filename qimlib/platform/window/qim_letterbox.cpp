/*
 * Fits a frame into a drawable area, centred and with its aspect kept, and maps area positions
 * back into frame pixels through that rectangle.
 */
#include "platform/window/qim_letterbox.h"

#include <algorithm>
#include <cmath>

namespace qim::platform {

LetterboxRect Letterbox(int areaWidth, int areaHeight, int frameWidth, int frameHeight)
{
    LetterboxRect box;
    if (areaWidth <= 0 || areaHeight <= 0 || frameWidth <= 0 || frameHeight <= 0) {
        box.width = std::max(areaWidth, 0);
        box.height = std::max(areaHeight, 0);
        return box;
    }
    // Example: area 1920x1200 and frame 640x480 give scale min(3, 2.5) = 2.5, so the box is
    // 1600x1200 at x 160, y 0.
    const double scale = std::min(double(areaWidth) / frameWidth, double(areaHeight) / frameHeight);
    box.width = std::clamp(int(std::lround(frameWidth * scale)), 1, areaWidth);
    box.height = std::clamp(int(std::lround(frameHeight * scale)), 1, areaHeight);
    box.x = (areaWidth - box.width) / 2;
    box.y = (areaHeight - box.height) / 2;
    return box;
}

void AreaToFrame(const LetterboxRect &box, int frameWidth, int frameHeight, double ax, double ay, int &fx, int &fy)
{
    if (box.width <= 0 || box.height <= 0 || frameWidth <= 0 || frameHeight <= 0) {
        fx = int(std::floor(ax));
        fy = int(std::floor(ay));
        return;
    }
    // With that box, area x 960 maps to (960 - 160) * 640 / 1600 = 320; floor sends points left of
    // the box below 0.
    fx = int(std::floor((ax - box.x) * frameWidth / box.width));
    fy = int(std::floor((ay - box.y) * frameHeight / box.height));
}

} // namespace qim::platform
