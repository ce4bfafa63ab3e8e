#pragma once
// Test media made at test time by the ffmpeg command from its own generators (never committed).

#include <cstdint>
#include <string>
#include <vector>

// Runs `ffmpeg -hide_banner -loglevel error -y ARGS...` without a shell; true when it exits with 0.
bool RunFfmpeg(const std::vector<std::string> &args);

// A sine of `hz` lasting `seconds` at `rate` Hz (ffmpeg's sine source, one channel unless `channels`
// says otherwise), encoded with `codec` (encoder arguments, e.g. {"-c:a", "flac"}) into `path`.
bool MakeToneFile(const std::string &path, double hz, double seconds, uint32_t rate, const std::vector<std::string> &codec,
                  int channels = 1);

// The same sine as raw signed 16-bit samples (the reference of what a file should play).
std::vector<int16_t> ToneSamples(double hz, double seconds, uint32_t rate, const std::string &scratch);

// Root mean square of every `stride`-th sample from `offset`, in decibels of full scale.
double LevelDb(const std::vector<int16_t> &samples, size_t offset = 0, size_t stride = 1);
// Largest difference between neighbouring samples of one channel.
int LargestStep(const std::vector<int16_t> &samples, size_t offset = 0, size_t stride = 1);
