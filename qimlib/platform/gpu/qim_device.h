#pragma once
// The display API the engine draws through: a display system (adapters, modes, device creation)
// and a device with its textures and surfaces. Implemented over OpenGL and by a recorder for tests.

#include <cstdint>
#include <memory>
#include <string>

namespace qim::platform {

class CNativeWindow;
class CImage;

enum class Result : int32_t {
    Ok = 0,
    Fail,
    DeviceLost,
    DeviceNotReset,
    OutOfVideoMemory,
    NotAvailable,
    InvalidCall,
    OutOfMemory,
    DriverInternalError,
};
inline bool Succeeded(Result result) { return result == Result::Ok; }
const char *ResultName(Result result);

enum class Format : uint32_t {
    Unknown = 0,
    A8R8G8B8,
    X8R8G8B8,
    R5G6B5,
    X1R5G5B5,
    D24S8,
    D24X4S4,
    D32,
    D24X8,
    D15S1,
    D16,
    D16Lockable,
};
// Bytes of one pixel of a colour format; 0 for depth formats and Unknown.
uint32_t BytesPerPixel(Format format);
const char *FormatName(Format format);

enum class DeviceKind : uint32_t { Hal = 1, Ref = 2, Software = 3 };
enum class Pool : uint32_t { Default, Managed, SystemMem, Scratch };
enum class SwapEffect : uint32_t { Discard = 1, Flip = 2, Copy = 3 };
enum class VertexProcessing : uint32_t { Software, Mixed, Hardware };
enum class PresentInterval : uint32_t { Default, One, Immediate };

struct DisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refreshRate = 0;
    Format format = Format::Unknown;
};

struct AdapterIdentifier {
    std::string description;
    std::string driver;
    // Four 16-bit parts, most significant first: product, version, subversion, build.
    uint64_t driverVersion = 0;
};

// Bits of the capability words that the engine tests or reports by name.
namespace caps {
constexpr uint32_t kDevHwTransformAndLight = 1u << 0;
constexpr uint32_t kVertexDirectionalLights = 1u << 0;
// Filter capability bits, in the order the adapter report lists them.
constexpr uint32_t kFilterMagPoint = 1u << 0;
constexpr uint32_t kFilterMagLinear = 1u << 1;
constexpr uint32_t kFilterMagAnisotropic = 1u << 2;
constexpr uint32_t kFilterMagPyramidalQuad = 1u << 3;
constexpr uint32_t kFilterMagGaussianQuad = 1u << 4;
constexpr uint32_t kFilterMinPoint = 1u << 5;
constexpr uint32_t kFilterMinLinear = 1u << 6;
constexpr uint32_t kFilterMinAnisotropic = 1u << 7;
constexpr uint32_t kFilterMinPyramidalQuad = 1u << 8;
constexpr uint32_t kFilterMinGaussianQuad = 1u << 9;
constexpr uint32_t kFilterMipPoint = 1u << 10;
constexpr uint32_t kFilterMipLinear = 1u << 11;
} // namespace caps

struct ShaderVersion {
    uint32_t major = 0;
    uint32_t minor = 0;
};

struct VertexShaderCaps20 {
    uint32_t caps = 0;
    int32_t dynamicFlowControlDepth = 0;
    int32_t numTemps = 0;
    int32_t staticFlowControlDepth = 0;
};

struct PixelShaderCaps20 {
    uint32_t caps = 0;
    int32_t dynamicFlowControlDepth = 0;
    int32_t numTemps = 0;
    int32_t staticFlowControlDepth = 0;
    int32_t numInstructionSlots = 0;
};

