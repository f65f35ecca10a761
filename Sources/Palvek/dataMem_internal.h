// What the dataMem files share among themselves and nobody else calls: the
// assertion on record offsets and the memory-health test of a growth.
#pragma once

#include <cstdint>

#include "Sources/Palvek/dataMem.h"

// Prints file, line and condition, then ends the program: an offset outside a
// volume's item area means a broken link, and reading on would spread the damage.
[[noreturn]] void DataMemAssertFailed(const char* file, int line, const char* condition);
#define DM_ASSERT(cond) ((cond) ? (void)0 : DataMemAssertFailed(__FILE__, __LINE__, #cond))

// A growth in memory stands only while free memory and the main reserve both
// stay at minFreeRAM or more. Before the reserves are first allocated only
// free memory counts.
bool MemoryStaysHealthy();

// Bytes from offset 136 on (the root and the items) that a volume's item area
// holds, wherever it lives.
uint32_t ItemAreaLength(VolumeHandle volume);

// Takes `length` bytes at the end of a scratch file (extending it) and gives
// their position; scratch positions are signed 32-bit, so a file cannot pass 2 GB.
OSErr ReserveAtEndOfScratchFile(tb::FSIORefNum refNum, uint32_t length, int32_t& pos);
// Extends a scratch file to `newEnd`, its disk space reserved before any byte
// moves, so that a full disk fails at once (-34) and leaves the file as it was.
OSErr ExtendScratchFile(tb::FSIORefNum refNum, uint64_t newEnd);

// Creates a file in the private scratch folder under the localized name
// format of `nameKey` with the next running number (made, never found: a
// taken name moves on to the next number) and opens it for reading and writing.
OSErr CreateScratchFile(const char* nameKey, tb::FSRef& fileRef, tb::FSIORefNum& refNum);
// Closes the fork (its error is returned first), then deletes the file; both
// are cleared.
OSErr DeleteScratchFile(tb::FSRef& fileRef, tb::FSIORefNum& refNum);
