/*
 * Provides a display layer for tests that runs without a GPU. CRecordingSystem answers adapter
 * queries from its RecordingAdapter list and creates CRecordingDevice objects. The system, its
 * devices and the buffers, textures and surfaces those devices make all hold one CCallLog through
 * shared_ptr. Call texts, scripted results and the id counter therefore stay together for a whole
 * test and outlive any single device. A test scripts failures on the log, drives the code under
 * test, then reads the call texts, the RecordedDraw copies and the device's stored state.
 */
#pragma once
// A display system and device that draw nothing: they record every call with its arguments, keep
// textures and surfaces in real memory, and fail the calls a test asks them to fail.

#include "platform/gpu/qim_buffer_upload.h"
#include "platform/gpu/qim_device.h"
#include "platform/gpu/qim_memory_buffer.h"
#include "platform/gpu/qim_memory_surface.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace qim::platform {

class CRecordingDevice;

// The calls made so far, as text like "SetRenderState(ZEnable, 1)", and the results to hand out.
class CCallLog {
public:
    // The string is taken by value and moved in, so passing a temporary adds no copy; calls stay
    // in the order they were recorded.
    void Record(std::string call) { calls_.push_back(std::move(call)); }
    // The vector is returned by reference, so element references and iterators taken from it can
    // be invalidated by a later Record or Clear.
    const std::vector<std::string> &Calls() const { return calls_; }
    // Calls whose text starts with `prefix`, in order.
    std::vector<std::string> CallsStartingWith(const std::string &prefix) const;
    // Only the recorded texts are dropped; scripted results and lastId_ are kept, so ids keep
    // rising across a Clear.
    void Clear() { calls_.clear(); }

    // The next calls named `name` return these results in turn; later ones succeed again.
    void Script(const std::string &name, std::vector<Result> results);
    void FailNext(const std::string &name, Result result, int times = 1);
    // Takes only the call name, not the full text, so every call of one kind draws from the same
    // queue whatever its arguments.
    Result NextResult(const std::string &name);

    // Pre-increment from a zero start, so the first id is 1, the second 2, and 0 stays free to
    // mean none.
    uint32_t NextId() { return ++lastId_; }

    // The device created last, while it lives.
    CRecordingDevice *lastDevice = nullptr;

private:
    std::vector<std::string> calls_;
    // Keyed by call name and read from the front, which std::deque allows without shifting the
    // remaining results.
    std::map<std::string, std::deque<Result>> scripted_;
    uint32_t lastId_ = 0;
};

// Adapter description the recording system reports.
struct RecordingAdapter {
    AdapterIdentifier identifier;
    DeviceCaps halCaps;
    DeviceCaps refCaps;
    // One list for all formats, while the mode queries on CRecordingSystem each take a format.
    std::vector<DisplayMode> modes; // every format, in enumeration order
    DisplayMode desktop;
    std::vector<Format> depthFormats; // depth formats that match every display format
};
// 640 x 480, 800 x 600 and 1024 x 768 in the four display formats; desktop 1024 x 768 X8R8G8B8;
// D24S8, D24X8 and D16 depth buffers; hardware transform and lighting.
RecordingAdapter DefaultRecordingAdapter();

// A draw call with a copy of its vertices (from the first vertex it may use) and of its indices.
struct RecordedDraw {
    PrimitiveType type = PrimitiveType::TriangleList;
    uint32_t primitiveCount = 0;
    // Bytes per vertex, which sets how the vertices byte copy splits into vertices.
    uint32_t stride = 0;
    uint32_t fvf = 0;
    uint32_t textureId = 0; // texture of stage 0, 0 for none
    std::vector<uint8_t> vertices;
    bool indexed = false;
    // Held as 32-bit whatever the IndexFormat, so 16-bit indices are widened. If the first vertex
    // the draw may use is vertex 10, a drawn index of 12 is stored as 2.
    std::vector<uint32_t> indices; // as drawn, each relative to the first copied vertex
    // A value copy taken when the draw is recorded, so later transform changes leave earlier draws
    // as they were; fillMode is kept the same way.
    Matrix world;
    uint32_t fillMode = 0;
};

