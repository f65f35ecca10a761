// The tests of single criteria. Text criteria compare against the pattern
// folded once by resolution; numbers and dates are compared in 64 bits, so
// no window or limit wraps at the ends of the 32-bit range.
#include "Sources/Searching/searchTests.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "Sources/Drawing/drawData.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Text.h"

// ---------------------------------------------------------------------------
// String tests

static inline uint8_t FoldAZ(uint8_t c) { return (c >= 'A' && c <= 'Z') ? uint8_t(c + ('a' - 'A')) : c; }

// Copies the length byte and that many characters, so `pattern` needs room for up to 256 bytes.
// Only A to Z are folded; accented Mac Roman letters keep their case, and the tests below
// therefore tell them apart even without match case.
void FoldSearchPattern(const unsigned char* text, bool matchCase, unsigned char* pattern) {
    pattern[0] = text[0];
    for (int i = 1; i <= text[0]; ++i) pattern[i] = matchCase ? text[i] : FoldAZ(text[i]);
}

// Whether n characters of the text from `at` equal the pattern's.
static inline bool EqualRun(const unsigned char* at, const unsigned char* pattern, int n, bool matchCase) {
    // With match case the pattern was copied unfolded, so a byte comparison is enough.
    if (matchCase) return std::memcmp(at, pattern, size_t(n)) == 0;
    // Only the text side is folded here. The pattern must have gone through FoldSearchPattern with
    // the same `matchCase`; a capital left in it would equal no folded character.
    for (int i = 0; i < n; ++i)
        if (FoldAZ(at[i]) != pattern[i]) return false;
    return true;
}

// Scans for the pattern at each possible start. An empty pattern is contained in any text, the
// empty one included; a pattern longer than the text is refused first, which also keeps `tl - pl`
// from going negative.
bool StringContainsTst(const unsigned char* text, const unsigned char* pattern, bool matchCase) {
    const int tl = text[0], pl = pattern[0];
    if (pl > tl) return false;
    if (pl == 0) return true;
    const uint8_t first = pattern[1];
    // The first character is looked for in both cases; only there is the rest compared.
    const uint8_t firstUpper = (!matchCase && first >= 'a' && first <= 'z') ? uint8_t(first - ('a' - 'A')) : first;
    const unsigned char* t = text + 1;
    // The last start still leaves room for the whole pattern: with 5 characters of text and 3 of
    // pattern, the starts are 0, 1 and 2.
    for (int start = 0; start <= tl - pl; ++start) {
        const uint8_t c = t[start];
        // The first character has already matched, so the run begins one further on. For a
        // one-character pattern the run has length 0 and counts as equal.
        if ((c == first || c == firstUpper) && EqualRun(t + start + 1, pattern + 2, pl - 1, matchCase)) return true;
    }
    return false;
}

// The length check must come first, because EqualRun reads as many characters as the pattern has
// and knows nothing of the text's length. An empty pattern starts any text.
bool StringStartsWithTst(const unsigned char* text, const unsigned char* pattern, bool matchCase) {
    if (pattern[0] > text[0]) return false;
    return EqualRun(text + 1, pattern + 1, pattern[0], matchCase);
}

bool StringEndsWithTst(const unsigned char* text, const unsigned char* pattern, bool matchCase) {
    if (pattern[0] > text[0]) return false;
    // Skips the length byte and the characters ahead of the tail. A text of 8 and a pattern of 3
    // compare from text[6], the sixth character, through text[8].
    return EqualRun(text + 1 + (text[0] - pattern[0]), pattern + 1, pattern[0], matchCase);
}

bool StringIsTst(const unsigned char* text, const unsigned char* pattern, bool matchCase) {
    // Equal lengths are required before the run is compared, so a mere prefix does not pass and
    // the comparison stays inside both strings.
    return text[0] == pattern[0] && EqualRun(text + 1, pattern + 1, pattern[0], matchCase);
}

