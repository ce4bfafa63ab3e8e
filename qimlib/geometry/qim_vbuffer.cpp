/*
 * Maps a vertex type code to its byte layout and sizes the element storage from it, then leaves
 * where the bytes live to two variants: one in a device buffer (falling back to memory) and one in
 * ordinary memory or a shared block. Vertex parts are read and written only between Lock and
 * Unlock, through VertexAt, which turns an index into a byte address by the stride; each part's
 * offset comes from the layout. A draw goes through DrawCapped, which clips the range's primitive
 * count to what the vertices from the start can form, then hands it to the variant's
 * DrawPrimitives. MakeVertexBuffer picks the variant, and ReadVertexBufferRecord reads back what
 * WriteRecord writes.
 */
#include "geometry/qim_vbuffer.h"

#include "foundation/qim_message.h"
#include "geometry/qim_binary_stream.h"
#include "platform/gpu/qim_memory_buffer.h"
#include "platform/system/qim_assert.h"

#include <algorithm>
#include <cstring>

using namespace qim::platform;

namespace {

// `line` is the caller's __LINE__, so the message names the spot that refused the type.
void ReportVertexType(int line)
{
    ShowMessage("Fatal error at %s:%d\n\nVertex type using not implemented at vertex buffer class!\n\n"
                "The program will breakdown.",
                "qim_vbuffer", line);
}

// Results other than the three listed show no message.
void ReportCreateFailure(Result result)
{
    switch (result) {
    case Result::OutOfMemory: ShowMessage("Direct3D could not allocate sufficient memory to complete the call."); break;
    case Result::OutOfVideoMemory:
        // The engine's text is Windows-1250: 0xAE is the registered sign.
        ShowMessage("Microsoft\xAE Direct3D\xAE does not have enough display memory to perform the operation.");
        break;
    case Result::InvalidCall:
        ShowMessage("The method call is invalid. For example, a method's parameter may have an invalid value.");
        break;
    default: break;
    }
}

// Reads three floats from a byte address inside an interleaved vertex; memcpy needs no float
// alignment at p.
CVector3 LoadVector(const uint8_t *p)
{
    CVector3 v;
    std::memcpy(&v.x, p, 4);
    std::memcpy(&v.y, p + 4, 4);
    std::memcpy(&v.z, p + 8, 4);
    return v;
}

void StoreVector(uint8_t *p, const CVector3 &v)
{
    std::memcpy(p, &v.x, 4);
    std::memcpy(p + 4, &v.y, 4);
    std::memcpy(p + 8, &v.z, 4);
}

} // namespace

// An unknown type returns early with layout_ null, format_ zero, no elements and usable_ false, so
// callers check IsUsable before drawing or reading.
CVBuffer::CVBuffer(CWorldBase *world, int32_t vertexType, int32_t vertexCount, bool links)
    : CPrimitiveBuffer(world), vertexType_(vertexType)
{
    QIM_ASSERT(vertexCount >= 0);
    layout_ = FindVertexLayout(vertexType);
    if (!layout_) {
        ReportVertexType(__LINE__);
        return;
    }
    // The product below is taken in 64 bits: with the 36-byte stride of VERTEX_NORMAL_COLOR_TEX1,
    // 100000000 vertices need 3.6e9 bytes, which would wrap in int32 but compares correctly here.
    const int32_t stride = int32_t(layout_->stride);
    format_ = layout_->format;
    // A count the device could never hold leaves the buffer unusable, like a refused type.
    if (vertexCount < 0 || uint64_t(vertexCount) * uint64_t(stride) > kMaxBufferLength) {
        // The stride is still recorded, but with zero elements there is nothing to store or draw.
        SetElements(0, stride);
        return;
    }
    SetElements(vertexCount, stride);
    // Links are made only after the count has passed, so their size matches the elements.
    usable_ = true;
    if (links)
        CreateLinks();
}

// The vertex bytes are copied by each variant's own copy constructor; here CreateLinks sizes fresh
// null entries from the copied element count.
CVBuffer::CVBuffer(const CVBuffer &other)
    : CPrimitiveBuffer(other), vertexType_(other.vertexType_), format_(other.format_), layout_(other.layout_),
      usable_(other.usable_)
{
    if (other.links_)
        CreateLinks();
}

// Counts from the range's start: 10 vertices, start 4, triangle list, stored count 5 gives 6
// remaining vertices, 2 triangles, so 2.
int32_t CVBuffer::DrawnPrimitiveCount(uint8_t type) const
{
    if (!usable_)
        return 0;
    return GetRange().Drawable(type, GetVertexCount());
}