// Vertex and index buffers in memory; every lock and unlock is recorded.
class CRecordingVertexBuffer : public CMemoryVertexBuffer {
public:
    // Buffers take a CBufferRegistry in addition to the log; textures and surfaces are made
    // without one.
    CRecordingVertexBuffer(std::shared_ptr<CCallLog> log, std::shared_ptr<CBufferRegistry> registry, uint32_t id,
                           uint32_t length, uint32_t format);
    ~CRecordingVertexBuffer() override;
    uint32_t Id() const { return id_; }
    Result Lock(uint32_t offset, uint32_t size, void *&out, uint32_t flags) override;
    Result Unlock() override;
    // Reports the count kept by uploads_, not a count of Lock calls.
    uint32_t GetUploadCount() const override { return uploads_.Uploads(); }

private:
    std::shared_ptr<CCallLog> log_;
    uint32_t id_;
    CUploadRange uploads_;
};

// Mirrors CRecordingVertexBuffer, with an IndexFormat where the vertex buffer takes a vertex
// format.
class CRecordingIndexBuffer : public CMemoryIndexBuffer {
public:
    CRecordingIndexBuffer(std::shared_ptr<CCallLog> log, std::shared_ptr<CBufferRegistry> registry, uint32_t id,
                          uint32_t length, IndexFormat format);
    ~CRecordingIndexBuffer() override;
    uint32_t Id() const { return id_; }
    Result Lock(uint32_t offset, uint32_t size, void *&out, uint32_t flags) override;
    Result Unlock() override;
    uint32_t GetUploadCount() const override { return uploads_.Uploads(); }

private:
    std::shared_ptr<CCallLog> log_;
    uint32_t id_;
    CUploadRange uploads_;
};

class CRecordingTexture : public CMemoryTexture {
public:
    // Each mip level is locked and unlocked on its own through the level argument.
    CRecordingTexture(std::shared_ptr<CCallLog> log, uint32_t id, uint32_t width, uint32_t height, uint32_t levels,
                      Format format, Pool pool);
    ~CRecordingTexture() override;
    uint32_t Id() const { return id_; }
    Result LockRect(uint32_t level, LockedRect &out, const Rect *rect, uint32_t flags) override;
    Result UnlockRect(uint32_t level) override;

private:
    std::shared_ptr<CCallLog> log_;
    uint32_t id_;
};

// Shader objects and declarations: ids for the call texts, nothing drawn.
class CRecordingVertexDeclaration : public CDeviceVertexDeclaration {
public:
    // Holds only an id and an fvf, so a declaration built from a VertexElement list keeps nothing
    // but the fvf that DoCreateVertexDeclaration receives.
    CRecordingVertexDeclaration(uint32_t id, uint32_t fvf) : id_(id), fvf_(fvf) {}
    uint32_t Id() const { return id_; }
    uint32_t GetFVF() const override { return fvf_; }

private:
    uint32_t id_;
    uint32_t fvf_;
};

class CRecordingVertexShader : public CDeviceVertexShader {
public:
    // Keeps only its id; the shader code bytes passed at creation are not stored in the object.
    explicit CRecordingVertexShader(uint32_t id) : id_(id) {}
    uint32_t Id() const { return id_; }

private:
    uint32_t id_;
};

class CRecordingPixelShader : public CDevicePixelShader {
public:
    explicit CRecordingPixelShader(uint32_t id) : id_(id) {}
    uint32_t Id() const { return id_; }

private:
    uint32_t id_;
};