// What an adapter can do, one record per device kind. Values without a meaning on a backend are 0.
struct DeviceCaps {
    DeviceKind deviceType = DeviceKind::Hal;
    uint32_t adapterOrdinal = 0;
    uint32_t caps = 0, caps2 = 0, caps3 = 0;
    uint32_t presentationIntervals = 0;
    uint32_t cursorCaps = 0;
    uint32_t devCaps = 0;
    uint32_t primitiveMiscCaps = 0, rasterCaps = 0, zCmpCaps = 0;
    uint32_t srcBlendCaps = 0, destBlendCaps = 0, alphaCmpCaps = 0, shadeCaps = 0, textureCaps = 0;
    uint32_t textureFilterCaps = 0, cubeTextureFilterCaps = 0, volumeTextureFilterCaps = 0;
    uint32_t textureAddressCaps = 0, volumeTextureAddressCaps = 0;
    uint32_t lineCaps = 0;
    uint32_t maxTextureWidth = 0, maxTextureHeight = 0;
    uint32_t maxVolumeExtent = 0;
    uint32_t maxTextureRepeat = 0, maxTextureAspectRatio = 0, maxAnisotropy = 0;
    float maxVertexW = 0;
    float guardBandLeft = 0, guardBandTop = 0, guardBandRight = 0, guardBandBottom = 0;
    float extentsAdjust = 0;
    uint32_t stencilCaps = 0;
    uint32_t fvfCaps = 0, textureOpCaps = 0;
    uint32_t maxTextureBlendStages = 0, maxSimultaneousTextures = 0;
    uint32_t vertexProcessingCaps = 0;
    uint32_t maxActiveLights = 0, maxUserClipPlanes = 0;
    uint32_t maxVertexBlendMatrices = 0, maxVertexBlendMatrixIndex = 0;
    float maxPointSize = 0;
    uint32_t maxPrimitiveCount = 0, maxVertexIndex = 0;
    uint32_t maxStreams = 0, maxStreamStride = 0;
    ShaderVersion vertexShaderVersion;
    uint32_t maxVertexShaderConst = 0;
    ShaderVersion pixelShaderVersion;
    float pixelShader1xMaxValue = 0;
    uint32_t devCaps2 = 0;
    float maxNpatchTessellationLevel = 0;
    uint32_t reserved5 = 0;
    uint32_t masterAdapterOrdinal = 0, adapterOrdinalInGroup = 0, numberOfAdaptersInGroup = 0;
    uint32_t declTypes = 0;
    uint32_t numSimultaneousRTs = 0;
    uint32_t stretchRectFilterCaps = 0;
    VertexShaderCaps20 vs20Caps;
    PixelShaderCaps20 ps20Caps;
    uint32_t vertexTextureFilterCaps = 0;
    uint32_t maxVShaderInstructionsExecuted = 0, maxPShaderInstructionsExecuted = 0;
    uint32_t maxVertexShader30InstructionSlots = 0, maxPixelShader30InstructionSlots = 0;
};

struct PresentParams {
    uint32_t backBufferWidth = 0;
    uint32_t backBufferHeight = 0;
    Format backBufferFormat = Format::Unknown;
    uint32_t backBufferCount = 1;
    SwapEffect swapEffect = SwapEffect::Discard;
    CNativeWindow *deviceWindow = nullptr;
    bool windowed = true;
    bool enableAutoDepthStencil = false;
    Format autoDepthStencilFormat = Format::Unknown;
    uint32_t flags = 0;
    uint32_t refreshRate = 0;
    PresentInterval presentationInterval = PresentInterval::Default;
};

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
struct Point {
    int32_t x = 0, y = 0;
};

struct LockedRect {
    int32_t pitch = 0;
    void *bits = nullptr;
};

struct SurfaceDesc {
    Format format = Format::Unknown;
    Pool pool = Pool::Default;
    uint32_t width = 0;
    uint32_t height = 0;
};

// Clear flags.
constexpr uint32_t kClearTarget = 1;
constexpr uint32_t kClearZBuffer = 2;
constexpr uint32_t kClearStencil = 4;

// Flexible vertex format bits.
namespace fvf {
constexpr uint32_t kXyz = 0x002;
constexpr uint32_t kXyzRhw = 0x004;
constexpr uint32_t kNormal = 0x010;
constexpr uint32_t kDiffuse = 0x040;
constexpr uint32_t kSpecular = 0x080;
constexpr uint32_t kTex1 = 0x100;
constexpr uint32_t kTex2 = 0x200;
} // namespace fvf

enum class PrimitiveType : uint32_t { PointList = 1, LineList, LineStrip, TriangleList, TriangleStrip, TriangleFan };

enum class RenderState : uint32_t {
    ZEnable,
    FillMode,
    ShadeMode,
    ZWriteEnable,
    AlphaTestEnable,
    SrcBlend,
    DestBlend,
    CullMode,
    ZFunc,
    AlphaRef,
    AlphaFunc,
    AlphaBlendEnable,
    FogEnable,
    SpecularEnable,
    Lighting,
    Ambient,
    DepthBias,
    PointSpriteEnable,
    PointScaleEnable,
    PointSize,
    PointSizeMin,
    PointScaleA,
    PointScaleB,
    PointScaleC,
    Count
};
const char *RenderStateName(RenderState state);

