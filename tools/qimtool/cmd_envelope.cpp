// qimtool envelope eval FILE T...: an envelope file's value at each time, one per line.
// Also the dumper of envelope (E3D1) and key (K3D1) files.
#include "qimtool.h"

#include "foundation/qim_log.h"
#include "platform/files/qim_fs.h"
#include "world3d/qim_records.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace qimtool {
namespace {

// The engine's dumps go through CLog, which writes files: dump into a scratch file, then copy
// it to standard output.
template <class DumpInto>
bool DumpToStdout(DumpInto dumpInto)
{
    // mkstemp replaces the X's and creates the file. The descriptor is closed at once because CLog
    // opens the file by its path.
    char path[] = "/tmp/qimtool-dump.XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0)
        return false;
    ::close(fd);
    {
        // The log is destroyed at the end of this block, before the file is read back.
        CLog log(path);
        dumpInto(log);
    }
    bool ok = false;
    if (qim::platform::FilePtr file = qim::platform::OpenFile(path, "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
            std::fwrite(buffer, 1, n, stdout);
        // Success only needs the scratch file to reopen; an empty dump still counts as success.
        ok = true;
    }
    ::unlink(path);
    return ok;
}

bool ParseTime(const std::string &text, float &time)
{
    // An empty text is refused here, because strtof would stop at its end and give 0.
    if (text.empty())
        return false;
    char *end = nullptr;
    errno = 0;
    time = std::strtof(text.c_str(), &end);
    // The whole text must be consumed, with no range error and no NaN: "1.5" passes, while "1.5s",
    // "1e99" and "nan" fail. "inf" passes.
    return *end == '\0' && errno == 0 && !std::isnan(time);
}

int RunEnvelope(const std::vector<std::string> &args)
{
    // args[0] is eval, args[1] the file, and args[2] onward the times, so at least one time is
    // required.
    if (args.size() < 3 || args[0] != "eval") {
        std::fputs("usage: qimtool envelope eval FILE T...\n", stderr);
        return kUsage;
    }
    std::vector<float> times;
    // Every time is parsed before the file is read, so a bad time is a usage error even when the
    // file is also bad.
    for (size_t i = 2; i < args.size(); ++i) {
        float t = 0;
        if (!ParseTime(args[i], t)) {
            std::fprintf(stderr, "qimtool: '%s' is not a time\n", args[i].c_str());
            return kUsage;
        }
        times.push_back(t);
    }
    const std::unique_ptr<CEnvelope> envelope = ReadEnvelopeFile(args[1]);
    if (!envelope) {
        std::fprintf(stderr, "qimtool: %s is not an envelope file\n", args[1].c_str());
        return kFileError;
    }
    // An envelope with no keys is refused before Evaluate is called.
    if (envelope->GetKeysCount() == 0) {
        std::fprintf(stderr, "qimtool: %s has no keys\n", args[1].c_str());
        return kFileError;
    }
    for (float t : times)
        std::printf("%.9g\n", static_cast<double>(envelope->Evaluate(t)));
    return kOk;
}

// Compares the first four bytes of the head; a head shorter than four bytes never matches.
bool HasTag(const std::string &firstBytes, const char *tag) { return firstBytes.compare(0, 4, tag) == 0; }

int DumpEnvelopeFile(const std::string &path, const std::vector<std::string> &)
{
    const std::unique_ptr<CEnvelope> envelope = ReadEnvelopeFile(path);
    if (!envelope) {
        std::fprintf(stderr, "qimtool: %s is not a complete envelope file\n", path.c_str());
        return kFileError;
    }
    return DumpToStdout([&](CLog &log) { envelope->Dump(&log); }) ? kOk : kFileError;
}

int DumpKeyFile(const std::string &path, const std::vector<std::string> &)
{
    const std::unique_ptr<CKey> key = ReadKeyFile(path);
    if (!key) {
        std::fprintf(stderr, "qimtool: %s is not a complete key file\n", path.c_str());
        return kFileError;
    }
    return DumpToStdout([&](CLog &log) { key->Dump(&log); }) ? kOk : kFileError;
}

const RegisterCommand kEnvelope({"envelope", "eval FILE T...   value of an envelope file at each time, one per line", RunEnvelope});
// Dumpers are chosen by the tag in a file's first bytes: E3D1 for envelopes and K3D1 for keys.
const RegisterDumper kEnvelopeDumper({"envelope", [](const std::string &, const std::string &head) { return HasTag(head, "E3D1"); },
                                      DumpEnvelopeFile});
const RegisterDumper kKeyDumper({"key", [](const std::string &, const std::string &head) { return HasTag(head, "K3D1"); }, DumpKeyFile});

} // namespace
} // namespace qimtool
