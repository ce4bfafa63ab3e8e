#pragma once
// CMd2Description and WriteMd2: an animated mesh written as an MD2 file, for tests and sample data.

#include "foundation/qim_vector.h"

#include <cstdint>
#include <string>
#include <vector>

struct CMd2Description {
    struct Triangle {
        int16_t vertex[3];
        int16_t texCoord[3];
    };
    struct Frame {
        std::string name; // at most 15 characters are kept
        std::vector<CVector3> positions;
    };
    int32_t skinWidth = 256, skinHeight = 256;
    std::vector<std::string> skins;                 // at most 63 characters each
    std::vector<std::pair<int16_t, int16_t>> texCoords; // s, t in pixels
    std::vector<Triangle> triangles;
    // Every frame has as many positions as the first.
    std::vector<Frame> frames;
};

// The file's bytes: header, skins, texture coordinates, triangles, then frames, each frame packed
// to bytes over its own bounding box.
std::vector<uint8_t> WriteMd2(const CMd2Description &model);
bool SaveMd2(const CMd2Description &model, const std::string &path);

// A tube standing on the z axis (`segments` around, `rings` high, radius 8 and height 48) that
// sways over `frames` key frames: each frame of the standard animation table belongs to one
// animation, which makes its own full swing; frames are named after it ("stand01").
CMd2Description MakeMd2Tube(int frames, int segments, int rings, const std::string &skin);
