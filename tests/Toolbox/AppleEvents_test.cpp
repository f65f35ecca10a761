// Apple events: what starts of the program queue, and their dispatch from
// the queue to the installed handlers with their documents.
#include "Toolbox/AppleEvents.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

using namespace tb;

struct Seen {
    OSType id = 0;
    std::vector<std::string> paths;
    OSErr missed = 0;
    long count = -1;
};
Seen gSeen;

OSErr Record(const AppleEvent* e, AppleEvent*, intptr_t refCon) {
    gSeen.id = e->eventID;
    gSeen.missed = AEGetMissedKeywordAttribute(e);
    if (AECountItems(e, &gSeen.count) == noErr)
        for (long i = 1; i <= gSeen.count; ++i) {
            FSRef ref;
            if (AEGetNthDocument(e, i, ref) == noErr) gSeen.paths.push_back(ref.path);
        }
    return OSErr(refCon);
}

// Takes the next queued high-level record and dispatches it.
OSErr ProcessNext() {
    gSeen = Seen{};
    EventRecord e;
    if (!WaitNextEvent(highLevelEventMask, e, 0)) return 1;
    return AEProcessAppleEvent(e);
}

TEST(AppleEvents, StartsQueueTheirEvents) {
    for (OSType id : {kAEOpenApplication, kAEReopenApplication, kAEOpenDocuments, kAEPrintDocuments})
        AEInstallEventHandler(kCoreEventClass, id, Record, 0, false);
    FlushEvents(everyEvent);
    qvtest::TempDir dir;
    std::ofstream(dir / "a.qvc") << "x";
    std::ofstream(dir / "b.qvc") << "x";

    EXPECT_EQ(AEQueueCommandLine({}, dir.path()), 0);
    EXPECT_EQ(ProcessNext(), noErr);
    EXPECT_EQ(gSeen.id, kAEOpenApplication);
    EXPECT_EQ(gSeen.count, -1);  // no direct object
    EXPECT_EQ(AEQueueCommandLine({}, dir.path()), 0);  // a second plain start
    EXPECT_EQ(ProcessNext(), noErr);
    EXPECT_EQ(gSeen.id, kAEReopenApplication);

    EXPECT_EQ(AEQueueCommandLine({"a.qvc", dir / "b.qvc", "missing.qvc"}, dir.path()), 0);
    EXPECT_EQ(ProcessNext(), noErr);
    EXPECT_EQ(gSeen.id, kAEOpenDocuments);
    EXPECT_EQ(gSeen.paths, (std::vector<std::string>{dir / "a.qvc", dir / "b.qvc"}));
    EXPECT_EQ(gSeen.missed, errAEDescNotFound);

    EXPECT_EQ(AEQueueCommandLine({"--print", "--", "--print"}, dir.path()), 0);  // after "--" a name is a name
    EXPECT_EQ(ProcessNext(), noErr);
    EXPECT_EQ(gSeen.id, kAEPrintDocuments);
    EXPECT_EQ(gSeen.count, 0);  // --print was named but no such file

    // Command lines that cannot be read queue nothing.
    EXPECT_EQ(AEQueueCommandLine({"--bogus"}, dir.path()), 2);
    EXPECT_EQ(AEQueueCommandLine({"--print"}, dir.path()), 2);
    EventRecord e;
    EXPECT_FALSE(EventAvail(everyEvent, e));
}

TEST(AppleEvents, DispatchAnswersForTheHandler) {
    AEInstallEventHandler(kCoreEventClass, kAEQuitApplication, Record, 100, false);
    FlushEvents(everyEvent);
    AppleEvent quit;
    quit.eventID = kAEQuitApplication;
    quit.hasUnreadParameter = true;
    AESendToSelf(quit);
    EXPECT_EQ(ProcessNext(), 100);  // the handler's own result
    EXPECT_EQ(gSeen.missed, noErr);
    AppleEvent unknown;
    unknown.eventID = FourCC("zzzz");
    AESendToSelf(unknown);
    EXPECT_EQ(ProcessNext(), errAEEventNotHandled);
    EventRecord notAnEvent;
    notAnEvent.what = kHighLevelEvent;
    notAnEvent.message = 999999;
    EXPECT_EQ(AEProcessAppleEvent(notAnEvent), errAEEventNotHandled);
}

}  // namespace
