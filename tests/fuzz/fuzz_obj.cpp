// Feeds bytes to the OBJ reader (and, as a material library, to the MTL reader) with a log, checks
// that the built frame's indexes name only vertices its buffers hold.
#include "foundation/qim_log.h"
#include "geometry/qim_meshframe.h"
#include "importers/obj/qim_obj_build.h"
#include "importers/obj/qim_obj_mtl.h"
#include "importers/obj/qim_obj_reader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::FILE *sink = std::fopen("/dev/null", "w");
    CLog log(sink);
    const char *text = reinterpret_cast<const char *>(data);
    OBJ_Model model;
    // The bytes also serve once as a material library.
    bool libraryRead = false;
    CObjReader reader(model, [&](const std::string &name) {
        if (!libraryRead)
            ReadMtl(model, text, size, name);
        libraryRead = true;
    });
    reader.Read(text, size);
    model.Dump(log, "fuzz.obj");
    std::unique_ptr<CMeshFrame> frame = BuildObjFrame(nullptr, model, "fuzz.obj", &log);
    for (int s = 0; s < frame->GetSubsetsCount(); ++s) {
        CSubset *subset = frame->GetSubset(s);
        CIBuffer *indexes = subset->GetIndexBuffer();
        CVBuffer *vertices = subset->GetDrawnVertices();
        if (!indexes || indexes->GetIndexCount() % 3 != 0)
            std::abort();
        if (indexes->GetIndexCount() > 0 && (!vertices || !indexes->Lock()))
            std::abort();
        if (indexes->GetIndexCount() == 0)
            continue;
        for (int32_t i = 0; i < indexes->GetIndexCount(); ++i)
            if (int64_t(indexes->GetIndex(i)) >= vertices->GetVertexCount())
                std::abort();
        indexes->Unlock();
    }
    return 0;
}
