#pragma once
// Starting other programs: the desktop's handler for an address, without a shell and without waiting.

#include <functional>
#include <string>

namespace qim::platform {

// Starts "xdg-open" with the address as its one argument; false when it could not be started.
bool OpenUrl(const std::string &url);

// Tests take the addresses instead of starting a program; an empty function restores the launch.
using UrlOpener = std::function<bool(const std::string &url)>;
void SetUrlOpener(UrlOpener opener);

} // namespace qim::platform
