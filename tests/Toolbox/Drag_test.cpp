/*
 * Exercises drags from their stored data up to complete scripted drops. The first tests work on a
 * drag's items, flavours, modifiers and location alone, the later ones send it over real windows.
 * There LogTracking and LogReceive write what they hear into the shared gLog, which is reset
 * before each delivery so that its contents belong to that delivery alone. The scripted tests
 * replace the pointer and the file manager with a DragTestScript, which must stay alive while it
 * is registered. Handlers, windows and drags are released by the tests themselves.
 */
#include "Toolbox/Drag.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Toolbox/DragInternal.h"
#include "Toolbox/Finder.h"
#include "Toolbox/Windows.h"
#include "tests/support/TempDir.h"

namespace {

using namespace tb;

constexpr FlavorType kRowFlavor = FourCC("DATA");

// An item comes into being with the first flavour added under its number. Indexes follow the order
// of adding and not the numbers, so item 70 is first and item 12 second.
TEST(DragItems, FlavoursKeepTheirItemsOrderFlagsAndData) {
    DragRef drag = nullptr;
    ASSERT_EQ(NewDrag(&drag), noErr);
    const uint8_t a[] = {1, 2, 3, 4}, b[] = {9, 8};
    EXPECT_EQ(AddDragItemFlavor(drag, 70, kRowFlavor, a, sizeof a, flavorSenderOnly), noErr);
    EXPECT_EQ(AddDragItemFlavor(drag, 70, kDragPromisedFlavor, nullptr, 0, 0), noErr);
    EXPECT_EQ(AddDragItemFlavor(drag, 12, kRowFlavor, b, sizeof b, 0), noErr);
    // Refused because item 70 already has this type, although the data differs. The same type in
    // item 12 was accepted, so a type has to be unique within its item only.
    EXPECT_EQ(AddDragItemFlavor(drag, 70, kRowFlavor, b, sizeof b, 0), duplicateFlavorErr);

    uint16_t count = 0;
    ASSERT_EQ(CountDragItems(drag, &count), noErr);
    EXPECT_EQ(count, 2);
    DragItemRef first = 0, second = 0, none = 0;
    EXPECT_EQ(GetDragItemReferenceNumber(drag, 1, &first), noErr);
    EXPECT_EQ(GetDragItemReferenceNumber(drag, 2, &second), noErr);
    // Indexes run from 1 to the count, so with two items both 3 and 0 are out of range.
    EXPECT_EQ(GetDragItemReferenceNumber(drag, 3, &none), badDragItemErr);
    EXPECT_EQ(GetDragItemReferenceNumber(drag, 0, &none), badDragItemErr);
    EXPECT_EQ(first, 70u);
    EXPECT_EQ(second, 12u);

    FlavorFlags flags = 0;
    EXPECT_EQ(GetFlavorFlags(drag, 70, kRowFlavor, &flags), noErr);
    EXPECT_EQ(flags, flavorSenderOnly);
    // The two errors tell the cases apart: item 12 exists but lacks this flavour, while item 99
    // does not exist at all.
    EXPECT_EQ(GetFlavorFlags(drag, 12, kDragPromisedFlavor, &flags), badDragFlavorErr);
    EXPECT_EQ(GetFlavorFlags(drag, 99, kRowFlavor, &flags), badDragItemErr);

    // Partial reads from an offset; a read past the end gets nothing.
    uint8_t out[8] = {};
    // The size goes in as the room in the buffer and comes back as the bytes copied. From 1, 2, 3,
    // 4 an offset of 1 with room for 2 gives 2, 3.
    int32_t size = 2;
    EXPECT_EQ(GetFlavorData(drag, 70, kRowFlavor, out, &size, 1), noErr);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 3);
    // Asking for 8 of the 4 bytes is no error: the size comes back as 4.
    size = 8;
    EXPECT_EQ(GetFlavorData(drag, 70, kRowFlavor, out, &size, 0), noErr);
    EXPECT_EQ(size, 4);
    size = 8;
    EXPECT_EQ(GetFlavorData(drag, 70, kRowFlavor, out, &size, 5), cantGetFlavorErr);
    EXPECT_EQ(size, 0);

