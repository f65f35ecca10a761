// File dialogs: choosing files to open, a file to read, a place and name to
// save under, and mounted volumes. Stands in for Navigation Services; built on
// GtkFileChooserDialog, and a GtkDialog listing volumes for volume choices.
// Every dialog runs modally in a nested main loop and returns when it closes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Toolbox/Files.h"
#include "Toolbox/MacTypes.h"
#include "Toolbox/Volumes.h"

namespace tb {

// Texts are UTF-8; an empty one takes the desktop's own.
struct NavDialogOptions {
    std::string windowTitle;
    std::string message;
    std::string actionButtonLabel;
    std::string cancelButtonLabel;
    std::string savedFileName;       // save dialogs: the name proposed
    bool allowMultipleFiles = false;
    bool showInvisibleFiles = false;
};

// Decides whether one entry is listed (folders of the open dialogs are always
// listed so that the user can go into them).
using NavObjectFilterProc = std::function<bool(const FSRef& ref, const FSCatalogInfo& info)>;

// A control of the dialog's own area below the file list: a check box (value
// 0 or 1) or a popup (value: the 1-based item chosen; an item "-" is a
// separator). `onChange` is told each new value the user gives it.
struct NavCustomControl {
    enum Kind { kCheckBox, kPopup } kind = kCheckBox;
    std::string title;
    std::vector<std::string> items;
    int value = 0;
    std::function<void(int value)> onChange;
};

struct NavReplyRecord {
    bool validRecord = false;
    std::vector<FSRef> selection;    // open and choose: the items chosen, in order
    bool replacing = false;          // save: the name chosen exists already
    FSRef saveFolder;                // save: the folder and the name chosen
    std::string saveFileName;        // (file-system bytes)
};

// Chooses existing files. Answers noErr with reply.validRecord set, or
// userCanceledErr; another error when the dialog cannot be made.
OSErr NavGetFile(const NavDialogOptions& options, const NavObjectFilterProc& filter,
                 std::vector<NavCustomControl>* controls, NavReplyRecord& reply);
// Chooses a folder and a name to save under; a name that exists is confirmed
// with the desktop's replace question.
OSErr NavPutFile(const NavDialogOptions& options, std::vector<NavCustomControl>* controls, NavReplyRecord& reply);

// Lists the mounted volumes the filter admits (icon, name, size), the first
// one selected. `poll`, when given, is called about twice a second while the
// dialog is up, after the mount table has been reread and the list refreshed;
// answering true cancels the dialog at once (the caller keeps what it found).
OSErr NavChooseVolumes(const NavDialogOptions& options, const NavObjectFilterProc& filter,
                       const std::function<bool()>& poll, NavReplyRecord& reply);

// Test seam: tests act on the dialog that is up as a user would. The hook
// runs once each time a dialog of this file has been shown.
void NavSetShownHookForTests(std::function<void()> hook);
// Selects files in the open dialog, or the folder and name in a save dialog.
bool NavTestSelectFiles(const std::vector<std::string>& paths);
bool NavTestSetSaveName(const std::string& folder, const std::string& name);
// Clicks a custom control (a check box toggles) or picks a popup item.
bool NavTestClickControl(size_t index, int popupItem = 0);
// Selects the volume rows whose names are given (volume dialogs).
bool NavTestSelectVolumes(const std::vector<std::string>& names);
// The names the volume dialog lists, in order.
std::vector<std::string> NavTestListedVolumes();
// Presses the action button (true) or Cancel (false).
void NavTestRespond(bool accept);

}  // namespace tb
