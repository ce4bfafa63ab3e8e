#pragma once
// CHammerReader: the text of a map file, held in memory, read into a CHammerMap. Reads what level
// editors write: "//" comments, any whitespace, quoted values with spaces, numbers with exponents,
// faces with texture axes in brackets and faces of the older standard format, whose texture axes
// follow from the face's normal.

#include "foundation/qim_vector.h"
#include "platform/system/qim_read_result.h"

#include <memory>
#include <string>
#include <string_view>

class CHammerBrush;
class CHammerEntity;
class CHammerFace;
class CHammerMap;
class CLog;

// Faces a brush may have; a brush with more is left out. Real brushes have hundreds at most (a
// sphere of an editor); the bound only stops hostile files, whose polygons cost the square of it.
constexpr int kMaxHammerBrushFaces = 4096;

class CHammerReader {
public:
    // `log` (may be null) gets one line for each brush left out.
    CHammerReader(CHammerMap &map, CLog *log) : map_(map), log_(log) {}
    CHammerReader(const CHammerReader &) = delete;
    CHammerReader &operator=(const CHammerReader &) = delete;

    // Entities the text ends in the middle of are filed as far as they go.
    void Read(const char *data, size_t size);

private:
    void SkipSpace();
    void SkipLineBlanks();
    // The next word up to a blank, or a quoted text without its quotes.
    std::string_view Word(bool &quoted);
    std::string_view Quoted();
    bool Punct(char c);
    bool Number(float &value);
    bool TextureName(std::string &name);
    void PassTrailingNumbers();
    void Property(CHammerEntity &entity, std::string_view key);
    std::unique_ptr<CHammerFace> ReadFace();
    void EndBrush(CHammerEntity &entity, std::unique_ptr<CHammerBrush> &brush, bool broken);
    void LeaveOut(int line, const char *why);

    CHammerMap &map_;
    CLog *log_;
    const char *p_ = nullptr;
    const char *end_ = nullptr;
    int line_ = 1;
};

// Reads the file at `path` (already resolved); a failure, leaving the map empty, when it cannot be read.
qim::platform::ReadResult ReadHammerMapFile(CHammerMap &map, const std::string &path, CLog *log);

// Texture axes of a standard-format face from its outward normal, in map axes: the axes of the
// nearest of floor, ceiling and the four walls, turned by `rotation` degrees.
void StandardHammerAxes(const CVector3 &normal, float rotation, CVector3 &u, CVector3 &v);
