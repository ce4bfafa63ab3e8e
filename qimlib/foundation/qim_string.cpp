/*
 * Implements CString on top of std::string and treats its bytes as Windows-1250 text. Case mapping
 * covers the ASCII letters plus the pairs in kPolishPairs, and every other byte passes through
 * unchanged. Numbers are written through std::to_string or FormatGcvt, which keeps a decimal
 * point. Text is read back with atoi/atof, so malformed input yields 0 rather than an error. Most
 * members treat a null pointer as empty text, and asserts mark the places where a null is a caller
 * error.
 */
#include "foundation/qim_string.h"

#include "platform/system/qim_assert.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Polish letters of Windows-1250, small then capital.
constexpr unsigned char kPolishPairs[][2] = {
    {0xB9, 0xA5}, {0xE6, 0xC6}, {0xEA, 0xCA}, {0xB3, 0xA3}, {0xF3, 0xD3},
    {0xF1, 0xD1}, {0x9C, 0x8C}, {0x9F, 0x8F}, {0xBF, 0xAF},
};

// Letters only: digits, blanks and punctuation are neither upper nor lower, so IsUpper is false
// for "A1".
bool IsUpperLetter(unsigned char ch)
{
    if (ch >= 'A' && ch <= 'Z')
        return true;
    for (const auto &pair : kPolishPairs)
        if (pair[1] == ch)
            return true;
    return false;
}

bool IsLowerLetter(unsigned char ch)
{
    if (ch >= 'a' && ch <= 'z')
        return true;
    for (const auto &pair : kPolishPairs)
        if (pair[0] == ch)
            return true;
    return false;
}

} // namespace

// ASCII a to z shift down by 32, and a byte found as the small half of a pair maps to its capital.
// Anything else is returned as it is, so the function is a no-op on digits and capitals.
unsigned char ToUpper1250(unsigned char ch)
{
    if (ch >= 'a' && ch <= 'z')
        return static_cast<unsigned char>(ch - 32);
    for (const auto &pair : kPolishPairs)
        if (pair[0] == ch)
            return pair[1];
    return ch;
}

unsigned char ToLower1250(unsigned char ch)
{
    if (ch >= 'A' && ch <= 'Z')
        return static_cast<unsigned char>(ch + 32);
    for (const auto &pair : kPolishPairs)
        if (pair[1] == ch)
            return pair[0];
    return ch;
}

// %.9g drops a trailing point, so one is put back before any exponent: 100 becomes "100." and 1e20
// becomes "1.e+20". A value like 0.5 already has its point and is returned as "0.5".
std::string FormatGcvt(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.9g", value);
    std::string text(buffer);
    if (text.find_first_of("in") != std::string::npos) // inf, nan
        return text;
    if (text.find('.') != std::string::npos)
        return text;
    const size_t exponent = text.find('e');
    if (exponent == std::string::npos)
        return text + '.';
    return text.substr(0, exponent) + '.' + text.substr(exponent);
}

CString::CString(const char *text)
{
    if (text)
        text_ = text;
}

CString &CString::operator=(const char *text)
{
    if (text)
        text_ = text;
    else
        text_.clear();
    return *this;
}

// index may equal the length, which gives a pointer to the terminating zero, i.e. an empty tail.
const char *CString::GetAt(int index) const
{
    QIM_ASSERT(index >= 0 && index <= GetLength());
    return text_.c_str() + index;
}

void CString::Assign(const char *text)
{
    QIM_ASSERT(text != nullptr);
    // If execution goes on past the assert, a null pointer becomes an empty string.
    text_ = text ? text : "";
}

void CString::Assign(int value) { text_ = std::to_string(value); }
void CString::Assign(float value) { text_ = FormatGcvt(value); }
void CString::Assign(double value) { text_ = FormatGcvt(value); }

void CString::Append(const char *text)
{
    QIM_ASSERT(text != nullptr);
    if (text)
        text_ += text;
}

void CString::Append(int value) { text_ += std::to_string(value); }
void CString::Append(float value) { text_ += FormatGcvt(value); }
void CString::Append(double value) { text_ += FormatGcvt(value); }

