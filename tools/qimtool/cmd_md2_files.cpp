// MD2 models in qimtool: "info" prints the frame set with its frames and named animations, "dump"
// what the reader found and the dump of the built frame set. Both are made without a device.
#include "qimtool.h"

#include "foundation/qim_log.h"
#include "importers/md2/qim_md2_build.h"
#include "importers/md2/qim_md2_model.h"
#include "world3d/qim_animframes.h"

#include <cstdio>

namespace qimtool {
namespace {

bool IsMd2File(const std::string &path, const std::string &head)
{
    return Extension(path) == "md2" || head.compare(0, 4, "IDP2") == 0;
}

// The model read and built with its events; null, having said why, when the file is no model.
std::unique_ptr<CAnimFrames> Load(const std::string &path, CMd2Model &model)
{
    if (const qim::platform::ReadResult read = model.Load(path); !read) {
        std::fprintf(stderr, "qimtool: %s is not an MD2 model that fits its own size: %s\n", path.c_str(),
                     read.Reason().c_str());
        return nullptr;
    }
    std::unique_ptr<CAnimFrames> frames = BuildMd2Frames(nullptr, model);
    AddMd2Events(*frames);
    return frames;
}

int WriteMd2Info(const std::string &path)
{
    CMd2Model model;
    std::unique_ptr<CAnimFrames> frames = Load(path, model);
    if (!frames)
        return kFileError;
    std::printf("%s\n", FrameSetJson(*frames).c_str());
    return kOk;
}

int DumpMd2(const std::string &path, const std::vector<std::string> &options)
{
    if (!options.empty()) {
        std::fprintf(stderr, "qimtool: dump of an MD2 model takes no options ('%s')\n", options[0].c_str());
        return kUsage;
    }
    CMd2Model model;
    std::unique_ptr<CAnimFrames> frames = Load(path, model);
    if (!frames)
        return kFileError;
    CLog log(stdout);
    log.WriteLine("File      = %s", path.c_str());
    log.WriteLine("Skins     = %d", int(model.skins.size()));
    for (const std::string &skin : model.skins)
        log.WriteLine("\t%s", skin.c_str());
    log.WriteLine("Vertices  = %d", model.vertexCount);
    log.WriteLine("Triangles = %d", model.triangleCount);
    if (model.droppedTriangles > 0)
        log.WriteLine("Triangles left out (naming missing vertices or coordinates) = %d", model.droppedTriangles);
    log.WriteLine("Frames    = %d", model.frameCount);
    log.WriteSection("Built frame set");
    frames->Dump(&log);
    return kOk;
}

const RegisterInfoWriter kMd2Info({"md2", IsMd2File, WriteMd2Info});
const RegisterDumper kMd2Dumper({"md2", IsMd2File, DumpMd2});

} // namespace
} // namespace qimtool