// A zero count (too few vertices for the type) skips the device call.
void CVBuffer::DrawCapped(uint8_t type)
{
    if (!usable_ || IsLocked())
        return;
    const int32_t count = DrawnPrimitiveCount(type);
    if (count > 0)
        DrawPrimitives(DevicePrimitiveOf(type), count);
}

// Existing links, with any joints set in them, are kept.
void CVBuffer::CreateLinks()
{
    if (!links_)
        links_ = std::make_unique<std::vector<CObject3D *>>(size_t(GetVertexCount()), nullptr);
}

// Past the assert, missing links or a bad index give null instead of touching the vector.
CObject3D *CVBuffer::GetVertexLink(int32_t index) const
{
    QIM_ASSERT(links_ && index >= 0 && index < GetVertexCount());
    return links_ && index >= 0 && index < GetVertexCount() ? (*links_)[size_t(index)] : nullptr;
}

void CVBuffer::SetVertexLink(int32_t index, CObject3D *joint)
{
    QIM_ASSERT(links_ && index >= 0 && index < GetVertexCount());
    if (links_ && index >= 0 && index < GetVertexCount())
        (*links_)[size_t(index)] = joint;
}

// Address is the locked base plus index times stride: stride 28, index 3 gives byte 84. Null
// outside a lock, so every part accessor below does nothing then.
uint8_t *CVBuffer::VertexAt(int32_t index) const
{
    QIM_ASSERT(IsLocked() && index >= 0 && index < GetVertexCount());
    if (!IsLocked() || index < 0 || index >= GetVertexCount())
        return nullptr;
    return GetLockedData() + size_t(index) * size_t(GetStride());
}

// Every non-screen layout has its position at offset 0, so no offset is looked up; screen layouts
// hold four floats there and are refused.
CVector3 CVBuffer::GetPosition(int32_t index) const
{
    if (layout_ && layout_->screen) {
        ReportVertexType(__LINE__);
        return {};
    }
    const uint8_t *vertex = VertexAt(index);
    return vertex ? LoadVector(vertex) : CVector3();
}

void CVBuffer::SetPosition(int32_t index, const CVector3 &position)
{
    if (layout_ && layout_->screen) {
        ReportVertexType(__LINE__);
        return;
    }
    if (uint8_t *vertex = VertexAt(index))
        StoreVector(vertex, position);
}

// Writes x, y, z, rhw as 16 bytes at offset 0; for non-screen layouts it does nothing.
void CVBuffer::SetScreenPosition(int32_t index, float x, float y, float z, float rhw)
{
    uint8_t *vertex = VertexAt(index);
    if (!vertex || !layout_->screen)
        return;
    const float values[4] = {x, y, z, rhw};
    std::memcpy(vertex, values, sizeof values);
}

// A layout without colour (offset -1) reads 0.
uint32_t CVBuffer::GetColor(int32_t index) const
{
    const uint8_t *vertex = VertexAt(index);
    uint32_t argb = 0;
    if (vertex && layout_->color >= 0)
        std::memcpy(&argb, vertex + layout_->color, 4);
    return argb;
}

void CVBuffer::SetColor(int32_t index, uint32_t argb)
{
    uint8_t *vertex = VertexAt(index);
    if (vertex && layout_->color >= 0)
        std::memcpy(vertex + layout_->color, &argb, 4);
}

// Only sets 0 and 1 exist; another set, a layout without that pair, or no vertex leaves uv
// default-constructed.
CVector2 CVBuffer::GetTexCoord(int32_t index, int set) const
{
    const uint8_t *vertex = VertexAt(index);
    const int32_t offset = !vertex ? -1 : set == 0 ? layout_->tex0 : set == 1 ? layout_->tex1 : -1;
    CVector2 uv;
    if (offset >= 0) {
        std::memcpy(&uv.x, vertex + offset, 4);
        std::memcpy(&uv.y, vertex + offset + 4, 4);
    }
    return uv;
}

void CVBuffer::SetTexCoord(int32_t index, const CVector2 &uv, int set)
{
    uint8_t *vertex = VertexAt(index);
    const int32_t offset = !vertex ? -1 : set == 0 ? layout_->tex0 : set == 1 ? layout_->tex1 : -1;
    if (offset >= 0) {
        std::memcpy(vertex + offset, &uv.x, 4);
        std::memcpy(vertex + offset + 4, &uv.y, 4);
    }
}

CVector3 CVBuffer::GetNormal(int32_t index) const
{
    const uint8_t *vertex = VertexAt(index);
    return vertex && layout_->normal >= 0 ? LoadVector(vertex + layout_->normal) : CVector3();
}

