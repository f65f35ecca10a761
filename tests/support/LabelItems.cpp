/*
 * Makes label items with their data blocks, and gives tests a private place for label files. Text
 * is turned into a Pascal string, copied into a block and attached to an item, which ItemList then
 * takes over and frees. LabelFolders works by changing an environment variable of the whole
 * process, so it affects all code that looks up the data folder while it exists.
 */
#include "tests/support/LabelItems.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "Sources/LabelEditorWindow/labelEditorClick.h"
#include "Sources/Palvek/filing.h"
#include "Toolbox/Drawing.h"
#include "Toolbox/Files.h"
#include "Toolbox/FinderInfo.h"
#include "Toolbox/Text.h"
#include "tests/support/DocumentBuilder.h"

namespace qvtest {

tb::Handle DataBlock(const std::vector<uint8_t>& bytes) {
    tb::Handle h = tb::NewHandleClear(bytes.size());
    // Empty input skips the copy, since data() of an empty vector may be null. A failed allocation
    // comes back as null.
    if (h && !bytes.empty()) std::memcpy(h->bytes, bytes.data(), bytes.size());
    return h;
}

tb::Handle TextBlock(const std::string& text) {
    tb::Str255 p;
    tb::UTF8ToPStr(text, p, sizeof p);
    // The length byte is part of the block: "abc" becomes four bytes, 3 and then the letters.
    return DataBlock(std::vector<uint8_t>(p, p + 1 + p[0]));
}

LabelTemplateItem MakeItem(int16_t kind, tb::Rect bounds, const std::string& text) {
    LabelTemplateItem item;
    item.itemKind = kind;
    item.itemBounds = bounds;
    if (!text.empty()) item.itemData = TextBlock(text);
    return item;
}

ItemList::~ItemList() { LEClearItemList(&start, &end); }

LabelItemHandle ItemList::Add(const LabelTemplateItem& item) {
    LabelItemHandle h = LENewItem(item);
    if (h) LEAppendItemToList(h, &start, &end);
    return h;
}

size_t ItemList::size() const {
    size_t n = 0;
    for (LabelItemHandle h = start; h; h = LItem(h).nextItem) ++n;
    return n;
}

// The picture goes through a file because the PNG writer takes a path. The temporary folder lasts
// until the bytes have been read into the result.
std::vector<uint8_t> PNGBytes(int w, int h) {
    TempDir dir;
    tb::CGContextRef c = tb::CGBitmapContextCreate(w, h);
    tb::CGContextSetRGBFillColor(c, 0, 0.5, 0, 1);
    tb::CGContextFillRect(c, tb::CGRectMake(0, 0, w, h));
    const std::string path = dir / "picture.png";
    tb::CGBitmapContextWritePNG(c, path.c_str());
    tb::CGContextRelease(c);
    return ReadFileBytes(path);
}

LabelFolders::LabelFolders() {
    const char* old = std::getenv("XDG_DATA_HOME");
    // Remembers whether the variable was set at all, so that the destructor can tell an empty
    // value from an unset one.
    had_ = old != nullptr;
    saved_ = old ? old : "";
    setenv("XDG_DATA_HOME", dir_.path().c_str(), 1);
    // mkdir makes one level at a time, so the parent has to come before the two folders inside it.
    mkdir((dir_ / "quorvane").c_str(), 0700);
    mkdir(templates().c_str(), 0700);
    mkdir(sheets().c_str(), 0700);
}

LabelFolders::~LabelFolders() {
    if (had_) setenv("XDG_DATA_HOME", saved_.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
}

void LabelFolders::Put(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes,
                       tb::OSType type) const {
    const std::string path = folder + "/" + name;
    WriteFileBytes(path, bytes);
    tb::FSRef ref;
    // The Finder type and creator are attached to a file that already exists, so the bytes are
    // written first. If no reference can be made, the file stays without them.
    if (tb::FSPathMakeRef(path, ref) != tb::noErr) return;
    tb::FinderInfo info;
    info.fdType = type;
    info.fdCreator = kCatalogCreator;
    tb::WriteFinderInfo(ref, info);
}

}  // namespace qvtest
