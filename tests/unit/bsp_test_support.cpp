/*
 * Builds the three-room Quake 3 level in memory and writes the fuzz seed files from it.
 * RoomsWriter holds the level being built: each Quad or Patch call appends its vertices, and for
 * quads optional mesh indices, to the shared description and returns the new face's index.
 * MakeRoomsLevel adds each room's faces in turn and records them per room, then lays the leaves
 * over those lists in room order, followed by brushes, light maps and visibility. BspSeedFiles
 * serialises that level and two variants of it.
 */
#include "bsp_test_support.h"

#include <cstring>
#include <utility>

namespace {

struct Point {
    float x, y, z;
};

class RoomsWriter {
public:
    RoomsLevel level;

    // A quad whose corners go round its edge; turned so it is clockwise seen from the side its
    // inward normal points to.
    int Quad(Point c[4], Point inward, int32_t texture, int32_t lightMap, int32_t type, bool meshVertices)
    {
        // The cross product of the first two edges gives the winding normal; when it points along
        // inward, corners 1 and 3 swap to reverse the order. For room 0's floor, edges (512,0,0)
        // and (512,512,0) give (0,0,262144), which agrees with inward (0,0,1), so the corners
        // become 0, 3, 2, 1.
        const Point a{c[1].x - c[0].x, c[1].y - c[0].y, c[1].z - c[0].z};
        const Point b{c[2].x - c[0].x, c[2].y - c[0].y, c[2].z - c[0].z};
        const Point n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
        if (n.x * inward.x + n.y * inward.y + n.z * inward.z > 0)
            std::swap(c[1], c[3]);
        BspDescription &d = level.description;
        CQ3BspFace face;
        face.texture = texture;
        face.type = type;
        face.firstVertex = int32_t(d.vertices.size());
        face.vertexCount = 4;
        face.lightMap = lightMap;
        const float st[4][2] = {{0.1f, 0.1f}, {0.9f, 0.1f}, {0.9f, 0.9f}, {0.1f, 0.9f}};
        for (int i = 0; i < 4; ++i) {
            CQ3BspVertex v;
            v.position[0] = c[i].x;
            v.position[1] = c[i].y;
            v.position[2] = c[i].z;
            // Texture coordinates run 0.2..1.8, so the texture repeats across the face, while
            // light map coordinates stay within 0.1..0.9 of one map.
            v.texture[0] = st[i][0] * 2;
            v.texture[1] = st[i][1] * 2;
            v.lightMap[0] = st[i][0];
            v.lightMap[1] = st[i][1];
            v.normal[0] = inward.x;
            v.normal[1] = inward.y;
            v.normal[2] = inward.z;
            std::memset(v.color, 255, 4);
            d.vertices.push_back(v);
        }
        if (meshVertices) {
            face.firstMeshVertex = int32_t(d.meshVertices.size());
            face.meshVertexCount = 6;
            // Mesh indices are offsets from firstVertex, as the format has them: two triangles
            // sharing the 0-2 diagonal.
            d.meshVertices.insert(d.meshVertices.end(), {0, 1, 2, 0, 2, 3});
        }
        d.faces.push_back(face);
        return int(d.faces.size()) - 1;
    }

    // A 3 x 3 patch over the ceiling of room k, its middle raised.
    int Patch(int k, int32_t texture, int32_t lightMap)
    {
        BspDescription &d = level.description;
        CQ3BspFace face;
        face.texture = texture;
        face.type = Q3_FACE_PATCH;
        face.firstVertex = int32_t(d.vertices.size());
        face.vertexCount = 9;
        face.lightMap = lightMap;
        face.patchWidth = 3;
        face.patchHeight = 3;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                CQ3BspVertex v;
                v.position[0] = 512.0f * float(k) + 256.0f * float(c);
                v.position[1] = 256.0f * float(r);
                // Every point on the middle row or middle column rises to 320, so the centre cross
                // stands above the corners at the ceiling height of 256.
                v.position[2] = (r == 1 || c == 1) ? 320.0f : 256.0f;
                v.texture[0] = float(c) / 2;
                v.texture[1] = float(r) / 2;
                v.lightMap[0] = 0.1f + 0.4f * float(c);
                v.lightMap[1] = 0.1f + 0.4f * float(r);
                v.normal[2] = -1;
                std::memset(v.color, 255, 4);
                d.vertices.push_back(v);
            }
        d.faces.push_back(face);
        return int(d.faces.size()) - 1;
    }
};

} // namespace

