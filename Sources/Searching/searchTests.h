// The tests of single criteria: the four string tests and one test per
// criterion, each deciding whether an item passes. Calls the records, names,
// extension data and the kind texts; never changes the catalog.
#pragma once

#include <cstdint>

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
