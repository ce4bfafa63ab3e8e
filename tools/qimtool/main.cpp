// qimtool: the author's and tester's companion for qimlib presentations.
#include "qimtool.h"

#include "platform/files/qim_fs.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qimtool {

// The function-local static is built on first call, so it exists even when reached from static
// initialisers in other files, whose order relative to this one is unspecified.
std::vector<Command> &Commands()
{
    static std::vector<Command> commands;
    return commands;
}

// Built on first call for the same reason as Commands.
std::vector<Dumper> &Dumpers()
{
    static std::vector<Dumper> dumpers;
    return dumpers;
}

// Returns the lowercased text after the last dot, or empty when there is no dot or it lies in a
// directory name: "A.WAV" gives "wav", "dir.v2/file" gives "".
std::string Extension(const std::string &path)
{
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot + 1);
    for (char &c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool ParseFloat(const std::string &text, float &value)
{
    char *end = nullptr;
    errno = 0;
    value = std::strtof(text.c_str(), &end);
    // strtof on an empty string would stop at its terminator and look like a full parse, hence the
    // empty check.
    return !text.empty() && *end == '\0' && errno == 0 && std::isfinite(value);
}

// Needs exactly three comma-separated floats: "1,2" fails at the second item for lack of a comma,
// "1,2,3,4" at the third for having one.
bool ParseColor(const std::string &text, float rgb[3])
{
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const size_t comma = text.find(',', start);
        if ((i < 2) != (comma != std::string::npos))
            return false;
        if (!ParseFloat(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), rgb[i]))
            return false;
        start = comma + 1;
    }
    return true;
}

bool ReadFileHead(const std::string &path, std::string &head)
{
    qim::platform::FilePtr file = qim::platform::OpenFile(path, "rb");
    if (!file) {
        std::fprintf(stderr, "qimtool: cannot read %s\n", path.c_str());
        return false;
    }
    char bytes[64];
    // Keeps up to 64 leading bytes; a shorter file yields a shorter head, and an empty one an
    // empty head but still true.
    head.assign(bytes, std::fread(bytes, 1, sizeof bytes, file.get()));
    return true;
}

void CannotWrite(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    // "out/a.wav" checks "out", "a.wav" checks ".", and "/a.wav" checks "/"; only '/' counts as a
    // separator here.
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (!qim::platform::IsDirectory(directory))
        std::fprintf(stderr, "qimtool: cannot write %s: the directory %s does not exist\n", path.c_str(), directory.c_str());
    else
        std::fprintf(stderr, "qimtool: cannot write %s\n", path.c_str());
}

bool WriteWholeFile(const std::string &path, const void *data, size_t size)
{
    std::FILE *out = std::fopen(path.c_str(), "wb");
    bool written = out && std::fwrite(data, 1, size, out) == size;
    // A failing fclose counts as a failed write, since buffered data is only flushed at close.
    if (out && std::fclose(out) != 0)
        written = false;
    if (!written)
        CannotWrite(path);
    return written;
}

namespace {

// Set by main just before a command runs, so Complain and BadArgument can name it; while it is
// null the name prints as empty.
const Command *g_running = nullptr;

} // namespace

void PrintCommandUsage(const Command &command, std::FILE *out)
{
    std::fprintf(out, "usage: qimtool %s %s\n", command.name, command.usage);
}

void Complain(const std::string &argument, const std::string &why)
{
    std::fprintf(stderr, "qimtool %s: %s: %s\n", g_running ? g_running->name : "", argument.c_str(), why.c_str());
}

int BadArgument(const std::string &argument, const std::string &why)
{
    Complain(argument, why);
    if (g_running)
        PrintCommandUsage(*g_running, stderr);
    return kUsage;
}

void ComplainOption(const std::string &option, bool hasValue, const std::string &value,
                    const std::vector<std::string> &known)
{
    bool isKnown = false;
    for (const std::string &name : known)
        isKnown = isKnown || name == option;
    if (!isKnown)
        Complain(option, "unknown option");
    else if (!hasValue)
        Complain(option, "needs a value");
    else
        Complain(option + " " + value, "bad value");
}

