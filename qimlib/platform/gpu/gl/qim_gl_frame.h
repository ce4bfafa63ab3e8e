#pragma once
// The frame a GL device draws into and shows: a framebuffer of the frame's size (colour texture,
// rows top first, and depth), the copy of offscreen surfaces onto it, its clears and read-back, and
// the present that scales it into the window, paced to the display. Internal to the platform.

#include <epoxy/gl.h>

#include "platform/gpu/gl/qim_gl_context.h"
#include "platform/gpu/qim_device.h"
#include "platform/gpu/qim_frame_pacer.h"

#include <memory>
#include <vector>

namespace qim::platform {

// The back buffer as a surface: a target for copies, not lockable.
class CGLBackBuffer : public CDeviceSurface {
public:
    CGLBackBuffer(uint32_t width, uint32_t height, Format format) : desc_{format, Pool::Default, width, height} {}
    SurfaceDesc GetDesc() const override { return desc_; }
    Result LockRect(LockedRect &, const Rect *, uint32_t) override { return Result::InvalidCall; }
    Result UnlockRect() override { return Result::InvalidCall; }

private:
    SurfaceDesc desc_;
};

class CGLFrame {
public:
    // `displayFormat` stands for a back buffer format left unknown.
    CGLFrame(std::shared_ptr<GLContextState> context, CNativeWindow *window, Format displayFormat);
    ~CGLFrame();
    CGLFrame(const CGLFrame &) = delete;
    CGLFrame &operator=(const CGLFrame &) = delete;

    // One black frame in the window, so the driver takes a new window size before the first real frame.
    void ShowBlack();
    void ReadLimits();
    // Makes the framebuffer for `params`; the previous one must be destroyed first.
    Result Create(const PresentParams &params);
    // Whether the targets made for `params` would be the ones there are.
    bool Same(const PresentParams &params) const;
    void Destroy();
    // Clears the kept targets as new ones would be (a reset that keeps the frame's size).
    void ClearAsNew();
    void ConfigurePacing(const PresentParams &params);

    // Draws go to the frame from here on.
    void Bind();
    // `depthWrites` is the write mask drawing uses, put back after the clear.
    void Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil, bool depthWrites);
    // Copies a system-memory surface onto the back buffer; the texture binding of the active unit changes.
    Result UpdateSurface(CDeviceSurface *source, const Rect *sourceRect, CDeviceSurface *target,
                         const Point *targetPoint);
    Result ReadBack(CImage &out);
    // Scales the frame into the window, swaps and paces; the context is current.
    void Present();

    CDeviceSurface *BackBuffer() const { return backBuffer_.get(); }
    GLuint Framebuffer() const { return framebuffer_; }
    uint32_t Width() const { return width_; }
    uint32_t Height() const { return height_; }
    bool HasDepth() const { return hasDepth_; }

private:
    void DrawFrameToWindow(int x, int y, int width, int height, bool sameSize);

    std::shared_ptr<GLContextState> context_;
    CNativeWindow *window_;
    Format displayFormat_;
    std::unique_ptr<CGLBackBuffer> backBuffer_;
    GLuint framebuffer_ = 0;
    GLuint colorTexture_ = 0;
    GLuint depthBuffer_ = 0;
    bool hasDepth_ = false;
    bool hasStencil_ = false;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    Format targetFormat_ = Format::Unknown;
    Format depthFormat_ = Format::Unknown;
    GLint textureUnits_ = 1;
    // What the last copy of a surface to the back buffer found: whether its pixels were all opaque
    // (then they go to GL as they are), else the opaque copy made of them.
    struct SurfaceCopy {
        uint64_t id = 0;
        uint64_t version = 0;
        Rect area{0, 0, 0, 0};
        bool opaque = false;
        std::vector<uint32_t> pixels;
    } surfaceCopy_;
    CFramePacer pacer_;
};

} // namespace qim::platform
