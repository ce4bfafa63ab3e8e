#pragma once
// InternText: one shared copy of each distinct text, for names that repeat throughout scripts.

#include "foundation/qim_string.h"

#include <cstddef>

// The pool's copy of `text`, valid for the rest of the process (the pool is never torn down, so
// even an object released by a static destructor at exit may still point at it).
const CString *InternText(const CString &text);
// The same for the first `length` characters of `text`, without building a string when the text
// was seen recently.
const CString *InternText(const char *text, size_t length);
// The same for a text that has at least eight readable bytes from its start, whatever its length
// (a reader's own buffer with room after its end): a short name is read in one piece.
const CString *InternPaddedText(const char *text, size_t length);
