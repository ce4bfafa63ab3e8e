/*
 * Reads the text of a LightWave scene line by line into a CLwsScene. Each line's first token is
 * upper-cased into a keyword, so keywords match whatever their case, and the keyword chooses what
 * the rest of the line sets. AddItem creates meshes, lights, cameras, nulls and bones, numbers
 * them and remembers the most recent of each kind. Later keywords change those recent items, so
 * the order of lines decides which item a setting reaches. Motion readers pull their own lines
 * through ReadLine from the same buffer, and the main loop goes on after the block they read.
 */
#include "importers/qim_lws_reader.h"

#include "foundation/qim_bytes.h"
#include "foundation/qim_log.h"
#include "foundation/qim_string.h"
#include "importers/qim_lws_scene.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const char *const kPathSeparators = CLwsLineTokens::kRestOfLine;
// Every version 1 motion has this many channels, and each of its keys gives one value per channel.
constexpr int kLws1Channels = 9;
// Example: 90 degrees times this factor is about 1.5708 radians.
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

} // namespace

// Skips leading separators and returns the text up to the next separator. The position moves past
// that separator, so it is used up. When only separators are left, the result is empty, and
// callers take an empty token as the end of the line.
std::string CLwsLineTokens::Next(const char *separators)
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

// Keywords are compared upper-cased, so "LoadObject" and "LOADOBJECT" match alike.
std::string LwsUpper(const std::string &text)
{
    CString upper(text);
    upper.MakeUpper();
    return upper.Str();
}

// Counts each '{' as +1 and each '}' as -1, skipping any between double quotes. Example: "{
// Envelope" gives 1, "}" gives -1 and "\"{\"" gives 0.
int LwsBraceBalance(const char *line)
{
    int balance = 0;
    bool quoted = false;
    for (const char *c = line; *c; ++c) {
        if (*c == '"')
            quoted = !quoted;
        else if (!quoted && *c == '{')
            ++balance;
        else if (!quoted && *c == '}')
            --balance;
    }
    return balance;
}

// Takes one to eight hex digits, so the value always fits in 32 bits. Example: "10000003" gives
// 0x10000003. `id` is left as it was when the token is empty, longer than eight characters or
// holds a character that is not a hex digit.
bool LwsItemId(const std::string &token, uint32_t &id)
{
    if (token.empty() || token.size() > 8)
        return false;
    uint32_t value = 0;
    for (char c : token) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        value = value * 16 + static_cast<uint32_t>(HexDigitValue(c));
    }
    id = value;
    return true;
}

namespace {

// Three tokens in x, y, z order; a missing token gives 0 for its coordinate.
CVector3 ReadVector(CLwsLineTokens &tokens)
{
    const float x = LwsToFloat(tokens.Next());
    const float y = LwsToFloat(tokens.Next());
    const float z = LwsToFloat(tokens.Next());
    return {x, y, z};
}

} // namespace

// strtof reads the longest numeric prefix: "1.5abc" gives 1.5, and text with no number gives 0.
float LwsToFloat(const std::string &token) { return token.empty() ? 0.0f : std::strtof(token.c_str(), nullptr); }

