// Media files of a presentation put to the engine's own readers: pictures, sounds and sprites.
#include "check.h"

#include "foundation/qim_path.h"
#include "foundation/qim_resourcedirs.h"
#include "frame/qim_3ddevice.h"
#include "frame/qim_graphics_card.h"
#include "frame/qim_textures_manager.h"
#include "frame/qim_world_base.h"
#include "importers/lightwave/qim_lws.h"
#include "importers/lightwave/qim_lws_build.h"
#include "objects2d/qim_sprite.h"
#include "objects2d/qim_spritefile.h"
#include "objects2d/qim_wavefile.h"
#include "platform/files/qim_fs.h"
#include "platform/gpu/qim_shader_assembler.h"
#include "platform/gpu/recording/qim_recording_device.h"
#include "platform/image/qim_image.h"
#include "platform/media/qim_audio_decoder.h"
#include "platform/system/qim_message_sink.h"

#include <memory>

namespace qimtool::check {
namespace {

// Sprites keep their pictures as textures: a recording device holds them, no screen is needed.
class CMediaWorld : public CWorldBase {
public:
    // The world is created in StartMedia only after StartDirect3D and destroyed in StopMedia
    // before StopDirect3D, so this device never outlives the system it was made under.
    CMediaWorld() : device_(std::make_unique<C3DDevice>(nullptr, nullptr)) {}
    C3DDevice *GetDevice() override { return device_.get(); }
    CTexturesManager *GetTexturesManager() override { return textures_.get(); }
    // A fixed 800 by 600 window and a zero frame delta stand in for a screen that is never opened.
    int GetWindowWidth() const override { return 800; }
    int GetWindowHeight() const override { return 600; }
    float GetFrameDelta() const override { return 0.0f; }
    // Every sprite starts with no textures, so a long check does not grow.
    void Fresh() { textures_ = std::make_unique<CTexturesManager>(true, true); }

private:
    std::unique_ptr<C3DDevice> device_;
    // Made at construction as well as in Fresh, so GetTexturesManager never returns null even
    // before the first sprite.
    std::unique_ptr<CTexturesManager> textures_ = std::make_unique<CTexturesManager>(true, true);
};

// Null before StartMedia and after StopMedia; SpriteProblem checks for that.
std::unique_ptr<CMediaWorld> g_world;

// The engine's messages while a reader runs become the reason given, instead of lines on stderr.
class CMessageCatcher {
public:
    CMessageCatcher()
    {
        // Only the first message is kept, so the reason names what the reader reported first.
        qim::platform::SetMessageCapture([this](const char *text) {
            if (text_.empty())
                text_ = text;
        });
    }
    // Capture is switched off when the catcher leaves scope. Copying is deleted because the lambda
    // holds this catcher's address.
    ~CMessageCatcher() { qim::platform::SetMessageCapture({}); }
    CMessageCatcher(const CMessageCatcher &) = delete;
    CMessageCatcher &operator=(const CMessageCatcher &) = delete;
    // With caught text T, Reason("the picture reader refuses it") gives "the picture reader
    // refuses it: T"; with nothing caught, only the fallback.
    std::string Reason(const char *fallback) const { return text_.empty() ? fallback : fallback + (": " + text_); }

private:
    std::string text_;
};

} // namespace

void StartMedia()
{
    StartDirect3D(std::make_unique<qim::platform::CRecordingSystem>());
    g_world = std::make_unique<CMediaWorld>();
}

void StopMedia()
{
    g_world.reset();
    StopDirect3D();
}

std::string PictureProblem(const std::string &path)
{
    CMessageCatcher catcher;
    qim::platform::CImage image;
    // An empty string means no problem, as in every other Problem function here.
    if (!qim::platform::LoadImageFile(path, image))
        return catcher.Reason("the picture reader refuses it");
    return std::string();
}

std::string WaveProblem(const std::string &path)
{
    // A PCM WAV file the mixer plays is read as it lies; anything else goes to the decoder.
    {
        // The messages caught here are dropped, because a failed WAV read falls through to the
        // decoder.
        CMessageCatcher quiet;
        CWaveFile wave;
        // Only an opened WAV with playable PCM is judged here; it fails only when it has no sample
        // data.
        if (wave.Open(CString(path.c_str())) && qim::platform::IsPlayablePcm(wave.GetFormat().ToPcm()))
            return wave.GetAvailableDataSize() == 0 ? "the WAV file holds no samples" : std::string();
    }
    std::string error;
    std::unique_ptr<qim::platform::CAudioDecoder> decoder = qim::platform::CAudioDecoder::OpenFile(path, &error);
    // The buffer holds 512 16-bit values. A read of zero means the decoder opened but yields
    // nothing; the decoder's own error is used when it gives one.
    int16_t probe[2 * 256];
    if (decoder && decoder->Read(probe, 256) == 0)
        error = decoder->GetError().empty() ? "it holds no sound" : decoder->GetError();
    else if (decoder)
        return std::string();
    // Reached when OpenFile returned null, with its error, or when the first read came back empty.
    return "the sound decoder refuses it (" + error + ")";
}

std::vector<std::string> LwsSceneProblems(const std::string &path, const std::string &objects)
{
    std::vector<std::string> problems;
    CMessageCatcher catcher;
    // The version that IsLWS finds must pass IsReadableLwsVersion before the full reader runs.
    if (!IsReadableLwsVersion(IsLWS(CString(path.c_str()), nullptr))) {
        problems.push_back("the LightWave scene reader refuses it (not a scene of versions 1 to 5)");
        return problems;
    }
    std::unique_ptr<CLwsScene> model = ReadLwsScene(CString(path.c_str()), CString(path.c_str()), nullptr);
    if (!model) {
        problems.push_back(catcher.Reason("the LightWave scene reader refuses it"));
        return problems;
    }
    // Each mesh is first looked for where FindLwsMeshFile searches; only when that fails is its
    // bare file name tried under objects, upper-cased, so one scene can yield several problems.
    for (const auto &mesh : model->meshes) {
        if (!FindLwsMeshFile(*model, mesh->filePath).empty())
            continue;
        const std::string name = CPath(mesh->filePath).GetFileName();
        if (name.empty() || !qim::platform::FileExists(UpperCasePath(objects + name)))
            problems.push_back("its object '" + mesh->filePath.Str() +
                               "' is found neither there, nor beside the scene, nor in objects/");
    }
    return problems;
}

namespace {

std::string ShaderProblem(const std::string &path, qim::platform::ShaderStage stage)
{
    using namespace qim::platform;
    AssembledShader shader;
    if (!AssembleShaderFile(path, shader)) {
        const ShaderMessage &first = shader.messages.front();
        return "the assembler refuses it (" + (first.line > 0 ? "line " + std::to_string(first.line) + ": " : "") +
               first.text + ")";
    }
    // A file that assembles for the other stage, such as pixel code given as a vertex shader, is
    // reported by its version name.
    if (shader.stage != stage)
        return "it holds " + shader.VersionName() + " code";
    return std::string();
}

} // namespace

std::string VertexShaderProblem(const std::string &path)
{
    return ShaderProblem(path, qim::platform::ShaderStage::Vertex);
}

std::string PixelShaderProblem(const std::string &path) { return ShaderProblem(path, qim::platform::ShaderStage::Pixel); }

std::string SpriteProblem(const std::string &path)
{
    // Without StartMedia there is no world and no device to hold textures.
    if (!g_world)
        return "sprites cannot be checked";
    CMessageCatcher catcher;
    // The textures of the previous sprite are dropped before this one is read.
    g_world->Fresh();
    qim::platform::FilePtr file = qim::platform::OpenFile(path, "rb");
    if (!file)
        return "cannot be read";
    CSprite sprite(g_world.get());
    if (!ReadSpriteFile(sprite, file.get()))
        return catcher.Reason("the sprite reader refuses it (damaged or cut short)");
    // A file the reader accepts can still hold zero frames, and that is reported on its own.
    if (sprite.GetFramesCount() == 0)
        return "the sprite file holds no frames";
    return std::string();
}

} // namespace qimtool::check
