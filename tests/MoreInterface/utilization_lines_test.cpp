/*
 * Checks the text lines of a report, one for a disk root and the one with the column titles, as
 * they are built in a caller's buffer.
 */
#include "Sources/MoreInterface/utilization_lines.h"

#include <gtest/gtest.h>

#include <string>

#include "Sources/Reports/reportWindow.h"
#include "tests/support/CatalogBuilder.h"

using namespace qvtest;

namespace {

std::string Line(ReportWindowInfo* r, const DataPtr& spec, bool exact) {
    uint8_t buffer[kMaxTextLineBytes];
    int32_t length = 0;
    FileDirInfo record;
    GetFileData(spec, record, 0);
    ConstructRScrapLine(r, spec, record, buffer, length, exact);
    // The text is taken by the returned length, not up to a terminating zero.
    return std::string(reinterpret_cast<char*>(buffer), size_t(length));
}

TEST(ReportLines, ADiskRootsLineHasItsUsedSpaceSerialAndNameAsPath) {
    CatalogBuilder b;
    DiskSpec disk{"Archive Disk", 1234, 10'000, 4'000, 0, 0, 0, 1, "", {File("f", 5)}};
    VolumeHandle v = b.AddDisk(disk);
    ReportWindowInfo r;
    r.sourceInfo = b.info();
    const std::string root = Line(&r, DataPtr{v, kRootOffset}, true);
    // Used space is capacity less free space: 10,000 - 4,000 = 6,000. The name, a tab, "6,000" and
    // a blank make 12 + 1 + 5 + 1 = 19 characters.
    EXPECT_EQ(root.substr(0, root.find('\t', 13) + 1).substr(0, 19), "Archive Disk\t6,000 ");
    EXPECT_NE(root.find("\t1,234\tArchive Disk"), std::string::npos) << root;
    EXPECT_EQ(root.back(), 'k');  // no separator after the last field
    uint8_t buffer[kMaxTextLineBytes];
    int32_t length = 0;
    ConstructRHeadersLine(buffer, length);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size_t(length)),
              "Name\tSize\tKind\tCreated\tModified\tSerial\tPath");
}

}  // namespace
