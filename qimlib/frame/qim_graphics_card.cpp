/*
 * Keeps one process-wide display system and its graphics cards, one per adapter index, in a
 * function-local static. StartDirect3D replaces any earlier state, builds the cards and makes the
 * first one current. StopDirect3D clears the cards before the system they point to. Each
 * CGraphicsCard reads its HAL and REF caps and its adapter identifier once, answers mode and
 * depth-format queries, and writes a report to a log. The device type is one global setting shared
 * by all cards, and Stop/Start does not reset it.
 */
#include "frame/qim_graphics_card.h"

#include "foundation/qim_log.h"
#include "platform/gpu/qim_display_system.h"

using namespace qim::platform;

namespace {

// current points into cards, so both are cleared together; available turns true only after the
// cards are built.
struct Direct3DState {
    std::unique_ptr<CDisplaySystem> system;
    std::vector<std::unique_ptr<CGraphicsCard>> cards;
    CGraphicsCard *current = nullptr;
    bool available = false;
    DeviceKind deviceType = DeviceKind::Hal;
};

Direct3DState &State()
{
    // Built on first use and shared by every function below.
    static Direct3DState state;
    return state;
}

void Value(CLog *log, const char *name, uint32_t value, int width = 27)
{
    // The name is left-aligned in a column of `width` characters, 27 by default, so the "=" signs
    // line up.
    log->WriteLine("%-*s= %d", width, name, int(value));
}
void Value(CLog *log, const char *name, int32_t value, int width = 27) { log->WriteLine("%-*s= %d", width, name, value); }
void Value(CLog *log, const char *name, float value) { log->WriteLine("%-27s= %f", name, double(value)); }
void Version(CLog *log, const char *name, const ShaderVersion &version)
{
    log->WriteLine("%-27s= %d.%d", name, int(version.major), int(version.minor));
}
void Filters(CLog *log, const char *name, uint32_t value)
{
    // Bit i of the value maps to kNames[i]; only the low twelve bits have names.
    static const char *const kNames[] = {
        "D3DPTFILTERCAPS_MAGFPOINT",         "D3DPTFILTERCAPS_MAGFLINEAR",        "D3DPTFILTERCAPS_MAGFANISOTROPIC",
        "D3DPTFILTERCAPS_MAGFPYRAMIDALQUAD", "D3DPTFILTERCAPS_MAGFGAUSSIANQUAD",  "D3DPTFILTERCAPS_MINFPOINT",
        "D3DPTFILTERCAPS_MINFLINEAR",        "D3DPTFILTERCAPS_MINFANISOTROPIC",   "D3DPTFILTERCAPS_MINFPYRAMIDALQUAD",
        "D3DPTFILTERCAPS_MINFGAUSSIANQUAD",  "D3DPTFILTERCAPS_MIPFPOINT",         "D3DPTFILTERCAPS_MIPFLINEAR",
    };
    log->WriteLine("%-27s= 0x%x", name, value);
    // Example: a value of 0x3 prints the line "= 0x3" and then the first two names.
    for (unsigned bit = 0; bit < sizeof kNames / sizeof kNames[0]; ++bit)
        if (value & (1u << bit))
            log->WriteLine("%s", kNames[bit]);
}
void Blank(CLog *log) { log->WriteLine("%s", ""); }

void WriteCaps(CLog *log, const DeviceCaps &c)
{
    log->WriteLine("\nD3DCAPS9");
    log->BeginBlock();
    // Any kind other than HAL or REF is printed as SW.
    const char *type = c.deviceType == DeviceKind::Hal ? "HAL" : c.deviceType == DeviceKind::Ref ? "REF" : "SW";
    log->WriteLine("%-27s= %s", "DeviceType", type);
    Value(log, "AdapterOrdinal", c.adapterOrdinal);
    Blank(log);
    Value(log, "Caps", c.caps);
    Value(log, "Caps2", c.caps2);
    Value(log, "Caps3", c.caps3);
    Value(log, "PresentationIntervals", c.presentationIntervals);
    Blank(log);
    Value(log, "CursorCaps", c.cursorCaps);
    Blank(log);
    Value(log, "DevCaps", c.devCaps);
    Blank(log);
    Value(log, "PrimitiveMiscCaps", c.primitiveMiscCaps);
    Value(log, "RasterCaps", c.rasterCaps);
    Value(log, "ZCmpCaps", c.zCmpCaps);
    Value(log, "SrcBlendCaps", c.srcBlendCaps);
    Value(log, "DestBlendCaps", c.destBlendCaps);
    Value(log, "AlphaCmpCaps", c.alphaCmpCaps);
    Value(log, "ShadeCaps", c.shadeCaps);
    Value(log, "TextureCaps", c.textureCaps);
    Filters(log, "TextureFilterCaps", c.textureFilterCaps);
    Filters(log, "CubeTextureFilterCaps", c.cubeTextureFilterCaps);
    Filters(log, "VolumeTextureFilterCaps", c.volumeTextureFilterCaps);
    Value(log, "TextureAddressCaps", c.textureAddressCaps);
    Value(log, "VolumeTextureAddressCaps", c.volumeTextureAddressCaps);
    Blank(log);
    Value(log, "LineCaps", c.lineCaps);
    Blank(log);
    Value(log, "MaxTextureWidth", c.maxTextureWidth);
    Value(log, "MaxTextureHeight", c.maxTextureHeight);
    Value(log, "MaxVolumeExtent", c.maxVolumeExtent);
    Blank(log);
    Value(log, "MaxTextureRepeat", c.maxTextureRepeat);
    Value(log, "MaxTextureAspectRatio", c.maxTextureAspectRatio);
    Value(log, "MaxAnisotropy", c.maxAnisotropy);
    Value(log, "MaxVertexW", c.maxVertexW);
    Blank(log);
    Value(log, "GuardBandLeft", c.guardBandLeft);
    Value(log, "GuardBandTop", c.guardBandTop);
    Value(log, "GuardBandRight", c.guardBandRight);
    Value(log, "GuardBandBottom", c.guardBandBottom);
    Blank(log);
    Value(log, "ExtentsAdjust", c.extentsAdjust);
    Value(log, "StencilCaps", c.stencilCaps);
    Blank(log);
    Value(log, "FVFCaps", c.fvfCaps);
    Value(log, "TextureOpCaps", c.textureOpCaps);
    Value(log, "MaxTextureBlendStages", c.maxTextureBlendStages);
    Value(log, "MaxSimultaneousTextures", c.maxSimultaneousTextures);
    Blank(log);
    Value(log, "VertexProcessingCaps", c.vertexProcessingCaps);
    Value(log, "MaxActiveLights", c.maxActiveLights);
    Value(log, "MaxUserClipPlanes", c.maxUserClipPlanes);
    Value(log, "MaxVertexBlendMatrices", c.maxVertexBlendMatrices);
    Value(log, "MaxVertexBlendMatrixIndex", c.maxVertexBlendMatrixIndex);
    Blank(log);
    Value(log, "MaxPointSize", c.maxPointSize);
    Blank(log);
    Value(log, "MaxPrimitiveCount", c.maxPrimitiveCount);
    Value(log, "MaxVertexIndex", c.maxVertexIndex);
    Value(log, "MaxStreams", c.maxStreams);
    Value(log, "MaxStreamStride", c.maxStreamStride);
    Blank(log);
    Version(log, "VertexShaderVersion", c.vertexShaderVersion);
    Value(log, "MaxVertexShaderConst", c.maxVertexShaderConst);
    Blank(log);
    Version(log, "PixelShaderVersion", c.pixelShaderVersion);
    Value(log, "PixelShader1xMaxValue", c.pixelShader1xMaxValue);
    Value(log, "DevCaps2", c.devCaps2);
    Value(log, "MaxNpatchTessellationLevel", c.maxNpatchTessellationLevel);
    Value(log, "Reserved5", c.reserved5);
    Value(log, "MasterAdapterOrdinal", c.masterAdapterOrdinal);
    Value(log, "AdapterOrdinalInGroup", c.adapterOrdinalInGroup);
    Value(log, "NumberOfAdaptersInGroup", c.numberOfAdaptersInGroup);
    Value(log, "DeclTypes", c.declTypes);
    Value(log, "NumSimultaneousRTs", c.numSimultaneousRTs);
    Value(log, "StretchRectFilterCaps", c.stretchRectFilterCaps);
    Blank(log);
    log->WriteLine("---VS20Caps---");
    // Narrower and wider columns keep the names in these groups aligned.
    Value(log, "Caps", c.vs20Caps.caps, 25);
    Value(log, "DynamicFlowControlDepth", c.vs20Caps.dynamicFlowControlDepth, 25);
    Value(log, "NumTemps", c.vs20Caps.numTemps, 25);
    Value(log, "StaticFlowControlDepth", c.vs20Caps.staticFlowControlDepth, 25);
    log->WriteLine("---PS20Caps---");
    Value(log, "Caps", c.ps20Caps.caps, 25);
    Value(log, "DynamicFlowControlDepth", c.ps20Caps.dynamicFlowControlDepth, 25);
    Value(log, "NumTemps", c.ps20Caps.numTemps, 25);
    Value(log, "StaticFlowControlDepth", c.ps20Caps.staticFlowControlDepth, 25);
    Value(log, "NumInstructionSlots", c.ps20Caps.numInstructionSlots, 25);
    Filters(log, "VertexTextureFilterCaps", c.vertexTextureFilterCaps);
    Value(log, "MaxVShaderInstructionsExecuted", c.maxVShaderInstructionsExecuted, 36);
    Value(log, "MaxPShaderInstructionsExecuted", c.maxPShaderInstructionsExecuted, 36);
    Value(log, "MaxVertexShader30InstructionSlots", c.maxVertexShader30InstructionSlots, 36);
    Value(log, "MaxPixelShader30InstructionSlots", c.maxPixelShader30InstructionSlots, 36);
    log->EndBlock();
    Blank(log);
}

const char *ModeFormatName(Format format)
{
    switch (format) {
    // Any format not listed here is reported as "other".
    case Format::A8R8G8B8: return "A8R8G8B8 (32 bits)";
    case Format::X8R8G8B8: return "X8R8G8B8 (24 bits)";
    case Format::R5G6B5: return "R5G6B5 (16 bits)";
    case Format::X1R5G5B5: return "X1R5G5B5 (15 bits)";
    default: return "other";
    }
}

bool BuildCards(Direct3DState &state)
{
    const uint32_t count = state.system->GetAdapterCount();
    // One card per adapter index. With no adapters, current is null, yet available is still set
    // true.
    for (uint32_t i = 0; i < count; ++i)
        state.cards.push_back(std::make_unique<CGraphicsCard>(state.system.get(), i));
    state.current = state.cards.empty() ? nullptr : state.cards.front().get();
    state.available = true;
    return true;
}

} // namespace

