#pragma once
// The entities of a Quake 3 level (the text of its entity lump) and the start position they give.

#include "foundation/qim_vector.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

struct CQ3BspEntity {
    std::vector<std::pair<std::string, std::string>> keys;
    // The first value of `key` (as stored, compared exactly); null when the entity has none.
    const std::string *Find(const std::string &key) const;
};

// The blocks '{ "key" "value" ... }' of the text, in order. Reading stops at the first thing that
// is no such block (a quote left open, a brace inside a block, a key without its value); what was
// read whole until then is kept.
std::vector<CQ3BspEntity> ParseQ3Entities(const std::string &text);

// Where a player's eye is above the origin of a start entity, in file units.
constexpr float kQ3EyeHeight = 26.0f;

// Where a player starts, in the engine's axes: the eye above the origin of the first
// "info_player_deathmatch" (or else "info_player_start") entity, and the rotation (pitch, yaw,
// roll in radians) that looks the way its "angle" (or the yaw of "angles") points, in degrees
// counter-clockwise from the file's +x seen from above. False when no such entity has a whole,
// finite origin.
bool FindQ3Start(const std::vector<CQ3BspEntity> &entities, CVector3 &position, CVector3 &rotation);
