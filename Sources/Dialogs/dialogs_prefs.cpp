// The preferences dialogs over the shared dialog frame.
// Calls the dialog frame, the preference globals and file, the folder and
// volume popups, the file chooser, the font registry, sorting and the windows.
#include "Sources/Dialogs/dialogs_prefs.h"

#include <cstring>
#include <string>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Dialogs/dialogs_frame.h"
#include "Sources/Drawing/sorting.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/qvnavigation.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Palvek/utilities_draw.h"
#include "Sources/Palvek/utilities_files.h"
#include "Toolbox/Dialogs.h"
#include "Toolbox/Drawing.h"
#include "Toolbox/Fonts.h"
#include "Toolbox/Icons.h"
#include "Toolbox/Text.h"

// Runs the settings dialogs by filling a ModalSpec with callbacks and handing it to
// RunModalDialog. In each one setUp loads the controls from the preference globals, hit reacts to
// clicks, and onOK writes the globals and saves the preferences file. Choices that need more than
// a control's own value wait in working copies until OK, so Cancel drops them. Two small nested
// dialogs ask for a font size or indentation that a popup doesn't list. The font and icon dialog
// draws live samples from file-level working values and redraws the catalog windows after it
// closes.
int16_t gFISCTextFont = 1;
uint16_t gFISCTextSize = 9;
uint16_t gFISCIconSize = 16;
// The second working set mirrors the printing font, size and icon size, as the first mirrors those
// of the catalog lists. DoFontIconSettingsDialog overwrites both sets each time it starts, so a
// cancelled choice can't show up the next time.
int16_t gFISPTextFont = 1;
uint16_t gFISPTextSize = 9;
uint16_t gFISPIconSize = 16;

namespace {

enum : int16_t { kOK = 1 };

// ---- The other-size and other-indentation dialog ----

constexpr int16_t kOtherDialog = 157;
constexpr int16_t kOtherField = 4;
constexpr int16_t kOtherPrompt = 5;

// Runs DLOG 157 over the dialog that is up: the field starts with `text`
// selected; `accept` decides whether OK may close it. True on OK.
bool RunOtherDialog(const char* promptKey, const std::string& text, int16_t maxChars,
                    const std::function<bool(const std::string&)>& accept) {
    // The callbacks capture the parameters by reference. That holds because RunModalDialog comes
    // back only when the dialog has ended, while this frame is still alive; the spec must not be
    // kept beyond the call.
    ModalSpec spec;
    spec.number = kOtherDialog;
    // The calling dialog already cleared the undo stack and turned the menus off, so this run must
    // leave both alone. That is also why it can pass no record and no window.
    spec.nested = true;
    spec.editItem = kOtherField;
    spec.maxChars = maxChars;
    spec.setUp = [&](tb::DialogRef d) {
        tb::SetDialogItemText(d, kOtherPrompt, DLocalizedText(promptKey));
        tb::SetDialogItemText(d, kOtherField, text);
        tb::SelectDialogItemText(d, kOtherField, 0, -1);
    };
    // A refused text keeps the dialog open: it beeps and selects the whole field again, so the
    // next keystroke replaces the entry. When the text is accepted, the accept callback has
    // already stored the parsed value in the caller's variable.
    spec.acceptOK = [&](tb::DialogRef d) {
        if (accept(tb::GetDialogItemText(d, kOtherField))) return true;
        tb::SysBeep();
        tb::SelectDialogItemText(d, kOtherField, 0, -1);
        return false;
    };
    return RunModalDialog(nullptr, nullptr, spec) == kOK;
}

// A point size is decimal digits only, within what the lists can be set to.
bool ParseFontSize(const std::string& text, int16_t& size) {
    // Three digits at most keep n at 999 or below, so neither the int nor the later narrowing to
    // int16_t can overflow. The limit is checked here as well as in the field's own maxChars.
    if (text.empty() || text.size() > 3) return false;
    int n = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return false;
        // Builds the number digit by digit: "12" gives 1, then 1 * 10 + 2 = 12. Leading zeros are
        // accepted, so "012" is 12 too.
        n = n * 10 + (ch - '0');
    }
    if (n < kSmallestFontSize || n > kLargestFontSize) return false;
    // Written only once every check has passed, so a refused text leaves the caller's size as it
    // was.
    size = int16_t(n);
    return true;
}