RoomsLevel MakeRoomsLevel()
{
    RoomsWriter w;
    RoomsLevel &level = w.level;
    BspDescription &d = level.description;
    // A world entity and one player start at file point (256, 256, 64), inside room 0.
    d.entities = "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"info_player_deathmatch\"\n"
                 "\"origin\" \"256 256 64\"\n}\n";
    d.textures = {{"textures/rooms/wall", 0, 1}, {"noshader", 0, 1}};
    d.planes = {{{1, 0, 0}, 512}, {{1, 0, 0}, 1024}};
    d.nodes = {{0, 1, -1}, {1, -3, -2}};
    level.roomFaces.resize(3);
    for (int k = 0; k < 3; ++k) {
        const float x0 = 512.0f * float(k), x1 = x0 + 512.0f;
        std::vector<int32_t> &faces = level.roomFaces[size_t(k)];
        const int32_t light = k;
        const bool mesh = k != 2; // room 2's polygons have no mesh vertices: drawn as fans
        {
            Point c[4] = {{x0, 0, 0}, {x1, 0, 0}, {x1, 512, 0}, {x0, 512, 0}};
            if (k == 1) {
                level.meshFace = w.Quad(c, {0, 0, 1}, 0, light, Q3_FACE_MESH, true);
                faces.push_back(level.meshFace);
            } else if (k == 2) {
                level.unlitFace = w.Quad(c, {0, 0, 1}, 0, -1, Q3_FACE_POLYGON, mesh);
                faces.push_back(level.unlitFace);
            } else {
                faces.push_back(w.Quad(c, {0, 0, 1}, 0, light, Q3_FACE_POLYGON, mesh));
            }
        }
        if (k == 1) {
            level.patchFace = w.Patch(k, 0, light);
            faces.push_back(level.patchFace);
        } else {
            Point c[4] = {{x0, 0, 256}, {x1, 0, 256}, {x1, 512, 256}, {x0, 512, 256}};
            faces.push_back(w.Quad(c, {0, 0, -1}, 0, light, Q3_FACE_POLYGON, mesh));
        }
        {
            Point c[4] = {{x0, 0, 0}, {x1, 0, 0}, {x1, 0, 256}, {x0, 0, 256}};
            faces.push_back(w.Quad(c, {0, 1, 0}, 0, light, Q3_FACE_POLYGON, mesh));
        }
        {
            Point c[4] = {{x0, 512, 0}, {x1, 512, 0}, {x1, 512, 256}, {x0, 512, 256}};
            const int face = w.Quad(c, {0, -1, 0}, k == 0 ? 1 : 0, light, Q3_FACE_POLYGON, mesh);
            if (k == 0)
                level.noshaderFace = face;
            faces.push_back(face);
        }
        {
            // Each room's wall at its low x faces +x into that room; for rooms 1 and 2 this is the
            // room's side of the wall shared with the room before.
            Point c[4] = {{x0, 0, 0}, {x0, 512, 0}, {x0, 512, 256}, {x0, 0, 256}};
            faces.push_back(w.Quad(c, {1, 0, 0}, 0, light, Q3_FACE_POLYGON, mesh));
        }
        if (k == 2) {
            Point c[4] = {{x1, 0, 0}, {x1, 512, 0}, {x1, 512, 256}, {x1, 0, 256}};
            faces.push_back(w.Quad(c, {-1, 0, 0}, 0, light, Q3_FACE_POLYGON, mesh));
        }
    }
    // Room 0's far wall faces into room 0 and is also seen from room 1: both leaves list it.
    {
        Point c[4] = {{512, 0, 0}, {512, 512, 0}, {512, 512, 256}, {512, 0, 256}};
        // Lit with room 0's light map and facing -x, the other side of the x = 512 plane from room
        // 1's own wall there.
        level.wallBetween01 = w.Quad(c, {-1, 0, 0}, 0, 0, Q3_FACE_POLYGON, true);
        level.roomFaces[0].push_back(level.wallBetween01);
        level.roomFaces[1].push_back(level.wallBetween01);
    }
    for (int k = 0; k < 3; ++k) {
        CQ3BspLeaf leaf;
        leaf.cluster = k;
        leaf.mins[0] = 512 * k;
        leaf.maxs[0] = 512 * k + 512;
        leaf.maxs[1] = 512;
        leaf.maxs[2] = 256;
        // Each leaf's faces are appended as one contiguous run of leafFaces in room order, so leaf
        // k's run starts where leaf k-1's ends.
        leaf.firstLeafFace = int32_t(d.leafFaces.size());
        leaf.leafFaceCount = int32_t(level.roomFaces[size_t(k)].size());
        d.leafFaces.insert(d.leafFaces.end(), level.roomFaces[size_t(k)].begin(), level.roomFaces[size_t(k)].end());
        leaf.firstLeafBrush = 0;
        // Only leaf 0 lists a brush, the single entry of leafBrushes.
        leaf.leafBrushCount = k == 0 ? 1 : 0;
        d.leaves.push_back(leaf);
    }
    d.leafBrushes = {0};
    d.brushes = {{0, 2, 0}};
    d.brushSides = {{0, 0}, {1, 0}};
    d.lightMaps.resize(3 * kQ3LightMapSize);
    // Each light map is filled with kRoomLight[k] as RGB triplets, kQ3LightMapSize / 3 texels of
    // them.
    for (size_t k = 0; k < 3; ++k)
        for (size_t t = 0; t < kQ3LightMapSize / 3; ++t)
            std::memcpy(&d.lightMaps[k * kQ3LightMapSize + t * 3], kRoomLight[k], 3);
    d.hasVisibility = true;
    d.visibility.clusterCount = 3;
    d.visibility.bytesPerCluster = 1;
    // One byte per cluster, bit j set when the cluster sees cluster j: 0x3 is clusters 0 and 1,
    // 0x7 all three, 0x6 clusters 1 and 2.
    d.visibility.bits = {0x3, 0x7, 0x6};
    return level;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> BspSeedFiles()
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
    RoomsLevel rooms = MakeRoomsLevel();
    seeds.emplace_back("rooms.bsp", WriteBsp(rooms.description));
    BspDescription unlit = rooms.description;
    // With the light maps cleared, every face's index becomes -1 so none refers into the empty
    // lump.
    unlit.lightMaps.clear();
    for (CQ3BspFace &face : unlit.faces)
        face.lightMap = -1;
    unlit.hasVisibility = false;
    seeds.emplace_back("rooms_unlit.bsp", WriteBsp(unlit));
    // A wider patch over room 2's floor, 5 x 3 control points.
    BspDescription wide = unlit;
    CQ3BspFace patch;
    patch.type = Q3_FACE_PATCH;
    patch.firstVertex = int32_t(wide.vertices.size());
    patch.vertexCount = 15;
    patch.patchWidth = 5;
    patch.patchHeight = 3;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c) {
            CQ3BspVertex v;
            v.position[0] = 1024.0f + 128.0f * float(c);
            v.position[1] = 256.0f * float(r);
            // Odd columns rise to 32, rippling the patch along x over room 2's floor, x
            // 1024..1536.
            v.position[2] = c % 2 == 1 ? 32.0f : 0.0f;
            v.texture[0] = float(c) / 4;
            v.texture[1] = float(r) / 2;
            wide.vertices.push_back(v);
        }
    wide.faces.push_back(patch);
    // Appending works because leaf 2's run is the last in leafFaces, so one more entry extends it;
    // leaves.back() is leaf 2.
    wide.leafFaces.push_back(int32_t(wide.faces.size()) - 1);
    wide.leaves.back().leafFaceCount += 1;
    seeds.emplace_back("rooms_wide_patch.bsp", WriteBsp(wide));
    return seeds;
}
