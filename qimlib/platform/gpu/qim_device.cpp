#include "platform/gpu/qim_device.h"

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
    static const char *const names[] = {
        "ZEnable", "FillMode", "ShadeMode", "ZWriteEnable", "AlphaTestEnable", "SrcBlend", "DestBlend",
        "CullMode", "ZFunc", "AlphaRef", "AlphaFunc", "AlphaBlendEnable", "FogEnable", "SpecularEnable",
        "Lighting", "Ambient", "DepthBias", "PointSpriteEnable", "PointScaleEnable", "PointSize",
        "PointSizeMin", "PointScaleA", "PointScaleB", "PointScaleC",
    };
    static_assert(sizeof names / sizeof names[0] == size_t(RenderState::Count));
    const auto index = size_t(state);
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

const char *TransformStateName(TransformState state)
{
    switch (state) {
    case TransformState::World: return "World";
    case TransformState::View: return "View";
    case TransformState::Projection: return "Projection";
    }
    return "?";
}

const char *PrimitiveTypeName(PrimitiveType type)
{
    switch (type) {
    case PrimitiveType::PointList: return "PointList";
    case PrimitiveType::LineList: return "LineList";
    case PrimitiveType::LineStrip: return "LineStrip";
    case PrimitiveType::TriangleList: return "TriangleList";
    case PrimitiveType::TriangleStrip: return "TriangleStrip";
    case PrimitiveType::TriangleFan: return "TriangleFan";
    }
    return "?";
}

uint32_t VertexCountOf(PrimitiveType type, uint32_t primitives)
{
    switch (type) {
    case PrimitiveType::PointList: return primitives;
    case PrimitiveType::LineList: return primitives * 2;
    case PrimitiveType::LineStrip: return primitives + 1;
    case PrimitiveType::TriangleList: return primitives * 3;
    case PrimitiveType::TriangleStrip:
    case PrimitiveType::TriangleFan: return primitives + 2;
    }
    return 0;
}

uint32_t VertexSize(uint32_t format)
{
    uint32_t size = 0;
    if (format & fvf::kXyzRhw)
        size = 16;
    else if (format & fvf::kXyz)
        size = 12;
    else
        return 0;
    if (format & fvf::kNormal)
        size += 12;
    if (format & fvf::kDiffuse)
        size += 4;
    if (format & fvf::kSpecular)
        size += 4;
    return size + ((format >> 8) & 0xF) * 8;
}

bool FVFOfDeclaration(const VertexElement *elements, uint32_t count, uint32_t &fvf)
{
    // The order of a flexible format: position, normal, diffuse, specular, texture sets.
    uint32_t format = 0, offset = 0, texSets = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const VertexElement &e = elements[i];
        if (e.stream != 0 || e.offset != offset)
            return false;
        if (i == 0 && e.usage == DeclUsage::Position && e.usageIndex == 0 && e.type == DeclType::Float3) {
            format |= fvf::kXyz;
            offset += 12;
        } else if (i == 0 && e.usage == DeclUsage::PositionT && e.usageIndex == 0 && e.type == DeclType::Float4) {
            format |= fvf::kXyzRhw;
            offset += 16;
        } else if (i == 0) {
            return false;
        } else if (e.usage == DeclUsage::Normal && e.usageIndex == 0 && e.type == DeclType::Float3 &&
                   !(format & (fvf::kNormal | fvf::kDiffuse | fvf::kSpecular)) && texSets == 0) {
            format |= fvf::kNormal;
            offset += 12;
        } else if (e.usage == DeclUsage::Color && e.usageIndex == 0 && e.type == DeclType::Color &&
                   !(format & (fvf::kDiffuse | fvf::kSpecular)) && texSets == 0) {
            format |= fvf::kDiffuse;
            offset += 4;
        } else if (e.usage == DeclUsage::Color && e.usageIndex == 1 && e.type == DeclType::Color &&
                   !(format & fvf::kSpecular) && texSets == 0) {
            format |= fvf::kSpecular;
            offset += 4;
        } else if (e.usage == DeclUsage::TexCoord && e.usageIndex == texSets && e.type == DeclType::Float2 &&
                   texSets < 8) {
            ++texSets;
            offset += 8;
        } else {
            return false;
        }
    }
    if (count == 0)
        return false;
    fvf = format | (texSets << 8);
    return true;
}

} // namespace qim::platform
