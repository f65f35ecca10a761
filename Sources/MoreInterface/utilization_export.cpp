// Text export and the path list.
#include "Sources/MoreInterface/utilization_export.h"

#include <cstring>
#include <functional>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Drawing/drawData.h"
#include "Sources/Drawing/sorting.h"
#include "Sources/Interface/selection.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/MoreInterface/utilization_lines.h"
#include "Sources/Palvek/dataMem.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/qvnavigation.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Reports/reportLayout.h"
#include "Sources/Reports/reportSelection.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Clipboard.h"
#include "Toolbox/FinderInfo.h"
#include "Toolbox/Memory.h"
#include "Toolbox/Text.h"

namespace {

// Turns catalog or report rows into lines and streams them to a file. DoExportText and
// DoExportReportText go through RunExport, which asks for the target and then calls back a writer
// with the chosen scope. The writer hands its row loop to WriteTextFile, which supplies a
// LineWriter over the new file. Rows are built straight into that buffer at end() and closed by
// EndLine. The loops stop at the first write error or when longOperationAborted is set, and the
// progress state is reset afterwards.
constexpr int16_t kAlertExportFailed = 9;

// The line buffer: lines are built at its end and it is written out, as
// UTF-8 with LF, whenever less than a longest line's room stays free.
class LineWriter {
public:
    // Without a memory buffer a handle of two line rooms is tried, and a smaller buffer is grown
    // to that size. The size is read back from the handle because either step can fail; check ok()
    // before using end().
    explicit LineWriter(tb::FSIORefNum refNum) : refNum_(refNum) {
        buffer_ = NewMemoryBuffer();
        if (!buffer_) buffer_ = tb::NewHandleClear(2 * kMaxTextLineBytes);
        else if (tb::GetHandleSize(buffer_) < 2 * kMaxTextLineBytes) tb::SetHandleSize(buffer_, 2 * kMaxTextLineBytes);
        size_ = tb::GetHandleSize(buffer_);
    }
    ~LineWriter() {
        if (buffer_) tb::DisposeHandle(buffer_);
    }
    // Two line rooms let one finished line stay in the buffer while a longest line still fits
    // behind it.
    bool ok() const { return size_ >= 2 * kMaxTextLineBytes; }
    // Room for one line at the end of the buffer.
    uint8_t* end() { return buffer_->bytes + used_; }
    // Ends the line built at end() with a CR; writes the buffer out when it runs low.
    tb::OSErr EndLine(int32_t length) {
        // The CR takes one byte past the line, so line and CR together must fit in
        // kMaxTextLineBytes. If that were 2000 in a buffer of 10000, the buffer would be written
        // out once used_ passed 8000.
        end()[length] = '\r';
        used_ += size_t(length) + 1;
        return used_ + kMaxTextLineBytes > size_ ? Flush() : tb::OSErr(tb::noErr);
    }
    tb::OSErr Flush() {
        // The closing Flush in WriteTextFile may find nothing left, which is no error.
        if (used_ == 0) return tb::noErr;
        tb::UTF8LinesToLF(reinterpret_cast<const char*>(buffer_->bytes), used_, utf8_);
        used_ = 0;
        const tb::OSErr err = tb::FSWriteFork(refNum_, position_, utf8_.data(), utf8_.size());
        // The file position advances by the converted size, which can differ from the bytes
        // collected in the buffer. After a failed write the callers stop, so the position is not
        // used again.
        position_ += utf8_.size();
        return err;
    }

private:
    tb::FSIORefNum refNum_;
    tb::Handle buffer_ = nullptr;
    size_t size_ = 0, used_ = 0;
    uint64_t position_ = 0;
    std::string utf8_;  // the converted text of one buffer, its storage kept
};

// Puts UTF-8 text at `out`; returns its length.
int32_t PutText(const std::string& utf8, uint8_t* out) {
    // No length check and no terminator: the caller must provide the room, here that of one line
    // at end().
    std::memcpy(out, utf8.data(), utf8.size());
    return int32_t(utf8.size());
}

// A line of a localized text; one blank is an empty line.
int32_t PutLocalizedLine(const char* key, uint8_t* out) {
    tb::Str255 text;
    UGetLocalizedPString(key, text);
    if (text[0] == 1 && text[1] == ' ') text[0] = 0;
    return PutText(tb::PStrToUTF8(text), out);
}

// Writes through `write` into a new file renamed over `target`. An old file
// keeps its type and creator; a new one is a text file of textCreator.
tb::OSErr WriteTextFile(const tb::FSRef& target, const std::function<tb::OSErr(LineWriter&)>& write) {
    tb::FinderInfo info;
    info.fdType = tb::FourCC("TEXT");
    info.fdCreator = textCreator;
    tb::FSCatalogInfo old;
    // Read before the file is replaced, since afterwards `target` names the new file. When the
    // call fails, as for a file that does not exist yet, the defaults above stay.
    if (tb::FSGetCatalogInfo(target, old) == tb::noErr) info = old.finderInfo;
    tb::OSErr err = WriteFileReplacing(target, info.fdType, [&](tb::FSIORefNum refNum) {
        LineWriter writer(refNum);
        if (!writer.ok()) return tb::OSErr(tb::memFullErr);
        tb::OSErr e = write(writer);
        // Lines still in the buffer reach the file here. An error from the row loop skips this and
        // is returned, so the old file is not replaced.
        if (e == tb::noErr) e = writer.Flush();
        return e;
    }, nullptr);
    if (err == tb::noErr) tb::WriteFinderInfo(target, info);
    return err;
}

// Steps reach the progress window in batches: reading the clock for every
// row would cost more than building the row.
class ProgressSteps {
public:
    // Calls and steps are counted apart, so a long run of rows that do not count still serves the
    // window. If 10 of the first 64 rows are containers, the first report comes at call 64 with
    // step 54. Exports of fewer than 64 rows never report, and a stop request is noticed at a
    // batch boundary, not at each row.
    void Step(bool counts) {
        if (counts) ++steps_;
        if ((++calls_ & 63) == 0) StepLongOperationTo(steps_, kOSStepProgressBar | kOSActivateProgressWindow);
    }

private:
    int32_t steps_ = 0;
    uint32_t calls_ = 0;
};

// Uses a bar, no auxiliary text, and allows stopping. `steps` must count the same rows that later
// pass true to ProgressSteps::Step, or the bar ends early or late.
void StartProgress(const char* titleKey, const char* textKey, int32_t steps) {
    tb::Str255 title, text;
    UGetLocalizedPString(titleKey, title);
    UGetLocalizedPString(textKey, text);
    StartStatusBox(title, text, true, false, steps, true);
}

}  // namespace

