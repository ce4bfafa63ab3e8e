/*
 * Builds map-file text in one growing string. BeginEntity and EndEntity bracket an entity's keys
 * and brushes. Box and Wedge each write a brace-enclosed brush of six faces through Face, which
 * prints three points, the texture name, two texture axes and fixed trailing fields. Nothing
 * checks nesting: callers must open an entity before adding brushes and close it afterwards.
 * GenerateHammerRooms uses this to lay out a grid of rooms.
 */
#include "authoring/qim_hammer_writer.h"

#include "importers/hammer/qim_hammer_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Nine significant digits let a float read back exactly; for example, 0.1f prints as 0.100000001.
std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(value));
    return text;
}

std::string Point(const CVector3 &p) { return "( " + Number(p.x) + " " + Number(p.y) + " " + Number(p.z) + " )"; }

// The axis gets a zero offset as its fourth number.
std::string Axis(const CVector3 &a) { return "[ " + Number(a.x) + " " + Number(a.y) + " " + Number(a.z) + " 0 ]"; }

} // namespace

void CHammerWriter::BeginEntity(const std::string &classname)
{
    text_ += "{\n";
    Key("classname", classname);
    if (classname == "worldspawn")
        Key("mapversion", "220");
}

void CHammerWriter::Key(const std::string &key, const std::string &value)
{
    text_ += "\"" + key + "\" \"" + value + "\"\n";
}

void CHammerWriter::EndEntity() { text_ += "}\n"; }

void CHammerWriter::Face(const CVector3 &p1, const CVector3 &p2, const CVector3 &p3, const std::string &texture)
{
    CVector3 u, v;
    StandardHammerAxes((p1 - p2).Cross(p3 - p2).Normalized(), 0, u, v);
    text_ += Point(p1) + " " + Point(p2) + " " + Point(p3) + " " + texture + " " + Axis(u) + " " + Axis(v) + " 0 1 1\n";
}

void CHammerWriter::Box(const CVector3 &min, const CVector3 &max, const std::string &texture)
{
    // Worked case for the first side: points min+dz, min, min+dy give dz x dy = (0,0,h) x (0,w,0)
    // = (-hw,0,0), so the normal points out of the min-x face.
    const CVector3 dx(max.x - min.x, 0, 0), dy(0, max.y - min.y, 0), dz(0, 0, max.z - min.z);
    // Each face from a corner on it along two edges whose cross product points out.
    struct Side {
        CVector3 corner, a, b;
    };
    const Side sides[6] = {
        {min, dz, dy},
        {CVector3(max.x, min.y, min.z), dy, dz},
        {min, dx, dz},
        {CVector3(min.x, max.y, min.z), dz, dx},
        {min, dy, dx},
        {CVector3(min.x, min.y, max.z), dx, dy},
    };
    text_ += "{\n";
    for (const Side &side : sides)
        Face(side.corner + side.a, side.corner, side.corner + side.b, texture);
    text_ += "}\n";
}

void CHammerWriter::Wedge(const CVector3 &min, const CVector3 &max, float lowZ, const std::string &texture)
{
    const CVector3 dx(max.x - min.x, 0, 0), dy(0, max.y - min.y, 0), dz(0, 0, max.z - min.z);
    const CVector3 top(min.x, min.y, max.z);
    text_ += "{\n";
    Face(min + dz, min, min + dy, texture);
    Face(CVector3(max.x, min.y, min.z) + dy, CVector3(max.x, min.y, min.z), CVector3(max.x, min.y, min.z) + dz,
         texture);
    Face(min + dx, min, min + dz, texture);
    Face(CVector3(min.x, max.y, min.z) + dz, CVector3(min.x, max.y, min.z), CVector3(min.x, max.y, min.z) + dx,
         texture);
    Face(min + dy, min, min + dx, texture);
    // Top face through (max.x, min.y, lowZ), (min.x, min.y, max.z) and that point plus dy. With W
    // = 80, D = 80 and lowZ - max.z = -40, the normal is (3200, 0, 6400), which points up and
    // tilts toward +x.
    Face(top + CVector3(max.x - min.x, 0, lowZ - max.z), top, top + dy, texture);
    text_ += "}\n";
}

std::string GenerateHammerRooms(int brushes)
{
    // Each room holds at least seven brushes. For example, 100 brushes gives ceil(sqrt(14.3)) = 4
    // rooms per row, filled along x. If `brushes` is zero or less, the loop writes no room.
    const int side = std::max(1, int(std::ceil(std::sqrt(double(brushes) / 7.0))));
    CHammerWriter writer;
    writer.BeginEntity("worldspawn");
    int written = 0;
    for (int room = 0; written < brushes; ++room) {
        const float x = float(room % side) * 256, y = float(room / side) * 256;
        auto add = [&](const CVector3 &min, const CVector3 &max, const char *texture) {
            // Every add checks the count, so exactly `brushes` brushes are written even partway
            // through a room.
            if (written < brushes) {
                writer.Box(min, max, texture);
                ++written;
            }
        };
        add({x, y, -16}, {x + 256, y + 256, 0}, "floor");
        add({x, y, 128}, {x + 256, y + 256, 144}, "floor");
        // Walls run past the corners into the crossing walls; a neighbour's wall is the same brush.
        add({x - 8, y - 8, 0}, {x + 8, y + 264, 128}, "wall");
        add({x + 248, y - 8, 0}, {x + 264, y + 264, 128}, "wall");
        add({x - 8, y - 8, 0}, {x + 264, y + 8, 128}, "wall");
        add({x - 8, y + 248, 0}, {x + 264, y + 264, 128}, "wall");
        add({x + 112, y + 112, 0}, {x + 144, y + 144, 128}, "pillar");
        // Every third room gets a ramp from height 48 at its low-x end down to 8.
        if (room % 3 == 0 && written < brushes) {
            writer.Wedge({x + 24, y + 24, 0}, {x + 104, y + 104, 48}, 8, "pillar");
            ++written;
        }
    }
    writer.EndEntity();
    return writer.Text();
}
