// Disk recognition and identification files: the file's golden bytes and its
// defences, recognition by identification file, by name and creation date
// with and without volume aliases, and the questions asked on the way.
#include "Sources/Scanning/updater.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/ItemManipulation/finderEvents.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Scanning/scanner_driver.h"
#include "Toolbox/Endian.h"
#include "Toolbox/FinderInfo.h"
#include "Toolbox/Text.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/CatalogDisks.h"
#include "tests/support/ListedVolumes.h"
#include "tests/support/TempDir.h"

namespace {

using qvtest::Disk;

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened leaves the stream failed, and the iterators then yield nothing, so
// a missing file reads as an empty vector. The caller sees it as a mismatch in the comparison, not
// as an error here.
Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Opening for output truncates, so writing a shorter image over a longer one leaves no old tail
// behind. Binary mode keeps the bytes as given.
void WriteAll(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Lays out one entry, big-endian: its own length at 0, the three catalog numbers at 2, 4 and 6,
// the serial at 8 and the scan date at 12. The date ends at byte 15, so length must be at least
// 16. A greater length leaves zero bytes at the end.
Bytes Entry(uint16_t length, int16_t a, int16_t b, int16_t c, uint32_t serial, uint32_t date) {
    Bytes e(length, 0);
    tb::PutBE16(e.data(), length);
    tb::PutBE16(e.data() + 2, uint16_t(a));
    tb::PutBE16(e.data() + 4, uint16_t(b));
    tb::PutBE16(e.data() + 6, uint16_t(c));
    tb::PutBE32(e.data() + 8, serial);
    tb::PutBE32(e.data() + 12, date);
    return e;
}

// The count is written as given and not checked against the entries that follow, which lets the
// malformed cases claim more than they hold. The header takes 10 bytes, so the first entry starts
// at offset 10.
Bytes Header(uint16_t count) {
    Bytes h = {'d', 'i', 's', 'k', 'v', 'o', 'r', 'n', 0, 0};
    tb::PutBE16(h.data() + 8, count);
    return h;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(IdentFileCodec, ReadsEntriesSteppingByTheirLength) {
    // The second entry is 20 bytes long, four more than its fields need. It starts at 10 + 16 = 26
    // and ends at 46, the end of the image. A reader that stepped by a fixed 16 would stop at 42
    // and find four bytes left over.
    Bytes image = Cat({Header(2), Entry(16, 1, 2, 3, 7, 1000), Entry(20, 4, 5, 6, 8, 2000)});
    std::vector<IdentEntry> entries;
    ASSERT_TRUE(ParseIdentFile(image.data(), image.size(), entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].catalogID[2], 3);
    EXPECT_EQ(entries[0].serial, 7u);
    EXPECT_EQ(entries[1].catalogID[0], 4);
    EXPECT_EQ(entries[1].scanDate, 2000u);
    EXPECT_EQ(entries[1].offset, 26u);
}

TEST(IdentFileMalformed, DamagedFilesAreRefusedWhole) {
    struct Case {
        const char* name;
        Bytes image;
    };
    // The damaged copies up to the trailing byte differ from this 26-byte image in one place, so a
    // refusal can be put down to that one change.
    Bytes good = Cat({Header(1), Entry(16, 1, 2, 3, 7, 1000)});
    Bytes badSignature = good;
    badSignature[4] = 'X';
    Bytes countTooBig = good;
    // The header now promises two entries, but the image ends after the first.
    tb::PutBE16(countTooBig.data() + 8, 2);
    Bytes zeroLength = good;
    // A length of 0 would leave a stepping reader at the same offset.
    tb::PutBE16(zeroLength.data() + 10, 0);
    Bytes shortLength = good;
    tb::PutBE16(shortLength.data() + 10, 12);
    Bytes pastEnd = good;
    // From offset 10, a length of 17 ends at 27, one byte past the end of the image.
    tb::PutBE16(pastEnd.data() + 10, 17);
    Bytes trailing = good;
    trailing.push_back(0);
    // One entry is whole and the second has one byte of its two-byte length, so reading that
    // length would already run past the end.
    Bytes lengthCut = Cat({Header(2), Entry(16, 1, 2, 3, 7, 1000), Bytes{0}});
    const Case cases[] = {
        {"empty", {}},
        {"header cut", Bytes(good.begin(), good.begin() + 9)},
        {"signature", badSignature},
        {"count past the end", countTooBig},
        {"entry length 0", zeroLength},
        {"entry length 12", shortLength},
        {"entry past the end", pastEnd},
        {"trailing bytes", trailing},
        {"entry length cut", lengthCut},
        {"max count, no entries", Header(0xFFFF)},
    };
    for (const Case& c : cases) {
        // The vector starts with one element, so finding it empty shows that a refusal clears what
        // the caller passed in. No entries of a half-read file may remain.
        std::vector<IdentEntry> entries(1);
        EXPECT_FALSE(ParseIdentFile(c.image.data(), c.image.size(), entries)) << c.name;
        EXPECT_TRUE(entries.empty()) << c.name;
    }
    std::vector<IdentEntry> entries;
    // Zero entries and a bare 10-byte header make a valid file. An empty list must therefore not
    // be taken for a failure; the return value tells them apart.
    EXPECT_TRUE(ParseIdentFile(Header(0).data(), 10, entries));
}

TEST(IdentFileCodec, RecordingAScanPatchesTheEntryOrAppendsOne) {
    IdentEntry entry;
    entry.catalogID[0] = 1;
    entry.catalogID[1] = 2;
    entry.catalogID[2] = 3;
    entry.serial = 5;
    entry.scanDate = 100;
    Bytes image = NewIdentFileImage(entry);
    EXPECT_EQ(image, Cat({Header(1), Entry(16, 1, 2, 3, 5, 100)}));

    std::vector<IdentEntry> entries;
    ASSERT_TRUE(ParseIdentFile(image.data(), image.size(), entries));
    IdentEntry later = entry;
    later.scanDate = 200;
    // The last argument is the scan date the entry had before. Catalog numbers, serial and the
    // date 100 fit the stored entry, so its date is overwritten in place and the image keeps its
    // size.
    ASSERT_TRUE(RecordScanInIdentImage(image, entries, later, 100));
    EXPECT_EQ(image, Cat({Header(1), Entry(16, 1, 2, 3, 5, 200)}));

    // The list still carries the date 100 after the patch, so it is read again from the image
    // before the next change.
    ASSERT_TRUE(ParseIdentFile(image.data(), image.size(), entries));
    IdentEntry asNew = entry;
    asNew.serial = 6;
    asNew.scanDate = 300;
    // Serial 6 with an old date of 0 fits no stored entry. The new one goes at the end, the count
    // rises from 1 to 2, and the first entry keeps its bytes.
    ASSERT_TRUE(RecordScanInIdentImage(image, entries, asNew, 0));
    EXPECT_EQ(image, Cat({Header(2), Entry(16, 1, 2, 3, 5, 200), Entry(16, 1, 2, 3, 6, 300)}));
}

// A catalog, a folder standing as its disk, and scripted answers to alerts.
class Recognition : public ::testing::Test {
protected:
    // The preferences come first because tests clear single bits of gScanFlags afterwards. The
    // folder has to exist before it is added as a volume, and the volume before its information
    // can be read.
    void SetUp() override {
        SetDefaultPreferences();
        disk = dir / "Photos";
        ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
        vRefNum = volumes.Add(disk);
        ASSERT_EQ(tb::FSGetVolumeInfo(vRefNum, info), tb::noErr);
        // These are the real dates of the folder. Tests build catalog disks relative to them, such
        // as created + 5, to make a date agree or disagree at will.
        created = UUTCDateTimeToSecs(info.createDate);
        modified = UUTCDateTimeToSecs(info.modifyDate);
        tb::UTF8ToPStr(info.name, volumeName, sizeof(volumeName));
        catalog.info()->catalogID[0] = 11;
        catalog.info()->catalogID[1] = 22;
        catalog.info()->catalogID[2] = 33;
        // Stands in for the user: the alert's number is recorded, then the next scripted answer is
        // used up. With the script empty, the low four bits of the request's flags serve as the
        // answer, so an unexpected alert does not block the test but still shows in asked.
        SetAlertAnswerer([this](const AlertRequest& r) {
            asked.push_back(r.number);
            // Kept from the latest alert that had a third parameter; an alert without one leaves
            // the old text standing.
            if (r.params[2]) thirdParam = tb::PStrToUTF8(r.params[2]);
            int16_t answer = answers.empty() ? int16_t(r.flags & 0xF) : answers.front();
            if (!answers.empty()) answers.erase(answers.begin());
            return answer;
        });
    }
    // The answerer holds a pointer to this fixture, so it must be removed before the fixture is
    // destroyed.
    void TearDown() override { SetAlertAnswerer(nullptr); }

    // Both result flags are cleared first, so a test that matches several times sees the outcome
    // of the latest call. The matched handle is left to the caller, who sets it to null where its
    // value is checked.
    bool Match(VolumeHandle& matched, bool askUser = true) {
        confirmed = userStop = false;
        return CheckForMatchingVolume(catalog.info(), vRefNum, info, volumeName, matched, askUser, confirmed, userStop);
    }

    // The alias is stored with the disk's root item under the catalog's own alias ID. The size is
    // narrowed to 16 bits, so an alias must stay below 65,536 bytes.
    void GiveAlias(VolumeHandle v, const Bytes& alias) {
        qvtest::PutItemExtData(catalog.info(), DataPtr{v, kRootOffset}, catalog.info()->aliasExtID, alias.data(),
                               uint16_t(alias.size()));
    }

    qvtest::TempDir dir;
    qvtest::ListedVolumes volumes;
    qvtest::CatalogBuilder catalog;
    std::string disk;
    tb::FSVolumeRefNum vRefNum = 0;
    tb::FSVolumeInfo info;
    uint32_t created = 0, modified = 0;
    Str255 volumeName;
    std::vector<int16_t> answers, asked;
    std::string thirdParam;
    bool confirmed = false, userStop = false;
};

TEST_F(Recognition, NameAndDateAgreeingNeedNoQuestionEvenWithTheOptionsOff) {
    if (created == 0) GTEST_SKIP() << "this file system keeps no creation dates";
    catalog.AddDisk(Disk("Other", 1, created + 5));
    // The capitals differ from the folder's "Photos", so the match also shows that names are
    // compared without regard to case.
    VolumeHandle photos = catalog.AddDisk(Disk("PHOTOS", 2, created));
    // With both options off, neither a name nor a date would do alone; the two together still
    // identify the disk.
    gScanFlags &= ~(kScanMatchByName | kScanMatchByCreationDate);
    VolumeHandle matched = nullptr;
    EXPECT_TRUE(Match(matched));
    EXPECT_EQ(matched, photos);
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(confirmed);
}

TEST_F(Recognition, OnlyTheNameAgreeingAsksAlert61) {
    struct Case {
        int16_t answer;
        bool matches, confirmed, stops;
    };
    // Answer 1 accepts the disk, 2 stops the whole operation and 3 turns down this disk without
    // stopping.
    const Case cases[] = {{1, true, true, false}, {2, false, false, true}, {3, false, false, false}};
    // The offset of 77 seconds keeps the creation dates apart, which leaves the name as the sole
    // agreement.
    VolumeHandle photos = catalog.AddDisk(Disk("Photos", 4, created + 77));
    for (const Case& c : cases) {
        answers = {c.answer};
        asked.clear();
        VolumeHandle matched = nullptr;
        EXPECT_EQ(Match(matched), c.matches) << c.answer;
        EXPECT_EQ(matched, c.matches ? photos : nullptr);
        EXPECT_EQ(confirmed, c.confirmed);
        EXPECT_EQ(userStop, c.stops);
        EXPECT_EQ(asked, std::vector<int16_t>{61});
    }
    asked.clear();
    // With askUser false nobody can confirm, so the name alone gives no match and raises no alert.
    VolumeHandle matched = nullptr;
    EXPECT_FALSE(Match(matched, false));
    EXPECT_TRUE(asked.empty());
}

TEST_F(Recognition, OnlyTheDateAgreeingAsksAlert62WithTheUserName) {
    if (created == 0) GTEST_SKIP() << "this file system keeps no creation dates";
    // The volume name differs and the date agrees. The last argument is the name the user gave the
    // disk, and the alert has to show that one instead of "Renamed".
    VolumeHandle v = catalog.AddDisk(Disk("Renamed", 9, created, 0, 0, "Holiday"));
    answers = {1};
    VolumeHandle matched = nullptr;
    EXPECT_TRUE(Match(matched));
    EXPECT_EQ(matched, v);
    EXPECT_EQ(asked, std::vector<int16_t>{62});
    EXPECT_EQ(thirdParam, "Holiday");
}

TEST_F(Recognition, AUserNameEqualToTheVolumesNameBecomesItsRealName) {
    // The stored volume name and the date both disagree, so the match has to come through the user
    // name, again without regard to case.
    VolumeHandle v = catalog.AddDisk(Disk("Old", 3, created + 1, 0, 0, "photos"));
    answers = {1};
    VolumeHandle matched = nullptr;
    EXPECT_TRUE(Match(matched));
    EXPECT_EQ(matched, v);
    DataPtr root{v, kRootOffset};
    FileDirInfo rec;
    // The root record is read after the match, so the real name comes from what the match stored.
    // It has the spelling "photos" of the user name, not the "Photos" of the volume.
    GetFileData(root, rec, 0);
    Str255 real;
    GetRealVolumeName(catalog.info(), root, rec, real);
    EXPECT_EQ(tb::PStrToUTF8(real), "photos");
}

TEST_F(Recognition, TheAliasDecidesBetweenDisksOfTheSameName) {
    std::string other = dir / "Elsewhere";
    ASSERT_EQ(::mkdir(other.c_str(), 0755), 0);
    tb::FSVolumeRefNum otherRef = volumes.Add(other);
    ASSERT_EQ(tb::FSGetVolumeInfo(vRefNum, info), tb::noErr);
    Bytes ours, theirs;
    ASSERT_EQ(tb::FSNewVolumeAlias(vRefNum, ours), tb::noErr);
    ASSERT_EQ(tb::FSNewVolumeAlias(otherRef, theirs), tb::noErr);
    // Both disks agree with the volume in name and date, and the wrong one is added first. Taking
    // the first agreeing disk would fail here; the aliases have to separate them.
    VolumeHandle wrong = catalog.AddDisk(Disk("Photos", 1, created));
    VolumeHandle right = catalog.AddDisk(Disk("Photos", 2, created));
    GiveAlias(wrong, theirs);
    GiveAlias(right, ours);
    VolumeHandle matched = nullptr;
    EXPECT_TRUE(Match(matched));
    EXPECT_EQ(matched, right);
    EXPECT_TRUE(asked.empty());
}

// A version 2 alias record as a Mac writes it: 150 fixed bytes.
Bytes MacAlias(const std::string& volume, uint32_t created) {
    // The fields set are the record's size at 4, its version at 6, the volume name as a counted
    // string at 10 and the creation date at 38. The name's characters start at 11, so more than 27
    // of them would be overwritten by the date.
    Bytes a(150, 0);
    tb::PutBE16(a.data() + 4, 150);
    tb::PutBE16(a.data() + 6, 2);
    a[10] = uint8_t(volume.size());
    std::copy(volume.begin(), volume.end(), a.begin() + 11);
    tb::PutBE32(a.data() + 38, created);
    return a;
}

TEST_F(Recognition, AMacWrittenAliasMatchesByItsVolumeNameAndDate) {
    if (created == 0) GTEST_SKIP() << "this file system keeps no creation dates";
    VolumeHandle stale = catalog.AddDisk(Disk("Photos", 1, created));
    VolumeHandle mac = catalog.AddDisk(Disk("Photos", 2, created));
    // This alias has the right name but a date one hour off, so its disk is passed over although
    // the catalog's own name and date for it agree.
    GiveAlias(stale, MacAlias("Photos", created + 3600));
    GiveAlias(mac, MacAlias("PHOTOS", created));
    VolumeHandle matched = nullptr;
    EXPECT_TRUE(Match(matched));
    EXPECT_EQ(matched, mac);
    Bytes damaged = MacAlias("Photos", created);
    // The size field claims 400 bytes while 150 are supplied, and the record is refused instead of
    // being read past its end.
    tb::PutBE16(damaged.data() + 4, 400);
    tb::FSVolumeRefNum none;
    EXPECT_EQ(ResolveDiskAlias(damaged.data(), damaged.size(), none), tb::paramErr);
}

TEST_F(Recognition, AnIdentFileEntryRecognisesARenamedDisk) {
    if (created == 0) GTEST_SKIP() << "this file system keeps no creation dates";
    catalog.AddDisk(Disk("Decoy", 6, created + 9));
    // The name "Before" does not fit the volume, so recognition must rest on serial 7, the
    // creation date and the file's entry for this catalog.
    VolumeHandle v = catalog.AddDisk(Disk("Before", 7, created, 0, 5000));
    // The first entry has the disk's scan date 5000 but another catalog's numbers, so it must not
    // count. The second has the right catalog and serial, with a scan date of 4999 that differs
    // from 5000.
    WriteAll(disk + "/.quorvane-disk-id", Cat({Header(2), Entry(16, 1, 1, 1, 6, 5000), Entry(16, 11, 22, 33, 7, 4999)}));
    // Pass 2: serial and creation date, since no entry has the scan date.
    VolumeHandle matched = nullptr;
    EXPECT_TRUE(Match(matched));
    EXPECT_EQ(matched, v);
    EXPECT_TRUE(asked.empty());
    // A file of another catalog alone proves nothing.
    WriteAll(disk + "/.quorvane-disk-id", Cat({Header(1), Entry(16, 1, 1, 1, 7, 5000)}));
    // The disk's creation date agrees by itself, so the options are switched off to leave the file
    // as the one possible source of a match.
    gScanFlags &= ~(kScanMatchByName | kScanMatchByCreationDate);
    EXPECT_FALSE(Match(matched));
}

TEST_F(Recognition, AWritableDiskIsNeverJudgedUnchanged) {
    // The root folder's date stays put when a change lies deeper down, so on a
    // volume that can be written the date proves nothing.
    VolumeHandle v = catalog.AddDisk(Disk("Photos", 3, created, modified));
    ASSERT_FALSE(info.modifyDateCoversVolume);
    // Starts as true so that the false afterwards shows the call wrote it.
    bool conf = true;
    EXPECT_TRUE(CheckIfDiskNeedsUpdating(catalog.info(), volumeName, info, v, true, conf));
    EXPECT_FALSE(conf);
    EXPECT_TRUE(asked.empty());
}

TEST_F(Recognition, AnUnchangedDiskAsksAlert64) {
    // As a read-only volume gives it: nothing can have changed unseen.
    info.modifyDateCoversVolume = true;
    // Same modification date as the volume, which counts as unchanged once that date covers the
    // whole volume.
    VolumeHandle v = catalog.AddDisk(Disk("Photos", 3, created, modified));
    struct Case {
        int16_t answer;
        bool update, confirmed;
        uint8_t anyway;
    };
    // Answer 1 skips the update but sets scanAnyway, 2 skips it and leaves scanAnyway at 0, and 3
    // updates the disk and counts as confirmed.
    const Case cases[] = {{1, false, false, 1}, {2, false, false, 0}, {3, true, true, 0}};
    for (const Case& c : cases) {
        // scanAnyway is a global, so a value left by the previous case would hide a missing
        // assignment in this one.
        scanAnyway = 0;
        answers = {c.answer};
        asked.clear();
        bool conf = false;
        EXPECT_EQ(CheckIfDiskNeedsUpdating(catalog.info(), volumeName, info, v, true, conf), c.update);
        EXPECT_EQ(conf, c.confirmed);
        EXPECT_EQ(scanAnyway, c.anyway);
        EXPECT_EQ(asked, std::vector<int16_t>{64});
    }
    bool conf = false;
    asked.clear();
    // Without leave to ask, an unchanged disk is quietly left as it is.
    EXPECT_FALSE(CheckIfDiskNeedsUpdating(catalog.info(), volumeName, info, v, false, conf));
    EXPECT_TRUE(asked.empty());
    // One second of difference is enough for an update, and there is then nothing to ask.
    VolumeHandle changed = catalog.AddDisk(Disk("Photos", 4, created, modified - 1));
    EXPECT_TRUE(CheckIfDiskNeedsUpdating(catalog.info(), volumeName, info, changed, true, conf));
    EXPECT_TRUE(asked.empty());
    // Puts the global back for the tests that follow.
    scanAnyway = 0;
}

// The identification file as scans write it.
class IdentFile : public Recognition {
protected:
    void Install(CatalogWindowInfo* cInfo, uint32_t scanDate, uint32_t oldScanDate, uint32_t serial) {
        InstallIdentFile(cInfo, vRefNum, scanDate, oldScanDate, serial);
    }
    std::string path() const { return disk + "/.quorvane-disk-id"; }
};

TEST_F(IdentFile, GoldenBytesOfAFirstScanASecondCatalogAndAnUpdate) {
    // The default preferences have this option set, so it must be cleared before anything is
    // written.
    gScanFlags &= ~kScanNoIdentFiles;
    Install(catalog.info(), 0x01020304, 0, 5);
    Bytes first = ReadAll(path());
    EXPECT_EQ(first, Cat({Header(1), Entry(16, 11, 22, 33, 5, 0x01020304)}));
    ASSERT_EQ(first.size(), 26u);
    tb::FSRef ref;
    ASSERT_EQ(tb::FSPathMakeRef(path(), ref), tb::noErr);
    tb::NodeMetadata meta;
    bool noXattrs = false;
    // File type and creator are checked where the file system can give back Finder information;
    // elsewhere the bytes alone are tested.
    if (tb::ReadNodeMetadata(path(), meta, noXattrs) == tb::noErr && meta.hasFinderInfo) {
        EXPECT_EQ(meta.finderInfo.fdType, kIdentFileType);
        EXPECT_EQ(meta.finderInfo.fdCreator, kIdentFileCreator);
    }

    qvtest::CatalogBuilder second;
    second.info()->catalogID[0] = 44;
    // The file now serves two catalogs: the second entry is appended at 26 and the first stays as
    // it was, giving 26 + 16 = 42 bytes.
    Install(second.info(), 0x0A0B0C0D, 0, 2);
    Bytes both = ReadAll(path());
    EXPECT_EQ(both, Cat({Header(2), Entry(16, 11, 22, 33, 5, 0x01020304), Entry(16, 44, 0, 0, 2, 0x0A0B0C0D)}));
    ASSERT_EQ(both.size(), 42u);

    // The old scan date 0x01020304 leads to the first entry, whose date field lies at 10 + 12 = 22
    // to 25. The new date differs in all four of its bytes, so the loop can demand a change in
    // each of them and none elsewhere.
    Install(catalog.info(), 0x11121314, 0x01020304, 5);
    Bytes updated = ReadAll(path());
    ASSERT_EQ(updated.size(), 42u);
    for (size_t i = 0; i < updated.size(); ++i) {
        if (i >= 22 && i <= 25) EXPECT_NE(updated[i], both[i]) << i;
        else EXPECT_EQ(updated[i], both[i]) << i;
    }
}

TEST_F(IdentFile, NothingIsWrittenWithTheOptionSet) {
    // Checked first, so that the missing file below is the work of the option.
    ASSERT_NE(gScanFlags & kScanNoIdentFiles, 0u);
    Install(catalog.info(), 100, 0, 1);
    EXPECT_NE(::access(path().c_str(), F_OK), 0);
}

TEST_F(IdentFile, ALinkOrAForeignFileUnderItsNameIsLeftAlone) {
    gScanFlags &= ~kScanNoIdentFiles;
    std::string target = dir / "victim";
    Bytes victim = {'k', 'e', 'e', 'p'};
    WriteAll(target, victim);
    // Writing through the link would replace the contents of the target, which is why the target
    // is compared and not the link.
    ASSERT_EQ(::symlink(target.c_str(), path().c_str()), 0);
    Install(catalog.info(), 100, 0, 1);
    EXPECT_EQ(ReadAll(target), victim);
    ::unlink(path().c_str());

    // The count says 3 but one entry follows, so the file fails to parse. That entry would
    // otherwise fit this catalog, serial and old date, which makes any rewriting show.
    Bytes foreign = Cat({Header(3), Entry(16, 11, 22, 33, 1, 50)});
    WriteAll(path(), foreign);
    Install(catalog.info(), 100, 50, 1);
    EXPECT_EQ(ReadAll(path()), foreign);
    VolumeHandle matched = nullptr;
    // Serial 1 and scan date 50 equal those in the refused file's entry, so a match here would
    // mean the damaged file had been believed.
    catalog.AddDisk(Disk("Unrelated", 1, created + 1, 0, 50));
    gScanFlags &= ~(kScanMatchByName | kScanMatchByCreationDate);
    EXPECT_FALSE(Match(matched));
}

TEST_F(IdentFile, KillIDFileDeletesBothNames) {
    WriteAll(disk + "/.quorvane-id", Header(0));
    WriteAll(path(), Header(0));
    EXPECT_EQ(KillIDFile(vRefNum), tb::noErr);
    EXPECT_NE(::access(path().c_str(), F_OK), 0);
    EXPECT_NE(::access((disk + "/.quorvane-id").c_str(), F_OK), 0);
    // A reference number that stands for no volume gives an error, not success for having nothing
    // to delete.
    EXPECT_EQ(KillIDFile(tb::FSVolumeRefNum(-32000)), tb::nsvErr);
}

}  // namespace
