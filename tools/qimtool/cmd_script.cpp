// qimtool script: load an entity script and dump it, or write it back in the script syntax.
#include "qimtool.h"

#include "foundation/qim_log.h"
#include "foundation/qim_script.h"
#include "platform/files/qim_fs.h"

#include <cstdio>
#include <memory>

namespace qimtool {
namespace {

int Usage()
{
    std::fputs("usage: qimtool script FILE [--save OUT]\n", stderr);
    return kUsage;
}

int RunScript(const std::vector<std::string> &args)
{
    std::string input;
    std::string output;
    bool save = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--save") {
            if (save || i + 1 >= args.size())
                return Usage();
            save = true;
            output = args[++i];
        } else if (input.empty() && !args[i].empty() && args[i][0] != '-') {
            input = args[i];
        } else {
            return Usage();
        }
    }
    if (input.empty() || (save && output.empty()))
        return Usage();

    // The loader turns an unreadable file into an empty list; the tool must say it failed.
    if (!qim::platform::OpenFile(input, "rt")) {
        std::fprintf(stderr, "qimtool: cannot read %s\n", input.c_str());
        return kFileError;
    }
    std::unique_ptr<CEntityList> list(LoadScriptFile(input.c_str()));
    if (save) {
        if (!SaveScriptFile(*list, output.c_str())) {
            std::fprintf(stderr, "qimtool: cannot write %s\n", output.c_str());
            return kFileError;
        }
        return kOk;
    }
    CLog log(stdout);
    list->Dump(&log);
    if (log.WriteFailed()) {
        std::fputs("qimtool: cannot write the dump to standard output\n", stderr);
        return kFileError;
    }
    return kOk;
}

const RegisterCommand kScript({"script", "FILE [--save OUT]  load an entity script and dump it, or save it back to OUT", RunScript});

} // namespace
} // namespace qimtool
