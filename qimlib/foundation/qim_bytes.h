#pragma once
// Byte-order helpers for the readers of big-endian files.

#include <cstddef>

void SwapBytes(void *data, size_t size, size_t count);
void Swap4(void *p);
void Swap2(void *p);
void ReverseElements(void *data, size_t size, size_t count);
// "1".."9" -> 1..9, "A".."F"/"a".."f" -> 10..15, anything else (also "0") -> 0.
int HexDigitValue(char ch);
