/*
 * Writes a scene to a log: first a "Global" section with the format and the ambient colour and
 * intensity, then the cameras, lights and meshes. Each item's own Dump output is wrapped in
 * BeginBlock and EndBlock.
 */
#include "importers/lightwave/qim_lws_scene.h"

#include "foundation/qim_log.h"

namespace {

template <class Item>
void DumpItems(CLog *log, const char *section, const char *countLabel, const char *itemLabel,
               const std::vector<std::unique_ptr<Item>> &items)
{
    // The count line comes first, then each item is labelled with its index from 0.
    log->WriteSection("%s", section);
    log->WriteLine("%s = %d", countLabel, static_cast<int>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
        log->WriteLine("%s %d", itemLabel, static_cast<int>(i));
        log->BeginBlock();
        items[i]->Dump(log);
        log->EndBlock();
    }
}

} // namespace

void CLwsScene::Dump(CLog *log) const
{
    log->WriteSection("Global");
    // Any format outside 1 to 5 writes no format line.
    if (format >= 1 && format <= 5)
        log->WriteLine("Format = LWS %d", format);
    log->WriteLine("Ambient color red component = %f", static_cast<double>(ambientRed));
    log->WriteLine("Ambient color green component = %f", static_cast<double>(ambientGreen));
    log->WriteLine("Ambient color blue component = %f", static_cast<double>(ambientBlue));
    log->WriteLine("Ambient color intensity = %f", static_cast<double>(ambientIntensity));
    // `log` is dereferenced throughout, so it must not be null. The order of sections is fixed:
    // cameras, lights, meshes.
    DumpItems(log, "Cameras", "Cameras count", "Camera nr", cameras);
    DumpItems(log, "Lights", "Lights count", "Light nr", lights);
    DumpItems(log, "Meshes", "Meshes count", "Mesh nr", meshes);
}