// Indentation is 1 to 4 characters that Mac Roman has.
bool ParseIndent(const std::string& text, tb::Str4 out) {
    tb::Str255 chars;
    // The conversion goes into a full Str255 first and the length is tested there, because a Str4
    // has room for only four characters after its length byte. Text with a character outside Mac
    // Roman is refused, not replaced.
    if (!tb::UTF8ToMacRomanExact(text, chars, sizeof chars) || chars[0] < 1 || chars[0] > 4) return false;
    // Copies the length byte and the characters, so " -" moves 3 bytes: 2, space, hyphen. Bytes of
    // out beyond that keep their old contents.
    std::memcpy(out, chars, size_t(chars[0]) + 1);
    return true;
}

// ---- Popups ----

std::string PopupText(tb::DialogRef d, int16_t item) {
    return tb::GetDialogPopupItemText(d, item, tb::GetDialogItemValue(d, item));
}

// The entry whose text equals `text`, case folded as Mac Roman; 0 when none does.
int16_t FindInPopup(tb::DialogRef d, int16_t item, const std::string& text) {
    // Both texts go through the same conversion to Mac Roman before they are compared, so a name
    // is matched in the form the preferences store. Items count from 1, which leaves 0 free to
    // mean not found; of several equal entries the first one wins.
    tb::Str255 wanted, entry;
    tb::UTF8ToPStr(text, wanted, sizeof wanted);
    const int16_t count = tb::CountDialogPopupItems(d, item);
    for (int16_t i = 1; i <= count; ++i) {
        tb::UTF8ToPStr(tb::GetDialogPopupItemText(d, item, i), entry, sizeof entry);
        if (UEqualString(entry, wanted, false)) return i;
    }
    return 0;
}

// ---- General preferences ----

constexpr int16_t kCreatorField = 5;
constexpr int16_t kChooseFileButton = 6;
constexpr int16_t kIndentPopup = 8;
constexpr int16_t kSeparatorPopup = 10;
constexpr int16_t kTempVolumePopup = 12;
constexpr int16_t kRememberBox = 15;
constexpr int16_t kOpenLastBox = 16;
constexpr int16_t kIndentTab = 1, kIndentSpace = 2, kIndentOther = 4;

// An inverted box is checked while its bit is clear: box 17 is checked when kPrefNoSplash is off.
// The same table drives showing, toggling and storing, so a new box needs only a row here and an
// item in the dialog.
constexpr FlagBox kGeneralPrefBoxes[] = {
    {17, kPrefNoSplash, true},
    {18, kPrefEmptyTrashWithoutAsking, true},
    {19, kPrefOpenReadOnly, false},
};

// A Pascal string keeps its length in byte 0, so both the length and the first character must
// match; a tab followed by something else counts as other characters.
bool IsOneChar(const unsigned char* chars, unsigned char c) { return chars[0] == 1 && chars[1] == c; }

// The indentation popup shows `chars`: tab, space, or the other entry with
// the characters between the opening and closing texts.
void ShowIndentation(tb::DialogRef d, const unsigned char* chars) {
    // The first three entries are read back from the popup and only the fourth is built anew.
    // Because of that the function can run after every choice without entries piling up or older
    // characters lingering in the last one.
    std::vector<std::string> entries;
    for (int16_t i = 1; i <= 3; ++i) entries.push_back(tb::GetDialogPopupItemText(d, kIndentPopup, i));
    std::string other = DLocalizedText("dialog box string other menu item text");
    const bool tab = IsOneChar(chars, '\t'), space = IsOneChar(chars, ' ');
    if (!tab && !space)
        other += DLocalizedText("dialog box string open spacing character") + tb::PStrToUTF8(chars) +
                 DLocalizedText("dialog box string close spacing character");
    entries.push_back(other);
    // The entries are replaced before the value is set, so the selection refers to the new list.
    // Entry 4 exists by then even when tab or space is chosen.
    tb::SetDialogPopupItems(d, kIndentPopup, entries);
    tb::SetDialogItemValue(d, kIndentPopup, tab ? kIndentTab : space ? kIndentSpace : kIndentOther);
}