    // A promise gets its data later.
    int32_t promised = -1;
    EXPECT_EQ(GetFlavorDataSize(drag, 70, kDragPromisedFlavor, &promised), noErr);
    // Starts out as -1, so the 0 shows that the call answered for a promise whose data has not
    // come yet.
    EXPECT_EQ(promised, 0);
    EXPECT_EQ(SetDragItemFlavorData(drag, 70, kDragPromisedFlavor, b, sizeof b, 0), noErr);
    EXPECT_EQ(GetFlavorDataSize(drag, 70, kDragPromisedFlavor, &promised), noErr);
    EXPECT_EQ(promised, 2);
    // Offset 3 lies beyond the two bytes stored so far and would leave a gap, so the write is
    // refused.
    EXPECT_EQ(SetDragItemFlavorData(drag, 70, kDragPromisedFlavor, b, sizeof b, 3), paramErr);

    EXPECT_TRUE(DragOffersFlavor(drag, kRowFlavor));
    EXPECT_FALSE(DragOffersFlavor(drag, kDragFlavorTypeHFS));
    EXPECT_FALSE(DragItemsPending(drag));
    EXPECT_NE(GetDragSerial(drag), 0u);
    EXPECT_EQ(DisposeDrag(drag), noErr);
}

TEST(DragItems, ModifiersAndDropLocationOfATestDrag) {
    qvtest::TempDir dir;
    DragRef drag = nullptr;
    ASSERT_EQ(NewDrag(&drag), noErr);
    EXPECT_EQ(SetDragModifiersForTests(drag, optionKey, cmdKey), noErr);
    uint16_t now = 0, down = 0, up = 0;
    EXPECT_EQ(GetDragModifiers(drag, &now, &down, &up), noErr);
    // The key given first belongs to the press and the second to the drop, which two different
    // keys make plain.
    EXPECT_EQ(down, optionKey);
    EXPECT_EQ(up, cmdKey);
    DragActions action = kDragActionNothing;
    EXPECT_EQ(GetDragDropAction(drag, &action), noErr);
    EXPECT_EQ(action, kDragActionCopy);

    FSRef location, folder;
    // Both begin as true, so the false answers below prove that the call wrote them. Having no
    // location yet is not an error.
    bool isFS = true, isTrash = true;
    EXPECT_EQ(GetDropLocationFSRef(drag, location, isFS, isTrash), noErr);
    EXPECT_FALSE(isFS);
    EXPECT_FALSE(isTrash);
    ASSERT_EQ(FSPathMakeRef(dir.path(), folder), noErr);
    EXPECT_EQ(SetDropLocationForTests(drag, folder, false), noErr);
    EXPECT_EQ(GetDropLocationFSRef(drag, location, isFS, isTrash), noErr);
    EXPECT_TRUE(isFS);
    EXPECT_FALSE(isTrash);
    EXPECT_TRUE(FSCompareFSRefs(location, folder));
    EXPECT_FALSE(IsTrashFolder(folder));
    EXPECT_EQ(DisposeDrag(drag), noErr);
}

// Only file:// URIs of existing paths on this machine become items.
TEST(DragItems, URIListsYieldOnlyExistingNativePaths) {
    qvtest::TempDir dir;
    std::ofstream(dir / "a b.txt") << "x";
    std::ofstream(dir / "c") << "y";
    const std::string spaced = FileURIForPath(dir / "a b.txt"), plain = FileURIForPath(dir / "c");
    const std::string missing = FileURIForPath(dir / "gone"), folder = FileURIForPath(dir.path());
    // Three of the entries must survive, in list order: the file with a space, whose escape has to
    // be decoded, the plain file and the folder. The sftp and foreign-host lines end in paths that
    // exist here, so a parser that ignored the scheme or host would return too many.
    const std::string list = "# a comment\r\n" + spaced + "\r\n" + missing + "\r\nsftp://host/" + dir.path() +
                             "\r\nhttp://example.invalid/c\r\nfile://elsewhere.invalid" + dir.path() + "/c\r\n" +
                             plain + "\r\n" + folder + "\r\n";
    const std::vector<FSRef> got = DragPathsFromURIList(list);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].path, dir / "a b.txt");
    EXPECT_EQ(got[1].path, dir / "c");
    EXPECT_EQ(got[2].path, dir.path());
    EXPECT_TRUE(DragPathsFromURIList("").empty());
    EXPECT_TRUE(DragPathsFromURIList("sftp://host/tmp\r\n").empty());
}

