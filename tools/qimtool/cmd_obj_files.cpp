// Wavefront OBJ files in qimtool: "info" prints the frame set holding the built frame, "dump" the
// reader's log of the model and the dump of the built frame. Both are made without a device.
#include "qimtool.h"

#include "foundation/qim_log.h"
#include "geometry/qim_meshframe.h"
#include "importers/obj/qim_obj_build.h"
#include "world3d/qim_animframes.h"

#include <cstdio>

namespace qimtool {
namespace {

bool IsObjFile(const std::string &path, const std::string &) { return Extension(path) == "obj"; }

int WriteObjInfo(const std::string &path)
{
    CAnimFrames frames(nullptr);
    frames.AddFrame(LoadOBJ(nullptr, path, nullptr));
    std::printf("%s\n", FrameSetJson(frames).c_str());
    return kOk;
}

int DumpObj(const std::string &path, const std::vector<std::string> &options)
{
    if (!options.empty()) {
        std::fprintf(stderr, "qimtool: dump of an OBJ file takes no options ('%s')\n", options[0].c_str());
        return kUsage;
    }
    CLog log(stdout);
    std::unique_ptr<CMeshFrame> frame = LoadOBJ(nullptr, path, &log);
    log.WriteSection("Built frame");
    frame->Dump(&log);
    return kOk;
}

const RegisterInfoWriter kObjInfo({"obj", IsObjFile, WriteObjInfo});
const RegisterDumper kObjDumper({"obj", IsObjFile, DumpObj});

} // namespace
} // namespace qimtool
