#pragma once
// Small Quake 3 levels for the tests: a level of three rooms in a row with their leaves, clusters
// and visibility, written with the engine's level writer.

#include "authoring/qim_q3_writer.h"
#include "importers/quake3/qim_q3_file.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct BspDescription : CQ3BspLumps {};

inline std::vector<uint8_t> WriteBsp(const BspDescription &level) { return WriteQ3Bsp(level); }
constexpr size_t BspLumpEntry(int lump) { return Q3BspLumpEntry(lump); }

// Three rooms along x, each 512 x 512 x 256 file units (8 x 4 x 8 engine units): room k spans
// file x 512k..512k+512, y 0..512, z 0..256. A node splits at x = 512 and another at x = 1024;
// leaf k is room k in cluster k. Room 0 sees rooms 0 and 1, room 1 sees all, room 2 sees 1 and 2.
// Faces (all clockwise seen from inside, as the format has them): every room has a floor, a
// ceiling and walls at y = 0 and y = 512; room 0 a wall at x = 0, room 2 one at x = 1536; the
// walls between rooms face both ways. Textures: 0 "textures/rooms/wall", 1 "noshader". Light map
// k lights room k with kRoomLight[k]; the floor of room 2 has no light map (-1). The ceiling of
// room 1 is a 3 x 3 patch, its floor a mesh face of two triangles; the wall between rooms 0 and 1
// is listed by both leaves.
struct RoomsLevel {
    BspDescription description;
    // Faces of each room's leaf.
    std::vector<std::vector<int32_t>> roomFaces;
    int wallBetween01 = -1;  // the shared face
    int noshaderFace = -1;   // a face textured "noshader"
    int patchFace = -1;
    int meshFace = -1;
    int unlitFace = -1;
};
RoomsLevel MakeRoomsLevel();
constexpr uint8_t kRoomLight[3][3] = {{240, 160, 80}, {80, 240, 160}, {160, 80, 240}};

// The engine's point for a file point: (x, z, y) / 64.
struct EnginePoint {
    float x, y, z;
};
inline EnginePoint FromFile(float x, float y, float z) { return {x / 64, z / 64, y / 64}; }

// The seed levels of the reader's fuzz corpus (tests/fuzz/corpus/bsp), by file name: the rooms,
// the rooms without light maps and visibility, and the rooms with a second patch of 5 x 3 points.
std::vector<std::pair<std::string, std::vector<uint8_t>>> BspSeedFiles();
