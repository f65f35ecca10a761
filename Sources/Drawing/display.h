// The column model of catalog lists: the 18 column kinds and the shown
// columns in display order.
#pragma once

#include <cstdint>

#include "Toolbox/MacTypes.h"

// ColumnKind: the 18 kinds of column; a column's header number is kind + 1.
enum ColumnKind : int16_t {
    kColumnName = 0,
    kColumnSize,
    kColumnKind,
    kColumnType,
    kColumnCreator,
    kColumnCreated,
    kColumnModified,
    kColumnFree,
    kColumnScanDate,
    kColumnItems,
    kColumnSerial,
    kColumnLocked,
    kColumnPath,
    kColumnLabel,
    kColumnDiskLabel,
    kColumnItemNotes,
    kColumnVersion,
    kColumnComment,
};
constexpr int kColumnCount = 18;

#pragma pack(push, 2)
// One shown column.
struct ColumnHeader {
    uint8_t inUse;
    uint8_t spare1;
    uint16_t spare2;
    int16_t headerNumber;
    int16_t kind;
    uint16_t width;
    tb::Rect frame;  // in list coordinates before horizontal scrolling
};
#pragma pack(pop)
static_assert(sizeof(ColumnHeader) == 18, "a column header is 18 bytes");
