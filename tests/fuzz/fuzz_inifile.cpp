// INI files of any bytes, read from disk through CIniFile: typed reads never fail, a typed write
// reads back, and another key keeps its value. Input: "section\0key\0text" or just the text.
#include "foundation/qim_inifile.h"
#include "fuzz_support.h"
#include "platform/system/qim_message_sink.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

using fuzz::Require;

struct Scratch {
    std::string path;
    Scratch()
    {
        char pattern[] = "/tmp/fuzz_inifile.XXXXXX";
        const int fd = ::mkstemp(pattern);
        if (fd >= 0) {
            ::close(fd);
            path = pattern;
        }
        qim::platform::SetMessageCapture([](const char *) {});
    }
    ~Scratch()
    {
        if (!path.empty())
            ::unlink(path.c_str());
    }
};

bool Store(const std::string &path, const std::string &bytes)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

// Names as a profile file can hold them: one line, no brackets or equals sign, no outer blanks.
bool Plain(const std::string &name)
{
    if (name.empty() || name.find_first_of("[]=;\r\n\0", 0, 7) != std::string::npos)
        return false;
    return name.front() != ' ' && name.front() != '\t' && name.back() != ' ' && name.back() != '\t';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Scratch scratch;
    if (scratch.path.empty())
        return 0;
    const auto [section, key, input] = fuzz::SplitIniInput(data, size);
    if (!Store(scratch.path, input))
        return 0;

    CIniFile ini(scratch.path.c_str());
    (void)ini.ReadInt(section, key);
    (void)ini.ReadFloat(section, key);
    (void)ini.ReadDouble(section, key);
    (void)ini.ReadBool(section, key);
    (void)ini.ReadVector(section, key);
    Require(int(ini.ReadString(section, key).size()) <= CIniFile::kMaxValue);
    const std::string a = "A", b = "B";
    const std::string other = ini.ReadString(a, b);

    if (!Plain(section) || !Plain(key))
        return 0;
    const bool same = (section == "A" || section == "a") && (key == "B" || key == "b");
    if (ini.WriteInt(section, key, -42))
        Require(ini.ReadInt(section, key) == -42);
    if (ini.WriteBool(section, key, true))
        Require(ini.ReadBool(section, key));
    if (ini.WriteVector(section, key, CVector3(1.5f, -2.0f, 3.0f))) {
        const CVector3 back = ini.ReadVector(section, key);
        Require(back.x == 1.5f && back.y == -2.0f && back.z == 3.0f);
    }
    if (!same)
        Require(ini.ReadString(a, b) == other);
    return 0;
}
