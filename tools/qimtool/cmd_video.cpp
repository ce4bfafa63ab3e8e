// qimtool info for video clips: container, codecs, size, rate and duration as the player reads them.
#include "qimtool.h"

#include "platform/media/qim_video_decoder.h"
#include "platform/media/qim_video_input.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace qimtool {
namespace {

// The text after the last dot is lowered before matching, so "CLIP.MP4" matches "mp4". A path with
// no dot never matches.
bool HasVideoExtension(const std::string &path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string extension = path.substr(dot + 1);
    // Each character passes through unsigned char because std::tolower is undefined for negative
    // values other than EOF.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const char *known : {"webm", "mkv", "mp4", "m4v", "mov", "ogv", "avi", "nut"})
        if (extension == known)
            return true;
    return false;
}

// Matroska/WebM (EBML), MP4/QuickTime ("ftyp"), or a known extension.
bool IsVideoFile(const std::string &path, const std::string &head)
{
    // Bytes are compared as unsigned char so the test does not depend on whether char is signed.
    // The head checks come before the extension, so a matching head is taken whatever the file is
    // named.
    if (head.size() >= 4 && static_cast<unsigned char>(head[0]) == 0x1A && static_cast<unsigned char>(head[1]) == 0x45 &&
        static_cast<unsigned char>(head[2]) == 0xDF && static_cast<unsigned char>(head[3]) == 0xA3)
        return true;
    // This compares four bytes starting at offset 4, which is why at least eight bytes are
    // required.
    if (head.size() >= 8 && head.compare(4, 4, "ftyp") == 0)
        return true;
    return HasVideoExtension(path);
}

// An empty name prints as JSON null rather than an empty string.
std::string Optional(const std::string &text) { return text.empty() ? "null" : JsonString(text); }

int WriteVideoInfo(const std::string &path)
{
    std::string error;
    std::unique_ptr<qim::platform::CVideoDecoder> decoder =
        qim::platform::CVideoDecoder::Open(qim::platform::CVideoInput::Open(path), 1, error);
    // Only the decoder is checked. Whatever message Open left in error is printed with the path.
    if (!decoder) {
        std::fprintf(stderr, "qimtool: %s: %s\n", path.c_str(), error.c_str());
        return kFileError;
    }
    const qim::platform::VideoInfo &info = decoder->GetInfo();
    // Rate and duration print with three decimals. The container is always a JSON string, while
    // either codec may be null.
    std::printf("{\"kind\": \"video\", \"container\": %s, \"video_codec\": %s, \"audio_codec\": %s, \"width\": %d, "
                "\"height\": %d, \"frame_rate\": %.3f, \"duration\": %.3f, \"audio_rate\": %d, \"audio_channels\": %d}\n",
                JsonString(info.container).c_str(), Optional(info.videoCodec).c_str(), Optional(info.audioCodec).c_str(),
                info.width, info.height, info.frameRate, info.duration, info.audioRate, info.audioChannels);
    return kOk;
}

const RegisterInfoWriter kVideoInfo({"video", IsVideoFile, WriteVideoInfo});

} // namespace
} // namespace qimtool
