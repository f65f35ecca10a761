// Points the scratch folder candidates at a test's own folder, or at places
// where no folder can be made.
#include "tests/support/ScratchFolder.h"

#include <cstdlib>

namespace qvtest {
namespace {

void Save(const char* name, std::string& value, bool& had) {
    const char* v = std::getenv(name);
    had = v != nullptr;
    if (had) value = v;
}

void Restore(const char* name, const std::string& value, bool had) {
    if (had) setenv(name, value.c_str(), 1);
    else unsetenv(name);
}

}  // namespace

ScratchFolderGuard::ScratchFolderGuard(Kind kind) {
    Save("XDG_CACHE_HOME", savedCache_, hadCache_);
    Save("XDG_RUNTIME_DIR", savedRuntime_, hadRuntime_);
    Save("HOME", savedHome_, hadHome_);
    // /proc takes no new folders, so no candidate can be made.
    const std::string base = kind == kOwnFolder ? dir_.path() : std::string("/proc");
    setenv("XDG_CACHE_HOME", (base + "/cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (base + "/runtime").c_str(), 1);
    setenv("HOME", base.c_str(), 1);
}

ScratchFolderGuard::~ScratchFolderGuard() {
    Restore("XDG_CACHE_HOME", savedCache_, hadCache_);
    Restore("XDG_RUNTIME_DIR", savedRuntime_, hadRuntime_);
    Restore("HOME", savedHome_, hadHome_);
}

}  // namespace qvtest
