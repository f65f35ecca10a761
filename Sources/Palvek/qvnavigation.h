// The application's file dialogs: open catalogs, choose a file for its type
// and creator, find a disk, save a catalog, save a text export or a text
// file, and the save-changes question. Calls the Toolbox's Navigation, the
// dialog toolkit's menu and drop brackets, and the catalog opener.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Sources/Palvek/dataMem.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Files.h"
#include "Toolbox/MacTypes.h"
#include "Toolbox/Navigation.h"

// Time of the last rebuild of the mounted-volume list the find-a-disk dialog has seen.
extern uint32_t g_lastVolStackUpdate;

// The listing filters: catalog documents and folders; volumes only.
bool NavDoOpenFileFilterProc(const tb::FSRef& ref, const tb::FSCatalogInfo& info);
bool QVNShowVolumesOnlyFilterProc(const tb::FSRef& ref, const tb::FSCatalogInfo& info);

// Opens each catalog chosen; 0 also on cancel.
OSErr QVNDoOpenFile(bool readOnly);
// A file chosen for its type and creator; `types` lists the types shown (none: any file).
OSErr QVNGetSigsFromFile(const OSType* types, int16_t typeCount, OSType& fileType, OSType& creator);
// Asks for the disk of a catalog item until the user chooses a volume or the
// disk is mounted, which closes the dialog by itself; `volume` is left as it
// was when nothing was chosen.
OSErr QVNDoFindDisk(CatalogWindowInfo* cInfo, int16_t unused, const unsigned char* diskName, uint32_t serial,
                    VolumeHandle itemVolume, uint32_t itemOffset, tb::FSVolumeRefNum& volume);

// What the save-catalog dialog answers.
struct CatalogSaveReply {
    bool validRecord = false;
    bool replacing = false;
    OSType fileType = 0;          // 'CTLG' for the old format, else 'CTL2'
    tb::FSRef folder;
    tb::Str255 name = {0};        // Mac Roman
    std::string fileName;         // the same name as the file system spells it
};
OSErr QVNDoSaveCatalog(const unsigned char* defaultName, CatalogSaveReply& reply, bool& oldFormat);
// The text export's save dialog with its scope popup and options; 1 chosen, 0 not.
int16_t QVNDoSaveExportText(const unsigned char* defaultName, uint8_t exportOptions[6], tb::FSRef& folder,
                            std::string& fileName);
int16_t QVNDoStandardPutFile(const unsigned char* defaultName, const unsigned char* windowTitle, tb::FSRef& folder,
                             std::string& fileName);
// The save-changes question: context 1 closing, 2 quitting; button 1 Save,
// 2 Cancel, 3 Don't Save.
enum : int16_t { kSaveContextClosing = 1, kSaveContextQuitting = 2 };
OSErr QVNAskSaveChanges(const std::string& docName, int16_t context, int16_t& button);
