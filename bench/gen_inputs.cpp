// Writes the large generated inputs of the load comparisons.
// usage: gen_inputs lwo-grid TRIANGLES OUT.lwo   a square LWO2 grid with UVs and an image-mapped surface
//        gen_inputs scene-script LINES OUT.scn   a 3D scene script of objects with key-framed motions
#include "authoring/qim_lwo_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// True only when the file opens, every byte is written and fclose succeeds, since fclose flushes
// whatever is still buffered. Empty bytes give an empty file and true.
bool SaveBytes(const char *path, const std::string &bytes)
{
    std::FILE *out = std::fopen(path, "wb");
    bool written = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (out && std::fclose(out) != 0)
        written = false;
    return written;
}

// A grid of cells, two triangles each, with a gentle height field so that normals differ.
std::string LwoGrid(long triangles)
{
    // Picks the grid shape nearest a square: 1000 triangles give 500 cells, side 22 and rows 22,
    // so 968 triangles. rows rounds down, so the count never exceeds the request, except that a
    // request of 1 still yields 2.
    const long cells = std::max(1L, triangles / 2);
    const long side = std::max(1L, static_cast<long>(std::lround(std::sqrt(double(cells)))));
    const long rows = std::max(1L, cells / side);
    CLwoMeshDescription mesh;
    mesh.points.reserve(size_t((side + 1) * (rows + 1)));
    // One UV per point at the same index, so points and uvs stay parallel arrays.
    mesh.uvs.reserve(mesh.points.capacity());
    for (long r = 0; r <= rows; ++r)
        for (long c = 0; c <= side; ++c) {
            const float x = float(c) / float(side), z = float(r) / float(rows);
            mesh.points.push_back({x * 10 - 5, 0.2f * std::sin(x * 17) * std::cos(z * 13), z * 10 - 5});
            mesh.uvs.push_back({x, z});
        }
    mesh.polygons.reserve(size_t(2 * side * rows));
    for (long r = 0; r < rows; ++r)
        for (long c = 0; c < side; ++c) {
            // a is the cell's top-left point, b its right neighbour, d the point one row on
            // (stride side + 1) and e the diagonal one. The surface index alternates like a
            // checkerboard over surfaces 0 and 1.
            const auto a = uint32_t(r * (side + 1) + c), b = a + 1, d = a + uint32_t(side + 1), e = d + 1;
            mesh.polygons.push_back({{a, d, b}, uint16_t((r + c) % 2)});
            mesh.polygons.push_back({{b, d, e}, uint16_t((r + c) % 2)});
        }
    CLwoMeshSurface plain;
    plain.name = "Plain";
    plain.red = 0.8f;
    CLwoMeshSurface textured;
    textured.name = "Textured";
    textured.image = "grid.jpg";
    // This order fixes the indices the polygons use: 0 is Plain and 1 is Textured.
    mesh.surfaces = {plain, textured};
    return WriteLwo2Mesh(mesh);
}

// Objects with a motion of nine envelopes of eight keys each, indented by two spaces a level.
std::string SceneScript(long lines)
{
    std::string text = "scene3d generated\n{\n";
    char buffer[160];
    long object = 0;
    // written counts output lines, and each object adds 6 + 9 × (2 + 8 × 6 + 1) + 2 = 467. The
    // count is checked only before an object starts, so the text can run past LINES by part of one
    // object, and LINES of 6 or fewer give only the 3-line shell.
    long written = 2;
    while (written + 4 < lines) {
        std::snprintf(buffer, sizeof buffer, "  object obj%ld\n  {\n    file = model%ld.lwo\n", object, object % 7);
        text += buffer;
        text += "    motion move\n    {\n      EnvelopesNo = 9\n";
        written += 6;
        static const char *const kChannels[] = {"px", "py", "pz", "h", "p", "b", "sx", "sy", "sz"};
        for (const char *channel : kChannels) {
            std::snprintf(buffer, sizeof buffer, "      envelope %s\n      {\n", channel);
            text += buffer;
            written += 2;
            for (int k = 0; k < 8; ++k) {
                std::snprintf(buffer, sizeof buffer,
                              "        key k%d\n        {\n          time = %d\n"
                              "          value = %.3f\n          spantype = 3\n        }\n",
                              k, k * 10, std::sin(double(object * 9 + k)) * 4);
                text += buffer;
                written += 6;
            }
            text += "      }\n";
            ++written;
        }
        text += "    }\n  }\n";
        written += 2;
        ++object;
    }
    text += "}\n";
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fputs("usage: gen_inputs lwo-grid TRIANGLES OUT.lwo | scene-script LINES OUT.scn\n", stderr);
        return 2;
    }
    const std::string kind = argv[1];
    // atol gives 0 for text that is not a number, which the check below rejects. The exit code is
    // 2 for bad use, 1 for a failed write and 0 otherwise.
    const long count = std::atol(argv[2]);
    if (count <= 0 || (kind != "lwo-grid" && kind != "scene-script")) {
        std::fputs("gen_inputs: bad arguments\n", stderr);
        return 2;
    }
    const std::string bytes = kind == "lwo-grid" ? LwoGrid(count) : SceneScript(count);
    if (!SaveBytes(argv[3], bytes)) {
        std::fprintf(stderr, "gen_inputs: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
