// Runs a test under a small memory budget: start-up's reserves are made
// again out of it, or none at all, and the budget and the reserves as they
// were (made when the application had been started in this process, none
// otherwise) are put back afterwards. A test that sets a small budget by hand
// would find whatever reserves an earlier test of the process left, and the
// allocator would draw on them instead of running out.
#pragma once

#include <cstdint>

struct CatalogWindowInfo;

namespace qvtest {

class MemoryBudgetGuard {
public:
    MemoryBudgetGuard();
    ~MemoryBudgetGuard();
    MemoryBudgetGuard(const MemoryBudgetGuard&) = delete;
    MemoryBudgetGuard& operator=(const MemoryBudgetGuard&) = delete;
    // The reserves and `bytes` more are free beside what is in use now.
    void StartWithFree(int64_t bytes);
    // A budget of `bytes` beside what is in use now, the reserves made out of
    // it or, as the command-line tools run, none made at all.
    void StartWithBudget(int64_t bytes, bool reserves);
    // Spills the catalog's disks, then leaves nothing free that a spill or
    // a smaller reserve could give back: every growth fails.
    void ExhaustFor(CatalogWindowInfo* cInfo);

private:
    int64_t saved_;
    bool hadReserves_;
};

}  // namespace qvtest