// Takes the bytes from the top down, the reverse of CreatorFromText. A creator padded with spaces
// therefore shows those spaces in the field.
std::string CreatorText(tb::OSType creator) {
    const unsigned char chars[4] = {uint8_t(creator >> 24), uint8_t(creator >> 16), uint8_t(creator >> 8),
                                    uint8_t(creator)};
    return tb::MacRomanToUTF8(chars, 4);
}

// Four characters, first most significant; a shorter text is padded with spaces.
tb::OSType CreatorFromText(const std::string& text) {
    tb::Str255 chars;
    tb::UTF8ToPStr(text, chars, sizeof chars);
    tb::OSType creator = 0;
    // Each round shifts the earlier characters up by one byte. The text "R*" becomes 0x52, 0x2A,
    // 0x20, 0x20, which is 0x522A2020; an empty text gives four spaces, not zero, and anything
    // after the fourth character is ignored.
    for (int i = 0; i < 4; ++i) creator = (creator << 8) | (i < chars[0] ? chars[i + 1] : uint8_t(' '));
    return creator;
}

// ---- Defaults ----

constexpr int16_t kHeightPopup = 5, kWidthPopup = 7, kTemplatePopup = 10, kSheetPopup = 13;
constexpr int16_t kAppToPrefsButton = 16, kPrefsToDocumentButton = 17;

using FolderFinder = tb::OSErr (*)(bool, tb::FSRef&);
using FolderLoader = tb::OSErr (*)(std::vector<std::string>&, const tb::FSRef&);

// A popup of a folder's files, the one named `chosen` selected, else the first.
void ShowFolderPopup(tb::DialogRef d, int16_t item, FolderFinder find, FolderLoader load, const unsigned char* chosen) {
    std::vector<std::string> names;
    // Without a folder of the user's the shipped files are still listed.
    tb::FSRef folder;
    // When the search fails the reference is reset to a blank one, so the loader doesn't work from
    // whatever the failed call left in it.
    if (find(false, folder) != tb::noErr) folder = tb::FSRef();
    load(names, folder);
    tb::SetDialogPopupItems(d, item, names);
    const int16_t found = FindInPopup(d, item, tb::PStrToUTF8(chosen));
    // An empty list has no item 1 to select, so the value is left alone. A saved name that is no
    // longer in the folder falls back to the first entry, and OK then stores that entry's name.
    if (!names.empty()) tb::SetDialogItemValue(d, item, found ? found : 1);
}

// The destination holds 31 characters after its length byte, so a longer name is cut by lowering
// the length before the copy. A cut name won't equal the full entry when FindInPopup looks for it
// later.
void StorePopupName(tb::DialogRef d, int16_t item, tb::Str31 out) {
    tb::Str255 name;
    tb::UTF8ToPStr(PopupText(d, item), name, sizeof name);
    if (name[0] > 31) name[0] = 31;
    std::memcpy(out, name, size_t(name[0]) + 1);
}

// ---- Fonts and icons ----

constexpr uint16_t kSizeOfItem[] = {7, 9, 10, 12, 14, 18, 24};
// Item n of the popup stands for kSizeOfItem[n - 1], so item 4 is 12 points. Items 1 to 7 carry
// sizes and item 9 opens the size dialog; item 8 has no size, and FontSideHit treats it as no
// change.
constexpr int16_t kOtherSizeItem = 9;
constexpr uint16_t kIconOfItem[] = {12, 16, 32};

// Describes one half of the dialog: the item numbers of its controls and references to its working
// values. Writing through the references changes the file-level globals, which is how
// FISSampleProc sees a new choice at the next redraw.
struct FontIconSide {
    int16_t fontPopup, sizePopup, iconPopup, iconSample, textSample;
    int16_t& font;
    uint16_t& size;
    uint16_t& icon;
};

