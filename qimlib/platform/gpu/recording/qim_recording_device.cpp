/*
 * Implements the display device, its resources and the display system with no hardware, so that
 * tests can check what was called. Every traced call writes a text line to the shared CCallLog and
 * takes the next scripted Result for its name, with Ok when none is queued. Only when that result
 * succeeds does the call apply its effect to in-memory state: memory surfaces, textures and
 * buffers, a back buffer that Clear, UpdateSurface and the copy calls write, and RecordedDraw
 * entries that copy the vertices and indices of each draw. Trace methods record and return the
 * scripted result, and Do methods change state. For creation, TraceCreate* reserves the id from
 * NextId in `announcedId_`, and the matching DoCreate* gives it to the new object, so each Do step
 * must follow its own Trace step. CRecordingSystem answers adapter, mode and caps queries from
 * RecordingAdapter lists and creates devices that share its log.
 */
#include "platform/gpu/recording/qim_recording_device.h"

#include "platform/gpu/qim_pixels.h"
#include "platform/image/qim_image.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace qim::platform {
namespace {

// The printf attribute lets the compiler check every format string below against its arguments.
std::string Format_(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string Format_(const char *format, ...)
{
    // vsnprintf always terminates the buffer, so text longer than 511 characters comes back cut
    // short.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

std::string RectText(const Rect *rect)
{
    // A null rectangle is logged as "all", the whole surface.
    return rect ? Format_("%d,%d,%d,%d", rect->left, rect->top, rect->right, rect->bottom) : std::string("all");
}

uint32_t TextureId(CDeviceTexture *texture)
{
    // A null or non-recording texture logs and stores as id 0.
    auto *recorded = dynamic_cast<CRecordingTexture *>(texture);
    return recorded ? recorded->Id() : 0;
}

} // namespace

std::vector<std::string> CCallLog::CallsStartingWith(const std::string &prefix) const
{
    std::vector<std::string> out;
    // A call matches when its first `prefix.size()` characters equal the prefix. An empty prefix
    // matches every call; a call shorter than the prefix never matches.
    for (const std::string &call : calls_)
        if (call.compare(0, prefix.size(), prefix) == 0)
            out.push_back(call);
    return out;
}

void CCallLog::Script(const std::string &name, std::vector<Result> results)
{
    // Results queue per call name in FIFO order; scripting the same name again adds to the back of
    // its queue.
    auto &queue = scripted_[name];
    queue.insert(queue.end(), results.begin(), results.end());
}

void CCallLog::FailNext(const std::string &name, Result result, int times)
{
    // Queues `result` `times` times. A count of 0 or less queues nothing.
    for (int i = 0; i < times; ++i)
        scripted_[name].push_back(result);
}

Result CCallLog::NextResult(const std::string &name)
{
    auto it = scripted_.find(name);
    // A name with no queue, or an emptied queue, succeeds, so unscripted calls never fail.
    if (it == scripted_.end() || it->second.empty())
        return Result::Ok;
    const Result result = it->second.front();
    it->second.pop_front();
    return result;
}

RecordingAdapter DefaultRecordingAdapter()
{
    RecordingAdapter adapter;
    adapter.identifier.description = "Recording adapter";
    adapter.identifier.driver = "recording";
    // Packs 1, 2, 3 and 4 into the four 16-bit fields of the version, from high to low.
    adapter.identifier.driverVersion = (uint64_t(1) << 48) | (uint64_t(2) << 32) | (uint64_t(3) << 16) | 4;
    adapter.halCaps.deviceType = DeviceKind::Hal;
    adapter.halCaps.devCaps = caps::kDevHwTransformAndLight;
    adapter.halCaps.vertexProcessingCaps = caps::kVertexDirectionalLights;
    adapter.halCaps.maxTextureWidth = adapter.halCaps.maxTextureHeight = 4096;
    adapter.halCaps.textureFilterCaps = caps::kFilterMagPoint | caps::kFilterMagLinear | caps::kFilterMinPoint |
                                        caps::kFilterMinLinear | caps::kFilterMipPoint | caps::kFilterMipLinear;
    adapter.refCaps.deviceType = DeviceKind::Ref;
    // Four formats times three sizes gives 12 modes, so GetAdapterModeCount reports 3 for each of
    // these formats.
    for (Format format : {Format::X1R5G5B5, Format::R5G6B5, Format::X8R8G8B8, Format::A8R8G8B8})
        for (auto [w, h] : {std::pair{640u, 480u}, {800u, 600u}, {1024u, 768u}})
            adapter.modes.push_back(DisplayMode{w, h, 60, format});
    adapter.desktop = DisplayMode{1024, 768, 60, Format::X8R8G8B8};
    adapter.depthFormats = {Format::D24S8, Format::D24X8, Format::D16};
    return adapter;
}

CRecordingTexture::CRecordingTexture(std::shared_ptr<CCallLog> log, uint32_t id, uint32_t width, uint32_t height,
                                     uint32_t levels, Format format, Pool pool)
    : CMemoryTexture(width, height, levels, format, pool), log_(std::move(log)), id_(id)
{
}

// Logs the release under the id that was announced when the texture was created.
CRecordingTexture::~CRecordingTexture() { log_->Record(Format_("tex#%u.Release", id_)); }

Result CRecordingTexture::LockRect(uint32_t level, LockedRect &out, const Rect *rect, uint32_t flags)
{
    log_->Record(Format_("tex#%u.LockRect(%u, %s)", id_, level, RectText(rect).c_str()));
    // Locks consume "LockRect" results. A scripted failure returns before the memory texture is
    // locked.
    const Result scripted = log_->NextResult("LockRect");
    if (!Succeeded(scripted))
        return scripted;
    return CMemoryTexture::LockRect(level, out, rect, flags);
}

Result CRecordingTexture::UnlockRect(uint32_t level)
{
    log_->Record(Format_("tex#%u.UnlockRect(%u)", id_, level));
    return CMemoryTexture::UnlockRect(level);
}

CRecordingVertexBuffer::CRecordingVertexBuffer(std::shared_ptr<CCallLog> log, std::shared_ptr<CBufferRegistry> registry,
                                               uint32_t id, uint32_t length, uint32_t format)
    : CMemoryVertexBuffer(std::move(registry), length, format), log_(std::move(log)), id_(id)
{
}

CRecordingVertexBuffer::~CRecordingVertexBuffer() { log_->Record(Format_("vb#%u.Release", id_)); }

Result CRecordingVertexBuffer::Lock(uint32_t offset, uint32_t size, void *&out, uint32_t flags)
{
    // Cleared first, so a failed lock leaves the caller with no pointer.
    out = nullptr;
    log_->Record(Format_("vb#%u.Lock(%u, %u)", id_, offset, size));
    // Vertex and index buffer locks share one "BufferLock" queue, so a scripted failure hits
    // whichever buffer locks next.
    const Result scripted = log_->NextResult("BufferLock");
    if (!Succeeded(scripted))
        return scripted;
    const Result result = CMemoryVertexBuffer::Lock(offset, size, out, flags);
    // Only a successful lock notes the locked range, against the buffer's full length.
    if (Succeeded(result))
        uploads_.Locked(offset, size, GetLength());
    return result;
}

Result CRecordingVertexBuffer::Unlock()
{
    log_->Record(Format_("vb#%u.Unlock", id_));
    const Result result = CMemoryVertexBuffer::Unlock();
    uint32_t offset = 0, size = 0;
    if (Succeeded(result))
        uploads_.Take(offset, size);
    return result;
}

CRecordingIndexBuffer::CRecordingIndexBuffer(std::shared_ptr<CCallLog> log, std::shared_ptr<CBufferRegistry> registry,
                                             uint32_t id, uint32_t length, IndexFormat format)
    : CMemoryIndexBuffer(std::move(registry), length, format), log_(std::move(log)), id_(id)
{
}

CRecordingIndexBuffer::~CRecordingIndexBuffer() { log_->Record(Format_("ib#%u.Release", id_)); }

Result CRecordingIndexBuffer::Lock(uint32_t offset, uint32_t size, void *&out, uint32_t flags)
{
    out = nullptr;
    // Follows the same order as the vertex buffer lock: log first, then the shared "BufferLock"
    // script, then the memory lock, and the range is noted only on success.
    log_->Record(Format_("ib#%u.Lock(%u, %u)", id_, offset, size));
    const Result scripted = log_->NextResult("BufferLock");
    if (!Succeeded(scripted))
        return scripted;
    const Result result = CMemoryIndexBuffer::Lock(offset, size, out, flags);
    if (Succeeded(result))
        uploads_.Locked(offset, size, GetLength());
    return result;
}

Result CRecordingIndexBuffer::Unlock()
{
    log_->Record(Format_("ib#%u.Unlock", id_));
    const Result result = CMemoryIndexBuffer::Unlock();
    uint32_t offset = 0, size = 0;
    if (Succeeded(result))
        uploads_.Take(offset, size);
    return result;
}

CRecordingSurface::CRecordingSurface(std::shared_ptr<CCallLog> log, uint32_t id, uint32_t width, uint32_t height,
                                     Format format, Pool pool)
    : CMemorySurface(width, height, format, pool), log_(std::move(log)), id_(id)
{
}

CRecordingSurface::~CRecordingSurface()
{
    // Id 0 is the device's own back buffer.
    if (id_ != 0)
        log_->Record(Format_("surf#%u.Release", id_));
}

Result CRecordingSurface::LockRect(LockedRect &out, const Rect *rect, uint32_t flags)
{
    log_->Record(Format_("surf#%u.LockRect(%s)", id_, RectText(rect).c_str()));
    // Surface locks use their own "SurfaceLockRect" queue, separate from texture locks.
    const Result scripted = log_->NextResult("SurfaceLockRect");
    if (!Succeeded(scripted))
        return scripted;
    return CMemorySurface::LockRect(out, rect, flags);
}

Result CRecordingSurface::UnlockRect()
{
    log_->Record(Format_("surf#%u.UnlockRect", id_));
    return CMemorySurface::UnlockRect();
}

CRecordingDevice::CRecordingDevice(std::shared_ptr<CCallLog> log, const PresentParams &params, Format displayFormat)
    : log_(std::move(log)), params_(params), displayFormat_(displayFormat)
{
    MakeBackBuffer();
    // The log points to the newest device; the destructor clears this only if no later device has
    // replaced it.
    log_->lastDevice = this;
}

CRecordingDevice::~CRecordingDevice()
{
    backBuffer_.reset();
    log_->Record("Device.Release");
    if (log_->lastDevice == this)
        log_->lastDevice = nullptr;
}

void CRecordingDevice::MakeBackBuffer()
{
    // An Unknown back buffer format takes the display format, and a zero size becomes 1. Example:
    // 0 by 0 Unknown on an X8R8G8B8 desktop gives a 1 by 1 X8R8G8B8 buffer.
    const Format format = params_.backBufferFormat == Format::Unknown ? displayFormat_ : params_.backBufferFormat;
    const uint32_t width = params_.backBufferWidth ? params_.backBufferWidth : 1;
    const uint32_t height = params_.backBufferHeight ? params_.backBufferHeight : 1;
    // Id 0 marks the device's own back buffer, which logs no release.
    backBuffer_ = std::make_unique<CRecordingSurface>(log_, 0, width, height, format, Pool::Default);
}

Result CRecordingDevice::Call(const std::string &name, const std::string &text)
{
    // The line is recorded before the result is taken, so even calls scripted to fail appear in
    // the log.
    log_->Record(text);
    return log_->NextResult(name);
}

Result CRecordingDevice::TestCooperativeLevel() { return Call("TestCooperativeLevel", "TestCooperativeLevel"); }

Result CRecordingDevice::Reset(PresentParams &params)
{
    const Result result = Call("Reset", Format_("Reset(%ux%u %s %s)", params.backBufferWidth, params.backBufferHeight,
                                                FormatName(params.backBufferFormat),
                                                params.windowed ? "windowed" : "fullscreen"));
    // Only a successful reset adopts the new parameters and replaces the back buffer. A surface
    // obtained from GetRenderTarget before that no longer exists afterwards.
    if (Succeeded(result)) {
        params_ = params;
        MakeBackBuffer();
    }
    return result;
}

Result CRecordingDevice::BeginScene() { return Call("BeginScene", "BeginScene"); }
Result CRecordingDevice::EndScene() { return Call("EndScene", "EndScene"); }
Result CRecordingDevice::Present() { return Call("Present", "Present"); }

Result CRecordingDevice::Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil)
{
    const Result result = Call("Clear", Format_("Clear(%u, 0x%08X, %g, %u)", flags, color, double(z), stencil));
    // Only the target flag touches pixels: every back buffer pixel gets `color` converted to the
    // buffer's format. Depth and stencil values are only logged.
    if (Succeeded(result) && (flags & kClearTarget)) {
        CPixelBlock &pixels = backBuffer_->Pixels();
        const uint32_t bpp = BytesPerPixel(pixels.GetFormat());
        for (uint32_t y = 0; y < pixels.Height(); ++y)
            for (uint32_t x = 0; x < pixels.Width(); ++x)
                StorePixel(color, pixels.GetFormat(), pixels.Data() + size_t(y) * size_t(pixels.Pitch()) + x * bpp);
    }
    return result;
}

Result CRecordingDevice::TraceSetRenderState(RenderState state, uint32_t value)
{
    // A state out of range is noted by its number and fails without a scripted result.
    if (size_t(state) >= size_t(RenderState::Count)) {
        log_->Record(Format_("SetRenderState(%u, %u)", uint32_t(state), value));
        return Result::Ok;
    }
    return Call("SetRenderState", Format_("SetRenderState(%s, %u)", RenderStateName(state), value));
}

Result CRecordingDevice::DoSetRenderState(RenderState state, uint32_t value)
{
    renderStates_[size_t(state)] = value;
    return Result::Ok;
}

Result CRecordingDevice::SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value)
{
    return Call("SetSamplerState",
                Format_("SetSamplerState(%u, %s, %u)", sampler, SamplerStateName(state), value));
}

