#pragma once
// The letterbox: where a frame of fixed size goes inside a window of any size, aspect kept, and
// the way back from window pixels to frame pixels.

namespace qim::platform {

struct LetterboxRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The largest rectangle of the frame's aspect centred in a drawable area of `areaWidth` x
// `areaHeight` pixels (bars above and below, or left and right). A frame or area without size
// fills the area.
LetterboxRect Letterbox(int areaWidth, int areaHeight, int frameWidth, int frameHeight);

// A position in area pixels to frame pixels through the letterbox (outside the frame gives
// positions outside 0..size-1).
void AreaToFrame(const LetterboxRect &box, int frameWidth, int frameHeight, double ax, double ay, int &fx, int &fy);

} // namespace qim::platform
