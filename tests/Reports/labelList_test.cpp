// The label list through the running program: adding selected disks,
// removing report rows, label numbers, templates for selected disks, saving
// and memory that gives the list no room.
#include "Sources/Reports/labelList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Sources/Interface/selection.h"
#include "Sources/Palvek/dataMem.h"
#include "Sources/Labels/labelFiles.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Palvek/utilities_files.h"
#include "Sources/Palvek/utilities_folderMenus.h"
#include "Sources/Palvek/utilities_scroll.h"
#include "Sources/Reports/reportSelection.h"
#include "Toolbox/Menus.h"
#include "Toolbox/Text.h"
#include "tests/support/DocumentFiles.h"
#include "tests/support/LabelItems.h"
#include "tests/support/MemoryBudget.h"
#include "tests/support/ReportWindow.h"

using namespace qvtest;

namespace {

// Opens a catalog of four disks and selects or lists them by walking the volume list. The tests
// compare disk names where order matters, and reach the label list mostly through menu commands.
class LabelList : public ReportWindowTest {
protected:
    // The disks are given in neither name nor number order, so a report in order shows that its
    // rows were sorted.
    WindowRef OpenFourDisks() {
        return OpenDisks({Disk("Delta", 4, {File("a", 1)}), Disk("Bravo", 2, {File("b", 2)}), Disk("Alpha", 1, {}),
                          Disk("Charlie", 3, {})},
                         "four.qvc");
    }
    static std::vector<VolumeHandle> Disks(WindowRef w) {
        std::vector<VolumeHandle> v;
        for (VolumeHandle d = Catalog(w)->volumeListHead; d; d = d->nextVolume) v.push_back(d);
        return v;
    }
    static VolumeHandle Named(WindowRef w, const std::string& name) {
        for (VolumeHandle v : Disks(w))
            if (ItemName(Catalog(w), DataPtr{v, kRootOffset}) == name) return v;
        return nullptr;
    }
    static void SelectDisks(WindowRef w, const std::vector<VolumeHandle>& disks) {
        CatalogWindowInfo* c = Catalog(w);
        // Counts chosen and passed-over disks alike: choosing the first and third disks hands
        // AddASelection 0 and 2. Selections are made in volume order, whatever the order of the
        // vector.
        int n = 0;
        for (VolumeHandle v = c->volumeListHead; v; v = v->nextVolume, ++n)
            for (VolumeHandle d : disks) {
                if (d != v) continue;
                const DataPtr root{v, kRootOffset};
                FileDirInfo record;
                GetFileData(root, record, c->scratchRefNum);
                AddASelection(c, w, root, record, n, true, 0, false);
            }
    }
    static std::vector<std::string> ListNames(WindowRef w) {
        CatalogWindowInfo* c = Catalog(w);
        std::vector<std::string> names;
        // The block holds a plain array of ReportItem. An empty list has no block at all; its
        // count is 0 then, so the loop does not touch the null pointer.
        const auto* entries = c->labelList ? reinterpret_cast<const ReportItem*>(c->labelList->bytes) : nullptr;
        for (uint32_t i = 0; i < c->labelListCount; ++i) names.push_back(ItemName(c, entries[i].spec));
        return names;
    }
};

}  // namespace

TEST_F(LabelList, AddingSelectedDisksSkipsListedOnesAndKeepsTheReportInOrder) {
    WindowRef catalog = OpenFourDisks();
    WindowRef report = OpenLabelReport(catalog, {Named(catalog, "Charlie")});
    ASSERT_NE(report, nullptr);
    CatalogWindowInfo* c = Catalog(catalog);
    // Marks the document as saved, so the zero savedState checked below must come from what
    // follows.
    USetFileSavedState(c, catalog, true);
    // The same Labels command adds disks from a catalog but takes rows off from a report, so the
    // catalog has to be in front before the menu choice.
    USelectWindow(catalog);
    RunLoopUntilIdle();
    SelectDisks(catalog, Disks(catalog));
    ChooseMenu(kLabelsMenuID, 6);
    EXPECT_EQ(c->labelListCount, 4u);  // Charlie was listed already
    EXPECT_EQ(RowNames(report), (std::vector<std::string>{"Alpha", "Bravo", "Charlie", "Delta"}));
    EXPECT_EQ(Report(report)->itemCount, 4);
    // Report and catalog share one block: when the list grows and its block is replaced, the
    // report must be given the new pointer too.
    EXPECT_EQ(Report(report)->reportItems, c->labelList);
    for (VolumeHandle v : Disks(catalog)) EXPECT_TRUE(v->volumeFlags & kOnLabelListFlag);
    EXPECT_EQ(c->savedState, 0);
    EXPECT_EQ(c->labelTotal, 4u);
}

