#pragma once
// CLwsReader: reads the text of a LightWave scene file (versions 1 to 5) into a CLwsScene.

#include "foundation/qim_vector.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

class CLog;
class CLwsBone;
class CLwsCamera;
class CLwsChannel;
class CLwsItem;
class CLwsLight;
class CLwsMesh;
class CLwsMorph;
class CLwsMotion;
class CLwsNull;
class CLwsScene;

// Cuts a line into tokens the way strtok does: each call names its own separators, so a path may
// be taken as "the rest of the line" after the keyword.
class CLwsLineTokens {
public:
    static constexpr const char *kSeparators = " \t\n";
    static constexpr const char *kRestOfLine = "\t\n";

    explicit CLwsLineTokens(const char *line) : text_(line) {}
    std::string Next(const char *separators = kSeparators);

private:
    std::string text_;
    size_t position_ = 0;
};

class CLwsReader {
public:
    // Reads from `file` (not owned; may be null: then every line is empty). `log` may be null; it
    // receives the bone lines of version 3 files.
    CLwsReader(std::FILE *file, CLog *log) : file_(file), log_(log) {}
    CLwsReader(const CLwsReader &) = delete;
    CLwsReader &operator=(const CLwsReader &) = delete;

    void ReadLws1(CLwsScene &scene);
    // The version 1 layout as LightWave 5 wrote it: degrees, frames, linear keys, end behaviours.
    void ReadLws2(CLwsScene &scene);
    void ReadLws3(CLwsScene &scene);
    // Versions 4 and 5: items carry ids, motions are envelope blocks, unknown blocks are skipped.
    void ReadLws5(CLwsScene &scene, int version);

    // Reads the next line into the line buffer (at most 1023 bytes, trailing CR and LF removed).
    // False when the file has nothing more to give.
    bool ReadLine();
    // The next ReadLine gives the current line again.
    void UnreadLine() { held_ = true; }
    const char *GetLine() const { return line_; }

private:
    enum Kind { kNone = 0, kMesh = 1, kLight = 2, kCamera = 3, kBone = 4, kNull = 5 };

    // Item numbering and the most recent item of each kind; they live for one reader call.
    void StartItems();
    // A new item of a kind: numbered, the most recent of its kind, appended to `list`.
    template <class Item>
    Item *AddItem(std::vector<std::unique_ptr<Item>> &list, Kind kind, Item *&recent);
    CLwsItem *LastItem() const;
    bool ReadFrameKeyword(CLwsScene &scene, const std::string &keyword, CLwsLineTokens &tokens) const;

    // What a keyword's line, and the lines after it, give the scene.
    using KeywordRead = void(CLwsReader &reader, CLwsScene &scene, CLwsLineTokens &tokens);
    // One keyword of a format version.
    struct Keyword {
        const char *name;
        KeywordRead *read;
    };
    // Reads every line by the table's entry for its first word (upper-cased); the frame keywords
    // are common to every version. With `skipBlocks` an unknown line that opens a block passes
    // over the whole block.
    void ReadKeywords(CLwsScene &scene, std::span<const Keyword> keywords, bool skipBlocks);
    static std::span<const Keyword> Version1Keywords();
    static std::span<const Keyword> Version2Keywords();
    static std::span<const Keyword> Version3Keywords();
    static std::span<const Keyword> Version5Keywords();
    // Entries that read the same in several versions (colours of versions 3 to 5 are 0 to 1).
    static KeywordRead ReadLightIntensity, ReadLightType, ReadLightColour;
    static KeywordRead ReadAmbientIntensity, ReadAmbientColour;
    static KeywordRead ReadBoneActive, ReadBoneRestPosition, ReadBoneRestDirection, ReadBoneRestLength,
        ReadBoneStrength;
    // Version 2's behaviour lines: one value for every channel of the motion just read.
    void ReadBehaviour(CLwsLineTokens &tokens, bool before);

    void ReadLwsClassic(CLwsScene &scene, int version);
    // The motion block after a motion's keyword line: nine channels of keys of two lines each.
    std::unique_ptr<CLwsMotion> ReadLws1Motion();
    // Version 2: a channel count, then per channel its key count and one line per key (value,
    // time in seconds, span shape, tension, continuity, bias); rotations are in degrees.
    std::unique_ptr<CLwsMotion> ReadLws2Motion();
    std::unique_ptr<CLwsMotion> ReadClassicMotion(int version) { return version == 2 ? ReadLws2Motion() : ReadLws1Motion(); }
    // Gives the motion to the item (when there is one) and remembers it for the behaviour lines.
    void GiveMotion(CLwsItem *item, std::unique_ptr<CLwsMotion> motion);
    std::unique_ptr<CLwsMotion> ReadLws5Motion();
    // Reads the "{ Envelope ... }" block that follows, by its braces; false when none follows.
    bool ReadLws5Envelope(CLwsChannel &channel);
    // Passes over the lines of the block the current line opens, up to its closing brace.
    void SkipBlock(int depth);
    // Turns the item ids that "ParentItem" named into parent references once every item is known.
    void ResolveParentIds(CLwsScene &scene);
    std::unique_ptr<CLwsMotion> ReadLws3Motion();
    void ReadLws3Envelope(CLwsChannel &channel);
    void ReadParentItem(const std::string &identifier);

    std::FILE *file_;
    CLog *log_;
    char line_[1024] = {};
    bool held_ = false;
    bool lastRead_ = false;

    int32_t counter_ = 0;
    Kind lastKind_ = kNone;
    CLwsMesh *mesh_ = nullptr;
    CLwsLight *light_ = nullptr;
    CLwsCamera *camera_ = nullptr;
    CLwsBone *bone_ = nullptr;
    CLwsNull *null_ = nullptr;
    CLwsMorph *morph_ = nullptr;
    int version_ = 0;
    bool objectSection_ = false;       // versions 1 and 2: past the first object
    CLwsMotion *lastMotion_ = nullptr; // version 2: the motion the behaviour lines apply to
    bool lightAwaitsMotion_ = false;   // version 2: "AddLight" made a light for the next motion
    std::vector<std::pair<CLwsItem *, uint32_t>> parentIds_; // versions 4 and 5
};

// Text-to-number conversions of the scene readers: a missing or non-numeric token reads as 0;
// integers beyond the 32-bit range are held at its ends.
float LwsToFloat(const std::string &token);
// The next three tokens as a vector.
CVector3 LwsReadVector(CLwsLineTokens &tokens);
int32_t LwsToInt(const std::string &token);
std::string LwsUpper(const std::string &text);
// Sum of the opening and closing braces of a line (outside quoted text): +1 each "{", -1 each "}".
int LwsBraceBalance(const char *line);
// An item id of versions 4 and 5: one to eight hexadecimal digits; false for anything else.
bool LwsItemId(const std::string &token, uint32_t &id);
