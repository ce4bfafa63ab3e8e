#pragma once
// Command registry of qimtool: each command lives in its own file and registers itself.

#include <functional>
#include <string>
#include <vector>

namespace qimtool {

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

std::vector<Command> &Commands();
std::vector<Dumper> &Dumpers();

struct RegisterCommand {
    explicit RegisterCommand(Command command) { Commands().push_back(command); }
};
struct RegisterDumper {
    explicit RegisterDumper(Dumper dumper) { Dumpers().push_back(dumper); }
};

// Lower-cased extension of a path without the dot ("" when none).
std::string Extension(const std::string &path);

} // namespace qimtool
