/*
 * Turns the device's draw calls into OpenGL 2.1 fixed-function array draws over one of two paths
 * chosen in Open. The first path reads vertex data straight from GL buffer objects: either device
 * buffers that have GL storage, or the stream rings used for user-pointer draws. The second path
 * unpacks vertices on the CPU into arrays_ and draws them from client memory. Set calls only
 * record the stream, indices, vertex format, shaders and constants. Each draw validates its ranges
 * against them, then goes through SubmitBuffer or SubmitArrays into Submit, which binds the frame,
 * prepares state and shaders, points GL at the data, draws and disables every array again. Open
 * must run with the context current before any draw.
 */
#include "platform/gpu/gl/qim_gl_drawing.h"

#include "platform/gpu/gl/qim_gl_buffers.h"
#include "platform/gpu/gl/qim_gl_fixed_function.h"
#include "platform/gpu/gl/qim_gl_frame.h"
#include "platform/gpu/gl/qim_gl_state.h"

#include <cstdlib>
#include <cstring>

namespace qim::platform {

// The environment value forces client arrays when it is non-empty and does not start with '0': "1"
// forces them, while "0" leaves the choice to Open.
CGLDrawing::CGLDrawing(std::shared_ptr<GLContextState> context, CGLFrame &frame, CGLFixedFunction &state)
    : context_(std::move(context)), frame_(frame), state_(state), shaders_(std::make_shared<CGLShaderPrograms>(context_))
{
    // The old path: vertices unpacked on the CPU into client arrays. Kept for drivers without
    // BGRA colour arrays and to compare pictures against.
    if (const char *cpu = std::getenv("QIM_GL_CLIENT_ARRAYS"); cpu && *cpu && *cpu != '0')
        clientArrays_ = true;
}

CGLDrawing::~CGLDrawing()
{
    // Buffers are deleted only when the context can still be made current; GL ignores the zero
    // names left when Open never created them.
    if (MakeGLCurrent(*context_)) {
        const GLuint streams[2] = {streamVertices_, streamIndices_};
        glDeleteBuffers(2, streams);
    }
}

void CGLDrawing::Open()
{
    // The number of texture coordinate sets GL accepts, which bounds the units Submit sets up.
    glGetIntegerv(GL_MAX_TEXTURE_COORDS, &texCoordUnits_);
    baseVertex_ = epoxy_gl_version() >= 32 || epoxy_has_gl_extension("GL_ARB_draw_elements_base_vertex");
    const bool bgra = epoxy_gl_version() >= 32 || epoxy_has_gl_extension("GL_ARB_vertex_array_bgra");
    const bool buffers = epoxy_gl_version() >= 15 || epoxy_has_gl_extension("GL_ARB_vertex_buffer_object");
    // The buffer path needs all three features: buffer objects, BGRA colour arrays for raw
    // A8R8G8B8 bytes, and base-vertex draws for indexed buffers. Missing any one falls back to
    // client arrays, and nothing turns them off again.
    if (!bgra || !buffers || !baseVertex_)
        clientArrays_ = true;
    // The guard keeps a repeated Open from generating the stream buffers twice.
    if (!clientArrays_ && !streamVertices_) {
        glGenBuffers(1, &streamVertices_);
        glGenBuffers(1, &streamIndices_);
    }
}

void CGLDrawing::Reset()
{
    // Forgets the bound buffers and shaders; fvf_ and the shader constants are kept.
    stream_ = nullptr;
    indices_ = nullptr;
    vertexShaderId_ = pixelShaderId_ = 0;
}

Result CGLDrawing::CreateVertexBuffer(uint32_t length, uint32_t format, std::unique_ptr<CDeviceVertexBuffer> &out)
{
    // The buffer shares buffers_ so that SetStreamSource and SetIndices can recognise buffers made
    // by this device.
    out = std::make_unique<CGLVertexBuffer>(context_, buffers_, length, format);
    return Result::Ok;
}

Result CGLDrawing::CreateIndexBuffer(uint32_t length, IndexFormat format, std::unique_ptr<CDeviceIndexBuffer> &out)
{
    out = std::make_unique<CGLIndexBuffer>(context_, buffers_, length, format);
    return Result::Ok;
}

Result CGLDrawing::SetStreamSource(CDeviceVertexBuffer *buffer, uint32_t offset, uint32_t stride)
{
    auto *memory = dynamic_cast<CMemoryVertexBuffer *>(buffer);
    // A null buffer unbinds the stream. A buffer not registered in buffers_, including one of
    // another type, is refused and the previous binding stays.
    if (buffer && !buffers_->Contains(memory))
        return Result::InvalidCall;
    stream_ = memory;
    streamOffset_ = offset;
    streamStride_ = stride;
    return Result::Ok;
}

Result CGLDrawing::SetIndices(CDeviceIndexBuffer *buffer)
{
    auto *memory = dynamic_cast<CMemoryIndexBuffer *>(buffer);
    if (buffer && !buffers_->Contains(memory))
        return Result::InvalidCall;
    indices_ = memory;
    return Result::Ok;
}

Result CGLDrawing::SetVertexDeclaration(CDeviceVertexDeclaration *declaration)
{
    auto *gl = dynamic_cast<CGLVertexDeclaration *>(declaration);
    if (declaration && !gl)
        return Result::InvalidCall;
    // A null declaration leaves fvf_ as it was; a declaration only contributes its vertex format
    // code.
    if (gl)
        fvf_ = gl->GetFVF();
    return Result::Ok;
}

namespace {

// A shader of `stage` from assembled code, as the device's `Shader` type.
template <class Shader, class Out>
Result CreateShader(const std::shared_ptr<CGLShaderPrograms> &shaders, ShaderStage stage, const void *code,
                    uint32_t bytes, std::unique_ptr<Out> &out)
{
    // Cleared first so that a failed create leaves `out` empty, while the error result is still
    // returned.
    out.reset();
    std::unique_ptr<CGLShaderObject> object;
    const Result result = CGLShaderPrograms::Create(shaders, stage, code, bytes, object);
    if (Succeeded(result))
        out = std::make_unique<Shader>(std::move(object));
    return result;
}

// The id of a shader made by this device (0 for none) in `id`; InvalidCall for another device's.
template <class Shader, class Base>
Result IdOf(Base *shader, uint32_t &id)
{
    auto *gl = dynamic_cast<Shader *>(shader);
    if (shader && !gl)
        return Result::InvalidCall;
    // A null shader gives id 0, which unbinds that stage.
    id = gl ? gl->Object().Id() : 0;
    return Result::Ok;
}

} // namespace

Result CGLDrawing::CreateVertexShader(const void *code, uint32_t bytes, std::unique_ptr<CDeviceVertexShader> &out)
{
    return CreateShader<CGLVertexShader>(shaders_, ShaderStage::Vertex, code, bytes, out);
}

Result CGLDrawing::CreatePixelShader(const void *code, uint32_t bytes, std::unique_ptr<CDevicePixelShader> &out)
{
    return CreateShader<CGLPixelShader>(shaders_, ShaderStage::Pixel, code, bytes, out);
}

Result CGLDrawing::SetVertexShader(CDeviceVertexShader *shader)
{
    return IdOf<CGLVertexShader>(shader, vertexShaderId_);
}

Result CGLDrawing::SetPixelShader(CDevicePixelShader *shader)
{
    return IdOf<CGLPixelShader>(shader, pixelShaderId_);
}

void CGLDrawing::SetVertexShaderConstantF(uint32_t start, const float *data, uint32_t count)
{
    // Each constant register is four floats, 16 bytes; start picks the first register and count
    // registers are copied.
    std::memcpy(vsConstants_[start], data, size_t(count) * 16);
}

void CGLDrawing::SetPixelShaderConstantF(uint32_t start, const float *data, uint32_t count)
{
    std::memcpy(psConstants_[start], data, size_t(count) * 16);
}

void CGLDrawing::Submit(PrimitiveType type, uint32_t primitiveCount, const DrawnVertices &drawn,
                        const IndexSource *indices)
{
    const GLVertexSource &source = drawn.source;
    // The frame is bound first so that Prepare gets its width and height, which screen-space
    // vertices need.
    frame_.Bind();
    state_.Prepare(type, drawn.screen, drawn.hasNormal, drawn.hasDiffuse, frame_.Width(), frame_.Height());
    // Pre-transformed vertices skip vertex shading, as they skip the fixed transforms.
    shaders_->Use(drawn.screen ? 0 : vertexShaderId_, pixelShaderId_, vsConstants_, psConstants_, state_.StageZero(),
                  state_.VertexLighting(drawn.screen, drawn.hasNormal, drawn.hasDiffuse));
    // With a buffer bound, the pointers below are byte offsets into it; with buffer 0 they are
    // client memory addresses.
    glBindBuffer(GL_ARRAY_BUFFER, drawn.buffer);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, source.positionStride, source.position);
    if (source.normal) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, source.normalStride, source.normal);
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
        // With no normal array, every vertex uses a zero current normal.
        glNormal3f(0.0f, 0.0f, 0.0f);
    }
    if (source.color) {
        // A8R8G8B8 colours are bytes B, G, R, A: GL reads that order directly.
        glEnableClientState(GL_COLOR_ARRAY);
        // When colorBgra is false, the four bytes are read in R, G, B, A order.
        glColorPointer(source.colorBgra ? GL_BGRA : 4, GL_UNSIGNED_BYTE, source.colorStride, source.color);
    } else {
        glDisableClientState(GL_COLOR_ARRAY);
        // With no colour array, every vertex is opaque white.
        glColor4ub(255, 255, 255, 255);
    }
    const GLint units = texCoordUnits_;
    // Each unit, up to the smaller of kMaxTextureStages and GL's coordinate sets, gets the
    // coordinate set the stage state selects. A set is two floats, 8 bytes, so set 2 starts 16
    // bytes into the vertex's coordinates.
    for (uint32_t unit = 0; unit < kMaxTextureStages && GLint(unit) < units; ++unit) {
        glClientActiveTexture(GL_TEXTURE0 + unit);
        const uint32_t set = state_.TexCoordSet(unit);
        if (set < source.texSets) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, source.texStride, static_cast<const uint8_t *>(source.tex) + set * 8);
        } else {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            // A unit whose set the vertex lacks reads the constant (0, 0, 0, 1).
            glMultiTexCoord4f(GL_TEXTURE0 + unit, 0.0f, 0.0f, 0.0f, 1.0f);
        }
    }
    shaders_->BindInputs(source);
    const uint32_t count = VertexCountOf(type, primitiveCount);
    // There are three index sources: a GL element buffer drawn with base vertex at a byte offset;
    // 32-bit indices in client memory; or none, which draws count vertices from the first.
    if (indices && indices->buffer) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->buffer);
        glDrawElementsBaseVertex(PrimitiveOf(type), GLsizei(count), indices->type,
                                 reinterpret_cast<const void *>(indices->offset), indices->baseVertex);
        // The element buffer is unbound right away so that later client-memory index draws pass
        // real pointers.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    } else if (indices) {
        glDrawElements(PrimitiveOf(type), GLsizei(count), GL_UNSIGNED_INT, indices->memory);
    } else {
        glDrawArrays(PrimitiveOf(type), 0, GLsizei(count));
    }
    shaders_->Finish();
    // Everything enabled above is disabled again and client texture unit 0 is reselected, so the
    // next draw starts with no arrays enabled.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    for (uint32_t unit = 0; unit < kMaxTextureStages && GLint(unit) < units; ++unit) {
        glClientActiveTexture(GL_TEXTURE0 + unit);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glClientActiveTexture(GL_TEXTURE0);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