Result CRecordingDevice::SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value)
{
    return Call("SetTextureStageState",
                Format_("SetTextureStageState(%u, %s, %u)", stage, TextureStageStateName(state), value));
}

Result CRecordingDevice::TraceSetTexture(uint32_t stage, CDeviceTexture *texture)
{
    return Call("SetTexture", texture ? Format_("SetTexture(%u, tex#%u)", stage, TextureId(texture))
                                      : Format_("SetTexture(%u, null)", stage));
}

Result CRecordingDevice::DoSetTexture(uint32_t stage, CDeviceTexture *texture)
{
    // A null or non-recording texture stores 0 for the stage.
    stageTextures_[stage] = TextureId(texture);
    return Result::Ok;
}

Result CRecordingDevice::TraceSetStreamSource(uint32_t stream, CDeviceVertexBuffer *buffer, uint32_t offset,
                                              uint32_t stride)
{
    auto *recorded = dynamic_cast<CRecordingVertexBuffer *>(buffer);
    return Call("SetStreamSource", Format_("SetStreamSource(%u, %s, %u, %u)", stream,
                                           recorded ? Format_("vb#%u", recorded->Id()).c_str() : "null", offset,
                                           stride));
}

Result CRecordingDevice::DoSetStreamSource(CDeviceVertexBuffer *buffer, uint32_t offset, uint32_t stride)
{
    auto *recorded = dynamic_cast<CRecordingVertexBuffer *>(buffer);
    // Null clears the stream. A buffer from another device type is refused, and the current stream
    // is kept.
    if (buffer && !recorded)
        return Result::InvalidCall;
    stream_ = recorded;
    streamOffset_ = offset;
    streamStride_ = stride;
    return Result::Ok;
}