// Values of the render states that take a choice; the numbers are the ones stored in records.
enum class FillMode : uint32_t { Point = 1, Wireframe = 2, Solid = 3 };
enum class ShadeMode : uint32_t { Flat = 1, Gouraud = 2, Phong = 3 };
enum class CullMode : uint32_t { None = 1, Clockwise = 2, CounterClockwise = 3 };
enum class CompareFunc : uint32_t { Never = 1, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class Blend : uint32_t {
    Zero = 1, One, SrcColor, InvSrcColor, SrcAlpha, InvSrcAlpha, DestAlpha, InvDestAlpha, DestColor, InvDestColor
};

enum class SamplerState : uint32_t { AddressU, AddressV, MagFilter, MinFilter, MipFilter, Count };
const char *SamplerStateName(SamplerState state);
enum class TextureFilter : uint32_t { None = 0, Point = 1, Linear = 2, Anisotropic = 3 };
enum class TextureAddress : uint32_t { Wrap = 1, Mirror, Clamp, Border };

enum class TextureStageState : uint32_t {
    ColorOp, ColorArg1, ColorArg2, AlphaOp, AlphaArg1, AlphaArg2, TexCoordIndex, Count
};
const char *TextureStageStateName(TextureStageState state);
enum class TextureOp : uint32_t { Disable = 1, SelectArg1, SelectArg2, Modulate, Modulate2x, Modulate4x, Add };
enum class TextureArg : uint32_t { Diffuse = 0, Current = 1, Texture = 2, TFactor = 3 };

constexpr uint32_t kMaxTextureStages = 8;

// A surface kept in memory (offscreen images, texture levels) or the device's back buffer.
class CDeviceSurface {
public:
    virtual ~CDeviceSurface() = default;
    virtual SurfaceDesc GetDesc() const = 0;
    // Locks the whole surface or `rect`; fails when already locked or the rect is outside.
    virtual Result LockRect(LockedRect &out, const Rect *rect, uint32_t flags) = 0;
    virtual Result UnlockRect() = 0;
};

class CDeviceTexture {
public:
    virtual ~CDeviceTexture() = default;
    virtual uint32_t GetLevelCount() const = 0;
    virtual Result GetLevelDesc(uint32_t level, SurfaceDesc &out) const = 0;
    virtual Result LockRect(uint32_t level, LockedRect &out, const Rect *rect, uint32_t flags) = 0;
    virtual Result UnlockRect(uint32_t level) = 0;
};

// A 4 x 4 matrix in the row-vector convention (a point transforms as p * M), stored row by row.
struct Matrix {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

enum class TransformState : uint32_t { World, View, Projection };
const char *TransformStateName(TransformState state);

struct ColorValue {
    float r = 0, g = 0, b = 0, a = 0;
};

struct Vector3f {
    float x = 0, y = 0, z = 0;
};

enum class LightType : uint32_t { Point = 1, Spot = 2, Directional = 3 };

// A light in world space; the layout is the one of the light records kept by lights.
struct Light {
    LightType type = LightType::Directional;
    ColorValue diffuse, specular, ambient;
    Vector3f position;
    Vector3f direction; // where the light travels
    float range = 0;
    float falloff = 0;
    float attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
    float theta = 0; // inner cone angle of a spot, radians
    float phi = 0;   // outer cone angle of a spot, radians
};
static_assert(sizeof(Light) == 104);

// Surface colours for lighting; 68 bytes, the layout of the material records in files.
struct Material {
    ColorValue diffuse, ambient, specular, emissive;
    float power = 0;
};
static_assert(sizeof(Material) == 68);

constexpr uint32_t kMaxLights = 8;

enum class IndexFormat : uint32_t { Index16 = 101, Index32 = 102 };
inline uint32_t IndexSize(IndexFormat format) { return format == IndexFormat::Index32 ? 4 : 2; }

// Usage flags of buffers.
constexpr uint32_t kUsageWriteOnly = 8;

// Bytes of one vertex of a flexible vertex format; 0 when it has no position.
uint32_t VertexSize(uint32_t format);
const char *PrimitiveTypeName(PrimitiveType type);
// Vertices (or indices) that `primitives` primitives of `type` use.
uint32_t VertexCountOf(PrimitiveType type, uint32_t primitives);

// Vertex data the device draws from. Locking gives the bytes from `offset`, `size` bytes (0: to the end).
class CDeviceVertexBuffer {
public:
    virtual ~CDeviceVertexBuffer() = default;
    virtual uint32_t GetLength() const = 0;
    virtual uint32_t GetFVF() const = 0;
    virtual Result Lock(uint32_t offset, uint32_t size, void *&out, uint32_t flags) = 0;
    virtual Result Unlock() = 0;
    // Times the device sent this buffer's data to the graphics card (once per unlock).
    virtual uint32_t GetUploadCount() const { return 0; }
};

// 16- or 32-bit indices into the vertices of the stream source.
class CDeviceIndexBuffer {
public:
    virtual ~CDeviceIndexBuffer() = default;
    virtual uint32_t GetLength() const = 0;
    virtual IndexFormat GetFormat() const = 0;
    virtual Result Lock(uint32_t offset, uint32_t size, void *&out, uint32_t flags) = 0;
    virtual Result Unlock() = 0;
    virtual uint32_t GetUploadCount() const { return 0; }
};

// What draws from memory sent to the graphics card: every such draw streams its data.
struct StreamCounters {
    uint32_t uploads = 0;
    uint64_t bytes = 0;
    uint32_t allocations = 0; // times the stream storage was made at a new size
};

// Programmable shading: shaders made from assembled Direct3D shader code (see
// qim_shader_assembler.h) and the vertex declaration that feeds a vertex shader.
enum class DeclType : uint8_t { Float1, Float2, Float3, Float4, Color };
// Usage numbers as assembled shaders name their inputs.
enum class DeclUsage : uint8_t {
    Position = 0, BlendWeight, BlendIndices, Normal, PointSize, TexCoord, Tangent, Binormal, TessFactor,
    PositionT, Color, Fog, Depth, Sample
};
struct VertexElement {
    uint16_t stream = 0;
    uint16_t offset = 0;
    DeclType type = DeclType::Float3;
    DeclUsage usage = DeclUsage::Position;
    uint8_t usageIndex = 0;
};

class CDeviceVertexDeclaration {
public:
    virtual ~CDeviceVertexDeclaration() = default;
    // The flexible vertex format with the same layout; a declaration is made only when there is one.
    virtual uint32_t GetFVF() const = 0;
};

class CDeviceVertexShader {
public:
    virtual ~CDeviceVertexShader() = default;
};

class CDevicePixelShader {
public:
    virtual ~CDevicePixelShader() = default;
};

// Constant registers of each shader stage (four floats each).
constexpr uint32_t kMaxShaderConstants = 256;

// The flexible vertex format laid out as `elements` (stream 0 only); false when none matches.
bool FVFOfDeclaration(const VertexElement *elements, uint32_t count, uint32_t &fvf);

// Draw calls and triangles a device submitted, for frame statistics.
struct DrawStats {
    uint64_t drawCalls = 0;
    uint64_t triangles = 0;
};

// Largest side of a texture or offscreen surface.
constexpr uint32_t kMaxSurfaceSide = 16384;

// The device front: the calls whose arguments every backend would check are checked here once;
// the call then goes to the backend's Do... method. A backend that watches calls (the recorder)
// sees each of them first through its Trace... method, invalid ones too; a failure it returns ends
// the call before the check.
class CDisplayDevice {
public:
    virtual ~CDisplayDevice() = default;

