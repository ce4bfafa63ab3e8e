#pragma once
// FindFontFile: the file of an installed font family (Fontconfig).

#include <string>

namespace qim::platform {

// The path of the installed font whose family matches `family` (any case); empty when none does.
std::string FindFontFile(const std::string &family);

} // namespace qim::platform
