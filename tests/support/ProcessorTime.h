// The process's processor time, for benchmarks that print it beside the wall time.
#pragma once

#include <sys/resource.h>

#include <chrono>

namespace qvtest {

// Processor seconds (user and system) and system seconds of the process.
inline void ProcessorSeconds(double& cpu, double& system) {
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    system = double(u.ru_stime.tv_sec) + double(u.ru_stime.tv_usec) / 1e6;
    cpu = system + double(u.ru_utime.tv_sec) + double(u.ru_utime.tv_usec) / 1e6;
}

// Wall and processor seconds of one call of `work`.
struct TimedRun {
    double wall = 0, cpu = 0;
};
template <typename Work>
TimedRun TimeRun(Work&& work) {
    double cpu0, sys0, cpu1, sys1;
    ProcessorSeconds(cpu0, sys0);
    const auto start = std::chrono::steady_clock::now();
    work();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ProcessorSeconds(cpu1, sys1);
    return {wall, cpu1 - cpu0};
}

}  // namespace qvtest
