/*
 * Names enum values for reports, derives vertex counts, flexible-format vertex sizes and the
 * flexible format that matches a vertex declaration, and runs the device's checked calls. Each
 * checked call first passes through the backend's Trace hook, then has its arguments checked, and
 * only then reaches the backend's Do method. Draw calls then add each successful draw to the frame
 * statistics. Create calls clear their output first, so a call stopped by the trace or the check
 * leaves it empty.
 */
#include "platform/gpu/qim_device.h"

#include "platform/gpu/qim_memory_buffer.h"

namespace qim::platform {

// A value outside the enumerators falls through the switch and returns "?".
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
    // Indexed by the enum value, so the strings must stay in the enum's order; the static_assert
    // catches only a count mismatch, not a reordering.
    static const char *const names[] = {
        "ZEnable", "FillMode", "ShadeMode", "ZWriteEnable", "AlphaTestEnable", "SrcBlend", "DestBlend",
        "CullMode", "ZFunc", "AlphaRef", "AlphaFunc", "AlphaBlendEnable", "FogEnable", "SpecularEnable",
        "Lighting", "Ambient", "DepthBias", "PointSpriteEnable", "PointScaleEnable", "PointSize",
        "PointSizeMin", "PointScaleA", "PointScaleB", "PointScaleC",
    };
    static_assert(sizeof names / sizeof names[0] == size_t(RenderState::Count));
    const auto index = size_t(state);
    // A value cast into the enum beyond Count gives "?" instead of reading past the table.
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

// Strips and fans share vertices between neighbours: 10 triangles take 30 vertices as a list but
// 12 as a strip or fan, and a line strip of 5 segments takes 6. An unknown type gives 0.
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

// Position is 16 bytes for kXyzRhw, which is tested first and so wins when both position bits are
// set, or 12 bytes for kXyz; a format with neither gives 0.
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
    // Bits 8 to 11 count texture sets of two floats each: kXyz | kDiffuse | kTex2 (0x242) gives 12
    // + 4 + 2 * 8 = 32 bytes.
    return size + ((format >> 8) & 0xF) * 8;
}

// Accepts only the exact sequence a flexible format lays out: position first, then optional
// normal, diffuse, specular and texture sets, each at most once and never before a part that
// precedes it in that order.
bool FVFOfDeclaration(const VertexElement *elements, uint32_t count, uint32_t &fvf)
{
    // The order of a flexible format: position, normal, diffuse, specular, texture sets.
    uint32_t format = 0, offset = 0, texSets = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const VertexElement &e = elements[i];
        // Offsets must run contiguously from 0 in stream 0, so a gap, an overlap or a second
        // stream rejects the whole declaration.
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
    // With no elements the loop never runs, so this keeps an empty declaration from matching
    // format 0.
    if (count == 0)
        return false;
    // Example: Float3 position at 0, Color at 12 and Float2 TexCoord 0 at 16 give kXyz | kDiffuse
    // | 1 << 8 = 0x142.
    fvf = format | (texSets << 8);
    return true;
}

namespace {

bool ValidSurfaceSize(uint32_t width, uint32_t height, Format format)
{
    // BytesPerPixel is 0 for depth formats and Unknown, so neither can make a texture or offscreen
    // surface through these calls.
    return width > 0 && height > 0 && width <= kMaxSurfaceSide && height <= kMaxSurfaceSide &&
           BytesPerPixel(format) != 0;
}

bool ValidConstants(uint32_t start, const float *data, uint32_t count)
{
    // count is compared with the registers left after start, never as start + count, so a huge
    // count cannot wrap round; start 250 allows at most 6 registers, and count 0 passes.
    return data && start < kMaxShaderConstants && count <= kMaxShaderConstants - start;
}

// Projection is the last enumerator, so only World, View and Projection pass.
bool ValidTransform(TransformState state) { return size_t(state) <= size_t(TransformState::Projection); }

bool ValidBufferLength(uint32_t length) { return length > 0 && length <= kMaxBufferLength; }

// Every checked call: a failure the trace returned ends it, then arguments that do not pass, and
// only then does the backend run.
template <class Backend>
Result Checked(Result traced, bool valid, Backend &&backend)
{
    if (!Succeeded(traced))
        return traced;
    // The backend is a lambda, so its call runs only after both the trace and the check have
    // passed.
    return valid ? backend() : Result::InvalidCall;
}

} // namespace

