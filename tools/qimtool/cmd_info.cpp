// qimtool info: a JSON summary of what the engine loads from a file. Readers register their own
// writers (RegisterInfoWriter); this file holds the registry and the command.
#include "qimtool.h"

#include "platform/system/qim_code_page.h"

#include <cstdint>
#include <cstdio>

namespace qimtool {

std::vector<InfoWriter> &InfoWriters()
{
    static std::vector<InfoWriter> writers;
    return writers;
}


std::string JsonString(const std::string &text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c >= 0x7F) {
                // Names are 8-bit text of the Windows-1250 page: escape their code points so the
                // output stays plain ASCII JSON.
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(qim::platform::Cp1250CodePoint(c)));
                out += escaped;
            } else {
                out += char(c);
            }
        }
    }
    return out + "\"";
}

namespace {

int RunInfo(const std::vector<std::string> &args)
{
    if (args.size() != 1) {
        std::fputs("usage: qimtool info FILE\n", stderr);
        return kUsage;
    }
    const std::string &path = args[0];
    std::string head;
    if (!ReadFileHead(path, head))
        return kFileError;
    for (const InfoWriter &writer : InfoWriters())
        if (writer.accepts(path, head))
            return writer.write(path);
    std::fprintf(stderr, "qimtool: no reader knows %s\n", path.c_str());
    return kUsage;
}

const RegisterCommand kInfo({"info", "FILE             print a JSON summary of what the engine loads from FILE", RunInfo});

} // namespace
} // namespace qimtool
