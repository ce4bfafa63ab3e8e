#pragma once
// The display system over OpenGL 2.1 (compatibility profile) on an SDL window: one context shared by
// the devices it creates, its adapters, capabilities and display modes.

#include "platform/gpu/qim_device.h"

#include <memory>
#include <vector>

namespace qim::platform {

struct GLContextState;

class CGLDisplaySystem : public CDisplaySystem {
public:
    // Null when the window cannot carry an OpenGL 2.1 context.
    static std::unique_ptr<CGLDisplaySystem> Create(CNativeWindow *window);
    ~CGLDisplaySystem() override;

    uint32_t GetAdapterCount() override;
    Result GetAdapterIdentifier(uint32_t adapter, AdapterIdentifier &out) override;
    Result GetDeviceCaps(uint32_t adapter, DeviceKind kind, DeviceCaps &out) override;
    uint32_t GetAdapterModeCount(uint32_t adapter, Format format) override;
    Result EnumAdapterModes(uint32_t adapter, Format format, uint32_t index, DisplayMode &out) override;
    Result GetAdapterDisplayMode(uint32_t adapter, DisplayMode &out) override;
    Result CheckDepthStencilMatch(uint32_t adapter, DeviceKind kind, Format adapterFormat, Format renderTargetFormat,
                                  Format depthStencilFormat) override;
    Result CreateDevice(uint32_t adapter, DeviceKind kind, CNativeWindow *focusWindow, VertexProcessing processing,
                        PresentParams &params, std::unique_ptr<CDisplayDevice> &out) override;

private:
    CGLDisplaySystem() = default;
    void ReadCapabilities();

    std::shared_ptr<GLContextState> context_;
    CNativeWindow *window_ = nullptr;
    AdapterIdentifier identifier_;
    DeviceCaps caps_;
    // Per adapter: the sizes offered (with refresh rates), the same for every display format.
    std::vector<std::vector<DisplayMode>> sizes_;
    std::vector<DisplayMode> desktops_;
};

} // namespace qim::platform
