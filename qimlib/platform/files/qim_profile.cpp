/*
 * Reads and edits INI-style profile text so that everything but the touched line survives byte for
 * byte. ProfileText splits the bytes into lines, and each line remembers its own terminator. Get
 * and Set find the first header naming the section and scan its key lines up to the next header,
 * and Bytes joins the lines back. The free functions read and parse the file afresh on every call.
 * Writing resolves the path once, edits the text in memory, writes it to a temporary file beside
 * the target, renames that over the target and then clears the path cache.
 */
#include "platform/files/qim_profile.h"

#include "platform/files/qim_fs.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace qim::platform {
namespace {

// A carriage return counts as a blank. One left inside a line is trimmed away: in "a=1\r\r\n" only
// the last CR is split off with the line end.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string Trim(const std::string &text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Lengths must match first. Each byte then goes through tolower as unsigned char, so bytes above
// 0x7F never reach it as negative values.
bool SameName(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// "[name]" (blanks allowed around and inside the brackets); a missing "]" still makes a header.
bool SectionName(const std::string &line, std::string &name)
{
    const std::string text = Trim(line);
    if (text.empty() || text[0] != '[')
        return false;
    // close is at least 1 here because text[0] is '['. "[]" yields an empty name, and "[ abc" with
    // no closing bracket yields "abc".
    const size_t close = text.find(']');
    name = Trim(text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

// "key=value"; comment lines (";") and lines without "=" hold no key.
bool KeyLine(const std::string &line, std::string &key, std::string &value)
{
    const std::string text = Trim(line);
    // The line is trimmed before the ';' test, so an indented comment is still a comment. Only the
    // first '=' splits, so "a=b=c" gives key "a" and value "b=c".
    if (text.empty() || text[0] == ';')
        return false;
    const size_t eq = text.find('=');
    if (eq == std::string::npos)
        return false;
    key = Trim(text.substr(0, eq));
    value = Trim(text.substr(eq + 1));
    return true;
}

bool HasLineBreak(const std::string &text) { return text.find_first_of("\r\n") != std::string::npos; }

// Appends to bytes rather than replacing them, so callers pass an empty string. The loop ends on
// end of file or on error, and ferror tells the two apart.
bool ReadWhole(const std::string &path, std::string &bytes)
{
    FilePtr file = OpenFile(path, "rb");
    if (!file)
        return false;
    char buffer[8192];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        bytes.append(buffer, got);
    return !std::ferror(file.get());
}

bool WriteAll(std::FILE *file, const std::string &bytes)
{
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

} // namespace

// Example: "a\r\nb" becomes {"a", "\r\n"} and {"b", ""}. "a\n" gives one line, not a trailing
// empty one, and empty input gives no lines, so Bytes reproduces the input exactly.
ProfileText::ProfileText(const std::string &bytes)
{
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t lf = bytes.find('\n', start);
        Line line;
        if (lf == std::string::npos) {
            line.text = bytes.substr(start);
            start = bytes.size();
        } else {
            line.text = bytes.substr(start, lf - start);
            line.end = "\n";
            if (!line.text.empty() && line.text.back() == '\r') {
                line.text.pop_back();
                line.end = "\r\n";
            }
            start = lf + 1;
        }
        lines_.push_back(std::move(line));
    }
}

int ProfileText::FindSection(const std::string &section) const
{
    // Trimmed like the header name SectionName returns, so " Tools " finds "[tools]".
    const std::string wanted = Trim(section);
    std::string name;
    for (size_t i = 0; i < lines_.size(); ++i)
        if (SectionName(lines_[i].text, name) && SameName(name, wanted))
            return static_cast<int>(i);
    return -1;
}

std::optional<std::string> ProfileText::Get(const std::string &section, const std::string &key) const
{
    const int header = FindSection(section);
    if (header < 0)
        return std::nullopt;
    const std::string wanted = Trim(key);
    std::string name, value;
    // Only the first matching header's block is searched; a key under a later repeat of the same
    // section is not found.
    for (size_t i = static_cast<size_t>(header) + 1; i < lines_.size(); ++i) {
        if (SectionName(lines_[i].text, name))
            break;
        if (KeyLine(lines_[i].text, name, value) && SameName(name, wanted)) {
            // One pair of matching quotes is stripped: 'x' gives x, while a lone quote or a
            // mismatched pair stays as it is.
            if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
                value = value.substr(1, value.size() - 2);
            return value;
        }
    }
    return std::nullopt;
}

// The first line that has a terminator decides the style for new lines. A file with none (empty,
// or one unterminated line) gets LF.
const char *ProfileText::NewLineEnd() const
{
    for (const Line &line : lines_)
        if (!line.end.empty())
            return line.end == "\r\n" ? "\r\n" : "\n";
    return "\n";
}

bool ProfileText::Set(const std::string &section, const std::string &key, const std::string &value)
{
    const std::string sectionName = Trim(section);
    const std::string keyName = Trim(key);
    // The raw section and key are checked for line breaks as well as the trimmed ones. A key
    // starting with '[' or ';' would read back as a header or a comment. The value is stored
    // untrimmed after '=', and Get trims it on the way back.
    if (sectionName.empty() || keyName.empty() || HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) ||
        sectionName.find(']') != std::string::npos || keyName.find('=') != std::string::npos ||
        keyName[0] == '[' || keyName[0] == ';')
        return false;

    // Chosen before any line is added, so the file's existing style decides.
    const std::string eol = NewLineEnd();
    const std::string entry = keyName + "=" + value;
    const int header = FindSection(sectionName);
    // A new section goes at the end. An unterminated last line first gets the file's line end, so
    // the header starts on its own line.
    if (header < 0) {
        if (!lines_.empty() && lines_.back().end.empty())
            lines_.back().end = eol;
        lines_.push_back({"[" + sectionName + "]", eol});
        lines_.push_back({entry, eol});
        return true;
    }

    std::string name, old;
    // Tracking the last non-blank line puts a new key right after the section's content. In
    // "[a]\nx=1\n\n[b]\n", setting a.y inserts the y line after x=1 and leaves the blank line
    // before [b].
    size_t last = static_cast<size_t>(header); // last non-blank line of the section
    size_t i = last + 1;
    for (; i < lines_.size(); ++i) {
        if (SectionName(lines_[i].text, name))
            break;
        if (KeyLine(lines_[i].text, name, old) && SameName(name, keyName)) {
            // The line keeps its own end, but its text becomes the trimmed key as passed, so the
            // file's former spelling and spacing of that key are replaced.
            lines_[i].text = entry;
            return true;
        }
        if (!Trim(lines_[i].text).empty())
            last = i;
    }
    // If the section ends on an unterminated final line, that line gets a terminator so the
    // inserted entry does not join it.
    if (lines_[last].end.empty())
        lines_[last].end = eol;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(last) + 1, Line{entry, eol});
    return true;
}

std::string ProfileText::Bytes() const
{
    std::string out;
    for (const Line &line : lines_) {
        out += line.text;
        out += line.end;
    }
    return out;
}

// A missing or unreadable file, section or key all give fallback.
std::string GetProfileString(const std::string &path, const std::string &section, const std::string &key,
                             const std::string &fallback)
{
    std::string bytes;
    if (!ReadWhole(path, bytes))
        return fallback;
    return ProfileText(bytes).Get(section, key).value_or(fallback);
}

int GetProfileInt(const std::string &path, const std::string &section, const std::string &key, int fallback)
{
    std::string bytes;
    if (!ReadWhole(path, bytes))
        return fallback;
    const std::optional<std::string> value = ProfileText(bytes).Get(section, key);
    if (!value)
        return fallback;
    // Parsed by hand: an optional sign, then an optional 0x, then digits up to the first
    // non-digit. "12abc" gives 12, "abc" and "" give 0, and "0x1F" gives 31.
    const char *p = value->c_str();
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    long long number = 0;
    for (; *p; ++p) {
        const int digit = std::isdigit(static_cast<unsigned char>(*p)) ? *p - '0'
                          : base == 16 && std::isxdigit(static_cast<unsigned char>(*p))
                              ? std::tolower(static_cast<unsigned char>(*p)) - 'a' + 10
                              : -1;
        if (digit < 0)
            break;
        number = number * base + digit;
        // Saturating at 2^31 lets "-2147483648" come out as INT_MIN exactly. "99999999999" stops
        // at 2147483648 and is then clamped to INT_MAX.
        if (number > static_cast<long long>(INT_MAX) + 1)
            number = static_cast<long long>(INT_MAX) + 1; // keeps going without overflow
    }
    if (negative)
        number = -number;
    if (number > INT_MAX)
        return INT_MAX;
    if (number < INT_MIN)
        return INT_MIN;
    return static_cast<int>(number);
}

bool WriteProfileString(const std::string &path, const std::string &section, const std::string &key,
                        const std::string &value)
{
    // Resolved once, so stat, the read, the temporary name and rename all act on the same on-disk
    // name.
    const std::string target = ResolveFsPath(path);
    std::string bytes;
    struct stat st {};
    // Any stat failure is taken as no file, and the text then starts empty.
    const bool existed = ::stat(target.c_str(), &st) == 0;
    if (existed && !ReadWhole(target, bytes))
        return false; // unreadable: never replace what we could not see
    ProfileText text(bytes);
    if (!text.Set(section, key, value))
        return false;
    const std::string out = text.Bytes();

    // The temporary file sits next to the target, so rename stays within one directory and
    // replaces the target in a single step.
    std::string temp = target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    ::fchmod(fd, existed ? st.st_mode & 07777 : 0644); // mkstemp's 0600 would hide a new file
    // On success fdopen owns fd. On failure the descriptor is closed and the temporary file
    // removed by hand.
    FilePtr file(::fdopen(fd, "wb"));
    if (!file) {
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    bool ok = WriteAll(file.get(), out);
    // release hands the stream to fclose so that its result, which reports a failed flush, is
    // counted; the unique_ptr then closes nothing.
    ok = (std::fclose(file.release()) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    // Runs whether or not the write succeeded, so cached listings are dropped after the temporary
    // file came and went or a new name appeared.
    ClearPathCache();
    return ok;
}

} // namespace qim::platform