// Only successful draws count; triangles add up only for list, strip and fan draws, so point and
// line draws raise drawCalls alone.
Result CDisplayDevice::Counted(Result result, PrimitiveType type, uint32_t primitives)
{
    if (Succeeded(result)) {
        ++drawStats_.drawCalls;
        if (type == PrimitiveType::TriangleList || type == PrimitiveType::TriangleStrip ||
            type == PrimitiveType::TriangleFan)
            drawStats_.triangles += primitives;
    }
    return result;
}

Result CDisplayDevice::SetRenderState(RenderState state, uint32_t value)
{
    return Checked(TraceSetRenderState(state, value), size_t(state) < size_t(RenderState::Count),
                   [&] { return DoSetRenderState(state, value); });
}

Result CDisplayDevice::SetTexture(uint32_t stage, CDeviceTexture *texture)
{
    return Checked(TraceSetTexture(stage, texture), stage < kMaxTextureStages,
                   [&] { return DoSetTexture(stage, texture); });
}

Result CDisplayDevice::SetStreamSource(uint32_t stream, CDeviceVertexBuffer *buffer, uint32_t offset, uint32_t stride)
{
    // Only stream 0 is accepted, and the stream number is not passed on to the backend.
    return Checked(TraceSetStreamSource(stream, buffer, offset, stride), stream == 0,
                   [&] { return DoSetStreamSource(buffer, offset, stride); });
}

Result CDisplayDevice::CreateVertexDeclaration(const VertexElement *elements, uint32_t count,
                                               std::unique_ptr<CDeviceVertexDeclaration> &out)
{
    out.reset();
    // The trace runs in its own statement so it sees the call before FVFOfDeclaration runs; inside
    // one call's arguments their order would be unspecified.
    const Result traced = TraceCreateVertexDeclaration(elements, count);
    uint32_t fvf = 0;
    // fvf is filled by this check, an argument evaluated before Checked runs the lambda that reads
    // it by reference.
    return Checked(traced, elements && FVFOfDeclaration(elements, count, fvf),
                   [&] { return DoCreateVertexDeclaration(fvf, out); });
}

Result CDisplayDevice::SetVertexShaderConstantF(uint32_t start, const float *data, uint32_t count)
{
    // The trace gets only the register range, not the float data.
    return Checked(TraceSetVertexShaderConstantF(start, count), ValidConstants(start, data, count),
                   [&] { return DoSetVertexShaderConstantF(start, data, count); });
}

Result CDisplayDevice::SetPixelShaderConstantF(uint32_t start, const float *data, uint32_t count)
{
    return Checked(TraceSetPixelShaderConstantF(start, count), ValidConstants(start, data, count),
                   [&] { return DoSetPixelShaderConstantF(start, data, count); });
}

Result CDisplayDevice::DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void *vertices,
                                       uint32_t stride)
{
    // A null vertex pointer, a zero stride or zero primitives is rejected as InvalidCall and is
    // not counted as a draw.
    const Result result =
        Checked(TraceDrawPrimitiveUP(type, primitiveCount, stride), vertices && stride > 0 && primitiveCount > 0,
                [&] { return DoDrawPrimitiveUP(type, primitiveCount, vertices, stride); });
    return Counted(result, type, primitiveCount);
}

Result CDisplayDevice::SetTransform(TransformState state, const Matrix &matrix)
{
    return Checked(TraceSetTransform(state, matrix), ValidTransform(state),
                   [&] { return DoSetTransform(state, matrix); });
}

Result CDisplayDevice::GetTransform(TransformState state, Matrix &out)
{
    // Reading a transform has no trace hook, so only the state check can stop it.
    return Checked(Result::Ok, ValidTransform(state), [&] { return DoGetTransform(state, out); });
}