class CRecordingSurface : public CMemorySurface {
public:
    // Same as CRecordingTexture but with one level, so LockRect and UnlockRect take no level.
    CRecordingSurface(std::shared_ptr<CCallLog> log, uint32_t id, uint32_t width, uint32_t height, Format format,
                      Pool pool);
    ~CRecordingSurface() override;
    uint32_t Id() const { return id_; }
    Result LockRect(LockedRect &out, const Rect *rect, uint32_t flags) override;
    Result UnlockRect() override;

private:
    std::shared_ptr<CCallLog> log_;
    uint32_t id_;
};

class CRecordingDevice : public CDisplayDevice {
public:
    // The display format is passed apart from params.
    CRecordingDevice(std::shared_ptr<CCallLog> log, const PresentParams &params, Format displayFormat);
    ~CRecordingDevice() override;

    const PresentParams &GetParams() const { return params_; }
    const std::vector<RecordedDraw> &Draws() const { return draws_; }
    // Values of states never set read 0 from the zero initializer of renderStates_.
    uint32_t GetRenderStateValue(RenderState state) const { return renderStates_[size_t(state)]; }
    // transforms_ has three entries, so state must convert to 0, 1 or 2.
    const Matrix &GetTransformValue(TransformState state) const { return transforms_[size_t(state)]; }
    // The index wraps modulo kMaxLights, so index kMaxLights + 1 reads the same slot as index 1;
    // IsLightEnabled wraps the same way.
    const Light &GetLightValue(uint32_t index) const { return lights_[index % kMaxLights]; }
    bool IsLightEnabled(uint32_t index) const { return lightEnabled_[index % kMaxLights]; }
    const Material &GetMaterialValue() const { return material_; }
    // Shader state: the ids of what is set (0 for none) and the constant registers.
    uint32_t GetVertexShaderId() const { return vertexShader_; }
    uint32_t GetPixelShaderId() const { return pixelShader_; }
    uint32_t GetDeclarationId() const { return declaration_; }
    // Points at the four floats of one register inside the device, so it is valid only while the
    // device lives; reg wraps modulo kMaxShaderConstants.
    const float *GetVertexShaderConstant(uint32_t reg) const { return vsConstants_[reg % kMaxShaderConstants]; }
    const float *GetPixelShaderConstant(uint32_t reg) const { return psConstants_[reg % kMaxShaderConstants]; }
    // The back buffer's pixels as the recorded clears and copies left them.
    CRecordingSurface &BackBuffer() { return *backBuffer_; }

    Result TestCooperativeLevel() override;
    // Params come by non-const reference, so the call can write back into the caller's copy.
    Result Reset(PresentParams &params) override;
    Result BeginScene() override;
    Result EndScene() override;
    Result Present() override;
    Result Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override;
    Result SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value) override;
    Result SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) override;
    Result SetFVF(uint32_t format) override;
    Result SetVertexShader(CDeviceVertexShader *shader) override;
    Result SetVertexDeclaration(CDeviceVertexDeclaration *declaration) override;
    // The created object is handed out through a unique_ptr, so the caller owns it and the device
    // keeps only the id it sets.
    Result CreateVertexShader(const void *code, uint32_t bytes, std::unique_ptr<CDeviceVertexShader> &out) override;
    Result CreatePixelShader(const void *code, uint32_t bytes, std::unique_ptr<CDevicePixelShader> &out) override;
    Result SetPixelShader(CDevicePixelShader *shader) override;
    Result SetMaterial(const Material &material) override;
    Result SetIndices(CDeviceIndexBuffer *buffer) override;
    Result GetRenderTarget(uint32_t index, CDeviceSurface *&out) override;
    Result UpdateSurface(CDeviceSurface *source, const Rect *sourceRect, CDeviceSurface *target,
                         const Point *targetPoint) override;
    Result ReadBackBuffer(CImage &out) override;
    Result CopyBackBufferToTexture(CDeviceTexture *target) override;
    // Returns a copy, so later draws do not change counters already read.
    StreamCounters GetStreamCounters() const override { return streamCounters_; }

