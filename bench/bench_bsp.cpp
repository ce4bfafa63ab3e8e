// BSP building over a generated polygon soup: small triangles scattered through a box, so that
// splits are mostly clean, plus a share of larger ones that get cut.
#include "geometry/qim_bsp.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

CPolygonSet MakeSoup(int count, float bigShare)
{
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> place(-50, 50);
    std::uniform_real_distribution<float> offset(-1, 1);
    std::uniform_real_distribution<float> chance(0, 1);
    CPolygonSet soup;
    for (int i = 0; i < count; ++i) {
        const CVector3 centre(place(random), place(random), place(random));
        const float size = chance(random) < bigShare ? 12.0f : 1.5f;
        auto triangle = std::make_unique<CPolygon>();
        for (int v = 0; v < 3; ++v)
            triangle->AddVertex(centre + CVector3(offset(random), offset(random), offset(random)) * size);
        soup.Add(std::move(triangle));
    }
    return soup;
}

void BuildTree(benchmark::State &state)
{
    const CPolygonSet soup = MakeSoup(static_cast<int>(state.range(0)), 0.1f);
    int leaves = 0;
    for (auto _ : state) {
        std::unique_ptr<CBspTree> tree = BuildBsp(soup);
        leaves = tree->GetLeavesCount();
        benchmark::DoNotOptimize(tree.get());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["leaves"] = leaves;
}

BENCHMARK(BuildTree)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

} // namespace