// The positive string test an operator names: 1 to 4 as they are, 6 to 9 as
// the negations of 1 to 4. Others: 0.
static int PositiveTextOperator(int16_t op) {
    if (op >= kTextContains && op <= kTextEndsWith) return op;
    // Maps each negation to its positive partner: 6 to 1, 7 to 2, 8 to 3 and 9 to 4. The callers
    // run the positive test and invert the answer.
    if (op >= kTextNotContains && op <= kTextNotEndsWith) return op - 5;
    return 0;
}

// Expects a result of PositiveTextOperator other than 0. Ends-with is the default branch, so a 0
// passed in would be run as ends-with; the callers turn it away first.
static bool PositiveTextTest(int positive, const unsigned char* text, const SearchParm& p) {
    const bool matchCase = p.matchCase != 0;
    switch (positive) {
    case kTextContains: return StringContainsTst(text, p.pattern, matchCase);
    case kTextIs: return StringIsTst(text, p.pattern, matchCase);
    case kTextStartsWith: return StringStartsWithTst(text, p.pattern, matchCase);
    default: return StringEndsWithTst(text, p.pattern, matchCase);
    }
}

// The operator of a text criterion applied to a fetched text.
static bool TextOperatorTest(const unsigned char* text, const SearchParm& p) {
    const int positive = PositiveTextOperator(p.op);
    // An unknown operator matches nothing. This has to be settled before the negation below, which
    // would otherwise turn a miss into a hit for a number above the known range.
    if (positive == 0) return false;
    const bool hit = PositiveTextTest(positive, text, p);
    // The negation applies to the finished answer, so an item with an empty text satisfies "does
    // not contain x".
    return p.op >= kTextNotContains ? !hit : hit;
}

// Name criteria: the whole UTF-8 name, folded as the pattern was, against
// the resolved UTF-8 pattern.
static bool PositiveNameTest(int positive, const std::string& name, const SearchParm& p) {
    // Kept between calls so that its storage is reused over a long search. The folded text is
    // valid only until the next call, and two calls must not run at the same time.
    static std::string folded;
    const std::string* text = &name;
    if (!p.matchCase) {
        tb::CaseFoldUTF8(name, folded);
        text = &folded;
    }
    // Views avoid copying the name or the pattern. Lengths are in UTF-8 bytes here, not in
    // characters, and there is no 255 limit as with the Pascal strings above.
    const std::string_view t(*text), pattern(p.unicodePattern);
    switch (positive) {
    case kTextContains: return t.find(pattern) != std::string_view::npos;
    case kTextIs: return t == pattern;
    // `substr` stops at the end of the name, so a name shorter than the pattern gives a shorter
    // piece and compares unequal.
    case kTextStartsWith: return t.substr(0, pattern.size()) == pattern;
    // The size check guards the subtraction: it is unsigned, and for a name shorter than the
    // pattern it would wrap to a huge position, on which `substr` throws.
    default: return t.size() >= pattern.size() && t.substr(t.size() - pattern.size()) == pattern;
    }
}

// The counterpart of TextOperatorTest for UTF-8 names, with the same treatment of unknown and
// negated operators.
static bool NameOperatorTest(const std::string& name, const SearchParm& p) {
    const int positive = PositiveTextOperator(p.op);
    if (positive == 0) return false;
    const bool hit = PositiveNameTest(positive, name, p);
    return p.op >= kTextNotContains ? !hit : hit;
}

// ---------------------------------------------------------------------------
// Item classes

static inline bool IsRoot(const FileDirInfo& r) { return IsVolumeRootItem(r); }
static inline bool IsContainer(const FileDirInfo& r) { return (r.flags & kFDContainer) != 0; }
static inline bool IsPlainFolder(const FileDirInfo& r) { return IsPlainFolderItem(r); }
// Archives are the containers left over once disks and plain folders are taken out, so a new kind
// of container would count as an archive until it is excluded here.
static inline bool IsArchive(const FileDirInfo& r) { return IsContainer(r) && !IsRoot(r) && !IsPlainFolder(r); }

