#pragma once
// Key numbering of the engine: virtual-key codes for key messages and PC set-1 scan codes for the
// keyboard state, both derived from SDL's keys.

#include <cstdint>

namespace qim::platform {

// Virtual-key codes the engine names.
namespace vk {
constexpr uint32_t kBack = 0x08, kTab = 0x09, kReturn = 0x0D, kShift = 0x10, kControl = 0x11, kMenu = 0x12;
constexpr uint32_t kPause = 0x13, kCapital = 0x14, kEscape = 0x1B, kSpace = 0x20;
constexpr uint32_t kPrior = 0x21, kNext = 0x22, kEnd = 0x23, kHome = 0x24;
constexpr uint32_t kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28;
constexpr uint32_t kSnapshot = 0x2C, kInsert = 0x2D, kDelete = 0x2E;
constexpr uint32_t kLWin = 0x5B, kRWin = 0x5C, kApps = 0x5D;
constexpr uint32_t kNumpad0 = 0x60, kMultiply = 0x6A, kAdd = 0x6B, kSubtract = 0x6D, kDecimal = 0x6E,
                   kDivide = 0x6F;
constexpr uint32_t kF1 = 0x70, kF9 = 0x78, kF10 = 0x79;
constexpr uint32_t kNumLock = 0x90, kScroll = 0x91;
} // namespace vk

// Virtual-key code of an SDL key (scancode for position, keycode for letters and digits so the
// layout is respected); 0 when the key has none.
uint32_t VirtualKeyFromSdl(int scancode, int keycode);
// PC set-1 scan code (extended keys with 0x80 added) of an SDL scancode; 0 when the key has none.
uint8_t ScanCodeFromSdl(int scancode);
// Fills 256 key bytes, indexed by set-1 scan code, bit 7 set for every pressed key of an SDL
// keyboard state array of `count` entries.
void FillKeyState(const uint8_t *sdlState, int count, uint8_t out[256]);

} // namespace qim::platform
