#pragma once
// CHammerWriter: map file text written from code: entities with their keys, box and wedge brushes
// with texture axes in brackets. Makes the sample maps, test maps and benchmark maps.

#include "foundation/qim_vector.h"

#include <string>

class CHammerWriter {
public:
    // A "mapversion" "220" key opens the world entity.
    void BeginEntity(const std::string &classname);
    void Key(const std::string &key, const std::string &value);
    void EndEntity();

    // A box from `min` to `max` (map units, z up), every face with `texture`.
    void Box(const CVector3 &min, const CVector3 &max, const std::string &texture);
    // The box with its top sloping down from `max.z` at `min.x` to `lowZ` at `max.x`.
    void Wedge(const CVector3 &min, const CVector3 &max, float lowZ, const std::string &texture);

    const std::string &Text() const { return text_; }

private:
    // One face through p1, p2, p3 (outward normal (p1 - p2) x (p3 - p2) in map axes), with the
    // texture axes of its nearest floor or wall.
    void Face(const CVector3 &p1, const CVector3 &p2, const CVector3 &p3, const std::string &texture);

    std::string text_;
};

// A grid of rooms (floor, ceiling, four walls that overlap their neighbours' and a pillar each; every
// third room a ramp) with about `brushes` brushes, textured "floor", "wall" and "pillar".
std::string GenerateHammerRooms(int brushes);
