// Scene files of versions 4 and 5: every item is announced with an id, motions are lists of
// envelope blocks, and the many keywords and plug-in blocks the engine has no use for are passed
// over by their braces.
#include "importers/lightwave/qim_lws_reader.h"

#include "foundation/qim_log.h"
#include "foundation/qim_string.h"
#include "importers/lightwave/qim_lws_scene.h"

#include <algorithm>
#include <unordered_map>

namespace {

// The rest of the line without the blanks around it: names may hold spaces.
CString RestOfLine(CLwsLineTokens &tokens)
{
    // Takes everything up to the next tab or newline, so spaces inside a name survive; only
    // spaces, not tabs, are then trimmed from both ends. Example: "  Left Arm " gives "Left Arm".
    std::string text = tokens.Next(CLwsLineTokens::kRestOfLine);
    const size_t first = text.find_first_not_of(' ');
    // A line with nothing but spaces after the keyword gives an empty name.
    if (first == std::string::npos)
        return CString();
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    return CString(text);
}

// The result of LwsItemId is ignored and the id starts at 0; ResolveParentIds never enters an item
// with id 0 as a parent target.
uint32_t ReadId(CLwsLineTokens &tokens)
{
    uint32_t id = 0;
    LwsItemId(tokens.Next(), id);
    return id;
}

// Upper-casing makes the match case-blind, so "(envelope)" and "(Envelope)" both count.
bool IsEnvelopeToken(const std::string &token) { return LwsUpper(token) == "(ENVELOPE)"; }

} // namespace

// `depth` counts the braces still open, and each line read adds its own balance, so nested blocks
// are passed over whole. Example: depth 1, a "{" line makes 2, and two "}" lines bring it to 0;
// the loop stops after the last of them. End of file also stops it, and a depth of 0 or less reads
// nothing.
void CLwsReader::SkipBlock(int depth)
{
    while (depth > 0 && ReadLine())
        depth += LwsBraceBalance(line_);
}

bool CLwsReader::ReadLws5Envelope(CLwsChannel &channel)
{
    // The line after the keyword must open the block. If it opens none, it is held back so the
    // keyword loop reads it as a line of its own.
    if (!ReadLine())
        return false;
    int depth = LwsBraceBalance(line_);
    if (depth <= 0) {
        UnreadLine();
        return false;
    }
    // The key count line is not trusted: the keys are the "Key" lines the block holds.
    while (depth > 0 && ReadLine()) {
        const int balance = LwsBraceBalance(line_);
        // Only lines directly inside the outer braces that hold no braces themselves are parsed.
        // Lines of nested blocks only change the depth.
        if (depth == 1 && balance == 0) {
            CLwsLineTokens tokens(line_);
            const std::string keyword = LwsUpper(tokens.Next());
            if (keyword == "KEY") {
                auto key = std::make_unique<CLwsKey>();
                // Token order is value, time, span type, then kParameterCount parameters; any
                // missing token reads as 0.
                key->value = LwsToFloat(tokens.Next());
                key->time = LwsToFloat(tokens.Next());
                key->spanType = static_cast<uint8_t>(LwsToInt(tokens.Next()));
                for (int p = 0; p < CLwsKey::kParameterCount; ++p)
                    key->SetParameter(p, LwsToFloat(tokens.Next()));
                channel.keys.push_back(std::move(key));
            } else if (keyword == "BEHAVIORS") {
                channel.preBehaviour = static_cast<uint8_t>(LwsToInt(tokens.Next()));
                channel.postBehaviour = static_cast<uint8_t>(LwsToInt(tokens.Next()));
            }
        }
        // The balance is added after parsing, so the closing "}" line (balance -1 at depth 1) ends
        // the loop. True is returned even when the file ends inside the block.
        depth += balance;
    }
    return true;
}

std::unique_ptr<CLwsMotion> CLwsReader::ReadLws5Motion()
{
    auto motion = std::make_unique<CLwsMotion>();
    // "NumChannels n", then the "Channel k" blocks; the channels are the blocks the file holds.
    if (ReadLine() && LwsUpper(CLwsLineTokens(line_).Next()) != "NUMCHANNELS")
        UnreadLine();
    // If the line before was not "NumChannels", it was held back and is read here as the first
    // "Channel" candidate. The first line that starts with another word is held back for the
    // keyword loop.
    while (ReadLine()) {
        CLwsLineTokens tokens(line_);
        if (LwsUpper(tokens.Next()) != "CHANNEL") {
            UnreadLine();
            break;
        }
        auto channel = std::make_unique<CLwsChannel>();
        // The index is kept as written, cut to 8 bits. Channels are added in file order whatever
        // their indexes say, and a "Channel" line with no envelope block still adds an empty
        // channel.
        channel->index = static_cast<uint8_t>(LwsToInt(tokens.Next()));
        ReadLws5Envelope(*channel);
        motion->AddChannel(std::move(channel));
    }
    // The same order as version 3: heading before pitch.
    if (motion->GetChannelsCount() >= 5)
        motion->ExchangeChannels(3, 4);
    return motion;
}