int32_t LwsToInt(const std::string &token)
{
    if (token.empty())
        return 0;
    // Example: "3000000000" is more than INT32_MAX and is returned as INT32_MAX.
    const long long value = std::strtoll(token.c_str(), nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

bool CLwsReader::ReadLine()
{
    // A held line is still in the buffer. It is given once more with the result of the read that
    // filled it, and nothing new is read.
    if (held_) {
        held_ = false;
        return lastRead_;
    }
    line_[0] = '\0';
    // fgets stops at 1023 characters, so a longer line comes back in pieces over the calls that
    // follow.
    if (!file_ || !std::fgets(line_, sizeof line_, file_)) {
        line_[0] = '\0';
        lastRead_ = false;
        return false;
    }
    size_t length = std::strlen(line_);
    // The loop removes a CR LF pair as well as a lone LF.
    while (length > 0 && (line_[length - 1] == '\r' || line_[length - 1] == '\n'))
        line_[--length] = '\0';
    lastRead_ = true;
    return true;
}

// Each reader call numbers its items from 0, and no keyword can reach an item left over from an
// earlier call.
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
    lastMotion_ = nullptr;
    lightAwaitsMotion_ = false;
    parentIds_.clear();
}

// The item number comes from one counter shared by every kind, so numbers follow file order: a
// camera, a light and then a mesh get 0, 1 and 2. The vector holds unique_ptrs, so `recent` keeps
// pointing at the item when the vector grows.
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

// The version 4/5 reader adds items from its own file.
template CLwsCamera *CLwsReader::AddItem(std::vector<std::unique_ptr<CLwsCamera>> &, Kind, CLwsCamera *&);
template CLwsLight *CLwsReader::AddItem(std::vector<std::unique_ptr<CLwsLight>> &, Kind, CLwsLight *&);
template CLwsMesh *CLwsReader::AddItem(std::vector<std::unique_ptr<CLwsMesh>> &, Kind, CLwsMesh *&);
template CLwsNull *CLwsReader::AddItem(std::vector<std::unique_ptr<CLwsNull>> &, Kind, CLwsNull *&);
template CLwsBone *CLwsReader::AddItem(std::vector<std::unique_ptr<CLwsBone>> &, Kind, CLwsBone *&);

// The most recent item of the kind added last; with no item added yet, or a kind outside the list,
// it is null.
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
    // Each entry links a keyword to the float field it sets. A keyword found here is done, and the
    // caller goes to the next line.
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

// Versions 1 and 2 share one loop; the version number chooses the branches that differ.
void CLwsReader::ReadLws1(CLwsScene &scene) { ReadLwsClassic(scene, 1); }
void CLwsReader::ReadLws2(CLwsScene &scene) { ReadLwsClassic(scene, 2); }

void CLwsReader::GiveMotion(CLwsItem *item, std::unique_ptr<CLwsMotion> motion)
{
    // With no item, the motion is dropped, and lastMotion_ is cleared so that later behaviour
    // keywords change nothing.
    lastMotion_ = item ? motion.get() : nullptr;
    if (item)
        item->motion = std::move(motion);
}

// objectSection turns true at the first LOADOBJECT or ADDNULLOBJECT, and object motions and
// parents before that are passed over. Keywords not matched here go to ReadLws2Keyword in version
// 2 only, and version 1 ignores them.
void CLwsReader::ReadLwsClassic(CLwsScene &scene, int version)
{
    const bool v2 = version == 2;
    scene.format = static_cast<uint8_t>(version);
    StartItems();
    bool objectSection = false;
    while (ReadLine()) {
        CLwsLineTokens tokens(line_);
        const std::string first = tokens.Next();
        if (first.empty())
            continue;
        const std::string keyword = LwsUpper(first);
        if (ReadFrameKeyword(scene, keyword, tokens))
            continue;
        if (keyword == "CAMERAMOTION") {
            // Every CAMERAMOTION makes a new camera, which then takes the motion.
            GiveMotion(AddItem(scene.cameras, kCamera, camera_), ReadClassicMotion(version));
        } else if (keyword == "ZOOMFACTOR") {
            if (camera_)
                camera_->zoomFactor = LwsToFloat(tokens.Next());
        } else if (keyword == "LIGHTMOTION") {
            // A light that "AddLight" made takes the motion that follows it; otherwise, as in
            // version 1, the motion makes its light.
            CLwsLight *light = v2 && lightAwaitsMotion_ ? light_ : AddItem(scene.lights, kLight, light_);
            lightAwaitsMotion_ = false;
            GiveMotion(light, ReadClassicMotion(version));
        } else if (keyword == "LOADOBJECT") {
            objectSection = true;
            AddItem(scene.meshes, kMesh, mesh_)->filePath = tokens.Next(kPathSeparators);
        } else if (keyword == "ADDNULLOBJECT") {
            objectSection = true;
            CLwsNull *null = AddItem(scene.nulls, kNull, null_);
            // Version 1 nulls keep no name.
            if (v2)
                null->name = tokens.Next(kPathSeparators);
        } else if (keyword == "OBJECTMOTION") {
            // The motion's lines are not read here, so they pass through this loop as lines of
            // their own.
            if (!objectSection)
                continue;
            auto motion = ReadClassicMotion(version);
            // The most recent null if a null was added last, otherwise the most recent mesh. With
            // neither, GiveMotion drops the motion.
            GiveMotion(lastKind_ == kNull ? static_cast<CLwsItem *>(null_) : mesh_, std::move(motion));
        } else if (keyword == "PARENTOBJECT") {
            // Version 2 parents the object the line belongs to; version 1 always the last mesh.
            CLwsItem *child = v2 && lastKind_ == kNull ? static_cast<CLwsItem *>(null_) : mesh_;
            if (objectSection && child)
                child->parentIndex = static_cast<int32_t>(static_cast<int64_t>(LwsToInt(tokens.Next())) - 1);
        } else if (keyword == "TARGETOBJECT") {
            // A target is taken only while a camera is the last item added.
            if (lastKind_ == kCamera && camera_)
                camera_->targetIndex = LwsToInt(tokens.Next());
        } else if (v2) {
            ReadLws2Keyword(scene, keyword, tokens);
        }
    }
}

void CLwsReader::ReadLws2Keyword(CLwsScene &scene, const std::string &keyword, CLwsLineTokens &tokens)
{
    // Colours are written 0 to 255.
    constexpr float kColourScale = 1.0f / 255.0f;
    // Example of the colour scale: 255 gives 1.0, and 128 gives about 0.502.
    if (keyword == "ADDLIGHT") {
        AddItem(scene.lights, kLight, light_);
        // The next LIGHTMOTION then goes to this light and makes no new one.
        lightAwaitsMotion_ = true;
    } else if (keyword == "LIGHTNAME") {
        if (light_)
            light_->name = tokens.Next(kPathSeparators);
    } else if (keyword == "LIGHTCOLOR") {
        if (light_) {
            const CVector3 color = ReadVector(tokens);
            light_->red = color.x * kColourScale;
            light_->green = color.y * kColourScale;
            light_->blue = color.z * kColourScale;
        }
    } else if (keyword == "LGTINTENSITY" || keyword == "LIGHTINTENSITY") {
        if (light_)
            light_->intensity = LwsToFloat(tokens.Next());
    } else if (keyword == "LIGHTTYPE") {
        if (light_)
            light_->type = LwsToInt(tokens.Next());
    } else if (keyword == "AMBIENTCOLOR") {
        const CVector3 color = ReadVector(tokens);
        scene.ambientRed = color.x * kColourScale;
        scene.ambientGreen = color.y * kColourScale;
        scene.ambientBlue = color.z * kColourScale;
    } else if (keyword == "AMBINTENSITY" || keyword == "AMBIENTINTENSITY") {
        scene.ambientIntensity = LwsToFloat(tokens.Next());
    } else if (keyword == "ENDBEHAVIOR" || keyword == "POSTBEHAVIOR" || keyword == "PREBEHAVIOR") {
        // One behaviour for every channel of the motion just read.
        if (!lastMotion_)
            return;
        // PREBEHAVIOR sets the start behaviour of each channel; ENDBEHAVIOR and POSTBEHAVIOR both
        // set the end behaviour.
        const auto behaviour = static_cast<uint8_t>(LwsToInt(tokens.Next()));
        for (int c = 0; c < lastMotion_->GetChannelsCount(); ++c) {
            if (keyword == "PREBEHAVIOR")
                lastMotion_->GetChannel(c)->preBehaviour = behaviour;
            else
                lastMotion_->GetChannel(c)->postBehaviour = behaviour;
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
        // When this read fails, the buffer is empty, and the second line adds no tokens.
        ReadLine();
        CLwsLineTokens secondLine(line_);
        for (std::string t = secondLine.Next(); !t.empty(); t = secondLine.Next())
            run.push_back(t);
        // Missing tokens become empty strings and read as 0, and tokens past the fourteenth are
        // dropped. Values 0 to 8 are the channels, 9 is the frame, 10 is not read, and 11 to 13
        // are tension, continuity and bias.
        run.resize(14);
        // The frame is read as an integer: "12.5" gives 12.
        const float time = static_cast<float>(LwsToInt(run[9]));
        const float tension = LwsToFloat(run[11]);
        const float continuity = LwsToFloat(run[12]);
        const float bias = LwsToFloat(run[13]);
        for (int c = 0; c < kLws1Channels; ++c) {
            auto key = std::make_unique<CLwsKey>();
            key->value = LwsToFloat(run[static_cast<size_t>(kValueOfChannel[c])]);
            key->time = time;
            key->SetParameter(0, tension);
            key->SetParameter(1, continuity);
            key->SetParameter(2, bias);
            motion->GetChannel(c)->keys.push_back(std::move(key));
        }
    }
    return motion;
}

std::unique_ptr<CLwsMotion> CLwsReader::ReadLws2Motion()
{
    auto motion = std::make_unique<CLwsMotion>();
    if (!ReadLine())
        return motion;
    // The name usually ends the keyword line; a name on a line of its own is passed over.
    std::string count = CLwsLineTokens(line_).Next();
    // A channel count starts with a digit or a sign, and anything else on this line is taken as a
    // name.
    const bool numeric = !count.empty() && (std::isdigit(static_cast<unsigned char>(count[0])) || count[0] == '-' ||
                                            count[0] == '+');
    if (!numeric) {
        if (!ReadLine())
            return motion;
        count = CLwsLineTokens(line_).Next();
    }
    const int32_t channels = LwsToInt(count);
    for (int32_t c = 0; c < channels; ++c) {
        if (!ReadLine())
            break;
        auto channel = std::make_unique<CLwsChannel>();
        // Before the first key the curve holds it; after the last, "EndBehavior" decides.
        channel->preBehaviour = 1;
        channel->postBehaviour = 1;
        const int32_t keys = LwsToInt(CLwsLineTokens(line_).Next());
        for (int32_t k = 0; k < keys; ++k) {
            if (!ReadLine())
                break;
            CLwsLineTokens tokens(line_);
            auto key = std::make_unique<CLwsKey>();
            key->value = LwsToFloat(tokens.Next());
            // Rotations are written in degrees; the engine turns in radians.
            if (c >= 3 && c <= 5)
                key->value *= kDegreesToRadians;
            key->time = LwsToFloat(tokens.Next());
            // The span's shape: 0 a curve through the key (TCB), any other a straight line.
            key->spanType = LwsToInt(tokens.Next()) != 0 ? 3 : 0;
            for (int p = 0; p < 3; ++p)
                key->SetParameter(p, LwsToFloat(tokens.Next()));
            channel->keys.push_back(std::move(key));
        }
        motion->AddChannel(std::move(channel));
    }
    // The same order as version 3: the file's heading and pitch change places.
    if (motion->GetChannelsCount() >= 5)
        motion->ExchangeChannels(3, 4);
    return motion;
}

// Colours and intensities are stored as written, with no 1/255 scale as in version 2. Bones belong
// to the most recent mesh, and PARENTITEM goes through ReadParentItem to the last item added.
void CLwsReader::ReadLws3(CLwsScene &scene)
{
    scene.format = 3;
    StartItems();
    while (ReadLine()) {
        CLwsLineTokens tokens(line_);
        const std::string first = tokens.Next();
        if (first.empty())
            continue;
        const std::string keyword = LwsUpper(first);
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
            // With no null or mesh yet, the motion block is not read, and its lines pass through
            // this loop.
            if (target)
                target->motion = ReadLws3Motion();
        } else if (keyword == "ADDLIGHT") {
            AddItem(scene.lights, kLight, light_);
        } else if (keyword == "LIGHTNAME") {
            if (light_)
                light_->name = tokens.Next();
        } else if (keyword == "LIGHTMOTION") {
            // LIGHTMOTION before any ADDLIGHT leaves its block to the main loop.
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
            if (LwsUpper(value) == "(ENVELOPE)") {
                // The envelope block that follows is not read: its lines pass as unknown ones.
                camera_->zoomMotion = std::make_unique<CLwsMotion>();
                camera_->zoomMotion->AddChannel(std::make_unique<CLwsChannel>());
            } else {
                camera_->zoomFactor = LwsToFloat(value);
            }
        } else if (keyword == "ADDBONE") {
            if (!mesh_)
                continue;
            // A bone added before any mesh is passed over. Bones take numbers from the same
            // counter as the scene's other items.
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
            // A second MORPHAMOUNT for the same mesh replaces its morph, and morph_ then points at
            // the new one.
            mesh_->morph = std::make_unique<CLwsMorph>();
            morph_ = mesh_->morph.get();
            const std::string value = tokens.Next();
            if (LwsUpper(value) == "(ENVELOPE)")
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
            // The target goes to a camera or a light, whichever was added last; after any other
            // kind it is ignored.
            if (lastKind_ == kCamera && camera_)
                camera_->targetIndex = LwsToInt(tokens.Next());
            else if (lastKind_ == kLight && light_)
                light_->targetIndex = LwsToInt(tokens.Next());
        } else if (keyword == "PARENTITEM") {
            ReadParentItem(tokens.Next());
        }
    }
}

// The header line's first token is passed over, and its second gives the channel count. Each
// channel line gives the channel's index as its second token, and its envelope follows at once.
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
        // The index is kept in one byte, so values above 255 wrap.
        channel->index = static_cast<uint8_t>(LwsToInt(tokens.Next()));
        ReadLws3Envelope(*channel);
        motion->AddChannel(std::move(channel));
    }
    // Rotation channels are stored pitch first; fewer than five channels have nothing to exchange.
    if (motion->GetChannelsCount() >= 5)
        motion->ExchangeChannels(3, 4);
    return motion;
}

