/*
 * Reads the entity lump's text into key/value blocks and picks a player start from them.
 * CEntityText tokenizes braces, quoted strings and bare words over a borrowed string, skipping
 * blanks and // comments. ParseQ3Entities pulls tokens in pairs into CQ3BspEntity blocks.
 * FindQ3Start looks keys up with Find, parses their numbers with ReadNumbers, and converts the
 * result to engine axes.
 */
#include "importers/quake3/qim_q3_entities.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

constexpr float kPi = 3.14159265f;

// Holds only a reference to the text, so the string must outlive the reader.
class CEntityText {
public:
    explicit CEntityText(const std::string &text) : text_(text) {}

    enum class Token { End, Open, Close, Text, Bad };

    // The next token; a quoted text or a bare word goes to `word`.
    Token Next(std::string &word)
    {
        SkipBlanks();
        if (at_ >= text_.size())
            return Token::End;
        const char c = text_[at_];
        if (c == '{' || c == '}') {
            ++at_;
            return c == '{' ? Token::Open : Token::Close;
        }
        // Quoted text has no escapes: it ends at the next quote, and a quote with none after it
        // yields Bad.
        if (c == '"') {
            const size_t close = text_.find('"', at_ + 1);
            if (close == std::string::npos)
                return Token::Bad;
            word.assign(text_, at_ + 1, close - at_ - 1);
            at_ = close + 1;
            return Token::Text;
        }
        // A bare word runs until a blank, a brace or a quote, which is left for the next call.
        const size_t start = at_;
        while (at_ < text_.size() && !IsBlank(text_[at_]) && text_[at_] != '{' && text_[at_] != '}' &&
               text_[at_] != '"')
            ++at_;
        word.assign(text_, start, at_ - start);
        return Token::Text;
    }

private:
    // NUL counts as a blank, so NUL bytes inside the text are skipped like spaces.
    static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; }

    void SkipBlanks()
    {
        for (;;) {
            while (at_ < text_.size() && IsBlank(text_[at_]))
                ++at_;
            // Comments run to the end of their line.
            if (at_ + 1 < text_.size() && text_[at_] == '/' && text_[at_ + 1] == '/') {
                const size_t end = text_.find('\n', at_);
                at_ = end == std::string::npos ? text_.size() : end;
                continue;
            }
            return;
        }
    }

    const std::string &text_;
    size_t at_ = 0;
};

// Up to `count` finite numbers separated by blanks; how many were read.
int ReadNumbers(const std::string &text, float *out, int count)
{
    const char *p = text.c_str();
    int read = 0;
    // strtof skips leading blanks itself. Reading stops at the first thing that is not a number,
    // at an out-of-range value, or at a NaN or infinity: "10 -20 x" with a count of 3 reads 2.
    while (read < count) {
        char *end = nullptr;
        errno = 0;
        const float value = std::strtof(p, &end);
        if (end == p || errno == ERANGE || !std::isfinite(value))
            break;
        out[read++] = value;
        p = end;
    }
    return read;
}

} // namespace

const std::string *CQ3BspEntity::Find(const std::string &key) const
{
    for (const auto &[name, value] : keys)
        if (name == key)
            return &value;
    return nullptr;
}

std::vector<CQ3BspEntity> ParseQ3Entities(const std::string &text)
{
    std::vector<CQ3BspEntity> entities;
    CEntityText reader(text);
    std::string key, value;
    for (;;) {
        CEntityText::Token token = reader.Next(key);
        // End, a stray close brace or a bad token all end parsing and return what was read so far.
        if (token != CEntityText::Token::Open)
            return entities;
        CQ3BspEntity entity;
        for (;;) {
            token = reader.Next(key);
            if (token == CEntityText::Token::Close)
                break;
            // A key may be a quoted text or a bare word. An entity cut short here is dropped, and
            // only the whole blocks pushed earlier are returned.
            if (token != CEntityText::Token::Text || reader.Next(value) != CEntityText::Token::Text)
                return entities;
            entity.keys.emplace_back(key, value);
        }
        entities.push_back(std::move(entity));
    }
}

bool FindQ3Start(const std::vector<CQ3BspEntity> &entities, CVector3 &position, CVector3 &rotation)
{
    // Every deathmatch start is tried before any info_player_start, so entity order matters only
    // within one kind.
    for (const char *kind : {"info_player_deathmatch", "info_player_start"})
        for (const CQ3BspEntity &entity : entities) {
            const std::string *classname = entity.Find("classname");
            const std::string *origin = entity.Find("origin");
            float o[3];
            if (!classname || *classname != kind || !origin || ReadNumbers(*origin, o, 3) != 3)
                continue;
            const float eyeZ = o[2] + kQ3EyeHeight;
            // Example: origin "64 128 0" gives eyeZ 26 and position (1, 0.40625, 2).
            position = CVector3(o[0] / 64.0f, eyeZ / 64.0f, o[1] / 64.0f);
            float degrees = 0;
            float angles[3];
            // If "angle" exists, "angles" is never consulted, and an unreadable angle leaves
            // degrees at 0. "angles" needs at least two numbers, and its second one is the yaw.
            if (const std::string *angle = entity.Find("angle"))
                ReadNumbers(*angle, &degrees, 1);
            else if (const std::string *all = entity.Find("angles"); all && ReadNumbers(*all, angles, 3) >= 2)
                degrees = angles[1];
            // The file's +x is the engine's +x and its +y the engine's +z; yaw 0 looks along +z.
            degrees = std::fmod(degrees, 360.0f);
            // Angle 0 gives yaw π/2, and angle 90 gives yaw 0.
            rotation = CVector3(0, kPi / 2 - degrees * kPi / 180.0f, 0);
            return true;
        }
    return false;
}