Result CGLDrawing::SubmitArrays(PrimitiveType type, uint32_t primitiveCount, const std::vector<uint32_t> *indices)
{
    // GL calls need the current context; when it cannot be made current, the draw reports
    // DeviceLost.
    if (!MakeGLCurrent(*context_))
        return Result::DeviceLost;
    const GLVertexArrays &a = arrays_;
    DrawnVertices drawn;
    drawn.screen = a.screen;
    drawn.hasNormal = a.hasNormal;
    drawn.hasDiffuse = a.hasDiffuse;
    GLVertexSource &source = drawn.source;
    // arrays_ holds what the last UnpackVertices wrote. All of a vertex's texture sets sit
    // together, hence a texStride of texSets * 8 bytes.
    source.position = a.positions.data();
    source.normal = a.hasNormal ? a.normals.data() : nullptr;
    // Unpacked colours are R, G, B, A, opaque white where the format has none.
    source.color = a.colors.data();
    source.tex = a.texCoords.data();
    source.texStride = GLsizei(a.texSets * 8);
    source.texSets = a.texSets;
    IndexSource memory;
    // These are the 32-bit values the caller's vector holds, used through client memory.
    memory.memory = indices ? indices->data() : nullptr;
    Submit(type, primitiveCount, drawn, indices ? &memory : nullptr);
    return Result::Ok;
}

