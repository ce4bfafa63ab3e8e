/*
 * Turns engine text into UTF-8 and sends message boxes to one of three places. A test capture
 * comes first when one is set. Next comes the desktop box that the window layer installed, used
 * only when a display is present and QIM_MESSAGES is not "stderr". Otherwise the message goes to
 * stderr. The capture and the box are process-wide, set through SetMessageCapture and
 * SetDesktopMessageBox. Debug lines reach stderr only while QIM_DEBUG is set.
 */
#include "platform/system/qim_message_sink.h"

#include "platform/system/qim_code_page.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace qim::platform {
namespace {

MessageCapture &Capture()
{
    // A function-local static, so it is built on first use, before any capture is set or read.
    static MessageCapture capture;
    return capture;
}

DesktopMessageBox g_desktopBox = nullptr;


// The length of the well-formed UTF-8 sequence at `p` (at most `left` bytes), or 0.
size_t Utf8Sequence(const unsigned char *p, size_t left)
{
    const unsigned char c = p[0];
    size_t length = 0;
    uint32_t lowest = 0;
    // Lead bytes C0 and C1 could only start overlong forms, and F5 and above would go past
    // U+10FFFF, so they are rejected outright.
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
    // Keeps the lead byte's payload bits: for length 3 the mask is 0x7F >> 3 = 0x0F. E2 82 AC then
    // builds 0x2 << 12 | 0x02 << 6 | 0x2C = 0x20AC.
    uint32_t code = c & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (p[i] & 0x3F);
    }
    // Rejects overlong encodings, values past U+10FFFF and UTF-16 surrogates, so the bytes fall
    // back to the code page one at a time.
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// Writes at most three bytes, so it covers code points below 0x10000.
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
    // A variable that is set but empty counts as no display.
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
            AppendUtf8(out, Cp1250CodePoint(p[i++]));
        }
    }
    return out;
}

void ShowMessageBox(const char *caption, const char *text)
{
    const std::string shown = EngineTextToUtf8(text);
    // The capture wins even when a desktop box is installed, so tests never open a window.
    if (Capture()) {
        Capture()(shown.c_str());
        return;
    }
    if (UseDesktopBox()) {
        const std::string title = EngineTextToUtf8(caption);
        g_desktopBox(title.c_str(), shown.c_str());
        return;
    }
    // Flushed at once, so the message is not held back behind buffered output.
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
