/*
 * Parses transition descriptions and plays them: CSceneTransition keeps a copy of the back buffer
 * at Begin and draws it over each new frame until its time runs out. Names map to kinds through
 * one table used both ways. Begin is called right after a frame is presented, Advance once per
 * frame with the world's time step, and Render after the new scene is drawn; the kept texture
 * exists exactly while the transition is active.
 */
#include "frame/qim_scene_transition.h"

#include "frame/qim_3ddevice.h"
#include "frame/qim_screen_quad.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

using namespace qim::platform;

namespace {

struct KindName {
    TransitionKind kind;
    const char *name;
};

constexpr KindName kKinds[] = {
    {TransitionKind::Cut, "cut"},
    {TransitionKind::Fade, "fade"},
    {TransitionKind::Dissolve, "dissolve"},
    {TransitionKind::WipeLeft, "wipe_left"},
    {TransitionKind::WipeRight, "wipe_right"},
    {TransitionKind::WipeUp, "wipe_up"},
    {TransitionKind::WipeDown, "wipe_down"},
    {TransitionKind::SlideLeft, "slide_left"},
    {TransitionKind::SlideRight, "slide_right"},
    {TransitionKind::SlideUp, "slide_up"},
    {TransitionKind::SlideDown, "slide_down"},
};

// Accepts only text that strtof consumes entirely as a finite number: "1.5" passes, while "1.5s",
// "" or "1e99" fail.
bool WholeFloat(const std::string &text, float &out)
{
    if (text.empty())
        return false;
    char *end = nullptr;
    errno = 0;
    const float value = std::strtof(text.c_str(), &end);
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

// Splits on commas into exactly three whole numbers 0 to 255 and packs them with full alpha:
// "255,128,0" gives 0xFFFF8000. A trailing comma is checked apart because getline yields no empty
// last part for it.
bool ParseColor(const std::string &text, uint32_t &out)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(text);
    while (std::getline(stream, part, ','))
        parts.push_back(part);
    if (parts.size() != 3 || text.back() == ',')
        return false;
    uint32_t color = 0xFF000000u;
    for (size_t i = 0; i < 3; ++i) {
        float value = 0;
        if (!WholeFloat(parts[i], value) || value < 0.0f || value > 255.0f || value != std::floor(value))
            return false;
        color |= uint32_t(value) << (16 - 8 * i);
    }
    out = color;
    return true;
}

} // namespace

bool TransitionKindOf(const std::string &name, TransitionKind &out)
{
    for (const KindName &k : kKinds)
        if (name == k.name) {
            out = k.kind;
            return true;
        }
    return false;
}

const char *TransitionKindName(TransitionKind kind)
{
    for (const KindName &k : kKinds)
        if (k.kind == kind)
            return k.name;
    // A value missing from the table reads as a cut.
    return "cut";
}

bool ParseTransition(const std::string &text, CTransitionSpec &out, std::string *error)
{
    auto fail = [error](const std::string &why) {
        if (error)
            *error = why;
        return false;
    };
    std::istringstream stream(text);
    std::vector<std::string> words;
    // Words are split on whitespace, so "fade 2 0,0,0" is three words and a colour must have no
    // spaces inside.
    for (std::string word; stream >> word;)
        words.push_back(word);
    if (words.empty())
        return fail("no kind given");
    CTransitionSpec spec;
    if (!TransitionKindOf(words[0], spec.kind))
        return fail("unknown kind '" + words[0] +
                    "' (cut, fade, dissolve, wipe_left, wipe_right, wipe_up, wipe_down, slide_left, slide_right, "
                    "slide_up, slide_down)");
    if (spec.kind == TransitionKind::Cut) {
        // A cut accepts one extra word, which is ignored, but not two.
        if (words.size() > 2)
            return fail("a cut takes no colour");
        out = spec;
        return true;
    }
    // Example: "fade 0.5" gives 0.5 seconds with the default black; "fade 0" or "fade 61" fail.
    if (words.size() < 2 || !WholeFloat(words[1], spec.seconds) || spec.seconds <= 0.0f ||
        spec.seconds > kMaxTransitionSeconds)
        return fail("seconds must follow the kind: a number above 0, at most 60");
    if (words.size() > 3)
        return fail("too many values (KIND SECONDS [R,G,B])");
    if (words.size() == 3) {
        if (spec.kind != TransitionKind::Fade)
            return fail("only a fade takes a colour");
        if (!ParseColor(words[2], spec.color))
            return fail("the colour must be R,G,B with each 0-255");
    }
    out = spec;
    return true;
}

CSceneTransition::~CSceneTransition() = default;

