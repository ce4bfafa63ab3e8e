/*
 * Stores a script property as a pooled name and a text value, and converts that text to and from
 * numbers, points, vectors and colours. Composite values are written as components each followed
 * by a comma and read back by splitting at blanks, commas, tabs and line feeds, so the trailing
 * comma reads as a separator.
 */
#include "foundation/qim_property.h"

#include "foundation/qim_log.h"
#include "foundation/qim_text_pool.h"
#include "platform/system/qim_assert.h"

#include <cstdlib>
#include <string>

namespace {

const char kWordSeparators[] = " ,\t\n";

// The first `count` words of a composite value; words that are missing stay empty (they read as 0).
template <int count>
void SplitWords(const std::string &text, std::string (&words)[count])
{
    int found = 0;
    size_t pos = 0;
    // Stops after `count` words or at the end of the text: "1,2," split into three gives "1", "2"
    // and an empty third, which reads as 0.
    while (found < count) {
        pos = text.find_first_not_of(kWordSeparators, pos);
        if (pos == std::string::npos)
            break;
        const size_t end = text.find_first_of(kWordSeparators, pos);
        words[found++] = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        // After the last word end is npos, and find_first_not_of from npos returns npos, which
        // ends the loop.
        pos = end;
    }
}

// Float to int as the C conversion truncates, but defined for every input (NaN gives 0).
int TruncateToInt(float value)
{
    // NaN is the only value not equal to itself.
    if (!(value == value))
        return 0;
    // Out-of-range values clamp to the int limits, where a plain cast would be undefined.
    if (value >= 2147483647.0f)
        return 2147483647;
    if (value <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<int>(value);
}

float WordToFloat(const std::string &word) { return static_cast<float>(std::atof(word.c_str())); }
int WordToInt(const std::string &word) { return std::atoi(word.c_str()); }

} // namespace

CProperty::CProperty() : name_(InternText(CString("undefined_name"))) {}
CProperty::CProperty(const CString &name) : name_(InternText(name)) {}
CProperty::CProperty(const CString &name, int value) : name_(InternText(name)) { value_.Assign(value); }
CProperty::CProperty(const CString &name, char value) : name_(InternText(name)), value_(value) {}
// Widened to int first, so the byte is stored as a number.
CProperty::CProperty(const CString &name, unsigned char value) : name_(InternText(name)) { value_.Assign(static_cast<int>(value)); }
CProperty::CProperty(const CString &name, float value) : name_(InternText(name)) { value_.Assign(value); }
CProperty::CProperty(const CString &name, double value) : name_(InternText(name)) { value_.Assign(value); }
CProperty::CProperty(const CString &name, const char *value) : name_(InternText(name)), value_(value) {}
CProperty::CProperty(const CString &name, const CString &value) : name_(InternText(name)), value_(value) {}

CProperty::CProperty(const CString &name, const CColor &value) : name_(InternText(name))
{
    // Truncation toward zero, as the C conversion does: 0.999 gives 254.
    for (float component : {value.r, value.g, value.b}) {
        // Components 1, 0.5 and 0 scale to 255, 127.5 and 0 and truncate to 255, 127 and 0, each
        // followed by a comma.
        value_.Append(TruncateToInt(component * 255.0f));
        value_.Append(',');
    }
}

CProperty::CProperty(const CString &name, const CPoint &value) : name_(InternText(name))
{
    for (int component : {value.x, value.y}) {
        value_.Append(component);
        value_.Append(',');
    }
}

CProperty::CProperty(const CString &name, const CVector2 &value) : name_(InternText(name))
{
    for (float component : {value.x, value.y}) {
        value_.Append(component);
        value_.Append(',');
    }
}

CProperty::CProperty(const CString &name, const CVector3 &value) : name_(InternText(name))
{
    for (float component : {value.x, value.y, value.z}) {
        value_.Append(component);
        value_.Append(',');
    }
}

CVector3 CProperty::GetValueAsVector3() const
{
    std::string words[3];
    SplitWords(value_.Str(), words);
    return {WordToFloat(words[0]), WordToFloat(words[1]), WordToFloat(words[2])};
}

CVector2 CProperty::GetValueAsVector2() const
{
    std::string words[2];
    SplitWords(value_.Str(), words);
    return {WordToFloat(words[0]), WordToFloat(words[1])};
}

CPoint CProperty::GetValueAsPoint() const
{
    std::string words[2];
    SplitWords(value_.Str(), words);
    // atoi stops at the first character that is not part of an integer, so "3.7" reads as 3.
    return {WordToInt(words[0]), WordToInt(words[1])};
}

CColor CProperty::GetValueAsColor() const
{
    std::string words[3];
    SplitWords(value_.Str(), words);
    // Dividing by 255 reads 127 back as about 0.498, not the 0.5 it may have been written from.
    auto channel = [](const std::string &word) { return static_cast<float>(std::atof(word.c_str()) / 255.0); };
    return {channel(words[0]), channel(words[1]), channel(words[2]), 1.0f};
}

void CProperty::Dump(CLog *log) const
{
    QIM_ASSERT(log != nullptr);
    // Returns without writing when the assert lets a null log through.
    if (!log)
        return;
    log->WriteLine("Name = %s", name_->GetBuffer());
    log->WriteLine("Value = %s", value_.GetBuffer());
}