constexpr FlagBox kFontIconBoxes[] = {
    {12, kPrefReportsUseListFont, false}, {13, kPrefNeverCondense, true}, {14, kPrefPlainListBackground, true},
    {15, kPrefDatesWithTime, false},      {16, kPrefRelativeDates, false},
};

// A size outside the table, such as 11, selects the other-size item, while 12 selects item 4.
int16_t SizeItem(uint16_t size) {
    for (int16_t i = 0; i < 7; ++i)
        if (kSizeOfItem[i] == size) return int16_t(i + 1);
    return kOtherSizeItem;
}

// A size other than 12 or 32 shows as the middle entry, 16. Showing it doesn't alter the stored
// size; that takes a choice in the popup.
int16_t IconItem(uint16_t size) { return size == 12 ? 1 : size == 32 ? 3 : 2; }

void ShowFontSide(tb::DialogRef d, const FontIconSide& s, const std::vector<std::string>& families) {
    tb::SetDialogPopupItems(d, s.fontPopup, families);
    const int16_t found = FindInPopup(d, s.fontPopup, tb::FontNameForFontNumber(s.font));
    // If the font isn't among the families the last one is selected, but s.font keeps its number.
    // It changes only when the user chooses from the popup.
    tb::SetDialogItemValue(d, s.fontPopup, found ? found : int16_t(families.size()));
    tb::SetDialogItemValue(d, s.sizePopup, SizeItem(s.size));
    tb::SetDialogItemValue(d, s.iconPopup, IconItem(s.icon));
}

// A popup choice of one side: the working value follows it and the sample redraws when it changed.
void FontSideHit(tb::DialogRef d, const FontIconSide& s, int16_t item) {
    if (item == s.fontPopup) {
        const int16_t font = tb::FontNumberForFontName(PopupText(d, item));
        if (font != s.font) {
            s.font = font;
            tb::InvalDialogItem(d, s.textSample);
        }
    } else if (item == s.sizePopup) {
        const int16_t chosen = tb::GetDialogItemValue(d, item);
        uint16_t size = s.size;
        // The size starts as the current one, so an item without a size, or Cancel in the nested
        // dialog, leaves it unchanged.
        if (chosen >= 1 && chosen <= 7) size = kSizeOfItem[chosen - 1];
        else if (chosen == kOtherSizeItem) size = uint16_t(DoOtherTextSizeDialog(int16_t(s.size)));
        // Selects the item that fits the final size. Typing 12 under the other entry moves the
        // popup to item 4, and a cancelled size dialog returns it to the item shown before.
        tb::SetDialogItemValue(d, item, SizeItem(size));
        if (size != s.size) {
            s.size = size;
            tb::InvalDialogItem(d, s.textSample);
        }
    } else if (item == s.iconPopup) {
        const int16_t chosen = tb::GetDialogItemValue(d, item);
        const uint16_t icon = chosen >= 1 && chosen <= 3 ? kIconOfItem[chosen - 1] : s.icon;
        if (icon != s.icon) {
            s.icon = icon;
            tb::InvalDialogItem(d, s.iconSample);
        }
    }
}

// No context is installed with this procedure, so it finds its values in the file-level globals.
// Its item numbers must agree with the iconSample and textSample numbers in the sides table of
// DoFontIconSettingsDialog.
void FISSampleProc(tb::DialogRef, int16_t item, void* context, const tb::Rect& rect, void*) {
    switch (item) {
        case 17: FISDrawSampleIconInContext(context, rect, int16_t(gFISCIconSize)); break;
        case 18: FISDrawSampleTextInContext(context, rect, gFISCTextFont, int16_t(gFISCTextSize)); break;
        case 19: FISDrawSampleIconInContext(context, rect, int16_t(gFISPIconSize)); break;
        case 20: FISDrawSampleTextInContext(context, rect, gFISPTextFont, int16_t(gFISPTextSize)); break;
        default: break;
    }
}

void FillSampleBackground(tb::CGContextRef c, const tb::Rect& r) {
    tb::CGContextSetFillColorWithColor(c, tb::CGColorForRGB(windowCompBkgnd));
    tb::CGContextFillRect(c, tb::CGRectMake(r.left, r.top, r.right - r.left, r.bottom - r.top));
}

