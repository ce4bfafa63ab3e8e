// WAV files of any bytes: the header search, reading the samples, and mixing whatever format the
// header claims on an offline output.
#include "objects2d/qim_wavefile.h"
#include "platform/audio/qim_audio.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Makes one scratch file on first use and returns the same path for every later input; mkstemp
// picks a unique name and creates the file, and the descriptor is closed at once because each
// input reopens the file by path.
const std::string &ScratchPath()
{
    static const std::string path = [] {
        char name[] = "/tmp/qim_fuzz_wav.XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        return std::string(name);
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string &path = ScratchPath();
    if (std::FILE *out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    CWaveFile file;
    if (!file.Open(CString(path)))
        return 0;
    std::vector<uint8_t> samples(file.GetAvailableDataSize());
    // Asking for 64 bytes past the available size checks that the read stops at what the file
    // holds instead of running on.
    if (file.ReadData(samples.data(), samples.size() + 64) != samples.size())
        std::abort(); // the available size is what the file holds
    static std::unique_ptr<qim::platform::CAudioDevice> device = qim::platform::CAudioDevice::CreateOffline(22050, 16);
    const qim::platform::PcmFormat format = file.GetFormat().ToPcm();
    // Rounds the data down to whole blocks, so 10 bytes with a block of 4 give 8; a block size of
    // 0 gives an empty buffer.
    const uint32_t whole = format.blockAlign ? uint32_t(samples.size() - samples.size() % format.blockAlign) : 0;
    if (auto buffer = device->CreateBuffer(format, whole)) {
        void *first = nullptr, *second = nullptr;
        uint32_t firstBytes = 0, secondBytes = 0;
        if (buffer->Lock(0, 0, &first, &firstBytes, &second, &secondBytes)) {
            std::copy(samples.begin(), samples.begin() + firstBytes, static_cast<uint8_t *>(first));
            buffer->Unlock();
        }
        buffer->Play(true);
        uint8_t out[4096];
        device->Render(out, sizeof out);
    }
    return 0;
}