// Filled by the two handlers, except for answer, which goes the other way: a test sets it to
// choose what LogReceive returns.
struct TrackLog {
    std::vector<std::string> messages;
    uint16_t itemsAtDrop = 0;
    bool pendingInMotion = false;
    bool offeredFiles = false;
    std::vector<std::string> paths;
    OSErr answer = noErr;
};
TrackLog gLog;

// Logs the pointer in the window's own coordinates, horizontal first. Points are written vertical
// first, so a step of {10, 20} appears as "20,10".
OSErr LogTracking(DragTrackingMessage message, WindowRef window, void*, DragRef drag) {
    Point mouse;
    GetDragMouse(drag, &mouse);
    GlobalToLocal(window, mouse);
    const char* name = message == kDragTrackingEnterWindow ? "enter"
                       : message == kDragTrackingInWindow  ? "in"
                                                           : "leave";
    gLog.messages.push_back(std::string(name) + " " + std::to_string(mouse.h) + "," + std::to_string(mouse.v));
    // Sampled on each motion and overwritten by the next, so after a delivery these hold what the
    // last motion saw.
    if (message == kDragTrackingInWindow) {
        gLog.pendingInMotion = DragItemsPending(drag);
        gLog.offeredFiles = DragOffersFlavor(drag, kDragFlavorTypeHFS);
    }
    return noErr;
}

OSErr LogReceive(WindowRef, void*, DragRef drag) {
    gLog.messages.push_back("drop");
    CountDragItems(drag, &gLog.itemsAtDrop);
    // Item indexes start at 1. Items without a file, such as the row data, are counted above but
    // add no path.
    for (uint16_t i = 1; i <= gLog.itemsAtDrop; ++i) {
        DragItemRef item;
        FSRef ref;
        if (GetDragItemReferenceNumber(drag, i, &item) == noErr && GetDragItemFSRef(drag, item, ref) == noErr)
            gLog.paths.push_back(ref.path);
    }
    return gLog.answer;
}

// Windows are 300 wide and begin at global top 100. The lefts of 0, 400 and 800 used below keep
// them 100 pixels apart, so no point lies in two of them.
WindowRef NewTargetWindow(int16_t left) {
    WindowRef w = nullptr;
    const Rect r{100, left, 300, int16_t(left + 300)};
    EXPECT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes, r, &w), noErr);
    return w;
}

// Enter comes with the first motion over a window, the drop reaches the
// receive handler before the leave message, and a window without handlers
// (or one that removed them) hears nothing.
TEST(DragTracking, MessagesFollowThePointerAndTheDropPrecedesTheLeave) {
    WindowRef a = NewTargetWindow(0), b = NewTargetWindow(400), bare = NewTargetWindow(800);
    ASSERT_TRUE(a && b && bare);
    for (WindowRef w : {a, b}) {
        ASSERT_EQ(InstallTrackingHandler(LogTracking, w, nullptr), noErr);
        ASSERT_EQ(InstallReceiveHandler(LogReceive, w, nullptr), noErr);
    }
    DragRef drag = nullptr;
    ASSERT_EQ(NewDrag(&drag), noErr);
    const uint8_t data[4] = {};
    AddDragItemFlavor(drag, 1, kRowFlavor, data, sizeof data, flavorSenderOnly);

    gLog = {};
    // Each step names a window and a point within it, and the last step is also the drop. Leaving
    // a for the bare window at left 800 puts the pointer at 800 + 5 across, hence "leave 805,5" as
    // seen from a.
    EXPECT_EQ(DragTestDeliver(drag, {{a, {10, 20}}, {a, {11, 21}}, {bare, {5, 5}}, {b, {30, 40}}}), noErr);
    // Leave names where the pointer is now: over `bare`, 800 to the right of `a`.
    const std::vector<std::string> expected = {"enter 20,10", "in 20,10", "in 21,11", "leave 805,5",
                                               "enter 40,30", "in 40,30", "drop",     "leave 40,30"};
    EXPECT_EQ(gLog.messages, expected);
    EXPECT_EQ(gLog.itemsAtDrop, 1);

    // A refusal is the handler's answer; a drop outside reaches nobody.
    gLog = {};
    // Set after the reset, which would otherwise put the answer back to noErr.
    gLog.answer = dragNotAcceptedErr;
    EXPECT_EQ(DragTestDeliver(drag, {{b, {1, 1}}}), dragNotAcceptedErr);
    gLog = {};
    // A step without a window is a place outside all of them. Window a starts at global 100 down,
    // so the global point 0,0 reads as -100 vertically in its leave message.
    EXPECT_EQ(DragTestDeliver(drag, {{a, {1, 1}}, {nullptr, {0, 0}}}), dragNotAcceptedErr);
    // The pointer is now outside, at global 0,0.
    EXPECT_EQ(gLog.messages, (std::vector<std::string>{"enter 1,1", "in 1,1", "leave 0,-100"}));

    EXPECT_EQ(RemoveTrackingHandler(LogTracking, b), noErr);
    EXPECT_EQ(RemoveReceiveHandler(LogReceive, b), noErr);
    // A handler can be removed just once: the second attempt finds nothing and says so.
    EXPECT_EQ(RemoveReceiveHandler(LogReceive, b), paramErr);
    gLog = {};
    EXPECT_EQ(DragTestDeliver(drag, {{b, {1, 1}}}), dragNotAcceptedErr);
    EXPECT_TRUE(gLog.messages.empty());

    DisposeDrag(drag);
    RemoveTrackingHandler(LogTracking, a);
    RemoveReceiveHandler(LogReceive, a);
    for (WindowRef w : {a, b, bare}) DisposeWindow(w);
}

