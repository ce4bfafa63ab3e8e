#pragma once
// The whole value of a property line of a script, blanks included: the parser keeps only the first
// word of a value, and a few keys take several ("transition = fade 0.5 255,255,255").

#include <string>

// The text after "=" (trimmed) of the first property line named `key` in the script at `path`;
// empty when the file cannot be read or has no such line.
std::string ReadWholePropertyValue(const std::string &path, const char *key);
