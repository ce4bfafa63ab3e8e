// Quake 3 levels in qimtool: "info" prints the counts read from the file, "dump" the level's own
// dump. Both are made without a device.
#include "qimtool.h"

#include "foundation/qim_log.h"
#include "importers/quake3/qim_q3_file.h"
#include "importers/quake3/qim_q3_level.h"
#include "importers/quake3/qim_q3_level_build.h"

#include <cstdio>

namespace qimtool {
namespace {

// A file counts as a level when its extension is "bsp" or when its head starts with the "IBSP"
// tag; either one is enough.
bool IsBspFile(const std::string &path, const std::string &head)
{
    return Extension(path) == "bsp" || head.compare(0, 4, "IBSP") == 0;
}

// Reads the whole file into `file`. On failure it prints the read's own reason to stderr, or
// "cannot be read" when that reason is empty, and returns false so that both callers return
// kFileError.
bool Load(const std::string &path, CQ3BspFile &file)
{
    const qim::platform::ReadResult read = file.Load(path);
    if (read)
        return true;
    std::fprintf(stderr, "qimtool: %s: %s\n", path.c_str(),
                 read.Reason().empty() ? "cannot be read" : read.Reason().c_str());
    return false;
}

int WriteBspInfo(const std::string &path)
{
    CQ3BspFile file;
    if (!Load(path, file))
        return kFileError;
    // Face counts by kind come from CountFaces. "clusters" is 0 when the file carries no
    // visibility data, so the JSON always has the key.
    std::printf("{\"kind\": \"level\", \"faces\": %zu, \"polygon_faces\": %d, \"patches\": %d, \"meshes\": %d, "
                "\"planes\": %zu, \"nodes\": %zu, \"leaves\": %zu, \"leaf_faces\": %zu, \"brushes\": %zu, "
                "\"clusters\": %d, \"light_maps\": %d, \"textures\": %zu}\n",
                file.faces.size(), file.CountFaces(Q3_FACE_POLYGON), file.CountFaces(Q3_FACE_PATCH),
                file.CountFaces(Q3_FACE_MESH), file.planes.size(), file.nodes.size(), file.leaves.size(),
                file.leafFaces.size(), file.brushes.size(), file.hasVisibility ? file.visibility.clusterCount : 0,
                file.lightMapCount, file.textures.size());
    return kOk;
}

int DumpBsp(const std::string &path, const std::vector<std::string> &options)
{
    if (!options.empty()) {
        std::fprintf(stderr, "qimtool: dump of a level takes no options ('%s')\n", options[0].c_str());
        return kUsage;
    }
    CQ3BspFile file;
    if (!Load(path, file))
        return kFileError;
    // The level is built with a null first argument, which is how the dump is made without a
    // device; the dump is written to stdout through a CLog.
    std::unique_ptr<CBspLevel> level = BuildBspLevel(nullptr, file, path);
    CLog log(stdout);
    level->Dump(&log);
    return kOk;
}

// Info and dump register the same test, so a file recognised by one is recognised by the other.
const RegisterInfoWriter kBspInfo({"bsp", IsBspFile, WriteBspInfo});
const RegisterDumper kBspDumper({"bsp", IsBspFile, DumpBsp});

} // namespace
} // namespace qimtool
