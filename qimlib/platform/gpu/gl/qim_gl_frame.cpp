// epoxy must come before SDL so that SDL's own GL declarations stay out.
#include <epoxy/gl.h>

#include "platform/gpu/gl/qim_gl_frame.h"

#include "platform/gpu/gl/qim_gl_textures.h"
#include "platform/gpu/qim_pixels.h"
#include "platform/image/qim_image.h"
#include "platform/window/qim_window_sdl.h"

#include <SDL.h>
#include <algorithm>

namespace qim::platform {

namespace {

// Upper bound on either side of the back buffer; Create checks it before any GL object is made, so
// a rejected size leaves nothing to destroy.
constexpr uint32_t kMaxSide = 16384;

} // namespace

// The pacer gets its clock and its sleep function here but no mode; ConfigurePacing picks the mode
// and the refresh rate later.
CGLFrame::CGLFrame(std::shared_ptr<GLContextState> context, CNativeWindow *window, Format displayFormat)
    : context_(std::move(context)), window_(window), displayFormat_(displayFormat), pacer_(PacerClockUs, SleepUntilInput)
{
}

CGLFrame::~CGLFrame()
{
    // The back buffer surface goes before the GL objects; Destroy returns without deleting
    // anything when the context cannot be made current.
    backBuffer_.reset();
    Destroy();
}

void CGLFrame::ShowBlack()
{
    // A window that just changed size: bind again so the driver takes the new size.
    SDL_GL_MakeCurrent(context_->window, context_->context);
    // Leaves the default framebuffer bound, so draws reach the frame again only after Bind.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(context_->window);
}

// Only the count of fixed-function texture units is read; DrawFrameToWindow switches off every
// unit above 0 by it, and with the default of 1 it touches unit 0 alone.
void CGLFrame::ReadLimits() { glGetIntegerv(GL_MAX_TEXTURE_UNITS, &textureUnits_); }

Result CGLFrame::Create(const PresentParams &params)
{
    width_ = params.backBufferWidth;
    height_ = params.backBufferHeight;
    if (width_ == 0 || height_ == 0 || width_ > kMaxSide || height_ > kMaxSide)
        return Result::InvalidCall;
    // An unknown back buffer format takes the display format, the same rule Same applies, so the
    // two agree on what Create would make.
    const Format format = params.backBufferFormat == Format::Unknown ? displayFormat_ : params.backBufferFormat;
    if (BytesPerPixel(format) == 0)
        return Result::InvalidCall;
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glGenTextures(1, &colorTexture_);
    glBindTexture(GL_TEXTURE_2D, colorTexture_);
    // Storage only, no pixels; BGRA bytes match the 32-bit pixels UpdateSurface uploads and
    // ReadBack reads.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width_), GLsizei(height_), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // A frame scaled onto the window must not blend in the opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With one level and no mipmap filter the texture is complete for sampling in
    // DrawFrameToWindow.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture_, 0);
    // Cleared first so a Create without depth does not keep the flags of an earlier one.
    hasDepth_ = hasStencil_ = false;
    if (params.enableAutoDepthStencil) {
        GLenum depthFormat = 0;
        // D24S8 attaches one renderbuffer as both depth and stencil; D24X8 and D16 give depth
        // alone; any other format is InvalidCall.
        switch (params.autoDepthStencilFormat) {
        case Format::D24S8: depthFormat = GL_DEPTH24_STENCIL8; hasStencil_ = true; break;
        case Format::D24X8: depthFormat = GL_DEPTH_COMPONENT24; break;
        case Format::D16: depthFormat = GL_DEPTH_COMPONENT16; break;
        default: return Result::InvalidCall;
        }
        glGenRenderbuffers(1, &depthBuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
        glRenderbufferStorage(GL_RENDERBUFFER, depthFormat, GLsizei(width_), GLsizei(height_));
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
        if (hasStencil_)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
        hasDepth_ = true;
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // Destroy deletes what this call made; the back buffer surface and the recorded formats
        // keep their earlier values.
        Destroy();
        return Result::NotAvailable;
    }
    glViewport(0, 0, GLsizei(width_), GLsizei(height_));
    glClearColor(0, 0, 0, 1);
    // The new targets start black and, with depth, at the default clear depth.
    glClear(GL_COLOR_BUFFER_BIT | (hasDepth_ ? GL_DEPTH_BUFFER_BIT : 0));
    backBuffer_ = std::make_unique<CGLBackBuffer>(width_, height_, format);
    targetFormat_ = format;
    // Unknown without depth, so Same compares it against the Unknown it derives for params that
    // ask for no depth.
    depthFormat_ = hasDepth_ ? params.autoDepthStencilFormat : Format::Unknown;
    // The window learns the frame size, which GetFrameViewport then uses to place the scaled frame
    // in Present.
    window_->SetFrameSize(int(width_), int(height_));
    return Result::Ok;
}

bool CGLFrame::Same(const PresentParams &params) const
{
    const Format format = params.backBufferFormat == Format::Unknown ? displayFormat_ : params.backBufferFormat;
    const Format depth = params.enableAutoDepthStencil ? params.autoDepthStencilFormat : Format::Unknown;
    // False whenever there is no framebuffer; for example, equal sizes and formats but a change
    // from D24S8 to D16 differ in depthFormat_ and need a new Create.
    return framebuffer_ && backBuffer_ && params.backBufferWidth == width_ && params.backBufferHeight == height_ &&
           format == targetFormat_ && depth == depthFormat_ && hasDepth_ == bool(params.enableAutoDepthStencil);
}

void CGLFrame::Destroy()
{
    if (!MakeGLCurrent(*context_))
        return;
    // The frame's framebuffer is unbound before deletion; names are zeroed afterwards so a second
    // call deletes nothing.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (framebuffer_)
        glDeleteFramebuffers(1, &framebuffer_);
    if (colorTexture_)
        glDeleteTextures(1, &colorTexture_);
    if (depthBuffer_)
        glDeleteRenderbuffers(1, &depthBuffer_);
    framebuffer_ = colorTexture_ = depthBuffer_ = 0;
}

void CGLFrame::ClearAsNew()
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, GLsizei(width_), GLsizei(height_));
    // Scissor and write masks left by drawing would limit the clear, so they are reset first and
    // stay reset afterwards.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | (hasDepth_ ? GL_DEPTH_BUFFER_BIT : 0));
}

