#pragma once
// The binary sprite file: frames (named, with texture layers) and events (named frame sequences).

#include "foundation/qim_string.h"

#include <cstdio>

class CSprite;
class CWorldBase;

// An empty sprite filled from the file at `path`; a file that does not open leaves it empty, and a
// truncated or inconsistent one keeps what was read before the fault.
CSprite *LoadSpriteFile(CWorldBase *world, const CString &path);
// Reads a sprite file's records into `sprite` (which should be empty). False when the file ended
// early or held a layer that could not be read; what was read stays in the sprite.
bool ReadSpriteFile(CSprite &sprite, std::FILE *file);
// Writes the sprite in the same layout. The pixels are stored so that reading gives them back
// unchanged (texture records lose one step of alpha as they are read).
bool SaveSpriteFile(CSprite &sprite, const CString &path);
