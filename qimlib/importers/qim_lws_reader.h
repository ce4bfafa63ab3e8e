#pragma once
// CLwsReader: reads the text of a LightWave scene file (versions 1 and 3) into a CLwsScene.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class CLog;
class CLwsBone;
class CLwsCamera;
class CLwsLineTokens;
class CLwsChannel;
class CLwsItem;
class CLwsLight;
class CLwsMesh;
class CLwsMorph;
class CLwsMotion;
class CLwsNull;
class CLwsScene;

class CLwsReader {
public:
    // Reads from `file` (not owned; may be null: then every line is empty). `log` may be null; it
    // receives the bone lines of version 3 files.
    CLwsReader(std::FILE *file, CLog *log) : file_(file), log_(log) {}
    CLwsReader(const CLwsReader &) = delete;
    CLwsReader &operator=(const CLwsReader &) = delete;

    void ReadLws1(CLwsScene &scene);
    void ReadLws3(CLwsScene &scene);

    // Reads the next line into the line buffer (at most 1023 bytes, trailing CR and LF removed).
    // False when the file has nothing more to give.
    bool ReadLine();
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

    std::unique_ptr<CLwsMotion> ReadLws1Motion();
    std::unique_ptr<CLwsMotion> ReadLws3Motion();
    void ReadLws3Envelope(CLwsChannel &channel);
    void ReadParentItem(const std::string &identifier);

    std::FILE *file_;
    CLog *log_;
    char line_[1024] = {};

    int32_t counter_ = 0;
    Kind lastKind_ = kNone;
    CLwsMesh *mesh_ = nullptr;
    CLwsLight *light_ = nullptr;
    CLwsCamera *camera_ = nullptr;
    CLwsBone *bone_ = nullptr;
    CLwsNull *null_ = nullptr;
    CLwsMorph *morph_ = nullptr;
};

// Text-to-number conversions of the scene readers: a missing or non-numeric token reads as 0;
// integers beyond the 32-bit range are held at its ends.
float LwsToFloat(const std::string &token);
int32_t LwsToInt(const std::string &token);
