// Drives the application's modal dialogs as a user would: each action acts
// on the dialog that is up (a dialog opened over another one included), one
// at a time, once the loop has taken the hits of the one before.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Sources/Dialogs/dialogs_app.h"
#include "Toolbox/Dialogs.h"

namespace qvtest {

using DialogAction = std::function<void(tb::DialogRef)>;

class DialogRun {
public:
    explicit DialogRun(std::vector<DialogAction> actions) : actions_(std::move(actions)) {
        SetDialogScriptForTests([this](tb::DialogRef d, int round) {
            ASSERT_LT(round, 200) << "the dialog did not close";
            if (tb::DialogHasPendingHit(d) || next_ >= actions_.size()) return;
            actions_[next_++](d);
        });
    }
    ~DialogRun() { SetDialogScriptForTests(nullptr); }
    DialogRun(const DialogRun&) = delete;
    DialogRun& operator=(const DialogRun&) = delete;
    size_t done() const { return next_; }

private:
    std::vector<DialogAction> actions_;
    size_t next_ = 0;
};

inline DialogAction Click(int16_t item) {
    return [item](tb::DialogRef d) { tb::DialogTestClickItem(d, item); };
}
// A click `dx` pixels in from the item's left, half way down, as the mouse
// makes it: whatever lies on top at that point gets it.
inline DialogAction ClickAt(int16_t item, int16_t dx) {
    return [item, dx](tb::DialogRef d) {
        const tb::Rect r = tb::GetDialogItemRect(d, item);
        EXPECT_TRUE(tb::DialogTestClickAt(d, tb::Point{int16_t((r.top + r.bottom) / 2), int16_t(r.left + dx)}));
    };
}
// A key pressed and released (a GDK key value).
inline DialogAction Key(uint32_t keyval) {
    return [keyval](tb::DialogRef d) { tb::DialogTestPressKey(d, keyval, false); };
}
inline DialogAction Text(int16_t item, std::string text) {
    return [item, text](tb::DialogRef d) { tb::SetDialogItemText(d, item, text); };
}
inline DialogAction Choose(int16_t popup, int16_t entry) {
    return [popup, entry](tb::DialogRef d) { tb::DialogTestChoosePopupItem(d, popup, entry); };
}
inline DialogAction Expect(std::function<void(tb::DialogRef)> check) { return check; }
// The field that has the keyboard focus, and a field's text.
inline DialogAction ExpectSelected(int16_t item) {
    return [item](tb::DialogRef d) { EXPECT_EQ(tb::GetDialogKeyboardFocusItem(d), item); };
}
inline DialogAction ExpectText(int16_t item, std::string text) {
    return [item, text](tb::DialogRef d) { EXPECT_EQ(tb::GetDialogItemText(d, item), text); };
}

}  // namespace qvtest
