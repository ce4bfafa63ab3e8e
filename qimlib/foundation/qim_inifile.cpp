/*
 * Implements CIniFile on top of the platform profile calls. Every read and write passes the stored
 * path, section and key, so the object caches no file content. Reads fetch the raw text, cut it to
 * kMaxValue characters and parse it by type. Writes format the value printf-style and store it as
 * a string.
 */
#include "foundation/qim_inifile.h"

#include "foundation/qim_message.h"
#include "foundation/qim_tokenizer.h"
#include "platform/files/qim_fs.h"
#include "platform/files/qim_profile.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

// The value as the 512-byte profile buffer would hold it.
std::string ReadValue(const CString &path, const char *section, const char *key)
{
    // An absent key comes back as the empty default, which the numeric readers parse as 0. A
    // 600-character value is cut to its first 511.
    std::string value = qim::platform::GetProfileString(path.Str(), section, key, "");
    if (value.size() > static_cast<size_t>(CIniFile::kMaxValue))
        value.resize(static_cast<size_t>(CIniFile::kMaxValue));
    return value;
}

std::string FormatValue(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatValue(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // The first pass runs on a copy of the arguments and only measures. The count excludes the
    // terminator, so the second pass gets size()+1 to place the terminator in the string's own end
    // slot. Example: "%d" with 42 measures 2. A negative count yields an empty string.
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(needed > 0 ? static_cast<size_t>(needed) : 0, '\0');
    if (needed > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

} // namespace

CIniFile::CIniFile(const char *path) : path_(path)
{
    // The opened file is not kept; this call only probes readability so the message can be shown.
    if (!qim::platform::OpenFile(path_.Str(), "r"))
        ShowMessage("Can't load .ini file: %s", path_.GetBuffer());
}

int CIniFile::ReadInt(const char *section, const char *key) const
{
    return qim::platform::GetProfileInt(path_.Str(), section, key, 0);
}

CString CIniFile::ReadString(const char *section, const char *key) const { return ReadValue(path_, section, key); }

float CIniFile::ReadFloat(const char *section, const char *key) const
{
    return static_cast<float>(std::atof(ReadValue(path_, section, key).c_str()));
}

double CIniFile::ReadDouble(const char *section, const char *key) const
{
    return std::atof(ReadValue(path_, section, key).c_str());
}

bool CIniFile::ReadBool(const char *section, const char *key) const
{
    // Uppercasing makes "true", "True" and "TRUE" all match. Any other text, "1" included, reads
    // as false.
    CString value = ReadValue(path_, section, key);
    value.MakeUpper();
    return value == "TRUE";
}

CVector3 CIniFile::ReadVector(const char *section, const char *key) const
{
    const std::string value = ReadValue(path_, section, key);
    float xyz[3] = {0, 0, 0};
    CTokenizer tokenizer(value.c_str(), ",\n");
    // Example: "1.5,2" gives (1.5, 2, 0). Pieces past the third are ignored, and a non-numeric
    // piece parses as 0.
    for (float &component : xyz) {
        if (!tokenizer.HasMoreTokens())
            break; // fewer than three pieces: the rest stay 0
        component = static_cast<float>(std::atof(tokenizer.NextToken().GetBuffer()));
    }
    return CVector3(xyz[0], xyz[1], xyz[2]);
}

bool CIniFile::WriteInt(const char *section, const char *key, int value)
{
    return WriteString(section, key, FormatValue("%d", value).c_str());
}

bool CIniFile::WriteString(const char *section, const char *key, const char *value)
{
    return qim::platform::WriteProfileString(path_.Str(), section, key, value ? value : "");
}

bool CIniFile::WriteFloat(const char *section, const char *key, float value)
{
    // %f writes six decimals, so 0.1f is stored as 0.100000.
    return WriteString(section, key, FormatValue("%f", static_cast<double>(value)).c_str());
}

bool CIniFile::WriteDouble(const char *section, const char *key, double value)
{
    return WriteString(section, key, FormatValue("%lf", value).c_str());
}

bool CIniFile::WriteBool(const char *section, const char *key, bool value)
{
    return WriteString(section, key, value ? "true" : "false");
}

bool CIniFile::WriteVector(const char *section, const char *key, const CVector3 &value)
{
    return WriteString(section, key,
                       FormatValue("%f,%f,%f", static_cast<double>(value.x), static_cast<double>(value.y),
                                   static_cast<double>(value.z))
                           .c_str());
}
