// The filter Find Again and Find All repeat.
#include "Sources/Searching/searching_filters.h"

#include <cstring>

#include "Sources/SearchDialogs/filterDialogs.h"
#include "Sources/Searching/searching_commands.h"
#include "Toolbox/Memory.h"

namespace {

// Copies the sibling list from `first` on with all members below it; the
// copies' parent is `parent`. Sibling lists are walked in a loop, only
// groups are descended into.
ParmHandle CopyList(ParmHandle first, ParmHandle parent, bool& failed) {
    ParmHandle head = nullptr, last = nullptr;
    for (ParmHandle p = first; p; p = Parm(p).next) {
        const size_t size = tb::GetHandleSize(p);
        ParmHandle copy = tb::NewHandleClear(size);
        if (!copy) {
            failed = true;
            DisposeFilter(head);
            return nullptr;
        }
        std::memcpy(copy->bytes, p->bytes, size);
        SearchParm& c = Parm(copy);
        c.parent = parent;
        c.previous = last;
        c.next = nullptr;
        c.firstChild = nullptr;
        if (last) Parm(last).next = copy;
        else head = copy;
        last = copy;
        if (Parm(p).firstChild) {
            c.firstChild = CopyList(Parm(p).firstChild, copy, failed);
            if (failed) {
                DisposeFilter(head);
                return nullptr;
            }
        }
    }
    return head;
}

}  // namespace

ParmHandle CopyFilter(ParmHandle tree) {
    bool failed = false;
    return CopyList(tree, nullptr, failed);
}

bool SetRepeatedFilter(ParmHandle tree) {
    ParmHandle copy = CopyFilter(tree);
    DisposeFilter(gFilterParm);
    gFilterParm = copy;
    return copy != nullptr || tree == nullptr;
}