// A catalog window shows the new look: its disks sorted again, its rows
// built afresh and drawn.
void RedrawCatalogWindow(WindowRef w) {
    // The walk over the windows can also reach ones that hold no catalog; those give no record and
    // are skipped. The content is marked dirty before drawing, otherwise the draw could reuse rows
    // laid out for the old font or icon size.
    if (CatalogWindowInfo* c = CatalogRecordOf(w)) {
        SetSortingMethod(c, -1, int16_t(c->volumeSortMethod), true);
        CMarkWindowContentAsDirty(c);
        CDrawWindow(w);
    }
}

}  // namespace

int16_t DoOtherTextSizeDialog(int16_t size) {
    int16_t chosen = size;
    const bool ok = RunOtherDialog("dialog box string enter new font size prompt", std::to_string(size), 3,
                                   [&chosen](const std::string& text) { return ParseFontSize(text, chosen); });
    // Cancel hands back the size passed in, so the caller needs no separate sign that nothing was
    // chosen.
    return ok ? chosen : size;
}

bool DoOtherIndentDialog(tb::Str4 chars) {
    // The parsed characters land here first and reach chars only after OK. The buffer is filled
    // whenever OK succeeds, since the dialog can't close that way until ParseIndent has accepted
    // the text.
    tb::Str4 chosen;
    const bool ok = RunOtherDialog("dialog box string enter indent characters prompt", tb::PStrToUTF8(chars), 4,
                                   [&chosen](const std::string& text) { return ParseIndent(text, chosen); });
    if (ok) std::memcpy(chars, chosen, size_t(chosen[0]) + 1);
    tb::SetApplicationCursor(tb::kArrowCursor);
    return ok;
}

