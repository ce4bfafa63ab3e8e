#pragma once
// Easing curves of 2D animations: how a value moves from its start (0) to its end (1).

#include <cstdint>
#include <string>

enum class Ease : uint8_t {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InOutSine,
    OutBack,
};

// The eased fraction at `t` (held to 0..1); 0 at 0 and 1 at 1 (out_back overshoots in between).
float EaseValue(Ease ease, float t);
// The curve of that name ("linear", "in_quad", ...); false for none.
bool EaseOf(const std::string &name, Ease &out);
const char *EaseName(Ease ease);