tb::OSErr ExportTextToFile(CatalogWindowInfo* cInfo, const tb::FSRef& target, uint16_t scope, bool headerLine,
                           bool indentNames, bool exact) {
    return WriteTextFile(target, [&](LineWriter& w) {
        int32_t length = 0;
        tb::OSErr err = tb::noErr;
        if (headerLine) {
            ConstructHeadersLine(cInfo, w.end(), length);
            if ((err = w.EndLine(length)) != tb::noErr) return err;
        }
        // Builds the row in place at the writer's end, then closes it. EndLine may flush and so
        // move end(), which is why it is asked for again for each row.
        auto add = [&](const DataPtr& spec, const FileDirInfo& record) {
            ConstructScrapLine(cInfo, spec, record, w.end(), length, indentNames, exact);
            return w.EndLine(length);
        };
        ProgressSteps progress;
        DataPtr spec;
        FileDirInfo record;
        switch (scope) {
        case kExportSelection:
            StartProgress("progress bar string export text title", "progress bar string export text message",
                          int32_t(cInfo->selectedItems));
            // A stop leaves err at noErr, so the rows written up to then become the file.
            for (SelectionEntry* e = cInfo->selectionHead; e && err == tb::noErr && !longOperationAborted; e = e->next) {
                GetFileData(e->spec, record, cInfo->scratchRefNum);
                progress.Step(!(record.flags & kFDContainer));
                err = add(e->spec, record);
            }
            break;
        case kExportAllBelowLevel: {
            StartProgress("progress bar string export text title", "progress bar string export text message",
                          int32_t(cInfo->totalFiles));
            if (!GetFirstEntry(cInfo, spec, record)) break;
            // The first entry's depth is the floor of the walk. Starting at depth 2, rows of depth
            // 2 and deeper are written, and the first row of depth 1 ends it, as does an offset of
            // 0.
            const uint16_t depth = record.depth;
            while (spec.offset != 0 && record.depth >= depth && err == tb::noErr && !longOperationAborted) {
                progress.Step(!(record.flags & kFDContainer));
                err = add(spec, record);
                GetNextUnsortedItem(cInfo, spec, record);
            }
            break;
        }
        case kExportShownRows: {
            StartProgress("progress bar string export text title", "progress bar string export text message",
                          int32_t(cInfo->lineCount));
            // Here the bar's maximum is the number of lines, so every row steps it, containers
            // included.
            bool more = GetFirstEntry(cInfo, spec, record);
            while (more && err == tb::noErr && !longOperationAborted) {
                progress.Step(true);
                err = add(spec, record);
                // `spec` is both the row to go on from and the place for the next one.
                more = GetNextEntry(cInfo, spec, true, spec, record);
            }
            break;
        }
        // An unknown scope writes no rows; the file then holds at most the header line.
        default: break;
        }
        // Reached by every scope, also when there was no first entry, so the window closes and the
        // stop flag is cleared before the next operation.
        ResetLongOperation();
        return err;
    });
}

