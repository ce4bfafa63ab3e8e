// Loads the same OBJ and MD2 files with our readers and with the peers that are installed, and
// prints the median load time (CPU) of each with the ratio ours / peer.
// usage: peers_models FILE.obj FILE.md2 [RUNS]
#include "geometry/qim_meshframe.h"
#include "importers/md2/qim_md2_build.h"
#include "importers/obj/qim_obj_build.h"
#include "world3d/qim_animframes.h"

#include "peers_table.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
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

using peers::Compare;
using peers::Row;
using peers::Skip;

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fputs("usage: peers_models FILE.obj FILE.md2 [RUNS]\n", stderr);
        return 2;
    }
    // A non-numeric RUNS argument makes atoi return 0, and the max clamps it to one run; with no
    // argument each comparison takes 5 runs.
    const std::string obj = argv[1], md2 = argv[2];
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;

    size_t triangles = 0, peerCount = 0;
    // Counts our triangles as the index count of each subset divided by 3, summed over the
    // subsets; this count is what the peers' counts are checked against.
    const std::function<size_t()> oursObj = [&] {
        std::unique_ptr<CMeshFrame> frame = LoadOBJ(nullptr, obj, nullptr);
        size_t n = 0;
        for (int s = 0; s < frame->GetSubsetsCount(); ++s)
            n += size_t(frame->GetSubset(s)->GetIndexBuffer()->GetIndexCount() / 3);
        return n;
    };
    // Called once outside any timing to get the reference count before the comparisons start.
    triangles = oursObj();
    // An OBJ that yields nothing stops the program here, so no empty timings are printed.
    if (triangles == 0) {
        std::fprintf(stderr, "peers_models: %s gave no triangles\n", obj.c_str());
        return 1;
    }
#ifdef QIM_HAVE_TINYOBJ
    {
        // Compare alternates our load with the peer's; peerCount keeps the count returned by the
        // peer's last run.
        const auto [ours, tiny] = Compare(runs, oursObj, [&] {
            tinyobj::attrib_t attrib;
            std::vector<tinyobj::shape_t> shapes;
            std::vector<tinyobj::material_t> materials;
            std::string warn, err;
            // Directory of the OBJ including the last '/'; with no '/' find_last_of gives npos,
            // and npos + 1 wraps to 0, so the base is empty.
            const std::string base = obj.substr(0, obj.find_last_of('/') + 1);
            // The final true asks tinyobjloader to triangulate, so each entry of num_face_vertices
            // is one triangle and the total is comparable with ours.
            tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, obj.c_str(), base.c_str(), true);
            size_t n = 0;
            for (const auto &shape : shapes)
                n += shape.mesh.num_face_vertices.size();
            return n;
        }, peerCount);
        Row("obj load (ms)", ours, "tinyobjloader", tiny);
        // A count mismatch is reported under the row but does not stop the run.
        if (peerCount != triangles)
            std::printf("  (tinyobjloader read %zu triangles, ours %zu)\n", peerCount, triangles);
    }
#else
    Skip("obj load (ms)", "tinyobjloader");
#endif
#ifdef QIM_HAVE_ASSIMP
    {
        const auto [ours, assimp] = Compare(runs, oursObj, [&] {
            Assimp::Importer importer;
            // aiProcess_Triangulate makes mNumFaces a triangle count; a failed import leaves scene
            // null and the loop adds nothing.
            const aiScene *scene = importer.ReadFile(obj, aiProcess_Triangulate);
            size_t n = 0;
            for (unsigned m = 0; scene && m < scene->mNumMeshes; ++m)
                n += scene->mMeshes[m]->mNumFaces;
            return n;
        }, peerCount);
        Row("obj load (ms)", ours, "Assimp", assimp);
        if (peerCount != triangles)
            std::printf("  (Assimp read %zu triangles, ours %zu)\n", peerCount, triangles);
    }
#else
    Skip("obj load (ms)", "Assimp");
#endif

    // The single-import MD2 comparisons use five times RUNS; the every-frame Assimp comparison
    // below uses RUNS.
    const int md2Runs = runs * 5;
    const std::function<size_t()> oursMd2 = [&] {
        std::unique_ptr<CAnimFrames> set = LoadMd2(nullptr, md2, nullptr);
        return size_t(set->GetFramesCount());
    };
    // The reference frame count, also the number of Assimp imports per run in the every-frame
    // comparison.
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
            // The count returned is the mesh count of one import.
            return size_t(scene ? scene->mNumMeshes : 0);
        }, peerCount);
        Row("md2 load (ms, Assimp: key frame 0)", ours, "Assimp", one);
        // Each run imports the file once per frame of ours, so n counts the imports that
        // succeeded.
        const auto [ours2, all] = Compare(runs, oursMd2, [&] {
            size_t n = 0;
            for (size_t f = 0; f < frames; ++f) {
                Assimp::Importer importer;
                // AI_CONFIG_IMPORT_MD2_KEYFRAME picks which key frame this import builds.
                importer.SetPropertyInteger(AI_CONFIG_IMPORT_MD2_KEYFRAME, int(f));
                n += importer.ReadFile(md2, 0) ? 1 : 0;
            }
            return n;
        }, peerCount);
        Row("md2 load (ms, Assimp: every frame)", ours2, "Assimp", all);
    }
#else
    Skip("md2 load (ms)", "Assimp");
#endif
#ifdef QIM_HAVE_IRRLICHT
    {
        CIrrlichtMd2 irrlicht;
        // The value returned by Load is compared with our frame count below.
        const auto [ours, time] = Compare(md2Runs, oursMd2, [&] { return irrlicht.Load(md2.c_str()); }, peerCount);
        Row("md2 load (ms)", ours, "Irrlicht", time);
        if (peerCount != frames)
            std::printf("  (Irrlicht read %zu frames, ours %zu)\n", peerCount, frames);
    }
#else
    Skip("md2 load (ms)", "Irrlicht");
#endif
    return 0;
}
