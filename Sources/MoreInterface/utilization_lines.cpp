// Lines of text for the clipboard and text exports.
#include "Sources/MoreInterface/utilization_lines.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Sources/Drawing/drawData.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Reports/reportLayout.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Text.h"

// Builds one line of text at a time in the caller's buffer and reports its length. Each line
// builder asks for the separator once, then passes its fields in order through AppendLineField,
// which cleans the text and returns the new end for the next field. EndLine finally leaves the
// last separator out of the length. Nothing checks the room left, so the buffer must be large
// enough for the whole line.
uint8_t TextLineSeparator() { return exportUsingCommas ? uint8_t(',') : uint8_t('\t'); }

uint8_t* AppendLineField(uint8_t* out, const uint8_t* text, size_t length, uint8_t separator) {
    if (!(length == 1 && text[0] == ' ')) {
        for (size_t i = 0; i < length; ++i) {
            // One byte replaces one byte, so the length stays the same. Bytes of multibyte UTF-8
            // characters are 0x80 or above and can't match a tab, CR, LF or comma.
            const uint8_t c = text[i];
            *out++ = (c == '\t' || c == '\r' || c == '\n' || c == separator) ? uint8_t(' ') : c;
        }
    }
    *out++ = separator;
    return out;
}

// Ends a line: the trailing separator stays in the buffer, outside the line.
static void EndLine(const uint8_t* buffer, const uint8_t* end, int32_t& length) {
    // The fields "A" and "BC" take 5 bytes with their separators and give a length of 4; a line
    // without fields gives 0.
    length = int32_t(end - buffer);
    if (length > 0) --length;
}

static uint8_t* AppendUTF8Field(uint8_t* out, const std::string& utf8, uint8_t separator) {
    return AppendLineField(out, reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(), separator);
}

void ConstructHeadersLine(CatalogWindowInfo* cInfo, uint8_t* buffer, int32_t& length) {
    const uint8_t separator = TextLineSeparator();
    uint8_t* out = buffer;
    // The first unused slot ends the line, so shown columns must fill the slots from 0 without a
    // gap.
    for (int slot = 0; slot < kColumnCount && cInfo->columns[slot].inUse; ++slot) {
        tb::Str255 title;
        UGetLocalizedPStringForIndex("column header %d", cInfo->columns[slot].headerNumber, title);
        out = AppendUTF8Field(out, tb::PStrToUTF8(title), separator);
    }
    EndLine(buffer, out, length);
}

// The indentation and the name together, cut at 255 characters.
static std::string IndentedName(CatalogWindowInfo* cInfo, const DataPtr& spec, const FileDirInfo& record,
                                bool indent) {
    tb::Str255 indentation;
    indentation[0] = 0;
    if (indent) {
        // With a level stack depth of 2 the base is 3, so an item at depth 5 is indented twice.
        // Items at or above the base get no indentation.
        const int32_t base = cInfo->levelStack ? int32_t(cInfo->levelStack->depth) + 1 : 0;
        // This refers to the string's length byte, so counting it up below also lengthens the
        // string.
        uint8_t& n = indentation[0];
        for (int32_t level = int32_t(record.depth) - base; level > 0 && n < 255; --level)
            for (int i = 1; i <= indentChars[0] && n < 255; ++i) indentation[++n] = indentChars[i];
    }
    std::string name = GetColumnTextUTF8(cInfo, kColumnName, spec, record, false);
    // Indentation and name share the 255: after 10 indentation characters, 245 are left for the
    // name.
    name.resize(tb::UTF8PrefixBytes(name, size_t(255 - indentation[0])));
    return tb::PStrToUTF8(indentation) + name;
}

void ConstructScrapLine(CatalogWindowInfo* cInfo, const DataPtr& spec, const FileDirInfo& record, uint8_t* buffer,
                        int32_t& length, bool indent, bool exact) {
    const uint8_t separator = TextLineSeparator();
    uint8_t* out = buffer;
    for (int slot = 0; slot < kColumnCount && cInfo->columns[slot].inUse; ++slot) {
        // Header numbers start at 1, column kinds at 0.
        const int16_t kind = int16_t(cInfo->columns[slot].headerNumber - 1);
        std::string text;
        if (kind == kColumnName) {
            text = IndentedName(cInfo, spec, record, indent);
        } else if (kind == kColumnLocked) {
            tb::Str255 locked;
            locked[0] = 0;
            // An unlocked item keeps the empty string, which still yields a separator and so holds
            // the column's place.
            if (record.flags & kFDLocked) UGetLocalizedPString("misc string text locked", locked);
            text = tb::PStrToUTF8(locked);
        } else {
            text = GetColumnTextUTF8(cInfo, kind, spec, record, exact);
        }
        out = AppendUTF8Field(out, text, separator);
    }
    EndLine(buffer, out, length);
}

// ---------------------------------------------------------------------------
// Report lines: seven fixed fields; a text of one blank stays one blank.

static uint8_t* AppendReportField(uint8_t* out, const unsigned char* text, uint8_t separator) {
    // AppendLineField would turn a single blank into an empty field, so this case is written out
    // here.
    if (text[0] == 1 && text[1] == ' ') {
        *out++ = ' ';
        *out++ = separator;
        return out;
    }
    return AppendLineField(out, text + 1, text[0], separator);
}

void ConstructRHeadersLine(uint8_t* buffer, int32_t& length) {
    const uint8_t separator = TextLineSeparator();
    uint8_t* out = buffer;
    // The order must match the order in which ConstructRScrapLine appends its fields, or titles
    // and values no longer line up.
    for (int32_t header : {1, 2, 3, 6, 7, 11, 13}) {
        tb::Str255 title;
        UGetLocalizedPStringForIndex("column header %d", header, title);
        out = AppendReportField(out, title, separator);
    }
    EndLine(buffer, out, length);
}

void ConstructRScrapLine(ReportWindowInfo* rInfo, const DataPtr& spec, const FileDirInfo& record, uint8_t* buffer,
                         int32_t& length, bool exact) {
    CatalogWindowInfo* cInfo = rInfo ? rInfo->sourceInfo : nullptr;
    const uint8_t separator = TextLineSeparator();
    const bool relative = (gPrefFlags & kPrefRelativeDates) != 0;
    uint8_t* out = buffer;
    // The one buffer serves all the fields, so each text is appended before the next overwrites
    // it.
    tb::Str255 text;
    text[0] = 0;
    // Without a source window the name field stays empty, but its separator is still written.
    if (cInfo) GetItemName(cInfo, spec, record, text);
    out = AppendReportField(out, text, separator);
    SizeToString(text, RItemSize(spec, record), exact);
    out = AppendReportField(out, text, separator);
    GetKindString(cInfo, spec, record, text);
    out = AppendReportField(out, text, separator);
    DateToShortString(text, record.created, false, relative);
    out = AppendReportField(out, text, separator);
    DateToShortString(text, record.modified, false, relative);
    out = AppendReportField(out, text, separator);
    UUInt64ToString(spec.volume ? spec.volume->serial : 0, text);
    // When commas separate the fields, AppendLineField turns any put in here into blanks: "1,234"
    // comes out as "1 234".
    InsertCommasInNum(text);
    out = AppendReportField(out, text, separator);
    GetPathString(cInfo, spec, text);
    out = AppendReportField(out, text, separator);
    EndLine(buffer, out, length);
}