namespace {

// The path list: its header, a line per item that `next` hands out (false at
// the end; `counts` says whether the item steps the bar), and its footer.
tb::OSErr WritePathList(const tb::FSRef& target, CatalogWindowInfo* cInfo, int32_t steps,
                        const std::function<bool(DataPtr&, bool&)>& next) {
    return WriteTextFile(target, [&](LineWriter& w) {
        // The header goes out before progress starts; if it fails, the loop below is not entered
        // and the reset still runs.
        tb::OSErr err = w.EndLine(PutLocalizedLine("ZR param string header", w.end()));
        // The texts around a path may be empty: used as they are.
        const std::string before = UCopyLocalizedCFString("ZR param string before path").value_or("");
        const std::string after = UCopyLocalizedCFString("ZR param string after path").value_or("");
        ProgressSteps progress;
        StartProgress("progress bar string export ZR title", "progress bar string export ZR message", steps);
        DataPtr spec;
        bool counts = true;
        // Error and stop are tested before `next`, so no item is taken that would not be written.
        while (err == tb::noErr && !longOperationAborted && next(spec, counts)) {
            progress.Step(counts);
            // A line holds 255 characters, as the Path column does.
            std::string line = before + GetPathUTF8(cInfo, spec) + after;
            // The cut falls between characters, not inside a UTF-8 sequence, and counts the
            // surrounding texts too. With 5 characters before, a path of 250 and 3 after, the line
            // has 258 and loses the last 3.
            line.resize(tb::UTF8PrefixBytes(line, 255));
            // The field is closed with a tab, which the -1 leaves out: "ab" takes three bytes, the
            // length is 2, and EndLine puts its CR over the tab.
            err = w.EndLine(int32_t(AppendLineField(w.end(), reinterpret_cast<const uint8_t*>(line.data()), line.size(),
                                                    '\t') - w.end()) - 1);
        }
        ResetLongOperation();
        // The footer also follows a stopped list, since a stop is not an error; after a write
        // error it is left out.
        if (err == tb::noErr) err = w.EndLine(PutLocalizedLine("ZR param string footer", w.end()));
        return err;
    });
}

}  // namespace

tb::OSErr ExportPathListToFile(CatalogWindowInfo* cInfo, const tb::FSRef& target) {
    SelectionEntry* e = cInfo->selectionHead;
    // `e` is captured by reference and keeps the place in the selection between calls. The record
    // is fetched just to learn whether the item is a container, which does not step the bar.
    return WritePathList(target, cInfo, int32_t(cInfo->selectedItems), [&](DataPtr& spec, bool& counts) {
        if (!e) return false;
        FileDirInfo record;
        GetFileData(e->spec, record, cInfo->scratchRefNum);
        counts = !(record.flags & kFDContainer);
        spec = e->spec;
        e = e->next;
        return true;
    });
}

namespace {

// The save dialog of the export (or of the path list with Alt and Ctrl),
// then the writing; `defaultName` names the file the dialog offers.
void RunExport(const unsigned char* defaultName, bool pathList,
               const std::function<tb::OSErr(const tb::FSRef&, uint16_t)>& write) {
    tb::FSRef folder;
    std::string fileName;
    tb::Str255 name;
    if (pathList) {
        tb::Str255 prompt;
        UGetLocalizedPString("file name str ZR parameters default name", name);
        UGetLocalizedPString("navigation services string save ZR parameters prompt", prompt);
        // Any answer but 1 ends the command with nothing written.
        if (QVNDoStandardPutFile(name, prompt, folder, fileName) != 1) return;
    } else {
        tb::Str255 extension;
        // Copied because the extension is appended to it, and the caller's name must not change.
        tb::PStrCopy(name, defaultName, sizeof name);
        UGetLocalizedPString("file name str TEXT file extension", extension);
        CatenatePStrings(name, extension);
        if (QVNDoSaveExportText(name, gExportOptions, folder, fileName) != 1) return;
    }
    uint16_t scope = 0;
    // The scope lies in bytes 2 and 3 of the options, in the machine's byte order. It is read
    // after the dialog, which is handed the same options. Path lists ignore it.
    std::memcpy(&scope, gExportOptions + 2, sizeof scope);
    const tb::OSErr err = write(tb::FSRefChild(folder, fileName), scope);
    if (err != tb::noErr) FileError(kAlertExportFailed, err);
}

}  // namespace

