#pragma once
// Profile (INI) files: section/key/value text read and edited the way the Windows profile calls do.

#include <optional>
#include <string>
#include <vector>

namespace qim::platform {

// The lines of one profile file. Editing a value rewrites only that line (or inserts one), so
// comments, blank lines, other keys and each line's own end (LF or CR LF) are kept byte for byte.
// Section and key names compare without regard to case; surrounding blanks are not part of them.
class ProfileText {
public:
    ProfileText() = default;
    explicit ProfileText(const std::string &bytes);

    // The value of the first matching key in the first matching section, blanks around it trimmed
    // and one pair of enclosing quotes removed; nothing when the section or key is absent.
    std::optional<std::string> Get(const std::string &section, const std::string &key) const;
    // Fails (changing nothing) for names or values that would break the line structure: line
    // breaks anywhere, "]" in a section name, "=" in a key, empty names.
    bool Set(const std::string &section, const std::string &key, const std::string &value);

    std::string Bytes() const;

private:
    struct Line {
        std::string text; // without its line end
        std::string end;  // "\n", "\r\n" or "" for a last line without one
    };

    // Index of the first header naming `section`, or -1.
    int FindSection(const std::string &section) const;
    const char *NewLineEnd() const;

    std::vector<Line> lines_;
};

// GetPrivateProfileString: `fallback` when the file, section or key is missing.
std::string GetProfileString(const std::string &path, const std::string &section, const std::string &key,
                             const std::string &fallback);
// GetPrivateProfileInt: the leading decimal (or 0x hexadecimal) number of the value, 0 when it has
// none, `fallback` when the key is missing. Out-of-range numbers are clamped.
int GetProfileInt(const std::string &path, const std::string &section, const std::string &key, int fallback);
// WritePrivateProfileString: creates the file (directory resolved like OpenFile) or edits it in
// place of the old one through a temporary file, so a failed write never leaves half a file.
bool WriteProfileString(const std::string &path, const std::string &section, const std::string &key,
                        const std::string &value);

} // namespace qim::platform