// ---------------------------------------------------------------------------
// Text criteria

bool NameTest(CatalogWindowInfo* cInfo, ParmHandle parm, const DataPtr& ref, const FileDirInfo& record) {
    return NameOperatorTest(GetItemNameUTF8(cInfo, ref, record), Parm(parm));
}

bool KindTest(CatalogWindowInfo* cInfo, ParmHandle parm, const DataPtr& ref, const FileDirInfo& record) {
    Str255 kind = {};
    GetKindString(cInfo, ref, record, kind);
    return TextOperatorTest(kind, Parm(parm));
}

// An extension datum as text of at most 250 characters; none gives the empty text.
static void ExtText(CatalogWindowInfo* cInfo, const DataPtr& ref, const FileDirInfo& record, int16_t id,
                    Str255 text) {
    int16_t length = 250;
    // Reading starts at text[1] to leave the length byte free. A failed read or a negative length
    // becomes the empty text, so an item without the datum fails "contains x" but passes "does not
    // contain x".
    if (!GetExtData(ref, record, text + 1, id, length, cInfo->extScratchRefNum) || length < 0) length = 0;
    // A reported length above the 250 bytes of room is cut back, so that the length byte does not
    // claim characters beyond them.
    text[0] = uint8_t(std::min<int16_t>(length, 250));
}

bool ItemNoteTest(CatalogWindowInfo* cInfo, ParmHandle parm, const DataPtr& ref, const FileDirInfo& record) {
    Str255 note;
    ExtText(cInfo, ref, record, cInfo->noteExtID, note);
    return TextOperatorTest(note, Parm(parm));
}

bool FinderCommentTest(CatalogWindowInfo* cInfo, ParmHandle parm, const DataPtr& ref, const FileDirInfo& record) {
    Str255 comment;
    ExtText(cInfo, ref, record, cInfo->commentExtID, comment);
    return TextOperatorTest(comment, Parm(parm));
}

bool VersionTest(CatalogWindowInfo* cInfo, ParmHandle parm, const DataPtr& ref, const FileDirInfo& record) {
    Str255 text = {};
    uint8_t word[4];
    int16_t length = sizeof word;
    // A datum under four bytes is treated like a missing one: the text stays empty and the
    // operator is still applied to it.
    if (GetExtData(ref, record, word, cInfo->versionExtID, length, cInfo->extScratchRefNum) &&
        length >= int16_t(sizeof word)) {
        // Stored big-endian whatever the host.
        UVersionNumberToString(text, uint32_t(word[0]) << 24 | uint32_t(word[1]) << 16 | uint32_t(word[2]) << 8 |
                                         word[3]);
    }
    return TextOperatorTest(text, Parm(parm));
}

// The parent's record and name; false for a disk root.
static bool ParentName(CatalogWindowInfo* cInfo, const DataPtr& ref, const FileDirInfo& record, DataPtr& parent,
                       FileDirInfo& parentRecord, std::string& name) {
    // Either sign of a root ends it: the record's class or the record's position. A parent is
    // looked up on the same volume as its child.
    if (IsRoot(record) || ref.offset == kRootOffset) return false;
    parent = {ref.volume, record.parent};
    GetFileData(parent, parentRecord, cInfo->scratchRefNum);
    name = GetItemNameUTF8(cInfo, parent, parentRecord);
    return true;
}

bool ParentTest(CatalogWindowInfo* cInfo, ParmHandle parm, const DataPtr& ref, const FileDirInfo& record) {
    DataPtr parent;
    FileDirInfo parentRecord;
    std::string name;
    // A disk has no parent, and it fails here before the operator is seen; "parent is not x"
    // therefore does not find disks.
    if (!ParentName(cInfo, ref, record, parent, parentRecord, name)) return false;
    return NameOperatorTest(name, Parm(parm));
}

