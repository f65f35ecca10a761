// Filter trees. Sibling lists are walked in loops and only groups are
// descended into, so a long list costs no stack; group nesting is bounded by
// what the editor and the filter files allow.
#include "Sources/SearchDialogs/filterDialogs.h"

#include <cstring>

ParmHandle NewSearchParm() {
    ParmHandle h = tb::NewHandleClear(kGrownParmSize);
    return h;
}

int16_t GetCriteriaMenu(int16_t criterion) {
    switch (criterion) {
    case kCritName: case kCritKind: case kCritItemNote: case kCritParentName: case kCritAncestorName:
    case kCritVersion: case kCritComment:
        return 51;
    case kCritSize: case kCritDepth: case kCritItemsInFolder: case kCritAllItemsBelow: case kCritFreeSpace:
    case kCritSerial:
        return 52;
    case kCritLabel: case kCritType: case kCritCreator: case kCritAttribute: case kCritDiskType:
        return 53;
    case kCritCreated: case kCritModified: case kCritScanDate: case kCritLabelDate:
        return 54;
    default:
        return 0;
    }
}

void DisposeFilter(ParmHandle parm) {
    while (parm) {
        const ParmHandle next = Parm(parm).next;
        DisposeFilter(Parm(parm).firstChild);
        tb::DisposeHandle(parm);
        parm = next;
    }
}

void MinimizeParm(ParmHandle parm) {
    if (!parm) return;
    // Shrinking a block never fails.
    tb::SetHandleSize(parm, TrimmedParmSize(Parm(parm).text[0]));
}

void MaximizeParm(ParmHandle parm) {
    if (!parm || tb::GetHandleSize(parm) >= kGrownParmSize) return;
    // The bytes past the text come back zero: the text buffer is whole again.
    tb::SetHandleSize(parm, kGrownParmSize);
}

void MaxMinFilter(ParmHandle tree, bool grow) {
    for (ParmHandle p = tree; p; p = Parm(p).next) {
        MaxMinFilter(Parm(p).firstChild, grow);
        if (grow) MaximizeParm(p);
        else MinimizeParm(p);
    }
}

bool ParmsOnSameLevel(ParmHandle a, ParmHandle b) {
    for (ParmHandle p = a; p; p = Parm(p).next)
        if (p == b) return true;
    return false;
}

void AddParmToList(ParmHandle& list, ParmHandle parm) {
    Parm(parm).next = nullptr;
    if (!list) {
        list = parm;
        Parm(parm).previous = nullptr;
        return;
    }
    ParmHandle last = list;
    while (Parm(last).next) last = Parm(last).next;
    Parm(last).next = parm;
    Parm(last).connector = kConnectAnd;
    Parm(parm).previous = last;
}

void DeleteParmFromList(ParmHandle& list, ParmHandle parm) {
    SearchParm& p = Parm(parm);
    if (parm == list) {
        list = p.next;
        if (list) Parm(list).previous = nullptr;
    } else if (p.previous) {
        SearchParm& prev = Parm(p.previous);
        prev.next = p.next;
        if (p.next) Parm(p.next).previous = p.previous;
        else prev.connector = kConnectNone;
    } else if (p.parent) {
        // The first member of a group, reached without its list.
        Parm(p.parent).firstChild = p.next;
        if (p.next) Parm(p.next).previous = nullptr;
    }
    tb::DisposeHandle(parm);
}

// A group's only member takes the group's place in the list one level up;
// the group is left empty, for that level's pass to delete.
static void ReplaceGroupByMember(ParmHandle member) {
    SearchParm& m = Parm(member);
    const ParmHandle group = m.parent;
    SearchParm& g = Parm(group);
    m.next = g.next;
    if (g.next) Parm(g.next).previous = member;
    m.parent = g.parent;
    m.connector = g.connector;
    g.firstChild = nullptr;
    g.next = member;
}

void CleanUpParmList(ParmHandle& list) {
    ParmHandle p = list;
    while (p) {
        SearchParm& r = Parm(p);
        const ParmHandle next = r.next;
        if (r.criterion == kCritGroup) {
            CleanUpParmList(r.firstChild);
            if (!r.firstChild) {
                DeleteParmFromList(list, p);
                return;
            }
        }
        if (!r.next) r.connector = kConnectNone;
        if (r.parent && !r.previous && !r.next) {
            ReplaceGroupByMember(p);
            return;
        }
        p = next;
    }
}

// The first criterion at or below p, through first members.
static ParmHandle DescendToCriterion(ParmHandle p) {
    while (p && Parm(p).criterion == kCritGroup && Parm(p).firstChild) p = Parm(p).firstChild;
    return p;
}

// The criterion of the row after p's, or none after the last row.
static ParmHandle NextRow(ParmHandle p) {
    while (p && !Parm(p).next) p = Parm(p).parent;
    return p ? DescendToCriterion(Parm(p).next) : nullptr;
}

ParmHandle GetParmHandle(int32_t n, ParmHandle tree) {
    if (n <= 0 || !tree) return nullptr;
    ParmHandle p = DescendToCriterion(tree);
    for (int32_t row = 1; p && row < n; ++row) p = NextRow(p);
    return p;
}

int32_t GetParmNumber(ParmHandle parm, ParmHandle tree) {
    int32_t row = 0;
    for (ParmHandle p = DescendToCriterion(tree); p && p != parm; p = NextRow(p)) ++row;
    return row;
}