protected:
    // The Trace* hooks receive the call arguments without the data pointers. For example,
    // TraceDrawPrimitiveUP gets type, count and stride, but not the vertices.
    Result TraceSetRenderState(RenderState state, uint32_t value) override;
    Result TraceSetTexture(uint32_t stage, CDeviceTexture *texture) override;
    Result TraceSetStreamSource(uint32_t stream, CDeviceVertexBuffer *buffer, uint32_t offset, uint32_t stride) override;
    Result TraceCreateVertexDeclaration(const VertexElement *elements, uint32_t count) override;
    Result TraceSetVertexShaderConstantF(uint32_t start, uint32_t count) override;
    Result TraceSetPixelShaderConstantF(uint32_t start, uint32_t count) override;
    Result TraceDrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, uint32_t stride) override;
    Result TraceSetTransform(TransformState state, const Matrix &matrix) override;
    Result TraceSetLight(uint32_t index, const Light &light) override;
    Result TraceLightEnable(uint32_t index, bool enable) override;
    Result TraceCreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t format) override;
    Result TraceCreateIndexBuffer(uint32_t length, uint32_t usage, IndexFormat format) override;
    Result TraceDrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) override;
    Result TraceDrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                                     uint32_t startIndex, uint32_t primitiveCount) override;
    Result TraceDrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                       uint32_t primitiveCount, IndexFormat indexFormat, uint32_t stride) override;
    Result TraceCreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format) override;
    Result TraceCreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format) override;

    // The Do* hooks receive the data as well, which is what a RecordedDraw copy or a constant
    // register needs.
    Result DoSetRenderState(RenderState state, uint32_t value) override;
    Result DoSetTexture(uint32_t stage, CDeviceTexture *texture) override;
    Result DoSetStreamSource(CDeviceVertexBuffer *buffer, uint32_t offset, uint32_t stride) override;
    // Receives an fvf, not the VertexElement list passed to TraceCreateVertexDeclaration.
    Result DoCreateVertexDeclaration(uint32_t fvf, std::unique_ptr<CDeviceVertexDeclaration> &out) override;
    Result DoSetVertexShaderConstantF(uint32_t start, const float *data, uint32_t count) override;
    Result DoSetPixelShaderConstantF(uint32_t start, const float *data, uint32_t count) override;
    Result DoDrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void *vertices,
                             uint32_t stride) override;
    Result DoSetTransform(TransformState state, const Matrix &matrix) override;
    Result DoGetTransform(TransformState state, Matrix &out) override;
    Result DoSetLight(uint32_t index, const Light &light) override;
    Result DoLightEnable(uint32_t index, bool enable) override;
    Result DoCreateVertexBuffer(uint32_t length, uint32_t format, std::unique_ptr<CDeviceVertexBuffer> &out) override;
    Result DoCreateIndexBuffer(uint32_t length, IndexFormat format, std::unique_ptr<CDeviceIndexBuffer> &out) override;
    Result DoDrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) override;
    Result DoDrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                                  uint32_t startIndex, uint32_t primitiveCount) override;
    Result DoDrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                    uint32_t primitiveCount, const void *indices, IndexFormat indexFormat,
                                    const void *vertices, uint32_t stride) override;
    Result DoCreateTexture(uint32_t width, uint32_t height, uint32_t levels, Format format, Pool pool,
                           std::unique_ptr<CDeviceTexture> &out) override;
    Result DoCreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, Pool pool,
                                         std::unique_ptr<CDeviceSurface> &out) override;