void CVBuffer::SetNormal(int32_t index, const CVector3 &normal)
{
    uint8_t *vertex = VertexAt(index);
    if (vertex && layout_->normal >= 0)
        StoreVector(vertex + layout_->normal, normal);
}

// A UP buffer or a std buffer kept in memory has no device buffer, so this fails and nothing is
// bound.
bool CVBuffer::SetAsStream(CDisplayDevice &device) const
{
    CDeviceVertexBuffer *stream = GetDeviceBuffer();
    if (!stream)
        return false;
    device.SetStreamSource(0, stream, 0, uint32_t(GetStride()));
    device.SetFVF(GetFormat());
    return true;
}

// Fields go in the order ReadVertexBufferRecord reads them; WriteStorage writes the rest of the
// record.
bool CVBuffer::WriteRecord(CBinaryWriter &out)
{
    out.WriteU8(IsUserPointer() ? 1 : 0);
    out.WriteI32(vertexType_);
    out.WriteI32(GetVertexCount());
    out.WriteU8(GetPrimitiveType());
    out.WriteI32(GetStart());
    out.WriteI32(GetPrimitiveCount());
    return WriteStorage(out);
}

// The base has already set elements and stride, which StorageSize uses; a failed device create is
// not reported here.
CVBufferStd::CVBufferStd(CWorldBase *world, int32_t vertexType, int32_t vertexCount, bool links)
    : CVBuffer(world, vertexType, vertexCount, links)
{
    CreateStorage(false);
}

CVBufferStd::CVBufferStd(CWorldBase *world, int32_t vertexType, int32_t vertexCount, ForOverwrite)
    : CVBuffer(world, vertexType, vertexCount, false)
{
    CreateStorage(false, true);
}

std::unique_ptr<CVBufferStd> CVBufferStd::MakeForOverwrite(CWorldBase *world, int32_t vertexType, int32_t vertexCount)
{
    return std::unique_ptr<CVBufferStd>(new CVBufferStd(world, vertexType, vertexCount, ForOverwrite{}));
}

// A copy, unlike a new buffer, reports a failed device create before the source's bytes are copied
// in.
CVBufferStd::CVBufferStd(const CVBufferStd &other) : CVBuffer(other)
{
    CreateStorage(true);
    CopyStorage(const_cast<CVBufferStd &>(other));
}

CVBufferStd::~CVBufferStd() { ReleaseLock(); }

// Tries a write-only managed device buffer first; with no device, zero size or a failed create the
// bytes are kept in memory instead, in the overwrite form when asked.
void CVBufferStd::CreateStorage(bool reportFailure, bool forOverwrite)
{
    const size_t size = StorageSize();
    CDisplayDevice *device = GetDisplayDevice();
    if (device && size > 0) {
        const Result result = device->CreateVertexBuffer(uint32_t(size), kUsageWriteOnly, GetFormat(), Pool::Managed,
                                                         storage_.DeviceSlot());
        // A success code with an empty slot also falls through to memory.
        if (Succeeded(result) && storage_.GetDeviceBuffer())
            return;
        if (reportFailure) {
            ReportCreateFailure(result);
            QIM_ASSERT(result != Result::InvalidCall);
        }
    }
    if (forOverwrite)
        storage_.KeepInMemoryForOverwrite(size);
    else
        storage_.KeepInMemory(size);
}

// When storage fell back to memory, SetAsStream fails and nothing is drawn; drawing begins at the
// start vertex.
void CVBufferStd::DrawPrimitives(PrimitiveType type, int32_t primitives)
{
    CDisplayDevice *device = GetDisplayDevice();
    if (device && SetAsStream(*device))
        device->DrawPrimitive(type, uint32_t(GetStart()), uint32_t(primitives));
}

// memory_ is sized and zero-filled here, after the base has set the element count StorageSize
// uses.
CVBufferUP::CVBufferUP(CWorldBase *world, int32_t vertexType, int32_t vertexCount, bool links)
    : CVBuffer(world, vertexType, vertexCount, links), memory_(StorageSize(), 0), data_(memory_.data()),
      size_(memory_.size())
{
}

// No fill value is given to resize here, unlike the zero fill of the other constructor.
CVBufferUP::CVBufferUP(CWorldBase *world, int32_t vertexType, int32_t vertexCount, ForOverwrite)
    : CVBuffer(world, vertexType, vertexCount, false)
{
    memory_.resize(StorageSize());
    data_ = memory_.data();
    size_ = memory_.size();
}

// Copies size_ bytes from wherever the source's data_ points, so a copy of a block-backed buffer
// has its own bytes and no share of the block.
CVBufferUP::CVBufferUP(const CVBufferUP &other)
    : CVBuffer(other), memory_(other.data_, other.data_ + other.size_), data_(memory_.data()), size_(memory_.size())
{
}

