// Loads the same OBJ and MD2 files with our readers and with the peers that are installed, and
// prints the median load time of each with the ratio ours / peer.
// usage: peers_models FILE.obj FILE.md2 [RUNS]
#include "geometry/qim_meshframe.h"
#include "importers/qim_md2_build.h"
#include "importers/qim_obj_build.h"
#include "world3d/qim_animframes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#ifdef QIM_HAVE_TINYOBJ
#include <tiny_obj_loader.h>
#endif
#ifdef QIM_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#endif
#ifdef QIM_HAVE_IRRLICHT
#include "peers_irrlicht.h"
#endif

namespace {

// Median milliseconds of `runs` calls; `load` returns a count that must not be 0 (a failed load).
double Median(int runs, const std::function<size_t()> &load, size_t &check)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        check = load();
        const auto stop = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Alternates ours and the peer so that both meet the same machine load; medians of each.
std::pair<double, double> Compare(int runs, const std::function<size_t()> &ours, const std::function<size_t()> &peer,
                                  size_t &peerCount)
{
    std::vector<double> a, b;
    size_t ignored = 0;
    for (int i = 0; i < runs; ++i) {
        a.push_back(Median(1, ours, ignored));
        b.push_back(Median(1, peer, peerCount));
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return {a[a.size() / 2], b[b.size() / 2]};
}

void Row(const char *measure, double ours, const char *peer, double theirs)
{
    std::printf("%-34s %10.1f %10.1f %7.2f  %s\n", measure, ours, theirs, ours / theirs, peer);
}

[[maybe_unused]] void Skip(const char *measure, const char *peer)
{
    std::printf("%-34s %10s %10s %7s  %s not installed: skipped\n", measure, "-", "-", "-", peer);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fputs("usage: peers_models FILE.obj FILE.md2 [RUNS]\n", stderr);
        return 2;
    }
    const std::string obj = argv[1], md2 = argv[2];
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    std::printf("%-34s %10s %10s %7s  %s\n", "measure (median ms)", "ours", "peer", "ratio", "peer");

    size_t triangles = 0, peerCount = 0;
    const std::function<size_t()> oursObj = [&] {
        std::unique_ptr<CMeshFrame> frame = LoadOBJ(nullptr, obj, nullptr);
        size_t n = 0;
        for (int s = 0; s < frame->GetSubsetsCount(); ++s)
            n += size_t(frame->GetSubset(s)->GetIndexBuffer()->GetIndexCount() / 3);
        return n;
    };
    triangles = oursObj();
    if (triangles == 0) {
        std::fprintf(stderr, "peers_models: %s gave no triangles\n", obj.c_str());
        return 1;
    }
#ifdef QIM_HAVE_TINYOBJ
    {
        const auto [ours, tiny] = Compare(runs, oursObj, [&] {
            tinyobj::attrib_t attrib;
            std::vector<tinyobj::shape_t> shapes;
            std::vector<tinyobj::material_t> materials;
            std::string warn, err;
            const std::string base = obj.substr(0, obj.find_last_of('/') + 1);
            tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, obj.c_str(), base.c_str(), true);
            size_t n = 0;
            for (const auto &shape : shapes)
                n += shape.mesh.num_face_vertices.size();
            return n;
        }, peerCount);
        Row("obj load", ours, "tinyobjloader", tiny);
        if (peerCount != triangles)
            std::printf("  (tinyobjloader read %zu triangles, ours %zu)\n", peerCount, triangles);
    }
#else
    Skip("obj load", "tinyobjloader");
#endif
#ifdef QIM_HAVE_ASSIMP
    {
        const auto [ours, assimp] = Compare(runs, oursObj, [&] {
            Assimp::Importer importer;
            const aiScene *scene = importer.ReadFile(obj, aiProcess_Triangulate);
            size_t n = 0;
            for (unsigned m = 0; scene && m < scene->mNumMeshes; ++m)
                n += scene->mMeshes[m]->mNumFaces;
            return n;
        }, peerCount);
        Row("obj load", ours, "Assimp", assimp);
        if (peerCount != triangles)
            std::printf("  (Assimp read %zu triangles, ours %zu)\n", peerCount, triangles);
    }
#else
    Skip("obj load", "Assimp");
#endif

    const int md2Runs = runs * 5;
    const std::function<size_t()> oursMd2 = [&] {
        std::unique_ptr<CAnimFrames> set = LoadMd2(nullptr, md2, nullptr);
        return size_t(set->GetFramesCount());
    };
    const size_t frames = oursMd2();
    if (frames == 0) {
        std::fprintf(stderr, "peers_models: %s gave no frames\n", md2.c_str());
        return 1;
    }
#ifdef QIM_HAVE_ASSIMP
    {
        // Assimp makes one key frame per import: all of them take one import each.
        const auto [ours, one] = Compare(md2Runs, oursMd2, [&] {
            Assimp::Importer importer;
            const aiScene *scene = importer.ReadFile(md2, 0);
            return size_t(scene ? scene->mNumMeshes : 0);
        }, peerCount);
        Row("md2 load (Assimp: key frame 0 only)", ours, "Assimp", one);
        const auto [ours2, all] = Compare(runs, oursMd2, [&] {
            size_t n = 0;
            for (size_t f = 0; f < frames; ++f) {
                Assimp::Importer importer;
                importer.SetPropertyInteger(AI_CONFIG_IMPORT_MD2_KEYFRAME, int(f));
                n += importer.ReadFile(md2, 0) ? 1 : 0;
            }
            return n;
        }, peerCount);
        Row("md2 load (Assimp: every key frame)", ours2, "Assimp", all);
    }
#else
    Skip("md2 load", "Assimp");
#endif
#ifdef QIM_HAVE_IRRLICHT
    {
        CIrrlichtMd2 irrlicht;
        const auto [ours, time] = Compare(md2Runs, oursMd2, [&] { return irrlicht.Load(md2.c_str()); }, peerCount);
        Row("md2 load", ours, "Irrlicht", time);
        if (peerCount != frames)
            std::printf("  (Irrlicht read %zu frames, ours %zu)\n", peerCount, frames);
    }
#else
    Skip("md2 load", "Irrlicht");
#endif
    return 0;
}
