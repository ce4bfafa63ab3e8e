// E3D1 and K3D1 files of any bytes, read from disk: what reads back writes to a file of its own
// and reads again with the same shape.
#include "fuzz_support.h"
#include "world3d/qim_records.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

using fuzz::Require;

// Two scratch paths are made once per process and unlinked when it exits. An empty path means
// mkstemp failed, and every input is then skipped.
struct Scratch {
    std::string in, out;
    Scratch() : in(Make()), out(Make()) {}
    ~Scratch()
    {
        for (const std::string *path : {&in, &out})
            if (!path->empty())
                ::unlink(path->c_str());
    }
    static std::string Make()
    {
        char pattern[] = "/tmp/fuzz_recordfile.XXXXXX";
        // mkstemp creates the file and fills in the Xs. Only the path is kept; the descriptor is
        // closed because fopen reopens the file by name.
        const int fd = ::mkstemp(pattern);
        if (fd < 0)
            return {};
        ::close(fd);
        return pattern;
    }
};

// NaN never equals itself, so two NaNs count as the same value, which lets a NaN time or value
// survive the round trip.
bool Same(float a, float b) { return a == b || (a != a && b != b); }

bool Store(const std::string &path, const uint8_t *data, size_t size)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // Both the byte count and fclose are checked, because buffered data may fail to reach the file
    // only when it is closed.
    const bool ok = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Scratch scratch;
    if (scratch.in.empty() || scratch.out.empty() || !Store(scratch.in, data, size))
        return 0;
    if (std::unique_ptr<CEnvelope> envelope = ReadEnvelopeFile(scratch.in)) {
        // An envelope may read only from bytes that begin with E3D1, and a key only from bytes
        // that begin with K3D1.
        Require(size >= 4 && std::string(reinterpret_cast<const char *>(data), 4) == "E3D1");
        for (int i = 0; i < envelope->GetKeysCount(); ++i)
            (void)envelope->Evaluate(envelope->GetKeyTime(i) + 0.5f);
        Require(WriteEnvelopeFile(scratch.out, *envelope));
        std::unique_ptr<CEnvelope> back = ReadEnvelopeFile(scratch.out);
        Require(back && back->GetKeysCount() == envelope->GetKeysCount());
    }
    if (std::unique_ptr<CKey> key = ReadKeyFile(scratch.in)) {
        Require(size >= 4 && std::string(reinterpret_cast<const char *>(data), 4) == "K3D1");
        Require(WriteKeyFile(scratch.out, *key));
        std::unique_ptr<CKey> back = ReadKeyFile(scratch.out);
        Require(back && Same(back->GetTime(), key->GetTime()) && Same(back->GetValue(), key->GetValue()) &&
                back->GetSpanType() == key->GetSpanType());
    }
    return 0;
}
