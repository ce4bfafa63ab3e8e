// qimtool script: load an entity script and dump it, or write it back in the script syntax.
#include "qimtool.h"

#include "foundation/qim_entity.h"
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

// The script syntax once more, as an author writes it: a "code" entity's calls become statements
// again (the engine's own writer keeps them as entities, which read back as no statement at all),
// so the file reads back to the same entities.
class CScriptWriter {
public:
    explicit CScriptWriter(std::string &out) : out_(out) {}

    void Entity(const CEntity &entity, int depth)
    {
        Line(depth, entity.Category().Str() + " " + entity.Name().Str());
        Line(depth, "{");
        const bool code = entity.Category() == "code";
        for (int i = 0; i < entity.GetPropertiesCount(); ++i) {
            const CProperty *property = entity.GetProperty(i);
            Line(depth + 1, property->Name().Str() + " = " + property->Value().Str());
        }
        for (int i = 0; i < entity.GetChildrenCount(); ++i) {
            const CEntity *child = entity.GetChildEntity(i);
            if (!child)
                continue;
            if (code && child->Category() == "method_call") {
                Line(depth + 1, Statement(*child));
                continue;
            }
            if (i > 0 || entity.GetPropertiesCount() > 0)
                out_ += "\n";
            Entity(*child, depth + 1);
        }
        Line(depth, "}");
    }

private:
    // OBJECT.METHOD(PARAM)...: the reader takes the first "object" and "method" and every "param".
    static std::string Statement(const CEntity &call)
    {
        std::string text = call.GetPropertyValueAsString("object").Str() + "." + call.GetPropertyValueAsString("method").Str();
        bool param = false;
        for (int i = 0; i < call.GetPropertiesCount(); ++i)
            if (const CProperty *property = call.GetProperty(i); property->Name() == "param") {
                text += "(" + property->Value().Str() + ")";
                param = true;
            }
        return param ? text : text + "()";
    }

    void Line(int depth, const std::string &text)
    {
        out_.append(size_t(depth), '\t');
        out_ += text;
        out_ += '\n';
    }

    std::string &out_;
};

int RunScript(const std::vector<std::string> &args)
{
    std::string input;
    std::string output;
    bool save = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--save") {
            if (save)
                return Complain(args[i], "given twice"), Usage();
            if (i + 1 >= args.size())
                return Complain(args[i], "needs the file to write"), Usage();
            save = true;
            output = args[++i];
        } else if (input.empty() && !args[i].empty() && args[i][0] != '-') {
            input = args[i];
        } else {
            return Complain(args[i], args[i].rfind("-", 0) == 0 ? "unknown option" : "only one script can be read"), Usage();
        }
    }
    if (input.empty())
        return Complain("FILE", "missing"), Usage();
    if (save && output.empty())
        return Complain("--save", "needs the file to write"), Usage();

    // The loader turns an unreadable file into an empty list; the tool must say it failed.
    if (!qim::platform::OpenFile(input, "rt")) {
        std::fprintf(stderr, "qimtool: cannot read %s\n", input.c_str());
        return kFileError;
    }
    std::unique_ptr<CEntityList> list(LoadScriptFile(input.c_str()));
    if (save) {
        std::string text;
        CScriptWriter writer(text);
        for (int i = 0; i < list->GetCount(); ++i) {
            if (i > 0)
                text += "\n";
            writer.Entity(*list->GetAt(i), 0);
        }
        return WriteWholeFile(output, text.data(), text.size()) ? kOk : kFileError;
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
