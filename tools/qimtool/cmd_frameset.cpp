// Frame-set files (.f3d) in qimtool: "dump" writes the engine's dump, "info" the JSON summary.
#include "qimtool.h"

#include "foundation/qim_log.h"
#include "frame/qim_texture.h"
#include "platform/files/qim_fs.h"
#include "world3d/qim_animframes.h"

#include <cstdio>
#include <string>

namespace qimtool {

std::string FrameSetJson(CAnimFrames &source)
{
    CAnimFrames *frames = &source;
    // Builds one line of JSON: the set's frame count, each event's name and frame count, then one
    // entry per subset of the current frame.
    std::string json = "{\"kind\": \"frameset\", \"frames\": " + std::to_string(frames->GetFramesCount()) +
                       ", \"events\": [";
    // A separator goes in only before the second and later items (e ? ", " : ""), so two events
    // give "[{...}, {...}]" with no leading comma.
    for (int e = 0; e < frames->GetEventsCount(); ++e) {
        CMeshEvent *event = frames->GetEvent(e);
        json += std::string(e ? ", " : "") + "{\"name\": " + JsonString(event->GetName()) +
                ", \"frames\": " + std::to_string(event->GetFramesCount()) + "}";
    }
    json += "], \"subsets\": [";
    // The subsets of the frame the engine shows first.
    if (CMeshFrame *frame = frames->GetCurrentFrame())
        for (int s = 0; s < frame->GetSubsetsCount(); ++s) {
            CSubset *subset = frame->GetSubset(s);
            CVBuffer *vertices = subset->GetDrawnVertices();
            CMaterial *material = subset->GetMaterial();
            // A subset with no material, or a material with no colour texture, gives
            // "colour_texture": null; a subset with no drawn vertex buffer gives "vertex_type":
            // null.
            CTexture *texture = material ? material->GetColorTexture() : nullptr;
            json += std::string(s ? ", " : "") + "{\"vertices\": " + std::to_string(subset->GetVertexCount()) +
                    ", \"vertex_type\": " + (vertices ? std::to_string(vertices->GetVertexType()) : "null") +
                    ", \"primitive_type\": " + std::to_string(subset->GetPrimitiveType()) +
                    ", \"primitives\": " + std::to_string(subset->GetDrawnPrimitiveCount()) +
                    ", \"indexed\": " + (subset->GetIndexBuffer() ? "true" : "false") +
                    ", \"colour_texture\": " + (texture ? JsonString(texture->GetName().Str()) : "null") + "}";
        }
    // With no current frame the subsets array stays "[]".
    return json + "]}";
}

namespace {

// Chooses by extension alone; the file head passed by the info command is ignored.
bool IsFrameSetFile(const std::string &path, const std::string &) { return Extension(path) == "f3d"; }

// Reads the whole file without a device; null (having said why) when it cannot be read whole.
std::unique_ptr<CAnimFrames> Load(const std::string &path)
{
    qim::platform::FilePtr file = qim::platform::OpenFile(path, "rb");
    if (!file) {
        std::fprintf(stderr, "qimtool: cannot read %s\n", path.c_str());
        return nullptr;
    }
    bool complete = false;
    // No device is given, so only the file's data is read; `complete` reports whether the whole
    // file was taken in.
    std::unique_ptr<CAnimFrames> frames = ReadAnimFrames(nullptr, file.get(), &complete);
    // An incomplete read discards any object that was returned, and the unique_ptr frees it.
    if (!complete) {
        std::fprintf(stderr, "qimtool: %s is not a whole frame-set file\n", path.c_str());
        return nullptr;
    }
    // This can still be null when the read completed but returned no object; callers then report
    // kFileError without a message.
    return frames;
}

int DumpFrameSet(const std::string &path, const std::vector<std::string> &)
{
    std::unique_ptr<CAnimFrames> frames = Load(path);
    if (!frames)
        return kFileError;
    CLog log(stdout);
    frames->Dump(&log);
    // Flushes so the dump reaches stdout before the exit code is returned.
    std::fflush(stdout);
    return kOk;
}

int WriteFrameSetInfo(const std::string &path)
{
    std::unique_ptr<CAnimFrames> frames = Load(path);
    if (!frames)
        return kFileError;
    std::printf("%s\n", FrameSetJson(*frames).c_str());
    return kOk;
}

// Both registrations share the name and match test; the info command runs the first registered
// writer that accepts the path.
const RegisterDumper kFrameSetDumper({"frameset", IsFrameSetFile, DumpFrameSet});
const RegisterInfoWriter kFrameSetInfo({"frameset", IsFrameSetFile, WriteFrameSetInfo});

} // namespace
} // namespace qimtool
