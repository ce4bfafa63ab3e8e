#pragma once
// CMd2Model and its parts: an MD2 file's skins, triangles and key frames, as read.

#include "foundation/qim_vector.h"
#include "platform/system/qim_read_result.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A triangle in the engine's winding: a, b, c are the file's third, second and first vertex, each
// with its texture coordinates (normalised once the whole model is read).
struct CMd2Triangle {
    int32_t a = 0, b = 0, c = 0;
    float ua = 0, va = 0, ub = 0, vb = 0, uc = 0, vc = 0;
};

struct CMd2Frame {
    std::string name;
    std::vector<CVector3> positions;
};

// The format's own limits; a header beyond them is not an MD2 model.
constexpr int32_t kMd2MaxSkins = 32;
constexpr int32_t kMd2MaxVertices = 2048;
constexpr int32_t kMd2MaxTexCoords = 2048 * 4;
constexpr int32_t kMd2MaxTriangles = 4096;
constexpr int32_t kMd2MaxFrames = 512;
constexpr size_t kMd2HeaderSize = 68;

class CMd2Model {
public:
    // Reads the file at `path`; a file that cannot be opened or read leaves the model empty.
    qim::platform::ReadResult Load(const std::string &path);
    // Reads an MD2 file held in memory through its header's offsets. Every offset and count is
    // checked against the size first: a model whose header does not fit is left empty, and
    // triangles naming vertices or coordinates that do not exist are left out.
    qim::platform::ReadResult Read(const uint8_t *data, size_t size);

    // The title (name before its first ".") of each skin file name.
    std::vector<std::string> skins;
    std::vector<CMd2Triangle> triangles;
    std::vector<std::unique_ptr<CMd2Frame>> frames;
    int32_t frameCount = 0, triangleCount = 0, vertexCount = 0;
    // Triangles the file held that named what does not exist.
    int32_t droppedTriangles = 0;

private:
    void Clear();
};