Result CGLDrawing::SubmitBuffer(PrimitiveType type, uint32_t primitiveCount, GLuint buffer, uintptr_t base,
                                uint32_t stride, const GLVertexLayout &l, const IndexSource *indices)
{
    // Attribute addresses are base plus the layout offsets, so one vertex stride serves every
    // attribute of the interleaved buffer.
    const auto at = [base](uint32_t offset) { return reinterpret_cast<const void *>(base + offset); };
    DrawnVertices drawn;
    drawn.buffer = buffer;
    drawn.screen = l.screen;
    drawn.hasNormal = l.hasNormal;
    drawn.hasDiffuse = l.hasDiffuse;
    GLVertexSource &source = drawn.source;
    source.position = at(0);
    source.positionStride = source.normalStride = source.colorStride = source.texStride = GLsizei(stride);
    source.normal = l.hasNormal ? at(l.normal) : nullptr;
    source.color = l.hasDiffuse ? at(l.diffuse) : nullptr;
    // Buffer colours are the caller's raw A8R8G8B8 bytes, so GL reads them as BGRA.
    source.colorBgra = true;
    // The address is set even with no sets, because Submit only enables sets below texSets.
    source.tex = at(l.tex);
    source.texSets = l.texSets;
    Submit(type, primitiveCount, drawn, indices);
    return Result::Ok;
}