bool AncestorTest(CatalogWindowInfo* cInfo, ParmHandle parm, const DataPtr& ref, const FileDirInfo& record) {
    const SearchParm& p = Parm(parm);
    const int positive = PositiveTextOperator(p.op);
    if (positive == 0) return false;
    // A negated operator means that no ancestor matches, so the climb uses the positive test and
    // inverts only the overall answer. Negating per ancestor would be different: with folders A
    // and B above an item, "is not A" would already be met by B.
    const bool negated = p.op >= kTextNotContains;
    DataPtr item = ref;
    FileDirInfo itemRecord = record;
    // Every ancestor is one level up, so the climb ends at the disk; the bound
    // keeps a damaged parent link from looping.
    for (uint32_t steps = VolumeRecordCount(ref.volume) + 1; steps > 0; --steps) {
        DataPtr parent;
        FileDirInfo parentRecord;
        std::string name;
        // Past the disk with no hit: false for a positive operator, true for a negated one. A disk
        // itself lands here at once, so unlike in ParentTest it satisfies the negated operators.
        if (!ParentName(cInfo, item, itemRecord, parent, parentRecord, name)) return negated;
        // One matching ancestor decides the answer for both kinds of operator, so the climb stops
        // at the nearest.
        if (PositiveNameTest(positive, name, p)) return !negated;
        // A proper parent is strictly less deep than its child. One that is not ends the climb as
        // if the disk had been reached.
        if (parentRecord.depth >= itemRecord.depth) return negated;
        item = parent;
        itemRecord = parentRecord;
    }
    return negated;
}

// ---------------------------------------------------------------------------
// Number criteria

static bool CompareNumber(uint64_t n, int16_t op, uint64_t value) {
    switch (op) {
    case kNumEqual: return n == value;
    case kNumGreater: return n > value;
    case kNumLess: return n < value;
    case kNumNotEqual: return n != value;
    default: return false;
    }
}

uint32_t SizeInKB(uint64_t bytes) {
    // Rounds to the nearest KB with an exact half going down: 1536 bytes give 1, 1537 give 2, and
    // 512 give 0. The cap is applied in 64 bits, before the cast narrows the value.
    return uint32_t(std::min<uint64_t>(bytes / 1024 + (bytes % 1024 > 512 ? 1 : 0), kSizeLimitKB));
}

bool SizeTest(CatalogWindowInfo*, ParmHandle parm, const DataPtr& ref, const FileDirInfo& record) {
    uint64_t bytes = record.size;
    // For a disk the used space is compared, its size less the free bytes. The subtraction is
    // unsigned, so free space above the size is answered with 0 instead of wrapping to an enormous
    // number.
    if (IsRoot(record)) bytes = record.size >= ref.volume->freeBytes ? record.size - ref.volume->freeBytes : 0;
    const SearchParm& p = Parm(parm);
    return CompareNumber(SizeInKB(bytes), p.op, p.value);
}

bool FreeSpaceTest(CatalogWindowInfo*, ParmHandle parm, const DataPtr& ref, const FileDirInfo& record) {
    // Only disks have free space. Other items fail whatever the operator, so "not equal" does not
    // list every file.
    if (!IsRoot(record)) return false;
    const SearchParm& p = Parm(parm);
    return CompareNumber(SizeInKB(ref.volume->freeBytes), p.op, p.value);
}

bool SerialTest(CatalogWindowInfo*, ParmHandle parm, const DataPtr& ref, const FileDirInfo& record) {
    if (!IsRoot(record)) return false;
    const SearchParm& p = Parm(parm);
    return CompareNumber(ref.volume->serial, p.op, p.value);
}

bool DepthTest(CatalogWindowInfo*, ParmHandle parm, const DataPtr&, const FileDirInfo& record) {
    const SearchParm& p = Parm(parm);
    // Depth is stored from 0 but compared from 1: a record of depth 0 matches the value 1.
    // Widening before the addition keeps it from wrapping.
    return CompareNumber(uint64_t(record.depth) + 1, p.op, p.value);
}

