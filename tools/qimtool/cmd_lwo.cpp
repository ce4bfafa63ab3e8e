// qimtool lwo box|sphere|torus OUT.lwo [options]: writes a generated mesh as an LWO2 file.
#include "qimtool.h"

#include "authoring/qim_lwo_shapes.h"
#include "authoring/qim_lwo_writer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qimtool {
namespace {

const char kUsageLine[] = "usage: qimtool lwo box|sphere|torus OUT.lwo [--size S] [--segments N] [--color|--colour R,G,B] "
                          "[--image FILE] [--surface NAME] [--double-sided]\n";

// args[0] is the shape, args[1] the output path and options start at index 2. All options are
// checked before the shape, so a bad option is reported ahead of an unknown shape.
int RunLwo(const std::vector<std::string> &args)
{
    if (args.size() < 2) {
        std::fputs(kUsageLine, stderr);
        return kUsage;
    }
    const std::string &shape = args[0];
    float size = 2.0f;
    int segments = 24;
    float rgb[3] = {1, 1, 1};
    std::string image, surface;
    bool doubleSided = false;
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string &option = args[i];
        const bool hasValue = i + 1 < args.size();
        float number = 0;
        // An option whose value is missing or fails its check falls through to the final branch
        // and stops the run. Each ++i skips the value that was used.
        if (option == "--size" && hasValue && ParseFloat(args[i + 1], number) && number > 0) {
            size = number;
            ++i;
        } else if (option == "--segments" && hasValue && ParseFloat(args[i + 1], number) && number >= 3 && number <= 512) {
            // The count is parsed as a float, range-checked and then truncated: "3.7" gives 3, and
            // "512.5" is refused because the check comes first.
            segments = static_cast<int>(number);
            ++i;
        } else if (IsColorOption(option) && hasValue && ParseColor(args[i + 1], rgb)) {
            ++i;
        } else if (option == "--image" && hasValue) {
            image = args[++i];
        } else if (option == "--surface" && hasValue) {
            surface = args[++i];
        } else if (option == "--double-sided") {
            doubleSided = true;
        } else {
            ComplainOption(option, hasValue, hasValue ? args[i + 1] : std::string(),
                           {"--size", "--segments", "--color", "--colour", "--image", "--surface"});
            std::fputs(kUsageLine, stderr);
            return kUsage;
        }
    }
    CLwoMeshDescription mesh;
    if (shape == "box") {
        mesh = MakeLwoBox(size, surface.empty() ? "Box" : surface.c_str());
    } else if (shape == "sphere") {
        // The size is the diameter, so the default of 2 gives radius 1.
        mesh = MakeLwoSphere(size / 2, segments, surface.empty() ? "Sphere" : surface.c_str());
    } else if (shape == "torus") {
        // Size 2 gives radii 0.7 and 0.3. The second count is half the segments but at least 3: 24
        // gives 12, and 5 gives 3.
        mesh = MakeLwoTorus(size * 0.35f, size * 0.15f, segments, std::max(segments / 2, 3),
                            surface.empty() ? "Torus" : surface.c_str());
    } else {
        std::fprintf(stderr, "qimtool: unknown shape '%s'\n", shape.c_str());
        std::fputs(kUsageLine, stderr);
        return kUsage;
    }
    // Colour, image and sidedness go only on the first surface the shape generator made.
    CLwoMeshSurface &s = mesh.surfaces[0];
    s.red = rgb[0];
    s.green = rgb[1];
    s.blue = rgb[2];
    s.image = image.c_str();
    s.doubleSided = doubleSided;

    // The whole file is built in memory first. The summary is printed only after the write
    // succeeds.
    const std::string bytes = WriteLwo2Mesh(mesh);
    if (!WriteWholeFile(args[1], bytes.data(), bytes.size()))
        return kFileError;
    // Every polygon is reported as a triangle.
    std::printf("%s: %zu points, %zu triangles\n", args[1].c_str(), mesh.points.size(), mesh.polygons.size());
    return kOk;
}

const RegisterCommand kLwo({"lwo", "box|sphere|torus OUT.lwo [--size S] [--segments N] [--color|--colour R,G,B] [--image FILE] "
                                   "[--surface NAME] [--double-sided]   write a generated LWO2 mesh",
                            RunLwo});

} // namespace
} // namespace qimtool
