// Runs a test under a small memory budget: start-up's reserves are made
// again out of it, and the budget and reserves are put back afterwards.
#pragma once

#include <cstdint>

namespace qvtest {

class MemoryBudgetGuard {
public:
    MemoryBudgetGuard();
    ~MemoryBudgetGuard();
    MemoryBudgetGuard(const MemoryBudgetGuard&) = delete;
    MemoryBudgetGuard& operator=(const MemoryBudgetGuard&) = delete;
    // The reserves and `bytes` more are free beside what is in use now.
    void StartWithFree(int64_t bytes);

private:
    int64_t saved_;
};

}  // namespace qvtest
