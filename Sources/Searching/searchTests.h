// The tests of single criteria: the four string tests and one test per
// criterion, each deciding whether an item passes; and the properties Find
// Duplicates compares. Calls the records, names,
// extension data and the kind texts; never changes the catalog.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Sources/Searching/searching.h"

// The string tests over length-prefixed strings. Unless matchCase is set,
// A-Z count as a-z; nothing else is folded. `pattern` is compared as given:
// without match case the caller passes it folded already.
bool StringContainsTst(const unsigned char* text, const unsigned char* pattern, bool matchCase);
bool StringStartsWithTst(const unsigned char* text, const unsigned char* pattern, bool matchCase);
bool StringEndsWithTst(const unsigned char* text, const unsigned char* pattern, bool matchCase);
bool StringIsTst(const unsigned char* text, const unsigned char* pattern, bool matchCase);
// The pattern as the tests compare it: A-Z folded to a-z unless matchCase.
void FoldSearchPattern(const unsigned char* text, bool matchCase, unsigned char* pattern);

// A byte count in KB as the size criteria count it: a remainder above 512
// rounds up, and the count stops at the criteria's limit kSizeLimitKB, so a
// size criterion at the limit holds for every larger item (a disk of 4 TiB
// and more included).
uint32_t SizeInKB(uint64_t bytes);

bool NameTest(CatalogWindowInfo*, ParmHandle, const DataPtr&, const FileDirInfo&);
bool SizeTest(CatalogWindowInfo*, ParmHandle, const DataPtr&, const FileDirInfo&);
bool KindTest(CatalogWindowInfo*, ParmHandle, const DataPtr&, const FileDirInfo&);
bool LabelTest(CatalogWindowInfo*, ParmHandle, const DataPtr&, const FileDirInfo&);
bool TypeTest(CatalogWindowInfo*, ParmHandle, const DataPtr&, const FileDirInfo&);
bool CreatorTest(CatalogWindowInfo*, ParmHandle, const DataPtr&, const FileDirInfo&);
bool CrDateTest(CatalogWindowInfo*, ParmHandle, const DataPtr&, const FileDirInfo&);
bool MdDateTest(CatalogWindowInfo*, ParmHandle, const DataPtr&, const FileDirInfo&);
bool AttributeTest(CatalogWindowInfo*, ParmHandle, const DataPtr&, const FileDirInfo&);
bool DepthTest(CatalogWindowInfo*, ParmHandle, const DataPtr&, const FileDirInfo&);
bool FilesInDirTest(CatalogWindowInfo*, ParmHandle, const DataPtr&, const FileDirInfo&);
bool FilesTest(CatalogWindowInfo*, ParmHandle, const DataPtr&, const FileDirInfo&);
bool ScDateTest(CatalogWindowInfo*, ParmHandle, const DataPtr&, const FileDirInfo&);
bool LabeledDateTest(CatalogWindowInfo*, ParmHandle, const DataPtr&, const FileDirInfo&);
bool ItemNoteTest(CatalogWindowInfo*, ParmHandle, const DataPtr&, const FileDirInfo&);
bool FreeSpaceTest(CatalogWindowInfo*, ParmHandle, const DataPtr&, const FileDirInfo&);
bool SerialTest(CatalogWindowInfo*, ParmHandle, const DataPtr&, const FileDirInfo&);
bool ParentTest(CatalogWindowInfo*, ParmHandle, const DataPtr&, const FileDirInfo&);
bool AncestorTest(CatalogWindowInfo*, ParmHandle, const DataPtr&, const FileDirInfo&);
bool VersionTest(CatalogWindowInfo*, ParmHandle, const DataPtr&, const FileDirInfo&);
bool FinderCommentTest(CatalogWindowInfo*, ParmHandle, const DataPtr&, const FileDirInfo&);
bool DiskTypeTest(CatalogWindowInfo*, ParmHandle, const DataPtr&, const FileDirInfo&);

// The test that resolution binds for a criterion; none for a number that
// names no criterion.
CriterionTest CriterionTestFor(int16_t criterion);

// ---- The properties Find Duplicates compares ----