Result CRecordingDevice::SetFVF(uint32_t format)
{
    const Result result = Call("SetFVF", Format_("SetFVF(0x%X)", format));
    if (Succeeded(result)) {
        fvf_ = format;
        // Setting an FVF drops the current declaration. SetVertexDeclaration does the reverse by
        // copying the declaration's FVF, so whichever was set last wins.
        declaration_ = 0;
    }
    return result;
}

Result CRecordingDevice::SetVertexShader(CDeviceVertexShader *shader)
{
    auto *recorded = dynamic_cast<CRecordingVertexShader *>(shader);
    const Result result = Call("SetVertexShader", recorded ? Format_("SetVertexShader(vs#%u)", recorded->Id())
                                                           : std::string("SetVertexShader(null)"));
    if (!Succeeded(result))
        return result;
    // A shader of another type is logged as null, passes the script, and then fails here without
    // changing the bound shader.
    if (shader && !recorded)
        return Result::InvalidCall;
    vertexShader_ = recorded ? recorded->Id() : 0;
    return Result::Ok;
}

namespace {

const char *DeclTypeName(DeclType type)
{
    switch (type) {
    case DeclType::Float1: return "Float1";
    case DeclType::Float2: return "Float2";
    case DeclType::Float3: return "Float3";
    case DeclType::Float4: return "Float4";
    case DeclType::Color: return "Color";
    }
    return "?";
}

const char *DeclUsageName(DeclUsage usage)
{
    static const char *const names[] = {"Position", "BlendWeight", "BlendIndices", "Normal", "PointSize",
                                        "TexCoord", "Tangent",     "Binormal",     "TessFactor", "PositionT",
                                        "Color",    "Fog",         "Depth",        "Sample"};
    const auto index = size_t(usage);
    // Usages past the end of the name table log as "?".
    return index < sizeof names / sizeof names[0] ? names[index] : "?";
}

// The version token says which stage code is for: 0xFFFE vertex, 0xFFFF pixel.
bool IsShaderCode(const void *code, uint32_t bytes, uint32_t kind)
{
    // At least two words are needed: the version token and one more. Example: a first word of
    // 0xFFFF0101 has 0xFFFF in its upper half, so it counts as pixel code.
    if (!code || bytes < 8 || bytes % 4 != 0)
        return false;
    uint32_t version;
    std::memcpy(&version, code, 4);
    return (version >> 16) == kind;
}

} // namespace

