// A test fixture for GUI tests of the running application: no window open
// at the start and end of each test, no file-dialog driver left behind, and
// two-disk test documents opened into windows.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/palvek.h"
#include "Toolbox/Navigation.h"
#include "tests/support/AppHarness.h"
#include "tests/support/TempDir.h"

namespace qvtest {

class AppWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartApplicationForTests();
        CloseAllWindowsForTests();
    }
    void TearDown() override {
        tb::NavSetShownHookForTests(nullptr);
        CloseAllWindowsForTests();
    }
    // Writes a two-disk document into the test folder and opens it; its window is in front.
    WindowRef OpenTestCatalog(const std::string& name, bool readOnly = false) {
        const std::string path = WriteTestCatalog(dir / name);
        tb::FSRef ref;
        EXPECT_EQ(tb::FSPathMakeRef(path, ref), tb::noErr);
        OpenFileRef(ref, true, readOnly);
        return theFrontWindow;
    }
    TempDir dir;
};

}  // namespace qvtest