    // What was drawn since the last reset: every draw that reached GL (or the recording).
    const DrawStats &GetDrawStats() const { return drawStats_; }
    void ResetDrawStats() { drawStats_ = {}; }

    virtual Result TestCooperativeLevel() = 0;
    virtual Result Reset(PresentParams &params) = 0;
    virtual Result BeginScene() = 0;
    virtual Result EndScene() = 0;
    virtual Result Present() = 0;
    virtual Result Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) = 0;

    Result SetRenderState(RenderState state, uint32_t value);
    virtual Result SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value) = 0;
    virtual Result SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) = 0;
    Result SetTexture(uint32_t stage, CDeviceTexture *texture);
    Result SetStreamSource(uint32_t stream, CDeviceVertexBuffer *buffer, uint32_t offset, uint32_t stride);
    virtual Result SetFVF(uint32_t format) = 0;
    virtual Result SetVertexShader(CDeviceVertexShader *shader) = 0;
    // Shaders from assembled code (`bytes` bytes of 32-bit tokens); null shaders leave the fixed
    // function in place for their stage. A declaration replaces the vertex format as SetFVF does.
    Result CreateVertexDeclaration(const VertexElement *elements, uint32_t count,
                                   std::unique_ptr<CDeviceVertexDeclaration> &out);
    virtual Result SetVertexDeclaration(CDeviceVertexDeclaration *declaration) = 0;
    virtual Result CreateVertexShader(const void *code, uint32_t bytes, std::unique_ptr<CDeviceVertexShader> &out) = 0;
    virtual Result CreatePixelShader(const void *code, uint32_t bytes, std::unique_ptr<CDevicePixelShader> &out) = 0;
    virtual Result SetPixelShader(CDevicePixelShader *shader) = 0;
    // Sets `count` registers of four floats from register `start`.
    Result SetVertexShaderConstantF(uint32_t start, const float *data, uint32_t count);
    Result SetPixelShaderConstantF(uint32_t start, const float *data, uint32_t count);
    // Draws from memory; `stride` bytes per vertex in the layout of the current vertex format.
    Result DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void *vertices, uint32_t stride);

    // The fixed-function 3D pipeline.
    Result SetTransform(TransformState state, const Matrix &matrix);
    Result GetTransform(TransformState state, Matrix &out);
    Result SetLight(uint32_t index, const Light &light);
    Result LightEnable(uint32_t index, bool enable);
    virtual Result SetMaterial(const Material &material) = 0;

    Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t format, Pool pool,
                              std::unique_ptr<CDeviceVertexBuffer> &out);
    Result CreateIndexBuffer(uint32_t length, uint32_t usage, IndexFormat format, Pool pool,
                             std::unique_ptr<CDeviceIndexBuffer> &out);
    virtual Result SetIndices(CDeviceIndexBuffer *buffer) = 0;
    // Draws from stream source 0 with the current vertex format.
    Result DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount);
    // Draws through the current indices; each index is offset by `baseVertex` into stream source 0.
    Result DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                                uint32_t startIndex, uint32_t primitiveCount);
    Result DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount, uint32_t primitiveCount,
                                  const void *indices, IndexFormat indexFormat, const void *vertices, uint32_t stride);

    // levels 0 asks for the full mip chain.
    Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format, Pool pool,
                         std::unique_ptr<CDeviceTexture> &out);
    Result CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, Pool pool,
                                       std::unique_ptr<CDeviceSurface> &out);
    // The back buffer; owned by the device and valid until the next Reset.
    virtual Result GetRenderTarget(uint32_t index, CDeviceSurface *&out) = 0;
    // Copies a system-memory surface (same format) onto a default-pool surface such as the back buffer.
    virtual Result UpdateSurface(CDeviceSurface *source, const Rect *sourceRect, CDeviceSurface *target,
                                 const Point *targetPoint) = 0;

    // The back buffer as drawn so far, in A8R8G8B8 with alpha 0xFF.
    virtual Result ReadBackBuffer(CImage &out) = 0;
    // Copies the back buffer as it holds now into level 0 of `target`, a texture of this device of
    // the back buffer's size in A8R8G8B8 or X8R8G8B8 (its alpha is not defined). The back buffer keeps the
    // frame presented last until the next clear or draw, so right after Present this is the frame
    // on the screen.
    virtual Result CopyBackBufferToTexture(CDeviceTexture *target) = 0;

    virtual StreamCounters GetStreamCounters() const { return {}; }