// Another application's files: during motion only the offer is known; at the
// drop the items are the existing native paths of the list.
TEST(DragTracking, AnotherApplicationsFilesAreKnownAtTheDrop) {
    qvtest::TempDir dir;
    std::ofstream(dir / "f") << "x";
    WindowRef w = NewTargetWindow(0);
    ASSERT_TRUE(w);
    ASSERT_EQ(InstallTrackingHandler(LogTracking, w, nullptr), noErr);
    ASSERT_EQ(InstallReceiveHandler(LogReceive, w, nullptr), noErr);
    const std::string uri = FileURIForPath(dir / "f");
    gLog = {};
    EXPECT_EQ(DragTestDeliverURIs(uri + "\r\nsftp://host/x\r\n", {{w, {3, 4}}, {w, {5, 6}}}), noErr);
    EXPECT_TRUE(gLog.pendingInMotion);
    EXPECT_TRUE(gLog.offeredFiles);
    EXPECT_EQ(gLog.itemsAtDrop, 1);
    EXPECT_EQ(gLog.paths, std::vector<std::string>{dir / "f"});
    RemoveTrackingHandler(LogTracking, w);
    RemoveReceiveHandler(LogReceive, w);
    DisposeWindow(w);
}

// The rows target's data names a drag by serial and its items by index: a
// stale serial, an index out of range or damaged data reaches no handler.
TEST(DragTracking, RowsDataNamingNoLiveDragOrItemIsIgnored) {
    WindowRef w = NewTargetWindow(0);
    ASSERT_TRUE(w);
    // Just the receive handler is installed, so an accepted payload logs exactly one "drop" and a
    // refused one leaves the log empty.
    ASSERT_EQ(InstallReceiveHandler(LogReceive, w, nullptr), noErr);
    DragRef drag = nullptr, gone = nullptr;
    ASSERT_EQ(NewDrag(&drag), noErr);
    ASSERT_EQ(NewDrag(&gone), noErr);
    const uint8_t data[4] = {};
    AddDragItemFlavor(drag, 5, kRowFlavor, data, sizeof data, flavorSenderOnly);
    AddDragItemFlavor(drag, 6, kRowFlavor, data, sizeof data, flavorSenderOnly);
    const std::string serial = std::to_string(GetDragSerial(drag));
    // The serial is read before the drag is disposed of, which gives a well-formed number that no
    // longer names a live drag.
    const std::string staleSerial = std::to_string(GetDragSerial(gone));
    DisposeDrag(gone);
    // The payload is the serial, a colon and the item positions. These count from 0, unlike the
    // indexes of GetDragItemReferenceNumber.
    EXPECT_EQ(drag::RowsPayload(drag), serial + ":0,1");
    // One bad part spoils the whole payload: with two items, "0,2" is refused although position 0
    // is fine. Missing positions, doubled commas, signs and anything before the serial are refused
    // as well.
    const struct {
        std::string payload;
        OSErr expected;
    } cases[] = {
        {serial + ":0,1", noErr},
        {serial + ":1", noErr},
        {serial + ":0,2", dragNotAcceptedErr},
        {serial + ":", dragNotAcceptedErr},
        {serial + ":-1", dragNotAcceptedErr},
        {serial + ":0,,1", dragNotAcceptedErr},
        {staleSerial + ":0", dragNotAcceptedErr},
        {"0:0", dragNotAcceptedErr},
        {":0", dragNotAcceptedErr},
        {"x" + serial + ":0", dragNotAcceptedErr},
        {"", dragNotAcceptedErr},
    };
    for (const auto& c : cases) {
        gLog = {};
        EXPECT_EQ(drag::DropRowsPayload(c.payload, w, Point{110, 10}, 0), c.expected) << c.payload;
        EXPECT_EQ(gLog.messages.size(), c.expected == noErr ? 1u : 0u) << c.payload;
    }
    DisposeDrag(drag);
    DisposeWindow(w);
}