// Matches anywhere in args, even where an option expects a value.
bool WantsHelp(const std::vector<std::string> &args)
{
    for (const std::string &arg : args)
        if (arg == "--help" || arg == "-h")
            return true;
    return false;
}

namespace {

// Files that did not exist before a command ran; a failing command's are removed again, so no
// half-written output stays behind.
std::vector<std::string> NewFileCandidates(const std::vector<std::string> &args)
{
    // Each argument not starting with '-' is treated as a possible path and made absolute against
    // the current directory; only paths that do not yet exist are recorded, so files that were
    // already there are never removed.
    std::vector<std::string> candidates;
    const std::string here = qim::platform::GetCurrentDir();
    for (const std::string &arg : args) {
        if (arg.empty() || arg[0] == '-')
            continue;
        const std::string path = arg[0] == '/' ? arg : here + "/" + arg;
        if (!qim::platform::FileExists(path) && !qim::platform::IsDirectory(path))
            candidates.push_back(path);
    }
    return candidates;
}

void RemoveNewFiles(const std::vector<std::string> &candidates)
{
    // Removes only what now exists and is not a directory.
    for (const std::string &path : candidates)
        if (qim::platform::FileExists(path) && !qim::platform::IsDirectory(path) && std::remove(path.c_str()) == 0)
            std::fprintf(stderr, "qimtool: removed the unfinished %s\n", path.c_str());
}

void PrintHelp(std::FILE *out)
{
    // Sorts a copy, so the registered order that RunDump and main scan stays as it was.
    std::vector<Command> sorted = Commands();
    std::sort(sorted.begin(), sorted.end(), [](const Command &a, const Command &b) { return std::strcmp(a.name, b.name) < 0; });
    std::fputs("usage: qimtool COMMAND [ARGS]\n\ncommands:\n", out);
    for (const Command &c : sorted)
        std::fprintf(out, "  %s %s\n", c.name, c.usage);
    std::fputs("  --help                 this list; qimtool COMMAND --help shows the command's usage\n\n"
               "Options spelt --color also take --colour. A command that fails leaves no output file behind.\n"
               "Exit status: 0 success, 1 a file cannot be read, 2 bad usage.\n",
               out);
}

int RunDump(const std::vector<std::string> &args)
{
    if (args.empty())
        return BadArgument("FILE", "missing");
    const std::string &path = args[0];
    std::string head;
    if (!ReadFileHead(path, head))
        return kFileError;
    const std::vector<std::string> options(args.begin() + 1, args.end());
    // The first dumper whose predicate accepts the file handles it, so registration order decides
    // between overlapping predicates.
    for (const Dumper &d : Dumpers())
        if (d.accepts(path, head))
            return d.dump(path, options);
    // A file none of the readers recognises cannot be read: the same status as a missing one.
    std::fprintf(stderr, "qimtool: no reader knows %s\n", path.c_str());
    return kFileError;
}

const RegisterCommand kDump({"dump", "FILE [OPTIONS]   load FILE with the engine's reader and write its dump", RunDump});

} // namespace
} // namespace qimtool

int main(int argc, char **argv)
{
    using namespace qimtool;
    // A command-line tool reports the engine's messages on stderr, never in a box it waits on.
    setenv("QIM_MESSAGES", "stderr", 1);
    if (argc < 2) {
        PrintHelp(stderr);
        return kUsage;
    }
    // Help is checked before command lookup, so no command can be named "help".
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "help") == 0) {
        PrintHelp(stdout);
        return kOk;
    }
    const std::vector<std::string> args(argv + 2, argv + argc);
    for (const Command &c : Commands()) {
        if (std::strcmp(c.name, argv[1]) != 0)
            continue;
        if (WantsHelp(args)) {
            PrintCommandUsage(c, stdout);
            return kOk;
        }
        g_running = &c;
        // Candidates must be gathered before the command runs, or its own new output would already
        // exist and be skipped.
        const std::vector<std::string> fresh = NewFileCandidates(args);
        const int status = c.run(args);
        // Only a failing command loses its new files; a successful one keeps them.
        if (status != kOk)
            RemoveNewFiles(fresh);
        return status;
    }
    std::fprintf(stderr, "qimtool: unknown command '%s'\n", argv[1]);
    PrintHelp(stderr);
    return kUsage;
}
