#pragma once
// BuildBspLevel and LoadBspLevelFile: the records of a Quake 3 level turned into a CBspLevel.

#include <cstdint>
#include <memory>
#include <string>

class CBspLevel;
class CQ3BspFile;
class CWorldBase;

struct CBspLevelOptions {
    // Level-wide device buffers drawn by texture group; off, every face draws its own frame set.
    bool grouped = true;
    // Subdivisions of each patch piece; 0 chooses them from the piece's size.
    int patchLevel = 0;
};

// A light-map texel as drawn, opaque A8R8G8B8: levels store light at a quarter of its brightness
// (the game brightens it four times over), so each channel is multiplied by 4; where that passes
// 255, all three are scaled down together until the brightest is 255, which keeps the hue
// instead of washing bright colours out to white.
uint32_t Q3LightMapTexel(uint8_t r, uint8_t g, uint8_t b);

// Light maps become 128 x 128 textures "GENERATED FROM MEMORY" of brightened texels; polygon faces become frame sets
// of one triangle fan (indexed triangles when they have mesh vertices, as compilers leave them
// in no drawing order), meshes and patches frame sets of indexed triangles, each textured with its
// texture from the images directory (none for "NOSHADER") and its light map in the second stage.
// Textures whose files are missing are left off and counted in one message naming `name`.
// Without a device nothing is made that only drawing needs (textures, device buffers).
std::unique_ptr<CBspLevel> BuildBspLevel(CWorldBase *world, const CQ3BspFile &file, const std::string &name,
                                         const CBspLevelOptions &options = {});

// Reads the level at `path` (already resolved) and builds it. A file that cannot be opened gives
// an empty level quietly; one that is no level of version 46 or is damaged gives an empty level
// and one message naming the file.
std::unique_ptr<CBspLevel> LoadBspLevelFile(CWorldBase *world, const std::string &path,
                                            const CBspLevelOptions &options = {});
