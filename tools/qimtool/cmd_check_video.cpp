// Video clips of a presentation put to the engine's own player.
#include "check.h"

#include "platform/media/qim_video_decoder.h"
#include "platform/media/qim_video_input.h"

namespace qimtool::check {

std::string VideoProblem(const std::string &path)
{
    std::unique_ptr<qim::platform::CVideoInput> input = qim::platform::CVideoInput::Open(path);
    if (!input)
        return "cannot be read";
    std::string error;
    if (!qim::platform::CVideoDecoder::Open(std::move(input), 1, error))
        return "the video player refuses it (" + error + ")";
    return std::string();
}

} // namespace qimtool::check