Result CDisplayDevice::SetLight(uint32_t index, const Light &light)
{
    // Indices 0 to kMaxLights - 1 pass; the light's contents are not checked here.
    return Checked(TraceSetLight(index, light), index < kMaxLights, [&] { return DoSetLight(index, light); });
}

Result CDisplayDevice::LightEnable(uint32_t index, bool enable)
{
    return Checked(TraceLightEnable(index, enable), index < kMaxLights, [&] { return DoLightEnable(index, enable); });
}

Result CDisplayDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t format, Pool,
                                          std::unique_ptr<CDeviceVertexBuffer> &out)
{
    out.reset();
    // Usage reaches only the trace and the pool neither trace nor backend; only the length is
    // checked.
    return Checked(TraceCreateVertexBuffer(length, usage, format), ValidBufferLength(length),
                   [&] { return DoCreateVertexBuffer(length, format, out); });
}

Result CDisplayDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, IndexFormat format, Pool,
                                         std::unique_ptr<CDeviceIndexBuffer> &out)
{
    out.reset();
    return Checked(TraceCreateIndexBuffer(length, usage, format), ValidBufferLength(length),
                   [&] { return DoCreateIndexBuffer(length, format, out); });
}

Result CDisplayDevice::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount)
{
    // Only the primitive count is checked; startVertex goes to the backend as given.
    const Result result = Checked(TraceDrawPrimitive(type, startVertex, primitiveCount), primitiveCount > 0,
                                  [&] { return DoDrawPrimitive(type, startVertex, primitiveCount); });
    return Counted(result, type, primitiveCount);
}

Result CDisplayDevice::DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                                            uint32_t vertexCount, uint32_t startIndex, uint32_t primitiveCount)
{
    // The vertex range and the primitive count must both be nonzero; baseVertex, minIndex and
    // startIndex pass unchecked.
    const Result result = Checked(
        TraceDrawIndexedPrimitive(type, baseVertex, minIndex, vertexCount, startIndex, primitiveCount),
        primitiveCount > 0 && vertexCount > 0, [&] {
            return DoDrawIndexedPrimitive(type, baseVertex, minIndex, vertexCount, startIndex, primitiveCount);
        });
    return Counted(result, type, primitiveCount);
}

Result CDisplayDevice::DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                              uint32_t primitiveCount, const void *indices, IndexFormat indexFormat,
                                              const void *vertices, uint32_t stride)
{
    // Both pointers must be set and stride, primitive count and vertex count nonzero; minIndex and
    // the index format are not checked.
    const Result result = Checked(
        TraceDrawIndexedPrimitiveUP(type, minIndex, vertexCount, primitiveCount, indexFormat, stride),
        indices && vertices && stride > 0 && primitiveCount > 0 && vertexCount > 0, [&] {
            return DoDrawIndexedPrimitiveUP(type, minIndex, vertexCount, primitiveCount, indices, indexFormat,
                                            vertices, stride);
        });
    return Counted(result, type, primitiveCount);
}

Result CDisplayDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                                     Pool pool, std::unique_ptr<CDeviceTexture> &out)
{
    out.reset();
    // Only size and format are checked; usage reaches only the trace, and levels goes to the
    // backend as given, where 0 asks for the full mip chain.
    return Checked(TraceCreateTexture(width, height, levels, usage, format), ValidSurfaceSize(width, height, format),
                   [&] { return DoCreateTexture(width, height, levels, format, pool, out); });
}

Result CDisplayDevice::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, Pool pool,
                                                   std::unique_ptr<CDeviceSurface> &out)
{
    out.reset();
    // The same size and format rule as for textures applies; the pool is passed to the backend but
    // not to the trace.
    return Checked(TraceCreateOffscreenPlainSurface(width, height, format), ValidSurfaceSize(width, height, format),
                   [&] { return DoCreateOffscreenPlainSurface(width, height, format, pool, out); });
}

} // namespace qim::platform
