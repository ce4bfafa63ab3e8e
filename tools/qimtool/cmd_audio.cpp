// qimtool info and dump of sound files of any format the decoder reads (Ogg Vorbis, Opus, FLAC, MP3,
// WAV, ...): format, codec, rate, channels and duration, as the engine's decoder sees them.
#include "qimtool.h"

#include "platform/media/qim_audio_decoder.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace qimtool {

// The decoder's description of a file as "Key = value" lines (qimtool dump of WAV files adds them).
bool DumpDecodedAudio(const std::string &path)
{
    std::string error;
    std::unique_ptr<qim::platform::CAudioDecoder> decoder = qim::platform::CAudioDecoder::OpenFile(path, &error);
    if (!decoder) {
        std::printf("Decoder = refuses it (%s)\n", error.c_str());
        return false;
    }
    const qim::platform::AudioStreamInfo &info = decoder->GetInfo();
    std::printf("Format = %s (%s)\n", info.format.c_str(), info.formatTitle.c_str());
    std::printf("Codec = %s\n", info.codec.c_str());
    std::printf("Rate = %u\n", info.rate);
    std::printf("Channels = %u\n", info.channels);
    if (info.seconds >= 0)
        std::printf("Duration = %.3f\n", info.seconds);
    else
        std::printf("Duration = unknown\n");
    return true;
}

namespace {

bool IsWaveName(const std::string &path, const std::string &head)
{
    return Extension(path) == "wav" || head.compare(0, 4, "RIFF") == 0;
}

// Looks like sound (a container's tag or a sound file's extension): the other readers' files never
// reach FFmpeg's guessing.
bool LooksLikeAudio(const std::string &path, const std::string &head)
{
    // Matroska, WebM and MP4 containers are claimed only by a sound file's extension: the same
    // containers hold videos, which "info" describes as videos.
    static const char *const kTags[] = {"OggS", "fLaC", "ID3", "RF64", "caff", "wvpk", "MAC ", "#!AMR", ".snd"};
    static const char *const kExtensions[] = {"wav", "ogg", "oga", "opus", "flac", "mp3", "mp2", "m4a", "aac", "mka",
                                              "wma", "aif", "aiff", "au", "caf", "wv", "ape", "amr", "ac3", "spx"};
    bool looks = head.size() >= 2 && uint8_t(head[0]) == 0xFF && (uint8_t(head[1]) & 0xE0) == 0xE0; // MPEG audio frame
    // Other formats share the IFF and RIFF containers (LightWave objects, AVI): only their sound kinds.
    looks = looks || (head.size() >= 12 && head.compare(0, 4, "FORM") == 0 &&
                      (head.compare(8, 4, "AIFF") == 0 || head.compare(8, 4, "AIFC") == 0));
    looks = looks || (head.size() >= 12 && head.compare(0, 4, "RIFF") == 0 && head.compare(8, 4, "WAVE") == 0);
    for (const char *tag : kTags)
        looks = looks || head.compare(0, std::strlen(tag), tag) == 0;
    for (const char *extension : kExtensions)
        looks = looks || Extension(path) == extension;
    return looks;
}

// WAV files keep their header dump (which ends with these lines); other audio files get these alone.
bool IsOtherAudio(const std::string &path, const std::string &head) { return !IsWaveName(path, head) && LooksLikeAudio(path, head); }

int DumpAudio(const std::string &path, const std::vector<std::string> &options)
{
    if (!options.empty()) {
        std::fputs("qimtool: the audio dump takes no options\n", stderr);
        return kUsage;
    }
    return DumpDecodedAudio(path) ? kOk : kFileError;
}

bool IsAudio(const std::string &path, const std::string &head) { return IsWaveName(path, head) || LooksLikeAudio(path, head); }

int WriteAudioInfo(const std::string &path)
{
    std::string error;
    std::unique_ptr<qim::platform::CAudioDecoder> decoder = qim::platform::CAudioDecoder::OpenFile(path, &error);
    if (!decoder) {
        std::fprintf(stderr, "qimtool: %s: the sound decoder refuses it (%s)\n", path.c_str(), error.c_str());
        return kFileError;
    }
    const qim::platform::AudioStreamInfo &info = decoder->GetInfo();
    std::string seconds = "null";
    if (info.seconds >= 0) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", info.seconds);
        seconds = text;
    }
    std::printf("{\"kind\": \"audio\", \"format\": %s, \"codec\": %s, \"rate\": %u, \"channels\": %u, \"seconds\": %s}\n",
                JsonString(info.format).c_str(), JsonString(info.codec).c_str(), info.rate, info.channels, seconds.c_str());
    return kOk;
}

const RegisterDumper kAudioDumper({"audio", IsOtherAudio, DumpAudio});
const RegisterInfoWriter kAudioInfo({"audio", IsAudio, WriteAudioInfo});

} // namespace
} // namespace qimtool