Format FormatForBits(int bits)
{
    // Example: 16 gives R5G6B5. Any value not listed, 32 included, gives A8R8G8B8.
    switch (bits) {
    case 15: return Format::X1R5G5B5;
    case 16: return Format::R5G6B5;
    case 24: return Format::X8R8G8B8;
    default: return Format::A8R8G8B8;
    }
}

CGraphicsCard::CGraphicsCard(CDisplaySystem *system, uint32_t ordinal) : system_(system), ordinal_(ordinal)
{
    // The results of these three queries are not checked; the caps and identifier hold whatever
    // the system wrote.
    system_->GetDeviceCaps(ordinal, DeviceKind::Hal, halCaps_);
    system_->GetDeviceCaps(ordinal, DeviceKind::Ref, refCaps_);
    system_->GetAdapterIdentifier(ordinal, identifier_);
}

const DeviceCaps &CGraphicsCard::GetCaps() const
{
    // Follows the global device type: REF gives the REF caps, and any other kind, SW included,
    // gives the HAL caps.
    return GetDeviceType() == DeviceKind::Ref ? refCaps_ : halCaps_;
}

bool CGraphicsCard::FindDisplayMode(DisplayMode &mode, uint32_t width, uint32_t height, int bits)
{
    const Format format = FormatForBits(bits);
    const uint32_t count = system_->GetAdapterModeCount(ordinal_, format);
    // The first mode in enumeration order with exactly this width and height wins, with whatever
    // refresh rate it has. Entries that fail to enumerate are skipped.
    for (uint32_t i = 0; i < count; ++i) {
        DisplayMode candidate;
        if (!Succeeded(system_->EnumAdapterModes(ordinal_, format, i, candidate)))
            continue;
        if (candidate.width == width && candidate.height == height) {
            mode = candidate;
            return true;
        }
    }
    return false;
}