void CLwsReader::ReadLws5(CLwsScene &scene, int version)
{
    scene.format = static_cast<uint8_t>(version);
    version_ = version;
    // The numbering and the most recent item of each kind start afresh, so nothing made by an
    // earlier call is reached.
    StartItems();
    // With skipBlocks, an unknown line that opens a block passes over the whole block.
    ReadKeywords(scene, Version5Keywords(), true);
    // Must come after every line is read, so that a parent named before it appears in the file is
    // still found.
    ResolveParentIds(scene);
}

std::span<const CLwsReader::Keyword> CLwsReader::Version5Keywords()
{
    using Tokens = CLwsLineTokens;
    // A motion is read even without an item to take it, so that its block is passed over.
    static constexpr auto kGiveMotion = [](CLwsReader &r, CLwsItem *target) {
        auto motion = r.ReadLws5Motion();
        // Without a target, the motion is destroyed when the lambda returns.
        if (target)
            target->motion = std::move(motion);
    };
    static const Keyword kKeywords[] = {
        {"AMBIENTCOLOR", &ReadAmbientColour},
        {"AMBIENTINTENSITY", &ReadAmbientIntensity},
        {"LOADOBJECTLAYER",
         [](CLwsReader &r, CLwsScene &scene, Tokens &tokens) {
             tokens.Next(); // layer number
             const uint32_t id = ReadId(tokens);
             // The id token comes before the path, so it is read first. The path is the rest of
             // the line, with no trimming, unlike names.
             CLwsMesh *mesh = r.AddItem(scene.meshes, kMesh, r.mesh_);
             mesh->itemId = id;
             mesh->filePath = tokens.Next(CLwsLineTokens::kRestOfLine);
         }},
        {"ADDNULLOBJECT",
         [](CLwsReader &r, CLwsScene &scene, Tokens &tokens) {
             const uint32_t id = ReadId(tokens);
             CLwsNull *null = r.AddItem(scene.nulls, kNull, r.null_);
             null->itemId = id;
             null->name = RestOfLine(tokens);
         }},
        {"ADDLIGHT",
         [](CLwsReader &r, CLwsScene &scene, Tokens &tokens) {
             r.AddItem(scene.lights, kLight, r.light_)->itemId = ReadId(tokens);
         }},
        {"ADDCAMERA",
         [](CLwsReader &r, CLwsScene &scene, Tokens &tokens) {
             r.AddItem(scene.cameras, kCamera, r.camera_)->itemId = ReadId(tokens);
         }},
        {"ADDBONE",
         [](CLwsReader &r, CLwsScene &scene, Tokens &tokens) {
             // A bone line before any "LoadObjectLayer" makes no bone.
             if (!r.mesh_)
                 return;
             CLwsBone *bone = r.AddItem(r.mesh_->bones, kBone, r.bone_);
             bone->itemId = ReadId(tokens);
             // AddItem appended the current mesh last, so its index is the list size minus one.
             // Example: the third mesh gives 2.
             bone->meshNumber = static_cast<int32_t>(scene.meshes.size()) - 1;
         }},
        {"OBJECTMOTION",
         [](CLwsReader &r, CLwsScene &, Tokens &) {
             // When lastKind_ is kNull, the null object takes the motion; otherwise the current
             // mesh does.
             kGiveMotion(r, r.lastKind_ == kNull ? static_cast<CLwsItem *>(r.null_) : r.mesh_);
         }},
        {"LIGHTMOTION", [](CLwsReader &r, CLwsScene &, Tokens &) { kGiveMotion(r, r.light_); }},
        {"CAMERAMOTION", [](CLwsReader &r, CLwsScene &, Tokens &) { kGiveMotion(r, r.camera_); }},
        {"BONEMOTION", [](CLwsReader &r, CLwsScene &, Tokens &) { kGiveMotion(r, r.bone_); }},
        {"LIGHTNAME",
         [](CLwsReader &r, CLwsScene &, Tokens &tokens) {
             if (r.light_)
                 r.light_->name = RestOfLine(tokens);
         }},
        {"CAMERANAME",
         [](CLwsReader &r, CLwsScene &, Tokens &tokens) {
             if (r.camera_)
                 r.camera_->name = RestOfLine(tokens);
         }},
        {"BONENAME",
         [](CLwsReader &r, CLwsScene &, Tokens &tokens) {
             if (r.bone_)
                 r.bone_->name = RestOfLine(tokens);
         }},
        {"LIGHTCOLOR", &ReadLightColour},
        {"LIGHTINTENSITY",
         [](CLwsReader &r, CLwsScene &, Tokens &tokens) {
             const std::string value = tokens.Next();
             if (IsEnvelopeToken(value)) {
                 // The model keeps one intensity: the envelope's first key.
                 CLwsChannel channel;
                 // The envelope is read even without a light, so its block is passed over. An
                 // envelope with no keys leaves the intensity unchanged.
                 if (r.ReadLws5Envelope(channel) && r.light_ && !channel.keys.empty())
                     r.light_->intensity = channel.keys.front()->value;
             } else if (r.light_) {
                 r.light_->intensity = LwsToFloat(value);
             }
         }},
        {"LIGHTTYPE", &ReadLightType},
        {"ZOOMFACTOR",
         [](CLwsReader &r, CLwsScene &, Tokens &tokens) {
             const std::string value = tokens.Next();
             if (IsEnvelopeToken(value)) {
                 // The envelope becomes a zoom motion of one channel, replacing any earlier one.
                 // Without a camera, the channel is read and then discarded.
                 auto channel = std::make_unique<CLwsChannel>();
                 r.ReadLws5Envelope(*channel);
                 if (r.camera_) {
                     r.camera_->zoomMotion = std::make_unique<CLwsMotion>();
                     r.camera_->zoomMotion->AddChannel(std::move(channel));
                 }
             } else if (r.camera_) {
                 r.camera_->zoomFactor = LwsToFloat(value);
             }
         }},
        {"BONEACTIVE", &ReadBoneActive},
        {"BONERESTPOSITION", &ReadBoneRestPosition},
        {"BONERESTDIRECTION", &ReadBoneRestDirection},
        {"BONERESTLENGTH", &ReadBoneRestLength},
        {"BONESTRENGTH", &ReadBoneStrength},
        {"PARENTITEM",
         [](CLwsReader &r, CLwsScene &, Tokens &tokens) {
             uint32_t id = 0;
             // The id belongs to the most recent item and is kept for ResolveParentIds. The line
             // is dropped when there is no item yet or the id is not one to eight hexadecimal
             // digits.
             if (CLwsItem *item = r.LastItem(); item && LwsItemId(tokens.Next(), id))
                 r.parentIds_.emplace_back(item, id);
         }},
    };
    return kKeywords;
}

