// Apple events: the application's required events (open application,
// reopen, open documents, print documents, quit) from the command line, a
// second start of the program, the desktop and signals. Stands in for the
// Apple Event Manager; built on GApplication (single instance, files on the
// command line) and SIGTERM/SIGINT.
//
// How callers use it:
// - main() hands its program to AERunApplication. In the first instance it
//   queues the start-up event (open application; open documents for files;
//   print documents with --print FILE...) and runs the program; a later start
//   passes its command line to the first instance (reopen when it has no
//   files) and ends.
// - Every source only queues: an Apple event waits in the event queue as a
//   high-level record (what kHighLevelEvent) until a WaitNextEvent whose mask
//   admits high-level events (the main loop's) takes it; AEProcessAppleEvent
//   then runs the handler installed for its class and ID.
// - Handlers read the direct object (the documents) with AECountItems and
//   AEGetNthDocument and make the required-parameter check with
//   AEGetMissedKeywordAttribute.
// - AESendToSelf queues an event; the Quit menu item and tests use it.
#pragma once

#include <cstdint>
#include <vector>

#include "Toolbox/Events.h"
#include "Toolbox/Files.h"
#include "Toolbox/MacTypes.h"

namespace tb {

enum : OSType {
    kCoreEventClass = FourCC("aevt"),
    kAEOpenApplication = FourCC("oapp"),
    kAEReopenApplication = FourCC("rapp"),
    kAEOpenDocuments = FourCC("odoc"),
    kAEPrintDocuments = FourCC("pdoc"),
    kAEQuitApplication = FourCC("quit"),
};

enum : OSErr {
    errAEDescNotFound = -1701,
    errAEEventNotHandled = -1708,
};

struct AppleEvent {
    OSType eventClass = kCoreEventClass;
    OSType eventID = 0;
    bool hasDirectObject = false;    // a list of documents
    std::vector<FSRef> documents;
    bool hasUnreadParameter = false; // a parameter no handler asks for was sent
};

using AEEventHandlerProcPtr = OSErr (*)(const AppleEvent* event, AppleEvent* reply, intptr_t refCon);

OSErr AEInstallEventHandler(OSType eventClass, OSType eventID, AEEventHandlerProcPtr handler, intptr_t refCon,
                            bool isSystemHandler);
// Runs the handler of the Apple event a high-level record stands for;
// errAEEventNotHandled when none is installed or the record names none.
OSErr AEProcessAppleEvent(const EventRecord& event);

// The direct object's list: its item count (errAEDescNotFound without a
// list) and its items from 1 (paramErr past the end).
OSErr AECountItems(const AppleEvent* event, long* count);
OSErr AEGetNthDocument(const AppleEvent* event, long index, FSRef& document);
// noErr when the event carries a parameter the handler did not read,
// errAEDescNotFound when it carries none.
OSErr AEGetMissedKeywordAttribute(const AppleEvent* event);

// Queues an Apple event for the main loop.
void AESendToSelf(const AppleEvent& event);
// The same with documents given by path (missing ones are left out).
void AESendDocumentsToSelf(OSType eventID, const std::vector<std::string>& paths);

// What one start of the program queues for its command line (the arguments
// after the program's name, relative paths taken from `cwd`): open
// application on the first start, reopen on later ones, open documents for
// files, print documents with --print. 2 for a command line that cannot be
// read (nothing queued), else 0.
int AEQueueCommandLine(const std::vector<std::string>& args, const std::string& cwd);

// Whether the desktop's file manager takes requests (org.freedesktop.FileManager1
// on the session bus, running or ready to start).
bool AEFileManagerIsScriptable();

// Runs `program` as the first instance of the application, or passes the
// command line to the running one. Returns the exit status.
int AERunApplication(int argc, char** argv, int (*program)());

}  // namespace tb
