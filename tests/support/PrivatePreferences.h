// A preferences folder of one test's own: tests run side by side in one run
// share the run's folders, so a test that saves the preferences file would
// otherwise hand its settings to every test that starts after it.
#pragma once

#include <cstdlib>
#include <string>

#include "Sources/Palvek/filing_prefs.h"
#include "tests/support/TempDir.h"

namespace qvtest {

class PrivatePreferences {
public:
    PrivatePreferences() {
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_ = old;
        setenv("XDG_CONFIG_HOME", folder_.path().c_str(), 1);
        SetDefaultPreferences();
    }
    ~PrivatePreferences() {
        if (saved_.empty()) unsetenv("XDG_CONFIG_HOME");
        else setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
        SetDefaultPreferences();
    }
    PrivatePreferences(const PrivatePreferences&) = delete;
    PrivatePreferences& operator=(const PrivatePreferences&) = delete;

private:
    TempDir folder_;
    std::string saved_;
};

}  // namespace qvtest
