/*
 * Maps SDL keys to the engine's virtual-key codes and set-1 scan codes. Letters, digits and
 * function keys are computed from their ranges, and every other key is looked up in one table that
 * holds both codes. FillKeyState turns SDL's whole scancode-indexed state array into the 256 bytes
 * the keyboard device returns.
 */
#include "platform/window/qim_keys.h"

#include <SDL.h>
#include <cstring>

namespace qim::platform {
namespace {

struct KeyEntry {
    SDL_Scancode scancode;
    uint8_t virtualKey;
    uint8_t scanCode;
};

// Several SDL keys share codes here: both Shift keys, both Ctrl keys and both Alt keys give one
// virtual key each, and backslash and the non-US hash give the same pair. Their state bytes
// therefore merge in FillKeyState.
const KeyEntry kKeys[] = {
    {SDL_SCANCODE_ESCAPE, vk::kEscape, 0x01},
    {SDL_SCANCODE_MINUS, 0xBD, 0x0C},
    {SDL_SCANCODE_EQUALS, 0xBB, 0x0D},
    {SDL_SCANCODE_BACKSPACE, vk::kBack, 0x0E},
    {SDL_SCANCODE_TAB, vk::kTab, 0x0F},
    {SDL_SCANCODE_LEFTBRACKET, 0xDB, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD, 0x1B},
    {SDL_SCANCODE_RETURN, vk::kReturn, 0x1C},
    {SDL_SCANCODE_LCTRL, vk::kControl, 0x1D},
    {SDL_SCANCODE_SEMICOLON, 0xBA, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0xDE, 0x28},
    {SDL_SCANCODE_GRAVE, 0xC0, 0x29},
    {SDL_SCANCODE_LSHIFT, vk::kShift, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0xDC, 0x2B},
    {SDL_SCANCODE_NONUSHASH, 0xDC, 0x2B},
    {SDL_SCANCODE_COMMA, 0xBC, 0x33},
    {SDL_SCANCODE_PERIOD, 0xBE, 0x34},
    {SDL_SCANCODE_SLASH, 0xBF, 0x35},
    {SDL_SCANCODE_RSHIFT, vk::kShift, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, vk::kMultiply, 0x37},
    {SDL_SCANCODE_LALT, vk::kMenu, 0x38},
    {SDL_SCANCODE_SPACE, vk::kSpace, 0x39},
    {SDL_SCANCODE_CAPSLOCK, vk::kCapital, 0x3A},
    {SDL_SCANCODE_NUMLOCKCLEAR, vk::kNumLock, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, vk::kScroll, 0x46},
    {SDL_SCANCODE_KP_7, 0x67, 0x47},
    {SDL_SCANCODE_KP_8, 0x68, 0x48},
    {SDL_SCANCODE_KP_9, 0x69, 0x49},
    {SDL_SCANCODE_KP_MINUS, vk::kSubtract, 0x4A},
    {SDL_SCANCODE_KP_4, 0x64, 0x4B},
    {SDL_SCANCODE_KP_5, 0x65, 0x4C},
    {SDL_SCANCODE_KP_6, 0x66, 0x4D},
    {SDL_SCANCODE_KP_PLUS, vk::kAdd, 0x4E},
    {SDL_SCANCODE_KP_1, 0x61, 0x4F},
    {SDL_SCANCODE_KP_2, 0x62, 0x50},
    {SDL_SCANCODE_KP_3, 0x63, 0x51},
    {SDL_SCANCODE_KP_0, vk::kNumpad0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, vk::kDecimal, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0xE2, 0x56},
    {SDL_SCANCODE_F11, 0x7A, 0x57},
    {SDL_SCANCODE_F12, 0x7B, 0x58},
    {SDL_SCANCODE_KP_EQUALS, 0x92, 0x8D},
    {SDL_SCANCODE_KP_ENTER, vk::kReturn, 0x9C},
    {SDL_SCANCODE_RCTRL, vk::kControl, 0x9D},
    {SDL_SCANCODE_KP_DIVIDE, vk::kDivide, 0xB5},
    {SDL_SCANCODE_PRINTSCREEN, vk::kSnapshot, 0xB7},
    {SDL_SCANCODE_RALT, vk::kMenu, 0xB8},
    {SDL_SCANCODE_PAUSE, vk::kPause, 0xC5},
    {SDL_SCANCODE_HOME, vk::kHome, 0xC7},
    {SDL_SCANCODE_UP, vk::kUp, 0xC8},
    {SDL_SCANCODE_PAGEUP, vk::kPrior, 0xC9},
    {SDL_SCANCODE_LEFT, vk::kLeft, 0xCB},
    {SDL_SCANCODE_RIGHT, vk::kRight, 0xCD},
    {SDL_SCANCODE_END, vk::kEnd, 0xCF},
    {SDL_SCANCODE_DOWN, vk::kDown, 0xD0},
    {SDL_SCANCODE_PAGEDOWN, vk::kNext, 0xD1},
    {SDL_SCANCODE_INSERT, vk::kInsert, 0xD2},
    {SDL_SCANCODE_DELETE, vk::kDelete, 0xD3},
    {SDL_SCANCODE_LGUI, vk::kLWin, 0xDB},
    {SDL_SCANCODE_RGUI, vk::kRWin, 0xDC},
    {SDL_SCANCODE_APPLICATION, vk::kApps, 0xDD},
};

// Set-1 codes of the letters A to Z, in alphabetical order.
const uint8_t kLetterScanCodes[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// A linear scan that returns the first entry with the scancode, or null for keys not in the table.
const KeyEntry *Find(int scancode)
{
    for (const KeyEntry &entry : kKeys)
        if (entry.scancode == scancode)
            return &entry;
    return nullptr;
}

} // namespace

uint32_t VirtualKeyFromSdl(int scancode, int keycode)
{
    // The keycode comes first, so letters and digits follow the active layout; the scancode ranges
    // below only apply when the keycode is none of these.
    if (keycode >= SDLK_a && keycode <= SDLK_z)
        return uint32_t('A' + (keycode - SDLK_a));
    if (keycode >= SDLK_0 && keycode <= SDLK_9)
        return uint32_t('0' + (keycode - SDLK_0));
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return uint32_t('A' + (scancode - SDL_SCANCODE_A));
    // SDL orders the digit scancodes 1 to 9 and then 0, so 0 is handled on its own.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return uint32_t('1' + (scancode - SDL_SCANCODE_1));
    if (scancode == SDL_SCANCODE_0)
        return '0';
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10)
        return vk::kF1 + uint32_t(scancode - SDL_SCANCODE_F1);
    // F13 to F24 map to consecutive codes from 0x7C; F11 and F12 are in the table.
    if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24)
        return 0x7C + uint32_t(scancode - SDL_SCANCODE_F13);
    const KeyEntry *entry = Find(scancode);
    return entry ? entry->virtualKey : 0;
}

uint8_t ScanCodeFromSdl(int scancode)
{
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return kLetterScanCodes[scancode - SDL_SCANCODE_A];
    // The range 1..0 covers all ten digit keys in SDL's order, so 1 gives 0x02 and 0 gives 0x0B.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0)
        return uint8_t(0x02 + (scancode - SDL_SCANCODE_1));
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10)
        return uint8_t(0x3B + (scancode - SDL_SCANCODE_F1));
    // Only F13 to F15 get a scan code; F16 to F24 fall through to the table and get 0.
    if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F15)
        return uint8_t(0x64 + (scancode - SDL_SCANCODE_F13));
    const KeyEntry *entry = Find(scancode);
    return entry ? entry->scanCode : 0;
}

void FillKeyState(const uint8_t *sdlState, int count, uint8_t out[256])
{
    // The output is cleared first, so a null state array reports no key pressed.
    std::memset(out, 0, 256);
    if (!sdlState)
        return;
    for (int scancode = 0; scancode < count; ++scancode)
        if (sdlState[scancode]) {
            const uint8_t code = ScanCodeFromSdl(scancode);
            // Code 0 means no scan code, and such keys are left out.
            if (code)
                out[code] = 0x80;
        }
}

} // namespace qim::platform
