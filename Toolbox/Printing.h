// Page formats and print settings, and their flattened form for documents.
// Stand-in for the printing system's session objects: GtkPageSetup and
// GtkPrintSettings, flattened to key-file text and read back from it.
#pragma once

#include "Toolbox/MacTypes.h"
#include "Toolbox/Memory.h"

namespace tb {

struct PMPageFormat;
struct PMPrintSettings;

// Results of the printing calls.
enum : OSStatus {
    kPMNoError = 0,
    kPMGeneralError = -30870,
    kPMInvalidParameter = paramErr,
    kPMOutOfMemory = memFullErr,
};

// A printing session brackets the calls below; nothing needs opening here.
OSStatus PMBegin();
OSStatus PMEnd();

// New objects (empty until given their defaults) and their release; release of null does nothing.
OSStatus PMNewPageFormat(PMPageFormat*& out);
OSStatus PMNewPrintSettings(PMPrintSettings*& out);
void PMRelease(PMPageFormat* format);
void PMRelease(PMPrintSettings* settings);

// The defaults: the locale's default paper in portrait; one copy.
OSStatus PMDefaultPageFormat(PMPageFormat* format);
OSStatus PMDefaultPrintSettings(PMPrintSettings* settings);

// The flattened form: a new Handle of key-file text (the same settings give the same bytes).
OSStatus PMFlattenPageFormat(const PMPageFormat* format, Handle& flat);
OSStatus PMFlattenPrintSettings(const PMPrintSettings* settings, Handle& flat);

// A new object from flattened bytes; kPMInvalidParameter (and null) when the
// bytes are not a flattened object of this kind.
OSStatus PMUnflattenPageFormat(Handle flat, PMPageFormat*& out);
OSStatus PMUnflattenPrintSettings(Handle flat, PMPrintSettings*& out);

// Checks that an object can be used; an error when it cannot (the caller then gives it its defaults).
OSStatus PMValidatePageFormat(PMPageFormat* format, bool* changed);
OSStatus PMValidatePrintSettings(PMPrintSettings* settings, bool* changed);

}  // namespace tb

#include <functional>

#include "Toolbox/Drawing.h"

namespace tb {

struct Window;

// The dialog was cancelled.
constexpr OSStatus kPMCancel = 128;

// A print job through the desktop's print dialog. Units are points; y 0 is
// the top of the printable (adjusted) page rectangle, which is width x height,
// or with `fullPage` the paper's top edge, the whole paper being width x height.
struct PrintJob {
    PMPageFormat* format = nullptr;      // used by the dialog; the confirmed one comes back here
    PMPrintSettings* settings = nullptr; // the same for the settings
    bool fullPage = false;               // x and y from the paper's corner rather than the printable area
    int16_t tabDialogID = 0;             // a dialog layout shown as the dialog's own tab; 0 none
    std::string tabTitle;
    // A button of that tab was pressed; the tab's buttons are set from here
    // and from `tabShown` with PMSetPrintTabItemValue.
    std::function<void(int16_t item)> itemHit;
    std::function<void()> tabShown;
    // Before the pages: the number of pages, 0 to print nothing.
    std::function<int32_t(CGFloat width, CGFloat height)> begin;
    // Page `page` (from 0) into its context. GTK draws only the pages of the
    // dialog's ranges, each as often as the copies ask; `previewing` is true
    // while the pages are drawn for the dialog's Preview rather than printed.
    std::function<void(CGContextRef c, int32_t page, CGFloat width, CGFloat height)> drawPage;
    bool previewing = false;
};

// Runs the dialog and the pages: noErr when printed (or nothing to print),
// kPMCancel when the dialog was cancelled, else an error.
OSStatus PMRunPrintJob(PrintJob& job);
// Sets a button of the open dialog's own tab (radio buttons: 1 on, 0 off).
void PMSetPrintTabItemValue(int16_t item, int16_t value);

// The desktop's page setup dialog over a page format: true when the user
// confirmed a changed page format, which then replaces the old one.
bool PMRunPageSetupDialog(PMPageFormat* format, PMPrintSettings* settings);

// The copies and the page range (from 1) the dialog starts with.
OSStatus PMSetCopies(PMPrintSettings* settings, uint32_t copies);
OSStatus PMSetPageRange(PMPrintSettings* settings, uint32_t first, uint32_t last);
uint32_t PMGetCopies(const PMPrintSettings* settings);

// The printable page's size of a format, in points.
void PMGetAdjustedPageSize(const PMPageFormat* format, CGFloat& width, CGFloat& height);
// Sets a custom paper of width x height points with no margins (tests).
void PMSetCustomPaperForTests(PMPageFormat* format, CGFloat width, CGFloat height);

// Test seams. The hook runs once the print dialog is up with a printer
// chosen; from it, PMPrintDialogTestClickItem presses a button of the tab
// and PMPrintDialogTestRespond confirms (true) or cancels the dialog.
void PMSetPrintDialogHookForTests(std::function<void()> hook);
void PMPrintDialogTestClickItem(int16_t item);
void PMPrintDialogTestRespond(bool print);
// Page Setup for tests: the hook runs once the dialog is shown; from it a
// paper is chosen by its standard name ("iso_a5") and the dialog answered.
void PMSetPageSetupDialogHookForTests(std::function<void()> hook);
void PMPageSetupDialogTestChoosePaper(const char* paperName);
void PMPageSetupDialogTestRespond(bool ok);
// Sets the open dialog's copies and its page range (from 1; first 0 = all pages).
void PMPrintDialogTestSetCopiesAndRange(uint32_t copies, uint32_t first, uint32_t last);
// Presses the dialog's Preview with `command` as the desktop's preview
// command (%f the PDF of the pages): the pages go there, not to the printer.
void PMPrintDialogTestPreview(const char* command);
// With QUORVANE_PRINT_TO_FILE=/path.pdf the dialog opens with Print to File
// chosen, writing PDF to that file.

}  // namespace tb