Result CRecordingDevice::TraceCreateVertexDeclaration(const VertexElement *elements, uint32_t count)
{
    // The id is taken before the scripted result, so ids advance even for calls scripted to fail.
    announcedId_ = log_->NextId();
    std::string text = "CreateVertexDeclaration(";
    // A null or empty element list logs as "CreateVertexDeclaration() -> decl#N".
    for (uint32_t i = 0; elements && i < count; ++i)
        text += Format_("%s%s%u %s @%u", i ? ", " : "", DeclUsageName(elements[i].usage), elements[i].usageIndex,
                        DeclTypeName(elements[i].type), elements[i].offset);
    return Call("CreateVertexDeclaration", text + Format_(") -> decl#%u", announcedId_));
}

Result CRecordingDevice::DoCreateVertexDeclaration(uint32_t fvf, std::unique_ptr<CDeviceVertexDeclaration> &out)
{
    // Uses the id reserved by TraceCreateVertexDeclaration just before this call.
    out = std::make_unique<CRecordingVertexDeclaration>(announcedId_, fvf);
    return Result::Ok;
}

Result CRecordingDevice::SetVertexDeclaration(CDeviceVertexDeclaration *declaration)
{
    auto *recorded = dynamic_cast<CRecordingVertexDeclaration *>(declaration);
    const Result result =
        Call("SetVertexDeclaration", recorded ? Format_("SetVertexDeclaration(decl#%u)", recorded->Id())
                                              : std::string("SetVertexDeclaration(null)"));
    if (!Succeeded(result))
        return result;
    if (declaration && !recorded)
        return Result::InvalidCall;
    declaration_ = recorded ? recorded->Id() : 0;
    // Clearing the declaration leaves `fvf_` as it was.
    if (recorded)
        fvf_ = recorded->GetFVF();
    return Result::Ok;
}

Result CRecordingDevice::CreateVertexShader(const void *code, uint32_t bytes,
                                            std::unique_ptr<CDeviceVertexShader> &out)
{
    out.reset();
    // The id is reserved and logged before the script and the code check, so a refused shader
    // still uses up an id.
    const uint32_t id = log_->NextId();
    const Result result = Call("CreateVertexShader", Format_("CreateVertexShader(%u bytes) -> vs#%u", bytes, id));
    if (!Succeeded(result))
        return result;
    // Only code whose version token marks vertex code is accepted. Pixel code here is InvalidCall.
    if (!IsShaderCode(code, bytes, 0xFFFE))
        return Result::InvalidCall;
    out = std::make_unique<CRecordingVertexShader>(id);
    return Result::Ok;
}

Result CRecordingDevice::CreatePixelShader(const void *code, uint32_t bytes, std::unique_ptr<CDevicePixelShader> &out)
{
    out.reset();
    const uint32_t id = log_->NextId();
    const Result result = Call("CreatePixelShader", Format_("CreatePixelShader(%u bytes) -> ps#%u", bytes, id));
    if (!Succeeded(result))
        return result;
    // The pixel version needs 0xFFFF in the upper half of the first word.
    if (!IsShaderCode(code, bytes, 0xFFFF))
        return Result::InvalidCall;
    out = std::make_unique<CRecordingPixelShader>(id);
    return Result::Ok;
}

Result CRecordingDevice::SetPixelShader(CDevicePixelShader *shader)
{
    auto *recorded = dynamic_cast<CRecordingPixelShader *>(shader);
    const Result result = Call("SetPixelShader", recorded ? Format_("SetPixelShader(ps#%u)", recorded->Id())
                                                          : std::string("SetPixelShader(null)"));
    if (!Succeeded(result))
        return result;
    if (shader && !recorded)
        return Result::InvalidCall;
    pixelShader_ = recorded ? recorded->Id() : 0;
    return Result::Ok;
}

Result CRecordingDevice::TraceSetVertexShaderConstantF(uint32_t start, uint32_t count)
{
    return Call("SetVertexShaderConstantF", Format_("SetVertexShaderConstantF(%u, %u)", start, count));
}

Result CRecordingDevice::DoSetVertexShaderConstantF(uint32_t start, const float *data, uint32_t count)
{
    // Each register holds four floats, which is 16 bytes, so `count` registers starting at `start`
    // are overwritten.
    std::memcpy(vsConstants_[start], data, size_t(count) * 16);
    return Result::Ok;
}

Result CRecordingDevice::TraceSetPixelShaderConstantF(uint32_t start, uint32_t count)
{
    return Call("SetPixelShaderConstantF", Format_("SetPixelShaderConstantF(%u, %u)", start, count));
}

