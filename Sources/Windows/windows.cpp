// Catalog window records: a new catalog's record with its defaults and
// tagged blocks, its column index, and its release.
#include "Sources/Windows/windows.h"

#include <cstring>
#include <new>
#include <random>

#include "Sources/Palvek/dataMem_undo.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/utilities.h"
#include "Toolbox/Endian.h"
#include "Toolbox/Printing.h"

void SetupHeaderPtrs(CatalogWindowInfo* record) {
    for (int k = 0; k < kColumnCount; ++k) record->columnSlotOfKind[k] = -1;
    for (int s = 0; s < kColumnCount; ++s) {
        const ColumnHeader& c = record->columns[s];
        if (c.inUse && c.kind >= 0 && c.kind < kColumnCount) record->columnSlotOfKind[c.kind] = int16_t(s);
    }
}

static int16_t RandomCatalogIDValue() {
    static std::mt19937 sGenerator{std::random_device{}()};
    return int16_t(sGenerator() % 32767);
}

static void SetUpStoredPart(CatalogWindowInfo* r, const tb::Rect& windowBounds) {
    r->signature1 = kCatSignature1;
    r->signature2 = kCatSignature2;
    r->signature3 = kCatSignature3;
    r->signature4 = kCatSignature4;
    r->windowType = catalogType;
    for (int16_t& id : r->catalogID) id = RandomCatalogIDValue();
    r->notUsed30 = 0xFFFFFFFF;
    r->windowBounds = windowBounds;
    r->windowValueA = 46;
    r->windowValueB = 10;
    r->fileFormat = kCurrentFileFormat;
    r->headerTop = gRulerHeight;
    r->listTop = gStatusHeight;
    r->showStatusBar = gShowRuler;
    r->fileSortDescending = gFSortDescending;
    r->volumeSortDescending = gVSortDescending;
    r->fileSortMethod = gFileSortNum;
    r->volumeSortMethod = gVolumeSortNum;
    std::memcpy(r->columns, gDefaultCHeaders, sizeof r->columns);
    std::memcpy(r->columnWidths, defaultHeaderWidth, sizeof r->columnWidths);
    r->viewFlags = 0;
    r->startingSerial = 1;
    SetupHeaderPtrs(r);
}

static void SetUpPrintObjects(CatalogWindowInfo* r) {
    tb::PMBegin();
    if (tb::PMNewPageFormat(r->pageFormat) == tb::kPMNoError) tb::PMDefaultPageFormat(r->pageFormat);
    if (tb::PMNewPrintSettings(r->printSettings) == tb::kPMNoError) {
        tb::PMDefaultPrintSettings(r->printSettings);
        std::memset(r->legacyPrintRecord, 0, sizeof r->legacyPrintRecord);
    }
    tb::PMEnd();
}

static bool PushTaggedBlock(CatalogWindowInfo* r, OSType tag, tb::Handle data) {
    TaggedBlock* block = new (std::nothrow) TaggedBlock;
    if (!block) {
        tb::DisposeHandle(data);
        return false;
    }
    block->tag = tag;
    block->data = data;
    block->next = r->taggedBlocks;
    r->taggedBlocks = block;
    return true;
}

// Pushed in this order, the list reads 'ptst', 'pgft', 'extd', 'cver'.
static void SetUpTaggedBlocks(CatalogWindowInfo* r) {
    tb::Handle version = tb::NewHandleClear(8);
    if (!version) return;
    tb::PutBE32(version->bytes, kCatalogCreatorVersion);
    tb::PutBE32(version->bytes + 4, UGetDateTime());
    if (!PushTaggedBlock(r, kTagCreatorVersion, version)) return;
    tb::Handle table = NewExtDataIDTable();
    if (!table || !PushTaggedBlock(r, kTagExtDataIDs, table)) return;
    tb::Handle flat = nullptr;
    tb::PMFlattenPageFormat(r->pageFormat, flat);
    if (!PushTaggedBlock(r, kTagPageFormat, flat)) return;
    flat = nullptr;
    tb::PMFlattenPrintSettings(r->printSettings, flat);
    PushTaggedBlock(r, kTagPrintSettings, flat);
}

CatalogWindowInfo* NewCatalogWindowRecord(WindowRef window, const tb::Rect& windowBounds) {
    CatalogWindowInfo* r = new (std::nothrow) CatalogWindowInfo;
    if (!r) return nullptr;
    SetUpStoredPart(r, windowBounds);
    // The run-time part starts from the record's own defaults: saved, no
    // volumes, one pane, the default extension ids, a 192-pixel placard.
    r->window = window;
    r->savedState = 1;
    SetUpPrintObjects(r);
    SetUpTaggedBlocks(r);
    AddCatalogToMemoryManager(r);
    return r;
}

void DisposeCatalogWindowRecord(CatalogWindowInfo* record) {
    if (!record) return;
    ForgetCatalogMemory(record);
    DeallocateMem(record);
    for (TaggedBlock* b = record->taggedBlocks; b;) {
        TaggedBlock* next = b->next;
        tb::DisposeHandle(b->data);
        delete b;
        b = next;
    }
    record->taggedBlocks = nullptr;
    tb::DisposeHandle(record->labelList);
    record->labelList = nullptr;
    tb::PMRelease(record->pageFormat);
    tb::PMRelease(record->printSettings);
    // Row caches, the selection and the hierarchy levels are released by
    // their own code before the record goes.
    delete record;
}
