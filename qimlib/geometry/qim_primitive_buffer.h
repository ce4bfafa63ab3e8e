#pragma once
// CPrimitiveBuffer: what vertex and index buffers share, the primitives they draw and the lock on
// their bytes. CDeviceStorage: the bytes of a std buffer. CScopedBufferLock: a buffer's bytes for
// one scope.

#include "foundation/qim_default_init.h"
#include "frame/qim_world_element.h"
#include "geometry/qim_vertex_format.h"
#include "platform/system/qim_large_memory.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CBinaryWriter;

class CPrimitiveBuffer : public CWorldElement {
public:
    // Destroying a locked buffer is a programming error.
    ~CPrimitiveBuffer() override;
    CPrimitiveBuffer &operator=(const CPrimitiveBuffer &) = delete;

    // Draws with the buffer's own primitive type.
    virtual void Draw();
    // 1 line list, 2 line strip, 3 triangle fan, 4 triangle list, 5 triangle strip, else points.
    virtual void DrawAs(uint8_t type);
    virtual void DrawLineList();
    virtual void DrawPointList();
    virtual void DrawLineStrip();
    virtual void DrawTriangleList();
    virtual void DrawTriangleStrip();
    virtual void DrawTriangleFan();
    // Each recomputes the counts: total from every element, drawn from the start element.
    virtual void SetPrimitiveType(uint8_t type);
    virtual void SetStart(int32_t start);
    // Overrides the drawn count only.
    virtual void SetPrimitiveCount(int32_t count);
    // The bytes, or null when the buffer has none to give (or is already locked).
    virtual uint8_t *Lock();
    virtual void Unlock();

    uint8_t GetPrimitiveType() const { return range_.type; }
    int32_t GetStart() const { return range_.start; }
    int32_t GetPrimitiveCount() const { return range_.count; }
    int32_t GetTotalPrimitiveCount() const { return range_.total; }
    bool IsLocked() const { return locked_ != nullptr; }
    uint8_t *GetLockedData() const { return locked_; }

protected:
    explicit CPrimitiveBuffer(CWorldBase *world) : CWorldElement(world) {}
    // Copies the counts and the range; the copy is not locked.
    CPrimitiveBuffer(const CPrimitiveBuffer &other);

    // Elements are the vertices or the indices; sets their count and size and recomputes the range.
    void SetElements(int32_t count, int32_t size);
    int32_t GetElementCount() const { return elementCount_; }
    int32_t GetElementSize() const { return elementSize_; }
    size_t StorageSize() const { return size_t(elementCount_) * size_t(elementSize_); }
    const PrimitiveRange &GetRange() const { return range_; }

    virtual uint8_t *LockStorage() = 0;
    virtual void UnlockStorage() = 0;
    // Draws `type` as far as the buffer allows.
    virtual void DrawCapped(uint8_t type) = 0;

    // Writes the bytes; zeros (and false) when they cannot be had, so a record stays readable.
    bool WriteStorage(CBinaryWriter &out);
    // Copies the bytes of a buffer of the same size.
    void CopyStorage(CPrimitiveBuffer &source);
    // For a variant's destructor, while its storage is still there: a release build still lets go
    // of the lock.
    void ReleaseLock();

private:
    int32_t elementCount_ = 0;
    int32_t elementSize_ = 0;
    PrimitiveRange range_;
    uint8_t *locked_ = nullptr;
};

// The buffer's bytes for the scope: the lock it holds, or one taken here and given back at the end.
class CScopedBufferLock {
public:
    explicit CScopedBufferLock(CPrimitiveBuffer &buffer)
        : buffer_(buffer), taken_(!buffer.IsLocked()), data_(taken_ ? buffer.Lock() : buffer.GetLockedData())
    {
    }
    ~CScopedBufferLock()
    {
        if (taken_ && data_)
            buffer_.Unlock();
    }
    CScopedBufferLock(const CScopedBufferLock &) = delete;
    CScopedBufferLock &operator=(const CScopedBufferLock &) = delete;

    // Null when the buffer gave no bytes.
    uint8_t *Data() const { return data_; }

private:
    CPrimitiveBuffer &buffer_;
    bool taken_;
    uint8_t *data_;
};

// The bytes of a std buffer: in a device buffer, or in memory when there is no device (or it refused
// the buffer), so that files can be read and written headless; bytes in memory are never drawn.
template <class DeviceBuffer>
class CDeviceStorage {
public:
    DeviceBuffer *GetDeviceBuffer() const { return device_.get(); }
    // Where the device's create call puts the buffer.
    std::unique_ptr<DeviceBuffer> &DeviceSlot() { return device_; }
    // Drops any device buffer and keeps `size` zero bytes in memory.
    void KeepInMemory(size_t size)
    {
        device_.reset();
        memory_.assign(size, 0);
    }
    // The same with the bytes left unwritten, for a caller that fills every one before reading.
    void KeepInMemoryForOverwrite(size_t size)
    {
        device_.reset();
        Memory fresh;
        fresh.resize(size);
        memory_.swap(fresh);
    }

    uint8_t *Lock()
    {
        if (!device_)
            return memory_.empty() ? nullptr : memory_.data();
        void *data = nullptr;
        return qim::platform::Succeeded(device_->Lock(0, 0, data, 0)) ? static_cast<uint8_t *>(data) : nullptr;
    }
    void Unlock()
    {
        if (device_)
            device_->Unlock();
    }

private:
    // Big models' bytes are mapped on their own (fewer page faults).
    using Memory = std::vector<uint8_t, DefaultInitAllocator<uint8_t, qim::platform::LargeAllocator<uint8_t>>>;
    std::unique_ptr<DeviceBuffer> device_;
    Memory memory_;
};
