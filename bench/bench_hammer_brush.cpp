// The polygons of one map brush of many faces (a sphere made of rings of tangent planes), built by
// cutting each face's plane by the others: quadratic in the faces. 4096 is the reader's bound.
#include "importers/hammer/qim_hammer_brush.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

std::unique_ptr<CHammerBrush> Sphere(int faces)
{
    const int rings = std::max(2, int(std::sqrt(double(faces) / 2)));
    const int segments = std::max(3, faces / rings);
    const double pi = 3.14159265358979323846;
    const float radius = 256 * kHammerScale;
    auto brush = std::make_unique<CHammerBrush>();
    for (int r = 0; r < rings; ++r) {
        const double theta = pi * (r + 0.5) / rings;
        for (int s = 0; s < segments; ++s) {
            const double phi = 2 * pi * (s + 0.25 * (r % 2)) / segments;
            const CVector3 out(float(std::sin(theta) * std::cos(phi)), float(std::cos(theta)),
                               float(std::sin(theta) * std::sin(phi)));
            auto face = std::make_unique<CHammerFace>();
            face->plane = CPlane(out, -radius);
            brush->AddFace(std::move(face));
        }
    }
    return brush;
}

void BuildBrushPolygons(benchmark::State &state)
{
    const std::unique_ptr<CHammerBrush> brush = Sphere(int(state.range(0)));
    for (auto _ : state) {
        brush->BuildPolygons();
        benchmark::DoNotOptimize(brush->GetFirstFace());
    }
    state.counters["faces"] = brush->GetFacesCount();
    state.counters["solid"] = brush->IsSolid();
}

BENCHMARK(BuildBrushPolygons)->Arg(6)->Arg(64)->Arg(300)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

} // namespace