Result CRecordingDevice::DoSetPixelShaderConstantF(uint32_t start, const float *data, uint32_t count)
{
    std::memcpy(psConstants_[start], data, size_t(count) * 16);
    return Result::Ok;
}

// Captures the state in force at draw time: the FVF, the stage 0 texture id, the world matrix and
// the fill mode. Later state changes do not alter recorded draws.
RecordedDraw CRecordingDevice::NewDraw(PrimitiveType type, uint32_t primitiveCount, uint32_t stride) const
{
    RecordedDraw draw;
    draw.type = type;
    draw.primitiveCount = primitiveCount;
    draw.stride = stride;
    draw.fvf = fvf_;
    draw.textureId = stageTextures_[0];
    draw.world = transforms_[size_t(TransformState::World)];
    draw.fillMode = renderStates_[size_t(RenderState::FillMode)];
    return draw;
}

Result CRecordingDevice::TraceDrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, uint32_t stride)
{
    return Call("DrawPrimitiveUP",
                Format_("DrawPrimitiveUP(%s, %u, %u)", PrimitiveTypeName(type), primitiveCount, stride));
}

Result CRecordingDevice::DoDrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void *vertices,
                                           uint32_t stride)
{
    RecordedDraw draw = NewDraw(type, primitiveCount, stride);
    const auto *bytes = static_cast<const uint8_t *>(vertices);
    // Copies the vertices each primitive uses from the caller's memory. Example: a triangle list
    // with 2 primitives and stride 24 copies 6 vertices, which is 144 bytes.
    draw.vertices.assign(bytes, bytes + size_t(VertexCountOf(type, primitiveCount)) * stride);
    // Counts the copied bytes as one upload through the vertex ring.
    Stream(vertexRing_, draw.vertices.size());
    draws_.push_back(std::move(draw));
    return Result::Ok;
}

Result CRecordingDevice::TraceSetTransform(TransformState state, const Matrix &matrix)
{
    const float(&m)[4][4] = matrix.m;
    return Call("SetTransform", Format_("SetTransform(%s, [%g %g %g %g | %g %g %g %g | %g %g %g %g | %g %g %g %g])",
                                     TransformStateName(state), double(m[0][0]), double(m[0][1]), double(m[0][2]),
                                     double(m[0][3]), double(m[1][0]), double(m[1][1]), double(m[1][2]),
                                     double(m[1][3]), double(m[2][0]), double(m[2][1]), double(m[2][2]),
                                     double(m[2][3]), double(m[3][0]), double(m[3][1]), double(m[3][2]),
                                     double(m[3][3])));
}

Result CRecordingDevice::DoSetTransform(TransformState state, const Matrix &matrix)
{
    transforms_[size_t(state)] = matrix;
    return Result::Ok;
}

Result CRecordingDevice::DoGetTransform(TransformState state, Matrix &out)
{
    out = transforms_[size_t(state)];
    return Result::Ok;
}

Result CRecordingDevice::TraceSetLight(uint32_t index, const Light &light)
{
    return Call("SetLight", Format_("SetLight(%u, type %u, diffuse %g %g %g %g, position %g %g %g, "
                                                   "direction %g %g %g)",
                                                   index, uint32_t(light.type), double(light.diffuse.r),
                                                   double(light.diffuse.g), double(light.diffuse.b),
                                                   double(light.diffuse.a), double(light.position.x),
                                                   double(light.position.y), double(light.position.z),
                                                   double(light.direction.x), double(light.direction.y),
                                                   double(light.direction.z)));
}

Result CRecordingDevice::DoSetLight(uint32_t index, const Light &light)
{
    lights_[index] = light;
    return Result::Ok;
}

Result CRecordingDevice::TraceLightEnable(uint32_t index, bool enable)
{
    return Call("LightEnable", Format_("LightEnable(%u, %d)", index, enable ? 1 : 0));
}

Result CRecordingDevice::DoLightEnable(uint32_t index, bool enable)
{
    lightEnabled_[index] = enable;
    return Result::Ok;
}

Result CRecordingDevice::SetMaterial(const Material &material)
{
    const Result result =
        Call("SetMaterial", Format_("SetMaterial(diffuse %g %g %g %g, ambient %g %g %g %g, specular %g %g %g %g, "
                                    "emissive %g %g %g %g, power %g)",
                                    double(material.diffuse.r), double(material.diffuse.g), double(material.diffuse.b),
                                    double(material.diffuse.a), double(material.ambient.r), double(material.ambient.g),
                                    double(material.ambient.b), double(material.ambient.a),
                                    double(material.specular.r), double(material.specular.g),
                                    double(material.specular.b), double(material.specular.a),
                                    double(material.emissive.r), double(material.emissive.g),
                                    double(material.emissive.b), double(material.emissive.a), double(material.power)));
    if (Succeeded(result))
        material_ = material;
    return result;
}

Result CRecordingDevice::TraceCreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t format)
{
    announcedId_ = log_->NextId();
    return Call("CreateVertexBuffer",
                Format_("CreateVertexBuffer(%u, %u, 0x%X) -> vb#%u", length, usage, format, announcedId_));
}

Result CRecordingDevice::DoCreateVertexBuffer(uint32_t length, uint32_t format,
                                              std::unique_ptr<CDeviceVertexBuffer> &out)
{
    out = std::make_unique<CRecordingVertexBuffer>(log_, buffers_, announcedId_, length, format);
    return Result::Ok;
}

Result CRecordingDevice::TraceCreateIndexBuffer(uint32_t length, uint32_t usage, IndexFormat format)
{
    announcedId_ = log_->NextId();
    return Call("CreateIndexBuffer", Format_("CreateIndexBuffer(%u, %u, %u) -> ib#%u", length, usage,
                                             IndexSize(format) * 8, announcedId_));
}