void DoExportText(CatalogWindowInfo* cInfo, bool option, bool command) {
    if (!cInfo) return;
    // Both keys are needed; one alone gives the ordinary export.
    const bool pathList = option && command;
    tb::Str255 name;
    GetWindowFileName(reinterpret_cast<WindowInfoHeader*>(cInfo), name);
    RunExport(name, pathList, [&](const tb::FSRef& target, uint16_t scope) {
        // The option bytes are read inside the callback, so after the dialog has returned. Byte 0
        // asks for the header line, byte 1 for indented names, byte 4 for exact sizes.
        return pathList ? ExportPathListToFile(cInfo, target)
                        : ExportTextToFile(cInfo, target, scope, gExportOptions[0] == 1, gExportOptions[1] == 1,
                                           gExportOptions[4] == 1);
    });
}

// ---------------------------------------------------------------------------
// Report windows: all rows (scopes 0 and 1) or the selected ones, in row order.

tb::OSErr ExportReportTextToFile(ReportWindowInfo* r, const tb::FSRef& target, uint16_t scope, bool headerLine,
                                 bool exact) {
    return WriteTextFile(target, [&](LineWriter& w) {
        int32_t length = 0;
        tb::OSErr err = tb::noErr;
        if (headerLine) {
            ConstructRHeadersLine(w.end(), length);
            if ((err = w.EndLine(length)) != tb::noErr) return err;
        }
        // Returns before progress is started, so there is nothing to reset.
        if (scope > kExportSelection) return err;
        const bool selectedOnly = scope == kExportSelection;
        // The maximum matches the rows that get through the selection test below, since skipped
        // rows do not step.
        StartProgress("progress bar string export text title", "progress bar string export text message",
                      selectedOnly ? r->selectedCount : r->itemCount);
        ProgressSteps progress;
        // A report without a source catalog passes 0 as the scratch file.
        const tb::FSIORefNum scratch = r->sourceInfo ? r->sourceInfo->scratchRefNum : 0;
        for (int32_t i = 0; i < r->itemCount && err == tb::noErr && !longOperationAborted; ++i) {
            ReportItem entry;
            RGetItemInfo(r, i, entry);
            if (selectedOnly && !entry.selected) continue;
            FileDirInfo record;
            GetFileData(entry.spec, record, scratch);
            progress.Step(true);
            ConstructRScrapLine(r, entry.spec, record, w.end(), length, exact);
            err = w.EndLine(length);
        }
        ResetLongOperation();
        return err;
    });
}

tb::OSErr ExportReportPathListToFile(ReportWindowInfo* r, const tb::FSRef& target) {
    // A row index that is negative when no selected row is left, so an empty selection gives just
    // header and footer.
    int32_t i = RFirstSelection(r);
    return WritePathList(target, r->sourceInfo, r->selectedCount, [&](DataPtr& spec, bool& counts) {
        if (i < 0) return false;
        // The spec is copied out before the index moves on to the next selected row.
        spec = RItems(r)[i].spec;
        counts = true;
        i = RNextSelection(r, i);
        return true;
    });
}

void DoExportReportText(ReportWindowInfo* r, bool option, bool command) {
    if (!r) return;
    const bool pathList = option && command;
    tb::Str255 name;
    UGetLocalizedPString("misc string search report title", name);
    RunExport(name, pathList, [&](const tb::FSRef& target, uint16_t scope) {
        // Reports use the same stored options as catalogs, except byte 1, as their rows have no
        // indented form.
        return pathList ? ExportReportPathListToFile(r, target)
                        : ExportReportTextToFile(r, target, scope, gExportOptions[0] == 1, gExportOptions[4] == 1);
    });
}
