#pragma once
// Debug-time checks for programming errors (bad index, null argument). Compiled out in release builds.

namespace qim {
[[noreturn]] void AssertFailed(const char *expression, const char *file, int line);
}

#if defined(QIM_DEBUG_ASSERTS)
#define QIM_ASSERT(cond) ((cond) ? (void)0 : ::qim::AssertFailed(#cond, __FILE__, __LINE__))
#else
#define QIM_ASSERT(cond) ((void)0)
#endif
