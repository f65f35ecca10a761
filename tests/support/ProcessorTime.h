// The process's processor time, for benchmarks that print it beside the wall time.
#pragma once

#include <sys/resource.h>

namespace qvtest {

// Processor seconds (user and system) and system seconds of the process.
inline void ProcessorSeconds(double& cpu, double& system) {
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    system = double(u.ru_stime.tv_sec) + double(u.ru_stime.tv_usec) / 1e6;
    cpu = system + double(u.ru_utime.tv_sec) + double(u.ru_utime.tv_usec) / 1e6;
}

}  // namespace qvtest
