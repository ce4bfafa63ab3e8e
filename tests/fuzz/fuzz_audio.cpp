// Audio files of any bytes through the decoding path the engine uses, from memory through our I/O
// callbacks: probing, demuxing, decoding, converting to the mixer's format, and starting over.
#include "fuzz_support.h"
#include "platform/media/qim_audio_decoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string error;
    std::unique_ptr<qim::platform::CAudioDecoder> decoder = qim::platform::CAudioDecoder::OpenMemory(data, size, &error);
    if (!decoder) {
        fuzz::Require(!error.empty());
        return 0;
    }
    const qim::platform::AudioStreamInfo &info = decoder->GetInfo();
    fuzz::Require(info.channels > 0 && info.rate > 0);
    if (!decoder->SetOutput(22050, 2))
        return 0;
    // A bounded amount of output: a few seconds, read in uneven pieces.
    std::vector<int16_t> out(2 * 4096);
    size_t total = 0;
    for (size_t piece = 1; total < 22050 * 8; piece = piece * 3 % 4093 + 1) {
        const size_t got = decoder->Read(out.data(), piece);
        fuzz::Require(got <= piece);
        total += got;
        if (got < piece)
            break;
    }
    if (decoder->Rewind()) {
        const size_t again = decoder->Read(out.data(), 4096);
        fuzz::Require(again <= 4096);
    }
    return 0;
}
