// The folder the catalogs' scratch files go to, as tests need it: one of the
// test's own, or none at all (every candidate unusable), so that spilling
// fails and the paths for a memory shortage nothing can relieve run.
#pragma once

#include <string>

#include "tests/support/TempDir.h"

namespace qvtest {

class ScratchFolderGuard {
public:
    enum Kind { kOwnFolder, kNoFolder };
    explicit ScratchFolderGuard(Kind kind = kOwnFolder);
    ~ScratchFolderGuard();
    ScratchFolderGuard(const ScratchFolderGuard&) = delete;
    ScratchFolderGuard& operator=(const ScratchFolderGuard&) = delete;
    // The scratch folder the program uses while the guard stands.
    std::string folder() const { return dir_.path() + "/cache/quorvane/scratch"; }
    const std::string& root() const { return dir_.path(); }

private:
    TempDir dir_;
    std::string savedCache_, savedRuntime_, savedHome_;
    bool hadCache_ = false, hadRuntime_ = false, hadHome_ = false;
};

}  // namespace qvtest