bool CGraphicsCard::GetDesktopMode(DisplayMode &mode)
{
    return Succeeded(system_->GetAdapterDisplayMode(ordinal_, mode));
}

bool CGraphicsCard::CheckDepthFormat(Format depthFormat, Format displayFormat)
{
    // The display format serves as both the adapter format and the render-target format.
    return Succeeded(
        system_->CheckDepthStencilMatch(ordinal_, GetDeviceType(), displayFormat, displayFormat, depthFormat));
}

void CGraphicsCard::WriteReport(CLog *log)
{
    if (!log)
        return;
    log->WriteLine("\nD3DADAPTER_IDENTIFIER9");
    log->BeginBlock();
    log->WriteLine("Description       = %s", identifier_.description.c_str());
    log->WriteLine("Driver            = %s", identifier_.driver.c_str());
    // The 64-bit driver version is split into four 16-bit fields, printed from the highest to the
    // lowest.
    const uint32_t high = uint32_t(identifier_.driverVersion >> 32), low = uint32_t(identifier_.driverVersion);
    log->WriteLine("Driver Product    = %d", int(high >> 16));
    log->WriteLine("Driver Version    = %d", int(high & 0xFFFF));
    log->WriteLine("Driver SubVersion = %d", int(low >> 16));
    log->WriteLine("Driver Build      = %d", int(low & 0xFFFF));
    log->EndBlock();

    WriteCaps(log, halCaps_);
    WriteCaps(log, refCaps_);

    // Only modes in the R5G6B5 format are listed.
    const uint32_t count = system_->GetAdapterModeCount(ordinal_, Format::R5G6B5);
    log->WriteLine("D3DDISPLAYMODE(s) = %d", int(count));
    log->BeginBlock();
    for (uint32_t i = 0; i < count; ++i) {
        DisplayMode mode;
        if (!Succeeded(system_->EnumAdapterModes(ordinal_, Format::R5G6B5, i, mode)))
            continue;
        // Modes are numbered from 1; the parts of each line are written in pieces and closed by
        // WriteLine.
        log->Write("%d) %d x ", int(i + 1), int(mode.width));
        log->Write("%d , ", int(mode.height));
        log->Write("%s color format , ", ModeFormatName(mode.format));
        log->WriteLine("refresh rate: %d", int(mode.refreshRate));
    }
    log->EndBlock();
    Blank(log);
}

