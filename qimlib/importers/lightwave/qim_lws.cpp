/*
 * Recognises a LightWave scene file by its four-byte tag and the version on its second line, then
 * picks the reader for that version. ReadLwsScene wraps both steps and always hands back a model,
 * which is empty when the file is missing, of another kind or of a version that is not read.
 * Detection and reading each open the file themselves, so the reader always starts at the
 * beginning of the stream.
 */
#include "importers/lightwave/qim_lws.h"

#include "foundation/qim_log.h"
#include "foundation/qim_message.h"
#include "importers/lightwave/qim_lws_reader.h"
#include "platform/files/qim_fs.h"

#include <cstring>
#include <string>

int LwsVersionOf(std::FILE *file)
{
    char tag[4];
    const bool tagged = std::fread(tag, 1, sizeof tag, file) == sizeof tag && std::memcmp(tag, "LWSC", 4) == 0;
    // The stream is rewound before the early return as well, so a caller can read it again from
    // its start whatever the answer.
    std::rewind(file);
    if (!tagged)
        return 0;
    // With no log the reader writes nothing. Its first line is the tag line and its second the
    // version line. A line such as "3" gives 3, and text that starts with no digits gives 0.
    CLwsReader lines(file, nullptr);
    lines.ReadLine();
    lines.ReadLine();
    const int version = LwsToInt(lines.GetLine());
    std::rewind(file);
    // A version below 1 names no scene format; -1 would also read as "cannot open".
    return version > 0 ? version : 0;
}

int IsLWS(const CString &path, CLog *log)
{
    qim::platform::FilePtr file = qim::platform::OpenFile(path.Str(), "rb");
    if (!file) {
        if (log)
            log->Write("IsLWS: Can't open %s file.", path.GetBuffer());
        return -1;
    }
    const int version = LwsVersionOf(file.get());
    if (log) {
        if (version == 0)
            log->WriteLine("IsLWS: File %s is not Lightwave mesh.", path.GetBuffer());
        else
            log->WriteLine("IsLWS: File %s is in version %d.", path.GetBuffer(), version);
    }
    return version;
}

bool IsReadableLwsVersion(int version) { return version >= 1 && version <= 5; }

qim::platform::ReadResult ReadLwsStream(CLwsScene &scene, std::FILE *file, int version, CLog *log)
{
    CLwsReader reader(file, log);
    if (version == 1)
        reader.ReadLws1(scene);
    else if (version == 2)
        reader.ReadLws2(scene);
    else if (version == 3)
        reader.ReadLws3(scene);
    else if (version == 4 || version == 5)
        reader.ReadLws5(scene, version);
    else
        return qim::platform::ReadResult::Failure("not a scene version the engine reads");
    return {};
}

std::unique_ptr<CLwsScene> ReadLwsScene(const CString &path, const CString &name, CLog *log)
{
    auto scene = std::make_unique<CLwsScene>(path);
    // Detection logs nothing here; only the reading itself gets the log.
    const int version = IsLWS(path, nullptr);
    if (IsReadableLwsVersion(version)) {
        // The version was read from the file just now, so only its disappearance can fail this.
        if (qim::platform::FilePtr file = qim::platform::OpenFile(path.Str(), "rb"))
            static_cast<void>(ReadLwsStream(*scene, file.get(), version, log));
    } else if (version == -1) {
        ShowMessage("Can't open %s!", path.GetBuffer());
    } else if (version == 0) {
        ShowMessage("%s is not Lightwave scene!", path.GetBuffer());
    } else {
        ShowMessage("File %s is in version %d\nThis is not supported type yet!", name.GetBuffer(), version);
    }
    if (log)
        scene->Dump(log);
    return scene;
}
