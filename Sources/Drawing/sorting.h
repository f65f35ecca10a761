// Display order and sorting: the walkers that step through a catalog window's
// lines, the storage-order walk, the lazy per-container sort, every file and
// volume comparator, the choice of sort methods and the generic heapsort.
#pragma once

#include <cstdint>

#include "Sources/Palvek/dataMem.h"

struct CatalogWindowInfo;

// FileSortMethod: the window's fileSortMethod; 15 and 16 only set the direction.
enum FileSortMethod : int16_t {
    kFileSortName = 1,
    kFileSortSize,
    kFileSortKind,
    kFileSortType,
    kFileSortCreator,
    kFileSortCreated,
    kFileSortModified,
    kFileSortItems,
    kFileSortLocked,
    kFileSortPath,
    kFileSortLabel,
    kFileSortItemNotes,
    kFileSortVersion,
    kFileSortComment,
    kFileSortAscending,
    kFileSortDescending,
};

// VolumeSortMethod: the window's volumeSortMethod; 16 and 17 only set the direction.
enum VolumeSortMethod : int16_t {
    kVolumeSortName = 1,
    kVolumeSortSerial,
    kVolumeSortSize,
    kVolumeSortCreated,
    kVolumeSortModified,
    kVolumeSortFree,
    kVolumeSortScanDate,
    kVolumeSortItems,
    kVolumeSortKind,
    kVolumeSortLocked,
    kVolumeSortPath,
    kVolumeSortLabel,
    kVolumeSortDiskLabel,
    kVolumeSortItemNotes,
    kVolumeSortComment,
    kVolumeSortAscending,
    kVolumeSortDescending,
};

// Walkers of display order. On a false result the outputs are undefined; the
// out reference may be the caller's own variable.
bool GetFirstEntry(CatalogWindowInfo* cInfo, DataPtr& outRef, FileDirInfo& outRecord);
bool GetNextEntry(CatalogWindowInfo* cInfo, DataPtr ref, bool descend, DataPtr& outRef, FileDirInfo& outRecord);
bool GetPrevEntry(CatalogWindowInfo* cInfo, DataPtr ref, DataPtr& outRef, FileDirInfo& outRecord);
bool GetLastEntry(CatalogWindowInfo* cInfo, DataPtr& outRef, FileDirInfo& outRecord);

// The next record in storage order, whatever is open or hidden; at the end
// the reference's offset becomes 0.
void GetNextUnsortedItem(CatalogWindowInfo* cInfo, DataPtr& ref, FileDirInfo& record);

// The sort key of the window's current file order: distinct for every method
// and direction, never kNeverSorted.
int16_t CurrentSortKey(const CatalogWindowInfo* cInfo);

// Brings an open container's chain, and those of the open containers below
// it, into the window's order when their keys are stale; `record` receives
// the stored state.
void SortDirectory(CatalogWindowInfo* cInfo, const DataPtr& container, FileDirInfo& record);
// SortDirectory over everything the window shows.
void SortEntireList(CatalogWindowInfo* cInfo);

// File comparators: -1 when A comes before B in the window's current order.
int16_t FNameComp(CatalogWindowInfo* cInfo, const DataPtr& a, const FileDirInfo& itemA, const DataPtr& b,
                  const FileDirInfo& itemB);
int16_t FSizeComp(CatalogWindowInfo*, const DataPtr&, const FileDirInfo&, const DataPtr&, const FileDirInfo&);
int16_t FKindComp(CatalogWindowInfo*, const DataPtr&, const FileDirInfo&, const DataPtr&, const FileDirInfo&);
int16_t FTypeComp(CatalogWindowInfo*, const DataPtr&, const FileDirInfo&, const DataPtr&, const FileDirInfo&);
int16_t FCreatorComp(CatalogWindowInfo*, const DataPtr&, const FileDirInfo&, const DataPtr&, const FileDirInfo&);
int16_t FCrDateComp(CatalogWindowInfo*, const DataPtr&, const FileDirInfo&, const DataPtr&, const FileDirInfo&);
int16_t FMdDateComp(CatalogWindowInfo*, const DataPtr&, const FileDirInfo&, const DataPtr&, const FileDirInfo&);
int16_t FItemsComp(CatalogWindowInfo*, const DataPtr&, const FileDirInfo&, const DataPtr&, const FileDirInfo&);
int16_t FLockedComp(CatalogWindowInfo*, const DataPtr&, const FileDirInfo&, const DataPtr&, const FileDirInfo&);
int16_t FPathComp(CatalogWindowInfo*, const DataPtr&, const FileDirInfo&, const DataPtr&, const FileDirInfo&);
int16_t FFinderLabelComp(CatalogWindowInfo*, const DataPtr&, const FileDirInfo&, const DataPtr&,
                         const FileDirInfo&);
int16_t FItemNotesComp(CatalogWindowInfo*, const DataPtr&, const FileDirInfo&, const DataPtr&, const FileDirInfo&);
int16_t FVersionComp(CatalogWindowInfo*, const DataPtr&, const FileDirInfo&, const DataPtr&, const FileDirInfo&);
int16_t FCommentComp(CatalogWindowInfo*, const DataPtr&, const FileDirInfo&, const DataPtr&, const FileDirInfo&);

// Volume comparators; a missing volume B compares after every volume.
int16_t VNameComp(CatalogWindowInfo* cInfo, VolumeHandle a, VolumeHandle b);
int16_t VSerialComp(CatalogWindowInfo*, VolumeHandle, VolumeHandle);
int16_t VSizeComp(CatalogWindowInfo*, VolumeHandle, VolumeHandle);
int16_t VCrDateComp(CatalogWindowInfo*, VolumeHandle, VolumeHandle);
int16_t VMdDateComp(CatalogWindowInfo*, VolumeHandle, VolumeHandle);
int16_t VFreeComp(CatalogWindowInfo*, VolumeHandle, VolumeHandle);
int16_t VScanDateComp(CatalogWindowInfo*, VolumeHandle, VolumeHandle);
int16_t VItemsComp(CatalogWindowInfo*, VolumeHandle, VolumeHandle);
int16_t VKindComp(CatalogWindowInfo*, VolumeHandle, VolumeHandle);
int16_t VLockedComp(CatalogWindowInfo*, VolumeHandle, VolumeHandle);
int16_t VPathComp(CatalogWindowInfo*, VolumeHandle, VolumeHandle);
int16_t VFinderLabelComp(CatalogWindowInfo*, VolumeHandle, VolumeHandle);
int16_t VDiskLabelComp(CatalogWindowInfo*, VolumeHandle, VolumeHandle);
int16_t VItemNotesComp(CatalogWindowInfo*, VolumeHandle, VolumeHandle);
int16_t VCommentComp(CatalogWindowInfo*, VolumeHandle, VolumeHandle);

// Chooses the window's methods (-1 leaves a side unchanged); with `resort`
// what the window shows is sorted again.
void SetSortingMethod(CatalogWindowInfo* cInfo, int16_t fileCode, int16_t volumeCode, bool resort);
// Re-sorts the chain that holds an item whose sort data changed.
void ForceContainerResort(CatalogWindowInfo* cInfo, const DataPtr& item, const FileDirInfo& record);
// Re-sorts the window's volume list (stable).
void SortVolumeList(CatalogWindowInfo* cInfo);

// Heapsort of `count` records of `size` bytes, ascending by `compare`. A stop
// (longOperationAborted) ends it at once, leaving a permutation of the input.
using SQSortCompare = int32_t (*)(const void* a, const void* b);
void SQSort(void* base, int32_t count, int32_t size, SQSortCompare compare);