void CGLFrame::ConfigurePacing(const PresentParams &params)
{
    // Immediate or unpaced presentation: no swap wait and the pacer off.
    if (UnpacedPresentation() || params.presentationInterval == PresentInterval::Immediate) {
        SDL_GL_SetSwapInterval(0);
        pacer_.Start(CFramePacer::Mode::Off);
        return;
    }
    SDL_DisplayMode mode {};
    const int display = SDL_GetWindowDisplayIndex(context_->window);
    // The rate is known only when the window's display and its mode can be read and the mode
    // reports a positive rate; otherwise the pacer gets 0.
    const bool known = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0;
    pacer_.SetRefreshRate(known ? uint32_t(mode.refresh_rate) : 0);
    // Adaptive first: a late frame shows at once instead of waiting a whole refresh.
    const bool vsync = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
    // With a swap interval accepted the pacer probes the swaps; without one it paces by sleeping.
    pacer_.Start(vsync ? CFramePacer::Mode::Probe : CFramePacer::Mode::Sleep);
}

void CGLFrame::Bind()
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, GLsizei(width_), GLsizei(height_));
}

void CGLFrame::Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil, bool depthWrites)
{
    GLbitfield mask = 0;
    if (flags & kClearTarget) {
        // Colour is packed ARGB: 0x80FF0000 gives red 1.0, green 0, blue 0, alpha 128/255, about
        // 0.5.
        glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                     ((color >> 24) & 0xFF) / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    // Depth and stencil requests are dropped when the frame has no such buffer; an empty mask
    // makes glClear clear nothing.
    if ((flags & kClearZBuffer) && hasDepth_) {
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & kClearStencil) && hasStencil_) {
        glClearStencil(GLint(stencil));
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    // Clears ignore the write masks of drawing.
    glDepthMask(GL_TRUE);
    glClear(mask);
    // Puts back the depth-write mask drawing uses, so later draws keep their setting.
    glDepthMask(depthWrites ? GL_TRUE : GL_FALSE);
}

Result CGLFrame::ReadBack(CImage &out)
{
    CImage image(width_, height_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    // Four-byte pixels make every row a multiple of 4 bytes, so rows are read packed with no
    // padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, GLsizei(width_), GLsizei(height_), GL_BGRA, GL_UNSIGNED_BYTE, image.Pixels().data());
    for (uint32_t &pixel : image.Pixels())
        pixel |= 0xFF000000u;
    out = std::move(image);
    return Result::Ok;
}

void CGLFrame::Present()
{
    int vx, vy, vw, vh, dw, dh;
    window_->GetFrameViewport(vx, vy, vw, vh);
    window_->GetDrawableSize(dw, dh);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, dw, dh);
    glDisable(GL_SCISSOR_TEST);
    // Only the bars around a frame that does not fill the window need clearing.
    if (vx > 0 || vy > 0 || vx + vw < dw || vy + vh < dh) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Nearest filtering only when the viewport is exactly the frame's size, so unscaled frames
    // stay sharp.
    DrawFrameToWindow(vx, vy, vw, vh, uint32_t(vw) == width_ && uint32_t(vh) == height_);
    SDL_GL_SwapWindow(context_->window);
    pacer_.AfterSwap();
    // Draws go back to the frame with its own viewport, as Bind sets them.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, GLsizei(width_), GLsizei(height_));
}

// The frame goes onto the window as one textured quad in fixed function, every state it needs set
// and all of them put back afterwards. A framebuffer blit would do the same, but Mesa's software
// driver builds its blit shaders on first use, which held the first frame up by about 50 ms; the
// quad costs a third of that.
void CGLFrame::DrawFrameToWindow(int x, int y, int width, int height, bool sameSize)
{
    // Restores every enable, mode and mask changed here; the program and the three matrix stacks
    // are outside these attributes and are saved on their own below.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glUseProgram(0);
    glViewport(x, y, width, height);
    for (GLenum cap : {GL_ALPHA_TEST, GL_BLEND, GL_CULL_FACE, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_SCISSOR_TEST,
                       GL_LIGHTING, GL_FOG, GL_COLOR_SUM, GL_POLYGON_STIPPLE})
        glDisable(cap);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Units above 0 are switched off so only unit 0's texture colours the quad; unit 0 is selected
    // last.
    for (GLint unit = textureUnits_ - 1; unit > 0; --unit) {
        glActiveTexture(GL_TEXTURE0 + GLenum(unit));
        glDisable(GL_TEXTURE_2D);
    }
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, colorTexture_);
    const GLint filter = sameSize ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // REPLACE takes the texel's colour alone, ignoring the current vertex colour.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // Identity in each stack maps the quad's -1..1 corners straight onto the viewport.
    for (GLenum matrix : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
        glMatrixMode(matrix);
        glPushMatrix();
        glLoadIdentity();
    }
    // Rows are stored top first; the window's first row is its bottom one.
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1), glVertex2f(-1, -1);
    glTexCoord2f(1, 1), glVertex2f(1, -1);
    glTexCoord2f(1, 0), glVertex2f(1, 1);
    glTexCoord2f(0, 0), glVertex2f(-1, 1);
    glEnd();
    for (GLenum matrix : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
        glMatrixMode(matrix);
        glPopMatrix();
    }
    // Restored before the attributes so the program in use is the one the draw path left.
    glUseProgram(GLuint(program));
    glPopAttrib();
}