Result CRecordingDevice::DoCreateIndexBuffer(uint32_t length, IndexFormat format,
                                             std::unique_ptr<CDeviceIndexBuffer> &out)
{
    out = std::make_unique<CRecordingIndexBuffer>(log_, buffers_, announcedId_, length, format);
    return Result::Ok;
}

Result CRecordingDevice::SetIndices(CDeviceIndexBuffer *buffer)
{
    auto *recorded = dynamic_cast<CRecordingIndexBuffer *>(buffer);
    const Result result =
        Call("SetIndices", recorded ? Format_("SetIndices(ib#%u)", recorded->Id()) : std::string("SetIndices(null)"));
    if (!Succeeded(result))
        return result;
    if (buffer && !recorded)
        return Result::InvalidCall;
    indices_ = recorded;
    return Result::Ok;
}

Result CRecordingDevice::TraceDrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount)
{
    return Call("DrawPrimitive",
                Format_("DrawPrimitive(%s, %u, %u)", PrimitiveTypeName(type), startVertex, primitiveCount));
}

Result CRecordingDevice::DoDrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount)
{
    const uint32_t count = VertexCountOf(type, primitiveCount);
    uint64_t first = 0;
    // CanDrawVertices checks that the range fits the bound stream and gives the byte offset of the
    // first vertex to copy.
    if (!CanDrawVertices(*buffers_, stream_, streamOffset_, streamStride_, startVertex, count, first))
        return Result::InvalidCall;
    const uint64_t bytes = uint64_t(count) * streamStride_;
    RecordedDraw draw = NewDraw(type, primitiveCount, streamStride_);
    // Vertices come straight from the stream's memory, so no ring upload is counted.
    draw.vertices.assign(stream_->Bytes().Data() + ptrdiff_t(first), stream_->Bytes().Data() + ptrdiff_t(first + bytes));
    draws_.push_back(std::move(draw));
    return Result::Ok;
}


Result CRecordingDevice::TraceDrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                                                   uint32_t vertexCount, uint32_t startIndex,
                                                   uint32_t primitiveCount)
{
    return Call("DrawIndexedPrimitive", Format_("DrawIndexedPrimitive(%s, %d, %u, %u, %u, %u)", PrimitiveTypeName(type),
                                                baseVertex, minIndex, vertexCount, startIndex, primitiveCount));
}

Result CRecordingDevice::DoDrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                                                uint32_t vertexCount, uint32_t startIndex, uint32_t primitiveCount)
{
    const uint32_t count = VertexCountOf(type, primitiveCount);
    uint64_t first = 0;
    // Both the index range and the vertex range are checked before any bytes are read.
    if (!CanDrawIndices(*buffers_, indices_, startIndex, count) ||
        !CanDrawVertices(*buffers_, stream_, streamOffset_, streamStride_, minIndex, vertexCount, first))
        return Result::InvalidCall;
    const uint32_t indexSize = IndexSize(indices_->GetFormat());
    const uint64_t bytes = uint64_t(vertexCount) * streamStride_;
    RecordedDraw draw = NewDraw(type, primitiveCount, streamStride_);
    draw.indexed = true;
    // Reads `count` indices starting at `startIndex`. If ReadIndices refuses them, the draw fails
    // and nothing is recorded.
    if (!ReadIndices(indices_->Bytes().Data() + size_t(startIndex) * indexSize, indices_->GetFormat(), count,
                     baseVertex, minIndex, vertexCount, draw.indices))
        return Result::InvalidCall;
    // Copies only the `vertexCount` vertices of the range that starts at `minIndex`.
    draw.vertices.assign(stream_->Bytes().Data() + ptrdiff_t(first), stream_->Bytes().Data() + ptrdiff_t(first + bytes));
    draws_.push_back(std::move(draw));
    return Result::Ok;
}

Result CRecordingDevice::TraceDrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                                     uint32_t primitiveCount, IndexFormat indexFormat, uint32_t stride)
{
    return Call("DrawIndexedPrimitiveUP",
                Format_("DrawIndexedPrimitiveUP(%s, %u, %u, %u, %u, %u)", PrimitiveTypeName(type), minIndex,
                        vertexCount, primitiveCount, IndexSize(indexFormat) * 8, stride));
}

Result CRecordingDevice::DoDrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                                  uint32_t primitiveCount, const void *indices, IndexFormat indexFormat,
                                                  const void *vertices, uint32_t stride)
{
    RecordedDraw draw = NewDraw(type, primitiveCount, stride);
    draw.indexed = true;
    // User pointer indices get a base vertex of 0.
    if (!ReadIndices(static_cast<const uint8_t *>(indices), indexFormat, VertexCountOf(type, primitiveCount), 0,
                     minIndex, vertexCount, draw.indices))
        return Result::InvalidCall;
    // Vertices are copied from `minIndex` onward. Example: minIndex 4 with stride 32 starts 128
    // bytes into the caller's data.
    const auto *bytes = static_cast<const uint8_t *>(vertices) + size_t(minIndex) * stride;
    draw.vertices.assign(bytes, bytes + size_t(vertexCount) * stride);
    Stream(vertexRing_, draw.vertices.size());
    // Index upload bytes count four per stored index, whatever the index format. Example: 6
    // indices count as 24 bytes.
    Stream(indexRing_, uint64_t(draw.indices.size()) * 4);
    draws_.push_back(std::move(draw));
    return Result::Ok;
}

Result CRecordingDevice::TraceCreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                            Format format)
{
    announcedId_ = log_->NextId();
    return Call("CreateTexture", Format_("CreateTexture(%u, %u, %u, %u, %s) -> tex#%u", width, height, levels, usage,
                                         FormatName(format), announcedId_));
}

