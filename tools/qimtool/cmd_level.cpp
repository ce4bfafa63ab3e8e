// qimtool level make OUT.bsp: writes a small compiled Quake 3 level for samples and tests: rooms in
// a row joined by doorways, each lit by a lamp whose light also falls through the doorways (baked
// into light maps), a domed ceiling made of a patch, a stepped dais made of a triangle mesh, one
// cluster per room with the visibility between neighbours, and a player start in the first room.
// With --textures DIR it also writes the floor, wall, ceiling and dais pictures the faces name.
#include "qimtool.h"

#include "authoring/qim_q3_writer.h"
#include "importers/quake3/qim_q3_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace qimtool {
namespace {

const char kUsageLine[] = "usage: qimtool level make OUT.bsp [--rooms N] [--textures DIR]\n";

// File units (z up); 64 of them are one engine unit.
constexpr float kRoomLength = 512, kRoomWidth = 512, kRoomHeight = 256;
constexpr float kDoorWidth = 128, kDoorTop = 176;
// Light-map tiles of 16 x 16 texels, 64 to a 128 x 128 block.
constexpr int kTile = 16, kTilesPerRow = kQ3LightMapSide / kTile;
constexpr int kTilesPerBlock = kTilesPerRow * kTilesPerRow;

enum Texture : int32_t { kFloor, kWall, kCeiling, kDais, kTextureCount };
const char *const kTextureNames[kTextureCount] = {"textures/level_floor", "textures/level_wall",
                                                  "textures/level_ceiling", "textures/level_dais"};

struct P {
    float x = 0, y = 0, z = 0;
};
P operator+(P a, P b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
P operator-(P a, P b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
P operator*(P a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(P a, P b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
P Cross(P a, P b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
P Unit(P a)
{
    const float length = std::sqrt(Dot(a, a));
    return length > 0 ? a * (1 / length) : a;
}

struct Lamp {
    P position;
    float rgb[3];
};

// Lamp colours, room after room: warm, cool, green-gold, rose.
constexpr float kLampColours[4][3] = {
    {1.0f, 0.82f, 0.55f}, {0.6f, 0.75f, 1.0f}, {0.75f, 1.0f, 0.6f}, {1.0f, 0.6f, 0.7f}};

class LevelBuilder {
public:
    explicit LevelBuilder(int rooms) : rooms_(rooms)
    {
        for (int k = 0; k < rooms; ++k) {
            const float *c = kLampColours[k % 4];
            lamps_.push_back({{kRoomLength * (float(k) + 0.5f), kRoomWidth / 2, kRoomHeight - 48}, {c[0], c[1], c[2]}});
        }
    }

    CQ3BspLumps Build()
    {
        for (int t = 0; t < kTextureCount; ++t)
            d_.textures.push_back({kTextureNames[t], 0, 1});
        roomFaces_.resize(size_t(rooms_));
        for (int k = 0; k < rooms_; ++k)
            Room(k);
        Dais(rooms_ - 1);
        Tree();
        Visibility();
        const float startX = kRoomLength * 0.25f;
        d_.entities = "{\n\"classname\" \"worldspawn\"\n\"message\" \"qimlib sample rooms\"\n}\n"
                      "{\n\"classname\" \"info_player_deathmatch\"\n\"origin\" \"" +
                      std::to_string(int(startX)) + " " + std::to_string(int(kRoomWidth / 2)) +
                      " 24\"\n\"angle\" \"0\"\n}\n";
        return d_;
    }

private:
    // A quad whose corners go round its edge, turned clockwise as seen from the side `facing`
    // points to (the side it is seen from), textured with the file's axes.
    void Quad(int room, P c0, P c1, P c2, P c3, P facing, int32_t texture)
    {
        P c[4] = {c0, c1, c2, c3};
        if (Dot(Cross(c[1] - c[0], c[2] - c[0]), facing) > 0)
            std::swap(c[1], c[3]);
        const int tile = NewTile();
        CQ3BspFace face = NewFace(texture, Q3_FACE_POLYGON, tile);
        for (int i = 0; i < 4; ++i) {
            // Tile corners in the order of the quad's corners round its edge.
            const float u = (i == 1 || i == 2) ? 1.0f : 0.0f, v = i >= 2 ? 1.0f : 0.0f;
            d_.vertices.push_back(Vertex(c[i], facing, tile, u, v));
        }
        face.vertexCount = 4;
        face.meshVertexCount = 6;
        d_.meshVertices.insert(d_.meshVertices.end(), {0, 1, 2, 0, 2, 3});
        // Bilinear over the corners: (0, 0) at c[0], (1, 0) at c[1], (1, 1) at c[2], (0, 1) at c[3].
        auto place = [&c](float u, float v) {
            return c[0] + (c[1] - c[0]) * u + (c[3] - c[0]) * v + (c[2] - c[1] + c[0] - c[3]) * (u * v);
        };
        BakeTile(tile, place, [&facing](float, float) { return facing; });
        AddFace(room, face);
    }

    void Room(int k)
    {
        const float x0 = kRoomLength * float(k), x1 = x0 + kRoomLength, w = kRoomWidth, h = kRoomHeight;
        Quad(k, {x0, 0, 0}, {x1, 0, 0}, {x1, w, 0}, {x0, w, 0}, {0, 0, 1}, kFloor);
        // The middle room has a domed ceiling (a patch), the others a flat one.
        if (k == rooms_ / 2)
            Dome(k);
        else
            Quad(k, {x0, 0, h}, {x1, 0, h}, {x1, w, h}, {x0, w, h}, {0, 0, -1}, kCeiling);
        Quad(k, {x0, 0, 0}, {x1, 0, 0}, {x1, 0, h}, {x0, 0, h}, {0, 1, 0}, kWall);
        Quad(k, {x0, w, 0}, {x1, w, 0}, {x1, w, h}, {x0, w, h}, {0, -1, 0}, kWall);
        if (k == 0)
            Quad(k, {x0, 0, 0}, {x0, w, 0}, {x0, w, h}, {x0, 0, h}, {1, 0, 0}, kWall);
        else
            DoorWall(k, x0, {1, 0, 0});
        if (k == rooms_ - 1)
            Quad(k, {x1, 0, 0}, {x1, w, 0}, {x1, w, h}, {x1, 0, h}, {-1, 0, 0}, kWall);
        else
            DoorWall(k, x1, {-1, 0, 0});
    }

    // The wall at x with a doorway, seen from the room on the side `facing` points to.
    void DoorWall(int room, float x, P facing)
    {
        const float w = kRoomWidth, h = kRoomHeight;
        const int wall = int(std::lround(x / kRoomLength));
        const float left = DoorLeft(wall), right = left + kDoorWidth;
        Quad(room, {x, 0, 0}, {x, left, 0}, {x, left, h}, {x, 0, h}, facing, kWall);
        Quad(room, {x, right, 0}, {x, w, 0}, {x, w, h}, {x, right, h}, facing, kWall);
        Quad(room, {x, left, kDoorTop}, {x, right, kDoorTop}, {x, right, h}, {x, left, h}, facing, kCeiling);
    }

    // 3 x 3 control points over the ceiling: the rim on the ceiling, the middle point raised.
    void Dome(int k)
    {
        const float x0 = kRoomLength * float(k);
        const int tile = NewTile();
        CQ3BspFace face = NewFace(kCeiling, Q3_FACE_PATCH, tile);
        face.patchWidth = 3;
        face.patchHeight = 3;
        face.vertexCount = 9;
        P points[9];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                const P p{x0 + kRoomLength * 0.5f * float(c), kRoomWidth * 0.5f * float(r),
                          r == 1 && c == 1 ? kRoomHeight + 384 : kRoomHeight};
                points[r * 3 + c] = p;
                d_.vertices.push_back(Vertex(p, {0, 0, -1}, tile, 0.5f * float(c), 0.5f * float(r)));
            }
        // The surface at (u, v): quadratic Bézier in both directions.
        auto at = [&points](float u, float v) {
            const float bu[3] = {(1 - u) * (1 - u), 2 * u * (1 - u), u * u};
            const float bv[3] = {(1 - v) * (1 - v), 2 * v * (1 - v), v * v};
            P p;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    p = p + points[r * 3 + c] * (bu[c] * bv[r]);
            return p;
        };
        BakeTile(tile, at, [&at](float u, float v) {
            const float e = 0.01f;
            const P du = at(std::min(u + e, 1.0f), v) - at(std::max(u - e, 0.0f), v);
            const P dv = at(u, std::min(v + e, 1.0f)) - at(u, std::max(v - e, 0.0f));
            P n = Unit(Cross(du, dv));
            return n.z > 0 ? n * -1 : n;
        });
        AddFace(k, face);
    }

    // A stepped dais in the middle of room k: a square frustum of four sloping sides and a top, as
    // one triangle mesh.
    void Dais(int k)
    {
        const float cx = kRoomLength * (float(k) + 0.5f), cy = kRoomWidth / 2;
        const float base = 112, top = 64, height = 56;
        const P b[4] = {
            {cx - base, cy - base, 0}, {cx + base, cy - base, 0}, {cx + base, cy + base, 0}, {cx - base, cy + base, 0}};
        const P t[4] = {{cx - top, cy - top, height}, {cx + top, cy - top, height}, {cx + top, cy + top, height},
                        {cx - top, cy + top, height}};
        const int tile = NewTile();
        CQ3BspFace face = NewFace(kDais, Q3_FACE_MESH, tile);
        // Triangles with their corners and the tile places of the corners; each side keeps a strip
        // of the tile, the top its middle.
        struct Tri {
            P p[3];
            float uv[3][2];
        };
        std::vector<Tri> tris;
        for (int s = 0; s < 4; ++s) {
            const int n = (s + 1) % 4;
            const float v0 = 0.25f * float(s), v1 = v0 + 0.2f;
            tris.push_back({{b[s], b[n], t[n]}, {{0, v0}, {1, v0}, {1, v1}}});
            tris.push_back({{b[s], t[n], t[s]}, {{0, v0}, {1, v1}, {0, v1}}});
        }
        tris.push_back({{t[0], t[1], t[2]}, {{0, 0.96f}, {1, 0.96f}, {1, 1}}});
        tris.push_back({{t[0], t[2], t[3]}, {{0, 0.96f}, {1, 1}, {0, 1}}});
        const P centre{cx, cy, height * 0.3f};
        for (Tri &tri : tris) {
            P normal = Unit(Cross(tri.p[1] - tri.p[0], tri.p[2] - tri.p[0]));
            // Outward, and clockwise seen from outside.
            const P mid = (tri.p[0] + tri.p[1] + tri.p[2]) * (1.0f / 3);
            if (Dot(normal, mid - centre) < 0)
                normal = normal * -1;
            int order[3] = {0, 1, 2};
            if (Dot(Cross(tri.p[1] - tri.p[0], tri.p[2] - tri.p[0]), normal) > 0)
                std::swap(order[1], order[2]);
            for (int i : order) {
                d_.meshVertices.push_back(face.vertexCount++);
                d_.vertices.push_back(Vertex(tri.p[i], normal, tile, tri.uv[i][0], tri.uv[i][1]));
            }
            face.meshVertexCount += 3;
        }
        // The tile: every texel lit as the point of the dais it stands for (sides by their strip).
        BakeTile(tile,
                 [&](float u, float v) {
                     const int s = std::min(int(v * 4), 3);
                     if (v >= 0.95f)
                         return t[0] + (t[1] - t[0]) * u + (t[3] - t[0]) * 0.5f;
                     const float f = std::clamp((v - 0.25f * float(s)) / 0.2f, 0.0f, 1.0f);
                     const P lo = b[s] + (b[(s + 1) % 4] - b[s]) * u, hi = t[s] + (t[(s + 1) % 4] - t[s]) * u;
                     return lo + (hi - lo) * f;
                 },
                 [&](float, float v) {
                     const int s = std::min(int(v * 4), 3);
                     if (v >= 0.95f)
                         return P{0, 0, 1};
                     const P a = b[s], c = b[(s + 1) % 4], e = t[s];
                     P n = Unit(Cross(c - a, e - a));
                     return Dot(n, P{a.x - cx, a.y - cy, 0}) < 0 ? n * -1 : n;
                 });
        AddFace(k, face);
    }

    // The doorway of the wall between rooms k - 1 and k starts here (file y); odd walls have it
    // towards y = 0, even ones towards y = kRoomWidth.
    static float DoorLeft(int wall) { return wall % 2 == 1 ? 96.0f : kRoomWidth - 96.0f - kDoorWidth; }

    int NewTile()
    {
        const int tile = tiles_++;
        const size_t needed = size_t(tile / kTilesPerBlock + 1) * kQ3LightMapSize;
        if (d_.lightMaps.size() < needed)
            d_.lightMaps.resize(needed, 0);
        return tile;
    }

    CQ3BspFace NewFace(int32_t texture, int32_t type, int tile) const
    {
        CQ3BspFace face;
        face.texture = texture;
        face.type = type;
        face.firstVertex = int32_t(d_.vertices.size());
        face.firstMeshVertex = int32_t(d_.meshVertices.size());
        face.lightMap = tile / kTilesPerBlock;
        return face;
    }

    void AddFace(int room, const CQ3BspFace &face)
    {
        d_.faces.push_back(face);
        roomFaces_[size_t(room)].push_back(int32_t(d_.faces.size()) - 1);
    }

    // A vertex at p, its light-map place (u, v) in the tile, its texture from the file's axes.
    CQ3BspVertex Vertex(P p, P normal, int tile, float u, float v) const
    {
        CQ3BspVertex out;
        out.position[0] = p.x;
        out.position[1] = p.y;
        out.position[2] = p.z;
        // Planar mapping along the axis the face looks down, one picture per 128 units.
        const P n{std::fabs(normal.x), std::fabs(normal.y), std::fabs(normal.z)};
        float s = p.x, t = p.y;
        if (n.x >= n.y && n.x >= n.z) {
            s = p.y;
            t = -p.z;
        } else if (n.y >= n.z) {
            s = p.x;
            t = -p.z;
        }
        out.texture[0] = s / 128;
        out.texture[1] = t / 128;
        // Texel centres of the tile, half a texel in from its edge.
        const int block = tile % kTilesPerBlock;
        const float tileX = float(block % kTilesPerRow * kTile), tileY = float(block / kTilesPerRow * kTile);
        out.lightMap[0] = (tileX + 0.5f + u * float(kTile - 1)) / float(kQ3LightMapSide);
        out.lightMap[1] = (tileY + 0.5f + v * float(kTile - 1)) / float(kQ3LightMapSide);
        out.normal[0] = normal.x;
        out.normal[1] = normal.y;
        out.normal[2] = normal.z;
        out.color[0] = out.color[1] = out.color[2] = out.color[3] = 255;
        return out;
    }

    // True when the straight way from a to b crosses no wall between rooms outside its doorway.
    bool Open(P a, P b) const
    {
        for (int k = 1; k < rooms_; ++k) {
            const float x = kRoomLength * float(k);
            if ((a.x - x) * (b.x - x) >= 0)
                continue;
            const float f = (x - a.x) / (b.x - a.x);
            const P p = a + (b - a) * f;
            if (p.y < DoorLeft(k) || p.y > DoorLeft(k) + kDoorWidth || p.z > kDoorTop)
                return false;
        }
        return true;
    }

    template <class Place, class Normal> void BakeTile(int tile, Place place, Normal normalAt)
    {
        const int block = tile / kTilesPerBlock, inBlock = tile % kTilesPerBlock;
        const int tileX = inBlock % kTilesPerRow * kTile, tileY = inBlock / kTilesPerRow * kTile;
        for (int j = 0; j < kTile; ++j)
            for (int i = 0; i < kTile; ++i) {
                const float u = float(i) / float(kTile - 1), v = float(j) / float(kTile - 1);
                // A little off the surface, so the wall a texel lies on does not hide its lamp.
                const P n = normalAt(u, v);
                const P p = place(u, v) + n * 2.0f;
                float rgb[3] = {0.07f, 0.07f, 0.09f};
                for (const Lamp &lamp : lamps_) {
                    const P toLamp = lamp.position - p;
                    const float distance = std::sqrt(Dot(toLamp, toLamp));
                    const float facing = Dot(n, toLamp) / std::max(distance, 1.0f);
                    if (facing <= 0 || !Open(p, lamp.position))
                        continue;
                    const float fall = 1.0f / (1.0f + (distance / 220) * (distance / 220));
                    for (int c = 0; c < 3; ++c)
                        rgb[c] += lamp.rgb[c] * (0.15f + 0.85f * facing) * fall * 1.7f;
                }
                uint8_t *texel = &d_.lightMaps[size_t(block) * kQ3LightMapSize +
                                               (size_t(tileY + j) * kQ3LightMapSide + size_t(tileX + i)) * 3];
                // Stored at a quarter, as levels store them: drawing brightens light maps four times.
                for (int c = 0; c < 3; ++c)
                    texel[c] = uint8_t(std::clamp(rgb[c], 0.0f, 1.0f) * (255.0f / 4.0f) + 0.5f);
            }
    }

    // Planes between the rooms; node k splits room k from the rooms after it.
    void Tree()
    {
        for (int k = 1; k < rooms_; ++k)
            d_.planes.push_back({{1, 0, 0}, kRoomLength * float(k)});
        for (int k = 0; k + 1 < rooms_; ++k) {
            const int32_t front = k + 2 < rooms_ ? k + 1 : -(k + 2);
            d_.nodes.push_back({k, front, -(k + 1)});
        }
        for (int k = 0; k < rooms_; ++k) {
            CQ3BspLeaf leaf;
            leaf.cluster = k;
            leaf.area = 0;
            leaf.mins[0] = int32_t(kRoomLength) * k;
            leaf.maxs[0] = int32_t(kRoomLength) * (k + 1);
            leaf.maxs[1] = int32_t(kRoomWidth);
            leaf.maxs[2] = int32_t(kRoomHeight) + 128; // the dome rises above the walls
            leaf.firstLeafFace = int32_t(d_.leafFaces.size());
            leaf.leafFaceCount = int32_t(roomFaces_[size_t(k)].size());
            d_.leafFaces.insert(d_.leafFaces.end(), roomFaces_[size_t(k)].begin(), roomFaces_[size_t(k)].end());
            d_.leaves.push_back(leaf);
        }
        if (rooms_ == 1) {
            // A single leaf still needs a node to be found from.
            d_.planes.push_back({{1, 0, 0}, 0});
            d_.nodes.push_back({0, -1, -1});
        }
    }

    // Room a sees room b when a straight line joins some point of a grid in each through the
    // doorways; a room always sees itself.
    void Visibility()
    {
        d_.hasVisibility = true;
        d_.visibility.clusterCount = rooms_;
        d_.visibility.bytesPerCluster = (rooms_ + 7) / 8;
        d_.visibility.bits.assign(size_t(rooms_ * d_.visibility.bytesPerCluster), 0);
        auto grid = [](int room) {
            std::vector<P> points;
            for (int i = 0; i < 5; ++i)
                for (int j = 0; j < 9; ++j)
                    for (int h = 0; h < 3; ++h)
                        points.push_back({kRoomLength * (float(room) + (float(i) + 0.5f) / 5),
                                          kRoomWidth * (float(j) + 0.5f) / 9, kRoomHeight * (float(h) + 0.5f) / 3});
            return points;
        };
        for (int a = 0; a < rooms_; ++a)
            for (int b = a; b < rooms_; ++b) {
                bool sees = a == b;
                const std::vector<P> from = grid(a), to = grid(b);
                for (size_t i = 0; i < from.size() && !sees; ++i)
                    for (size_t j = 0; j < to.size() && !sees; ++j)
                        sees = Open(from[i], to[j]);
                if (!sees)
                    continue;
                d_.visibility.bits[size_t(a * d_.visibility.bytesPerCluster + b / 8)] |= uint8_t(1 << (b % 8));
                d_.visibility.bits[size_t(b * d_.visibility.bytesPerCluster + a / 8)] |= uint8_t(1 << (a % 8));
            }
    }

    int rooms_;
    int tiles_ = 0;
    std::vector<Lamp> lamps_;
    std::vector<std::vector<int32_t>> roomFaces_;
    CQ3BspLumps d_;
};

// A 64 x 64 picture, `shade` choosing each texel's colour from its place; JPEG.
template <class Shade> bool WritePicture(const std::string &path, Shade shade)
{
    constexpr int kSide = 64;
    std::vector<uint8_t> pixels(kSide * kSide * 3);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            float rgb[3];
            shade(x, y, rgb);
            for (int c = 0; c < 3; ++c)
                pixels[size_t(y * kSide + x) * 3 + size_t(c)] = uint8_t(std::clamp(rgb[c], 0.0f, 1.0f) * 255.0f + 0.5f);
        }
    return stbi_write_jpg(path.c_str(), kSide, kSide, 3, pixels.data(), 90) != 0;
}

// A repeatable grain in [-1, 1] for texel (x, y).
float Grain(int x, int y, int seed)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float(h & 0xFFFF) / 32767.5f - 1.0f;
}

bool WriteTextures(const std::string &dir)
{
    const std::string base = dir.empty() ? std::string() : dir + "/";
    // Floor: large stone tiles with dark joints.
    const bool floor = WritePicture(base + "level_floor.jpg", [](int x, int y, float *rgb) {
        const bool joint = x % 32 == 0 || y % 32 == 0;
        const float tone = 0.55f + 0.06f * float(((x / 32) + (y / 32)) % 2) + 0.05f * Grain(x, y, 1);
        rgb[0] = joint ? 0.22f : tone;
        rgb[1] = joint ? 0.2f : tone * 0.95f;
        rgb[2] = joint ? 0.18f : tone * 0.85f;
    });
    // Wall: courses of bricks, every other course shifted by half a brick.
    const bool wall = WritePicture(base + "level_wall.jpg", [](int x, int y, float *rgb) {
        const int course = y / 16, shifted = (x + (course % 2) * 16) % 32;
        const bool mortar = y % 16 == 0 || shifted == 0;
        const float tone = 0.6f + 0.08f * Grain(shifted / 32 + x / 32, course, 2) + 0.04f * Grain(x, y, 3);
        rgb[0] = mortar ? 0.7f : tone;
        rgb[1] = mortar ? 0.68f : tone * 0.62f;
        rgb[2] = mortar ? 0.62f : tone * 0.5f;
    });
    // Ceiling: plaster, pale and faintly mottled.
    const bool ceiling = WritePicture(base + "level_ceiling.jpg", [](int x, int y, float *rgb) {
        const float tone = 0.78f + 0.03f * Grain(x, y, 4) + 0.03f * Grain(x / 4, y / 4, 5);
        rgb[0] = tone;
        rgb[1] = tone * 0.97f;
        rgb[2] = tone * 0.92f;
    });
    // Dais: polished dark stone with pale veins.
    const bool dais = WritePicture(base + "level_dais.jpg", [](int x, int y, float *rgb) {
        const float vein = std::fabs(std::sin(float(x) * 0.2f + float(y) * 0.1f + 2.0f * std::sin(float(y) * 0.15f)));
        const float tone = 0.25f + (vein < 0.08f ? 0.45f : 0.0f) + 0.03f * Grain(x, y, 6);
        rgb[0] = tone;
        rgb[1] = tone * 1.05f;
        rgb[2] = tone * 1.15f;
    });
    return floor && wall && ceiling && dais;
}

int RunLevel(const std::vector<std::string> &args)
{
    if (args.size() < 2 || args[0] != "make") {
        std::fputs(kUsageLine, stderr);
        return kUsage;
    }
    const std::string out = args[1];
    int rooms = 3;
    std::string textures;
    bool writeTextures = false;
    for (size_t i = 2; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--rooms" && hasValue) {
            char *end = nullptr;
            const long n = std::strtol(args[++i].c_str(), &end, 10);
            if (args[i].empty() || *end != '\0' || n < 1 || n > 16) {
                std::fprintf(stderr, "qimtool: --rooms takes a number from 1 to 16 ('%s')\n", args[i].c_str());
                return kUsage;
            }
            rooms = int(n);
        } else if (args[i] == "--textures" && hasValue) {
            textures = args[++i];
            writeTextures = true;
        } else {
            std::fputs(kUsageLine, stderr);
            return kUsage;
        }
    }
    const std::vector<uint8_t> bytes = WriteQ3Bsp(LevelBuilder(rooms).Build());
    // The level is checked with the engine's own reader before it is written.
    CQ3BspFile check;
    if (const qim::platform::ReadResult read = check.Read(bytes.data(), bytes.size()); !read) {
        std::fprintf(stderr, "qimtool: the level made does not read back: %s\n", read.Reason().c_str());
        return kFileError;
    }
    if (!WriteWholeFile(out, bytes.data(), bytes.size()))
        return kFileError;
    if (writeTextures && !WriteTextures(textures)) {
        std::fprintf(stderr, "qimtool: cannot write the textures in %s\n", textures.c_str());
        return kFileError;
    }
    return kOk;
}

const RegisterCommand kLevel({"level", "make OUT.bsp [--rooms N] [--textures DIR]   write a small lit Quake 3 level",
                              RunLevel});

} // namespace
} // namespace qimtool
