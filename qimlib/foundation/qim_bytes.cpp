/*
 * Byte-level helpers over raw buffers: SwapBytes reverses the bytes inside each of `count`
 * elements in place, ReverseElements reverses the order of whole elements, and HexDigitValue reads
 * one hexadecimal character.
 */
#include "foundation/qim_bytes.h"

#include <algorithm>
#include <cstring>

void SwapBytes(void *data, size_t size, size_t count)
{
    auto *bytes = static_cast<unsigned char *>(data);
    for (size_t i = 0; i < count; ++i)
        std::reverse(bytes + i * size, bytes + (i + 1) * size);
}

void Swap4(void *p) { SwapBytes(p, 4, 1); }
void Swap2(void *p) { SwapBytes(p, 2, 1); }

void ReverseElements(void *data, size_t size, size_t count)
{
    if (count < 2 || size == 0)
        return;
    auto *bytes = static_cast<unsigned char *>(data);
    unsigned char temp[256];
    // Walks inward from both ends, so with an odd count the middle element stays put; count 5
    // swaps 0 with 4 and 1 with 3.
    for (size_t lo = 0, hi = count - 1; lo < hi; ++lo, --hi) {
        unsigned char *a = bytes + lo * size;
        unsigned char *b = bytes + hi * size;
        // Elements of up to 256 bytes go through the stack buffer; larger ones are swapped byte by
        // byte.
        if (size <= sizeof temp) {
            std::memcpy(temp, a, size);
            std::memcpy(a, b, size);
            std::memcpy(b, temp, size);
        } else {
            std::swap_ranges(a, a + size, b);
        }
    }
}

int HexDigitValue(char ch)
{
    if (ch >= '1' && ch <= '9')
        return ch - '0';
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    return 0;
}
