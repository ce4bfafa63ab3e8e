// Map loading on generated grids of rooms (100, 1,000 and 5,000 brushes): read, polygons, clipping
// and the scene, without a device. There is no map reader among the peers; the comparison is the
// clipping of all brush pairs in the same run, which the bounding-box pruning replaces. The growth
// rows give the load time of each size over the one before (10x and 5x more brushes).
// usage: peers_map [RUNS]
#include "authoring/qim_hammer_writer.h"
#include "importers/hammer/qim_hammer_build.h"
#include "importers/hammer/qim_hammer_map.h"
#include "importers/hammer/qim_hammer_reader.h"
#include "peers_table.h"
#include "world3d/qim_scene.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The whole load of the text; the count is the faces kept.
size_t Load(const std::string &text, bool prune)
{
    CHammerMap map;
    CHammerReader(map, nullptr).Read(text.data(), text.size());
    map.Process(nullptr, prune);
    const std::unique_ptr<CScene> scene = BuildHammerScene(nullptr, map);
    return map.GetWorldEntity() ? size_t(CountHammerMesh(*map.GetWorldEntity()).faces) : 0;
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    double previous = 0;
    int previousBrushes = 0;
    for (int brushes : {100, 1000, 5000}) {
        const std::string text = GenerateHammerRooms(brushes);
        size_t kept = 0;
        char measure[64];
        double ours = 0;
        // All pairs at 5,000 brushes takes seconds per run: once is enough to show the gap.
        const int peerRuns = brushes >= 5000 ? 1 : runs;
        if (peerRuns == runs) {
            const auto [a, b] = peers::Compare(runs, [&] { return Load(text, true); }, [&] { return Load(text, false); },
                                               kept);
            ours = a;
            std::snprintf(measure, sizeof measure, "map load %d brushes (ms)", brushes);
            peers::Row(measure, a, "all-pairs clipping", b);
        } else {
            ours = peers::Median(runs, [&] { return Load(text, true); }, kept);
            const double all = peers::Median(peerRuns, [&] { return Load(text, false); }, kept);
            std::snprintf(measure, sizeof measure, "map load %d brushes (ms)", brushes);
            peers::Row(measure, ours, "all-pairs clipping (1 run)", all);
        }
        if (previous > 0) {
            std::snprintf(measure, sizeof measure, "map growth %d -> %d (x%d brushes)", previousBrushes, brushes,
                          brushes / previousBrushes);
            std::printf("%-38s %10.2f %10s %7s  load time ratio\n", measure, ours / previous, "-", "-");
        }
        previous = ours;
        previousBrushes = brushes;
    }
    return 0;
}