bool FilesInDirTest(CatalogWindowInfo*, ParmHandle parm, const DataPtr&, const FileDirInfo& record) {
    // Files fail even for "not equal" or "less than", while an empty folder takes part with a
    // count of 0.
    if (!IsContainer(record)) return false;
    const SearchParm& p = Parm(parm);
    return CompareNumber(record.childCount, p.op, p.value);
}

bool FilesTest(CatalogWindowInfo*, ParmHandle parm, const DataPtr&, const FileDirInfo& record) {
    if (!IsContainer(record)) return false;
    const SearchParm& p = Parm(parm);
    return CompareNumber(record.descendantCount, p.op, p.value);
}

// ---------------------------------------------------------------------------
// Match criteria

static bool MatchResult(bool equal, int16_t op) {
    if (op == kMatchIs) return equal;
    // An operator that is neither of the two matches nothing, whether or not the values are equal.
    if (op == kMatchIsNot) return !equal;
    return false;
}

bool LabelTest(CatalogWindowInfo*, ParmHandle parm, const DataPtr&, const FileDirInfo& record) {
    const SearchParm& p = Parm(parm);
    const int64_t label = (record.flags & kFDLabelMask) >> 7;
    // The value is an item number of the labels popup, where the names run against the colour
    // indexes: item 3 means label 7, item 9 means label 1, and item 1 means no label. In signed 64
    // bits a value above 10 turns negative and equals no label.
    const int64_t expected = p.value <= 1 ? 0 : 10 - int64_t(p.value);
    return MatchResult(label == expected, p.op);
}

// Type or creator: an archive stands for its kind's, folders and disks have none.
static bool CodeTest(ParmHandle parm, const FileDirInfo& record, bool creator) {
    // Answered before the operator is looked at, so "type is not x" leaves out folders and disks
    // too.
    if (IsRoot(record) || IsPlainFolder(record)) return false;
    OSType code;
    if (IsArchive(record))
        code = creator ? GetArchiveCreator(int16_t(record.archiveType)) : GetArchiveType(int16_t(record.archiveType));
    else
        code = creator ? record.fileCreator : record.fileType;
    const SearchParm& p = Parm(parm);
    return MatchResult(code == p.value, p.op);
}

bool TypeTest(CatalogWindowInfo*, ParmHandle parm, const DataPtr&, const FileDirInfo& record) {
    return CodeTest(parm, record, false);
}

bool CreatorTest(CatalogWindowInfo*, ParmHandle parm, const DataPtr&, const FileDirInfo& record) {
    return CodeTest(parm, record, true);
}

bool DiskTypeTest(CatalogWindowInfo*, ParmHandle parm, const DataPtr&, const FileDirInfo& record) {
    if (!IsRoot(record)) return false;
    const SearchParm& p = Parm(parm);
    return MatchResult(record.diskType == p.value, p.op);
}

static bool AttributeHolds(uint32_t attribute, const DataPtr& ref, const FileDirInfo& record) {
    switch (attribute) {
    case kAttrLocked: return (record.flags & kFDLocked) != 0;
    case kAttrInvisible: return (record.flags & kFDInvisible) != 0;
    case kAttrAlias: return (record.flags & kFDAlias) != 0;
    case kAttrDisk: return IsRoot(record);
    case kAttrFolder: return IsPlainFolder(record);
    case kAttrArchive: return IsArchive(record);
    // Archives count as files as well as archives, so an archive holds for both attributes; plain
    // folders and disks do not.
    case kAttrFile: return !IsContainer(record) || IsArchive(record);
    // Obsolete means scanned after the label was dated; equal dates do not count. The IsRoot test
    // keeps the files on such a disk from matching.
    case kAttrObsoleteLabel: return IsRoot(record) && ref.volume->scanDate > ref.volume->labelDate;
    case kAttrHidden: return (record.flags & kFDHidden) != 0;
    default: return false;  // the popup offers no such attribute
    }
}

