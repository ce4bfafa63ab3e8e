#pragma once
// Decoded pictures in A8R8G8B8: BMP, TGA and PNG through stb_image, JPEG through TurboJPEG; PNG writing.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qim::platform {

class CImage {
public:
    // Pictures larger than this in either direction are refused.
    static constexpr uint32_t kMaxSide = 16384;
    // ... and so are pictures of more pixels than this (256 MB of pixels).
    static constexpr uint64_t kMaxPixels = uint64_t(1) << 26;

    CImage() = default;
    CImage(uint32_t width, uint32_t height, uint32_t fill = 0);

    uint32_t Width() const { return width_; }
    uint32_t Height() const { return height_; }
    bool Empty() const { return pixels_.empty(); }
    // Rows top first, each pixel 0xAARRGGBB.
    std::vector<uint32_t> &Pixels() { return pixels_; }
    const std::vector<uint32_t> &Pixels() const { return pixels_; }
    uint32_t At(uint32_t x, uint32_t y) const { return pixels_[size_t(y) * width_ + x]; }
    void Set(uint32_t x, uint32_t y, uint32_t argb) { pixels_[size_t(y) * width_ + x] = argb; }

private:
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    std::vector<uint32_t> pixels_;
};

// Decodes a picture held in memory; false (and `out` empty) for anything that is not a readable picture.
bool DecodeImage(const uint8_t *data, size_t size, CImage &out);
// Reads and decodes a file (engine path rules apply).
bool LoadImageFile(const std::string &path, CImage &out);
// Writes the picture as a PNG file with its alpha channel.
bool WritePng(const std::string &path, const CImage &image);

} // namespace qim::platform