void DoPreferencesDialog(WindowInfoHeader* record, WindowRef window) {
    // The indentation chosen waits here until OK: Cancel leaves indentChars as it was.
    tb::Str4 indentation;
    std::memcpy(indentation, indentChars, sizeof indentation);
    std::vector<std::string> volumeNames;
    // Filled in setUp and read again in onOK. The popup's item numbers refer to this list, so it
    // must not be reloaded while the dialog is up, or an item could stand for another volume.
    std::vector<tb::FSVolumeRefNum> volumes;
    bool savedVolumeMounted = false, volumePicked = false;
    ModalSpec spec;
    spec.number = 165;
    spec.editItem = kCreatorField;
    spec.maxChars = 4;
    spec.setUp = [&](tb::DialogRef d) {
        tb::SetDialogItemText(d, kCreatorField, CreatorText(textCreator));
        ShowIndentation(d, indentation);
        tb::SetDialogItemValue(d, kSeparatorPopup, int16_t(exportUsingCommas ? 2 : 1));
        volumes = LoadTempFileVolumeMenu(volumeNames);
        tb::SetDialogPopupItems(d, kTempVolumePopup, volumeNames);
        const int16_t shown = GetTempFileVolMenuItemNumber(volumes, gTemporaryDataVolumeCrDate, gTemporaryDataVolumeName);
        tb::SetDialogItemValue(d, kTempVolumePopup, shown);
        uint32_t date = 0;
        tb::Str255 name;
        // The lookup yields a menu item even when the saved volume is absent, so the name behind
        // that item is compared with the saved one. Only a match proves that the item shown is
        // really the user's volume.
        savedVolumeMounted = GetTempFileVolumeInfo(volumes, shown, date, name) == tb::noErr &&
                             StoredPrefNameMatches(gTemporaryDataVolumeName, 63, name);
        tb::SetDialogItemValue(d, kRememberBox, rememberWindowPositions);
        tb::SetDialogItemValue(d, kOpenLastBox, openLastUsedFiles);
        ShowFlagBoxes(d, kGeneralPrefBoxes, gPrefFlags);
        InstallGroupBoxes(d, {{11, "dialog group string sPrefExportBorder"},
                              {14, "dialog group string sPrefTempDataLocationBorder"}});
        InstallExplanation(d, 13, "dialog box string pref temp data location explanation");
        tb::SelectDialogItemText(d, kCreatorField, 0, -1);
    };
    spec.hit = [&](tb::DialogRef d, int16_t item) {
        switch (item) {
            case kChooseFileButton: {
                static const tb::OSType kTypes[] = {tb::FourCC("TEXT"), tb::FourCC("APPL")};
                tb::OSType type = 0, creator = 0;
                // Every file is offered: few files here carry a type at all.
                if (QVNGetSigsFromFile(kTypes, -1, type, creator) == tb::noErr && creator != 0) {
                    tb::SetDialogItemText(d, kCreatorField, CreatorText(creator));
                    tb::SelectDialogItemText(d, kCreatorField, 0, -1);
                }
                break;
            }
            case kIndentPopup: {
                const int16_t chosen = tb::GetDialogItemValue(d, item);
                if (chosen == kIndentTab) tb::PStrSet(indentation, "\t", 1, sizeof indentation);
                else if (chosen == kIndentSpace) tb::PStrSet(indentation, " ", 1, sizeof indentation);
                else if (chosen == kIndentOther) DoOtherIndentDialog(indentation);
                ShowIndentation(d, indentation);
                break;
            }
            case kTempVolumePopup: volumePicked = true; break;
            case kRememberBox:
            case kOpenLastBox: DToggleItem(d, item); break;
            default: ToggleFlagBox(d, kGeneralPrefBoxes, item); break;
        }
    };
    spec.onOK = [&](tb::DialogRef d) {
        // The globals are written only here, so ending the dialog with Cancel needs no restoring.
        openLastUsedFiles = uint8_t(tb::GetDialogItemValue(d, kOpenLastBox));
        exportUsingCommas = uint8_t(tb::GetDialogItemValue(d, kSeparatorPopup) == 2 ? 1 : 0);
        rememberWindowPositions = uint8_t(tb::GetDialogItemValue(d, kRememberBox));
        StoreFlagBoxes(d, kGeneralPrefBoxes, gPrefFlags);
        textCreator = CreatorFromText(tb::GetDialogItemText(d, kCreatorField));
        std::memcpy(indentChars, indentation, sizeof indentChars);
        // A saved volume that is not mounted is shown as the first one; it
        // stays the choice unless the user picked a volume.
        uint32_t date = 0;
        tb::Str255 name;
        // With a saved volume that isn't mounted and no pick by the user, the test fails and the
        // old date and name survive. They are replaced as a pair, and only if the lookup succeeds,
        // so they keep describing one volume.
        if ((savedVolumeMounted || volumePicked) &&
            GetTempFileVolumeInfo(volumes, tb::GetDialogItemValue(d, kTempVolumePopup), date, name) == tb::noErr) {
            gTemporaryDataVolumeCrDate = date;
            tb::PStrCopy(gTemporaryDataVolumeName, name, sizeof gTemporaryDataVolumeName);
        }
        SavePreferencesFile();
    };
    RunModalDialog(record, window, spec);
}

