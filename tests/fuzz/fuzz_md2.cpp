// Feeds bytes to the MD2 reader, checks that what it keeps names only what exists, and builds the
// frame set with its animation events.
#include "importers/md2/qim_md2_build.h"
#include "importers/md2/qim_md2_model.h"
#include "world3d/qim_animframes.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CMd2Model model;
    // A refused model keeps nothing, and says why.
    const qim::platform::ReadResult read = model.Read(data, size);
    if (!read && (read.Reason().empty() || !model.frames.empty() || !model.triangles.empty()))
        std::abort();
    for (const CMd2Triangle &t : model.triangles)
        for (int32_t v : {t.a, t.b, t.c})
            if (v < 0 || v >= model.vertexCount)
                std::abort();
    for (const auto &frame : model.frames)
        if (int32_t(frame->positions.size()) != model.vertexCount)
            std::abort();
    std::unique_ptr<CAnimFrames> frames = BuildMd2Frames(nullptr, model);
    AddMd2Events(*frames);
    if (frames->GetFramesCount() != model.frameCount)
        std::abort();
    return 0;
}
