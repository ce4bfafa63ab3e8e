// Loads generated LightWave objects with our reader and with Assimp (no post-processing), and a
// generated scene script with our parser against `wc -l` reading the same file (a process of its
// own); prints the median CPU times, and the script load's peak memory against the file's size.
// usage: peers_loads SCRIPT.scn [FILE.lwo LABEL]... [--runs N]
// With QIM_BENCH_OURS_ONLY set, only our loads run (for profiling).
#include "foundation/qim_script.h"
#include "geometry/qim_ibuffer.h"
#include "geometry/qim_meshframe.h"
#include "geometry/qim_subset.h"
#include "geometry/qim_vbuffer.h"
#include "importers/lightwave/qim_lwo_build.h"
#include "world3d/qim_animframes.h"

#include "peers_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifdef QIM_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

extern char **environ;

namespace {

// Kilobytes of a field of /proc/self/status ("VmHWM", "VmRSS").
long StatusKb(const char *field)
{
    std::FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long kb = 0;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, length) == 0 && line[length] == ':')
            kb = std::atol(line + length + 1);
    std::fclose(status);
    return kb;
}

// Runs `wc -l FILE` with its output thrown away; the CPU milliseconds it took, -1 when it failed.
double RunWc(const std::string &file)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char wc[] = "wc", lines[] = "-l";
    std::string path = file;
    char *argv[] = {wc, lines, path.data(), nullptr};
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, "wc", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage {};
    if (failed || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

size_t CountScript(const std::string &file)
{
    std::unique_ptr<CEntityList> list(LoadScriptFile(file.c_str()));
    return size_t(list->GetCount());
}

// CPU milliseconds of loading the script, its release left out (wc -l keeps nothing to release).
double TimeScriptLoad(const std::string &file, size_t &entities)
{
    const double start = peers::CpuMs();
    std::unique_ptr<CEntityList> list(LoadScriptFile(file.c_str()));
    const double time = peers::CpuMs() - start;
    entities = size_t(list->GetCount());
    return time;
}

size_t OurLwoTriangles(const std::string &file)
{
    std::unique_ptr<CAnimFrames> frames = LoadLWO(nullptr, CString(file.c_str()), nullptr);
    if (frames->GetFramesCount() == 0)
        return 0;
    const CMeshFrame *frame = frames->GetFrame(0);
    size_t n = 0;
    for (int s = 0; s < frame->GetSubsetsCount(); ++s)
        n += size_t(frame->GetSubset(s)->GetVertexBuffer()->GetVertexCount() / 3);
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    int runs = 5;
    if (args.size() >= 2 && args[args.size() - 2] == "--runs") {
        runs = std::max(1, std::atoi(args.back().c_str()));
        args.resize(args.size() - 2);
    }
    if (args.empty() || args.size() % 2 == 0) {
        std::fputs("usage: peers_loads SCRIPT.scn [FILE.lwo LABEL]... [--runs N]\n", stderr);
        return 2;
    }
    const std::string script = args[0];

    // Memory first, while the process has loaded nothing else.
    const long before = StatusKb("VmRSS");
    size_t entities = CountScript(script);
    const long peak = StatusKb("VmHWM");
    struct stat info {};
    if (entities == 0 || stat(script.c_str(), &info) != 0) {
        std::fprintf(stderr, "peers_loads: %s gave no entities\n", script.c_str());
        return 1;
    }
    const double fileMiB = double(info.st_size) / (1024.0 * 1024.0);
    const double grownMiB = double(peak - before) / 1024.0;
    std::printf("%-38s %10.1f %10.1f %7.2f  %s\n", "script load peak memory (MiB)", grownMiB, fileMiB,
                grownMiB / fileMiB, "file size");
    std::vector<double> ours, wc;
    for (int run = 0; run < runs; ++run) {
        ours.push_back(TimeScriptLoad(script, entities));
        wc.push_back(RunWc(script));
    }
    if (peers::MedianOf(wc) < 0)
        peers::Skip("script load (ms)", "wc -l");
    else
        peers::Row("script load (ms)", peers::MedianOf(ours), "wc -l", peers::MedianOf(wc));

    for (size_t i = 1; i + 1 < args.size(); i += 2) {
        const std::string &file = args[i];
        const std::string measure = "lwo load " + args[i + 1] + " (ms)";
        const size_t triangles = OurLwoTriangles(file);
        if (triangles == 0) {
            std::fprintf(stderr, "peers_loads: %s gave no triangles\n", file.c_str());
            return 1;
        }
        if (std::getenv("QIM_BENCH_OURS_ONLY")) {
            std::vector<double> times;
            size_t check = 0;
            for (int run = 0; run < runs; ++run)
                times.push_back(peers::TimeOnce([&] { return OurLwoTriangles(file); }, check));
            std::printf("%-38s %10.1f\n", measure.c_str(), peers::MedianOf(times));
            continue;
        }
#ifdef QIM_HAVE_ASSIMP
        size_t peerCount = 0;
        const auto [ourTime, assimp] = peers::Compare(runs, [&] { return OurLwoTriangles(file); }, [&] {
            Assimp::Importer importer;
            const aiScene *scene = importer.ReadFile(file, 0);
            size_t n = 0;
            for (unsigned m = 0; scene && m < scene->mNumMeshes; ++m)
                n += scene->mMeshes[m]->mNumFaces;
            return n;
        }, peerCount);
        peers::Row(measure.c_str(), ourTime, "Assimp", assimp);
        if (peerCount != triangles)
            std::printf("  (Assimp read %zu triangles, ours %zu)\n", peerCount, triangles);
#else
        peers::Skip(measure.c_str(), "Assimp");
#endif
    }
    return 0;
}