TEST_F(LabelList, RemovingRowsTakesTheirDisksOffAndEmptiesTheReport) {
    WindowRef catalog = OpenFourDisks();
    WindowRef report = OpenLabelReport(catalog, Disks(catalog));
    ASSERT_NE(report, nullptr);
    ReportWindowInfo* r = Report(report);
    ASSERT_EQ(RowNames(report), (std::vector<std::string>{"Alpha", "Bravo", "Charlie", "Delta"}));
    // Two neighbours: the second moves into the first's place and goes too.
    RSetRowSelected(r, 1, true);
    RSetRowSelected(r, 2, true);
    ChooseMenu(kLabelsMenuID, 6);
    EXPECT_EQ(RowNames(report), (std::vector<std::string>{"Alpha", "Delta"}));
    EXPECT_EQ(ListNames(catalog), RowNames(report));
    EXPECT_TRUE(TotalsAreExact(report));
    EXPECT_EQ(r->selectedCount, 0);
    EXPECT_FALSE(Named(catalog, "Bravo")->volumeFlags & kOnLabelListFlag);
    // Clear takes a row off too, and the totals follow.
    RSetRowSelected(r, 0, true);
    RSetRowSelected(r, 1, true);
    // Row 1 is selected and let go again, so Clear takes Alpha alone and leaves Delta.
    RSetRowSelected(r, 1, false);
    ChooseMenu(kEditMenuID, 6);
    EXPECT_EQ(RowNames(report), std::vector<std::string>{"Delta"});
    EXPECT_TRUE(TotalsAreExact(report));
    // The last disk, by Items > Delete, which deletes nothing here: an empty list and report.
    RSetRowSelected(r, 0, true);
    ChooseMenu(kItemsMenuID, 16);
    EXPECT_NE(Named(catalog, "Delta"), nullptr);
    // With the last entry gone the list is a null pointer rather than a block of no entries, and
    // the report, which shares the block, must drop its pointer too.
    EXPECT_EQ(Catalog(catalog)->labelList, nullptr);
    EXPECT_EQ(Catalog(catalog)->labelListCount, 0u);
    EXPECT_EQ(Catalog(catalog)->labelTotal, 0u);
    EXPECT_EQ(r->itemCount, 0);
    EXPECT_EQ(r->reportItems, nullptr);
    EXPECT_EQ(UGetLongScrollBarMaximum(&r->vScrollBar), 1);
    EXPECT_EQ(r->selectedCount, 0);
    EXPECT_EQ(r->selectedSize, 0u);
}

TEST_F(LabelList, LabelNumbersCoverEachDisksCopies) {
    WindowRef catalog = OpenFourDisks();
    const std::vector<VolumeHandle> disks = Disks(catalog);
    // Copies of 0, 2 and 1 make 1 + 2 + 1 = 4 labels, since 0 counts as one. Label 0 is then the
    // first disk's, labels 1 and 2 the second's and label 3 the third's.
    disks[0]->labelCopies = 0;
    disks[1]->labelCopies = 2;
    disks[2]->labelCopies = 1;
    CatalogWindowInfo* c = Catalog(catalog);
    for (int i = 0; i < 3; ++i) {
        const DataPtr root{disks[i], kRootOffset};
        ASSERT_TRUE(LRAddSpecToList(c, &root, nullptr, false));
        disks[i]->volumeFlags |= kOnLabelListFlag;
    }
    EXPECT_EQ(c->labelTotal, 4u);
    struct Case {
        uint32_t label;
        int32_t disk;
    };
    for (const Case& k : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 2}})
        EXPECT_EQ(LabelNumToDiskNum(k.label, HeaderOf(c)), k.disk) << "label " << k.label;
    EXPECT_EQ(disks[0]->labelCopies, 1);  // a disk of no copies prints one label, and says so
}

