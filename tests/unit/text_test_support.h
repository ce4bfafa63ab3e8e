#pragma once
// Fonts of Debian's fonts-dejavu-core for the text tests, read where the package puts them.

#include "platform/text/qim_font.h"

#include <memory>
#include <string>

constexpr char kDejaVuDir[] = "/usr/share/fonts/truetype/dejavu/";
inline std::string DejaVuPath(const char *file = "DejaVuSans.ttf") { return std::string(kDejaVuDir) + file; }
// The font at `size` pixels; null when the package is not installed.
std::unique_ptr<qim::platform::CFont> LoadDejaVu(float size, const char *file = "DejaVuSans.ttf");
