/*
 * Parses map text held in memory with a cursor (p_, end_) and a line counter. Read walks brace
 * depth: -1 outside entities, 0 inside an entity, 1 inside a brush. It sends entity lines to
 * Property and lines starting with "(" inside a brush to ReadFace. Scanners that look ahead
 * restore the cursor and line count when they decline a token, so Read still sees what they
 * refused. A bad face marks the brush broken: LeaveOut logs and counts it, the brush is dropped at
 * its closing brace, and the entity goes on. StandardHammerAxes supplies texture axes for faces
 * written in the older format.
 */
#include "importers/hammer/qim_hammer_reader.h"

#include "foundation/qim_log.h"
#include "importers/hammer/qim_hammer_map.h"
#include "importers/obj/qim_obj_text.h"
#include "platform/files/qim_fs.h"

#include <cmath>
#include <utility>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

bool IsBrace(std::string_view word) { return word == "{" || word == "}"; }

// Where a number may end: a blank, a bracket or the end of the text.
bool EndsNumber(const char *p, const char *end)
{
    // Checked after a number so that text such as "12abc" is rejected instead of being read as 12
    // with "abc" left over.
    return p >= end || IsSpace(*p) || *p == '(' || *p == ')' || *p == '[' || *p == ']';
}

float &Component(CVector3 &v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// Index of the first non-zero component; a zero vector gives 2.
int FirstAxisUsed(const CVector3 &v) { return v.x != 0 ? 0 : v.y != 0 ? 1 : 2; }

} // namespace

void StandardHammerAxes(const CVector3 &normal, float rotation, CVector3 &u, CVector3 &v)
{
    // Normal, then the u and v axes, of the floor, the ceiling and the four walls.
    static const CVector3 kBase[6][3] = {
        {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}},  {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    };
    // Starting bestDot at 0 means only a positive dot can win. A normal facing none of the six
    // directions keeps the floor, and on ties the earlier entry wins. For example, normal (0.6, 0,
    // 0.8) scores 0.8 on the floor and 0.6 on the first wall, so the floor's axes are used.
    int best = 0;
    float bestDot = 0;
    for (int i = 0; i < 6; ++i) {
        const float dot = normal.Dot(kBase[i][0]);
        if (dot > bestDot) {
            bestDot = dot;
            best = i;
        }
    }
    u = kBase[best][1];
    v = kBase[best][2];
    // Quarter turns exactly, so that axis-aligned textures stay on whole texels.
    float sine, cosine;
    if (rotation == 0) {
        sine = 0, cosine = 1;
    } else if (rotation == 90) {
        sine = 1, cosine = 0;
    } else if (rotation == 180) {
        sine = 0, cosine = -1;
    } else if (rotation == 270) {
        sine = -1, cosine = 0;
    } else {
        // Any other angle goes through sin and cos, so 45 degrees gives sine and cosine of about
        // 0.7071 each.
        const double radians = double(rotation) / 180.0 * 3.14159265358979323846;
        sine = float(std::sin(radians));
        cosine = float(std::cos(radians));
    }
    // The rotation turns the components in the plane spanned by the first axis u uses and the
    // first axis v uses. On the floor these are s = 0 and t = 1, and rotation 90 turns u = (1,0,0)
    // into (0,1,0) and v = (0,-1,0) into (1,0,0).
    const int s = FirstAxisUsed(u), t = FirstAxisUsed(v);
    for (CVector3 *axis : {&u, &v}) {
        const float a = Component(*axis, s), b = Component(*axis, t);
        Component(*axis, s) = cosine * a - sine * b;
        Component(*axis, t) = sine * a + cosine * b;
    }
}

// Counts every line feed it passes. A "//" comment is skipped up to, but not past, its line feed,
// which the next turn of the loop then counts.
void CHammerReader::SkipSpace()
{
    while (p_ < end_) {
        if (*p_ == '\n') {
            ++line_;
            ++p_;
        } else if (IsSpace(*p_)) {
            ++p_;
        } else if (*p_ == '/' && p_ + 1 < end_ && p_[1] == '/') {
            while (p_ < end_ && *p_ != '\n')
                ++p_;
        } else {
            break;
        }
    }
}

void CHammerReader::SkipLineBlanks()
{
    // Never passes a line feed, so callers can read something only if it stays on the current
    // line.
    while (p_ < end_ && *p_ != '\n' && IsSpace(*p_))
        ++p_;
}