std::unique_ptr<CVBufferUP> CVBufferUP::MakeForOverwrite(CWorldBase *world, int32_t vertexType, int32_t vertexCount)
{
    return std::unique_ptr<CVBufferUP>(new CVBufferUP(world, vertexType, vertexCount, ForOverwrite{}));
}

// The fit test subtracts instead of adding, so offset plus size cannot overflow: block 1000,
// offset 900, size 200 gives 200 > 100, so the buffer takes its own memory.
CVBufferUP::CVBufferUP(CWorldBase *world, int32_t vertexType, int32_t vertexCount,
                       std::shared_ptr<qim::platform::CLargeBlock> block, size_t offset)
    : CVBuffer(world, vertexType, vertexCount, false)
{
    const size_t size = StorageSize();
    if (block && offset <= block->Size() && size <= block->Size() - offset) {
        block_ = std::move(block);
        data_ = block_->Data() + offset;
    } else {
        memory_.resize(size);
        data_ = memory_.data();
    }
    // size_ is the needed size in both branches, never the block's size.
    size_ = size;
}

std::unique_ptr<CVBufferUP> CVBufferUP::MakeInBlock(CWorldBase *world, int32_t vertexType, int32_t vertexCount,
                                                    std::shared_ptr<qim::platform::CLargeBlock> block, size_t offset)
{
    return std::unique_ptr<CVBufferUP>(new CVBufferUP(world, vertexType, vertexCount, std::move(block), offset));
}

// Draws from memory starting at data_ + start * stride: start 2, stride 24 is byte 48. An empty
// buffer draws nothing.
void CVBufferUP::DrawPrimitives(PrimitiveType type, int32_t primitives)
{
    CDisplayDevice *device = GetDisplayDevice();
    if (!device || size_ == 0)
        return;
    device->SetFVF(GetFormat());
    device->DrawPrimitiveUP(type, uint32_t(primitives), data_ + size_t(GetStart()) * size_t(GetStride()),
                            uint32_t(GetStride()));
}

// Only these plain constructors can make links; the overwrite and block forms never do.
std::unique_ptr<CVBuffer> MakeVertexBuffer(CWorldBase *world, bool userPointer, int32_t vertexType,
                                           int32_t vertexCount, bool links)
{
    if (userPointer)
        return std::make_unique<CVBufferUP>(world, vertexType, vertexCount, links);
    return std::make_unique<CVBufferStd>(world, vertexType, vertexCount, links);
}

// Any short read of the header gives null.
std::unique_ptr<CVBuffer> ReadVertexBufferRecord(CWorldBase *world, CBinaryReader &in)
{
    uint8_t userPointer = 0, primitiveType = 0;
    int32_t type = 0, count = 0, start = 0, primitives = 0;
    if (!in.ReadU8(userPointer) || !in.ReadI32(type) || !in.ReadI32(count) || !in.ReadU8(primitiveType) ||
        !in.ReadI32(start) || !in.ReadI32(primitives))
        return nullptr;
    // The type decides the size of the data: an unknown one cannot be read past.
    const VertexLayout *layout = FindVertexLayout(type);
    // Start must index a vertex (0 <= start < count), or be 0 for an empty buffer; Holds refuses a
    // count whose bytes the stream lacks before anything is allocated, e.g. 1000 vertices of
    // stride 28 need 28000 bytes.
    if (!layout || count < 0 || !in.Holds(uint64_t(count) * layout->stride) || start < 0 ||
        (start >= count && !(start == 0 && count == 0)))
        return nullptr;
    std::unique_ptr<CVBuffer> buffer = MakeVertexBuffer(world, userPointer == 1, type, count);
    // A count within the stream can still exceed the device limit and leave the buffer unusable.
    if (!buffer->IsUsable())
        return nullptr;
    // The stored primitive count is set after type and start, so the file's value is the last one
    // given.
    buffer->SetPrimitiveType(primitiveType);
    buffer->SetStart(start);
    buffer->SetPrimitiveCount(primitives);
    const size_t size = size_t(count) * layout->stride;
    if (size == 0)
        return buffer;
    // With no lock the bytes are still read into a scratch vector, leaving the stream at the next
    // record.
    uint8_t *data = buffer->Lock();
    if (!data) {
        std::vector<uint8_t> skip(size);
        return in.ReadBytes(skip.data(), size) ? std::move(buffer) : nullptr;
    }
    const bool read = in.ReadBytes(data, size);
    // Unlocked whether or not the read succeeded.
    buffer->Unlock();
    return read ? std::move(buffer) : nullptr;
}
