// The filter name dialog, the option dialogs and the automatic filter,
// driven as a user would.
#include "Sources/SearchDialogs/filterOptionDialogs.h"

#include <gtest/gtest.h>

#include <string>

#include "Toolbox/Dialogs.h"
#include "Toolbox/MacTypes.h"
#include "tests/support/AppFixture.h"
#include "tests/support/DialogRun.h"

using namespace qvtest;

namespace {

class FilterOptionDialogs : public AppWindowsTest {};

std::string NameOf(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

void SetName(tb::Str31 name, const std::string& text) {
    name[0] = uint8_t(text.size());
    for (size_t i = 0; i < text.size(); ++i) name[i + 1] = uint8_t(text[i]);
}

TEST_F(FilterOptionDialogs, FilterNameIsCutColonsBecomeHyphensAndEmptyIsRefused) {
    struct Case {
        const char* start;
        std::vector<DialogAction> actions;
        bool ok;
        const char* name;
    };
    const std::string forty(40, 'x');
    std::vector<DialogAction> typeForty{Text(4, "")};
    for (char c : forty) typeForty.push_back(Key(uint32_t(c)));
    typeForty.push_back(Click(1));
    const Case cases[] = {
        {"Old", {ExpectText(4, "Old"), Text(4, "Disks: 2024"), Click(1)}, true, "Disks- 2024"},
        {"", std::move(typeForty), true, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
        // OK on an empty field does nothing; the dialog stays until a name comes.
        {"Keep", {Text(4, ""), Click(1), ExpectText(4, ""), Text(4, "New"), Click(1)}, true, "New"},
        {"Keep", {Text(4, "Other"), Click(2)}, false, "Keep"},
        {"Caf\x8e", {ExpectText(4, "Caf\xc3\xa9"), Click(1)}, true, "Caf\x8e"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        tb::Str31 name;
        SetName(name, k.start);
        const size_t steps = k.actions.size();
        DialogRun run(k.actions);
        EXPECT_EQ(DoNewParmDialog(nullptr, nullptr, name), k.ok);
        EXPECT_EQ(run.done(), steps);
        EXPECT_EQ(NameOf(name), k.name);
    }
}

}  // namespace
