/*
 * Splits OBJ and MTL text into logical lines, moves a word cursor through a line, and scans
 * numbers without the C library. CObjText hands out lines, either as views into the text or, for
 * continued lines, as views into its own joined_ buffer. CObjWords reads words and numbers from
 * one such line. ScanObjFloat and ScanObjInt do the conversions for both the cursor and the face
 * reader.
 */
#include "importers/obj/qim_obj_text.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Exact powers of ten in double precision.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The line feed ending the line at p, or the end.
const char *LineEnd(const char *p, const char *end)
{
    // Without a line feed, the line runs to the end of the text.
    const void *found = std::memchr(p, '\n', size_t(end - p));
    return found ? static_cast<const char *>(found) : end;
}

// A backslash ending the line (before a carriage return, if any) continues it.
bool Continues(const char *begin, const char *&stop)
{
    // On true, stop is moved back over the backslash (and CR), so the caller copies only the
    // line's own text.
    const char *e = stop;
    if (e > begin && e[-1] == '\r')
        --e;
    if (e > begin && e[-1] == '\\') {
        stop = e - 1;
        return true;
    }
    return false;
}

} // namespace

bool CObjText::NextLine(std::string_view &line)
{
    if (p_ >= end_)
        return false;
    const char *stop = LineEnd(p_, end_);
    const char *begin = p_;
    // The cursor moves past the feed before stop can be moved back.
    p_ = stop < end_ ? stop + 1 : end_;
    if (!Continues(begin, stop)) {
        if (stop > begin && stop[-1] == '\r')
            --stop;
        line = std::string_view(begin, size_t(stop - begin));
        return true;
    }
    // Rare: join the pieces, a blank where each backslash was.
    joined_.assign(begin, stop);
    joined_ += ' ';
    while (p_ < end_) {
        begin = p_;
        stop = LineEnd(p_, end_);
        p_ = stop < end_ ? stop + 1 : end_;
        const bool more = Continues(begin, stop);
        if (!more && stop > begin && stop[-1] == '\r')
            --stop;
        joined_.append(begin, stop);
        if (!more)
            break;
        joined_ += ' ';
    }
    // This view points into joined_ and is only valid until the next call. Lines that are not
    // continued point into the text itself.
    line = joined_;
    return true;
}

std::string_view CObjWords::Word()
{
    SkipBlanks();
    const char *begin = p_;
    // The word ends at the first blank or at the end of the line.
    while (p_ < end_ && !IsObjBlank(*p_))
        ++p_;
    return std::string_view(begin, size_t(p_ - begin));
}

std::string_view CObjWords::Rest()
{
    SkipBlanks();
    // Trailing blanks are trimmed, but blanks inside are kept.
    const char *e = end_;
    while (e > p_ && IsObjBlank(e[-1]))
        --e;
    std::string_view rest(p_, size_t(e - p_));
    // The cursor is left at the end, so later reads on the line find nothing.
    p_ = end_;
    return rest;
}

bool CObjWords::Float(float &value)
{
    SkipBlanks();
    if (p_ >= end_)
        return false;
    const bool ok = ScanObjFloat(p_, end_, value);
    // The rest of the word is passed over after a success too, so "1.5abc" gives 1.5.
    while (p_ < end_ && !IsObjBlank(*p_))
        ++p_;
    return ok;
}

bool CObjWords::Int(int32_t &value)
{
    SkipBlanks();
    if (p_ >= end_)
        return false;
    const bool ok = ScanObjInt(p_, end_, value);
    while (p_ < end_ && !IsObjBlank(*p_))
        ++p_;
    return ok;
}

bool ScanObjFloat(const char *&p, const char *end, float &value)
{
    const char *s = p;
    bool negative = false;
    if (s < end && (*s == '-' || *s == '+'))
        negative = *s++ == '-';
    // At most 19 significant digits are kept, because 19 nines still fit in 64 bits. Leading zeros
    // do not count toward them.
    uint64_t mantissa = 0;
    int digits = 0;
    int exponent = 0;
    bool any = false;
    for (; s < end && IsDigit(*s); ++s) {
        any = true;
        if (digits < 19) {
            mantissa = mantissa * 10 + uint64_t(*s - '0');
            digits += mantissa != 0;
        } else {
            // Integer digits beyond the 19 still scale the value. For example, twenty nines keep
            // nineteen of them and raise the exponent by one.
            ++exponent;
        }
    }
    if (s < end && *s == '.') {
        for (++s; s < end && IsDigit(*s); ++s) {
            any = true;
            // Fraction digits beyond the 19 are dropped. Each kept one lowers the exponent, so
            // "123.45" gives mantissa 12345 and exponent -2.
            if (digits < 19) {
                mantissa = mantissa * 10 + uint64_t(*s - '0');
                digits += mantissa != 0;
                --exponent;
            }
        }
    }
    // With no digits at all, a lone sign or "." is not a number.
    if (!any)
        return false;
    if (s < end && (*s == 'e' || *s == 'E')) {
        const char *t = s + 1;
        bool down = false;
        if (t < end && (*t == '-' || *t == '+'))
            down = *t++ == '-';
        // An exponent marker with no digits after it is not consumed, so "2e" reads as 2 and
        // leaves p at the 'e'.
        if (t < end && IsDigit(*t)) {
            int e = 0;
            for (; t < end && IsDigit(*t); ++t)
                if (e < 100000)
                    e = e * 10 + (*t - '0');
            exponent += down ? -e : e;
            s = t;
        }
    }
    double result = double(mantissa);
    if (mantissa == 0)
        result = 0;
    else if (exponent >= 0 && exponent <= 22)
        result *= kPow10[exponent];
    else if (exponent < 0 && exponent >= -22)
        result /= kPow10[-exponent];
    else
        result *= std::pow(10.0, double(exponent));
    // Beyond the float range the conversion itself would be undefined.
    if (result > double(FLT_MAX))
        value = negative ? -HUGE_VALF : HUGE_VALF;
    else
        value = float(negative ? -result : result);
    // p moves only on success.
    p = s;
    return true;
}

bool ScanObjInt(const char *&p, const char *end, int32_t &value)
{
    const char *s = p;
    bool negative = false;
    if (s < end && (*s == '-' || *s == '+'))
        negative = *s++ == '-';
    if (s >= end || !IsDigit(*s))
        return false;
    // Nine digits cannot overflow; longer numbers are checked digit by digit.
    int64_t n = 0;
    // The first nine digits go unchecked, and only the digits after them are tested.
    const char *fast = end - s > 9 ? s + 9 : end;
    for (; s < fast && IsDigit(*s); ++s)
        n = n * 10 + (*s - '0');
    for (; s < end && IsDigit(*s); ++s)
        if (n <= INT32_MAX)
            n = n * 10 + (*s - '0');
    if (n > INT32_MAX)
        n = INT32_MAX;
    // Negative numbers saturate at -INT32_MAX, not at INT32_MIN.
    value = int32_t(negative ? -n : n);
    p = s;
    return true;
}