// Reads a fixed layout with no brace checks: an opening line, a key count line, one line per key,
// a behaviour line and a closing line. A key line, after its first token, gives value, time, span
// type and then kParameterCount parameters. When the file ends, the buffer is empty, so counts and
// values read as 0.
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
    // The behaviour line's first token is passed over; the next two are the start and end
    // behaviours.
    channel.preBehaviour = static_cast<uint8_t>(LwsToInt(behaviours.Next()));
    channel.postBehaviour = static_cast<uint8_t>(LwsToInt(behaviours.Next()));
    ReadLine(); // "}"
}

// The first hex digit of the identifier picks the layout. Kinds 1 to 3 take digits 1 to 7 as the
// index; kind 4 takes digits 1 to 3 as the index and digits 4 to 7 as the object index. Example:
// "40010002" gives kind 4, index 1 and object 2, and "10000003" gives kind 1 and index 3. A short
// identifier reads its missing digits as 0.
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
    // With any other kind, the parent index is set to 0 and the parent type keeps its old value.
    item->parentIndex = index;
    // Only a bone keeps the object index; bone_ is the item found above when a bone was added
    // last.
    if (lastKind_ == kBone)
        bone_->meshNumber = objectIndex;
    if (kind >= 1 && kind <= 4)
        item->parentType = static_cast<uint32_t>(kind);
}
