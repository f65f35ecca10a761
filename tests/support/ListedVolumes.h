// Folders that stand as the only mounted volumes for the length of a test,
// through the Toolbox's QUORVANE_VOLUMES seam.
#pragma once

#include <string>
#include <vector>

#include "Toolbox/Volumes.h"

namespace qvtest {

class ListedVolumes {
public:
    ListedVolumes();
    ~ListedVolumes();  // puts the environment back and rereads the mount table
    ListedVolumes(const ListedVolumes&) = delete;
    ListedVolumes& operator=(const ListedVolumes&) = delete;

    // Lists one more folder (which must exist) and answers its volume.
    tb::FSVolumeRefNum Add(const std::string& folder);
    // Takes a folder off the list, as if its disk had been ejected.
    void Remove(const std::string& folder);

private:
    void Apply();
    std::vector<std::string> folders_;
    std::string savedVolumes_, savedOnly_;
    bool hadVolumes_ = false, hadOnly_ = false;
};

}  // namespace qvtest
