// Entity script parser: any bytes must parse, query, dump and save without a fault.
#include "foundation/qim_log.h"
#include "foundation/qim_script.h"
#include "platform/qim_message_sink.h"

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
    CEntityList list;
    while (CEntity *entity = ParseEntity(stream))
        list.Add(entity);
    if (file)
        std::fclose(file);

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
