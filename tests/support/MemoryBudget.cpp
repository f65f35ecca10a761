/*
 * Swaps the process's memory budget and its two reserve handles for the length of a guard. Each
 * start method frees the reserves before it measures what is in use, so that old reserves do not
 * count in the new budget. The destructor restores the budget first and only then makes the
 * reserves again out of it.
 */
#include "tests/support/MemoryBudget.h"

#include "Sources/Palvek/dataMem.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Memory.h"

namespace qvtest {
namespace {

void ReleaseReserves() {
    tb::DisposeHandle(mainBuffer);
    tb::DisposeHandle(emergencyBuffer);
    mainBuffer = emergencyBuffer = nullptr;
}

}  // namespace

MemoryBudgetGuard::MemoryBudgetGuard()
    : saved_(tb::FreeMem() + tb::MemoryInUse()), hadReserves_(mainBuffer != nullptr) {}

MemoryBudgetGuard::~MemoryBudgetGuard() {
    ReleaseReserves();
    tb::SetMemoryBudget(saved_);
    gMemLow = 0;
    if (hadReserves_) AllocateBuffer();
}

void MemoryBudgetGuard::StartWithFree(int64_t bytes) {
    ReleaseReserves();
    // With 5,000 bytes asked for, the budget is what is in use plus 1,039,000.
    tb::SetMemoryBudget(tb::MemoryInUse() + 1'024'000 + 10'000 + bytes);
    AllocateBuffer();
}

void MemoryBudgetGuard::StartWithBudget(int64_t bytes, bool reserves) {
    ReleaseReserves();
    tb::SetMemoryBudget(tb::MemoryInUse() + bytes);
    if (reserves) AllocateBuffer();
}

void MemoryBudgetGuard::ExhaustFor(CatalogWindowInfo* cInfo) {
    for (VolumeHandle v = cInfo->volumeListHead; v; v = v->nextVolume) {
        MoveVolumeToScratch(cInfo, v);
        MoveExtDataToScratch(cInfo, v);
    }
    StartWithFree(minFreeRAM + 1000);
    tb::SetHandleSize(mainBuffer, 20'000);
    // Comes last: memory given back by the resize above would otherwise count as free.
    tb::SetMemoryBudget(tb::MemoryInUse());
}

}  // namespace qvtest
