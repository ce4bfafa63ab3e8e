#pragma once
// CGraphicsCard: one display adapter with its capabilities and identifier; the display system's
// start and stop and the adapter list (the Direct3D globals of the engine).

#include "platform/gpu/qim_device.h"

#include <memory>
#include <vector>

class CLog;
namespace qim::platform {
class CNativeWindow;
}

class CGraphicsCard {
public:
    CGraphicsCard(qim::platform::CDisplaySystem *system, uint32_t ordinal);
    virtual ~CGraphicsCard() = default;

    uint32_t GetOrdinal() const { return ordinal_; }
    const qim::platform::DeviceCaps &GetHalCaps() const { return halCaps_; }
    const qim::platform::DeviceCaps &GetRefCaps() const { return refCaps_; }
    // The record of the device type in use.
    const qim::platform::DeviceCaps &GetCaps() const;
    const qim::platform::AdapterIdentifier &GetIdentifier() const { return identifier_; }

    // First mode of the format for `bits` (15, 16, 24, anything else 32 with alpha) of exactly that size.
    bool FindDisplayMode(qim::platform::DisplayMode &mode, uint32_t width, uint32_t height, int bits);
    bool GetDesktopMode(qim::platform::DisplayMode &mode);
    bool CheckDepthFormat(qim::platform::Format depthFormat, qim::platform::Format displayFormat);
    void WriteReport(CLog *log);

private:
    qim::platform::CDisplaySystem *system_;
    uint32_t ordinal_;
    qim::platform::DeviceCaps halCaps_;
    qim::platform::DeviceCaps refCaps_;
    qim::platform::AdapterIdentifier identifier_;
};

// Display mode format chosen for a bit depth.
qim::platform::Format FormatForBits(int bits);

// Creates the display system for the window and one CGraphicsCard per adapter; the first is current.
bool StartDirect3D(qim::platform::CNativeWindow *window);
// The same with a given display system (tests hand in a recording one).
bool StartDirect3D(std::unique_ptr<qim::platform::CDisplaySystem> system);
void StopDirect3D();
bool IsDirect3DAvailable();
qim::platform::CDisplaySystem *GetDisplaySystem();
CGraphicsCard *GetGraphicsCard(int index);
CGraphicsCard *GetCurrentGraphicsCard();
int GetGraphicsCardsCount();

qim::platform::DeviceKind GetDeviceType();
void SetDeviceType(qim::platform::DeviceKind kind);