bool AttributeTest(CatalogWindowInfo*, ParmHandle parm, const DataPtr& ref, const FileDirInfo& record) {
    const SearchParm& p = Parm(parm);
    const bool holds = AttributeHolds(p.value, ref, record);
    // Any operator but "is not" is taken as "is" here, whereas MatchResult refuses unknown ones.
    return p.op == kMatchIsNot ? !holds : holds;
}

// ---------------------------------------------------------------------------
// Date criteria

static bool DateWindowTest(uint32_t date, const SearchParm& p) {
    // `d` is the first second of the day compared with and `w` a number of seconds allowed on
    // either side. Signed 64-bit values let `d - w` fall below zero and the upper end pass the
    // 32-bit limit without wrapping.
    const int64_t t = date, d = p.value, w = p.tolerance;
    switch (p.op) {
    // These operators share one window and take the day from the value alone, so for today and
    // yesterday it must already hold that day's start. With d = 86400 and w = 0 the window is
    // 86400 to 172799, as 86399 is the last second of a day; w = 86400 widens it to 0 to 259199.
    case kDateOn: case kDateToday: case kDateYesterday:
    case 9: case 10: case 11: case 13: case 14: case 15: case 17: case 18: case 19: case 20:
        return d - w <= t && t <= d + w + 86399;
    // Before, after and not-on ignore the tolerance. Together, before and after cover just what
    // not-on accepts, and the day itself belongs to neither.
    case kDateBefore: return t < d;
    case kDateAfter: return t > d + 86399;
    case kDateNotOn: return t < d || t > d + 86399;
    default: return false;
    }
}

bool CrDateTest(CatalogWindowInfo*, ParmHandle parm, const DataPtr&, const FileDirInfo& record) {
    return DateWindowTest(record.created, Parm(parm));
}

bool MdDateTest(CatalogWindowInfo*, ParmHandle parm, const DataPtr&, const FileDirInfo& record) {
    return DateWindowTest(record.modified, Parm(parm));
}

bool ScDateTest(CatalogWindowInfo*, ParmHandle parm, const DataPtr& ref, const FileDirInfo& record) {
    // The date belongs to the volume, not to the record, so only the disk itself can match; a file
    // fails even for "not on".
    return IsRoot(record) && DateWindowTest(ref.volume->scanDate, Parm(parm));
}

bool LabeledDateTest(CatalogWindowInfo*, ParmHandle parm, const DataPtr& ref, const FileDirInfo& record) {
    return IsRoot(record) && DateWindowTest(ref.volume->labelDate, Parm(parm));
}

// ---------------------------------------------------------------------------
// The properties Find Duplicates compares

bool DupOptionIsText(int16_t option) {
    // Must name just the options for which DupPropertyOf fills `text`. One left out would be
    // compared by its returned number, which is 0 for texts, and every pair would look equal.
    return option == kOptionName || option == kOptionKind || option == kOptionItemNote || option == kOptionComment;
}

// A note or a comment as compared: the letters upper case, so that texts
// differing only in case are equal.
static void UpperExtText(CatalogWindowInfo* cInfo, const DataPtr& ref, const FileDirInfo& record, int16_t id,
                         std::string& text) {
    Str255 raw;
    ExtText(cInfo, ref, record, id, raw);
    text.resize(raw[0]);
    for (int i = 0; i < raw[0]; ++i) text[size_t(i)] = char(tb::MacRomanToUpper(raw[i + 1]));
}

static OSType KindCode(const FileDirInfo& record, bool creator) {
    // Containers take their code from the archive kind, and unlike in CodeTest this includes plain
    // folders and disks, so every record yields something to compare.
    if (IsContainer(record)) {
        const int16_t kind = int16_t(record.archiveType);
        return creator ? GetArchiveCreator(kind) : GetArchiveType(kind);
    }
    return creator ? record.fileCreator : record.fileType;
}

// A container's count + 1; anything else counts as -1, that is 0.
static uint64_t CountOf(const FileDirInfo& record, uint32_t count) {
    // Adding 1 keeps an empty folder (1) apart from a file (0). The count is widened first, so the
    // largest 32-bit count does not wrap to 0.
    return IsContainer(record) ? uint64_t(count) + 1 : 0;
}

