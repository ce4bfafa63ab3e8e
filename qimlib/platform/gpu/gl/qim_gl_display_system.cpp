// epoxy must come before SDL so that SDL's own GL declarations stay out.
#include <epoxy/gl.h>

#include "platform/gpu/gl/qim_gl_display_system.h"

#include "platform/gpu/gl/qim_gl_context.h"
#include "platform/gpu/gl/qim_gl_device.h"
#include "platform/gpu/qim_display_system.h"
#include "platform/window/qim_window_sdl.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <string>

namespace qim::platform {

namespace {

// Mesa's driver must stay loaded until exit: unloading it hides its allocations from the leak checker.
int PinDriver(dl_phdr_info *info, size_t, void *)
{
    // Called for each loaded module by dl_iterate_phdr. With RTLD_NOLOAD, dlopen only takes a
    // further reference to a library already loaded, and RTLD_NODELETE keeps it mapped after its
    // last dlclose, so the returned handle is kept. Modules with an empty name, such as the main
    // program, are skipped.
    const char *name = info->dlpi_name;
    if (name && *name &&
        (std::strstr(name, "_dri.so") || std::strstr(name, "libGLX_mesa") || std::strstr(name, "libEGL_mesa") ||
         std::strstr(name, "libgallium")))
        dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    // Zero tells dl_iterate_phdr to go on to the next module.
    return 0;
}

// Sizes offered for a display: its own modes and the classic ones.
std::vector<DisplayMode> DisplaySizes(int display, const DisplayMode &desktop)
{
    std::vector<DisplayMode> sizes;
    // SDL returns a negative count on error, which makes the loop run zero times.
    const int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode {};
        // Failed or zero-sized entries are dropped, and a negative refresh rate is clamped to 0
        // before the unsigned cast.
        if (SDL_GetDisplayMode(display, i, &mode) == 0 && mode.w > 0 && mode.h > 0)
            sizes.push_back(DisplayMode{uint32_t(mode.w), uint32_t(mode.h), uint32_t(std::max(mode.refresh_rate, 0)),
                                        Format::Unknown});
    }
    // The desktop size is offered even when SDL's mode list lacks it.
    if (desktop.width > 0 && desktop.height > 0)
        sizes.push_back(DisplayMode{desktop.width, desktop.height, desktop.refreshRate, Format::Unknown});
    // The classic sizes take the desktop's refresh rate, so they merge with an SDL mode only when
    // the rates agree.
    for (auto [w, h] : {std::pair{640u, 480u}, {800u, 600u}, {1024u, 768u}})
        sizes.push_back(DisplayMode{w, h, desktop.refreshRate, Format::Unknown});
    // Sorting by width, then height, then refresh rate puts equal modes next to each other for
    // std::unique. For example, SDL's 1024x768 at 60 Hz, the desktop at 1024x768 at 60 Hz and the
    // classic 1024x768 at the desktop's 60 Hz leave one entry.
    std::sort(sizes.begin(), sizes.end(), [](const DisplayMode &a, const DisplayMode &b) {
        if (a.width != b.width)
            return a.width < b.width;
        if (a.height != b.height)
            return a.height < b.height;
        return a.refreshRate < b.refreshRate;
    });
    // Format is not compared: every entry here is Unknown, and EnumAdapterModes writes in the
    // caller's format.
    sizes.erase(std::unique(sizes.begin(), sizes.end(),
                            [](const DisplayMode &a, const DisplayMode &b) {
                                return a.width == b.width && a.height == b.height && a.refreshRate == b.refreshRate;
                            }),
                sizes.end());
    return sizes;
}

// These four are the only display formats accepted; any other gives no modes and fails enumeration
// and depth matching.
bool IsDisplayFormat(Format format)
{
    return format == Format::A8R8G8B8 || format == Format::X8R8G8B8 || format == Format::R5G6B5 ||
           format == Format::X1R5G5B5;
}

// Numbers "a.b.c" last found in a version text (the driver's own version follows GL's).
void DriverNumbers(const char *text, uint32_t out[3])
{
    // The zeros stay when the text is null or holds no run of three numbers.
    out[0] = out[1] = out[2] = 0;
    if (!text)
        return;
    const char *p = text;
    while (*p) {
        unsigned a = 0, b = 0, c = 0;
        int used = 0;
        // Tries a full "a.b.c" at each position, and %n gives the characters consumed so scanning
        // resumes after a match, so the last match wins. For example, "2.1 X 4.5.6" fails at "2.1"
        // with only two numbers and yields 4, 5, 6.
        if (std::sscanf(p, "%u.%u.%u%n", &a, &b, &c, &used) == 3 && used > 0) {
            out[0] = a, out[1] = b, out[2] = c;
            p += used;
        } else {
            // On no match, moves one character on so that every position is tried.
            ++p;
        }
    }
}

} // namespace