void CLwsReader::ResolveParentIds(CLwsScene &scene)
{
    // A parent may come later in the file than its child, so ids are matched once all are read.
    // References use the numbering the scene builder reads: objects (meshes and null objects) in
    // file order, lights and cameras within their kind, bones within their mesh.
    struct Target {
        uint32_t type;
        int32_t index;
    };
    // Ids are unique in a well-formed file; the first item with an id wins otherwise.
    std::unordered_map<uint32_t, Target> targets;
    // Items with id 0 are never targets. Because emplace keeps an existing entry, a repeated id
    // stays with the first item added.
    auto add = [&targets](const CLwsItem &item, uint32_t type, size_t index) {
        if (item.itemId != 0)
            targets.emplace(item.itemId, Target{type, static_cast<int32_t>(index)});
    };
    std::vector<const CLwsItem *> objects;
    for (const auto &mesh : scene.meshes)
        objects.push_back(mesh.get());
    for (const auto &null : scene.nulls)
        objects.push_back(null.get());
    // Meshes and null objects share one numbering, by the itemNumber each got when it was made;
    // stable_sort keeps list order on ties. Example: mesh 1, null 2, mesh 3 gives indexes 0, 1, 2.
    std::stable_sort(objects.begin(), objects.end(),
                     [](const CLwsItem *a, const CLwsItem *b) { return a->itemNumber < b->itemNumber; });
    for (size_t i = 0; i < objects.size(); ++i)
        add(*objects[i], CLwsItem::kParentMesh, i);
    for (size_t i = 0; i < scene.lights.size(); ++i)
        add(*scene.lights[i], CLwsItem::kParentLight, i);
    for (size_t i = 0; i < scene.cameras.size(); ++i)
        add(*scene.cameras[i], CLwsItem::kParentCamera, i);
    // Bone indexes restart at 0 in every mesh, so bones of different meshes share index values.
    for (const auto &mesh : scene.meshes)
        for (size_t i = 0; i < mesh->bones.size(); ++i)
            add(*mesh->bones[i], CLwsItem::kParentBone, i);

    for (const auto &[item, id] : parentIds_) {
        const auto found = targets.find(id);
        // An id that matches no item clears the parent rather than leaving an old value.
        if (found == targets.end()) {
            item->parentIndex = -1;
            item->parentType = CLwsItem::kParentNone;
            continue;
        }
        item->parentType = found->second.type;
        item->parentIndex = found->second.index;
    }
    // Cleared so that the stored item pointers are not used by a later call.
    parentIds_.clear();
}
