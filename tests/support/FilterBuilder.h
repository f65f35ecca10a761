// Builds filter trees for tests: criterion records as the dialogs fill them
// in, chains joined by connectors, groups, and an owner that frees a tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Sources/Searching/searching.h"

namespace qvtest {

// A grown record with its text as typed (Mac Roman bytes); not resolved.
ParmHandle Criterion(int16_t criterion, int16_t op, const std::string& text = "", bool matchCase = false);
// A grown record with a number value (label item, attribute, disk type, day).
ParmHandle ValueCriterion(int16_t criterion, int16_t op, uint32_t value);
// Links the records as one sibling list: connectors[i] joins record i to
// record i + 1 (the last gets 0). Answers the first record.
ParmHandle Chain(const std::vector<ParmHandle>& records, const std::vector<int16_t>& connectors);
// A group whose members are linked as by Chain.
ParmHandle Group(const std::vector<ParmHandle>& members, const std::vector<int16_t>& connectors);

// Owns a tree: frees it when the test ends.
class Filter {
public:
    explicit Filter(ParmHandle tree = nullptr) : tree_(tree) {}
    ~Filter();
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;
    ParmHandle get() const { return tree_; }
    ParmHandle& ref() { return tree_; }
    operator ParmHandle() const { return tree_; }

private:
    ParmHandle tree_;
};

}  // namespace qvtest