uint64_t DupPropertyOf(CatalogWindowInfo* cInfo, int16_t option, const DataPtr& ref, const FileDirInfo& record,
                       std::string& text) {
    // Text options fill `text` and return 0; number options return the number and leave `text` as
    // it was, so a reused buffer may still hold an earlier item's text.
    switch (option) {
    case kOptionName: tb::CaseFoldUTF8(GetItemNameUTF8(cInfo, ref, record), text); return 0;
    case kOptionKind: {
        Str255 kind = {};
        GetKindString(cInfo, ref, record, kind);
        text.assign(reinterpret_cast<const char*>(kind + 1), kind[0]);
        return 0;
    }
    case kOptionItemNote: UpperExtText(cInfo, ref, record, cInfo->noteExtID, text); return 0;
    case kOptionComment: UpperExtText(cInfo, ref, record, cInfo->commentExtID, text); return 0;
    // The exact byte count, with neither the KB rounding nor the free-space deduction of SizeTest:
    // 1000 and 1001 bytes are different sizes here.
    case kOptionSize: return record.size;
    case kOptionLabel: return (record.flags & kFDLabelMask) >> 7;
    case kOptionCreated: return record.created;
    case kOptionModified: return record.modified;
    case kOptionDepth: return record.depth;
    case kOptionType: return KindCode(record, false);
    case kOptionCreator: return KindCode(record, true);
    case kOptionLocked: return (record.flags & kFDLocked) ? 1 : 0;
    case kOptionVisible: return (record.flags & kFDInvisible) ? 1 : 0;
    // A container whose kind has the all-blank type gives 0; files and the other containers share
    // 1.
    case kOptionClass: return IsContainer(record) && KindCode(record, false) == tb::FourCC("    ") ? 0 : 1;
    case kOptionItemsInFolder: return CountOf(record, record.childCount);
    case kOptionAllItemsBelow: return CountOf(record, record.descendantCount);
    case kOptionVersion: {
        uint8_t word[4];
        int16_t length = sizeof word;
        int32_t version = INT32_MAX;  // none sorts last
        if (GetExtData(ref, record, word, cInfo->versionExtID, length, cInfo->extScratchRefNum) &&
            length >= int16_t(sizeof word))
            version = int32_t(uint32_t(word[0]) << 24 | uint32_t(word[1]) << 16 | uint32_t(word[2]) << 8 | word[3]);
        // Versions are ordered as signed numbers but returned unsigned, so the range is shifted up
        // by 2^31: INT32_MIN becomes 0, 0 becomes 2147483648 and INT32_MAX becomes 4294967295.
        return uint64_t(int64_t(version) + (int64_t(1) << 31));
    }
    default: return 0;  // scan date, label date, free space: every pair is equal
    }
}

// Works for the negative `char` values that UTF-8 bytes can have, which the library's `isdigit`
// must not be given.
static inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digit runs by value, everything else byte by byte.
static int CompareDigitsByValue(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        // Numbers are compared only where both texts have a digit; a digit against another
        // character goes by byte value.
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            while (i < a.size() && a[i] == '0') ++i;
            while (j < b.size() && b[j] == '0') ++j;
            // Marks the first significant digits. A run of zeros alone leaves an empty run, which
            // stands for 0 and is shorter than any other number.
            const size_t si = i, sj = j;
            while (i < a.size() && IsDigit(a[i])) ++i;
            while (j < b.size() && IsDigit(b[j])) ++j;
            // Without leading zeros the longer run is the larger number.
            if (i - si != j - sj) return i - si < j - sj ? -1 : 1;
            // Runs of equal length compare as text in the same order as by value. "file 9" against
            // "file 10" was already settled by the lengths 1 and 2; "12" against "15" is settled
            // here, without converting and so without overflow at any length.
            if (const int c = a.substr(si, i - si).compare(b.substr(sj, j - sj))) return c < 0 ? -1 : 1;
            continue;
        }
        // The casts matter where `char` is signed: without them, bytes from 128 up would come
        // before the ASCII letters.
        if (a[i] != b[j]) return uint8_t(a[i]) < uint8_t(b[j]) ? -1 : 1;
        ++i;
        ++j;
    }
    // One text ran out first, and the one with characters left comes after it. "007" and "7" both
    // run out and give 0.
    if (i < a.size()) return 1;
    return j < b.size() ? -1 : 0;
}

