/*
 * Parses LightWave scene text of versions 1 to 3 line by line into a CLwsScene. ReadKeywords reads
 * each line, upper-cases its first token and hands the rest of the line to the handler found in a
 * per-version table. Version 2's table is version 1's with more entries, while version 3 has its
 * own. Handlers share reader state that StartItems resets before each read: the most recent item
 * of each kind, the kind added last, one counter numbering items of all kinds, and the motion
 * taken last. Motion readers pull the lines after their keyword from the same stream, and the
 * keyword loop resumes after them.
 */
#include "importers/lightwave/qim_lws_reader.h"

#include "foundation/qim_bytes.h"
#include "foundation/qim_log.h"
#include "foundation/qim_string.h"
#include "importers/lightwave/qim_lws_scene.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Paths and names that end a line are read with these separators instead of the default ones.
const char *const kPathSeparators = CLwsLineTokens::kRestOfLine;
constexpr int kLws1Channels = 9;
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

} // namespace

std::string CLwsLineTokens::Next(const char *separators)
{
    // A token starts at the first character that is not a separator and ends before the next
    // separator, which is passed over. For example, "LoadObject a.lwo" with a space separator
    // gives "LoadObject" and leaves the position at "a.lwo". Past the last token the result is
    // empty, and since a token never is, callers stop at the first empty one.
    const size_t start = text_.find_first_not_of(separators, position_);
    if (start == std::string::npos) {
        position_ = text_.size();
        return {};
    }
    const size_t end = text_.find_first_of(separators, start);
    position_ = end == std::string::npos ? text_.size() : end + 1;
    return text_.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string LwsUpper(const std::string &text)
{
    CString upper(text);
    upper.MakeUpper();
    return upper.Str();
}

int LwsBraceBalance(const char *line)
{
    int balance = 0;
    bool quoted = false;
    // Braces inside double quotes do not count: "{ Envelope" gives 1, a quoted "a{" gives 0, and
    // "}" gives -1.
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

bool LwsItemId(const std::string &token, uint32_t &id)
{
    // At most eight hex digits are taken, so the value always fits in 32 bits: "1000000A" gives
    // 0x1000000A. A longer, empty or non-hex token gives false and leaves id as it was.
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

CVector3 LwsReadVector(CLwsLineTokens &tokens)
{
    const float x = LwsToFloat(tokens.Next());
    const float y = LwsToFloat(tokens.Next());
    const float z = LwsToFloat(tokens.Next());
    return {x, y, z};
}

// Text that does not start with a number gives 0, as strtof does.
float LwsToFloat(const std::string &token) { return token.empty() ? 0.0f : std::strtof(token.c_str(), nullptr); }

int32_t LwsToInt(const std::string &token)
{
    if (token.empty())
        return 0;
    // Out-of-range values are clamped rather than wrapped, so "3000000000" gives INT32_MAX.
    const long long value = std::strtoll(token.c_str(), nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

bool CLwsReader::ReadLine()
{
    // A held line is handed back once more, with the result of the read that fetched it, without
    // touching the stream.
    if (held_) {
        held_ = false;
        return lastRead_;
    }
    line_[0] = '\0';
    // On failure the buffer is left empty, so parsers that read it anyway see no tokens.
    if (!file_ || !std::fgets(line_, sizeof line_, file_)) {
        line_[0] = '\0';
        lastRead_ = false;
        return false;
    }
    size_t length = std::strlen(line_);
    // Both CR and LF are stripped, so files with either line ending tokenise alike. A line longer
    // than the buffer comes back in pieces, with the rest arriving as the next line.
    while (length > 0 && (line_[length - 1] == '\r' || line_[length - 1] == '\n'))
        line_[--length] = '\0';
    lastRead_ = true;
    return true;
}

void CLwsReader::StartItems()
{
    // Clearing every recent-item pointer means the handlers of a new read start with no item to
    // attach lines to.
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

template <class Item>
Item *CLwsReader::AddItem(std::vector<std::unique_ptr<Item>> &list, Kind kind, Item *&recent)
{
    // Items of every kind, bones included, draw their number from one counter, so the numbers give
    // the order of all items in the file; BuildLwsScene sorts null objects and meshes by it. The
    // new item becomes both the recent one of its kind and the last item added.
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

CLwsItem *CLwsReader::LastItem() const
{
    // Only the pointer of the kind added last is returned, so a line after a light applies to that
    // light even when a mesh came earlier.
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
    // These are shared by every version read through ReadKeywords and tried before the version's
    // own table, so a table entry cannot take over these names.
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
            // A frame keyword with no value sets its field to 0.
            scene.*f.field = LwsToFloat(tokens.Next());
            return true;
        }
    return false;
}

void CLwsReader::ReadKeywords(CLwsScene &scene, std::span<const Keyword> keywords, bool skipBlocks)
{
    while (ReadLine()) {
        CLwsLineTokens tokens(line_);
        const std::string first = tokens.Next();
        if (first.empty())
            continue;
        // Upper-casing makes keywords match whatever their case in the file.
        const std::string keyword = LwsUpper(first);
        if (ReadFrameKeyword(scene, keyword, tokens))
            continue;
        const auto known = std::find_if(keywords.begin(), keywords.end(),
                                        [&keyword](const Keyword &k) { return keyword == k.name; });
        // The first table entry with the name wins, and unknown lines are ignored. With
        // skipBlocks, a line that opens more braces than it closes has its whole block skipped.
        // Versions 1 to 3 read with skipBlocks off, so lines inside unknown blocks still go
        // through the tables.
        if (known != keywords.end())
            known->read(*this, scene, tokens);
        else if (const int depth = LwsBraceBalance(line_); skipBlocks && depth > 0)
            SkipBlock(depth);
    }
}

void CLwsReader::ReadLws1(CLwsScene &scene) { ReadLwsClassic(scene, 1); }
void CLwsReader::ReadLws2(CLwsScene &scene) { ReadLwsClassic(scene, 2); }

void CLwsReader::GiveMotion(CLwsItem *item, std::unique_ptr<CLwsMotion> motion)
{
    // The motion just read becomes the target of later behaviour lines only when an item takes it.
    // With no item it is destroyed here, and behaviour lines that follow change nothing.
    lastMotion_ = item ? motion.get() : nullptr;
    if (item)
        item->motion = std::move(motion);
}

void CLwsReader::ReadLwsClassic(CLwsScene &scene, int version)
{
    // Versions 1 and 2 share the whole read and differ only by table and by the handler branches
    // that test version_.
    scene.format = static_cast<uint8_t>(version);
    version_ = version;
    objectSection_ = false;
    StartItems();
    ReadKeywords(scene, version == 2 ? Version2Keywords() : Version1Keywords(), false);
}

std::span<const CLwsReader::Keyword> CLwsReader::Version1Keywords()
{
    // Version 2 reads these lines too, with its own units and item rules.
    static const Keyword kKeywords[] = {
        {"CAMERAMOTION",
         [](CLwsReader &r, CLwsScene &scene, CLwsLineTokens &) {
             // Every CAMERAMOTION line makes a new camera and gives it the motion read from the
             // lines that follow.
             r.GiveMotion(r.AddItem(scene.cameras, kCamera, r.camera_),
                          r.ReadClassicMotion(r.version_));
         }},
        {"ZOOMFACTOR",
         [](CLwsReader &r, CLwsScene &, CLwsLineTokens &tokens) {
             // The zoom goes to the most recent camera, whatever items came between.
             if (r.camera_)
                 r.camera_->zoomFactor = LwsToFloat(tokens.Next());
         }},
        {"LIGHTMOTION",
         [](CLwsReader &r, CLwsScene &scene, CLwsLineTokens &) {
             // A light that "AddLight" made takes the motion that follows it; otherwise, as in
             // version 1, the motion makes its light.
             CLwsLight *light = r.version_ == 2 && r.lightAwaitsMotion_ ? r.light_
                                                                      : r.AddItem(scene.lights, kLight, r.light_);
             // The flag is cleared in both cases, so one AddLight pairs with one motion only, and
             // a second LIGHTMOTION makes a new light.
             r.lightAwaitsMotion_ = false;
             r.GiveMotion(light, r.ReadClassicMotion(r.version_));
         }},
        {"LOADOBJECT",
         [](CLwsReader &r, CLwsScene &scene, CLwsLineTokens &tokens) {
             // OBJECTMOTION and PARENTOBJECT are ignored until the first object line sets this
             // flag.
             r.objectSection_ = true;
             r.AddItem(scene.meshes, kMesh, r.mesh_)->filePath = tokens.Next(kPathSeparators);
         }},
        {"ADDNULLOBJECT",
         [](CLwsReader &r, CLwsScene &scene, CLwsLineTokens &tokens) {
             r.objectSection_ = true;
             CLwsNull *null = r.AddItem(scene.nulls, kNull, r.null_);
             // Only version 2 reads a name after the keyword.
             if (r.version_ == 2)
                 null->name = tokens.Next(kPathSeparators);
         }},
        {"OBJECTMOTION",
         [](CLwsReader &r, CLwsScene &, CLwsLineTokens &) {
             // Before the first object the motion is not read here, so its lines go through the
             // keyword loop.
             if (!r.objectSection_)
                 return;
             // The motion is read even when no item takes it, so its lines are consumed either
             // way. After any kind other than a null object it goes to the most recent mesh.
             auto motion = r.ReadClassicMotion(r.version_);
             r.GiveMotion(r.lastKind_ == kNull ? static_cast<CLwsItem *>(r.null_) : r.mesh_, std::move(motion));
         }},
        {"PARENTOBJECT",
         [](CLwsReader &r, CLwsScene &, CLwsLineTokens &tokens) {
             // Version 2 parents the object the line belongs to; version 1 always the last mesh.
             CLwsItem *child = r.version_ == 2 && r.lastKind_ == kNull ? static_cast<CLwsItem *>(r.null_) : r.mesh_;
             // File indices start at 1, so "ParentObject 3" stores 2 and 0 stores -1, meaning no
             // parent.
             if (r.objectSection_ && child)
                 child->parentIndex = static_cast<int32_t>(static_cast<int64_t>(LwsToInt(tokens.Next())) - 1);
         }},
        {"TARGETOBJECT",
         [](CLwsReader &r, CLwsScene &, CLwsLineTokens &tokens) {
             // This applies only right after a camera and is ignored after other items. The value
             // is stored as written, with no 1-based adjustment.
             if (r.lastKind_ == kCamera && r.camera_)
                 r.camera_->targetIndex = LwsToInt(tokens.Next());
         }},
    };
    return kKeywords;
}

std::span<const CLwsReader::Keyword> CLwsReader::Version2Keywords()
{
    // Colours are written 0 to 255.
    static constexpr float kColourScale = 1.0f / 255.0f;
    static const Keyword kAdded[] = {
        {"ADDLIGHT",
         [](CLwsReader &r, CLwsScene &scene, CLwsLineTokens &) {
             // The light is made now, and the flag lets the next LIGHTMOTION give its motion to
             // this light instead of making another.
             r.AddItem(scene.lights, kLight, r.light_);
             r.lightAwaitsMotion_ = true;
         }},
        {"LIGHTNAME",
         [](CLwsReader &r, CLwsScene &, CLwsLineTokens &tokens) {
             if (r.light_)
                 r.light_->name = tokens.Next(kPathSeparators);
         }},
        {"LIGHTCOLOR",
         [](CLwsReader &r, CLwsScene &, CLwsLineTokens &tokens) {
             if (!r.light_)
                 return;
             const CVector3 color = LwsReadVector(tokens);
             // Colours are scaled by 1/255, so 255 gives 1 and 51 gives 0.2.
             r.light_->red = color.x * kColourScale;
             r.light_->green = color.y * kColourScale;
             r.light_->blue = color.z * kColourScale;
         }},
        {"LGTINTENSITY", &ReadLightIntensity},
        {"LIGHTINTENSITY", &ReadLightIntensity},
        {"LIGHTTYPE", &ReadLightType},
        {"AMBIENTCOLOR",
         [](CLwsReader &, CLwsScene &scene, CLwsLineTokens &tokens) {
             const CVector3 color = LwsReadVector(tokens);
             scene.ambientRed = color.x * kColourScale;
             scene.ambientGreen = color.y * kColourScale;
             scene.ambientBlue = color.z * kColourScale;
         }},
        {"AMBINTENSITY", &ReadAmbientIntensity},
        {"AMBIENTINTENSITY", &ReadAmbientIntensity},
        {"ENDBEHAVIOR", [](CLwsReader &r, CLwsScene &, CLwsLineTokens &tokens) { r.ReadBehaviour(tokens, false); }},
        {"POSTBEHAVIOR", [](CLwsReader &r, CLwsScene &, CLwsLineTokens &tokens) { r.ReadBehaviour(tokens, false); }},
        {"PREBEHAVIOR", [](CLwsReader &r, CLwsScene &, CLwsLineTokens &tokens) { r.ReadBehaviour(tokens, true); }},
    };
    // The list is built once, on the first call, with version 1's entries first, so a name in both
    // lists would take version 1's handler.
    static const std::vector<Keyword> kKeywords = [] {
        const std::span<const Keyword> common = Version1Keywords();
        std::vector<Keyword> all(common.begin(), common.end());
        all.insert(all.end(), std::begin(kAdded), std::end(kAdded));
        return all;
    }();
    return kKeywords;
}

void CLwsReader::ReadBehaviour(CLwsLineTokens &tokens, bool before)
{
    // One behaviour for every channel of the motion just read.
    if (!lastMotion_)
        return;
    // The value is narrowed to a byte, so 256 gives 0. Only motions given through GiveMotion can
    // be reached here.
    const auto behaviour = static_cast<uint8_t>(LwsToInt(tokens.Next()));
    for (int c = 0; c < lastMotion_->GetChannelsCount(); ++c) {
        if (before)
            lastMotion_->GetChannel(c)->preBehaviour = behaviour;
        else
            lastMotion_->GetChannel(c)->postBehaviour = behaviour;
    }
}

void CLwsReader::ReadLightIntensity(CLwsReader &r, CLwsScene &, CLwsLineTokens &tokens)
{
    if (r.light_)
        r.light_->intensity = LwsToFloat(tokens.Next());
}

void CLwsReader::ReadLightType(CLwsReader &r, CLwsScene &, CLwsLineTokens &tokens)
{
    if (r.light_)
        r.light_->type = LwsToInt(tokens.Next());
}

void CLwsReader::ReadAmbientColour(CLwsReader &, CLwsScene &scene, CLwsLineTokens &tokens)
{
    // The values are taken as written, without the 1/255 scale that version 2 applies.
    const CVector3 color = LwsReadVector(tokens);
    scene.ambientRed = color.x;
    scene.ambientGreen = color.y;
    scene.ambientBlue = color.z;
}

void CLwsReader::ReadLightColour(CLwsReader &r, CLwsScene &, CLwsLineTokens &tokens)
{
    if (!r.light_)
        return;
    const CVector3 color = LwsReadVector(tokens);
    r.light_->red = color.x;
    r.light_->green = color.y;
    r.light_->blue = color.z;
}

void CLwsReader::ReadAmbientIntensity(CLwsReader &, CLwsScene &scene, CLwsLineTokens &tokens)
{
    scene.ambientIntensity = LwsToFloat(tokens.Next());
}

std::unique_ptr<CLwsMotion> CLwsReader::ReadLws1Motion()
{
    // The file's channel count is not used: version 1 motions always have nine channels.
    ReadLine();
    auto motion = std::make_unique<CLwsMotion>();
    for (int i = 0; i < kLws1Channels; ++i)
        motion->AddChannel(std::make_unique<CLwsChannel>());
    ReadLine();
    // A negative or missing key count gives no keys.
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
        // The second line's read is not checked; at the end of the file the line is empty and the
        // key takes zeros for its missing tokens.
        ReadLine();
        CLwsLineTokens secondLine(line_);
        for (std::string t = secondLine.Next(); !t.empty(); t = secondLine.Next())
            run.push_back(t);
        // Missing tokens become empty strings that read as 0, and tokens past fourteen are
        // dropped. Tokens 0 to 8 are channel values, 9 is the frame, 11 to 13 are tension,
        // continuity and bias, and token 10 is not used.
        run.resize(14);
        // The frame is read as an integer, so "12.5" gives 12.
        const float time = static_cast<float>(LwsToInt(run[9]));
        const float tension = LwsToFloat(run[11]);
        const float continuity = LwsToFloat(run[12]);
        const float bias = LwsToFloat(run[13]);
        for (int c = 0; c < kLws1Channels; ++c) {
            auto key = std::make_unique<CLwsKey>();
            // Because of the exchange, channel 3 takes token 4 and channel 4 takes token 3. With
            // 90 and 10 at tokens 3 and 4, channel 3 gets 10.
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
    // A count starts with a digit or a sign; anything else is taken for a name.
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
        // Each channel starts with a line holding its key count, followed by one line per key:
        // value, time, span flag and three parameters.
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

void CLwsReader::ReadLws3(CLwsScene &scene)
{
    scene.format = 3;
    version_ = 3;
    StartItems();
    // Version 3 also reads without skipping blocks, so envelope lines that no motion reader
    // consumes pass line by line through the table.
    ReadKeywords(scene, Version3Keywords(), false);
}

std::span<const CLwsReader::Keyword> CLwsReader::Version3Keywords()
{
    using Tokens = CLwsLineTokens;
    static const Keyword kKeywords[] = {
        {"AMBIENTCOLOR", &ReadAmbientColour},
        {"AMBIENTINTENSITY", &ReadAmbientIntensity},
        {"ADDNULLOBJECT",
         [](CLwsReader &r, CLwsScene &scene, Tokens &tokens) {
             // Names here are the first token under the default separators, unlike version 2,
             // which reads names with kPathSeparators. No object section is needed first.
             r.AddItem(scene.nulls, kNull, r.null_)->name = tokens.Next();
         }},
        {"LOADOBJECTLAYER",
         [](CLwsReader &r, CLwsScene &scene, Tokens &tokens) {
             tokens.Next(); // layer number
             r.AddItem(scene.meshes, kMesh, r.mesh_)->filePath = tokens.Next(kPathSeparators);
         }},
        {"OBJECTMOTION",
         [](CLwsReader &r, CLwsScene &, Tokens &) {
             // Without a target the motion is not read, and its lines go through the keyword loop.
             // Motions are assigned directly, so lastMotion_ is not updated.
             CLwsItem *target = r.lastKind_ == kNull ? static_cast<CLwsItem *>(r.null_) : r.mesh_;
             if (target)
                 target->motion = r.ReadLws3Motion();
         }},
        {"ADDLIGHT", [](CLwsReader &r, CLwsScene &scene, Tokens &) { r.AddItem(scene.lights, kLight, r.light_); }},
        {"LIGHTNAME",
         [](CLwsReader &r, CLwsScene &, Tokens &tokens) {
             if (r.light_)
                 r.light_->name = tokens.Next();
         }},
        {"LIGHTMOTION",
         [](CLwsReader &r, CLwsScene &, Tokens &) {
             if (r.light_)
                 r.light_->motion = r.ReadLws3Motion();
         }},
        {"LIGHTCOLOR", &ReadLightColour},
        {"LIGHTINTENSITY", &ReadLightIntensity},
        {"LIGHTTYPE", &ReadLightType},
        {"ADDCAMERA", [](CLwsReader &r, CLwsScene &scene, Tokens &) { r.AddItem(scene.cameras, kCamera, r.camera_); }},
        {"CAMERAMOTION",
         [](CLwsReader &r, CLwsScene &, Tokens &) {
             if (r.camera_)
                 r.camera_->motion = r.ReadLws3Motion();
         }},
        {"ZOOMFACTOR",
         [](CLwsReader &r, CLwsScene &, Tokens &tokens) {
             if (!r.camera_)
                 return;
             const std::string value = tokens.Next();
             // An enveloped zoom leaves zoomFactor as it was and keeps one empty channel as the
             // zoom motion.
             if (LwsUpper(value) == "(ENVELOPE)") {
                 // The envelope block that follows is not read: its lines pass as unknown ones.
                 r.camera_->zoomMotion = std::make_unique<CLwsMotion>();
                 r.camera_->zoomMotion->AddChannel(std::make_unique<CLwsChannel>());
             } else {
                 r.camera_->zoomFactor = LwsToFloat(value);
             }
         }},
        {"ADDBONE",
         [](CLwsReader &r, CLwsScene &, Tokens &) {
             if (!r.mesh_)
                 return;
             // The bone belongs to the mesh loaded last and takes the next item number like any
             // other item.
             r.AddItem(r.mesh_->bones, kBone, r.bone_);
             if (r.log_)
                 r.log_->WriteLine("Bone found!");
         }},
        {"BONENAME",
         [](CLwsReader &r, CLwsScene &, Tokens &tokens) {
             if (!r.bone_)
                 return;
             r.bone_->name = tokens.Next();
             if (r.log_)
                 r.log_->WriteLine("Bone name: %s", r.bone_->name.GetBuffer());
         }},
        {"BONEMOTION",
         [](CLwsReader &r, CLwsScene &, Tokens &) {
             if (r.bone_)
                 r.bone_->motion = r.ReadLws3Motion();
         }},
        {"BONEACTIVE", &ReadBoneActive},
        {"BONERESTPOSITION", &ReadBoneRestPosition},
        {"BONERESTDIRECTION", &ReadBoneRestDirection},
        {"BONERESTLENGTH", &ReadBoneRestLength},
        {"BONESTRENGTH", &ReadBoneStrength},
        {"SCALEBONESTRENGTH",
         [](CLwsReader &r, CLwsScene &, Tokens &tokens) {
             if (r.bone_)
                 r.bone_->scaleStrength = LwsToFloat(tokens.Next());
         }},
        {"MORPHAMOUNT",
         [](CLwsReader &r, CLwsScene &, Tokens &tokens) {
             if (!r.mesh_)
                 return;
             // Each MORPHAMOUNT replaces the mesh's morph, and the target and surfaces lines that
             // follow apply to the new one. An enveloped amount keeps amount 0 and gets an empty
             // channel.
             r.mesh_->morph = std::make_unique<CLwsMorph>();
             r.morph_ = r.mesh_->morph.get();
             const std::string value = tokens.Next();
             if (LwsUpper(value) == "(ENVELOPE)")
                 r.morph_->channel = std::make_unique<CLwsChannel>();
             else
                 r.morph_->amount = LwsToFloat(value);
         }},
        {"MORPHTARGET",
         [](CLwsReader &r, CLwsScene &, Tokens &tokens) {
             if (r.morph_)
                 r.morph_->target = LwsToInt(tokens.Next());
         }},
        {"MORPHSURFACES",
         [](CLwsReader &r, CLwsScene &, Tokens &tokens) {
             if (r.morph_)
                 r.morph_->surfaces = LwsToInt(tokens.Next()) != 0;
         }},
        {"TARGETOBJECT",
         [](CLwsReader &r, CLwsScene &, Tokens &tokens) {
             // The value goes to the camera or light only when that kind was added last.
             if (r.lastKind_ == kCamera && r.camera_)
                 r.camera_->targetIndex = LwsToInt(tokens.Next());
             else if (r.lastKind_ == kLight && r.light_)
                 r.light_->targetIndex = LwsToInt(tokens.Next());
         }},
        {"PARENTITEM", [](CLwsReader &r, CLwsScene &, Tokens &tokens) { r.ReadParentItem(tokens.Next()); }},
    };
    return kKeywords;
}

void CLwsReader::ReadBoneActive(CLwsReader &r, CLwsScene &, CLwsLineTokens &tokens)
{
    if (r.bone_)
        r.bone_->active = LwsToInt(tokens.Next()) != 0;
}

void CLwsReader::ReadBoneRestPosition(CLwsReader &r, CLwsScene &, CLwsLineTokens &tokens)
{
    if (r.bone_)
        r.bone_->restPosition = LwsReadVector(tokens);
}

void CLwsReader::ReadBoneRestDirection(CLwsReader &r, CLwsScene &, CLwsLineTokens &tokens)
{
    if (r.bone_)
        r.bone_->restDirection = LwsReadVector(tokens);
}

void CLwsReader::ReadBoneRestLength(CLwsReader &r, CLwsScene &, CLwsLineTokens &tokens)
{
    if (r.bone_)
        r.bone_->restLength = LwsToFloat(tokens.Next());
}

void CLwsReader::ReadBoneStrength(CLwsReader &r, CLwsScene &, CLwsLineTokens &tokens)
{
    if (r.bone_)
        r.bone_->strength = LwsToFloat(tokens.Next());
}

std::unique_ptr<CLwsMotion> CLwsReader::ReadLws3Motion()
{
    ReadLine();
    CLwsLineTokens header(line_);
    // The header's first token is passed over, and its second is the channel count.
    header.Next();
    const int32_t channels = LwsToInt(header.Next());
    auto motion = std::make_unique<CLwsMotion>();
    for (int32_t i = 0; i < channels; ++i) {
        if (!ReadLine())
            break;
        CLwsLineTokens tokens(line_);
        // Each channel line carries the channel's index as its second token, and the envelope
        // block follows it.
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
    // The layout is fixed: an opening line, the key count, one line per key, a behaviour line and
    // a closing line. Lines are taken by position, so an extra line shifts every field after it.
    const int32_t keys = LwsToInt(CLwsLineTokens(line_).Next());
    for (int32_t k = 0; k < keys; ++k) {
        if (!ReadLine())
            break;
        CLwsLineTokens tokens(line_);
        tokens.Next();
        auto key = std::make_unique<CLwsKey>();
        // After a leading token, each key holds value, time, span type and six parameters; missing
        // ones read as 0.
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
    // Up to eight hex digits of the identifier are taken, padded with zeros on the right when it
    // is shorter.
    int digits[8] = {};
    for (size_t i = 0; i < 8 && i < identifier.size(); ++i)
        digits[i] = HexDigitValue(identifier[i]);
    auto hex = [&digits](int from, int to) {
        int32_t value = 0;
        for (int i = from; i <= to; ++i)
            value = value * 16 + digits[i];
        return value;
    };
    // The first digit is the kind. Kinds 1 to 3 take seven digits of index, so "10000002" gives
    // kind 1 and index 2. Kind 4 takes three digits of index and four of object, so "40010003"
    // gives index 1 and object 3. Any other kind gives index 0 and leaves the parent type as it
    // was.
    const int kind = digits[0];
    int32_t index = 0;
    int32_t objectIndex = 0;
    if (kind >= 1 && kind <= 3) {
        index = hex(1, 7);
    } else if (kind == 4) {
        index = hex(1, 3);
        objectIndex = hex(4, 7);
    }
    // The index is stored as written, unlike the 1-based PARENTOBJECT of versions 1 and 2.
    item->parentIndex = index;
    // For a bone the object part always overwrites meshNumber, and it is 0 unless the kind is 4.
    if (lastKind_ == kBone)
        bone_->meshNumber = objectIndex;
    if (kind >= 1 && kind <= 4)
        item->parentType = static_cast<uint32_t>(kind);
}
