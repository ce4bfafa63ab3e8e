// Any bytes as a video clip, through our demuxing I/O: opening, decoding a bounded number of
// packets into small pictures and sound, rewinding and decoding again.
#include "platform/media/qim_video_decoder.h"
#include "platform/media/qim_video_input.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

class CSink : public qim::platform::CVideoSink {
public:
    explicit CSink(size_t bytes) : picture_(bytes) {}
    uint8_t *BeginPicture(double) override { return picture_.data(); }
    void EndPicture(bool) override {}
    void Samples(const int16_t *stereo, int frames) override
    {
        // Every sample handed out must be readable.
        for (int i = 0; i < frames * 2; ++i)
            sum_ += stereo[i];
    }

private:
    std::vector<uint8_t> picture_;
    int64_t sum_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    std::FILE *file = fmemopen(const_cast<uint8_t *>(data), size, "rb");
    if (!file)
        return 0;
    std::string error;
    auto decoder = qim::platform::CVideoDecoder::Open(
        qim::platform::CVideoInput::FromFile(qim::platform::FilePtr(file)), 1, error);
    if (!decoder)
        return 0;
    // Small pictures keep the run fast whatever size the file claims.
    decoder->SetOutputSize(16, 16);
    CSink sink(16 * 16 * 4);
    for (int pass = 0; pass < 2; ++pass) {
        for (int packet = 0; packet < 200 && decoder->DecodeNext(sink); ++packet) {
        }
        if (!decoder->Rewind())
            break;
    }
    return 0;
}