TEST_F(LabelList, ATemplateGoesToTheSelectedDisks) {
    LabelFolders folders;
    // The templates are just a header of zeros: the test needs their names and file type, not a
    // design.
    folders.Put(folders.templates(), "CD Case", std::vector<uint8_t>(kLabelTemplateHeaderSize, 0),
                kLabelTemplateFileType);
    folders.Put(folders.templates(), "Zip", std::vector<uint8_t>(kLabelTemplateHeaderSize, 0), kLabelTemplateFileType);
    tb::MenuRef menu = tb::GetMenuHandle(kLabelTemplateMenuID);
    tb::FSRef folder;
    ASSERT_EQ(UFindLabelTemplateFolder(false, folder), tb::noErr);
    ULoadLabelTemplateMenu(menu, &folder, 1);
    uint16_t zip = 0;
    // Finds the item by its text, as the order of the menu is not assumed; items count from 1, so
    // 0 means not found.
    for (uint16_t i = 1; i <= tb::CountMenuItems(menu); ++i)
        if (MenuText(kLabelTemplateMenuID, i) == "Zip") zip = i;
    ASSERT_NE(zip, 0);

    WindowRef catalog = OpenFourDisks();
    CatalogWindowInfo* c = Catalog(catalog);
    VolumeHandle bravo = Named(catalog, "Bravo"), delta = Named(catalog, "Delta");
    static const unsigned char kZip[] = {3, 'Z', 'i', 'p'};
    // Bravo already has the template, so assigning it again changes nothing and the document stays
    // saved; with Delta in the selection a name does change and the document counts as unsaved.
    tb::PStrCopy(bravo->labelTemplateName, kZip, sizeof bravo->labelTemplateName);
    struct Case {
        std::vector<VolumeHandle> selected;
        bool staysSaved;
    };
    for (const Case& k : {Case{{bravo}, true}, Case{{bravo, delta}, false}}) {
        SCOPED_TRACE(k.selected.size());
        USetFileSavedState(c, catalog, true);
        USelectWindow(catalog);
        RunLoopUntilIdle();
        ClearSelectionList(c, catalog, false);
        SelectDisks(catalog, k.selected);
        AssignLabelTemplateToDisks(HeaderOf(c), catalog, zip);
        RunLoopUntilIdle();
        EXPECT_EQ(c->savedState != 0, k.staysSaved);
        for (VolumeHandle v : k.selected) EXPECT_EQ(tb::PStrToUTF8(v->labelTemplateName), "Zip");
    }
    EXPECT_EQ(tb::PStrToUTF8(Named(catalog, "Alpha")->labelTemplateName), "");
    // From the label report, its selected rows.
    WindowRef report = OpenLabelReport(catalog, {Named(catalog, "Alpha")});
    RSetRowSelected(Report(report), 0, true);
    uint16_t cd = zip == 1 ? 2 : 1;
    ChooseMenu(kLabelTemplateMenuID, cd);
    EXPECT_EQ(tb::PStrToUTF8(Named(catalog, "Alpha")->labelTemplateName), "CD Case");
    // The menu is looked up by its id and outlives this test's folder, so it is loaded again
    // without that folder.
    ULoadLabelTemplateMenu(menu, nullptr, 1);
}

TEST_F(LabelList, TheListSurvivesSavingAndReopening) {
    WindowRef catalog = OpenFourDisks();
    CatalogWindowInfo* c = Catalog(catalog);
    SelectDisks(catalog, {Named(catalog, "Delta"), Named(catalog, "Alpha")});
    ChooseMenu(kLabelsMenuID, 6);
    ASSERT_EQ(c->labelListCount, 2u);
    const std::string path = dir / "saved.qvc";
    ASSERT_EQ(WriteDocument(c, path, false), tb::noErr);
    CatalogWindowInfo* read = nullptr;
    ASSERT_EQ(ReadDocumentFile(path, read), tb::noErr);
    ASSERT_NE(read, nullptr);
    // names holds the list as read, while listedInVolumeOrder is rebuilt from the disks' flags.
    // Comparing them checks that list and flags came back in agreement and that the entries follow
    // the volume list.
    std::vector<std::string> names, listedInVolumeOrder;
    const auto* entries = reinterpret_cast<const ReportItem*>(read->labelList->bytes);
    for (uint32_t i = 0; i < read->labelListCount; ++i) names.push_back(ItemName(read, entries[i].spec));
    for (VolumeHandle v = read->volumeListHead; v; v = v->nextVolume)
        if (v->volumeFlags & kOnLabelListFlag) listedInVolumeOrder.push_back(ItemName(read, DataPtr{v, kRootOffset}));
    EXPECT_EQ(names, listedInVolumeOrder);
    EXPECT_EQ(names.size(), 2u);
    EXPECT_EQ(read->labelTotal, 2u);
    // The document was read without opening a window for it, so the test disposes of the record
    // itself.
    DisposeCatalogWindowRecord(read);
}

TEST_F(LabelList, NoRoomForTheListLeavesTheDiskUnlistedAndSaysSoOnce) {
    WindowRef catalog = OpenFourDisks();
    CatalogWindowInfo* c = Catalog(catalog);
    SelectDisks(catalog, {Named(catalog, "Delta"), Named(catalog, "Alpha")});
    AlertScript alerts({{2, {1}}, {17, {1}}, {18, {1}}});  // the low-memory warnings may come first
    {
        // The limit ends with this block, so the second attempt below has room again.
        MemoryBudgetGuard budget;
        budget.ExhaustFor(c);
        // Both selected disks fail here and Bravo in the direct call, yet alert 18 may come up
        // once in all.
        LRAddSelectionsToList(c);
        EXPECT_EQ(c->labelListCount, 0u);
        // The flag must stay clear when the entry could not be added, or the disk would be marked
        // as listed with no entry in the list.
        EXPECT_FALSE(Named(catalog, "Delta")->volumeFlags & kOnLabelListFlag);
        EXPECT_FALSE(Named(catalog, "Alpha")->volumeFlags & kOnLabelListFlag);
        const DataPtr root{Named(catalog, "Bravo"), kRootOffset};
        EXPECT_FALSE(LRAddSpecToList(c, &root, nullptr, false));
    }
    EXPECT_EQ(std::count(alerts.shown().begin(), alerts.shown().end(), 18), 1);
    // The failed attempt left the selection as it was, so the same call now lists both disks.
    LRAddSelectionsToList(c);
    EXPECT_EQ(c->labelListCount, 2u);
    EXPECT_TRUE(Named(catalog, "Delta")->volumeFlags & kOnLabelListFlag);
}