bool CGLDrawing::Stream(GLenum target, const void *data, uint32_t bytes, uintptr_t &offset)
{
    // Zero-byte uploads and uploads above kMaxBufferLength are refused; the callers turn that into
    // InvalidCall.
    if (bytes == 0 || bytes > kMaxBufferLength)
        return false;
    CStreamRing &ring = target == GL_ARRAY_BUFFER ? vertexRing_ : indexRing_;
    // The ring matching the target gives the byte offset to write at.
    const CStreamRing::Slot slot = ring.Reserve(bytes);
    glBindBuffer(target, target == GL_ARRAY_BUFFER ? streamVertices_ : streamIndices_);
    // Orphaning: the driver gives fresh storage; draws still reading the old one keep it.
    if (slot.orphan)
        glBufferData(target, GLsizeiptr(ring.Capacity()), nullptr, GL_STREAM_DRAW);
    // The data goes into the reserved slot of the stream buffer bound just above, and `offset`
    // hands that slot to the draw.
    glBufferSubData(target, GLintptr(slot.offset), GLsizeiptr(bytes), data);
    offset = slot.offset;
    ++streamCounters_.uploads;
    streamCounters_.bytes += bytes;
    // This copies both rings' totals rather than counting allocations here.
    streamCounters_.allocations = vertexRing_.Allocations() + indexRing_.Allocations();
    return true;
}