Result CGLFrame::UpdateSurface(CDeviceSurface *source, const Rect *sourceRect, CDeviceSurface *target,
                                const Point *targetPoint)
{
    auto *from = dynamic_cast<CMemorySurface *>(source);
    // Only a memory surface copied onto this frame's own back buffer is accepted.
    if (!from || target != backBuffer_.get() || !backBuffer_)
        return Result::InvalidCall;
    const SurfaceDesc fromDesc = from->GetDesc();
    if (fromDesc.pool != Pool::SystemMem || fromDesc.format != backBuffer_->GetDesc().format)
        return Result::InvalidCall;
    Rect area{0, 0, int32_t(fromDesc.width), int32_t(fromDesc.height)};
    if (sourceRect)
        area = *sourceRect;
    // Without a target point the area lands at its own position: a rect of 10, 10, 30, 20 with no
    // point gives at = 10, 10, w = 20, h = 10.
    const Point at = targetPoint ? *targetPoint : Point{area.left, area.top};
    // Right and bottom are exclusive; empty, inverted or out-of-bounds areas and any that would
    // overrun the frame are InvalidCall.
    if (area.left < 0 || area.top < 0 || area.right > int32_t(fromDesc.width) || area.bottom > int32_t(fromDesc.height) ||
        area.left >= area.right || area.top >= area.bottom || at.x < 0 || at.y < 0 ||
        uint32_t(at.x + (area.right - area.left)) > width_ || uint32_t(at.y + (area.bottom - area.top)) > height_)
        return Result::InvalidCall;
    if (!MakeGLCurrent(*context_))
        return Result::DeviceLost;
    const uint32_t w = uint32_t(area.right - area.left), h = uint32_t(area.bottom - area.top);
    const CPixelBlock &block = from->Pixels();
    const uint32_t bpp = BytesPerPixel(fromDesc.format);
    // Start of the area's top-left pixel; each later row is one pitch further on.
    const uint8_t *first = block.Data() + size_t(area.top) * size_t(block.Pitch()) + size_t(area.left) * bpp;
    // A background is copied every frame but changes seldom: its pixels are looked at again only
    // after a write, and opaque 32-bit ones go to GL without a copy.
    auto *counted = dynamic_cast<CGLSurface *>(from);
    SurfaceCopy &copy = surfaceCopy_;
    // A match needs the same surface id, version and area as the previous call; a surface that is
    // not a CGLSurface never matches and is scanned every time.
    const bool seen = counted && copy.id == counted->Id() && copy.version == counted->Version() &&
                      copy.area.left == area.left && copy.area.top == area.top && copy.area.right == area.right &&
                      copy.area.bottom == area.bottom;
    if (!seen) {
        copy.id = counted ? counted->Id() : 0;
        copy.version = counted ? counted->Version() : 0;
        copy.area = area;
        copy.pixels.clear();
        copy.opaque = false;
        // Only 32-bit formats can pass as opaque: the fourth byte of every pixel in the area must
        // be 0xFF; other formats are always converted.
        if (fromDesc.format == Format::A8R8G8B8 || fromDesc.format == Format::X8R8G8B8) {
            copy.opaque = true;
            for (uint32_t y = 0; y < h && copy.opaque; ++y) {
                const uint8_t *row = first + size_t(y) * size_t(block.Pitch());
                for (uint32_t x = 0; x < w; ++x)
                    if (row[size_t(x) * 4 + 3] != 0xFF) {
                        copy.opaque = false;
                        break;
                    }
            }
        }
    }
    const void *upload = first;
    if (!copy.opaque) {
        // The converted copy is rebuilt after any change found above or for an uncounted surface;
        // otherwise the previous one is uploaded again.
        if (copy.pixels.empty() || !counted) {
            copy.pixels.resize(size_t(w) * h);
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x)
                    copy.pixels[size_t(y) * w + x] =
                        LoadPixel(first + size_t(y) * size_t(block.Pitch()) + size_t(x) * bpp, fromDesc.format) |
                        0xFF000000u;
        }
        upload = copy.pixels.data();
    }
    glBindTexture(GL_TEXTURE_2D, colorTexture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (copy.opaque)
        glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(block.Pitch() / 4));
    glTexSubImage2D(GL_TEXTURE_2D, 0, at.x, at.y, GLsizei(w), GLsizei(h), GL_BGRA, GL_UNSIGNED_BYTE, upload);
    // Back to the default so later uploads of packed pixels are not read with this pitch.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Leaves the active unit with no 2D texture, the binding change the caller has to report to
    // the stage state.
    glBindTexture(GL_TEXTURE_2D, 0);
    return Result::Ok;
}

} // namespace qim::platform
