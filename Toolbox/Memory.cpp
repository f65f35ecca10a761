// The byte budget and the relocatable blocks taken from it. The budget is
// MemAvailable when first used, or QUORVANE_MEMORY_BUDGET; the accounting is
// exact so that running out of memory is a state tests can reach at will.
#include "Toolbox/Memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tb {
namespace {

constexpr int64_t kFallbackBudget = int64_t(1) << 30;  // when /proc says nothing

bool sBudgetKnown = false;
int64_t sBudget = 0;
int64_t sInUse = 0;
OSErr sMemError = noErr;
uint64_t sAllocations = 0;

// MemAvailable of /proc/meminfo in bytes, or 0 when it cannot be read.
int64_t ReadMemAvailable() {
    FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f) return 0;
    char line[256];
    long long kb = 0;
    while (std::fgets(line, sizeof line, f)) {
        if (std::sscanf(line, "MemAvailable: %lld kB", &kb) == 1) break;
        kb = 0;
    }
    std::fclose(f);
    return kb > 0 ? int64_t(kb) * 1024 : 0;
}

// The value of QUORVANE_MEMORY_BUDGET in bytes, or -1 when unset or unreadable.
int64_t ReadBudgetOverride() {
    const char* s = std::getenv("QUORVANE_MEMORY_BUDGET");
    if (!s || !*s) return -1;
    char* end = nullptr;
    long long v = std::strtoll(s, &end, 10);
    if (*end != '\0' || v < 0) return -1;
    return v;
}

int64_t Budget() {
    if (!sBudgetKnown) {
        sBudget = ReadBudgetOverride();
        if (sBudget < 0) sBudget = ReadMemAvailable();
        if (sBudget <= 0) sBudget = kFallbackBudget;
        sBudgetKnown = true;
    }
    return sBudget;
}

bool BudgetAllows(size_t more) { return more <= size_t(FreeMem()); }

}  // namespace

Handle NewHandleClear(size_t size) {
    if (!BudgetAllows(size)) {
        sMemError = memFullErr;
        return nullptr;
    }
    // At least one byte, so that bytes is never null for an empty block.
    auto* bytes = static_cast<uint8_t*>(std::calloc(size ? size : 1, 1));
    Handle h = bytes ? new (std::nothrow) Block : nullptr;
    if (!h) {
        std::free(bytes);
        sMemError = memFullErr;
        return nullptr;
    }
    h->bytes = bytes;
    h->size = size;
    sInUse += int64_t(size);
    ++sAllocations;
    sMemError = noErr;
    return h;
}

OSErr SetHandleSize(Handle h, size_t newSize) {
    if (!h) return sMemError = nilHandleErr;
    if (newSize > h->size && !BudgetAllows(newSize - h->size)) return sMemError = memFullErr;
    auto* bytes = static_cast<uint8_t*>(std::realloc(h->bytes, newSize ? newSize : 1));
    if (!bytes) {
        if (newSize > h->size) return sMemError = memFullErr;
        bytes = h->bytes;  // a block that cannot shrink in place keeps its storage
    }
    if (newSize > h->size) {
        std::memset(bytes + h->size, 0, newSize - h->size);
        ++sAllocations;
    }
    sInUse += int64_t(newSize) - int64_t(h->size);
    h->bytes = bytes;
    h->size = newSize;
    return sMemError = noErr;
}

void DisposeHandle(Handle h) {
    if (!h) return;
    sInUse -= int64_t(h->size);
    std::free(h->bytes);
    delete h;
}

OSErr MemError() { return sMemError; }

int64_t FreeMem() {
    int64_t free = Budget() - sInUse;
    return free > 0 ? free : 0;
}

int64_t MemoryInUse() { return sInUse; }

uint64_t AllocationCount() { return sAllocations; }

void CountMemoryInUse(int64_t bytes) { sInUse += bytes; }

void SetMemoryBudget(int64_t bytes) {
    sBudget = bytes > 0 ? bytes : 0;
    sBudgetKnown = true;
}

}  // namespace tb
