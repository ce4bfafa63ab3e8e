// Feeds bytes to the material library reader and builds a subset that selects each material read.
#include "geometry/qim_meshframe.h"
#include "importers/obj/qim_obj_build.h"
#include "importers/obj/qim_obj_mtl.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    OBJ_Model model;
    // The library name passed here must be the fileName of every material read, which the loop
    // checks.
    ReadMtl(model, reinterpret_cast<const char *>(data), size, "fuzz.mtl");
    // One triangle of three positions in one group gives each subset something to build from.
    model.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    model.groups.push_back({0, 3, 0, 0, 0, 0});
    for (const OBJ_Material &material : model.materials) {
        if (material.fileName != "fuzz.mtl")
            std::abort();
        OBJ_Subset subset;
        subset.materialName = material.name;
        // Indexes 1 to 3 use the OBJ one-based numbering for the three positions, with no texture
        // or normal index.
        subset.corners = {{1, kObjNoIndex, kObjNoIndex}, {2, kObjNoIndex, kObjNoIndex}, {3, kObjNoIndex, kObjNoIndex}};
        subset.faces.push_back({0, 3});
        subset.triangleCount = 1;
        model.subsets.push_back(subset);
    }
    std::unique_ptr<CMeshFrame> frame = BuildObjFrame(nullptr, model, "fuzz.obj", nullptr);
    // There must be exactly one subset per material read, so the builder neither drops nor merges
    // any of them.
    if (frame->GetSubsetsCount() != int(model.materials.size()))
        std::abort();
    return 0;
}