std::string_view CHammerReader::Quoted()
{
    // The cursor must be on the opening quote. There are no escapes, an unclosed quote runs to the
    // end of the text, and line feeds inside the quote still advance line_.
    ++p_;
    const char *start = p_;
    while (p_ < end_ && *p_ != '"') {
        line_ += *p_ == '\n';
        ++p_;
    }
    const std::string_view text(start, size_t(p_ - start));
    if (p_ < end_)
        ++p_;
    return text;
}

std::string_view CHammerReader::Word(bool &quoted)
{
    quoted = p_ < end_ && *p_ == '"';
    if (quoted)
        return Quoted();
    const char *start = p_;
    // An unquoted word ends only at whitespace, so "abc(" comes back as one word.
    while (p_ < end_ && !IsSpace(*p_))
        ++p_;
    return std::string_view(start, size_t(p_ - start));
}

bool CHammerReader::Punct(char c)
{
    SkipSpace();
    if (p_ >= end_ || *p_ != c)
        return false;
    ++p_;
    return true;
}

bool CHammerReader::Number(float &value)
{
    SkipSpace();
    const char *p = p_;
    // Parsing works on a copy of the cursor, so a rejected number (trailing letters, infinity,
    // NaN) leaves p_ just after the skipped whitespace.
    if (!ScanObjFloat(p, end_, value) || !EndsNumber(p, end_) || !std::isfinite(value))
        return false;
    p_ = p;
    return true;
}

bool CHammerReader::TextureName(std::string &name)
{
    SkipSpace();
    const char *start = p_;
    const int line = line_;
    bool quoted = false;
    const std::string_view word = Word(quoted);
    // A brace is never a texture: it ends the brush the face is missing parts of.
    if ((!quoted && (word.empty() || IsBrace(word))) || (quoted && word.empty())) {
        // Restoring the cursor leaves the brace for Read, which then ends the brush that this
        // failed face made broken.
        p_ = start;
        line_ = line;
        return false;
    }
    name.assign(word);
    return true;
}

void CHammerReader::PassTrailingNumbers()
{
    // Content and surface flags that later formats append to a face.
    for (;;) {
        // Stops at the line end, so the "(" of the next face, which is never a number anyway,
        // stays for Read.
        SkipLineBlanks();
        const char *p = p_;
        float ignored = 0;
        if (!ScanObjFloat(p, end_, ignored) || !EndsNumber(p, end_))
            return;
        p_ = p;
    }
}

std::unique_ptr<CHammerFace> CHammerReader::ReadFace()
{
    // A face is three bracketed points, a texture name, and then texture axes in one of two forms.
    // One form is two bracketed groups of axis and offset; the other is just two offsets. Both are
    // followed by rotation and two scales.
    float point[3][3];
    for (auto &p : point) {
        if (!Punct('(') || !Number(p[0]) || !Number(p[1]) || !Number(p[2]) || !Punct(')'))
            return nullptr;
    }
    auto face = std::make_unique<CHammerFace>();
    if (!TextureName(face->textureName))
        return nullptr;
    for (int i = 0; i < 3; ++i)
        face->points[i] = HammerAxes(point[i][0], point[i][1], point[i][2]) * kHammerScale;
    // Built from the converted, scaled points, so the plane is in engine axes and scale.
    face->plane = CPlane(face->points[0], face->points[1], face->points[2]);

    float axes[2][4] = {};
    float rotation = 0, scaleU = 0, scaleV = 0;
    SkipSpace();
    // A "[" right after the texture name is the only thing that selects the bracketed form.
    const bool valve = p_ < end_ && *p_ == '[';
    if (valve) {
        for (auto &axis : axes)
            if (!Punct('[') || !Number(axis[0]) || !Number(axis[1]) || !Number(axis[2]) || !Number(axis[3]) ||
                !Punct(']'))
                return nullptr;
    } else if (!Number(axes[0][3]) || !Number(axes[1][3])) {
        return nullptr;
    }
    if (!Number(rotation) || !Number(scaleU) || !Number(scaleV))
        return nullptr;
    PassTrailingNumbers();

    CVector3 u(axes[0][0], axes[0][1], axes[0][2]), v(axes[1][0], axes[1][1], axes[1][2]);
    if (!valve) {
        // The outward normal back in map axes (the exchange is its own inverse).
        const CVector3 &n = face->plane.GetNormal();
        StandardHammerAxes(HammerAxes(n.x, n.y, n.z), rotation, u, v);
    }
    face->axisU = CPlane(HammerAxes(u.x, u.y, u.z), axes[0][3]);
    face->axisV = CPlane(HammerAxes(v.x, v.y, v.z), axes[1][3]);
    face->rotation = rotation;
    // A scale of 0 would divide by zero: editors take it as 1.
    face->scaleU = (scaleU != 0 ? scaleU : 1.0f) * kHammerScale;
    face->scaleV = (scaleV != 0 ? scaleV : 1.0f) * kHammerScale;
    return face;
}

