#pragma once
// How a GL device draws: the stream source, indices and vertex format, the shaders and their
// constants, the streaming rings for vertices drawn from memory, and the submit that points GL's
// client state at a draw's vertices (in a buffer object, or unpacked into client arrays).
// Internal to the platform, as epoxy is.

#include <epoxy/gl.h>

#include "platform/gpu/gl/qim_gl_context.h"
#include "platform/gpu/gl/qim_gl_shaders.h"
#include "platform/gpu/gl/qim_gl_vertices.h"
#include "platform/gpu/qim_buffer_upload.h"
#include "platform/gpu/qim_memory_buffer.h"

#include <memory>
#include <vector>

namespace qim::platform {

class CGLFrame;
class CGLFixedFunction;

class CGLDrawing {
public:
    CGLDrawing(std::shared_ptr<GLContextState> context, CGLFrame &frame, CGLFixedFunction &state);
    ~CGLDrawing();
    CGLDrawing(const CGLDrawing &) = delete;
    CGLDrawing &operator=(const CGLDrawing &) = delete;

    // Reads what the driver offers and makes the stream buffers; the context is current.
    void Open();
    // No stream source, indices or shaders.
    void Reset();

    // Arguments were checked by the device front; these check what only the GL device knows.
    Result CreateVertexBuffer(uint32_t length, uint32_t format, std::unique_ptr<CDeviceVertexBuffer> &out);
    Result CreateIndexBuffer(uint32_t length, IndexFormat format, std::unique_ptr<CDeviceIndexBuffer> &out);
    Result SetStreamSource(CDeviceVertexBuffer *buffer, uint32_t offset, uint32_t stride);
    Result SetIndices(CDeviceIndexBuffer *buffer);
    void SetFVF(uint32_t format) { fvf_ = format; }
    Result SetVertexDeclaration(CDeviceVertexDeclaration *declaration);
    Result CreateVertexShader(const void *code, uint32_t bytes, std::unique_ptr<CDeviceVertexShader> &out);
    Result CreatePixelShader(const void *code, uint32_t bytes, std::unique_ptr<CDevicePixelShader> &out);
    Result SetVertexShader(CDeviceVertexShader *shader);
    Result SetPixelShader(CDevicePixelShader *shader);
    void SetVertexShaderConstantF(uint32_t start, const float *data, uint32_t count);
    void SetPixelShaderConstantF(uint32_t start, const float *data, uint32_t count);

    Result DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void *vertices, uint32_t stride);
    Result DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount);
    Result DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                                uint32_t startIndex, uint32_t primitiveCount);
    Result DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount, uint32_t primitiveCount,
                                  const void *indices, IndexFormat indexFormat, const void *vertices, uint32_t stride);

    StreamCounters GetStreamCounters() const { return streamCounters_; }

private:
    // Indices of a draw: in a buffer object at `offset`, or (buffer 0) in memory at `memory`.
    struct IndexSource {
        GLuint buffer = 0;
        GLenum type = GL_UNSIGNED_INT;
        uintptr_t offset = 0;
        const void *memory = nullptr;
        int32_t baseVertex = 0;
    };
    // Copies `bytes` into the stream buffer of `target`; where they went, in `offset`.
    bool Stream(GLenum target, const void *data, uint32_t bytes, uintptr_t &offset);
    // Draws from a buffer object with attribute pointers straight into its vertices at `base`.
    Result SubmitBuffer(PrimitiveType type, uint32_t primitiveCount, GLuint buffer, uintptr_t base, uint32_t stride,
                        const GLVertexLayout &layout, const IndexSource *indices);
    // Draws the unpacked vertices, through `indices` when given.
    Result SubmitArrays(PrimitiveType type, uint32_t primitiveCount, const std::vector<uint32_t> *indices);
    // The vertices of a draw: offsets into `buffer`, or memory when it is 0.
    struct DrawnVertices {
        GLuint buffer = 0;
        bool screen = false;
        bool hasNormal = false;
        bool hasDiffuse = false;
        GLVertexSource source;
    };
    // Both ways end here: state for the draw, client arrays pointed at the vertices, the draw, and
    // the arrays off again.
    void Submit(PrimitiveType type, uint32_t primitiveCount, const DrawnVertices &drawn, const IndexSource *indices);

    std::shared_ptr<GLContextState> context_;
    CGLFrame &frame_;
    CGLFixedFunction &state_;
    std::shared_ptr<CBufferRegistry> buffers_ = std::make_shared<CBufferRegistry>();
    CMemoryVertexBuffer *stream_ = nullptr;
    uint32_t streamOffset_ = 0;
    uint32_t streamStride_ = 0;
    CMemoryIndexBuffer *indices_ = nullptr;
    uint32_t fvf_ = 0;
    GLVertexArrays arrays_;
    std::vector<uint32_t> indexScratch_;
    bool clientArrays_ = false;
    // Limits read once when the device is made.
    GLint texCoordUnits_ = 1;
    bool baseVertex_ = false;
    std::shared_ptr<CGLShaderPrograms> shaders_;
    uint32_t vertexShaderId_ = 0;
    uint32_t pixelShaderId_ = 0;
    float vsConstants_[kMaxShaderConstants][4] = {};
    float psConstants_[kMaxShaderConstants][4] = {};
    GLuint streamVertices_ = 0;
    GLuint streamIndices_ = 0;
    CStreamRing vertexRing_;
    CStreamRing indexRing_;
    StreamCounters streamCounters_;
};

} // namespace qim::platform