private:
    // Counts a draw's data streamed as the OpenGL device streams it.
    void Stream(CStreamRing &ring, uint64_t bytes);
    void MakeBackBuffer();
    // Name and text are kept apart to match CCallLog, where Record takes the full text and
    // NextResult only the name.
    Result Call(const std::string &name, const std::string &text);
    // Const, so building a draw from the current state cannot itself append to draws_.
    RecordedDraw NewDraw(PrimitiveType type, uint32_t primitiveCount, uint32_t stride) const;

    std::shared_ptr<CCallLog> log_;
    PresentParams params_;
    Format displayFormat_;
    std::unique_ptr<CRecordingSurface> backBuffer_;
    std::vector<RecordedDraw> draws_;
    uint32_t renderStates_[size_t(RenderState::Count)] = {};
    // Texture id per stage, 0 for none; the stage 0 entry gives RecordedDraw::textureId its value.
    uint32_t stageTextures_[kMaxTextureStages] = {};
    uint32_t fvf_ = 0;
    Matrix transforms_[3];
    Light lights_[kMaxLights];
    bool lightEnabled_[kMaxLights] = {};
    Material material_;
    uint32_t vertexShader_ = 0;
    uint32_t pixelShader_ = 0;
    uint32_t declaration_ = 0;
    // Four floats per register, zero until set, so an unset register reads as four zeros.
    float vsConstants_[kMaxShaderConstants][4] = {};
    float psConstants_[kMaxShaderConstants][4] = {};
    CStreamRing vertexRing_;
    CStreamRing indexRing_;
    StreamCounters streamCounters_;
    // Non-owning pointer to the buffer last bound as stream source, together with the offset and
    // stride bound with it.
    CRecordingVertexBuffer *stream_ = nullptr;
    uint32_t streamOffset_ = 0;
    uint32_t streamStride_ = 0;
    // Non-owning, like stream_; the buffer belongs to whoever received it from
    // DoCreateVertexBuffer or DoCreateIndexBuffer.
    CRecordingIndexBuffer *indices_ = nullptr;
    // Created with the device, so one registry is shared by all buffers this device makes and is
    // separate from other devices' registries.
    std::shared_ptr<CBufferRegistry> buffers_ = std::make_shared<CBufferRegistry>();
    // The id the text of the last traced creation gave the object it makes.
    uint32_t announcedId_ = 0;
};

class CRecordingSystem : public CDisplaySystem {
public:
    // Default arguments are evaluated on each call, so every system built with the defaults gets
    // its own fresh log and its own copy of the default adapter.
    explicit CRecordingSystem(std::vector<RecordingAdapter> adapters = {DefaultRecordingAdapter()},
                              std::shared_ptr<CCallLog> log = std::make_shared<CCallLog>());

    CCallLog &Log() { return *log_; }
    // Returns a shared_ptr copy, which keeps the log alive after the system and its devices are
    // gone, so a test can still read the calls.
    std::shared_ptr<CCallLog> SharedLog() { return log_; }
    // Mutable reference, so a test can change adapters, for example remove modes, after
    // construction and before the queries that read them.
    std::vector<RecordingAdapter> &Adapters() { return adapters_; }

    uint32_t GetAdapterCount() override;
    Result GetAdapterIdentifier(uint32_t adapter, AdapterIdentifier &out) override;
    Result GetDeviceCaps(uint32_t adapter, DeviceKind kind, DeviceCaps &out) override;
    uint32_t GetAdapterModeCount(uint32_t adapter, Format format) override;
    Result EnumAdapterModes(uint32_t adapter, Format format, uint32_t index, DisplayMode &out) override;
    Result GetAdapterDisplayMode(uint32_t adapter, DisplayMode &out) override;
    Result CheckDepthStencilMatch(uint32_t adapter, DeviceKind kind, Format adapterFormat, Format renderTargetFormat,
                                  Format depthStencilFormat) override;
    // A null focus window is not rejected by the signature; the created device comes back through
    // out, owned by the caller.
    Result CreateDevice(uint32_t adapter, DeviceKind kind, CNativeWindow *focusWindow, VertexProcessing processing,
                        PresentParams &params, std::unique_ptr<CDisplayDevice> &out) override;

private:
    std::vector<RecordingAdapter> adapters_;
    std::shared_ptr<CCallLog> log_;
};

} // namespace qim::platform
