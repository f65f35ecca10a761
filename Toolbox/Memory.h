// Relocatable blocks and the free-memory measure. Every large block of the
// catalog is taken from one byte budget, so that "memory is short" is a
// deterministic state the memory manager can test and tests can provoke.
// Budget: MemAvailable at start; QUORVANE_MEMORY_BUDGET (bytes) overrides.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Toolbox/MacTypes.h"

namespace tb {

// A resizable block addressed by a stable reference: the Handle never changes
// while the bytes it holds may move when the block is resized.
struct Block {
    uint8_t* bytes = nullptr;
    size_t size = 0;
};
using Handle = Block*;

// A zero-filled block, or nullptr (MemError() = memFullErr) when the budget
// cannot give `size` bytes.
Handle NewHandleClear(size_t size);
// Resizes keeping the contents (new bytes are zero); memFullErr leaves it as it was.
OSErr SetHandleSize(Handle h, size_t newSize);
inline size_t GetHandleSize(Handle h) { return h ? h->size : 0; }
void DisposeHandle(Handle h);
// Result of the last NewHandleClear or SetHandleSize.
OSErr MemError();

// Bytes still free in the budget.
int64_t FreeMem();
// Bytes currently taken from the budget.
int64_t MemoryInUse();
// Counts the blocks made and grown so far: while it stands still, no block
// has taken more memory.
uint64_t AllocationCount();
// Memory the catalog keeps in many small records rather than in blocks (the
// selection's entries) counts in the budget too: `bytes` more in use, or
// fewer when negative. It is no block made or grown for AllocationCount.
void CountMemoryInUse(int64_t bytes);
// Replaces the budget's size (tests make it small to reach the low-memory paths).
void SetMemoryBudget(int64_t bytes);

}  // namespace tb
