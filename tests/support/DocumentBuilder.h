// Builds catalog document images byte by byte from the format's tables, the
// way another machine would have written them: either byte order in the
// host-order fields, padding that is not zero, junk in the fields no reader
// interprets. Shares no code with the document writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvtest {

struct DocExt {
    uint16_t id = 0;
    std::string data;
};

struct DocItem {
    std::string name;             // Mac Roman bytes; lengths above 31 are written as given
    bool container = false;
    uint16_t archiveType = 0;     // containers
    uint32_t type = 0x54455854;   // 'TEXT'
    uint32_t creator = 0x74747874;  // 'ttxt'
    uint64_t size = 0;
    uint32_t created = 0, modified = 0;
    uint16_t flags = 0;           // kFDContainer is added for containers
    std::vector<DocExt> ext;
    std::vector<DocItem> children;
};

struct DocDisk {
    uint32_t serial = 1, scanDate = 0, labelDate = 0;
    uint64_t freeBytes = 0;
    uint32_t storedSize = 0, extStoredSize = 0;
    std::string labelTemplate, userName;
    uint16_t labelCopies = 1;
    bool onLabelList = false;
    std::string name = "Disk";
    uint64_t capacity = 0;
    uint32_t diskType = 1;
    uint16_t rootFlags = 0;       // kFDContainer is always added
    uint32_t created = 0, modified = 0;
    std::vector<DocExt> rootExt;  // current format
    std::string note;             // old format: the disk's item note
    std::vector<DocItem> items;
};

// Where things landed, for tests that damage an image on purpose.
struct DocLayout {
    std::vector<uint32_t> diskData;     // data position of each disk's block
    std::vector<uint32_t> tagData;      // data position of each tagged block
    std::vector<uint32_t> itemStart;    // every item's fixed part, in file order
    std::vector<uint32_t> boundaries;   // the end of every record written
};

class DocumentBuilder {
public:
    bool bigEndianHost = true;           // byte order of the host-order fields
    uint8_t paddingFill = 0xA5;
    int16_t catalogID[3] = {11, 22, 33};
    uint16_t fileSortMethod = 2, volumeSortMethod = 3;
    uint8_t fileSortDescending = 1, volumeSortDescending = 0;
    uint16_t startingSerial = 5;
    uint32_t viewFlags = 0x80000000;
    uint16_t formatWord = 2;
    std::vector<DocDisk> disks;
    std::vector<std::pair<uint32_t, std::string>> tags;  // in file order

    std::vector<uint8_t> Build(DocLayout* layout = nullptr) const;     // 'CTL2'
    std::vector<uint8_t> BuildOld(DocLayout* layout = nullptr) const;  // 'CTLG'
};

// A file and a folder item.
DocItem DocFile(std::string name, uint64_t size = 0);
DocItem DocFolder(std::string name, std::vector<DocItem> children, uint16_t flags = 0);

// Writes bytes to a file (for the reader, which reads forks).
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFileBytes(const std::string& path);

}  // namespace qvtest
