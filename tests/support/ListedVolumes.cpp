// Sets QUORVANE_VOLUMES and QUORVANE_ONLY_LISTED_VOLUMES and rereads the mounts.
#include "tests/support/ListedVolumes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace qvtest {

// The values are copied into strings before Apply overwrites the variables, because the pointer
// from getenv need not outlive a setenv. The two flags keep a variable that was unset apart from
// one that was set but empty.
ListedVolumes::ListedVolumes() {
    if (const char* v = std::getenv("QUORVANE_VOLUMES")) {
        hadVolumes_ = true;
        savedVolumes_ = v;
    }
    if (const char* v = std::getenv("QUORVANE_ONLY_LISTED_VOLUMES")) {
        hadOnly_ = true;
        savedOnly_ = v;
    }
    Apply();
}

ListedVolumes::~ListedVolumes() {
    if (hadVolumes_) setenv("QUORVANE_VOLUMES", savedVolumes_.c_str(), 1);
    else unsetenv("QUORVANE_VOLUMES");
    if (hadOnly_) setenv("QUORVANE_ONLY_LISTED_VOLUMES", savedOnly_.c_str(), 1);
    else unsetenv("QUORVANE_ONLY_LISTED_VOLUMES");
    tb::FSRefreshVolumes();
}

void ListedVolumes::Apply() {
    std::string list;
    // The separator goes in front of every folder but the first: "/a" and "/b" give "/a:/b".
    for (const std::string& f : folders_) list += (list.empty() ? "" : ":") + f;
    setenv("QUORVANE_VOLUMES", list.c_str(), 1);
    setenv("QUORVANE_ONLY_LISTED_VOLUMES", "1", 1);
    tb::FSRefreshVolumes();
}

tb::FSVolumeRefNum ListedVolumes::Add(const std::string& folder) {
    folders_.push_back(folder);
    Apply();
    tb::FSVolumeRefNum volume = tb::kFSInvalidVolumeRefNum;
    // A failed lookup fails the test without stopping it, so the caller still gets a value back.
    EXPECT_EQ(tb::FSGetVolumeForPath(folder, volume), tb::noErr) << folder;
    return volume;
}

void ListedVolumes::Remove(const std::string& folder) {
    // Drops every equal entry; a folder that was not listed changes nothing, though the mounts are
    // still reread.
    folders_.erase(std::remove(folders_.begin(), folders_.end(), folder), folders_.end());
    Apply();
}

}  // namespace qvtest
