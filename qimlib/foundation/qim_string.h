/*
 * CString wraps a std::string behind an interface that uses int lengths and indexes, so callers
 * never handle size_t. Numbers are written with FormatGcvt or std::to_string and read with the C
 * runtime's atoi/atof. Case rules come from ToUpper1250 and ToLower1250, so upper-case, lower-case
 * and case-blind comparison know the Polish letters of Windows-1250 as well as ASCII.
 */
#pragma once
// CString: the engine's 8-bit string with Windows-1250 case rules.

#include <cstddef>
#include <string>

class CString {
public:
    CString() = default;
    // Implicit, so char pointers and literals convert wherever a CString is expected; a null
    // pointer gives an empty string.
    CString(const char *text);
    CString(const std::string &text) : text_(text) {}
    // Explicit, so a single char is never silently turned into a one-character string.
    explicit CString(char ch) : text_(1, ch) {}
    CString(const CString &) = default;
    CString(CString &&) noexcept = default;
    CString &operator=(const CString &) = default;
    CString &operator=(CString &&) noexcept = default;
    CString &operator=(const char *text);
    ~CString() = default;

    int GetLength() const { return static_cast<int>(text_.size()); }
    bool IsEmpty() const { return text_.empty(); }
    // Valid only until the string is next changed, as with std::string::c_str.
    const char *GetBuffer() const { return text_.c_str(); }
    // Returns the rest of the text from index on, not a single character.
    const char *GetAt(int index) const;
    const std::string &Str() const { return text_; }

    void Assign(const CString &other) { text_ = other.text_; }
    void Assign(const char *text);
    void Assign(char ch) { text_.assign(1, ch); }
    void Assign(int value);
    void Assign(float value);
    void Assign(double value);

    void Append(const CString &other) { text_ += other.text_; }
    void Append(const char *text);
    void Append(char ch) { text_ += ch; }
    void Append(int value);
    void Append(float value);
    void Append(double value);

    CString operator+(const CString &other) const { return CString(text_ + other.text_); }
    CString operator+(const char *text) const;

    // printf-style; the result is cut to 255 characters.
    void Format(const char *format, ...) __attribute__((format(printf, 2, 3)));

    CString Left(int n) const;
    CString Mid(int start) const;
    // end is an exclusive position, not a count: Mid(2, 4) takes two characters.
    CString Mid(int start, int end) const;
    int Find(char ch) const;
    int Find(const char *text) const;
    bool Contains(const char *text) const { return Find(text) >= 0; }
    int Count(char ch) const;
    void Remove(const char *chars);
    void TrimLeft(char ch);
    void TrimRight(char ch);
    void Trim(char ch);

    void MakeUpper();
    void MakeLower();
    bool IsUpper() const;
    bool IsLower() const;

    bool operator==(const CString &other) const { return text_ == other.text_; }
    bool operator==(const char *text) const;
    // A bool for equality, not an ordering: true means the texts are the same.
    bool Compare(const CString &other) const { return text_ == other.text_; }
    bool CompareNoCase(const CString &other) const;

    int ToInt() const;
    float ToFloat() const;
    double ToDouble() const;
    bool IsTrue() const;
    // FromBool writes the words IsTrue reads back, so FromBool(b).ToBool() equals b.
    bool ToBool() const { return IsTrue(); }
    static CString FromBool(bool flag) { return CString(flag ? "TRUE" : "FALSE"); }

private:
    std::string text_;
};


// Upper/lower case of one Windows-1250 byte.
unsigned char ToUpper1250(unsigned char ch);
unsigned char ToLower1250(unsigned char ch);

// Text form of a number as the C runtime's _gcvt writes it with 9 significant digits:
// the decimal point always stays ("1.", "0.5", "100.").
std::string FormatGcvt(double value);