Result CRecordingDevice::DoCreateTexture(uint32_t width, uint32_t height, uint32_t levels, Format format, Pool pool,
                                         std::unique_ptr<CDeviceTexture> &out)
{
    out = std::make_unique<CRecordingTexture>(log_, announcedId_, width, height, levels, format, pool);
    return Result::Ok;
}

Result CRecordingDevice::TraceCreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format)
{
    announcedId_ = log_->NextId();
    return Call("CreateOffscreenPlainSurface", Format_("CreateOffscreenPlainSurface(%u, %u, %s) -> surf#%u", width,
                                                       height, FormatName(format), announcedId_));
}

Result CRecordingDevice::DoCreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, Pool pool,
                                                       std::unique_ptr<CDeviceSurface> &out)
{
    out = std::make_unique<CRecordingSurface>(log_, announcedId_, width, height, format, pool);
    return Result::Ok;
}

Result CRecordingDevice::GetRenderTarget(uint32_t index, CDeviceSurface *&out)
{
    out = nullptr;
    const Result result = Call("GetRenderTarget", Format_("GetRenderTarget(%u)", index));
    if (!Succeeded(result))
        return result;
    // Only target 0, the back buffer, exists. Other indexes are logged and then refused.
    if (index != 0)
        return Result::InvalidCall;
    out = backBuffer_.get();
    return Result::Ok;
}

Result CRecordingDevice::UpdateSurface(CDeviceSurface *source, const Rect *sourceRect, CDeviceSurface *target,
                                       const Point *targetPoint)
{
    auto *from = dynamic_cast<CRecordingSurface *>(source);
    auto *to = dynamic_cast<CRecordingSurface *>(target);
    const Result result = Call("UpdateSurface", Format_("UpdateSurface(surf#%u, %s, surf#%u)", from ? from->Id() : 0,
                                                        RectText(sourceRect).c_str(), to ? to->Id() : 0));
    if (!Succeeded(result))
        return result;
    // A null or non-recording surface logs as surf#0 and fails here. Both surfaces must also share
    // one format.
    if (!from || !to || from->GetDesc().format != to->GetDesc().format)
        return Result::InvalidCall;
    const CPixelBlock &src = from->Pixels();
    CPixelBlock &dst = to->Pixels();
    Rect area{0, 0, int32_t(src.Width()), int32_t(src.Height())};
    if (sourceRect)
        area = *sourceRect;
    // With no target point, the area lands at the same position it came from.
    const Point at = targetPoint ? *targetPoint : Point{area.left, area.top};
    // Example: a 64 by 64 source with area 8,8,24,16 and no point copies 16 by 8 pixels to 8,8.
    // That needs a target at least 24 by 16, and an empty or reversed area fails.
    if (area.left < 0 || area.top < 0 || area.right > int32_t(src.Width()) || area.bottom > int32_t(src.Height()) ||
        area.left >= area.right || area.top >= area.bottom || at.x < 0 || at.y < 0 ||
        at.x + (area.right - area.left) > int32_t(dst.Width()) || at.y + (area.bottom - area.top) > int32_t(dst.Height()))
        return Result::InvalidCall;
    const uint32_t bpp = BytesPerPixel(src.GetFormat());
    const size_t rowBytes = size_t(area.right - area.left) * bpp;
    // Copies one row at a time, because the two surfaces may have different pitches.
    for (int32_t y = area.top; y < area.bottom; ++y)
        std::memcpy(dst.Data() + size_t(at.y + y - area.top) * size_t(dst.Pitch()) + size_t(at.x) * bpp,
                    src.Data() + size_t(y) * size_t(src.Pitch()) + size_t(area.left) * bpp, rowBytes);
    return Result::Ok;
}

Result CRecordingDevice::ReadBackBuffer(CImage &out)
{
    const Result result = Call("ReadBackBuffer", "ReadBackBuffer");
    if (!Succeeded(result))
        return result;
    const CPixelBlock &pixels = backBuffer_->Pixels();
    CImage image(pixels.Width(), pixels.Height());
    const uint32_t bpp = BytesPerPixel(pixels.GetFormat());
    for (uint32_t y = 0; y < pixels.Height(); ++y)
        for (uint32_t x = 0; x < pixels.Width(); ++x)
            image.Set(x, y,
                      LoadPixel(pixels.Data() + size_t(y) * size_t(pixels.Pitch()) + size_t(x) * bpp, pixels.GetFormat()) |
                          0xFF000000u);
    out = std::move(image);
    return Result::Ok;
}

Result CRecordingDevice::CopyBackBufferToTexture(CDeviceTexture *target)
{
    auto *texture = dynamic_cast<CRecordingTexture *>(target);
    const Result result =
        Call("CopyBackBufferToTexture", Format_("CopyBackBufferToTexture(tex#%u)", texture ? texture->Id() : 0));
    if (!Succeeded(result))
        return result;
    const CPixelBlock &pixels = backBuffer_->Pixels();
    SurfaceDesc desc;
    // The texture's level 0 must match the back buffer size and use a 32-bit A8R8G8B8 or X8R8G8B8
    // format, because each row is written as 32-bit words.
    if (!texture || !Succeeded(texture->GetLevelDesc(0, desc)) || desc.width != pixels.Width() ||
        desc.height != pixels.Height() || (desc.format != Format::A8R8G8B8 && desc.format != Format::X8R8G8B8))
        return Result::InvalidCall;
    // The memory texture's own lock: the copy is one recorded call, not a lock of the caller's.
    LockedRect locked;
    if (!Succeeded(texture->CMemoryTexture::LockRect(0, locked, nullptr, 0)))
        return Result::InvalidCall;
    const uint32_t bpp = BytesPerPixel(pixels.GetFormat());
    for (uint32_t y = 0; y < pixels.Height(); ++y) {
        auto *row = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(locked.bits) + size_t(y) * size_t(locked.pitch));
        for (uint32_t x = 0; x < pixels.Width(); ++x)
            row[x] = LoadPixel(pixels.Data() + size_t(y) * size_t(pixels.Pitch()) + size_t(x) * bpp, pixels.GetFormat()) |
                     0xFF000000u;
    }
    texture->CMemoryTexture::UnlockRect(0);
    return Result::Ok;
}

