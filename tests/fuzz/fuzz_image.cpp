// Picture decoding (BMP, TGA, PNG, JPEG) must survive any bytes.
#include "platform/image/qim_image.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    qim::platform::CImage image;
    if (qim::platform::DecodeImage(data, size, image)) {
        // Touch every pixel so a wrong size shows.
        uint32_t sum = 0;
        for (uint32_t pixel : image.Pixels())
            sum += pixel;
        (void)sum;
    }
    return 0;
}