bool StartDirect3D(CNativeWindow *window)
{
    return StartDirect3D(CreateDisplaySystem(window));
}

bool StartDirect3D(std::unique_ptr<CDisplaySystem> system)
{
    // The old cards and system are released first, so a null system leaves the state empty and
    // unavailable.
    StopDirect3D();
    if (!system)
        return false;
    Direct3DState &state = State();
    state.system = std::move(system);
    return BuildCards(state);
}

void StopDirect3D()
{
    Direct3DState &state = State();
    state.current = nullptr;
    state.cards.clear();
    state.system.reset();
    state.available = false;
}

bool IsDirect3DAvailable() { return State().available; }
CDisplaySystem *GetDisplaySystem() { return State().system.get(); }

CGraphicsCard *GetGraphicsCard(int index)
{
    Direct3DState &state = State();
    // Out-of-range indexes, negative ones included, give null.
    if (index < 0 || size_t(index) >= state.cards.size())
        return nullptr;
    return state.cards[size_t(index)].get();
}

// Null before StartDirect3D, after StopDirect3D, or when there are no adapters.
CGraphicsCard *GetCurrentGraphicsCard() { return State().current; }
int GetGraphicsCardsCount() { return int(State().cards.size()); }
DeviceKind GetDeviceType() { return State().deviceType; }
// Takes effect for later caps lookups, depth checks and device creation; already created devices
// and stored caps are not changed.
void SetDeviceType(DeviceKind kind) { State().deviceType = kind; }