protected:
    // Sees a call as it was made, before its arguments are checked; anything but Ok ends it.
    virtual Result TraceSetRenderState(RenderState, uint32_t) { return Result::Ok; }
    virtual Result TraceSetTexture(uint32_t, CDeviceTexture *) { return Result::Ok; }
    virtual Result TraceSetStreamSource(uint32_t, CDeviceVertexBuffer *, uint32_t, uint32_t) { return Result::Ok; }
    virtual Result TraceCreateVertexDeclaration(const VertexElement *, uint32_t) { return Result::Ok; }
    virtual Result TraceSetVertexShaderConstantF(uint32_t, uint32_t) { return Result::Ok; }
    virtual Result TraceSetPixelShaderConstantF(uint32_t, uint32_t) { return Result::Ok; }
    virtual Result TraceDrawPrimitiveUP(PrimitiveType, uint32_t, uint32_t) { return Result::Ok; }
    virtual Result TraceSetTransform(TransformState, const Matrix &) { return Result::Ok; }
    virtual Result TraceSetLight(uint32_t, const Light &) { return Result::Ok; }
    virtual Result TraceLightEnable(uint32_t, bool) { return Result::Ok; }
    virtual Result TraceCreateVertexBuffer(uint32_t, uint32_t, uint32_t) { return Result::Ok; }
    virtual Result TraceCreateIndexBuffer(uint32_t, uint32_t, IndexFormat) { return Result::Ok; }
    virtual Result TraceDrawPrimitive(PrimitiveType, uint32_t, uint32_t) { return Result::Ok; }
    virtual Result TraceDrawIndexedPrimitive(PrimitiveType, int32_t, uint32_t, uint32_t, uint32_t, uint32_t)
    {
        return Result::Ok;
    }
    virtual Result TraceDrawIndexedPrimitiveUP(PrimitiveType, uint32_t, uint32_t, uint32_t, IndexFormat, uint32_t)
    {
        return Result::Ok;
    }
    virtual Result TraceCreateTexture(uint32_t, uint32_t, uint32_t, uint32_t, Format) { return Result::Ok; }
    virtual Result TraceCreateOffscreenPlainSurface(uint32_t, uint32_t, Format) { return Result::Ok; }

    // The backend's part of each checked call: its arguments are in range (a state, stage, stream,
    // light or register inside its table; sizes, counts and strides above 0 and inside the limits;
    // pointers set), and a draw that returns Ok is counted.
    virtual Result DoSetRenderState(RenderState state, uint32_t value) = 0;
    virtual Result DoSetTexture(uint32_t stage, CDeviceTexture *texture) = 0;
    virtual Result DoSetStreamSource(CDeviceVertexBuffer *buffer, uint32_t offset, uint32_t stride) = 0;
    // `fvf` is the flexible vertex format of the elements' layout.
    virtual Result DoCreateVertexDeclaration(uint32_t fvf, std::unique_ptr<CDeviceVertexDeclaration> &out) = 0;
    virtual Result DoSetVertexShaderConstantF(uint32_t start, const float *data, uint32_t count) = 0;
    virtual Result DoSetPixelShaderConstantF(uint32_t start, const float *data, uint32_t count) = 0;
    virtual Result DoDrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void *vertices,
                                     uint32_t stride) = 0;
    virtual Result DoSetTransform(TransformState state, const Matrix &matrix) = 0;
    virtual Result DoGetTransform(TransformState state, Matrix &out) = 0;
    virtual Result DoSetLight(uint32_t index, const Light &light) = 0;
    virtual Result DoLightEnable(uint32_t index, bool enable) = 0;
    virtual Result DoCreateVertexBuffer(uint32_t length, uint32_t format, std::unique_ptr<CDeviceVertexBuffer> &out) = 0;
    virtual Result DoCreateIndexBuffer(uint32_t length, IndexFormat format, std::unique_ptr<CDeviceIndexBuffer> &out) = 0;
    virtual Result DoDrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) = 0;
    virtual Result DoDrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                                          uint32_t vertexCount, uint32_t startIndex, uint32_t primitiveCount) = 0;
    virtual Result DoDrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                            uint32_t primitiveCount, const void *indices, IndexFormat indexFormat,
                                            const void *vertices, uint32_t stride) = 0;
    virtual Result DoCreateTexture(uint32_t width, uint32_t height, uint32_t levels, Format format, Pool pool,
                                   std::unique_ptr<CDeviceTexture> &out) = 0;
    virtual Result DoCreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, Pool pool,
                                                 std::unique_ptr<CDeviceSurface> &out) = 0;

