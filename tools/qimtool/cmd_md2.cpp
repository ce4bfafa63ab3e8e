// qimtool md2 make OUT.md2 [options]: writes a generated tube that sways through the standard MD2
// animations, for tests and sample data. Its skin is named in the file; "qimtool picture" makes
// an image for it.
#include "qimtool.h"

#include "authoring/qim_md2_writer.h"
#include "importers/md2/qim_md2_model.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace qimtool {
namespace {

const char kUsageLine[] = "usage: qimtool md2 make OUT.md2 [--frames N] [--segments N] [--rings N] [--skin NAME]\n";

// Accepts only a whole decimal integer in [low, high], for example "12x" is refused; value is left
// alone on failure. An overflow from strtol lands outside the range and is refused too.
bool ParseCount(const std::string &text, int low, int high, int &value)
{
    char *end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    // For empty text strtol sets end to the text itself, whose first byte is '\0', so empty text
    // needs its own test.
    if (text.empty() || *end != '\0' || n < low || n > high)
        return false;
    value = int(n);
    return true;
}

int RunMd2(const std::vector<std::string> &args)
{
    if (args.size() < 2 || args[0] != "make") {
        std::fputs(kUsageLine, stderr);
        return kUsage;
    }
    int frames = 198, segments = 16, rings = 8;
    std::string skin = "md2skin.jpg";
    // A bad value is not reported by itself: it falls to the last branch and the whole option is
    // refused.
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string &option = args[i];
        const bool hasValue = i + 1 < args.size();
        if (option == "--frames" && hasValue && ParseCount(args[i + 1], 1, kMd2MaxFrames, frames)) {
            ++i;
        } else if (option == "--segments" && hasValue && ParseCount(args[i + 1], 3, 64, segments)) {
            ++i;
        } else if (option == "--rings" && hasValue && ParseCount(args[i + 1], 1, 64, rings)) {
            ++i;
        } else if (option == "--skin" && hasValue && args[i + 1].size() < 64) {
            skin = args[++i];
        } else {
            std::fprintf(stderr, "qimtool: bad option '%s'\n", option.c_str());
            std::fputs(kUsageLine, stderr);
            return kUsage;
        }
    }
    // Each of the rings + 1 circles holds segments vertices: the defaults give 16 * 9 = 144, and
    // the option limits allow up to 64 * 65 = 4160 before this check.
    if (segments * (rings + 1) > kMd2MaxVertices) {
        std::fprintf(stderr, "qimtool: %d segments by %d rings make more than %d vertices\n", segments, rings,
                     kMd2MaxVertices);
        return kUsage;
    }
    const CMd2Description model = MakeMd2Tube(frames, segments, rings, skin);
    if (!SaveMd2(model, args[1])) {
        std::fprintf(stderr, "qimtool: cannot write %s\n", args[1].c_str());
        return kFileError;
    }
    // frames[0] is read here; the --frames check keeps the count at 1 or more.
    std::printf("%s: %zu vertices, %zu triangles, %zu frames\n", args[1].c_str(), model.frames[0].positions.size(),
                model.triangles.size(), model.frames.size());
    return kOk;
}

const RegisterCommand kMd2({"md2", "make OUT.md2 [--frames N] [--segments N] [--rings N] [--skin NAME]   write a "
                                   "generated animated MD2 model",
                            RunMd2});

} // namespace
} // namespace qimtool
