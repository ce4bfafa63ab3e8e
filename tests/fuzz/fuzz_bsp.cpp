// Feeds bytes to the Quake 3 level reader, checks that what it keeps names only what exists,
// builds the level on the recording device and draws it from every leaf and with everything on.
#include "fuzz_support.h"
#include "fuzz_world.h"
#include "importers/quake3/qim_q3_file.h"
#include "importers/quake3/qim_q3_level.h"
#include "importers/quake3/qim_q3_level_build.h"
#include "world3d/qim_camera.h"

#include <cstdint>
#include <string>

namespace {

// Texture names come from the input: they resolve into a folder that does not exist, so no file
// outside the input is ever opened.
class BspFuzzWorld : public FuzzWorld {
public:
    std::string ResolvePath(const std::string &name, int, bool) const override
    {
        return "/nonexistent-qim-fuzz/" + name;
    }
};

float Middle(int32_t a, int32_t b) { return float((int64_t(a) + int64_t(b)) / 2) / 64; }

void CheckRecords(const CQ3BspFile &file)
{
    using fuzz::Require;
    for (size_t i = 0; i < file.nodes.size(); ++i) {
        const CQ3BspNode &node = file.nodes[i];
        Require(node.plane >= 0 && size_t(node.plane) < file.planes.size());
        for (int32_t child : {node.front, node.back})
            Require(child >= 0 ? size_t(child) > i && size_t(child) < file.nodes.size()
                               : size_t(-(int64_t(child) + 1)) < file.leaves.size());
    }
    for (const CQ3BspLeaf &leaf : file.leaves)
        Require(leaf.firstLeafFace >= 0 && leaf.leafFaceCount >= 0 &&
                size_t(leaf.firstLeafFace) + size_t(leaf.leafFaceCount) <= file.leafFaces.size());
    for (int32_t face : file.leafFaces)
        Require(face >= 0 && size_t(face) < file.faces.size());
    if (file.hasVisibility)
        Require(file.visibility.bits.size() ==
                size_t(file.visibility.clusterCount) * size_t(file.visibility.bytesPerCluster));
    Require(file.lightMaps.size() == size_t(file.lightMapCount) * kQ3LightMapSize);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static BspFuzzWorld world;
    world.Fresh();
    CQ3BspFile file;
    const qim::platform::ReadResult result = file.Read(data, size);
    const bool read = result.Ok();
    fuzz::Require(read == result.Reason().empty());
    CheckRecords(file);
    CBspLevelOptions options;
    // A small detail keeps big patches cheap.
    options.patchLevel = 2;
    std::unique_ptr<CBspLevel> level = BuildBspLevel(&world, file, "fuzz.bsp", options);
    fuzz::Require(level->GetFacesCount() == int(file.faces.size()));
    CCamera eye(&world);
    level->SetObserver(&eye);
    for (const CQ3BspLeaf &leaf : file.leaves) {
        eye.SetPosition(CVector3(Middle(leaf.mins[0], leaf.maxs[0]), Middle(leaf.mins[2], leaf.maxs[2]),
                                 -Middle(leaf.mins[1], leaf.maxs[1])));
        level->Render();
        fuzz::Require(level->GetDrawnFacesCount() <= level->GetFacesCount());
    }
    level->renderAll = 1;
    level->Update();
    level->Render();
    level->DisableColorTextures();
    level->DisableLightMaps();
    return 0;
}
