#pragma once
// CSceneTransition: how a scene is entered: the last frame of the old scene, kept as a texture,
// drawn over the live frames of the new one (fade, dissolve, wipe or slide) for a few seconds.

#include "platform/gpu/qim_device.h"

#include <cstdint>
#include <memory>
#include <string>

class C3DDevice;

enum class TransitionKind : uint8_t {
    Cut,
    Fade,
    Dissolve,
    WipeLeft,
    WipeRight,
    WipeUp,
    WipeDown,
    SlideLeft,
    SlideRight,
    SlideUp,
    SlideDown,
};

struct CTransitionSpec {
    TransitionKind kind = TransitionKind::Cut;
    float seconds = 0.0f;
    // The colour a fade passes through (A8R8G8B8).
    uint32_t color = 0xFF000000u;
};

// The longest transition a script may ask for, in seconds.
constexpr float kMaxTransitionSeconds = 60.0f;

// The kind of that name ("dissolve", "wipe_left", ...); false for none.
bool TransitionKindOf(const std::string &name, TransitionKind &out);
const char *TransitionKindName(TransitionKind kind);
// Reads "KIND SECONDS [R,G,B]" ("cut" alone is enough): seconds above 0 up to the longest, a colour
// of three values 0-255 (fade only). False, with the reason in `error`, for anything else.
bool ParseTransition(const std::string &text, CTransitionSpec &out, std::string *error);

class CSceneTransition {
public:
    CSceneTransition() = default;
    ~CSceneTransition();
    CSceneTransition(const CSceneTransition &) = delete;
    CSceneTransition &operator=(const CSceneTransition &) = delete;

    // Keeps what the back buffer holds (right after a Present, the frame on the screen) and starts
    // at time 0. A cut, or a frame that cannot be kept, starts nothing and gives false.
    bool Begin(C3DDevice &device, const CTransitionSpec &spec);
    // Lets the kept frame go.
    void End();
    bool IsActive() const { return frame_ != nullptr; }
    // Moves on by `seconds` of the world's clock, except for the first call after Begin (the frame
    // that began it shows time 0); ends once the whole time has passed.
    void Advance(float seconds);
    float GetElapsed() const { return elapsed_; }
    // How far it has gone, 0 to 1.
    float GetFraction() const;
    const CTransitionSpec &GetSpec() const { return spec_; }
    // The frame kept at Begin while it lasts, else null.
    const qim::platform::CDeviceTexture *GetKeptFrame() const { return frame_.get(); }
    // Draws the kept frame over the frame drawn so far.
    void Render(C3DDevice &device) const;

private:
    CTransitionSpec spec_;
    std::unique_ptr<qim::platform::CDeviceTexture> frame_;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    float elapsed_ = 0.0f;
    bool fresh_ = false;
};