private:
    // A draw's result, counted when it drew.
    Result Counted(Result result, PrimitiveType type, uint32_t primitives);

    DrawStats drawStats_;
};

class CDisplaySystem {
public:
    virtual ~CDisplaySystem() = default;

    virtual uint32_t GetAdapterCount() = 0;
    virtual Result GetAdapterIdentifier(uint32_t adapter, AdapterIdentifier &out) = 0;
    virtual Result GetDeviceCaps(uint32_t adapter, DeviceKind kind, DeviceCaps &out) = 0;
    virtual uint32_t GetAdapterModeCount(uint32_t adapter, Format format) = 0;
    virtual Result EnumAdapterModes(uint32_t adapter, Format format, uint32_t index, DisplayMode &out) = 0;
    virtual Result GetAdapterDisplayMode(uint32_t adapter, DisplayMode &out) = 0;
    virtual Result CheckDepthStencilMatch(uint32_t adapter, DeviceKind kind, Format adapterFormat,
                                          Format renderTargetFormat, Format depthStencilFormat) = 0;
    virtual Result CreateDevice(uint32_t adapter, DeviceKind kind, CNativeWindow *focusWindow,
                                VertexProcessing processing, PresentParams &params,
                                std::unique_ptr<CDisplayDevice> &out) = 0;
};

} // namespace qim::platform