Result CGLDrawing::DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void *vertices, uint32_t stride)
{
    const uint32_t count = VertexCountOf(type, primitiveCount);
    if (!clientArrays_) {
        GLVertexLayout layout;
        // Computed in 64 bits so that count * stride cannot wrap before the limit check; for
        // example, 300 vertices of 32 bytes upload 9600 bytes.
        const uint64_t bytes = uint64_t(count) * stride;
        if (!LayoutOf(fvf_, stride, layout) || bytes > kMaxBufferLength)
            return Result::InvalidCall;
        if (!MakeGLCurrent(*context_))
            return Result::DeviceLost;
        uintptr_t offset = 0;
        // The context is made current first because Stream issues GL calls.
        if (!Stream(GL_ARRAY_BUFFER, vertices, uint32_t(bytes), offset))
            return Result::InvalidCall;
        return SubmitBuffer(type, primitiveCount, streamVertices_, offset, stride, layout, nullptr);
    }
    // On the client path, count vertices of the current format are unpacked into arrays_ and drawn
    // from there.
    if (!UnpackVertices(fvf_, static_cast<const uint8_t *>(vertices), count, stride, arrays_))
        return Result::InvalidCall;
    return SubmitArrays(type, primitiveCount, nullptr);
}

Result CGLDrawing::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount)
{
    const uint32_t count = VertexCountOf(type, primitiveCount);
    uint64_t first = 0;
    // Checks that the bound stream holds count vertices from startVertex and gives the byte offset
    // of the first one in `first`.
    if (!CanDrawVertices(*buffers_, stream_, streamOffset_, streamStride_, startVertex, count, first))
        return Result::InvalidCall;
    auto *gl = clientArrays_ ? nullptr : dynamic_cast<CGLVertexBuffer *>(stream_);
    // A device buffer with GL storage is drawn from directly at `first`; otherwise its memory copy
    // is unpacked.
    if (gl && gl->Name()) {
        GLVertexLayout layout;
        if (!LayoutOf(fvf_, streamStride_, layout))
            return Result::InvalidCall;
        if (!MakeGLCurrent(*context_))
            return Result::DeviceLost;
        return SubmitBuffer(type, primitiveCount, gl->Name(), uintptr_t(first), streamStride_, layout, nullptr);
    }
    if (!UnpackVertices(fvf_, stream_->Bytes().Data() + first, count, streamStride_, arrays_))
        return Result::InvalidCall;
    return SubmitArrays(type, primitiveCount, nullptr);
}

