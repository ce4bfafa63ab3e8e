/*
 * Produces reference audio by running the ffmpeg program, and measures sample data for the media
 * tests. RunFfmpeg spawns the process directly with a fixed quiet, non-interactive, overwriting
 * prefix and waits for it to finish. MakeToneFile and ToneSamples both pass it the same sine
 * generator description, so an encoded file and the raw reference describe one signal. LevelDb and
 * LargestStep read one channel of interleaved samples through offset and stride.
 */
#include "media_test_support.h"

#include "test_support.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

bool RunFfmpeg(const std::vector<std::string> &args)
{
    // -nostdin keeps ffmpeg from reading the test's standard input; -y lets it overwrite an
    // existing output.
    std::vector<std::string> all = {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char *> argv;
    // argv points into the strings of `all`, which must stay alive until the spawn has happened.
    for (std::string &arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp searches PATH; a missing ffmpeg yields false either here or through a nonzero
    // exit status.
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    // A process ended by a signal fails as well as one exiting nonzero.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {

std::string SineSource(double hz, double seconds, uint32_t rate)
{
    char text[128];
    // %g keeps whole numbers short, e.g. 440 Hz for 0.5 s at 22050 gives
    // "sine=frequency=440:sample_rate=22050:duration=0.5".
    std::snprintf(text, sizeof text, "sine=frequency=%g:sample_rate=%u:duration=%g", hz, rate, seconds);
    return text;
}

} // namespace

bool MakeToneFile(const std::string &path, double hz, double seconds, uint32_t rate, const std::vector<std::string> &codec,
                  int channels)
{
    std::vector<std::string> args = {"-f", "lavfi", "-i", SineSource(hz, seconds, rate), "-ac", std::to_string(channels)};
    args.insert(args.end(), codec.begin(), codec.end());
    args.push_back(path);
    return RunFfmpeg(args);
}

std::vector<int16_t> ToneSamples(double hz, double seconds, uint32_t rate, const std::string &scratch)
{
    // Raw 16-bit little-endian output goes to the scratch file; an empty result means ffmpeg
    // failed.
    if (!RunFfmpeg({"-f", "lavfi", "-i", SineSource(hz, seconds, rate), "-f", "s16le", "-c:a", "pcm_s16le", scratch}))
        return {};
    const std::string bytes = ReadFile(scratch);
    std::vector<int16_t> out(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = int16_t(uint16_t(uint8_t(bytes[2 * i]) | (uint8_t(bytes[2 * i + 1]) << 8)));
    return out;
}

double LevelDb(const std::vector<int16_t> &samples, size_t offset, size_t stride)
{
    double sum = 0;
    size_t count = 0;
    for (size_t i = offset; i < samples.size(); i += stride) {
        sum += double(samples[i]) * samples[i];
        ++count;
    }
    // -200 dB stands for silence or an empty selection and avoids log10(0).
    if (count == 0 || sum == 0)
        return -200.0;
    // Full scale is 32768, so a full-scale sine with RMS 32767/sqrt(2) gives about -3 dB.
    return 20.0 * std::log10(std::sqrt(sum / double(count)) / 32768.0);
}

int LargestStep(const std::vector<int16_t> &samples, size_t offset, size_t stride)
{
    int largest = 0;
    // Starting one stride in makes each step compare two samples of the same channel; with fewer
    // than two such samples the result is 0.
    for (size_t i = offset + stride; i < samples.size(); i += stride)
        largest = std::max(largest, std::abs(int(samples[i]) - int(samples[i - stride])));
    return largest;
}
