#pragma once
// The clock the benchmarks time themselves by.
#include <ctime>

namespace vl2bench {

// CPU time of this thread: the machine is shared, wall time would count others' work.
inline double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace vl2bench
