// Feeds bytes to both LightWave object readers (whatever the form type says) with a log, checks
// that what they keep refers only to what exists, and builds the mesh from what they read.
#include "foundation/qim_log.h"
#include "importers/lightwave/qim_lwo2_reader.h"
#include "importers/lightwave/qim_lwo_build.h"
#include "importers/lightwave/qim_lwo_model.h"
#include "importers/lightwave/qim_lwob_reader.h"
#include "platform/system/qim_message_sink.h"
#include "world3d/qim_animframes.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void CheckPolygon(const CLwoLayer &layer, const CLwoPolygon &polygon)
{
    if (layer.Vertices(polygon).size() != polygon.count)
        std::abort();
    for (uint32_t v : layer.Vertices(polygon))
        if (v >= layer.points.size())
            std::abort();
    if (polygon.details)
        for (const CLwoPolygon &detail : *polygon.details)
            CheckPolygon(layer, detail);
}

void Check(const CLwoObject &object)
{
    for (int i = 0; i < object.GetLayersCount(); ++i) {
        const CLwoLayer &layer = *object.GetLayer(i);
        for (const auto &polygon : layer.polygons)
            CheckPolygon(layer, polygon);
        for (const CLwoPolygonTag &tag : layer.polygonTags)
            if (tag.polygon >= layer.polygons.size())
                std::abort();
        for (const auto &vmap : layer.vmaps)
            for (int e = 0; e < vmap->GetEntriesCount(); ++e)
                if (vmap->GetEntry(e).values.size() > 0xFFFF)
                    std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::FILE *sink = std::fopen("/dev/null", "w");
    static bool quiet = (qim::platform::SetMessageCapture([](const char *) {}), true);
    (void)quiet;
    CLog log(sink);
    CLwoObject lwo2;
    // The reader keeps what it can read: it leaves parts out, it never refuses the whole.
    if (!CLwo2Reader(lwo2, &log).Read(data, size).Ok())
        std::abort();
    Check(lwo2);
    BuildLwoMesh(nullptr, lwo2);
    CLwoObject lwob;
    CLwobReader(lwob, &log).Read(data, size);
    Check(lwob);
    BuildLwoMesh(nullptr, lwob);
    return 0;
}
