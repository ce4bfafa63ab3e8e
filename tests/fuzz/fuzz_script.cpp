// Entity script parser: any bytes must parse, query, dump and save without a fault.
#include "foundation/qim_log.h"
#include "foundation/qim_script.h"
#include "foundation/qim_script_arena.h"
#include "platform/system/qim_message_sink.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

void Touch(const CEntity &entity)
{
    for (int i = 0; i < entity.GetPropertiesCount(); ++i) {
        const CString name = entity.GetPropertyName(i);
        (void)entity.GetPropertyValueAsIntList(name);
        (void)entity.GetPropertyValueAsVector3(name);
        (void)entity.GetPropertyValueAsPoint(name);
        (void)entity.GetPropertyValueAsColor(name);
        (void)entity.GetPropertyValueAsChar(name);
    }
    for (int i = 0; i < entity.GetChildrenCount(); ++i)
        Touch(*entity.GetChildEntity(i));
}

// Every line the reader noted lies within the lines read, and a property never comes before its
// entity (a statement's parts carry the line on the statement itself).
void CheckLines(const CEntity &entity, const CScriptDiagnostics &diagnostics, int lines)
{
    if (entity.GetLine() < 1 || entity.GetLine() > lines)
        std::abort();
    const bool statement = entity.Category() == "method_call";
    for (int i = 0; i < entity.GetPropertiesCount(); ++i) {
        const int line = diagnostics.LineOf(entity.GetProperty(i));
        if (statement ? line != 0 : line < entity.GetLine() || line > lines)
            std::abort();
    }
    for (int i = 0; i < entity.GetChildrenCount(); ++i)
        CheckLines(*entity.GetChildEntity(i), diagnostics, lines);
}

struct Scratch {
    std::FILE *sink = std::fopen("/dev/null", "w");
    std::string savePath;
    Scratch()
    {
        char pattern[] = "/tmp/fuzz_script.XXXXXX";
        const int fd = ::mkstemp(pattern);
        if (fd >= 0) {
            ::close(fd);
            savePath = pattern;
        }
        qim::platform::SetMessageCapture([](const char *) {});
    }
    ~Scratch()
    {
        if (sink)
            std::fclose(sink);
        if (!savePath.empty())
            ::unlink(savePath.c_str());
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Scratch scratch;
    // fmemopen refuses an empty buffer: an empty stream reads the same as a null one.
    std::FILE *file = size ? fmemopen(const_cast<uint8_t *>(data), size, "r") : nullptr;
    CScriptStream stream(file);
    CScriptDiagnostics diagnostics;
    stream.CollectDiagnostics(&diagnostics);
    CEntityList list;
    {
        // As a file load does: entities from an arena, rejected ones freed while it is current.
        const CScriptArena::CScope arena;
        while (CEntity *entity = ParseEntity(stream))
            list.Add(entity);
    }
    if (file)
        std::fclose(file);
    for (const CScriptProblem &problem : diagnostics.problems)
        if (problem.line < 1 || problem.line > stream.LineNumber())
            std::abort();
    for (int i = 0; i < list.GetCount(); ++i)
        CheckLines(*list.GetAt(i), diagnostics, stream.LineNumber());

    for (int i = 0; i < list.GetCount(); ++i)
        Touch(*list.GetAt(i));
    if (scratch.sink) {
        CLog log(scratch.sink);
        list.Dump(&log);
    }
    if (!scratch.savePath.empty() && SaveScriptFile(list, scratch.savePath.c_str()))
        delete LoadScriptFile(scratch.savePath.c_str());
    return 0;
}