void DoDefaultsPreferencesDialog(WindowInfoHeader* record, WindowRef window) {
    // Null when the front record isn't a catalog; the copy buttons are then dimmed in setUp and
    // ignored in hit.
    CatalogWindowInfo* catalog = CatalogRecord(record);
    ModalSpec spec;
    spec.number = 182;
    spec.setUp = [&](tb::DialogRef d) {
        // The preference counts from 0 and the popup from 1: a stored 0 shows item 1, and onOK
        // subtracts 1 again.
        tb::SetDialogItemValue(d, kHeightPopup, int16_t(defaultWindowSize[0] + 1));
        tb::SetDialogItemValue(d, kWidthPopup, int16_t(defaultWindowSize[1] + 1));
        ShowFolderPopup(d, kTemplatePopup, UFindLabelTemplateFolder, ULoadLabelTemplateMenu, defaultLabelTemplate);
        ShowFolderPopup(d, kSheetPopup, UFindLabelSheetFolder, ULoadLabelSheetMenu, defaultLabelSheetLayout);
        if (!catalog) {
            tb::HiliteDialogItem(d, kAppToPrefsButton, 255);
            tb::HiliteDialogItem(d, kPrefsToDocumentButton, 255);
        }
        InstallGroupBoxes(d, {{8, "dialog group string sDefPrefSizeBorder"},
                              {11, "dialog group string sDefPrefTemplateBorder"},
                              {14, "dialog group string sDefPrefLabelSheetBorder"},
                              {18, "dialog group string sDefPrefCopySettingsBorder"}});
        InstallExplanation(d, 9, "dialog box string def prefs window size explanation");
        InstallExplanation(d, 12, "dialog box string def prefs template explanation");
        InstallExplanation(d, 15, "dialog box string def prefs label sheet explanation");
        InstallExplanation(d, 19, "dialog box string def prefs file 2 app explanation");
        InstallExplanation(d, 20, "dialog box string def prefs app 2 file explanation");
    };
    spec.hit = [&](tb::DialogRef, int16_t item) {
        // The copy buttons act at once, whatever ends the dialog.
        if (!catalog) return;
        if (item == kAppToPrefsButton) CopyDocumentPrefsToApp(catalog);
        else if (item == kPrefsToDocumentButton) CopyAppPrefsToDocument(catalog, window);
    };
    spec.onOK = [](tb::DialogRef d) {
        StorePopupName(d, kTemplatePopup, defaultLabelTemplate);
        StorePopupName(d, kSheetPopup, defaultLabelSheetLayout);
        defaultWindowSize[0] = int16_t(tb::GetDialogItemValue(d, kHeightPopup) - 1);
        defaultWindowSize[1] = int16_t(tb::GetDialogItemValue(d, kWidthPopup) - 1);
        SavePreferencesFile();
    };
    RunModalDialog(record, window, spec);
}

void DoFontIconSettingsDialog(WindowInfoHeader* record, WindowRef window) {
    gFISCTextFont = gCurrentFont;
    gFISCTextSize = gFontSize;
    gFISCIconSize = gIconSize;
    gFISPTextFont = gPrintingCurrentFont;
    gFISPTextSize = gPrintingFontSize;
    gFISPIconSize = gNewPrintingIconSize;
    // Binds each half to its item numbers and working values. The two sets of items don't overlap,
    // so hit can offer each item to both sides and at most one responds.
    const FontIconSide sides[] = {{4, 5, 6, 17, 18, gFISCTextFont, gFISCTextSize, gFISCIconSize},
                                  {8, 9, 10, 19, 20, gFISPTextFont, gFISPTextSize, gFISPIconSize}};
    bool catalogsChanged = false, reportsChanged = false;
    ModalSpec spec;
    spec.number = 184;
    spec.setUp = [&](tb::DialogRef d) {
        tb::SetApplicationCursor(tb::kWatchCursor);
        const std::vector<std::string> families = tb::ListFontFamilies();
        for (const FontIconSide& s : sides) ShowFontSide(d, s, families);
        tb::SetApplicationCursor(tb::kArrowCursor);
        ShowFlagBoxes(d, kFontIconBoxes, gPrefFlags);
        for (int16_t item = 17; item <= 20; ++item) tb::SetDialogUserItemProc(d, item, FISSampleProc, nullptr);
        InstallGroupBoxes(d, {{7, "dialog group string sFISCGroupBox"}, {11, "dialog group string sFISPGroupBox"}});
    };
    spec.hit = [&](tb::DialogRef d, int16_t item) {
        if (ToggleFlagBox(d, kFontIconBoxes, item)) return;
        for (const FontIconSide& s : sides) FontSideHit(d, s, item);
    };
    spec.onOK = [&](tb::DialogRef d) {
        const uint32_t flagsBefore = gPrefFlags;
        StoreFlagBoxes(d, kFontIconBoxes, gPrefFlags);
        // The exclusive or leaves just the bits that differ: 0101 before and 0110 after give 0011.
        // A box toggled twice cancels out and causes neither a save nor a redraw.
        const uint32_t flipped = flagsBefore ^ gPrefFlags;
        if (flipped & kPrefReportsUseListFont) reportsChanged = true;
        if (flipped & (kPrefPlainListBackground | kPrefDatesWithTime | kPrefRelativeDates))
            catalogsChanged = reportsChanged = true;
        if (gCurrentFont != gFISCTextFont || gFontSize != gFISCTextSize) {
            gCurrentFont = gFISCTextFont;
            gFontSize = gFISCTextSize;
            catalogsChanged = true;
            if (gPrefFlags & kPrefReportsUseListFont) reportsChanged = true;
        }
        if (gIconSize != gFISCIconSize) {
            gIconSize = gFISCIconSize;
            catalogsChanged = true;
        }
        // Compared before the assignments below, which would make both sides equal. A change of
        // the printing values alone saves the preferences but doesn't redraw the catalog windows.
        const bool printingChanged = gPrintingCurrentFont != gFISPTextFont || gPrintingFontSize != gFISPTextSize ||
                                     gNewPrintingIconSize != gFISPIconSize;
        gPrintingCurrentFont = gFISPTextFont;
        gPrintingFontSize = gFISPTextSize;
        gNewPrintingIconSize = gFISPIconSize;
        if (flipped & kPrefNeverCondense) catalogsChanged = true;
        if (flipped || printingChanged || catalogsChanged) SavePreferencesFile();
    };
    RunModalDialog(record, window, spec);
    // Runs after the dialog has ended, and only if onOK found a change that affects the lists;
    // Cancel leaves the flag false.
    if (catalogsChanged) ForEachWindowDo(nullptr, RedrawCatalogWindow, nullptr);
    // The search report redraws its information section, row layout and rows
    // here once report windows exist (reportsChanged).
    (void)reportsChanged;
}

