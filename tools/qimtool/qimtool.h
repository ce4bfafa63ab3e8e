#pragma once
// Command registry of qimtool: each command lives in its own file and registers itself.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class CAnimFrames;
class CScene;

namespace qimtool {

#include <cstdio>

// Exit statuses shared by every command.
enum ExitCode { kOk = 0, kFileError = 1, kUsage = 2 };

struct Command {
    const char *name;
    const char *usage; // one line for --help, after the command name
    int (*run)(const std::vector<std::string> &args);
};

// "qimtool dump FILE" asks each dumper in turn whether it knows the file (by extension or tag).
struct Dumper {
    const char *kind;
    bool (*accepts)(const std::string &path, const std::string &firstBytes);
    int (*dump)(const std::string &path, const std::vector<std::string> &options);
};

// "qimtool info FILE" asks each info writer in turn whether it knows the file; the one that does
// loads it with the engine and prints one JSON object on standard output. It returns kOk when the
// file was read and kFileError (having said why on standard error) when it could not be.
struct InfoWriter {
    const char *kind;
    bool (*accepts)(const std::string &path, const std::string &firstBytes);
    int (*write)(const std::string &path);
};

std::vector<Command> &Commands();

// "usage: qimtool NAME USAGE" of a command.
void PrintCommandUsage(const Command &command, std::FILE *out);
// A bad argument of the running command: "qimtool NAME: ARGUMENT: WHY" on standard error. The
// command prints its usage after it.
void Complain(const std::string &argument, const std::string &why);
// Complain, then the running command's usage line; returns kUsage.
int BadArgument(const std::string &argument, const std::string &why);
// Complain about an option a command refused: "unknown option" when it is not among `known`,
// "needs a value" when none followed it, else "bad value VALUE".
void ComplainOption(const std::string &option, bool hasValue, const std::string &value,
                    const std::vector<std::string> &known);
// "--color" and "--colour" are one option everywhere.
inline bool IsColorOption(const std::string &option) { return option == "--color" || option == "--colour"; }
// "--help" or "-h" among the arguments.
bool WantsHelp(const std::vector<std::string> &args);
std::vector<Dumper> &Dumpers();
std::vector<InfoWriter> &InfoWriters();

struct RegisterCommand {
    explicit RegisterCommand(Command command) { Commands().push_back(command); }
};
struct RegisterDumper {
    explicit RegisterDumper(Dumper dumper) { Dumpers().push_back(dumper); }
};
struct RegisterInfoWriter {
    explicit RegisterInfoWriter(InfoWriter writer) { InfoWriters().push_back(writer); }
};

// The "frameset" summary of "info": frames, events and the subsets of the current frame.
std::string FrameSetJson(CAnimFrames &frames);

// The "objects" array of a scene's "info": type, name, motions and parent of every object.
std::string SceneObjectsJson(const CScene &scene);

// Prints the sound decoder's description of a file (format, codec, rate, channels, duration) as
// "Key = value" lines; false, having said why, when the decoder refuses it.
bool DumpDecodedAudio(const std::string &path);

// Reads the first bytes of a file into `head` (for the readers to recognise it); false, having said
// so on standard error, when the file cannot be opened.
bool ReadFileHead(const std::string &path, std::string &head);

// Writes `size` bytes as the whole file; false, having said so on standard error, when the file
// cannot be created or written.
bool WriteWholeFile(const std::string &path, const void *data, size_t size);

// "qimtool: cannot write PATH" on standard error, with the reason when its directory is missing.
void CannotWrite(const std::string &path);

// `text` as a JSON string literal, quotes included.
std::string JsonString(const std::string &text);

// Lower-cased extension of a path without the dot ("" when none).
std::string Extension(const std::string &path);

// A whole, finite number; false for anything else.
bool ParseFloat(const std::string &text, float &value);
// "R,G,B": exactly three numbers.
bool ParseColor(const std::string &text, float rgb[3]);

} // namespace qimtool
