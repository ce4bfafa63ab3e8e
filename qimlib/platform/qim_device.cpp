/*
 * Turns the device layer's enum values into names for logs and messages. Result and Format go
 * through a switch and give "?" for any value it does not list. The three state enums index a name
 * table whose size a static_assert ties to the enum's Count, and an index at or past Count gives
 * "?".
 */
#include "platform/qim_device.h"

namespace qim::platform {

const char *ResultName(Result result)
{
    switch (result) {
    case Result::Ok: return "Ok";
    case Result::Fail: return "Fail";
    case Result::DeviceLost: return "DeviceLost";
    case Result::DeviceNotReset: return "DeviceNotReset";
    case Result::OutOfVideoMemory: return "OutOfVideoMemory";
    case Result::NotAvailable: return "NotAvailable";
    case Result::InvalidCall: return "InvalidCall";
    case Result::OutOfMemory: return "OutOfMemory";
    case Result::DriverInternalError: return "DriverInternalError";
    }
    // Every listed enumerator returns inside the switch, which has no default, so only a value
    // outside the enum (one cast from a stored integer) falls through to here.
    return "?";
}

const char *FormatName(Format format)
{
    switch (format) {
    case Format::Unknown: return "Unknown";
    case Format::A8R8G8B8: return "A8R8G8B8";
    case Format::X8R8G8B8: return "X8R8G8B8";
    case Format::R5G6B5: return "R5G6B5";
    case Format::X1R5G5B5: return "X1R5G5B5";
    case Format::D24S8: return "D24S8";
    case Format::D24X4S4: return "D24X4S4";
    case Format::D32: return "D32";
    case Format::D24X8: return "D24X8";
    case Format::D15S1: return "D15S1";
    case Format::D16: return "D16";
    case Format::D16Lockable: return "D16Lockable";
    }
    return "?";
}

const char *RenderStateName(RenderState state)
{
    // Entry i names the enumerator of value i, so the order here must follow the enum's
    // declaration order.
    static const char *const names[] = {
        "ZEnable", "FillMode", "ShadeMode", "ZWriteEnable", "AlphaTestEnable", "SrcBlend", "DestBlend",
        "CullMode", "ZFunc", "AlphaRef", "AlphaFunc", "AlphaBlendEnable", "FogEnable", "SpecularEnable",
        "Lighting", "Ambient", "DepthBias", "PointSpriteEnable", "PointScaleEnable", "PointSize",
    };
    // Stops the build when the enum gains or loses a member and the table does not; it checks the
    // count only, not that the names are in the right order.
    static_assert(sizeof names / sizeof names[0] == size_t(RenderState::Count));
    const auto index = size_t(state);
    // A value at or past Count, Count itself included, gives "?" instead of reading past the
    // table.
    return index < size_t(RenderState::Count) ? names[index] : "?";
}

const char *SamplerStateName(SamplerState state)
{
    static const char *const names[] = {"AddressU", "AddressV", "MagFilter", "MinFilter", "MipFilter"};
    static_assert(sizeof names / sizeof names[0] == size_t(SamplerState::Count));
    const auto index = size_t(state);
    return index < size_t(SamplerState::Count) ? names[index] : "?";
}

const char *TextureStageStateName(TextureStageState state)
{
    static const char *const names[] = {"ColorOp",   "ColorArg1", "ColorArg2",    "AlphaOp",
                                        "AlphaArg1", "AlphaArg2", "TexCoordIndex"};
    static_assert(sizeof names / sizeof names[0] == size_t(TextureStageState::Count));
    const auto index = size_t(state);
    return index < size_t(TextureStageState::Count) ? names[index] : "?";
}

} // namespace qim::platform