void FISDrawSampleIconInContext(void* context, const tb::Rect& item, int16_t iconSize) {
    auto c = static_cast<tb::CGContextRef>(context);
    FillSampleBackground(c, item);
    // The smaller sizes take the lower right of the item, as the list shows them.
    tb::Rect r = item;
    // The insets move the centre on which the icon is placed. In an item of 32 by 32 at the
    // origin, size 16 centres at (24, 16) and covers 16 to 32 across and 8 to 24 down; size 12
    // centres at (25, 15). Size 32 has no inset and fills the item.
    if (iconSize == 16) {
        r.top = int16_t(r.top + 8);
        r.bottom = int16_t(r.bottom - 8);
        r.left = int16_t(r.left + 16);
    } else if (iconSize == 12) {
        r.top = int16_t(r.top + 8);
        r.bottom = int16_t(r.bottom - 10);
        r.left = int16_t(r.left + 18);
    }
    tb::IconRef folder = tb::GetIconRef(tb::FourCC("macs"), tb::FourCC("fldr"));
    const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    tb::PlotIconRefInContext(c, tb::CGRectMake(cx - iconSize / 2.0, cy - iconSize / 2.0, iconSize, iconSize),
                             tb::kAlignAbsoluteCenter, tb::kTransformNone, nullptr, folder);
    // The reference obtained above belongs to this function and is given back on every draw, so
    // repeated redraws don't accumulate references.
    tb::ReleaseIconRef(folder);
}

void FISDrawSampleTextInContext(void* context, const tb::Rect& item, int16_t font, int16_t size) {
    auto c = static_cast<tb::CGContextRef>(context);
    FillSampleBackground(c, item);
    tb::Str255 text;
    UGetLocalizedPString("dialog box string view preferences sample text", text);
    // The clip keeps a large font from drawing over neighbouring items, and the saved state is
    // restored afterwards so that the clip doesn't outlive this sample. The text box is 4 units in
    // from each side, hence the width less 8.
    tb::CGContextSaveGState(c);
    tb::CGContextClipToRect(c, tb::CGRectMake(item.left, item.top, item.right - item.left, item.bottom - item.top));
    tb::DrawThemeText(c, text + 1, text[0], tb::TextStyle{font, size, 0},
                      tb::CGRectMake(item.left + 4, item.top, item.right - item.left - 8, item.bottom - item.top), 0,
                      tb::CGColor{0, 0, 0, 1});
    tb::CGContextRestoreGState(c);
}
