// Work on the real archives behind catalog entries that lie inside them: the
// check that tells whether an entry can be copied out of (or into) its
// archive, expanding archived items into real folders, and the refusal of
// what no archive kind can have done here (writing into an archive).
// Calls the catalog model, the archive engine, the progress window and the
// alerts.
#pragma once

#include <cstdint>
#include <vector>

#include "Sources/Palvek/dataMem.h"
#include "Toolbox/ArchiveEngine.h"
#include "Toolbox/Files.h"
#include "Sources/Windows/windows.h"

// The real archive file was not found (no alert); the archive's kind cannot
// be written or read.
constexpr OSErr kArchiveFileNotFoundErr = 17509;
constexpr OSErr kArchiveKindRefusedErr = 17510;

// True when the entry may be copied. archiveSpec starts as spec and
// inArchive false; an entry inside an archive sets inArchive and names the
// innermost archive in archiveSpec, and is refused inside a Compact Pro
// archive. With checkItself an archive entry is judged as the archive it
// is: Compact Pro is refused, the kinds that can be opened set inArchive.
bool ACIArchiveCopyCheck(CatalogWindowInfo* info, const DataPtr& spec, const FileDirInfo& record, bool checkItself,
                         bool& inArchive, DataPtr& archiveSpec);

// Items cannot yet be taken out of an archive or put into one: alert 42
// naming the archive, and kArchiveKindRefusedErr.
OSErr ACIRefuseArchiveWork(CatalogWindowInfo* info, const DataPtr& archiveSpec);

// The steps of the stepped operations: start, once per item, the work, and
// the end that releases whatever is left (always called).
enum : int16_t {
    kACIStepStart = 0,
    kACIStepAddItem = 1,
    kACIStepWork = 2,
    kACIStepEnd = 3,
};

// Opens the engine and the archive file (read only unless writable) and
// acquires its root object. On failure everything taken is given back.
OSErr ACIOpenArchiveAndGetRoot(const tb::FSRef& archiveFSSpec, bool writable, tb::ArchiveEngine*& engine,
                               tb::ArchiveRef*& archive, tb::ArchiveObject*& root);
void ACICloseArchiveAndReleaseRoot(tb::ArchiveEngine* engine, tb::ArchiveRef* archive, tb::ArchiveObject* root);

// The child of `directory` that is the entry: its whole name as the file
// system spells it, the exact bytes first, then ignoring case, and of the
// entry's kind (folder or file). Returned acquired; the iterator's error
// (tb::kArchiveNoMoreObjects) when none is.
OSErr ACIFindArchiveObjectInDir(tb::ArchiveObject* directory, CatalogWindowInfo* info, const DataPtr& spec,
                                const FileDirInfo& record, tb::ArchiveObject*& object);
// The object of an entry inside the archive entry archiveSpec, found folder
// by folder down from the root.
OSErr ACIFindArchiveObjectInArchive(CatalogWindowInfo* info, tb::ArchiveObject* root, const DataPtr& archiveSpec,
                                    const DataPtr& itemSpec, const FileDirInfo& itemRecord,
                                    tb::ArchiveObject*& object);

// Expands archived entries into the real folder destinationFSSpec, in steps:
// kACIStepStart, kACIStepAddItem per entry (itemSpec inside archiveSpec, whose
// real file is archiveFSSpec), kACIStepWork, kACIStepEnd. Each failure has
// shown its alert (none for 17501, the user's Stop; none for 17509).
// Items expanded before a failure stay.
OSErr ACIDoCopyFromArchive(CatalogWindowInfo* info, const tb::FSRef& destinationFSSpec, const DataPtr& itemSpec,
                           const DataPtr& archiveSpec, const tb::FSRef& archiveFSSpec, int16_t step);

// Expands entries that lie inside archives (as ACIArchiveCopyCheck tells)
// into the real folder `destination`: each one's innermost archive and its
// real file (GetFSpec) found, then the steps of ACIDoCopyFromArchive. An
// archive that lies inside another archive cannot be opened (alert 34).
// userCanceledErr when the user cancelled the search for a disk.
OSErr ACIExpandArchivedEntries(CatalogWindowInfo* info, WindowRef window, const std::vector<DataPtr>& entries,
                               const tb::FSRef& destination);

// No archive kind can be written here: compressing into an archive, setting
// an archived item's attributes and new folders inside archives answer
// kArchiveKindRefusedErr with alert 42 naming the archive (the compression
// only at its start step; its other steps have nothing to do).
OSErr ACIDoCopyToArchive(CatalogWindowInfo* info, WindowRef window, const DataPtr& targetSpec,
                         const DataPtr& archiveSpec, const DataPtr& sourceSpec, int16_t step);
OSErr ACISetStuffItArchiveItemAttributes(CatalogWindowInfo* info, WindowRef window, const DataPtr& archiveSpec,
                                         const DataPtr& itemSpec, const FileDirInfo& itemRecord,
                                         const unsigned char* newName, const uint32_t* creationDate,
                                         const uint32_t* modificationDate, const uint32_t* fileType,
                                         const uint32_t* fileCreator, const uint8_t* locked,
                                         const uint8_t* invisible, const uint16_t* labelFlags);
OSErr ACICreateNewEmptyFolderInArchive(CatalogWindowInfo* info, const tb::FSRef& archiveFSSpec,
                                       const DataPtr& archiveSpec, const DataPtr& containerSpec,
                                       const FileDirInfo& containerRecord, Str255 name);

// The progress window of archive work: armed by Start (titles from the
// localized keys, the text keyA + first + keyB + second), opened at the
// engine's first notification, stepped on 20,000 steps; the notification
// answers 2 once the user has pressed Stop.
void ACIStartProgressReporting(tb::ArchiveEngine* engine, const char* titleKey, const char* textKeyA,
                               const char* textKeyB, int32_t firstNumber, int32_t secondNumber,
                               const unsigned char* auxText);
void ACIEndProgressReporting(tb::ArchiveEngine* engine);
int ACIProgressNotification(uint32_t kind, void* reserved, tb::ArchiveNotificationContext* context);
constexpr int32_t kACIProgressSteps = 20000;