CRecordingSystem::CRecordingSystem(std::vector<RecordingAdapter> adapters, std::shared_ptr<CCallLog> log)
    : adapters_(std::move(adapters)), log_(std::move(log))
{
}

uint32_t CRecordingSystem::GetAdapterCount() { return uint32_t(adapters_.size()); }

Result CRecordingSystem::GetAdapterIdentifier(uint32_t adapter, AdapterIdentifier &out)
{
    if (adapter >= adapters_.size())
        return Result::InvalidCall;
    out = adapters_[adapter].identifier;
    return Result::Ok;
}

Result CRecordingSystem::GetDeviceCaps(uint32_t adapter, DeviceKind kind, DeviceCaps &out)
{
    // Caps queries are logged and scripted, while the other adapter queries in this class neither
    // log nor take a scripted result.
    log_->Record(Format_("GetDeviceCaps(%u, %u)", adapter, uint32_t(kind)));
    const Result scripted = log_->NextResult("GetDeviceCaps");
    if (!Succeeded(scripted))
        return scripted;
    if (adapter >= adapters_.size())
        return Result::InvalidCall;
    // Any kind other than Hal gets the reference caps. The ordinal is filled in from the index
    // asked for.
    out = kind == DeviceKind::Hal ? adapters_[adapter].halCaps : adapters_[adapter].refCaps;
    out.adapterOrdinal = adapter;
    return Result::Ok;
}

uint32_t CRecordingSystem::GetAdapterModeCount(uint32_t adapter, Format format)
{
    if (adapter >= adapters_.size())
        return 0;
    const auto &modes = adapters_[adapter].modes;
    return uint32_t(std::count_if(modes.begin(), modes.end(), [&](const DisplayMode &m) { return m.format == format; }));
}

Result CRecordingSystem::EnumAdapterModes(uint32_t adapter, Format format, uint32_t index, DisplayMode &out)
{
    if (adapter >= adapters_.size())
        return Result::InvalidCall;
    // `index` counts down only on modes of the wanted format. Example: index 1 for X8R8G8B8 skips
    // 640x480 and returns 800x600.
    for (const DisplayMode &mode : adapters_[adapter].modes)
        if (mode.format == format && index-- == 0) {
            out = mode;
            return Result::Ok;
        }
    return Result::InvalidCall;
}

Result CRecordingSystem::GetAdapterDisplayMode(uint32_t adapter, DisplayMode &out)
{
    if (adapter >= adapters_.size())
        return Result::InvalidCall;
    out = adapters_[adapter].desktop;
    return Result::Ok;
}

Result CRecordingSystem::CheckDepthStencilMatch(uint32_t adapter, DeviceKind, Format adapterFormat,
                                                Format renderTargetFormat, Format depthStencilFormat)
{
    // Logs without taking a scripted result. Only the depth format is checked, against the
    // adapter's list; the other two formats are only logged.
    log_->Record(Format_("CheckDepthStencilMatch(%s, %s, %s)", FormatName(adapterFormat),
                         FormatName(renderTargetFormat), FormatName(depthStencilFormat)));
    if (adapter >= adapters_.size())
        return Result::InvalidCall;
    const auto &formats = adapters_[adapter].depthFormats;
    return std::find(formats.begin(), formats.end(), depthStencilFormat) != formats.end() ? Result::Ok
                                                                                           : Result::NotAvailable;
}

Result CRecordingSystem::CreateDevice(uint32_t adapter, DeviceKind kind, CNativeWindow *, VertexProcessing processing,
                                      PresentParams &params, std::unique_ptr<CDisplayDevice> &out)
{
    static const char *const processingNames[] = {"software", "mixed", "hardware"};
    out.reset();
    // The modulo keeps the processing name lookup inside the three-entry table. The window is not
    // used.
    log_->Record(Format_("CreateDevice(%u, %u, %s, %ux%u %s %s, depth %s, refresh %u, swap %u)", adapter,
                         uint32_t(kind), processingNames[uint32_t(processing) % 3], params.backBufferWidth,
                         params.backBufferHeight, FormatName(params.backBufferFormat),
                         params.windowed ? "windowed" : "fullscreen",
                         params.enableAutoDepthStencil ? FormatName(params.autoDepthStencilFormat) : "none",
                         params.refreshRate, uint32_t(params.swapEffect)));
    const Result scripted = log_->NextResult("CreateDevice");
    if (!Succeeded(scripted))
        return scripted;
    if (adapter >= adapters_.size())
        return Result::InvalidCall;
    // The adapter's desktop format becomes the device's display format, which fills in an Unknown
    // back buffer format.
    out = std::make_unique<CRecordingDevice>(log_, params, adapters_[adapter].desktop.format);
    return Result::Ok;
}

void CRecordingDevice::Stream(CStreamRing &ring, uint64_t bytes)
{
    // Empty uploads, and uploads larger than one buffer may be, are not counted at all.
    if (bytes == 0 || bytes > kMaxBufferLength)
        return;
    ring.Reserve(uint32_t(bytes));
    ++streamCounters_.uploads;
    streamCounters_.bytes += bytes;
    // The allocation count is read again from both rings after every upload, not added to.
    streamCounters_.allocations = vertexRing_.Allocations() + indexRing_.Allocations();
}

} // namespace qim::platform