int gSendCalls = 0;
// Plays the sender that is asked to fulfil the promise. The count rises only if the drop location
// is already set at that moment, so it checks the order of the two steps as well as the number of
// calls.
OSErr CountSends(FlavorType type, void*, DragItemRef, DragRef drag) {
    if (type != kDragPromisedFlavor) return badDragFlavorErr;
    FSRef location;
    bool isFS = false, isTrash = false;
    GetDropLocationFSRef(drag, location, isFS, isTrash);
    if (isFS) ++gSendCalls;  // the location is known when the promise is asked for
    return noErr;
}

// A drag started by a press and played by the test script: over one of our
// windows it drops there with the keys of the drop; outside, the file
// manager's direct-save answer gives the location.
TEST(DragTracking, AScriptedDragDropsOnOurWindowsOrAnswersTheFileManager) {
    qvtest::TempDir dir;
    ASSERT_TRUE(std::filesystem::create_directory(dir / "target"));
    WindowRef source = NewTargetWindow(0), target = NewTargetWindow(400);
    ASSERT_TRUE(source && target);
    ASSERT_EQ(InstallTrackingHandler(LogTracking, target, nullptr), noErr);
    ASSERT_EQ(InstallReceiveHandler(LogReceive, target, nullptr), noErr);

    DragTestScript script;
    script.mouseMoves = false;
    // The script is registered by address: changing mouseMoves afterwards changes the next answer
    // without registering it again. It is a local variable, so it has to be unregistered before
    // the test ends.
    SetDragTestScript(&script);
    EXPECT_FALSE(WaitMouseMoved(Point{0, 0}));
    script.mouseMoves = true;
    EXPECT_TRUE(WaitMouseMoved(Point{0, 0}));

    EventRecord press;
    press.what = mouseDown;
    press.window = source;
    press.modifiers = optionKey;
    // Global 150 down less the window's top of 100 gives 50, the same spot as the first step {50,
    // 50} in the source window.
    press.where = {150, 50};

    // Each drag carries one item with private row data and an empty promise, plus the name
    // "Photos" that the file manager is to propose back.
    const auto newDrag = [] {
        DragRef d = nullptr;
        NewDrag(&d);
        const uint8_t data[4] = {};
        AddDragItemFlavor(d, 1, kRowFlavor, data, sizeof data, flavorSenderOnly);
        AddDragItemFlavor(d, 1, kDragPromisedFlavor, nullptr, 0, 0);
        SetDragSendProc(d, CountSends, nullptr);
        SetDragDirectSaveName(d, "Photos");
        return d;
    };

    // Onto our own window, Ctrl at the drop.
    DragRef d = newDrag();
    // The third value of the last step is the key held at the drop, separate from the Option key
    // of the press. The source window has no handlers, so its step logs nothing.
    script.steps = {{source, {50, 50}}, {target, {20, 20}}, {target, {30, 30}, cmdKey}};
    gLog = {};
    EXPECT_EQ(TrackDrag(d, press), noErr);
    EXPECT_EQ(gLog.messages, (std::vector<std::string>{"enter 20,20", "in 20,20", "in 30,30", "drop", "leave 30,30"}));
    uint16_t now = 0, down = 0, up = 0;
    GetDragModifiers(d, &now, &down, &up);
    EXPECT_EQ(down, optionKey);
    EXPECT_EQ(up, cmdKey);
    DragAttributes attributes = 0;
    GetDragAttributes(d, &attributes);
    // The pointer went from the source window to the target, which is what sets this flag.
    EXPECT_TRUE(attributes & kDragHasLeftSenderWindow);
    DisposeDrag(d);

    // Given up, and refused: no drop succeeds.
    d = newDrag();
    script.cancel = true;
    EXPECT_EQ(TrackDrag(d, press), userCanceledErr);
    script.cancel = false;
    // The steps of the first drag are still in the script, so the drop reaches the target again.
    // Its refusal comes out of TrackDrag as userCanceledErr, the same result as a drag given up.
    gLog = {};
    gLog.answer = dragNotAcceptedErr;
    EXPECT_EQ(TrackDrag(d, press), userCanceledErr);
    DisposeDrag(d);

    // Out to the file manager: what its answer makes the location.
    const std::string folder = dir / "target";
    FSRef folderRef;
    ASSERT_EQ(FSPathMakeRef(folder, folderRef), noErr);
    // With "Photos" proposed, an answer of target/Photos yields the folder target, and the folder
    // itself is accepted too. Another name in the same folder, a missing folder, a foreign host or
    // scheme and an empty answer give no location, and TrackDrag then reports userCanceledErr.
    const struct {
        std::string uri;
        bool isFS, isTrash;
        std::string location;  // "" for the user's Trash
    } cases[] = {
        {FileURIForPath(folder + "/Photos"), true, false, folder},  // the proposed item in the folder
        {FileURIForPath(folder), true, false, folder},              // the folder itself
        {FileURIForPath(folder + "/Other"), false, false, ""},      // a name nobody proposed
        {FileURIForPath(dir / "missing/Photos"), false, false, ""},
        {"trash:///", true, true, ""},
        {"sftp://host" + folder, false, false, ""},
        {"file://elsewhere.invalid" + folder, false, false, ""},
        {"", false, false, ""},
    };
    for (const auto& c : cases) {
        d = newDrag();
        // Ending outside every window makes the drag take its location from directSaveURI.
        script.steps = {{source, {50, 50}}, {nullptr, {0, 0}}};
        script.directSaveURI = c.uri;
        gSendCalls = 0;
        EXPECT_EQ(TrackDrag(d, press), c.isFS ? noErr : userCanceledErr) << c.uri;
        FSRef location;
        bool isFS = false, isTrash = false;
        EXPECT_EQ(GetDropLocationFSRef(d, location, isFS, isTrash), noErr);
        EXPECT_EQ(isFS, c.isFS) << c.uri;
        EXPECT_EQ(isTrash, c.isTrash) << c.uri;
        // The promise is asked for once when there is a location, the Trash included, and not at
        // all otherwise.
        EXPECT_EQ(gSendCalls, c.isFS ? 1 : 0) << c.uri;
        if (c.isFS && !c.isTrash) {
            EXPECT_TRUE(FSCompareFSRefs(location, folderRef)) << c.uri;
        }
        // The Trash's full path depends on the user's environment, so just the part fixed by the
        // desktop Trash layout is compared.
        if (c.isTrash) {
            EXPECT_NE(location.path.find("/Trash/files"), std::string::npos);
        }
        DisposeDrag(d);
    }
    // Nothing is ever made at the proposed name.
    EXPECT_FALSE(std::filesystem::exists(folder + "/Photos"));
    // Unregistered while the script still exists, so nothing keeps the address of a variable that
    // is gone.
    SetDragTestScript(nullptr);
    DisposeWindow(target);
    DisposeWindow(source);
}

// A name the file manager would take as a path is never offered.
TEST(DragTracking, DirectSaveNamesAreSinglePathComponents) {
    qvtest::TempDir dir;
    // Only the exact names "." and ".." are replaced, so "..a" stays. The name with a NUL is built
    // with its length of 3, since a plain literal would end at the NUL and test just "a".
    const struct {
        std::string name, offered;
    } cases[] = {{"a.txt", "a.txt"}, {"", "Untitled"}, {".", "Untitled"}, {"..", "Untitled"},
                 {"a/b", "Untitled"}, {std::string("a\0b", 3), "Untitled"}, {"..a", "..a"}};
    for (const auto& c : cases) {
        DragRef d = nullptr;
        ASSERT_EQ(NewDrag(&d), noErr);
        EXPECT_EQ(SetDragDirectSaveName(d, c.name), noErr);
        // The file manager proposes the offered name in the folder: the folder is the location.
        EXPECT_TRUE(drag::AcceptDirectSaveURI(d, FileURIForPath(dir.path() + "/" + c.offered))) << c.offered;
        DisposeDrag(d);
    }
}

}  // namespace
