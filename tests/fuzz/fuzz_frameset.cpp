// Feeds frame-set files to their reader, plays what it read for a few frames and writes it back:
// what was written must read again with the same frames, events and motions.
#include "foundation/qim_log.h"
#include "frame/qim_world_base.h"
#include "world3d/qim_animframes.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// A world without a device whose frames last a quarter of a second.
class CFuzzWorld : public CWorldBase {
public:
    C3DDevice *GetDevice() override { return nullptr; }
    CTexturesManager *GetTexturesManager() override { return nullptr; }
    int GetWindowWidth() const override { return 640; }
    int GetWindowHeight() const override { return 480; }
    float GetFrameDelta() const override { return 0.25f; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CFuzzWorld world;
    std::FILE *in = fmemopen(const_cast<uint8_t *>(data), size, "rb");
    if (!in)
        return 0;
    std::unique_ptr<CAnimFrames> frames = ReadAnimFrames(&world, in);
    std::fclose(in);
    if (!frames)
        std::abort();
    for (int i = 0; i < 3; ++i) {
        frames->Update();
        frames->Render();
    }
    for (int e = 0; e < frames->GetEventsCount(); ++e)
        if (frames->GetEvent(e)->GetFramesCount() != frames->GetEvent(e)->GetFrameIndexCount())
            std::abort();
    frames->BuildPolygonLists();
    if (std::FILE *sink = std::fopen("/dev/null", "w")) {
        CLog log(sink);
        frames->Dump(&log);
        std::fclose(sink);
    }

    char *buffer = nullptr;
    size_t written = 0;
    std::FILE *out = open_memstream(&buffer, &written);
    if (!out)
        return 0;
    const bool ok = WriteAnimFrames(*frames, out);
    std::fclose(out);
    if (ok && written > 0) {
        std::FILE *again = fmemopen(buffer, written, "rb");
        std::unique_ptr<CAnimFrames> back = ReadAnimFrames(&world, again);
        std::fclose(again);
        if (back->GetFramesCount() != frames->GetFramesCount() || back->GetEventsCount() != frames->GetEventsCount() ||
            back->GetMotionsCount() != frames->GetMotionsCount())
            std::abort();
        for (int f = 0; f < frames->GetFramesCount(); ++f)
            if (back->GetFrame(f)->GetSubsetsCount() != frames->GetFrame(f)->GetSubsetsCount())
                std::abort();
    }
    std::free(buffer);
    return 0;
}
