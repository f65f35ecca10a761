// The scanned folder of names in several scripts.
#include "tests/support/UnicodeNames.h"

#include <gtest/gtest.h>

#include "tests/support/ScanHarness.h"
#include "tests/support/TreeBuilder.h"

namespace qvtest {

// Spells each name as UTF-8 byte escapes, so the bytes on disk do not hang on how the compiler
// reads the source, then builds the folder, mounts it, scans it and links the resulting volume
// into the catalog.
const std::string kPhotoFolder = "\xE5\x86\x99\xE7\x9C\x9F";
// Differs from kPhotoFolder in its last byte only, 9E against 9F.
const std::string kPhotoFolderOld = "\xE5\x86\x99\xE7\x9C\x9E";
const std::string kGreekFile =
    "\xCE\x98\xCE\xB5\xCF\x83\xCF\x83\xCE\xB1\xCE\xBB\xCE\xBF\xCE\xBD\xCE\xAF\xCE\xBA\xCE\xB7.txt";
const std::string kKoreanFile = "\xEB\xB3\xB4\xEA\xB3\xA0\xEC\x84\x9C \xEC\xB5\x9C\xEC\xA2\x85.doc";

VolumeHandle ScanUnicodeNamesDisk(CatalogWindowInfo* cInfo, const std::string& root) {
    TreeBuilder tree(root);
    tree.Folder("");
    tree.File(kPhotoFolder + "/" + kGreekFile, 10);
    tree.File(kPhotoFolderOld + "/" + kKoreanFile, 20);
    tree.File("plain.txt", 30);
    const tb::FSVolumeRefNum vRefNum = MountFolderAsVolume(root);
    if (vRefNum == 0) {
        ADD_FAILURE() << "no volume for " << root;
        return nullptr;
    }
    ScanOutcome out = ScanVolumeForTest(cInfo, vRefNum);
    if (!out.volume) {
        ADD_FAILURE() << "scan of " << root << " failed: " << out.error;
        return nullptr;
    }
    // Both failures return above, so nothing but a scanned volume is linked here.
    InsertDiskIntoList(cInfo, out.volume, false);
    return out.volume;
}

}  // namespace qvtest
