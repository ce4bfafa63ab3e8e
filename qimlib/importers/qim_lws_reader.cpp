#include "importers/qim_lws_reader.h"

#include "foundation/qim_bytes.h"
#include "foundation/qim_log.h"
#include "foundation/qim_string.h"
#include "importers/qim_lws_scene.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const char kSeparators[] = " \t\n";
const char kPathSeparators[] = "\t\n";
constexpr int kLws1Channels = 9;

} // namespace

// Cuts a line into tokens the way strtok does: each call names its own separators, so a path may
// be taken as "the rest of the line" after the keyword.
class CLwsLineTokens {
public:
    explicit CLwsLineTokens(const char *line) : text_(line) {}

    std::string Next(const char *separators = kSeparators)
    {
        const size_t start = text_.find_first_not_of(separators, position_);
        if (start == std::string::npos) {
            position_ = text_.size();
            return {};
        }
        const size_t end = text_.find_first_of(separators, start);
        position_ = end == std::string::npos ? text_.size() : end + 1;
        return text_.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }

private:
    std::string text_;
    size_t position_ = 0;
};

namespace {

std::string Upper(const std::string &text)
{
    CString upper(text);
    upper.MakeUpper();
    return upper.Str();
}

CVector3 ReadVector(CLwsLineTokens &tokens)
{
    const float x = LwsToFloat(tokens.Next());
    const float y = LwsToFloat(tokens.Next());
    const float z = LwsToFloat(tokens.Next());
    return {x, y, z};
}

} // namespace

float LwsToFloat(const std::string &token) { return token.empty() ? 0.0f : std::strtof(token.c_str(), nullptr); }

