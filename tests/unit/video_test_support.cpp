/*
 * Generates small WebM clips for the tests by spawning ffmpeg with its lavfi generators, and reads
 * colours back out of decoded BGRA pictures. TestClip keeps one scratch directory for the process
 * and caches each name's outcome, so each clip is made at most once. Make turns each known name
 * into one fixed ffmpeg command line and RunProgram runs it. A clip counts as made only when
 * ffmpeg exits with status 0.
 */
#include "video_test_support.h"

#include "test_support.h"

#include <map>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

// Passed to posix_spawnp so the child inherits this process's environment.
extern char **environ;

bool RunProgram(const std::string &program, const std::initializer_list<std::string> &args)
{
    // The copies keep the argument strings alive and writable while argv points into them; the
    // program name becomes argv[0].
    std::vector<std::string> owned = {program};
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &arg : owned)
        argv.push_back(arg.data());
    // posix_spawnp needs argv to end with a null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    // A non-zero result means the child never started, for instance when the program is not found
    // on PATH.
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    // A child killed by a signal, or one exiting with any non-zero status, counts as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {

bool Make(const std::string &name, const std::string &out)
{
    const std::string quiet = "-loglevel";
    if (name == "colours.webm")
        return RunProgram("ffmpeg", {quiet, "error", "-y", "-f", "lavfi", "-i",
                                     "color=c=red:s=64x48:r=10:d=1[a];color=c=lime:s=64x48:r=10:d=1[b];"
                                     "color=c=blue:s=64x48:r=10:d=1[c];[a][b][c]concat=n=3[out0]",
                                     "-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-pix_fmt",
                                     "yuv420p", out});
    if (name == "sine.webm")
        return RunProgram("ffmpeg", {quiet, "error", "-y", "-f", "lavfi", "-i", "testsrc=s=32x24:r=10:d=1", "-f",
                                     "lavfi", "-i", "sine=f=440:r=48000:d=1", "-c:v", "libvpx", "-deadline",
                                     "realtime", "-c:a", "libopus", "-shortest", out});
    if (name == "flashes.webm")
        return RunProgram("ffmpeg",
                          {quiet, "error", "-y", "-f", "lavfi", "-i",
                           "color=c=black:s=32x24:r=25:d=20,drawbox=c=white:t=fill:enable='lt(mod(t,1),0.08)'", "-f",
                           "lavfi", "-i", "sine=f=1000:r=48000:d=20,volume=volume=0:enable='gte(mod(t,1),0.08)'",
                           "-c:v", "libvpx", "-deadline", "realtime", "-cpu-used", "8", "-c:a", "libopus", out});
    if (name == "tone.webm")
        return RunProgram("ffmpeg", {quiet, "error", "-y", "-f", "lavfi", "-i", "testsrc=s=32x24:r=10:d=0.5", "-f",
                                     "lavfi", "-i", "sine=f=440:r=44100:d=0.5", "-c:v", "libvpx", "-deadline",
                                     "realtime", "-c:a", "libvorbis", out});
    if (name == "silent.webm")
        return RunProgram("ffmpeg", {quiet, "error", "-y", "-f", "lavfi", "-i", "smptebars=s=32x24:r=10:d=0.5", "-c:v",
                                     "libvpx", "-deadline", "realtime", out});
    // Unknown names make nothing, so TestClip caches and returns an empty path for them.
    return false;
}

} // namespace

std::string TestClip(const std::string &name)
{
    // Created on the first call and kept until the process exits, so every generated clip stays
    // readable for the whole run.
    static std::unique_ptr<TempDir> dir = std::make_unique<TempDir>();
    static std::map<std::string, std::string> made;
    if (auto found = made.find(name); found != made.end())
        return found->second;
    const std::string path = dir->Path(name);
    // A failure is cached as an empty path too, so a missing ffmpeg is not retried for every test.
    const std::string result = Make(name, path) ? path : std::string();
    made[name] = result;
    return result;
}

Rgb PixelAt(const uint8_t *bgra, int width, int x, int y)
{
    // Rows are packed at 4 bytes per pixel with no padding: x=2, y=1 in a 64-wide picture gives
    // (64 + 2) * 4 = 264. Working in size_t keeps large offsets from overflowing int.
    const uint8_t *p = bgra + (size_t(y) * size_t(width) + size_t(x)) * 4;
    // Bytes are stored B, G, R, A, so red is byte 2 and alpha is dropped.
    return {p[2], p[1], p[0]};
}