std::unique_ptr<CGLDisplaySystem> CGLDisplaySystem::Create(CNativeWindow *window)
{
    if (!window || !window->IsOpenGL() || !window->Sdl())
        return nullptr;
    auto context = std::make_shared<GLContextState>();
    // SDL makes the new context current, which the epoxy queries below and ReadCapabilities need.
    context->context = SDL_GL_CreateContext(window->Sdl());
    if (!context->context) {
        // The error text is printed only when QIM_DEBUG is set.
        if (std::getenv("QIM_DEBUG"))
            std::fprintf(stderr, "OpenGL context: %s\n", SDL_GetError());
        return nullptr;
    }
    // Walks the loaded modules after the context has pulled in the driver libraries.
    dl_iterate_phdr(PinDriver, nullptr);
    context->window = window->Sdl();
    context->alive = true;
    // epoxy reports versions times ten, so 21 is 2.1. Framebuffer objects, which the back buffer
    // uses, come from core 3.0 or the ARB extension.
    if (epoxy_gl_version() < 21 ||
        !(epoxy_gl_version() >= 30 || epoxy_has_gl_extension("GL_ARB_framebuffer_object"))) {
        SDL_GL_DeleteContext(context->context);
        return nullptr;
    }
    // A swap interval of 0 turns off waiting for vertical sync on swaps.
    SDL_GL_SetSwapInterval(0);
    std::unique_ptr<CGLDisplaySystem> system(new CGLDisplaySystem);
    system->context_ = std::move(context);
    system->window_ = window;
    system->ReadCapabilities();
    // There is at least one adapter even when SDL reports no displays or an error. Each display
    // becomes one adapter with the same identifier and capabilities.
    const int displays = std::max(SDL_GetNumVideoDisplays(), 1);
    for (int display = 0; display < displays; ++display) {
        SDL_DisplayMode mode {};
        // Used when the desktop mode query fails.
        DisplayMode desktop{1024, 768, 0, Format::X8R8G8B8};
        if (SDL_GetDesktopDisplayMode(display, &mode) == 0 && mode.w > 0 && mode.h > 0)
            desktop = DisplayMode{uint32_t(mode.w), uint32_t(mode.h), uint32_t(std::max(mode.refresh_rate, 0)),
                                  Format::X8R8G8B8};
        // desktops_ and sizes_ grow together, so an index valid in one is valid in the other.
        system->desktops_.push_back(desktop);
        system->sizes_.push_back(DisplaySizes(display, desktop));
    }
    return system;
}

CGLDisplaySystem::~CGLDisplaySystem()
{
    if (context_ && context_->alive) {
        // The context is released from the current thread before deletion. Clearing alive tells
        // every holder of the shared state, including CreateDevice, that the context is gone.
        SDL_GL_MakeCurrent(context_->window, nullptr);
        SDL_GL_DeleteContext(context_->context);
        context_->alive = false;
    }
}

void CGLDisplaySystem::ReadCapabilities()
{
    const auto text = [](GLenum name) {
        const auto *value = reinterpret_cast<const char *>(glGetString(name));
        // glGetString may return null, which becomes an empty string.
        return std::string(value ? value : "");
    };
    identifier_.description = text(GL_RENDERER);
    identifier_.driver = text(GL_VENDOR) + " " + text(GL_VERSION);
    uint32_t numbers[3];
    DriverNumbers(text(GL_VERSION).c_str(), numbers);
    // epoxy's value divided by ten is the major GL version; 21 gives 2.
    const uint64_t product = uint64_t(epoxy_gl_version() / 10);
    // Packs the major version into the top 16 bits and the three driver numbers into the lower
    // 16-bit fields, each masked to 16 bits. GL 2.1 with driver numbers 4.5.6 gives
    // 0x0002000400050006.
    identifier_.driverVersion = (product << 48) | (uint64_t(numbers[0] & 0xFFFF) << 32) |
                                (uint64_t(numbers[1] & 0xFFFF) << 16) | uint64_t(numbers[2] & 0xFFFF);

    const auto integer = [](GLenum name) {
        GLint value = 0;
        glGetIntegerv(name, &value);
        // Negative answers are clamped to 0.
        return uint32_t(std::max(value, 0));
    };
    DeviceCaps &c = caps_;
    c.deviceType = DeviceKind::Hal;
    c.devCaps = caps::kDevHwTransformAndLight;
    c.vertexProcessingCaps = caps::kVertexDirectionalLights;
    c.maxTextureWidth = c.maxTextureHeight = integer(GL_MAX_TEXTURE_SIZE);
    c.maxVolumeExtent = integer(GL_MAX_3D_TEXTURE_SIZE);
    // Without the extension, maxAnisotropy keeps the value caps_ already held.
    if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic")) {
        GLfloat anisotropy = 0;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        c.maxAnisotropy = uint32_t(anisotropy);
    }
    c.textureFilterCaps = caps::kFilterMagPoint | caps::kFilterMagLinear | caps::kFilterMinPoint |
                          caps::kFilterMinLinear | caps::kFilterMipPoint | caps::kFilterMipLinear;
    // Anisotropic filtering is advertised only above 1, since 1 means plain filtering.
    if (c.maxAnisotropy > 1)
        c.textureFilterCaps |= caps::kFilterMagAnisotropic | caps::kFilterMinAnisotropic;
    c.cubeTextureFilterCaps = c.textureFilterCaps;
    c.volumeTextureFilterCaps = c.textureFilterCaps;
    // The fixed-function texture units, capped at kMaxTextureStages, the most stages the drawing
    // code sets up.
    c.maxTextureBlendStages = c.maxSimultaneousTextures = std::min(integer(GL_MAX_TEXTURE_UNITS), kMaxTextureStages);
    c.maxActiveLights = integer(GL_MAX_LIGHTS);
    c.maxUserClipPlanes = integer(GL_MAX_CLIP_PLANES);
    GLfloat pointSizes[2] = {0, 0};
    glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, pointSizes);
    // Index 1 holds the largest aliased point size.
    c.maxPointSize = pointSizes[1];
    c.maxVertexIndex = integer(GL_MAX_ELEMENTS_INDICES);
    c.numSimultaneousRTs = integer(GL_MAX_DRAW_BUFFERS);
    c.masterAdapterOrdinal = 0;
    c.numberOfAdaptersInGroup = 1;
}

