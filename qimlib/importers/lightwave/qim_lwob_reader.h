#pragma once
// CLwobReader: reads the chunks of an LWOB (older LightWave) file into a CLwoObject.

#include "platform/system/qim_large_memory.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CLog;
class CLwoChunkReader;
class CLwoLayer;
class CLwoObject;
class CLwoPolygon;

class CLwobReader {
public:
    CLwobReader(CLwoObject &object, CLog *log) : object_(object), log_(log) {}
    CLwobReader(const CLwobReader &) = delete;
    CLwobReader &operator=(const CLwobReader &) = delete;

    // Reads a whole file held in memory, form header included.
    void Read(const uint8_t *data, size_t size);

private:
    void ReadPoints(CLwoChunkReader &in);
    void ReadPolygons(CLwoChunkReader &in);
    // One polygon and its detail polygons, appended to `into` unless it names a point the file
    // lacks. False when the chunk ends inside it.
    bool ReadPolygon(CLwoChunkReader &in, qim::platform::LargeVector<CLwoPolygon> &into, int depth);
    void ReadSurface(CLwoChunkReader &in);

    CLwoObject &object_;
    CLog *log_;
    CLwoLayer *layer_ = nullptr;
    size_t pointBase_ = 0;
};
