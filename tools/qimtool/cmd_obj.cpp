// qimtool obj make OUT.obj [options]: writes a generated sphere as Wavefront OBJ with its material
// library beside it (OUT.mtl), for tests, benchmarks and sample data.
#include "qimtool.h"

#include "authoring/qim_obj_writer.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qimtool {
namespace {

const char kUsageLine[] = "usage: qimtool obj make OUT.obj [--size S] [--segments N] [--color|--colour R,G,B] [--image FILE]\n";

// Takes "make", the output path and then option/value pairs. On any bad option it prints the usage
// and returns kUsage without writing anything.
int RunObj(const std::vector<std::string> &args)
{
    if (args.size() < 2 || args[0] != "make") {
        std::fputs(kUsageLine, stderr);
        return kUsage;
    }
    float size = 2.0f;
    int segments = 24;
    float rgb[3] = {1, 1, 1};
    std::string image;
    // Options start at index 2, because index 0 is "make" and index 1 is the OBJ path.
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string &option = args[i];
        const bool hasValue = i + 1 < args.size();
        float number = 0;
        if (option == "--size" && hasValue && ParseFloat(args[i + 1], number) && number > 0) {
            size = number;
            ++i;
        } else if (option == "--segments" && hasValue && ParseFloat(args[i + 1], number) && number >= 3 &&
                   number <= 4096) {
            // The count is read as a float and then truncated, so "--segments 5.7" gives 5. The
            // range check keeps it from 3 to 4096.
            segments = int(number);
            ++i;
        } else if (IsColorOption(option) && hasValue && ParseColor(args[i + 1], rgb)) {
            ++i;
        } else if (option == "--image" && hasValue) {
            image = args[++i];
        } else {
            // Reached for an unknown option, a missing value, or a value that fails its check,
            // such as "--size 0".
            ComplainOption(option, hasValue, hasValue ? args[i + 1] : std::string(),
                           {"--size", "--segments", "--color", "--colour", "--image"});
            std::fputs(kUsageLine, stderr);
            return kUsage;
        }
    }
    // The sphere is given a radius, so the default size of 2 gives a radius of 1.
    const CObjMeshDescription mesh = MakeObjSphere(size / 2, segments, rgb, image);
    if (!SaveObj(mesh, args[1])) {
        CannotWrite(args[1]);
        return kFileError;
    }
    std::printf("%s: %zu points, %zu triangles, %zu materials\n", args[1].c_str(), mesh.positions.size(),
                mesh.faces.size(), mesh.materials.size());
    return kOk;
}

const RegisterCommand kObj({"obj", "make OUT.obj [--size S] [--segments N] [--color|--colour R,G,B] [--image FILE]   write a "
                                   "generated sphere as OBJ with its material library",
                            RunObj});

} // namespace
} // namespace qimtool
