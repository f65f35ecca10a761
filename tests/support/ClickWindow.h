// A fixture for tests that press and type in a live catalog window: a
// document of disks "Disk 0" ... each holding a folder Docs (files x, y) and
// a file z, opened at All Disks; posted presses, releases and keys; and the
// points of a row's name text, triangle and blank part.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sources/Drawing/display.h"
#include "Sources/Drawing/drawData.h"
#include "Sources/Palvek/filing.h"
#include "Toolbox/Windows.h"
#include "tests/support/AppFixture.h"

namespace qvtest {

class ClickWindowTest : public AppWindowsTest {
protected:
    WindowRef OpenDisks(int disks, const std::string& name = "clicks.qvc") {
        CatalogBuilder b;
        for (int i = 0; i < disks; ++i)
            b.AddDisk(Disk("Disk " + std::to_string(i), uint32_t(i + 1),
                           {Folder("Docs", {File("x", 1), File("y", 2)}), File("z", 3)}));
        return OpenBuiltCatalog(b, dir / name);
    }

    // A press or release at a local point; `when` 0 is now.
    static void Mouse(WindowRef w, uint16_t what, tb::Point p, uint16_t modifiers = 0, uint32_t when = 0) {
        PostMouse(w, what, p, modifiers, when);
    }
    static void Click(WindowRef w, tb::Point p, uint16_t modifiers = 0, uint32_t when = 0) {
        Mouse(w, tb::mouseDown, p, modifiers, when);
        Mouse(w, tb::mouseUp, p, modifiers, when);
    }
    static void Key(WindowRef w, uint8_t code, uint16_t modifiers = 0) { PressKey(w, code, modifiers); }

    // The cached row `row` (0-based) of a pane.
    static OffscreenEntry* Row(WindowRef w, int row, int pane = 0) {
        CatalogWindowInfo* c = Catalog(w);
        OffscreenEntry* e = pane == 0 ? c->pane1RowsHead : c->pane2RowsHead;
        for (int i = 0; i < row && e; ++i) e = e->next;
        EXPECT_NE(e, nullptr);
        return e;
    }
    // The left of the name text, the middle of the triangle and a blank spot
    // of upper-pane row `row`.
    static tb::Point NamePoint(WindowRef w, int row) { return Part(w, row, 0); }
    static tb::Point TrianglePoint(WindowRef w, int row) { return Part(w, row, 1); }
    static tb::Point BlankPoint(WindowRef w, int row) {
        tb::Rect r;
        DDGetRowQDRect(Catalog(w), w, int16_t(row + 1), 0, r);
        tb::Rect size;
        DDGetColumnQDRectForRow(Catalog(w), w, int16_t(row + 1), kColumnSize + 1, 0, size);
        return {int16_t((r.top + r.bottom) / 2), int16_t(size.left + 2)};  // the size text is right-justified
    }
    static tb::Point Part(WindowRef w, int row, int which) {
        tb::Rect triangle, text;
        DDGetNameQDRectsForRow(Catalog(w), w, Row(w, row)->record, int16_t(row + 1), 0, &triangle, nullptr, &text,
                               nullptr);
        const tb::Rect& r = which == 0 ? text : triangle;
        return {int16_t((r.top + r.bottom) / 2), int16_t(which == 0 ? r.left + 3 : (r.left + r.right) / 2)};
    }

    static std::vector<int32_t> Selected(WindowRef w) {
        std::vector<int32_t> lines;
        for (const SelectionEntry* e = Catalog(w)->selectionHead; e; e = e->next) lines.push_back(e->line);
        return lines;
    }
    // The shown item's name, as the list shows it.
    static std::string NameOf(WindowRef w, const DataPtr& spec) {
        FileDirInfo r;
        GetFileData(spec, r, Catalog(w)->scratchRefNum);
        tb::Str255 name;
        GetItemName(Catalog(w), spec, r, name);
        return std::string(reinterpret_cast<char*>(name + 1), name[0]);
    }
};

}  // namespace qvtest