int32_t LwsToInt(const std::string &token)
{
    if (token.empty())
        return 0;
    const long long value = std::strtoll(token.c_str(), nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

bool CLwsReader::ReadLine()
{
    line_[0] = '\0';
    if (!file_ || !std::fgets(line_, sizeof line_, file_)) {
        line_[0] = '\0';
        return false;
    }
    size_t length = std::strlen(line_);
    while (length > 0 && (line_[length - 1] == '\r' || line_[length - 1] == '\n'))
        line_[--length] = '\0';
    return true;
}

void CLwsReader::StartItems()
{
    counter_ = 0;
    lastKind_ = kNone;
    mesh_ = nullptr;
    light_ = nullptr;
    camera_ = nullptr;
    bone_ = nullptr;
    null_ = nullptr;
    morph_ = nullptr;
}

template <class Item>
Item *CLwsReader::AddItem(std::vector<std::unique_ptr<Item>> &list, Kind kind, Item *&recent)
{
    lastKind_ = kind;
    auto item = std::make_unique<Item>();
    item->itemNumber = counter_++;
    recent = item.get();
    list.push_back(std::move(item));
    return recent;
}

CLwsItem *CLwsReader::LastItem() const
{
    switch (lastKind_) {
    case kMesh:
        return mesh_;
    case kLight:
        return light_;
    case kCamera:
        return camera_;
    case kBone:
        return bone_;
    case kNull:
        return null_;
    default:
        return nullptr;
    }
}

bool CLwsReader::ReadFrameKeyword(CLwsScene &scene, const std::string &keyword, CLwsLineTokens &tokens) const
{
    struct Field {
        const char *keyword;
        float CLwsScene::*field;
    };
    static const Field kFields[] = {
        {"FIRSTFRAME", &CLwsScene::firstFrame},
        {"LASTFRAME", &CLwsScene::lastFrame},
        {"FRAMESTEP", &CLwsScene::frameStep},
        {"PREVIEWFIRSTFRAME", &CLwsScene::previewFirstFrame},
        {"PREVIEWLASTFRAME", &CLwsScene::previewLastFrame},
        {"PREVIEWFRAMESTEP", &CLwsScene::previewFrameStep},
        {"FRAMESPERSECOND", &CLwsScene::framesPerSecond},
    };
    for (const Field &f : kFields)
        if (keyword == f.keyword) {
            scene.*f.field = LwsToFloat(tokens.Next());
            return true;
        }
    return false;
}

void CLwsReader::ReadLws1(CLwsScene &scene)
{
    scene.format = 1;
    StartItems();
    bool objectSection = false;
    while (ReadLine()) {
        CLwsLineTokens tokens(line_);
        const std::string first = tokens.Next();
        if (first.empty())
            continue;
        const std::string keyword = Upper(first);
        if (ReadFrameKeyword(scene, keyword, tokens))
            continue;
        if (keyword == "CAMERAMOTION") {
            AddItem(scene.cameras, kCamera, camera_)->motion = ReadLws1Motion();
        } else if (keyword == "ZOOMFACTOR") {
            if (camera_)
                camera_->zoomFactor = LwsToFloat(tokens.Next());
        } else if (keyword == "LIGHTMOTION") {
            AddItem(scene.lights, kLight, light_)->motion = ReadLws1Motion();
        } else if (keyword == "LOADOBJECT") {
            objectSection = true;
            AddItem(scene.meshes, kMesh, mesh_)->filePath = tokens.Next(kPathSeparators);
        } else if (keyword == "ADDNULLOBJECT") {
            objectSection = true;
            AddItem(scene.nulls, kNull, null_);
        } else if (keyword == "OBJECTMOTION") {
            if (!objectSection)
                continue;
            auto motion = ReadLws1Motion();
            CLwsItem *target = lastKind_ == kNull ? static_cast<CLwsItem *>(null_) : mesh_;
            if (target)
                target->motion = std::move(motion);
        } else if (keyword == "PARENTOBJECT") {
            if (objectSection && mesh_)
                mesh_->parentIndex = static_cast<int32_t>(static_cast<int64_t>(LwsToInt(tokens.Next())) - 1);
        } else if (keyword == "TARGETOBJECT") {
            if (lastKind_ == kCamera && camera_)
                camera_->targetIndex = LwsToInt(tokens.Next());
        }
    }
}

std::unique_ptr<CLwsMotion> CLwsReader::ReadLws1Motion()
{
    // The file's channel count is not used: version 1 motions always have nine channels.
    ReadLine();
    auto motion = std::make_unique<CLwsMotion>();
    for (int i = 0; i < kLws1Channels; ++i)
        motion->AddChannel(std::make_unique<CLwsChannel>());
    ReadLine();
    const int32_t keys = LwsToInt(CLwsLineTokens(line_).Next());
    // The fourth and fifth values (heading and pitch in the file) change places.
    static const int kValueOfChannel[kLws1Channels] = {0, 1, 2, 4, 3, 5, 6, 7, 8};
    for (int32_t k = 0; k < keys; ++k) {
        // A key is two lines read as one run of fourteen tokens; the file ending stops the keys.
        if (!ReadLine())
            break;
        std::vector<std::string> run;
        CLwsLineTokens firstLine(line_);
        for (std::string t = firstLine.Next(); !t.empty(); t = firstLine.Next())
            run.push_back(t);
        ReadLine();
        CLwsLineTokens secondLine(line_);
        for (std::string t = secondLine.Next(); !t.empty(); t = secondLine.Next())
            run.push_back(t);
        run.resize(14);
        const float time = static_cast<float>(LwsToInt(run[9]));
        const float tension = LwsToFloat(run[11]);
        const float continuity = LwsToFloat(run[12]);
        const float bias = LwsToFloat(run[13]);
        for (int c = 0; c < kLws1Channels; ++c) {
            auto key = std::make_unique<CLwsKey>();
            key->value = LwsToFloat(run[static_cast<size_t>(kValueOfChannel[c])]);
            key->time = time;
            key->spanType = 0;
            key->SetParameter(0, tension);
            key->SetParameter(1, continuity);
            key->SetParameter(2, bias);
            motion->GetChannel(c)->keys.push_back(std::move(key));
        }
    }
    return motion;
}

void CLwsReader::ReadLws3(CLwsScene &scene)
{
    scene.format = 3;
    StartItems();
    while (ReadLine()) {
        CLwsLineTokens tokens(line_);
        const std::string first = tokens.Next();
        if (first.empty())
            continue;
        const std::string keyword = Upper(first);
        if (ReadFrameKeyword(scene, keyword, tokens))
            continue;
        if (keyword == "AMBIENTCOLOR") {
            const CVector3 color = ReadVector(tokens);
            scene.ambientRed = color.x;
            scene.ambientGreen = color.y;
            scene.ambientBlue = color.z;
        } else if (keyword == "AMBIENTINTENSITY") {
            scene.ambientIntensity = LwsToFloat(tokens.Next());
        } else if (keyword == "ADDNULLOBJECT") {
            AddItem(scene.nulls, kNull, null_)->name = tokens.Next();
        } else if (keyword == "LOADOBJECTLAYER") {
            tokens.Next(); // layer number
            AddItem(scene.meshes, kMesh, mesh_)->filePath = tokens.Next(kPathSeparators);
        } else if (keyword == "OBJECTMOTION") {
            CLwsItem *target = lastKind_ == kNull ? static_cast<CLwsItem *>(null_) : mesh_;
            if (target)
                target->motion = ReadLws3Motion();
        } else if (keyword == "ADDLIGHT") {
            AddItem(scene.lights, kLight, light_);
        } else if (keyword == "LIGHTNAME") {
            if (light_)
                light_->name = tokens.Next();
        } else if (keyword == "LIGHTMOTION") {
            if (light_)
                light_->motion = ReadLws3Motion();
        } else if (keyword == "LIGHTCOLOR") {
            if (light_) {
                const CVector3 color = ReadVector(tokens);
                light_->red = color.x;
                light_->green = color.y;
                light_->blue = color.z;
            }
        } else if (keyword == "LIGHTINTENSITY") {
            if (light_)
                light_->intensity = LwsToFloat(tokens.Next());
        } else if (keyword == "LIGHTTYPE") {
            if (light_)
                light_->type = LwsToInt(tokens.Next());
        } else if (keyword == "ADDCAMERA") {
            AddItem(scene.cameras, kCamera, camera_);
        } else if (keyword == "CAMERAMOTION") {
            if (camera_)
                camera_->motion = ReadLws3Motion();
        } else if (keyword == "ZOOMFACTOR") {
            if (!camera_)
                continue;
            const std::string value = tokens.Next();
            if (Upper(value) == "(ENVELOPE)") {
                // The envelope block that follows is not read: its lines pass as unknown ones.
                camera_->zoomMotion = std::make_unique<CLwsMotion>();
                camera_->zoomMotion->AddChannel(std::make_unique<CLwsChannel>());
            } else {
                camera_->zoomFactor = LwsToFloat(value);
            }
        } else if (keyword == "ADDBONE") {
            if (!mesh_)
                continue;
            AddItem(mesh_->bones, kBone, bone_);
            if (log_)
                log_->WriteLine("Bone found!");
        } else if (keyword == "BONENAME") {
            if (bone_) {
                bone_->name = tokens.Next();
                if (log_)
                    log_->WriteLine("Bone name: %s", bone_->name.GetBuffer());
            }
        } else if (keyword == "BONEMOTION") {
            if (bone_)
                bone_->motion = ReadLws3Motion();
        } else if (keyword == "BONEACTIVE") {
            if (bone_)
                bone_->active = LwsToInt(tokens.Next()) != 0;
        } else if (keyword == "BONERESTPOSITION") {
            if (bone_)
                bone_->restPosition = ReadVector(tokens);
        } else if (keyword == "BONERESTDIRECTION") {
            if (bone_)
                bone_->restDirection = ReadVector(tokens);
        } else if (keyword == "BONERESTLENGTH") {
            if (bone_)
                bone_->restLength = LwsToFloat(tokens.Next());
        } else if (keyword == "BONESTRENGTH") {
            if (bone_)
                bone_->strength = LwsToFloat(tokens.Next());
        } else if (keyword == "SCALEBONESTRENGTH") {
            if (bone_)
                bone_->scaleStrength = LwsToFloat(tokens.Next());
        } else if (keyword == "MORPHAMOUNT") {
            if (!mesh_)
                continue;
            mesh_->morph = std::make_unique<CLwsMorph>();
            morph_ = mesh_->morph.get();
            const std::string value = tokens.Next();
            if (Upper(value) == "(ENVELOPE)")
                morph_->channel = std::make_unique<CLwsChannel>();
            else
                morph_->amount = LwsToFloat(value);
        } else if (keyword == "MORPHTARGET") {
            if (morph_)
                morph_->target = LwsToInt(tokens.Next());
        } else if (keyword == "MORPHSURFACES") {
            if (morph_)
                morph_->surfaces = LwsToInt(tokens.Next()) != 0;
        } else if (keyword == "TARGETOBJECT") {
            if (lastKind_ == kCamera && camera_)
                camera_->targetIndex = LwsToInt(tokens.Next());
            else if (lastKind_ == kLight && light_)
                light_->targetIndex = LwsToInt(tokens.Next());
        } else if (keyword == "PARENTITEM") {
            ReadParentItem(tokens.Next());
        }
    }
}

std::unique_ptr<CLwsMotion> CLwsReader::ReadLws3Motion()
{
    ReadLine();
    CLwsLineTokens header(line_);
    header.Next();
    const int32_t channels = LwsToInt(header.Next());
    auto motion = std::make_unique<CLwsMotion>();
    for (int32_t i = 0; i < channels; ++i) {
        if (!ReadLine())
            break;
        CLwsLineTokens tokens(line_);
        tokens.Next();
        auto channel = std::make_unique<CLwsChannel>();
        channel->index = static_cast<uint8_t>(LwsToInt(tokens.Next()));
        ReadLws3Envelope(*channel);
        motion->AddChannel(std::move(channel));
    }
    // Rotation channels are stored pitch first; fewer than five channels have nothing to exchange.
    if (motion->GetChannelsCount() >= 5)
        motion->ExchangeChannels(3, 4);
    return motion;
}

void CLwsReader::ReadLws3Envelope(CLwsChannel &channel)
{
    ReadLine(); // "{ Envelope"
    ReadLine();
    const int32_t keys = LwsToInt(CLwsLineTokens(line_).Next());
    for (int32_t k = 0; k < keys; ++k) {
        if (!ReadLine())
            break;
        CLwsLineTokens tokens(line_);
        tokens.Next();
        auto key = std::make_unique<CLwsKey>();
        key->value = LwsToFloat(tokens.Next());
        key->time = LwsToFloat(tokens.Next());
        key->spanType = static_cast<uint8_t>(LwsToInt(tokens.Next()));
        for (int p = 0; p < CLwsKey::kParameterCount; ++p)
            key->SetParameter(p, LwsToFloat(tokens.Next()));
        channel.keys.push_back(std::move(key));
    }
    ReadLine();
    CLwsLineTokens behaviours(line_);
    behaviours.Next();
    channel.preBehaviour = static_cast<uint8_t>(LwsToInt(behaviours.Next()));
    channel.postBehaviour = static_cast<uint8_t>(LwsToInt(behaviours.Next()));
    ReadLine(); // "}"
}

void CLwsReader::ReadParentItem(const std::string &identifier)
{
    CLwsItem *item = LastItem();
    if (!item)
        return;
    int digits[8] = {};
    for (size_t i = 0; i < 8 && i < identifier.size(); ++i)
        digits[i] = HexDigitValue(identifier[i]);
    auto hex = [&digits](int from, int to) {
        int32_t value = 0;
        for (int i = from; i <= to; ++i)
            value = value * 16 + digits[i];
        return value;
    };
    const int kind = digits[0];
    int32_t index = 0;
    int32_t objectIndex = 0;
    if (kind >= 1 && kind <= 3) {
        index = hex(1, 7);
    } else if (kind == 4) {
        index = hex(1, 3);
        objectIndex = hex(4, 7);
    }
    item->parentIndex = index;
    if (lastKind_ == kBone)
        bone_->meshNumber = objectIndex;
    if (kind >= 1 && kind <= 4)
        item->parentType = static_cast<uint32_t>(kind);
}
