#include "platform/system/qim_message_sink.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace qim::platform {
namespace {

MessageCapture &Capture()
{
    static MessageCapture capture;
    return capture;
}

DesktopMessageBox g_desktopBox = nullptr;

// Code points of the Windows-1250 bytes 0x80..0xFF (U+FFFD where the page has none).
const uint16_t kCp1250[128] = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021, 0xFFFD, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// The length of the well-formed UTF-8 sequence at `p` (at most `left` bytes), or 0.
size_t Utf8Sequence(const unsigned char *p, size_t left)
{
    const unsigned char c = p[0];
    size_t length = 0;
    uint32_t lowest = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        lowest = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        lowest = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (length > left)
        return 0;
    uint32_t code = c & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (p[i] & 0x3F);
    }
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

void AppendUtf8(std::string &out, uint32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | code >> 6);
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xE0 | code >> 12);
        out += char(0x80 | (code >> 6 & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

bool UseDesktopBox()
{
    if (!g_desktopBox)
        return false;
    const char *mode = std::getenv("QIM_MESSAGES");
    if (mode && std::strcmp(mode, "stderr") == 0)
        return false;
    const char *display = std::getenv("DISPLAY");
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    return (display && *display) || (wayland && *wayland);
}

} // namespace

std::string EngineTextToUtf8(const char *text)
{
    std::string out;
    if (!text)
        return out;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    const size_t size = std::strlen(text);
    out.reserve(size);
    for (size_t i = 0; i < size;) {
        if (p[i] < 0x80) {
            out += char(p[i++]);
        } else if (const size_t length = Utf8Sequence(p + i, size - i)) {
            out.append(text + i, length);
            i += length;
        } else {
            AppendUtf8(out, kCp1250[p[i++] - 0x80]);
        }
    }
    return out;
}

void ShowMessageBox(const char *caption, const char *text)
{
    const std::string shown = EngineTextToUtf8(text);
    if (Capture()) {
        Capture()(shown.c_str());
        return;
    }
    if (UseDesktopBox()) {
        const std::string title = EngineTextToUtf8(caption);
        g_desktopBox(title.c_str(), shown.c_str());
        return;
    }
    std::fprintf(stderr, "Message: %s\n", shown.c_str());
    std::fflush(stderr);
}

void DebugOutput(const char *text)
{
    if (std::getenv("QIM_DEBUG"))
        std::fputs(text, stderr);
}

void SetMessageCapture(MessageCapture capture) { Capture() = std::move(capture); }

void SetDesktopMessageBox(DesktopMessageBox box) { g_desktopBox = box; }

} // namespace qim::platform
