// A catalog as text, independent of any display order: the header, the tagged
// blocks, then every disk and every item in storage order, one item per line.
// Header-only so that the catalog_dump tool and the tests share it.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "Sources/Palvek/dataMem.h"
#include "Sources/Windows/windows.h"

namespace qvtest {

// Renders a catalog into one string that can be compared line by line. DumpCatalog walks the
// volume list and each volume's records by offset, and appends the fields DumpLine formats. Names,
// codes and entry data pass through DumpBytes, which keeps printable ASCII except the backslash
// and turns other bytes into \xNN, so a line break inside a name becomes \x0A and can't split a
// line. Records are read through the catalog's scratchRefNum and extension entries through its
// extScratchRefNum.
inline std::string DumpBytes(const uint8_t* p, size_t n) {
    std::string s;
    char buf[8];
    for (size_t i = 0; i < n; ++i) {
        if (p[i] >= 0x20 && p[i] < 0x7F && p[i] != '\\') {
            s += char(p[i]);
        } else {
            std::snprintf(buf, sizeof buf, "\\x%02X", p[i]);
            s += buf;
        }
    }
    return s;
}

// The high byte comes first whatever the machine's byte order, so 0x54455854 reads 'TEXT'.
inline std::string DumpCode(uint32_t code) {
    uint8_t b[4] = {uint8_t(code >> 24), uint8_t(code >> 16), uint8_t(code >> 8), uint8_t(code)};
    return "'" + DumpBytes(b, 4) + "'";
}

// Declared apart from its body because GCC takes no attribute after the parameters of a
// definition. The attribute has the compiler check the arguments against the format.
inline std::string DumpLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string DumpLine(const char* format, ...) {
    // Output is cut at 1023 characters, so names and entry data are appended outside this
    // function.
    char buf[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

// The extension entries of an item, one " kind=text" per kind the catalog knows.
inline std::string DumpExtEntries(CatalogWindowInfo* c, const DataPtr& ptr, const FileDirInfo& r) {
    struct Kind { OSType kind; int16_t id; };
    // The order here is the order of the entries in the output; changing it changes every dump
    // that has several entries.
    const Kind kinds[] = {{kExtVersion, c->versionExtID},   {kExtComment, c->commentExtID},
                          {kExtItemNote, c->noteExtID},     {kExtVolumeAlias, c->aliasExtID},
                          {kExtLongName, c->nameExtID},     {kExtUserVolumeName, c->userVolumeExtID},
                          {kExtVolumePath, c->pathExtID},   {kExtUnicodeName, c->unicodeNameExtID}};
    std::string s;
    for (const Kind& k : kinds) {
        uint8_t data[1024];
        int16_t length = sizeof data;
        if (!GetExtData(ptr, r, data, k.id, length, c->extScratchRefNum)) continue;
        // Keeps the read inside the buffer if the length comes back larger than 1024.
        size_t shown = size_t(length) < sizeof data ? size_t(length) : sizeof data;
        s += " " + DumpCode(k.kind) + "=" + DumpBytes(data, shown);
    }
    return s;
}

inline std::string DumpCatalog(CatalogWindowInfo* c) {
    std::string out;
    out += DumpLine("header format=%u catalogID=%d,%d,%d files=%u archives=%u volumes=%u lines=%u\n", c->fileFormat,
                    c->catalogID[0], c->catalogID[1], c->catalogID[2], c->totalFiles, c->totalArchives,
                    c->volumeCount, c->lineCount);
    out += DumpLine("sort file=%u%s volume=%u%s startingSerial=%u viewFlags=%08X statusBar=%u headerTop=%d listTop=%d\n",
                    c->fileSortMethod, c->fileSortDescending ? "d" : "a", c->volumeSortMethod,
                    c->volumeSortDescending ? "d" : "a", c->startingSerial, c->viewFlags, c->showStatusBar,
                    c->headerTop, c->listTop);
    // Unused slots are skipped, but the slot number is printed, so a gap still shows.
    for (int s = 0; s < kColumnCount; ++s)
        if (c->columns[s].inUse)
            out += DumpLine("column slot=%d kind=%d width=%u\n", s, c->columns[s].kind, c->columns[s].width);
    out += DumpLine("extids vern=%d fcmt=%d inot=%d vlas=%d name=%d uvol=%d vl9p=%d utf8=%d\n", c->versionExtID,
                    c->commentExtID, c->noteExtID, c->aliasExtID, c->nameExtID, c->userVolumeExtID, c->pathExtID,
                    c->unicodeNameExtID);
    // Only the size of a block's data is printed, so two blocks with equal tags and lengths look
    // the same.
    for (const TaggedBlock* b = c->taggedBlocks; b; b = b->next)
        out += "tag " + DumpCode(b->tag) + DumpLine(" length=%zu\n", tb::GetHandleSize(b->data));
    out += DumpLine("labels count=%u total=%u\n", c->labelListCount, c->labelTotal);
    for (VolumeHandle v = c->volumeListHead; v; v = v->nextVolume) {
        out += DumpLine("disk serial=%u scanDate=%u labelDate=%u free=%llu stored=%u extStored=%u copies=%u "
                        "flags=%08X files=%u archives=%u template=\"",
                        v->serial, v->scanDate, v->labelDate, (unsigned long long)v->freeBytes, v->storedSize,
                        v->extStoredSize, v->labelCopies, v->volumeFlags, v->fileCount, v->archiveCount);
        // Byte 0 holds the length and the text starts at byte 1.
        out += DumpBytes(v->labelTemplateName + 1, v->labelTemplateName[0]) + "\" user=\"" +
               DumpBytes(v->userVolumeName + 1, v->userVolumeName[0]) + "\"\n";
        uint32_t records = VolumeRecordCount(v);
        for (uint32_t i = 0; i < records; ++i) {
            // Records lie end to end from the root, so index 0 is the volume's root and storage
            // order needs no tree walk.
            DataPtr ptr{v, kRootOffset + kRecordSize * i};
            FileDirInfo r;
            GetFileData(ptr, r, c->scratchRefNum);
            // The container flag decides which fields have meaning: archive type and sort key, or
            // file type and creator.
            bool container = r.flags & kFDContainer;
            out += DumpLine("%u flags=%04X ", ptr.offset, r.flags);
            out += container ? DumpLine("archive=%u sort=%d", r.archiveType, r.sortKey)
                             : "type=" + DumpCode(r.fileType) + " creator=" + DumpCode(r.fileCreator);
            if (i == 0) out += DumpLine(" diskType=%u", r.diskType);
            out += DumpLine(" size=%llu created=%u modified=%u depth=%u children=%u descendants=%u name=\"",
                            (unsigned long long)r.size, r.created, r.modified, r.depth, r.childCount,
                            r.descendantCount);
            // A length byte of 32 or more is taken as 31, so a value of 251 prints 31 bytes and
            // not what follows the name.
            out += DumpBytes(r.name + 1, r.name[0] < 32 ? r.name[0] : 31) + "\"";
            out += DumpExtEntries(c, ptr, r) + "\n";
        }
    }
    return out;
}

}  // namespace qvtest
