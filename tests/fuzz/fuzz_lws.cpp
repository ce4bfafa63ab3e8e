// Feeds text to the LightWave scene readers: the first byte picks the version (its value modulo 5,
// 0 meaning 5, so bytes 1 to 5 name themselves), the rest is the file. The model is dumped into a log that goes nowhere, then built into a 3D scene (without a
// world or mesh files) whose motions are evaluated.
#include "foundation/qim_log.h"
#include "importers/lightwave/qim_lws.h"
#include "importers/lightwave/qim_lws_build.h"
#include "world3d/qim_motion.h"
#include "world3d/qim_object3d.h"
#include "world3d/qim_scene.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

void CheckItem(const CLwsItem &item, std::set<int32_t> &numbers)
{
    if (item.itemNumber < 0 || !numbers.insert(item.itemNumber).second)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static std::FILE *sink = std::fopen("/dev/null", "w");
    std::FILE *in = fmemopen(const_cast<uint8_t *>(data + 1), size - 1, "rb");
    if (!in) // fmemopen refuses an empty buffer
        return 0;
    (void)LwsVersionOf(in);
    CLwsScene scene;
    CLog log(sink);
    const int version = data[0] % 5 == 0 ? 5 : data[0] % 5;
    // Versions 1 to 5 are all read: the text may be anything, the reader never refuses it.
    if (!ReadLwsStream(scene, in, version, &log))
        std::abort();
    std::fclose(in);
    scene.Dump(&log);

    std::set<int32_t> numbers;
    for (const auto &mesh : scene.meshes) {
        CheckItem(*mesh, numbers);
        for (const auto &bone : mesh->bones)
            CheckItem(*bone, numbers);
    }
    for (const auto &camera : scene.cameras)
        CheckItem(*camera, numbers);
    for (const auto &light : scene.lights)
        CheckItem(*light, numbers);
    for (const auto &null : scene.nulls)
        CheckItem(*null, numbers);
    if (!numbers.empty() && *numbers.rbegin() != static_cast<int32_t>(numbers.size()) - 1)
        std::abort(); // numbers are given out without gaps

    // Mesh paths come from the input: never let them reach the file system here.
    for (const auto &mesh : scene.meshes)
        mesh->filePath = CString();
    std::unique_ptr<CScene> built = BuildLwsScene(nullptr, scene);
    const size_t items = scene.meshes.size() + scene.cameras.size() + scene.lights.size() + scene.nulls.size();
    if (built->GetObjectsCount() != static_cast<int>(items))
        std::abort();
    std::set<const CObject3D *> objects;
    for (int i = 0; i < built->GetObjectsCount(); ++i)
        objects.insert(built->GetObject(i));
    for (const CObject3D *object : objects) {
        // A parent is another object of the same scene.
        if (const CObject3D *parent = object->GetParent(); parent && (parent == object || !objects.count(parent)))
            std::abort();
        if (object->GetMotionsCount() == 0)
            continue;
        CVector3 position, rotation, scale;
        for (float time : {-1.0f, 0.0f, 0.5f, 30.0f, 1e9f})
            object->GetMotion(0)->EvaluatePose(time, position, rotation, scale);
    }
    return 0;
}
