// Dumpers of LightWave files: the reader's log of an object (.lwo) or scene (.lws), a summary, and
// the dump of the engine object built from it.
#include "qimtool.h"

#include "foundation/qim_log.h"
#include "importers/lightwave/qim_lwo.h"
#include "importers/lightwave/qim_lwo_build.h"
#include "importers/lightwave/qim_lws.h"
#include "importers/lightwave/qim_lws_build.h"
#include "world3d/qim_animframes.h"
#include "world3d/qim_scene.h"

#include <cstdio>

namespace qimtool {
namespace {

// Turns a four-character code into text, most significant byte first, so 0x41424344 gives "ABCD";
// any byte outside printable ASCII becomes '?'. The result lives in one static buffer whose fifth
// byte stays zero as the terminator, so each call overwrites the last and a formatted line can use
// only one result.
const char *IdText(uint32_t id)
{
    static char text[5];
    for (int i = 0; i < 4; ++i) {
        // The shift is 24, 16, 8 and then 0, and the cast keeps only the low byte, so each pass
        // picks out the next byte of the code.
        const char ch = static_cast<char>(id >> (24 - 8 * i));
        text[i] = (ch >= 32 && ch < 127) ? ch : '?';
    }
    return text;
}

// Writes one layer in this order: its counts, the box, the tags, the vertex maps, the clips, and
// then each surface with its blocks indented by a tab.
void DumpLayer(CLog &log, const CLwoLayer &layer)
{
    log.WriteLine("Points = %zu", layer.points.size());
    log.WriteLine("Polygons = %zu", layer.polygons.size());
    // The box is printed only when the layer has points to bound.
    if (!layer.points.empty())
        log.WriteLine("Bounding box = %g,%g,%g - %g,%g,%g", static_cast<double>(layer.boxMin.x),
                      static_cast<double>(layer.boxMin.y), static_cast<double>(layer.boxMin.z),
                      static_cast<double>(layer.boxMax.x), static_cast<double>(layer.boxMax.y),
                      static_cast<double>(layer.boxMax.z));
    log.WriteLine("Polygon tags = %zu", layer.polygonTags.size());
    for (const CString &tag : layer.tags)
        log.WriteLine("Tag = %s", tag.GetBuffer());
    for (const auto &vmap : layer.vmaps)
        log.WriteLine("Vertex map %s: %s, dimension %d, %d entries", vmap->GetName().GetBuffer(), IdText(vmap->GetType()),
                      vmap->GetDimension(), vmap->GetEntriesCount());
    for (const auto &clip : layer.clips)
        log.WriteLine("Clip %u: %s", clip->index, clip->fileName.GetBuffer());
    for (const auto &surface : layer.surfaces) {
        log.WriteLine("Surface %s: colour %g,%g,%g, diffuse %g%s, %zu blocks", surface->name.GetBuffer(),
                      static_cast<double>(surface->red), static_cast<double>(surface->green),
                      static_cast<double>(surface->blue), static_cast<double>(surface->diffuse),
                      surface->doubleSided ? ", double-sided" : "", surface->blocks.size());
        for (const auto &block : surface->blocks)
            log.WriteLine("\tBlock type %d, channel %s, projection %d, image %d%s%s, UV map %s", block->type,
                          IdText(block->channel), block->projection, block->imageIndex,
                          block->imageFileName.IsEmpty() ? "" : " ", block->imageFileName.GetBuffer(),
                          block->uvMapName.GetBuffer());
    }
}

// The reader logs to standard output as it parses, so its messages come before the layer listing.
int DumpObject(const std::string &path, const std::vector<std::string> &options)
{
    // The reader's log always goes to standard output; an option would be silently lost.
    if (!options.empty()) {
        std::fprintf(stderr, "qimtool: dump of a LightWave object takes no options ('%s')\n", options[0].c_str());
        return kUsage;
    }
    CLog log(stdout);
    const std::unique_ptr<CLwoObject> object = ReadLwoObject(CString(path), &log);
    log.WriteLine("Layers = %d", object->GetLayersCount());
    for (int i = 0; i < object->GetLayersCount(); ++i) {
        log.WriteLine("Layer %d", i);
        log.BeginBlock();
        DumpLayer(log, *object->GetLayer(i));
        log.EndBlock();
    }
    // When there are no layers, the reader's log and "Layers = 0" have already been printed before
    // the error is returned.
    if (object->GetLayersCount() == 0)
        return kFileError;
    log.WriteSection("Built frame set");
    // The build gets no device. If it gives back no frame set, nothing is dumped but the result is
    // still kOk.
    if (std::unique_ptr<CAnimFrames> frames = BuildLwoMesh(nullptr, *object))
        frames->Dump(&log);
    return kOk;
}

// Unlike the object dumper, this one ignores any options. The path is passed as both arguments of
// the reader.
int DumpScene(const std::string &path, const std::vector<std::string> &)
{
    CLog log(stdout);
    const std::unique_ptr<CLwsScene> scene = ReadLwsScene(CString(path), CString(path), &log);
    // A format of zero is taken as a scene the reader could not read.
    if (scene->format == 0)
        return kFileError;
    log.WriteSection("Built scene");
    if (std::unique_ptr<CScene> built = BuildLwsScene(nullptr, *scene))
        built->Dump(&log);
    return kOk;
}

// Judges the file only by its first bytes; the path is not used.
bool IsObject(const std::string &, const std::string &head)
{
    return LwoKindOf(reinterpret_cast<const uint8_t *>(head.data()), head.size()) != kLwoUnknown;
}

// compare on a head shorter than four bytes compares the shorter text, so it does not match and
// such a file is not taken as a scene.
bool IsScene(const std::string &, const std::string &head) { return head.compare(0, 4, "LWSC") == 0; }

const RegisterDumper kObjectDumper({"lwo", IsObject, DumpObject});
const RegisterDumper kSceneDumper({"lws", IsScene, DumpScene});

} // namespace
} // namespace qimtool
