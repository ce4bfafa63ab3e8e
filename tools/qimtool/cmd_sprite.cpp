// qimtool sprite make: builds a sprite file from images; and the dumper of sprite files.
#include "qimtool.h"

#include "foundation/qim_log.h"
#include "frame/qim_3ddevice.h"
#include "frame/qim_graphics_card.h"
#include "frame/qim_texture.h"
#include "frame/qim_textures_manager.h"
#include "frame/qim_world_base.h"
#include "objects2d/qim_sprite.h"
#include "objects2d/qim_spritefile.h"
#include "platform/files/qim_fs.h"
#include "platform/gpu/recording/qim_recording_device.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace qimtool {
namespace {

// Textures need a device; the tool keeps them in memory on the recording device, with no window.
class CToolWorld : public CWorldBase {
public:
    // The recording system is started before the device is made. The destructor undoes the two in
    // the reverse order.
    CToolWorld()
    {
        StartDirect3D(std::make_unique<qim::platform::CRecordingSystem>());
        device_ = std::make_unique<C3DDevice>(nullptr, nullptr);
    }
    // The textures are released explicitly here because members are destroyed only after this body
    // has run. Left to member destruction, the textures manager would outlive StopDirect3D.
    ~CToolWorld() override
    {
        textures_.reset();
        device_.reset();
        StopDirect3D();
    }
    C3DDevice *GetDevice() override { return device_.get(); }
    CTexturesManager *GetTexturesManager() override { return textures_.get(); }
    int GetWindowWidth() const override { return 800; }
    int GetWindowHeight() const override { return 600; }

private:
    std::unique_ptr<C3DDevice> device_;
    // This is built by member initialisation, which runs before the constructor body starts the
    // recording system.
    std::unique_ptr<CTexturesManager> textures_ = std::make_unique<CTexturesManager>(true, true);
};

int Usage()
{
    std::fputs("usage: qimtool sprite make OUT.spr --frame NAME IMAGE[@X,Y]... [--frame ...] [--event NAME I,J,...]...\n"
               "  Each --frame adds a frame of the images given after it, at their offsets (0,0 unless given);\n"
               "  each --event adds a sequence of frame indexes. Opaque black pixels become transparent.\n",
               stderr);
    return kUsage;
}

// Only a whole decimal string that fits in 32 bits is taken. Empty text, trailing characters
// ("12x"), range errors reported by strtol and values beyond the int32_t limits all return false.
// In each of those cases value is left unchanged, while "-5" gives -5.
bool ParseInt(const std::string &text, int32_t &value)
{
    if (text.empty())
        return false;
    char *end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX)
        return false;
    value = int32_t(v);
    return true;
}

// "IMAGE@X,Y" or "IMAGE".
bool ParseLayer(const std::string &arg, std::string &image, int32_t &x, int32_t &y)
{
    x = y = 0;
    const size_t at = arg.rfind('@');
    image = arg.substr(0, at);
    if (at == std::string::npos)
        return !image.empty();
    const std::string place = arg.substr(at + 1);
    const size_t comma = place.find(',');
    // Both coordinates must parse, so "img@3" (no comma) and "img@3,y" both fail.
    return !image.empty() && comma != std::string::npos && ParseInt(place.substr(0, comma), x) &&
           ParseInt(place.substr(comma + 1), y);
}

