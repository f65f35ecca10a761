// Filter trees for tests, linked by hand the way the tree invariants say.
#include "tests/support/FilterBuilder.h"

#include <cstring>
#include <stdexcept>

#include "Sources/SearchDialogs/filterDialogs.h"

namespace qvtest {

// Throws instead of answering null, so the builders below can use the handle without a check.
static ParmHandle NewRecord(int16_t criterion, int16_t op) {
    ParmHandle h = NewSearchParm();
    if (!h) throw std::runtime_error("no memory for a criterion record");
    Parm(h).criterion = criterion;
    Parm(h).op = op;
    return h;
}

ParmHandle Criterion(int16_t criterion, int16_t op, const std::string& text, bool matchCase) {
    ParmHandle h = NewRecord(criterion, op);
    SearchParm& p = Parm(h);
    p.matchCase = matchCase ? 1 : 0;
    // The length has to fit the one byte in front of the text, so a text of 300 bytes is cut to
    // its first 255.
    const size_t n = std::min<size_t>(text.size(), 255);
    p.text[0] = uint8_t(n);
    std::memcpy(p.text + 1, text.data(), n);
    return h;
}

ParmHandle ValueCriterion(int16_t criterion, int16_t op, uint32_t value) {
    ParmHandle h = NewRecord(criterion, op);
    Parm(h).value = value;
    return h;
}

// Overwrites the links and connector of each record. With records a, b, c and connectors x, y, a
// gets x, b gets y and c gets kConnectNone. Too few connectors make at() throw; surplus ones are
// ignored.
ParmHandle Chain(const std::vector<ParmHandle>& records, const std::vector<int16_t>& connectors) {
    for (size_t i = 0; i < records.size(); ++i) {
        SearchParm& p = Parm(records[i]);
        p.previous = i > 0 ? records[i - 1] : nullptr;
        p.next = i + 1 < records.size() ? records[i + 1] : nullptr;
        p.connector = i + 1 < records.size() ? connectors.at(i) : int16_t(kConnectNone);
    }
    return records.empty() ? nullptr : records.front();
}

// The group points only at its first member, while each member points back at the group. The
// group's own sibling links are set when it is passed to Chain in turn.
ParmHandle Group(const std::vector<ParmHandle>& members, const std::vector<int16_t>& connectors) {
    ParmHandle group = NewRecord(kCritGroup, 0);
    Parm(group).firstChild = Chain(members, connectors);
    for (ParmHandle m : members) Parm(m).parent = group;
    return group;
}

// Frees the tree held at the end, which may differ from the one given to the constructor, since
// ref() lets a test replace it. Handles taken from get() must not outlive the owner.
Filter::~Filter() { DisposeFilter(tree_); }

}  // namespace qvtest
