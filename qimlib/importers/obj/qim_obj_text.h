#pragma once
// CObjText: the lines of OBJ and MTL text held in memory, and the number scanning both readers
// share. Numbers are read without the C library's locale-dependent conversions.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Blanks that separate words on a line.
inline bool IsObjBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

class CObjText {
public:
    CObjText(const char *data, size_t size) : p_(data), end_(data + size) {}
    CObjText(const CObjText &) = delete;
    CObjText &operator=(const CObjText &) = delete;

    // The next line without its end (LF or CR LF); a line ending in a backslash goes on on the
    // next one. False at the end of the text.
    bool NextLine(std::string_view &line);

private:
    const char *p_;
    const char *end_;
    std::string joined_;
};

// A cursor over one line.
class CObjWords {
public:
    explicit CObjWords(std::string_view line) : p_(line.data()), end_(line.data() + line.size()) {}

    void SkipBlanks()
    {
        while (p_ < end_ && IsObjBlank(*p_))
            ++p_;
    }
    bool AtEnd()
    {
        SkipBlanks();
        return p_ >= end_;
    }
    // The next word; empty at the end of the line.
    std::string_view Word();
    // What is left of the line, without blanks around it.
    std::string_view Rest();
    // A number that does not parse leaves `value` alone and its word is passed over.
    bool Float(float &value);
    bool Int(int32_t &value);

    // Positions for the face reader.
    const char *&Pos() { return p_; }
    const char *End() const { return end_; }

private:
    const char *p_;
    const char *end_;
};

// Reads a decimal number (sign, digits, fraction, exponent) at p; false, with p unchanged, when
// there is none. Large exponents give infinity or zero, never undefined behaviour.
bool ScanObjFloat(const char *&p, const char *end, float &value);
// A signed integer, saturated to the 32-bit range.
bool ScanObjInt(const char *&p, const char *end, int32_t &value);
