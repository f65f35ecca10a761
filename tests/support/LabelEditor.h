// The label editor for GUI tests: a fixture that starts each test with the
// editor closed and its remembered place, size and template forgotten, label
// folders of the test's own, and helpers that drive the editor's controls,
// alerts and scroll bars as the user does.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/LabelEditorWindow/labelEditorWindow.h"
#include "tests/support/AppFixture.h"
#include "tests/support/LabelItems.h"

namespace qvtest {

// An alert the editor showed: its number and the text of its first parameter
// (the error number for the file alerts).
struct ShownAlert {
    int16_t number;
    std::string first;
    bool operator==(const ShownAlert&) const = default;
};

class LabelEditorTest : public AppWindowsTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Labels > Label Editor; the editor's window, drawn.
    WindowRef Open();
    // A control of the editor pressed (its command reaches the editor's handlers).
    void Press(tb::ControlRef control);
    // An item of the template popup chosen.
    void ChooseTemplate(uint16_t item);
    // Answers alerts by number with these buttons in turn (the last repeats)
    // and records each one shown.
    void Answer(std::map<int16_t, std::vector<int16_t>> answers);
    // A template file of the test's folder with those items (text items get
    // their text), as the editor writes it.
    void PutTemplate(const std::string& name, const std::vector<LabelTemplateItem>& items,
                     LabelTemplateDimensions dim = LabelTemplateDimensions{2.75f, 2.125f, 0.125f, 0.5f, 0});
    // The template popup's item texts.
    std::vector<std::string> TemplateMenu() const;
    // The edited template's name.
    static std::string EditedName();
    // The number of items of the edited template.
    static size_t ItemCount();
    // Adds an item to the edited template (back-most), as drawing one does.
    static void AddItem(const LabelTemplateItem& item);

    std::unique_ptr<LabelFolders> folders;
    std::vector<ShownAlert> alerts;

private:
    std::map<int16_t, std::vector<int16_t>> answers_;
};

}  // namespace qvtest
