// Finding the real item of a catalog entry on the mounted volumes.
#include "Sources/ItemManipulation/finderEvents.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Sources/Palvek/utilities.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/ListedVolumes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TreeBuilder.h"

namespace {

class RealItems : public ::testing::Test {
protected:
    void SetUp() override {
        qvtest::TreeBuilder tree(dir / "Music");
        tree.Folder("");
        tree.File("Albums/Blue/track.mp3", 5);
        qvtest::TreeBuilder decoy(dir / "Other");
        decoy.Folder("");
        decoy.File("Albums/Blue/other.mp3", 5);
        decoyRef = volumes.Add(dir / "Other");
        musicRef = volumes.Add(dir / "Music");
        qvtest::DiskSpec spec;
        spec.name = "music";
        spec.serial = 1;
        spec.created = 1;  // no mounted volume has this date
        spec.items = {qvtest::Folder("albums", {qvtest::Folder("BLUE", {qvtest::File("Track.MP3", 5)})})};
        volume = catalog.AddDisk(spec);
    }
    qvtest::TempDir dir;
    qvtest::ListedVolumes volumes;
    qvtest::CatalogBuilder catalog;
    tb::FSVolumeRefNum musicRef = 0, decoyRef = 0;
    VolumeHandle volume = nullptr;
};

TEST_F(RealItems, AnEntryIsFoundDownItsFoldersIgnoringCase) {
    DataPtr track = qvtest::FindItem(catalog.info(), volume, "albums/BLUE/Track.MP3");
    ASSERT_NE(track.volume, nullptr);
    tb::FSRef spec;
    // No mounted volume has the disk's date; its name agrees with one when
    // case is ignored, and that one is tried.
    uint8_t cancelAll = 0;
    EXPECT_EQ(GetFSpec(catalog.info(), nullptr, volume, track.offset, spec, cancelAll), 1);
    EXPECT_EQ(spec.path, dir / "Music/Albums/Blue/track.mp3");
    spec = tb::FSRef{};
    EXPECT_TRUE(MakeSpecForFile(catalog.info(), track, nullptr, spec, musicRef));
    EXPECT_EQ(spec.path, dir / "Music/Albums/Blue/track.mp3");
    EXPECT_FALSE(MakeSpecForFile(catalog.info(), track, nullptr, spec, decoyRef));
}

TEST_F(RealItems, TheVolumeAliasFindsTheDiskFirst) {
    std::vector<uint8_t> alias;
    ASSERT_EQ(tb::FSNewVolumeAlias(musicRef, alias), tb::noErr);
    qvtest::PutItemExtData(catalog.info(), DataPtr{volume, kRootOffset}, catalog.info()->aliasExtID, alias.data(),
                           uint16_t(alias.size()));
    tb::FSRef spec;
    uint8_t cancelAll = 0;
    EXPECT_EQ(GetFSpec(catalog.info(), nullptr, volume, kRootOffset, spec, cancelAll), 1);
    EXPECT_EQ(spec.path, dir / "Music");
    EXPECT_EQ(spec.volume, musicRef);
}

}  // namespace
