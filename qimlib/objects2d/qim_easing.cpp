/*
 * Evaluates the easing curves and maps each one to and from its script name through a single
 * table, so EaseOf and EaseName read the same pairs.
 */
#include "objects2d/qim_easing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

struct EaseEntry {
    Ease ease;
    const char *name;
};

constexpr EaseEntry kEases[] = {
    {Ease::Linear, "linear"},       {Ease::InQuad, "in_quad"},         {Ease::OutQuad, "out_quad"},
    {Ease::InOutQuad, "in_out_quad"}, {Ease::InCubic, "in_cubic"},     {Ease::OutCubic, "out_cubic"},
    {Ease::InOutCubic, "in_out_cubic"}, {Ease::InOutSine, "in_out_sine"}, {Ease::OutBack, "out_back"},
};

} // namespace

float EaseValue(Ease ease, float t)
{
    // NaN becomes 0 and any value outside 0..1 is clamped (1.5 gives 1), so each curve starts at
    // its value for 0 and ends at its value for 1.
    t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
    const float u = 1.0f - t;
    switch (ease) {
    case Ease::Linear:
        return t;
    case Ease::InQuad:
        return t * t;
    case Ease::OutQuad:
        return 1.0f - u * u;
    case Ease::InOutQuad:
        // The two halves meet at t = 0.5, where 2·0.25 = 0.5 and 1 − 2·0.25 = 0.5.
        return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * u * u;
    case Ease::InCubic:
        return t * t * t;
    case Ease::OutCubic:
        return 1.0f - u * u * u;
    case Ease::InOutCubic:
        return t < 0.5f ? 4.0f * t * t * t : 1.0f - 4.0f * u * u * u;
    case Ease::InOutSine:
        return 0.5f - 0.5f * std::cos(std::numbers::pi_v<float> * t);
    case Ease::OutBack: {
        // Overshoots by about a tenth before it settles.
        constexpr float c1 = 1.70158f;
        constexpr float c3 = c1 + 1.0f;
        const float s = t - 1.0f;
        // With s = t − 1, the curve gives 1 at t = 1, and 1 − 2.70158 + 1.70158 = 0 at t = 0.
        return 1.0f + c3 * s * s * s + c1 * s * s;
    }
    }
    // Reached only for a value outside the listed enumerators, which is treated as linear.
    return t;
}

bool EaseOf(const std::string &name, Ease &out)
{
    for (const EaseEntry &e : kEases)
        if (name == e.name) {
            out = e.ease;
            return true;
        }
    return false;
}

const char *EaseName(Ease ease)
{
    for (const EaseEntry &e : kEases)
        if (e.ease == ease)
            return e.name;
    // An Ease missing from the table is named linear.
    return "linear";
}