void CHammerReader::Property(CHammerEntity &entity, std::string_view key)
{
    // The value has to start on the key's line. A quoted value may run across lines, while an
    // unquoted value is a single word.
    SkipLineBlanks();
    std::string_view value;
    if (p_ < end_ && *p_ == '"') {
        value = Quoted();
    } else {
        // An unquoted value, or none before the line ends.
        const char *start = p_;
        const int line = line_;
        bool quoted = false;
        value = Word(quoted);
        // A brace in place of a value is handed back to Read, so that a key with no value before
        // "}" still lets the entity close.
        if (IsBrace(value)) {
            p_ = start;
            line_ = line;
            value = {};
        }
    }
    // Text mode: a carriage return before a line feed is not part of the text.
    std::string text;
    // For example, a quoted value "a\r\nb" is stored as "a\nb", while a carriage return not
    // followed by a line feed is kept.
    text.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i)
        if (!(value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n'))
            text += value[i];
    entity.AddProperty(CString(std::string(key)), CString(text));
}

void CHammerReader::LeaveOut(int line, const char *why)
{
    // Every brush left out goes into the map's count, even without a log.
    map_.CountSkippedBrush();
    if (log_)
        log_->WriteLine("Map line %d: %s; the brush is left out", line, why);
}

void CHammerReader::EndBrush(CHammerEntity &entity, std::unique_ptr<CHammerBrush> &brush, bool broken)
{
    // A broken brush is freed here; in both cases brush becomes null until the next "{" at depth
    // 0.
    if (brush && !broken)
        entity.AddBrush(std::move(brush));
    brush.reset();
}

void CHammerReader::Read(const char *data, size_t size)
{
    p_ = data;
    end_ = data + size;
    line_ = 1;
    // depth is -1 outside any entity, 0 inside an entity and 1 inside a brush. Deeper levels are
    // only counted, so that their braces still balance.
    int depth = -1;
    std::unique_ptr<CHammerEntity> entity;
    std::unique_ptr<CHammerBrush> brush;
    bool broken = false;
    for (;;) {
        SkipSpace();
        if (p_ >= end_)
            break;
        const int line = line_;
        // brush is non-null here, because depth 1 can only be reached through the "{" at depth 0
        // that creates it. Once a brush is broken, its "(" lines fall through to the word branch
        // below and are ignored until "}".
        if (depth == 1 && !broken && *p_ == '(') {
            // The check comes before reading the face, so a brush already holding
            // kMaxHammerBrushFaces faces is broken by its next face.
            if (brush->GetFacesCount() >= kMaxHammerBrushFaces) {
                LeaveOut(line, "more faces than a brush may have");
                broken = true;
                continue;
            }
            std::unique_ptr<CHammerFace> face = ReadFace();
            if (!face) {
                LeaveOut(line, "malformed face");
                broken = true;
                continue;
            }
            brush->AddFace(std::move(face));
            continue;
        }
        bool quoted = false;
        const std::string_view word = Word(quoted);
        if (!quoted && word == "{") {
            if (depth == -1) {
                entity = std::make_unique<CHammerEntity>();
            } else if (depth == 0) {
                brush = std::make_unique<CHammerBrush>();
                broken = false;
            } else if (depth == 1 && !broken) {
                LeaveOut(line, "malformed face");
                broken = true;
            }
            ++depth;
        } else if (!quoted && word == "}") {
            // Closing an entity files it, and closing a brush ends it. A stray "}" at depth -1
            // changes nothing.
            if (depth == 0)
                map_.File(std::move(entity));
            else if (depth == 1)
                EndBrush(*entity, brush, broken);
            if (depth >= 0)
                --depth;
        } else if (depth == 0) {
            // At depth 0 any word, quoted or not, is taken as a key.
            Property(*entity, word);
        } else if (depth == 1 && !broken) {
            // A patch or any other text where a face should begin.
            LeaveOut(line, "malformed face");
            broken = true;
        }
    }
    // A text cut short keeps what it holds.
    if (depth >= 1)
        EndBrush(*entity, brush, broken);
    if (depth >= 0)
        map_.File(std::move(entity));
}

qim::platform::ReadResult ReadHammerMapFile(CHammerMap &map, const std::string &path, CLog *log)
{
    qim::platform::FileContents text;
    if (!qim::platform::ReadWholeFile(path, text))
        return qim::platform::ReadResult::Failure("cannot be opened");
    // Damaged brushes and entities are left out (and logged); the rest is kept.
    CHammerReader(map, log).Read(text.data.get(), text.size);
    return {};
}
