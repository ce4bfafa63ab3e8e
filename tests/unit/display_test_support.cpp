/*
 * Helpers for display tests that run without a screen: they select SDL's offscreen video driver,
 * create test windows, install a recording graphics system and return its call log, save image
 * pixels as BMP or JPEG, and count releases per recorded surface.
 */
#include "display_test_support.h"

#include "frame/qim_graphics_card.h"

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <turbojpeg.h>

using namespace qim::platform;

// The final 0 keeps any SDL_VIDEODRIVER already set.
void UseOffscreenVideo() { setenv("SDL_VIDEODRIVER", "offscreen", 0); }

std::unique_ptr<CNativeWindow> MakeTestWindow(int width, int height, bool openGL)
{
    UseOffscreenVideo();
    SetOpenGLWindows(openGL);
    WindowDesc desc;
    desc.title = "test";
    desc.width = width;
    desc.height = height;
    auto window = CNativeWindow::Create(desc, nullptr);
    // The OpenGL choice holds only while this window is made; it is set back to true afterwards.
    SetOpenGLWindows(true);
    return window;
}

CCallLog &StartRecordingDisplay(std::vector<RecordingAdapter> adapters)
{
    auto system = std::make_unique<CRecordingSystem>(std::move(adapters));
    CCallLog &log = system->Log();
    StartDirect3D(std::move(system));
    return log;
}

void WriteBmp(const std::string &path, const CImage &image)
{
    const uint32_t width = image.Width(), height = image.Height();
    // BMP rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes, padded to 16.
    const uint32_t rowBytes = (width * 3 + 3) & ~3u;
    const uint32_t dataSize = rowBytes * height;
    std::vector<uint8_t> bytes(54 + dataSize, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, uint32_t(bytes.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    bytes[26] = 1;
    bytes[28] = 24;
    put32(34, dataSize);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // Rows go out bottom-up, as a positive BMP height requires, and each pixel's three low
            // bytes in the blue, green, red order BMP reads.
            const uint32_t p = image.At(x, height - 1 - y);
            uint8_t *out = &bytes[54 + size_t(y) * rowBytes + size_t(x) * 3];
            out[0] = uint8_t(p), out[1] = uint8_t(p >> 8), out[2] = uint8_t(p >> 16);
        }
    std::FILE *file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

void WriteJpeg(const std::string &path, const CImage &image)
{
    tjhandle handle = tjInitCompress();
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    tjCompress2(handle, reinterpret_cast<const unsigned char *>(image.Pixels().data()), int(image.Width()),
                int(image.Width() * 4), int(image.Height()), TJPF_BGRA, &jpeg, &size, TJSAMP_444, 95, 0);
    std::FILE *file = std::fopen(path.c_str(), "wb");
    std::fwrite(jpeg, 1, size, file);
    std::fclose(file);
    tjFree(jpeg);
    tjDestroy(handle);
}

std::map<std::string, int> SurfaceReleases(const qim::platform::CCallLog &calls)
{
    std::map<std::string, int> releases;
    // A call ending in -> surf#N records a created surface at 0; a call that is exactly
    // surf#N.Release adds one, creating the entry if the surface was never seen created.
    const std::regex created("-> (surf#[0-9]+)$"), released("^(surf#[0-9]+)\\.Release$");
    for (const std::string &call : calls.Calls()) {
        std::smatch m;
        if (std::regex_search(call, m, created))
            releases.emplace(m[1], 0);
        else if (std::regex_match(call, m, released))
            ++releases[m[1]];
    }
    return releases;
}
