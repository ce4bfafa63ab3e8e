// CPU while a page stands still against CPU while a dissolve runs over it: a presentation of two
// pictures written here, played with the OpenGL device offscreen at the display's pace (frames
// sleep until their deadline), each state for the same number of frames. Prints CPU milliseconds
// per frame for both and their ratio (goal: at most 1.3).
// usage: transition_idle [FRAMES] [ROUNDS]

#include "platform/files/qim_fs.h"
#include "platform/window/qim_window_sdl.h"
#include "presentation/qim_application.h"
#include "presentation/qim_runtime.h"
#include "presentation/qim_scripted_episodes.h"
#include "presentation/qim_world.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 800, kHeight = 600;

void WriteText(const std::filesystem::path &path, const std::string &text) { std::ofstream(path) << text; }

// An uncompressed 32-bit TGA of one colour with a lighter band, so the dissolve mixes real pictures.
void WriteTga(const std::filesystem::path &path, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> bytes(18, 0);
    bytes[2] = 2;
    bytes[12] = kWidth & 0xFF;
    bytes[13] = kWidth >> 8;
    bytes[14] = kHeight & 0xFF;
    bytes[15] = kHeight >> 8;
    bytes[16] = 32;
    bytes[17] = 0x28; // top-left origin, 8 alpha bits
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t band = (x / 40 + y / 40) % 2 ? 40 : 0;
            bytes.insert(bytes.end(), {uint8_t(std::min(255, b + band)), uint8_t(std::min(255, g + band)),
                                       uint8_t(std::min(255, r + band)), 255});
        }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

std::string Page(const char *name, const char *picture, const char *keys)
{
    return std::string("scene ") + name + "\n{\n" + keys + " method mth_init\n {\n  code c\n  {\n   APP.SETBKG(" +
           picture + ")\n  }\n }\n}\n";
}

double CpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// CPU seconds of `frames` frames; window messages are dropped as qimtool render drops them.
double RunFrames(int frames)
{
    const double start = CpuSeconds();
    for (int i = 0; i < frames; ++i) {
        qim::platform::WindowMessage message;
        while (qim::platform::PeekMessage(message)) {
        }
        RunFrame();
    }
    return CpuSeconds() - start;
}

} // namespace

int main(int argc, char **argv)
{
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 120;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qim_transition_idle_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "scripts");
    std::filesystem::create_directories(dir / "images");
    WriteTga(dir / "images" / "still.tga", 200, 40, 40);
    WriteTga(dir / "images" / "next.tga", 40, 40, 200);
    WriteText(dir / "scripts" / "show.app",
              "application show\n{\n name = IdleBench\n width = 800\n height = 600\n episodestart = main\n"
              " episode main\n {\n  import = main.epi\n }\n}\n");
    WriteText(dir / "scripts" / "main.epi", "episode main\n{\n scenestart = still\n scene still\n {\n  import = still.scn\n }\n"
                                            " scene next\n {\n  import = next.scn\n }\n}\n");
    WriteText(dir / "scripts" / "still.scn", Page("still", "still.tga", ""));
    // As long a dissolve as a script may ask for, so every measured frame is inside it.
    WriteText(dir / "scripts" / "next.scn", Page("next", "next.tga", " transition = dissolve 60\n"));
    WriteText(dir / "IdleBench.ini", "");
    std::filesystem::current_path(dir);

    int status = 0;
    {
        CScriptedEpisodes episodes;
        episodes.CreateMissing("scripts/show.app");
        const char *const switches[] = {"-window"};
        if (!StartApplication(1, switches, "show.app", kWidth, kHeight, 32)) {
            std::fprintf(stderr, "transition_idle: the presentation did not start\n");
            status = 1;
        } else {
            std::vector<double> still, dissolve;
            RunFrames(30); // the first frames build shaders and upload the picture
            for (int round = 0; round < rounds && status == 0; ++round) {
                RequestScene("still");
                RunFrames(5);
                still.push_back(RunFrames(frames) / frames);
                RequestScene("next");
                RunFrames(1);
                if (!GetWorld()->GetTransition().IsActive()) {
                    std::fprintf(stderr, "transition_idle: the dissolve did not start\n");
                    status = 1;
                    break;
                }
                dissolve.push_back(RunFrames(frames) / frames);
                if (!GetWorld()->GetTransition().IsActive()) {
                    std::fprintf(stderr, "transition_idle: the dissolve ended before the frames were measured\n");
                    status = 1;
                }
            }
            if (status == 0) {
                std::sort(still.begin(), still.end());
                std::sort(dissolve.begin(), dissolve.end());
                const double a = still[still.size() / 2] * 1000.0, b = dissolve[dissolve.size() / 2] * 1000.0;
                std::printf("%-38s %10.3f %10.3f %7.2f  %s\n", "dissolve CPU ms/frame vs still page", b, a, b / a,
                            "still page (goal <= 1.3)");
            }
        }
        Shutdown();
    }
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(dir);
    return status;
}