CString CString::operator+(const char *text) const
{
    return CString(text ? text_ + text : text_);
}

void CString::Format(const char *format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    text_ = buffer;
}

CString CString::Left(int n) const
{
    if (n <= 0)
        return CString();
    return CString(text_.substr(0, static_cast<size_t>(n)));
}

CString CString::Mid(int start) const
{
    if (start < 0)
        start = 0;
    if (start >= GetLength())
        return CString();
    return CString(text_.substr(static_cast<size_t>(start)));
}

// end is an exclusive position and is clamped to the length, and start is clamped at 0.
// "abcdef".Mid(2, 4) is "cd", and Mid(4, 2) is empty.
CString CString::Mid(int start, int end) const
{
    if (start < 0)
        start = 0;
    if (end > GetLength())
        end = GetLength();
    if (start >= end)
        return CString();
    return CString(text_.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
}

int CString::Find(char ch) const
{
    const size_t at = text_.find(ch);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(const char *text) const
{
    if (!text)
        return -1;
    const size_t at = text_.find(text);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Count(char ch) const
{
    int n = 0;
    for (char c : text_)
        n += c == ch;
    return n;
}

void CString::Remove(const char *chars)
{
    if (!chars)
        return;
    std::string kept;
    kept.reserve(text_.size());
    // std::strchr also finds the terminator of chars, so without the c == '\0' test every embedded
    // zero byte would be dropped.
    for (char c : text_)
        if (!std::strchr(chars, c) || c == '\0')
            kept += c;
    text_ = std::move(kept);
}

void CString::TrimLeft(char ch)
{
    // A string made only of ch has no other character, so npos erases all of it.
    const size_t first = text_.find_first_not_of(ch);
    text_.erase(0, first == std::string::npos ? text_.size() : first);
}

void CString::TrimRight(char ch)
{
    const size_t last = text_.find_last_not_of(ch);
    // Same for the right end: npos means every character is ch, and the string is emptied.
    text_.erase(last == std::string::npos ? 0 : last + 1);
}

void CString::Trim(char ch)
{
    TrimRight(ch);
    TrimLeft(ch);
}

void CString::MakeUpper()
{
    for (char &c : text_)
        c = static_cast<char>(ToUpper1250(static_cast<unsigned char>(c)));
}

void CString::MakeLower()
{
    for (char &c : text_)
        c = static_cast<char>(ToLower1250(static_cast<unsigned char>(c)));
}

// An empty string has no failing character, so IsUpper and IsLower both return true for it.
bool CString::IsUpper() const
{
    for (char c : text_)
        if (!IsUpperLetter(static_cast<unsigned char>(c)))
            return false;
    return true;
}

bool CString::IsLower() const
{
    for (char c : text_)
        if (!IsLowerLetter(static_cast<unsigned char>(c)))
            return false;
    return true;
}

bool CString::operator==(const char *text) const
{
    return text ? text_ == text : text_.empty();
}

// Unequal lengths fail at once; otherwise each byte pair is compared after ToUpper1250, so the
// Polish capitals match their small letters.
bool CString::CompareNoCase(const CString &other) const
{
    if (text_.size() != other.text_.size())
        return false;
    for (size_t i = 0; i < text_.size(); ++i)
        if (ToUpper1250(static_cast<unsigned char>(text_[i])) != ToUpper1250(static_cast<unsigned char>(other.text_[i])))
            return false;
    return true;
}

// atoi/atof read the leading number and ignore the rest: "12px" gives 12 and "abc" gives 0.
int CString::ToInt() const { return std::atoi(text_.c_str()); }
float CString::ToFloat() const { return static_cast<float>(std::atof(text_.c_str())); }
double CString::ToDouble() const { return std::atof(text_.c_str()); }

// Only the word TRUE, in any case, is true; "1" or "yes" give false.
bool CString::IsTrue() const
{
    CString copy(*this);
    copy.MakeUpper();
    return copy == "TRUE";
}
