// The records of disk labels: a template's items, its dimensions and
// file-list settings, and a sheet layout. In memory, host order; the files'
// byte layouts are converted field by field by labelFiles.
#pragma once

#include <cstdint>

#include "Sources/Palvek/filing_prefs.h"
#include "Toolbox/Drawing.h"
#include "Toolbox/MacTypes.h"
#include "Toolbox/Memory.h"

// A label item lives in a block of its own; the list links blocks.
using LabelItemHandle = tb::Handle;

enum LabelItemKind : int16_t {
    kLabelArrow = 1,  // the editor's selection tool, never an item
    kLabelInfoField = 2,
    kLabelText = 3,
    kLabelLine = 4,
    kLabelHVLine = 5,
    kLabelRectangle = 6,
    kLabelRoundRect = 7,
    kLabelOval = 8,
    kLabelPicture = 9,
};

enum InfoFieldKind : int16_t {
    kInfoFileList = 1,
    kInfoName = 3,
    kInfoSerial = 4,
    kInfoFinderLabel = 5,
    kInfoCapacity = 7,
    kInfoUsed = 8,
    kInfoFree = 9,
    kInfoCreated = 11,
    kInfoModified = 12,
    kInfoScanDate = 13,
    kInfoLabelDate = 14,
    kInfoItems = 16,
    kInfoAllItems = 17,
    kInfoLocked = 19,
    kInfoItemNotes = 21,
    kInfoComment = 22,
};

// Text faces of an item, as bits.
enum : uint8_t {
    kLabelBold = 1,
    kLabelItalic = 2,
    kLabelUnderline = 4,
    kLabelOutline = 8,
    kLabelShadow = 16,
    kLabelCondense = 32,
    kLabelExtend = 64,
};

struct LabelTemplateItem {
    int16_t itemKind = kLabelRectangle;
    // Template frame: origin at the template's centre, y downward. Lines run
    // from (left, top) to (right, bottom), so the rectangle need not be normal.
    tb::Rect itemBounds{};
    int16_t lineWidth = 1;    // 1..8, 0 without a line pattern
    int16_t linePattern = 1;  // 0 none, 1 solid, n the system pattern n
    int16_t fillPattern = 0;
    tb::RGBColor lineBackColor{0xFFFF, 0xFFFF, 0xFFFF};
    tb::RGBColor lineForeColor{};
    tb::RGBColor fillBackColor{0xFFFF, 0xFFFF, 0xFFFF};
    tb::RGBColor fillForeColor{};  // also the colour of text
    int16_t infoFieldKind = kInfoName;
    int16_t textFont = 1;
    int16_t textSize = 12;
    uint8_t textStyle = 0;
    uint8_t textJustification = 1;  // 1 left, 2 centre, 3 right
    uint8_t textDirection = 1;      // 1 normal, 2 reads downward, 3 upside down, 4 reads upward
    uint8_t spare = 0;
    // A length-prefixed text (kinds 2, 3) or picture bytes (kind 9); none for others.
    tb::Handle itemData = nullptr;
    uint8_t itemSelected = 0;
    LabelItemHandle prevItem = nullptr;  // toward the front (list start)
    LabelItemHandle nextItem = nullptr;  // toward the back (list end)
};

inline LabelTemplateItem& LItem(LabelItemHandle h) { return *reinterpret_cast<LabelTemplateItem*>(h->bytes); }

// Dimension flags.
enum : uint16_t { kLTDCentimetres = 1, kLTDPrintOutline = 2 };

struct LabelTemplateDimensions {
    float templateWidth = 0;
    float bottomHeight = 0;
    float middleHeight = 0;
    float topHeight = 0;
    uint16_t dimFlags = 0;
};

// File-list flags.
enum : uint16_t { kFLIndentByDepth = 1, kFLUnderlineFolders = 2 };

struct FileListPrefs {
    uint16_t listFlags = 0;
    uint16_t listColumns = 1;
    uint8_t useFilter = 0;
    tb::Str31 filterName = {};
    uint8_t spare = 0;
};

struct LabelSheetLayout {
    uint16_t sheetRows = 4;  // 1..100
    uint16_t sheetColumns = 3;
    float topMargin = 0.01f;
    float leftMargin = 0.01f;
    float bottomMargin = 0.01f;
    float rightMargin = 0.01f;
    float verticalGap = 0.01f;    // between rows
    float horizontalGap = 0.01f;  // between columns
    float labelHeight = 2.75f;
    float labelWidth = 2.75f;
    uint16_t sheetUnits = 0;  // non-zero: centimetres
};

// Points per unit of length.
constexpr float kPointsPerInch = 72.0f;
constexpr float kPointsPerCentimetre = 28.346457f;