int DupCompareTexts(int16_t option, std::string_view a, std::string_view b) {
    if (option == kOptionName)
        if (const int byValue = CompareDigitsByValue(a, b)) return byValue;
    // Breaks ties among names equal by value: "a01" and "a1" differ as bytes, and "a01" comes
    // first. The result is thus 0 only for identical texts, for names as for the other options.
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int DupCompareProperty(CatalogWindowInfo* cInfo, int16_t option, const FileDirInfo& a, const FileDirInfo& b,
                       const DataPtr& refA, const DataPtr& refB) {
    // Two buffers, because both texts must exist at once. They are shared by all calls to keep
    // their storage, so calls must not overlap.
    static std::string textA, textB;
    const uint64_t na = DupPropertyOf(cInfo, option, refA, a, textA);
    const uint64_t nb = DupPropertyOf(cInfo, option, refB, b, textB);
    return DupOptionIsText(option) ? DupCompareTexts(option, textA, textB) : DupCompareNumbers(na, nb);
}

DupCompareProc DFMakeElm(int16_t option) {
    // Indexed by option number counted from kOptionName, so the entries must stay in option order;
    // inserting or moving one shifts the comparison used for those after it.
    static constexpr DupCompareProc kProcs[] = {
        DFNameComp,     DFSizeComp,       DFKindComp,      DFLabelComp,     DFCrDateComp,       DFMdDateComp,
        DFDepthComp,    DFTypeComp,       DFCreatorComp,   DFLockComp,      DFVisibleComp,      DFClassComp,
        DFChildrenComp, DFDescendantComp, DFScDateComp,    DFLabelDateComp, DFFreeSpaceComp,    DFItemNoteComp,
        DFVersionComp,  DFFinderCommentComp,
    };
    // Checked before the index is formed, so an option outside the table gives null, which the
    // caller has to test before calling through it.
    if (option < kOptionName || option > kOptionComment) return nullptr;
    return kProcs[option - kOptionName];
}

// ---------------------------------------------------------------------------

CriterionTest CriterionTestFor(int16_t criterion) {
    // Every test shares one signature, so a search can call through the pointer without knowing
    // the criterion. An unknown number gives null, and a new criterion stays without a test until
    // it has a case here.
    switch (criterion) {
    case kCritGroup: return EvaluateSubFilter;
    case kCritName: return NameTest;
    case kCritSize: return SizeTest;
    case kCritKind: return KindTest;
    case kCritLabel: return LabelTest;
    case kCritType: return TypeTest;
    case kCritCreator: return CreatorTest;
    case kCritCreated: return CrDateTest;
    case kCritModified: return MdDateTest;
    case kCritAttribute: return AttributeTest;
    case kCritDepth: return DepthTest;
    case kCritItemsInFolder: return FilesInDirTest;
    case kCritAllItemsBelow: return FilesTest;
    case kCritScanDate: return ScDateTest;
    case kCritLabelDate: return LabeledDateTest;
    case kCritItemNote: return ItemNoteTest;
    case kCritFreeSpace: return FreeSpaceTest;
    case kCritSerial: return SerialTest;
    case kCritParentName: return ParentTest;
    case kCritAncestorName: return AncestorTest;
    case kCritVersion: return VersionTest;
    case kCritComment: return FinderCommentTest;
    case kCritDiskType: return DiskTypeTest;
    default: return nullptr;
    }
}