bool CSceneTransition::Begin(C3DDevice &device, const CTransitionSpec &spec)
{
    // Any earlier kept frame is dropped first, so a failed Begin leaves no transition active.
    End();
    CDisplayDevice *d = device.GetDevice();
    if (spec.kind == TransitionKind::Cut || !(spec.seconds > 0.0f) || !d)
        return false;
    CDeviceSurface *target = nullptr;
    if (!Succeeded(d->GetRenderTarget(0, target)) || !target)
        return false;
    const SurfaceDesc desc = target->GetDesc();
    std::unique_ptr<CDeviceTexture> frame;
    // The copy is as large as the current render target, so Render can lay it over the screen
    // pixel for pixel.
    if (!Succeeded(d->CreateTexture(desc.width, desc.height, 1, 0, Format::A8R8G8B8, Pool::Default, frame)) || !frame ||
        !Succeeded(d->CopyBackBufferToTexture(frame.get())))
        return false;
    spec_ = spec;
    frame_ = std::move(frame);
    width_ = desc.width;
    height_ = desc.height;
    elapsed_ = 0.0f;
    fresh_ = true;
    return true;
}

void CSceneTransition::End()
{
    frame_.reset();
    elapsed_ = 0.0f;
    fresh_ = false;
}

void CSceneTransition::Advance(float seconds)
{
    if (!frame_)
        return;
    if (fresh_) {
        fresh_ = false;
        return;
    }
    if (seconds > 0.0f)
        elapsed_ += seconds;
    // Ending here releases the texture, so IsActive turns false on the frame where the time runs
    // out.
    if (elapsed_ >= spec_.seconds)
        End();
}

float CSceneTransition::GetFraction() const
{
    if (!frame_ || !(spec_.seconds > 0.0f))
        return 1.0f;
    // Example: 0.75 s into a 3 s transition gives 0.25.
    return std::clamp(elapsed_ / spec_.seconds, 0.0f, 1.0f);
}

void CSceneTransition::Render(C3DDevice &device) const
{
    CDisplayDevice *d = device.GetDevice();
    if (!frame_ || !d)
        return;
    const float f = GetFraction();
    const float w = float(width_), h = float(height_);
    ScreenQuad whole;
    whole.right = w;
    whole.bottom = h;
    ScreenQuad q = whole;
    uint32_t color = 0xFFFFFFFFu;
    switch (spec_.kind) {
    case TransitionKind::Cut:
        return;
    case TransitionKind::Fade:
        // The old frame darkens to the colour in the first half; the new one rises from it.
        if (f < 0.5f)
            DrawScreenQuad(*d, frame_.get(), whole, 0xFFFFFFFFu);
        // The colour's opacity rises from 0 to 1 over the first half and falls back to 0 over the
        // second: at f 0.25 it is 0.5, at f 0.75 also 0.5.
        DrawScreenQuad(*d, nullptr, whole, WithOpacity(spec_.color, f < 0.5f ? f * 2.0f : (1.0f - f) * 2.0f));
        return;
    case TransitionKind::Dissolve:
        // The kept frame's alpha falls from 1 to 0 as f grows; white RGB leaves its colours
        // unchanged under modulation.
        color = WithOpacity(0xFFFFFF, 1.0f - f);
        break;
    // A wipe's edge travels the way it is named, uncovering the new scene behind it.
    case TransitionKind::WipeLeft:
        // Example: width 800 at f 0.25 keeps the left 600 pixels of the old frame.
        q.right = std::round(w * (1.0f - f));
        break;
    case TransitionKind::WipeRight:
        q.left = std::round(w * f);
        break;
    case TransitionKind::WipeUp:
        q.bottom = std::round(h * (1.0f - f));
        break;
    case TransitionKind::WipeDown:
        q.top = std::round(h * f);
        break;
    // A slide moves the old frame out the way it is named, uncovering the new scene in place.
    case TransitionKind::SlideLeft:
        // Slides keep the full texture coordinates and move the whole quad, so part of it lies off
        // screen.
        q.left = -w * f;
        q.right = q.left + w;
        break;
    case TransitionKind::SlideRight:
        q.left = w * f;
        q.right = q.left + w;
        break;
    case TransitionKind::SlideUp:
        q.top = -h * f;
        q.bottom = q.top + h;
        break;
    case TransitionKind::SlideDown:
        q.top = h * f;
        q.bottom = q.top + h;
        break;
    }
    // Relies on the four wipes being declared next to each other in TransitionKind. A wipe that
    // has uncovered everything draws nothing; otherwise the texture coordinates are cut to the
    // remaining rectangle so the old frame stays in place instead of stretching.
    if (spec_.kind >= TransitionKind::WipeLeft && spec_.kind <= TransitionKind::WipeDown) {
        if (q.right <= q.left || q.bottom <= q.top)
            return;
        q.u0 = q.left / w;
        q.u1 = q.right / w;
        q.v0 = q.top / h;
        q.v1 = q.bottom / h;
    }
    DrawScreenQuad(*d, frame_.get(), q, color);
}
