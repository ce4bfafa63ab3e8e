#pragma once
// CLwo2Reader: reads the chunks of an LWO2 file into a CLwoObject.

#include "platform/system/qim_read_result.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CLog;
class CLwoChunkReader;
class CLwoLayer;
class CLwoObject;

class CLwo2Reader {
public:
    // `log` may be null; the "found" lines and descriptions go to it.
    CLwo2Reader(CLwoObject &object, CLog *log) : object_(object), log_(log) {}
    CLwo2Reader(const CLwo2Reader &) = delete;
    CLwo2Reader &operator=(const CLwo2Reader &) = delete;

    // Reads a whole file held in memory, form header included. Polygons of kinds the engine does
    // not draw are left out, each POLS chunk of them with a note in the result.
    qim::platform::ReadResult Read(const uint8_t *data, size_t size);

private:
    // The layer chunks go to; a file whose geometry comes before any TAGS chunk gets one default layer.
    CLwoLayer &CurrentLayer();
    void SetLayer(CLwoLayer *layer);

    void ReadTags(CLwoChunkReader &in);
    void ReadLayer(CLwoChunkReader &in);
    void ReadPoints(CLwoChunkReader &in);
    void ReadBoundingBox(CLwoChunkReader &in);
    void ReadVMap(CLwoChunkReader &in);
    void ReadPolygons(CLwoChunkReader &in);
    void ReadFaces(CLwoChunkReader &in, int &count);
    void ReadPolygonTags(CLwoChunkReader &in);
    void ReadSurface(CLwoChunkReader &in);
    void ReadClip(CLwoChunkReader &in);
    void ReadEnvelope(CLwoChunkReader &in);

    CLwoObject &object_;
    CLog *log_;
    qim::platform::ReadResult result_;
    CLwoLayer *layer_ = nullptr;
    bool defaultLayer_ = false;
    bool hasBoundingBox_ = false;
    // Polygons and vertex maps index the points of the latest PNTS chunk, which start here.
    size_t pointBase_ = 0;
    // Position in the layer of a polygon of the latest POLS chunk by its number in the chunk; -1 when
    // it was skipped or the chunk lacks it.
    int64_t PolygonPosition(uint32_t filePolygon) const;

    // The polygons of the latest POLS chunk, for PTAG: how many the file listed and where the first
    // went in the layer. Positions are listed one by one only once a polygon was skipped (-1).
    size_t filePolygons_ = 0;
    size_t firstPosition_ = 0;
    std::vector<int64_t> polygonPositions_;
};
