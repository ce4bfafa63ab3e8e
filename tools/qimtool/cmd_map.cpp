// Hammer maps (.map) in qimtool: "info" prints the scene the engine builds with the map's counts,
// "dump" the reader's notes and the map's dump. Both are made without a device: textures count as
// missing (64 x 64).
#include "qimtool.h"

#include "authoring/qim_hammer_writer.h"
#include "foundation/qim_log.h"
#include "importers/hammer/qim_hammer_build.h"
#include "importers/hammer/qim_hammer_map.h"
#include "importers/hammer/qim_hammer_reader.h"
#include "world3d/qim_scene.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace qimtool {
namespace {

bool IsMapFile(const std::string &path, const std::string &) { return Extension(path) == "map"; }

bool Load(const std::string &path, CHammerMap &map, CLog *log)
{
    if (!ReadHammerMapFile(map, path, log)) {
        std::fprintf(stderr, "qimtool: cannot read %s\n", path.c_str());
        return false;
    }
    map.Process(nullptr);
    return true;
}

int WriteMapInfo(const std::string &path)
{
    CHammerMap map;
    if (!Load(path, map, nullptr))
        return kFileError;
    const std::unique_ptr<CScene> scene = BuildHammerScene(nullptr, map);
    // What the scene draws: the world entity and the portals.
    std::vector<const CHammerEntity *> drawn;
    if (map.GetWorldEntity())
        drawn.push_back(map.GetWorldEntity());
    for (const auto &portal : map.GetPortals())
        drawn.push_back(portal.get());
    CHammerMeshCounts counts;
    for (const CHammerEntity *entity : drawn) {
        const CHammerMeshCounts some = CountHammerMesh(*entity);
        counts.faces += some.faces;
        counts.triangles += some.triangles;
    }
    // Texture names of every entity with brushes, each once, in order of first use.
    std::vector<const CHammerEntity *> textured(drawn);
    for (const auto &other : map.GetOtherEntities())
        textured.push_back(other.get());
    std::set<std::string> seen;
    std::string textures = "[";
    for (const CHammerEntity *entity : textured)
        for (int t = 0; t < entity->GetTextureNamesCount(); ++t)
            if (seen.insert(entity->GetTextureName(t)).second)
                textures += (seen.size() > 1 ? ", " : "") + JsonString(entity->GetTextureName(t));
    textures += "]";
    const std::string json = "{\"kind\": \"scene\", \"objects\": " + SceneObjectsJson(*scene) +
                             ", \"entities\": " + std::to_string(map.GetEntitiesCount()) +
                             ", \"brushes\": " + std::to_string(map.GetBrushesCount()) +
                             ", \"brushes_left_out\": " + std::to_string(map.GetSkippedBrushes()) +
                             ", \"faces_kept\": " + std::to_string(counts.faces) +
                             ", \"triangles\": " + std::to_string(counts.triangles) + ", \"textures\": " + textures +
                             "}\n";
    std::fputs(json.c_str(), stdout);
    return kOk;
}

int DumpMap(const std::string &path, const std::vector<std::string> &options)
{
    if (!options.empty()) {
        std::fprintf(stderr, "qimtool: dump of a map takes no options ('%s')\n", options[0].c_str());
        return kUsage;
    }
    CLog log(stdout);
    log.WriteLine("File      = %s", path.c_str());
    CHammerMap map;
    if (!Load(path, map, &log))
        return kFileError;
    map.Dump(&log);
    return kOk;
}

// "qimtool map rooms N OUT.map": a grid of rooms of about N brushes, as the tests and benchmarks use.
int RunMap(const std::vector<std::string> &args)
{
    int brushes = 0;
    if (args.size() != 3 || args[0] != "rooms" || (brushes = std::atoi(args[1].c_str())) <= 0 || brushes > 1000000) {
        std::fputs("usage: qimtool map rooms BRUSHES OUT.map\n", stderr);
        return kUsage;
    }
    const std::string text = GenerateHammerRooms(brushes);
    std::FILE *file = std::fopen(args[2].c_str(), "wb");
    const bool written = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file && std::fclose(file) != 0)
        return kFileError;
    if (!written) {
        std::fprintf(stderr, "qimtool: cannot write %s\n", args[2].c_str());
        return kFileError;
    }
    return kOk;
}

const RegisterCommand kMap({"map", "rooms N OUT.map  write a grid of rooms of about N brushes", RunMap});
const RegisterInfoWriter kMapInfo({"map", IsMapFile, WriteMapInfo});
const RegisterDumper kMapDumper({"map", IsMapFile, DumpMap});

} // namespace
} // namespace qimtool
