// LightWave files in qimtool: "info" prints the frame set built from an object (.lwo) and the 3D
// scene built from a scene (.lws), both made without a device.
#include "qimtool.h"

#include "importers/lightwave/qim_lwo.h"
#include "importers/lightwave/qim_lwo_build.h"
#include "importers/lightwave/qim_lws.h"
#include "importers/lightwave/qim_lws_build.h"
#include "importers/lightwave/qim_lws_scene.h"
#include "world3d/qim_animframes.h"
#include "world3d/qim_scene.h"

#include <cstdio>
#include <memory>
#include <string>

namespace qimtool {
namespace {

bool IsLwoFile(const std::string &path, const std::string &) { return Extension(path) == "lwo"; }
bool IsLwsFile(const std::string &path, const std::string &) { return Extension(path) == "lws"; }

int WriteLwoInfo(const std::string &path)
{
    const CString file(path.c_str());
    const int kind = IsLWO(file, nullptr);
    // The load itself tells the user why a file is refused.
    std::unique_ptr<CAnimFrames> frames = LoadLWO(nullptr, file, nullptr);
    if (kind <= 0)
        return kFileError;
    std::printf("%s\n", FrameSetJson(*frames).c_str());
    return kOk;
}

int WriteLwsInfo(const std::string &path)
{
    std::unique_ptr<CLwsScene> model = ReadLwsScene(CString(path.c_str()), CString(path.c_str()), nullptr);
    std::unique_ptr<CScene> scene = BuildLwsScene(nullptr, *model);
    char range[64];
    std::snprintf(range, sizeof range, "%g", scene->GetEndTime());
    const std::string json = "{\"kind\": \"scene\", \"format\": " + std::to_string(model->format) +
                             ", \"frames\": " + std::to_string(int(scene->GetFramesCount())) + ", \"end_time\": " +
                             (scene->GetFramesPerSecond() != 0 ? std::string(range) : std::string("null")) +
                             ", \"objects\": " + SceneObjectsJson(*scene) + "}\n";
    std::fputs(json.c_str(), stdout);
    return kOk;
}

const RegisterInfoWriter kLwoInfo({"lwo", IsLwoFile, WriteLwoInfo});
const RegisterInfoWriter kLwsInfo({"lws", IsLwsFile, WriteLwsInfo});

} // namespace
} // namespace qimtool