uint32_t CGLDisplaySystem::GetAdapterCount() { return uint32_t(sizes_.size()); }

Result CGLDisplaySystem::GetAdapterIdentifier(uint32_t adapter, AdapterIdentifier &out)
{
    if (adapter >= sizes_.size())
        return Result::InvalidCall;
    out = identifier_;
    return Result::Ok;
}

Result CGLDisplaySystem::GetDeviceCaps(uint32_t adapter, DeviceKind kind, DeviceCaps &out)
{
    if (adapter >= sizes_.size())
        return Result::InvalidCall;
    if (kind == DeviceKind::Hal) {
        out = caps_;
    } else {
        // There is no separate reference rasterizer: its record stays empty.
        out = DeviceCaps();
        out.deviceType = kind;
    }
    // Stamped on each request because all adapters share caps_.
    out.adapterOrdinal = adapter;
    out.adapterOrdinalInGroup = 0;
    return Result::Ok;
}

uint32_t CGLDisplaySystem::GetAdapterModeCount(uint32_t adapter, Format format)
{
    if (adapter >= sizes_.size() || !IsDisplayFormat(format))
        return 0;
    // Every accepted display format gets the same list.
    return uint32_t(sizes_[adapter].size());
}

Result CGLDisplaySystem::EnumAdapterModes(uint32_t adapter, Format format, uint32_t index, DisplayMode &out)
{
    if (adapter >= sizes_.size() || !IsDisplayFormat(format) || index >= sizes_[adapter].size())
        return Result::InvalidCall;
    out = sizes_[adapter][index];
    out.format = format;
    return Result::Ok;
}

Result CGLDisplaySystem::GetAdapterDisplayMode(uint32_t adapter, DisplayMode &out)
{
    if (adapter >= desktops_.size())
        return Result::InvalidCall;
    out = desktops_[adapter];
    return Result::Ok;
}

Result CGLDisplaySystem::CheckDepthStencilMatch(uint32_t adapter, DeviceKind, Format adapterFormat,
                                                Format renderTargetFormat, Format depthStencilFormat)
{
    if (adapter >= sizes_.size() || !IsDisplayFormat(adapterFormat) || !IsDisplayFormat(renderTargetFormat))
        return Result::InvalidCall;
    // Any pair of accepted display formats matches these three depth formats, whatever the device
    // kind.
    switch (depthStencilFormat) {
    case Format::D24S8:
    case Format::D24X8:
    case Format::D16:
        return Result::Ok;
    default:
        return Result::NotAvailable;
    }
}

Result CGLDisplaySystem::CreateDevice(uint32_t adapter, DeviceKind kind, CNativeWindow *focusWindow,
                                      VertexProcessing, PresentParams &params, std::unique_ptr<CDisplayDevice> &out)
{
    out.reset();
    // Only hardware devices are made, and none once the context has been deleted.
    if (adapter >= sizes_.size() || kind != DeviceKind::Hal || !context_->alive)
        return Result::NotAvailable;
    // deviceWindow takes precedence over focusWindow, and either way it must be the window the
    // context was created on.
    CNativeWindow *window = params.deviceWindow ? params.deviceWindow : focusWindow;
    if (window != window_)
        return Result::InvalidCall;
    // Full screen is entered before the device is built.
    if (!params.windowed)
        window->EnterFullScreen();
    // The adapter's desktop format, which Create always sets to X8R8G8B8, stands for an unknown
    // back buffer format.
    return CreateGLDevice(context_, window, desktops_[adapter].format, params, out);
}

std::unique_ptr<CDisplaySystem> CreateGLDisplaySystem(CNativeWindow *window)
{
    return CGLDisplaySystem::Create(window);
}

} // namespace qim::platform
