#pragma once
// Timing and the printed table the peer comparisons share: measure, ours, peer, ratio.

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

namespace peers {

// CPU milliseconds the process spent so far. Loads are timed in CPU time: the machines these run on
// are shared, and waiting for a core is no part of a reader's cost.
inline double CpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1.0e6;
}

// CPU milliseconds of one call; `load` returns a count (0 means a failed load).
inline double TimeOnce(const std::function<size_t()> &load, size_t &check)
{
    const double start = CpuMs();
    check = load();
    return CpuMs() - start;
}

inline double MedianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Median milliseconds of `runs` calls.
inline double Median(int runs, const std::function<size_t()> &load, size_t &check)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(TimeOnce(load, check));
    return MedianOf(times);
}

// Alternates ours and the peer so that both meet the same machine load; medians of each.
inline std::pair<double, double> Compare(int runs, const std::function<size_t()> &ours,
                                         const std::function<size_t()> &peer, size_t &peerCount)
{
    std::vector<double> a, b;
    size_t ignored = 0;
    for (int i = 0; i < runs; ++i) {
        a.push_back(TimeOnce(ours, ignored));
        b.push_back(TimeOnce(peer, peerCount));
    }
    return {MedianOf(a), MedianOf(b)};
}

inline void Header() { std::printf("%-38s %10s %10s %7s  %s\n", "measure", "ours", "peer", "ratio", "peer"); }

inline void Row(const char *measure, double ours, const char *peer, double theirs)
{
    std::printf("%-38s %10.1f %10.1f %7.2f  %s\n", measure, ours, theirs, ours / theirs, peer);
}

inline void Skip(const char *measure, const char *peer)
{
    std::printf("%-38s %10s %10s %7s  %s not installed: skipped\n", measure, "-", "-", "-", peer);
}

} // namespace peers
