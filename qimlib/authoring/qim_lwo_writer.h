#pragma once
// CLwoWriter: builds LightWave object files in memory, chunk by chunk; WriteLwo2Mesh writes a whole mesh.

#include "foundation/qim_string.h"
#include "foundation/qim_vector.h"
#include "importers/lightwave/qim_lwo_chunk.h"

#include <cstdint>
#include <string>
#include <vector>

class CLwoWriter {
public:
    // `formType` is LWO2 or LWOB (or anything, for tests of other forms).
    explicit CLwoWriter(uint32_t formType = LwoId("LWO2"));

    // Chunks have 32-bit sizes, sub-chunks 16-bit ones; End closes the innermost open one.
    void BeginChunk(uint32_t id);
    void BeginSubChunk(uint32_t id);
    void End();

    void U1(uint8_t value) { bytes_.push_back(static_cast<char>(value)); }
    void U2(uint16_t value);
    void I2(int16_t value) { U2(static_cast<uint16_t>(value)); }
    void U4(uint32_t value);
    void Id(uint32_t id) { U4(id); }
    void F4(float value);
    void Vector(const CVector3 &v);
    // NUL-terminated, padded to an even length.
    void String(const CString &text);
    // Two bytes below 0xFF00, else four with the top byte 0xFF.
    void Index(uint32_t index);
    void Raw(const std::string &bytes) { bytes_ += bytes; }

    // The finished file: the form header with its size, then every chunk. Open chunks are closed.
    std::string GetBytes();
    bool Save(const CString &path);

private:
    std::string bytes_;
    std::vector<std::pair<size_t, bool>> open_; // header offset, 16-bit size
};

// A polygonal mesh for WriteLwo2Mesh.
struct CLwoMeshSurface {
    CString name;
    float red = 1, green = 1, blue = 1;
    float diffuse = 1;
    bool doubleSided = false;
    CString image; // colour texture file; empty for none
};

struct CLwoMeshPolygon {
    std::vector<uint32_t> vertices;
    uint16_t surface = 0;
};

struct CLwoMeshDescription {
    std::vector<CVector3> points;
    std::vector<CVector2> uvs; // one per point, or none
    CString uvMapName = "UVMap";
    std::vector<CLwoMeshPolygon> polygons;
    std::vector<CLwoMeshSurface> surfaces;
};

// TAGS, LAYR, PNTS, BBOX, VMAP (TXUV), POLS (FACE), PTAG (SURF), a CLIP per texture and a SURF per
// surface, its texture as a UV-mapped image-map block on the colour channel.
std::string WriteLwo2Mesh(const CLwoMeshDescription &mesh);