Result CGLDrawing::DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                                        uint32_t vertexCount, uint32_t startIndex, uint32_t primitiveCount)
{
    const uint32_t count = VertexCountOf(type, primitiveCount);
    uint64_t first = 0;
    // Both the index range and the window of vertexCount vertices from minIndex must lie inside
    // their buffers.
    if (!CanDrawIndices(*buffers_, indices_, startIndex, count) ||
        !CanDrawVertices(*buffers_, stream_, streamOffset_, streamStride_, minIndex, vertexCount, first))
        return Result::InvalidCall;
    const uint32_t indexSize = IndexSize(indices_->GetFormat());
    auto *glVertices = clientArrays_ ? nullptr : dynamic_cast<CGLVertexBuffer *>(stream_);
    auto *glIndices = clientArrays_ ? nullptr : dynamic_cast<CGLIndexBuffer *>(indices_);
    // The GPU indexed path is taken only when both buffers have GL storage; GL then reads the
    // indices from the buffer and adds baseVertex.
    if (glVertices && glIndices && glVertices->Name() && glIndices->Name()) {
        GLVertexLayout layout;
        if (!LayoutOf(fvf_, streamStride_, layout))
            return Result::InvalidCall;
        // Indices that reach outside the vertices given draw nothing. When every index of the
        // buffer lies inside, the drawn ones need no reading.
        const int64_t low = int64_t(glIndices->MinIndex()) + baseVertex;
        const int64_t high = int64_t(glIndices->MaxIndex()) + baseVertex;
        // For example, buffer indices 0 to 99 with baseVertex 10, minIndex 10 and vertexCount 100
        // give low 10 and high 109, which lie inside 10 to 109, so nothing is read. With
        // vertexCount 50, ReadIndices must accept the drawn indices.
        if ((low < int64_t(minIndex) || high >= int64_t(minIndex) + vertexCount) &&
            !ReadIndices(indices_->Bytes().Data() + size_t(startIndex) * indexSize, indices_->GetFormat(), count,
                         baseVertex, minIndex, vertexCount, indexScratch_))
            return Result::InvalidCall;
        if (!MakeGLCurrent(*context_))
            return Result::DeviceLost;
        IndexSource source;
        source.buffer = glIndices->Name();
        // 16-bit or 32-bit indices, chosen by the buffer's index size.
        source.type = indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
        source.offset = uintptr_t(startIndex) * indexSize;
        source.baseVertex = baseVertex;
        // The base is streamOffset_, not first, because indices plus baseVertex count vertices
        // from the start of the stream.
        return SubmitBuffer(type, primitiveCount, glVertices->Name(), streamOffset_, streamStride_, layout, &source);
    }
    // Indices that reach outside the vertices given draw nothing.
    if (!ReadIndices(indices_->Bytes().Data() + size_t(startIndex) * indexSize, indices_->GetFormat(), count,
                     baseVertex, minIndex, vertexCount, indexScratch_))
        return Result::InvalidCall;
    // Only the vertexCount vertices from minIndex are unpacked, and the indices ReadIndices left
    // in indexScratch_ are drawn against them.
    if (!UnpackVertices(fvf_, stream_->Bytes().Data() + first, vertexCount, streamStride_, arrays_))
        return Result::InvalidCall;
    return SubmitArrays(type, primitiveCount, &indexScratch_);
}

Result CGLDrawing::DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                          uint32_t primitiveCount, const void *indices, IndexFormat indexFormat,
                                          const void *vertices, uint32_t stride)
{
    const uint32_t count = VertexCountOf(type, primitiveCount);
    // ReadIndices takes the count indices with baseVertex 0 and the window minIndex, vertexCount,
    // and writes 32-bit values into indexScratch_; if it fails, the draw is refused.
    if (!ReadIndices(static_cast<const uint8_t *>(indices), indexFormat, count, 0, minIndex, vertexCount,
                     indexScratch_))
        return Result::InvalidCall;
    // Only vertices from minIndex onward are uploaded or unpacked.
    const uint8_t *from = static_cast<const uint8_t *>(vertices) + size_t(minIndex) * stride;
    if (!clientArrays_) {
        GLVertexLayout layout;
        const uint64_t bytes = uint64_t(vertexCount) * stride;
        // Both the vertex bytes and the 32-bit index bytes must fit the stream limit.
        if (!LayoutOf(fvf_, stride, layout) || bytes > kMaxBufferLength || uint64_t(count) * 4 > kMaxBufferLength)
            return Result::InvalidCall;
        if (!MakeGLCurrent(*context_))
            return Result::DeviceLost;
        uintptr_t vertexOffset = 0;
        IndexSource source;
        // Vertices and indices each go to their own ring; if either upload fails, the draw is
        // refused.
        if (!Stream(GL_ARRAY_BUFFER, from, uint32_t(bytes), vertexOffset) ||
            !Stream(GL_ELEMENT_ARRAY_BUFFER, indexScratch_.data(), uint32_t(count * 4), source.offset))
            return Result::InvalidCall;
        source.buffer = streamIndices_;
        // indexScratch_ holds 32-bit values whatever the caller's index format was.
        source.type = GL_UNSIGNED_INT;
        return SubmitBuffer(type, primitiveCount, streamVertices_, vertexOffset, stride, layout, &source);
    }
    if (!UnpackVertices(fvf_, from, vertexCount, stride, arrays_))
        return Result::InvalidCall;
    return SubmitArrays(type, primitiveCount, &indexScratch_);
}

} // namespace qim::platform
