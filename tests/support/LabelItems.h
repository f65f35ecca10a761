// Label items for tests: items of each kind with their data, a list that
// frees itself, PNG bytes, and a folder of label files of the test's own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Sources/Labels/labelTypes.h"
#include "tests/support/TempDir.h"

namespace qvtest {

// A data block holding these bytes.
tb::Handle DataBlock(const std::vector<uint8_t>& bytes);
// A length-prefixed Mac Roman text in a block of its own.
tb::Handle TextBlock(const std::string& text);
// An item of the kind with those bounds (top, left, bottom, right); text
// kinds get `text` as their data when it is not empty.
LabelTemplateItem MakeItem(int16_t kind, tb::Rect bounds, const std::string& text = "");

// A list of items, freed with everything in it at the end.
struct ItemList {
    LabelItemHandle start = nullptr, end = nullptr;
    ItemList() = default;
    ~ItemList();
    ItemList(const ItemList&) = delete;
    ItemList& operator=(const ItemList&) = delete;
    // Appends a copy of the item at the back; the list takes its data block.
    LabelItemHandle Add(const LabelTemplateItem& item);
    size_t size() const;
};

// The bytes of a PNG picture of w x h pixels, filled with one colour.
std::vector<uint8_t> PNGBytes(int w, int h);

// XDG_DATA_HOME pointed into a folder of the test's own while it stands,
// so that label files are read and written there.
class LabelFolders {
public:
    LabelFolders();
    ~LabelFolders();
    LabelFolders(const LabelFolders&) = delete;
    LabelFolders& operator=(const LabelFolders&) = delete;
    std::string templates() const { return dir_ / "quorvane/label-templates"; }
    std::string sheets() const { return dir_ / "quorvane/label-sheets"; }
    // Writes a file into one of the folders, with the Finder type and our creator.
    void Put(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes,
             tb::OSType type) const;

private:
    TempDir dir_;
    std::string saved_;
    bool had_ = false;
};

}  // namespace qvtest