int RunSprite(const std::vector<std::string> &args)
{
    // Arguments are read left to right. Each --frame takes every following argument up to the next
    // one starting with "--" as a layer. Each --event checks its indexes against the frames added
    // so far, so an event must follow the frames it names.
    if (args.size() < 2 || args[0] != "make")
        return Usage();
    const std::string &out = args[1];
    // Locals are destroyed in reverse order, so sprite goes before the world its textures and
    // events were made with.
    CToolWorld world;
    CSprite sprite(&world);
    CSpriteFrame *frame = nullptr;
    size_t i = 2;
    while (i < args.size()) {
        const std::string &option = args[i++];
        if (option == "--frame") {
            if (i >= args.size())
                return Usage();
            // The frame is added before its layers are read, so "--frame NAME" with no images
            // still adds a frame with no layers.
            frame = new CSpriteFrame(CString(args[i++]));
            sprite.AddFrame(frame);
            while (i < args.size() && args[i].rfind("--", 0) != 0) {
                std::string image;
                int32_t x = 0, y = 0;
                if (!ParseLayer(args[i], image, x, y)) {
                    std::fprintf(stderr, "qimtool: bad layer %s (IMAGE or IMAGE@X,Y)\n", args[i].c_str());
                    return kUsage;
                }
                if (!qim::platform::FileExists(image)) {
                    std::fprintf(stderr, "qimtool: cannot read %s\n", image.c_str());
                    return kFileError;
                }
                // The texture is registered with the world's textures manager first. A null
                // GetD3DTexture afterwards is taken as a failed load.
                auto *texture = new CTexture(&world, image);
                world.GetTexturesManager()->Add(texture);
                if (!texture->GetD3DTexture()) {
                    std::fprintf(stderr, "qimtool: cannot load %s\n", image.c_str());
                    return kFileError;
                }
                frame->AddLayer(texture, x, y);
                ++i;
            }
        } else if (option == "--event") {
            // An event needs two more arguments: its name at i and its index list at i + 1.
            if (i + 1 >= args.size())
                return Usage();
            auto *event = new CSpriteEvent(CString(args[i]), &world);
            sprite.AddEvent(event);
            std::string list = args[i + 1];
            i += 2;
            size_t start = 0;
            // The list is split on commas. Because of start <= size, an empty last piece reaches
            // ParseInt and is rejected, so "0,1," and "" both fail. For "0,2" on a three-frame
            // sprite, index 0 and then index 2 are added.
            while (start <= list.size()) {
                const size_t comma = list.find(',', start);
                int32_t index = 0;
                if (!ParseInt(list.substr(start, comma - start), index) || index < 0 || index >= sprite.GetFramesCount()) {
                    std::fprintf(stderr, "qimtool: event %s: bad frame index in %s (the sprite has %d frames)\n",
                                 event->GetName().GetBuffer(), list.c_str(), sprite.GetFramesCount());
                    return kUsage;
                }
                event->AddFrameIndex(index);
                // The index has just been appended, so GetEntriesCount() - 1 is that new entry,
                // and it is bound to the frame at that index.
                event->SetFrame(sprite.GetFrame(index), event->GetEntriesCount() - 1);
                if (comma == std::string::npos)
                    break;
                start = comma + 1;
            }
        } else {
            return Usage();
        }
    }
    // With no --frame at all, no sprite file is written and the usage is printed.
    if (sprite.GetFramesCount() == 0)
        return Usage();
    if (!SaveSpriteFile(sprite, CString(out))) {
        CannotWrite(out);
        return kFileError;
    }
    return kOk;
}

int DumpSprite(const std::string &path, const std::vector<std::string> &)
{
    CToolWorld world;
    std::unique_ptr<CSprite> sprite(LoadSpriteFile(&world, CString(path)));
    sprite->SetName(path.c_str());
    CLog log(stdout);
    sprite->Dump(&log);
    // Standard output is flushed before the world is torn down on return.
    std::fflush(stdout);
    return kOk;
}

const RegisterCommand kSprite({"sprite", "make OUT.spr --frame NAME IMAGE[@X,Y]... --event NAME I,J,...   build a sprite file",
                               RunSprite});
// A file counts as a sprite by its "spr" extension alone; the head is not examined.
const RegisterDumper kSpriteDumper({"sprite", [](const std::string &path, const std::string &) { return Extension(path) == "spr"; },
                                    DumpSprite});

} // namespace
} // namespace qimtool
