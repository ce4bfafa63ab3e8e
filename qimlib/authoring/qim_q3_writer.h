#pragma once
// WriteQ3Bsp: a compiled Quake 3 level written from its lump records, in the layout the reader
// takes. Makes the sample level, the test levels and the reader's fuzz seeds.

#include "importers/quake3/qim_q3_file.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// "IBSP", version 46, the lump directory, then the lumps 0 to 16 in order, each on a 4-byte
// boundary. The models, effects and light-volume lumps are written empty; a level without
// visibility data gets an empty visibility lump.
std::vector<uint8_t> WriteQ3Bsp(const CQ3BspLumps &level);

// Offset of lump `lump`'s directory entry (its offset; its length follows).
constexpr size_t Q3BspLumpEntry(int lump) { return 8 + 8 * size_t(lump); }
