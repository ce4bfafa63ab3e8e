/*
 * Reports a failed check on stderr and aborts, flushing first because abort need not flush
 * streams.
 */
#include "platform/system/qim_assert.h"

#include <cstdio>
#include <cstdlib>

namespace qim {

void AssertFailed(const char *expression, const char *file, int line)
{
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", expression, file, line);
    std::fflush(stderr);
    std::abort();
}

} // namespace qim
