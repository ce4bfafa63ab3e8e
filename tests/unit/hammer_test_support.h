#pragma once
// Helpers for the map tests: map text read in memory, a log captured as text, polygon measures.

#include "foundation/qim_log.h"
#include "importers/hammer/qim_hammer_map.h"
#include "importers/hammer/qim_hammer_reader.h"

#include <cstdio>
#include <memory>
#include <string>

// The cube from (-64 + dx, -64, -16) to (64 + dx, 64, 16) as an editor writes it, every face
// textured `texture`; the top face is the fourth.
inline std::string CubeFaces(const std::string &texture, int dx = 0)
{
    struct FaceText {
        int p[3][3];
        const char *axes;
    };
    const FaceText faces[6] = {
        {{{-64, -64, -16}, {-64, -63, -16}, {-64, -64, -15}}, "[ 0 -1 0 0 ] [ 0 0 -1 0 ]"},
        {{{-64, -64, -16}, {-64, -64, -15}, {-63, -64, -16}}, "[ 1 0 0 0 ] [ 0 0 -1 0 ]"},
        {{{-64, -64, -16}, {-63, -64, -16}, {-64, -63, -16}}, "[ -1 0 0 0 ] [ 0 -1 0 0 ]"},
        {{{64, 64, 16}, {64, 65, 16}, {65, 64, 16}}, "[ 1 0 0 0 ] [ 0 -1 0 0 ]"},
        {{{64, 64, 16}, {65, 64, 16}, {64, 64, 17}}, "[ -1 0 0 0 ] [ 0 0 -1 0 ]"},
        {{{64, 64, 16}, {64, 64, 17}, {64, 65, 16}}, "[ 0 1 0 0 ] [ 0 0 -1 0 ]"},
    };
    std::string text;
    for (const FaceText &face : faces) {
        for (const auto &p : face.p)
            text += "( " + std::to_string(p[0] + dx) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + " ) ";
        text += texture + " " + face.axes + " 0 1 1\n";
    }
    return text;
}

// A world entity holding the given brush texts.
inline std::string WorldOf(const std::string &brushes)
{
    return "{\n\"classname\" \"worldspawn\"\n" + brushes + "}\n";
}

inline std::unique_ptr<CHammerMap> ReadMapText(const std::string &text, CLog *log = nullptr)
{
    auto map = std::make_unique<CHammerMap>();
    CHammerReader(*map, log).Read(text.data(), text.size());
    return map;
}

// A log writing into a temporary file, read back as text.
class CapturedLog {
public:
    CapturedLog() : file_(std::tmpfile()), log_(file_) {}
    ~CapturedLog() { std::fclose(file_); }
    CapturedLog(const CapturedLog &) = delete;
    CapturedLog &operator=(const CapturedLog &) = delete;
    CLog *Log() { return &log_; }
    std::string Text()
    {
        std::fflush(file_);
        std::rewind(file_);
        std::string text;
        char chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, file_)) > 0)
            text.append(chunk, n);
        return text;
    }

private:
    std::FILE *file_;
    CLog log_;
};

// Area of a planar convex polygon.
inline float PolygonArea(const CPolygon &polygon)
{
    CVector3 sum;
    for (int i = 1; i + 1 < polygon.GetVertexCount(); ++i)
        sum += (polygon.GetPosition(i) - polygon.GetPosition(0)).Cross(polygon.GetPosition(i + 1) - polygon.GetPosition(0));
    return sum.Length() / 2;
}

inline float BrushArea(const CHammerBrush &brush)
{
    float area = 0;
    for (int f = 0; f < brush.GetFacesCount(); ++f)
        area += PolygonArea(brush.GetFace(f)->polygon);
    return area;
}