// Each criteria option (CriteriaOption) stands for one property of an item,
// kept either as a number or as a text. Numbers compare unsigned; signed
// properties are biased so that their order holds. Texts compare by the
// option's rule (DupCompareTexts).
bool DupOptionIsText(int16_t option);
// The property of an item: the number, or 0 with the text in `text`.
//  name: the whole UTF-8 name, case-folded; kind: the kind text; item note
//  and Finder comment: the text (at most 250 characters, none empty) with
//  the letters made upper case; type and creator: an archive's or a folder's
//  kind codes, a file's own; class: 0 for folders and disks (containers whose
//  kind has no type code), 1 for the rest; items in folder and all items
//  below: a container's count + 1, 0 for anything else; version: the stored
//  number (2147483647 for none) + 2^31; scan date, label date and free space
//  are the same for every item (0).
uint64_t DupPropertyOf(CatalogWindowInfo* cInfo, int16_t option, const DataPtr& ref, const FileDirInfo& record,
                       std::string& text);
// -1, 0 or 1. Names: runs of digits compare by value ("File 9" before
// "File 10"), and names that differ otherwise only in leading zeros are still
// two names ("File 01" and "File 1"): only names equal but for case are
// equal. Other texts: byte by byte.
int DupCompareTexts(int16_t option, std::string_view a, std::string_view b);
inline int DupCompareNumbers(uint64_t a, uint64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// One comparison of the duplicate chain: -1 when a sorts before b, 0 when
// they are equal in this property, 1 when a sorts after b.
using DupCompareProc = int (*)(CatalogWindowInfo* cInfo, const FileDirInfo& a, const FileDirInfo& b,
                               const DataPtr& refA, const DataPtr& refB);
// Both items' property, read and compared.
int DupCompareProperty(CatalogWindowInfo* cInfo, int16_t option, const FileDirInfo& a, const FileDirInfo& b,
                       const DataPtr& refA, const DataPtr& refB);
template <int16_t kOption>
int DFCompareOption(CatalogWindowInfo* cInfo, const FileDirInfo& a, const FileDirInfo& b, const DataPtr& refA,
                    const DataPtr& refB) {
    return DupCompareProperty(cInfo, kOption, a, b, refA, refB);
}
constexpr DupCompareProc DFNameComp = DFCompareOption<kOptionName>;
constexpr DupCompareProc DFSizeComp = DFCompareOption<kOptionSize>;
constexpr DupCompareProc DFKindComp = DFCompareOption<kOptionKind>;
constexpr DupCompareProc DFLabelComp = DFCompareOption<kOptionLabel>;
constexpr DupCompareProc DFCrDateComp = DFCompareOption<kOptionCreated>;
constexpr DupCompareProc DFMdDateComp = DFCompareOption<kOptionModified>;
constexpr DupCompareProc DFDepthComp = DFCompareOption<kOptionDepth>;
constexpr DupCompareProc DFTypeComp = DFCompareOption<kOptionType>;
constexpr DupCompareProc DFCreatorComp = DFCompareOption<kOptionCreator>;
constexpr DupCompareProc DFLockComp = DFCompareOption<kOptionLocked>;
constexpr DupCompareProc DFVisibleComp = DFCompareOption<kOptionVisible>;
constexpr DupCompareProc DFClassComp = DFCompareOption<kOptionClass>;
constexpr DupCompareProc DFChildrenComp = DFCompareOption<kOptionItemsInFolder>;
constexpr DupCompareProc DFDescendantComp = DFCompareOption<kOptionAllItemsBelow>;
constexpr DupCompareProc DFScDateComp = DFCompareOption<kOptionScanDate>;
constexpr DupCompareProc DFLabelDateComp = DFCompareOption<kOptionLabelDate>;
constexpr DupCompareProc DFFreeSpaceComp = DFCompareOption<kOptionFreeSpace>;
constexpr DupCompareProc DFItemNoteComp = DFCompareOption<kOptionItemNote>;
constexpr DupCompareProc DFVersionComp = DFCompareOption<kOptionVersion>;
constexpr DupCompareProc DFFinderCommentComp = DFCompareOption<kOptionComment>;
// The comparison of an option; none for a number that names no option.
DupCompareProc DFMakeElm(int16_t option);
