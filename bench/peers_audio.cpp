// Decoding and resampling a 3-minute Ogg Vorbis file (made here by the ffmpeg command) with our
// decoder against `ffmpeg -i FILE -f s16le -ar RATE -` of the same file, in CPU milliseconds; and
// the share of one core that streaming the same file as music takes while it plays.
// usage: peers_audio SCRATCH_DIR [RUNS]
#include "frame/qim_mmdevices.h"
#include "objects2d/qim_music.h"
#include "objects2d/qim_music_source.h"
#include "peers_table.h"
#include "platform/audio/qim_audio.h"
#include "platform/media/qim_audio_decoder.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// Runs a command (no shell) with its standard output thrown away; its CPU milliseconds, or -1.
double ChildCpuMs(std::vector<std::string> args)
{
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    auto ms = [](const timeval &t) { return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Our decoder, the whole file at `rate` Hz stereo; the frames it gave.
size_t DecodeAll(const std::string &path, uint32_t rate)
{
    auto decoder = qim::platform::CAudioDecoder::OpenFile(path, nullptr);
    if (!decoder || !decoder->SetOutput(rate, 2))
        return 0;
    std::vector<int16_t> block(2 * 8192);
    size_t total = 0;
    for (size_t got; (got = decoder->Read(block.data(), 8192)) > 0;)
        total += got;
    return total;
}

double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1.0e6;
}

// Plays the file as music on an offline mixer at `rate` Hz: the refills' and the mixing's CPU
// milliseconds per second of music.
std::pair<double, double> StreamingCost(const std::string &path, uint32_t rate, double seconds)
{
    SetSoundDevice(qim::platform::CAudioDevice::CreateOffline(rate, 16));
    auto decoder = qim::platform::CAudioDecoder::OpenFile(path, nullptr);
    if (!decoder || !decoder->SetOutput(rate, 2))
        return {-1, -1};
    CMusic music(nullptr, qim::platform::MakePcmFormat(2, rate, 16));
    music.SetSource(std::make_unique<CDecodedMusicSource>(std::move(decoder)));
    music.SetTimerEnabled(false);
    music.Play();
    std::vector<uint8_t> out(size_t(rate / 10) * 4);
    double refill = 0, mix = 0;
    const int tenths = int(seconds * 10);
    for (int i = 0; i < tenths; ++i) {
        double start = ThreadCpuMs();
        GetSoundDevice()->Render(out.data(), uint32_t(out.size()));
        mix += ThreadCpuMs() - start;
        if (i % 2 == 1) {
            start = ThreadCpuMs();
            music.Refill();
            refill += ThreadCpuMs() - start;
        }
    }
    music.StopQuiet();
    SetSoundDevice(nullptr);
    return {refill / seconds, mix / seconds};
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fputs("usage: peers_audio SCRATCH_DIR [RUNS]\n", stderr);
        return 2;
    }
    const std::string dir = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::string ogg = dir + "/music180.ogg";
    if (access(ogg.c_str(), R_OK) != 0) {
        // Three minutes of something like music: a chord over pink noise, stereo, 44.1 kHz.
        const double made = ChildCpuMs({"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                        "aevalsrc=0.2*sin(2*PI*220*t)+0.15*sin(2*PI*277*t)+0.1*sin(2*PI*330*t*(1+0.01*sin(t))):s=44100:d=180",
                                        "-f", "lavfi", "-i", "anoisesrc=c=pink:a=0.05:r=44100:d=180", "-filter_complex",
                                        "amix=inputs=2,pan=stereo|c0=c0|c1=0.8*c0", "-c:a", "libvorbis", "-q:a", "5", ogg});
        if (made < 0) {
            std::puts("audio rows: the ffmpeg command could not make the Ogg Vorbis file: skipped");
            return 0;
        }
    }
    peers::Header();
    for (uint32_t rate : {22050u, 44100u, 48000u}) {
        std::vector<double> ours, theirs;
        size_t frames = 0;
        for (int i = 0; i < runs; ++i) {
            ours.push_back(peers::TimeOnce([&] { return DecodeAll(ogg, rate); }, frames));
            theirs.push_back(ChildCpuMs({"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-i", ogg, "-f", "s16le",
                                         "-ar", std::to_string(rate), "-"}));
        }
        if (frames == 0 || *std::min_element(theirs.begin(), theirs.end()) < 0) {
            std::printf("Ogg Vorbis 3 min -> %u Hz: failed\n", rate);
            continue;
        }
        char measure[64];
        std::snprintf(measure, sizeof measure, "Ogg Vorbis 3 min -> %u Hz (CPU ms)", rate);
        peers::Row(measure, peers::MedianOf(ours), "ffmpeg command", peers::MedianOf(theirs));
    }
    for (uint32_t rate : {22050u, 44100u}) {
        std::vector<double> refill, mix;
        for (int i = 0; i < std::min(runs, 3); ++i) {
            const auto cost = StreamingCost(ogg, rate, 60.0);
            refill.push_back(cost.first);
            mix.push_back(cost.second);
        }
        std::printf("streaming at %5u Hz: refill %.2f %% of one core, mixing %.2f %%\n", rate,
                    peers::MedianOf(refill) / 10.0, peers::MedianOf(mix) / 10.0);
    }
    return 0;
}
