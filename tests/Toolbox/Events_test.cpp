// The event queue with its masks and sleeps, handler stacks, and idle timers
// (after their delay, at their interval, inside nested loops, never inside themselves).
#include "Toolbox/Events.h"

#include <gtest/gtest.h>

#include <vector>

#include "Toolbox/Clock.h"

namespace {

using namespace tb;

constexpr OSType kTestClass = FourCC("test");  // a class no application handler takes

void Drain() {
    EventRecord e;
    FlushEvents(everyEvent);
    while (WaitNextEvent(everyEvent, e, 0)) {}
}

EventRecord Record(uint16_t what, uintptr_t message = 0) {
    EventRecord r;
    r.what = what;
    r.message = message;
    return r;
}

TEST(Events, MaskedRecordsWaitInTheQueueInOrder) {
    Drain();
    PostEventRecord(Record(kHighLevelEvent, 7));
    PostEventRecord(Record(keyDown, 'a'));
    PostEventRecord(Record(mouseDown));
    EventRecord e;
    // A nested loop's mask leaves the high-level event where it is.
    ASSERT_TRUE(WaitNextEvent(0xFBFF, e, 0));
    EXPECT_EQ(e.what, keyDown);
    EXPECT_EQ(e.message & 0xFF, uintptr_t('a'));
    ASSERT_TRUE(WaitNextEvent(0xFBFF, e, 0));
    EXPECT_EQ(e.what, mouseDown);
    EXPECT_FALSE(WaitNextEvent(0xFBFF, e, 0));
    ASSERT_TRUE(EventAvail(everyEvent, e));
    EXPECT_EQ(e.what, kHighLevelEvent);
    ASSERT_TRUE(WaitNextEvent(everyEvent, e, 0));
    EXPECT_EQ(e.message, 7u);
}

TEST(Events, SleepEndsWithANullEvent) {
    Drain();
    const uint32_t start = TickCount();
    EventRecord e;
    EXPECT_FALSE(WaitNextEvent(everyEvent, e, 6));
    EXPECT_EQ(e.what, nullEvent);
    EXPECT_GE(TickCount() - start, 5u);
}

struct Trace {
    std::vector<int> calls;
    OSStatus answer = eventNotHandledErr;
    bool passOn = false;
};

Trace gFirst, gSecond;

OSStatus FirstHandler(EventHandlerCallRef, EventRef, void* data) {
    static_cast<Trace*>(data)->calls.push_back(1);
    return static_cast<Trace*>(data)->answer;
}

OSStatus SecondHandler(EventHandlerCallRef next, EventRef event, void* data) {
    auto* t = static_cast<Trace*>(data);
    t->calls.push_back(2);
    if (t->passOn) {
        OSStatus below = CallNextEventHandler(next, event);
        t->calls.push_back(below == noErr ? 20 : 21);
        return noErr;
    }
    return t->answer;
}

TEST(Events, HandlersRunNewestFirstAndPassOn) {
    const EventTypeSpec type{kTestClass, 1};
    EventHandlerRef a = nullptr, b = nullptr;
    ASSERT_EQ(InstallEventHandler(GetApplicationEventTarget(), FirstHandler, 1, &type, &gFirst, &a), noErr);
    ASSERT_EQ(InstallEventHandler(GetApplicationEventTarget(), SecondHandler, 1, &type, &gSecond, &b), noErr);
    struct Case {
        OSStatus firstAnswer;
        OSStatus secondAnswer;
        bool passOn;
        std::vector<int> first, second;
        OSStatus result;
    };
    const Case cases[] = {
        {noErr, noErr, false, {}, {2}, noErr},                              // the newest takes it
        {noErr, eventNotHandledErr, false, {1}, {2}, noErr},                // declined: the older runs
        {eventNotHandledErr, eventNotHandledErr, false, {1}, {2}, eventNotHandledErr},
        {noErr, noErr, true, {1}, {2, 20}, noErr},                          // CallNextEventHandler reaches it
        {eventNotHandledErr, noErr, true, {1}, {2, 21}, noErr},
    };
    for (const Case& c : cases) {
        gFirst = Trace{{}, c.firstAnswer, false};
        gSecond = Trace{{}, c.secondAnswer, c.passOn};
        Event e;
        e.eventClass = kTestClass;
        e.kind = 1;
        EXPECT_EQ(SendEventToEventTarget(&e, GetApplicationEventTarget()), c.result);
        EXPECT_EQ(gFirst.calls, c.first);
        EXPECT_EQ(gSecond.calls, c.second);
    }
    // Other kinds do not reach them; a removed handler is skipped.
    gFirst = gSecond = Trace{};
    Event other;
    other.eventClass = kTestClass;
    other.kind = 2;
    EXPECT_EQ(SendEventToEventTarget(&other, GetApplicationEventTarget()), eventNotHandledErr);
    EXPECT_TRUE(gFirst.calls.empty() && gSecond.calls.empty());
    EXPECT_EQ(RemoveEventHandler(b), noErr);
    Event e;
    e.eventClass = kTestClass;
    e.kind = 1;
    SendEventToEventTarget(&e, GetApplicationEventTarget());
    EXPECT_TRUE(gSecond.calls.empty());
    EXPECT_EQ(gFirst.calls, std::vector<int>{1});
    RemoveEventHandler(a);
}

// ---- Idle timers ----

struct TimerLog {
    int fires = 0;
    int depth = 0;
    int deepest = 0;
    bool removeSelf = false;
    bool nestLoop = false;
    int otherFiresInside = 0;
    TimerLog* other = nullptr;
};

void LogTimer(EventLoopTimerRef timer, void* data) {
    auto* log = static_cast<TimerLog*>(data);
    ++log->fires;
    ++log->depth;
    log->deepest = std::max(log->deepest, log->depth);
    if (log->nestLoop) {
        const int before = log->other ? log->other->fires : 0;
        EventRecord e;
        WaitNextEvent(0xFBFF, e, 18);  // a nested loop of 0.3 s
        if (log->other) log->otherFiresInside = log->other->fires - before;
    }
    --log->depth;
    if (log->removeSelf) RemoveEventLoopTimer(timer);
}

void RunLoopFor(uint32_t ticks) {
    const uint32_t end = TickCount() + ticks;
    EventRecord e;
    while (TickCount() < end) WaitNextEvent(everyEvent, e, end - TickCount());
}

TEST(Events, IdleTimerFiresAfterItsDelayThenAtItsInterval) {
    Drain();
    TimerLog log;
    EventLoopTimerRef t = nullptr;
    ASSERT_EQ(InstallEventLoopIdleTimer(GetMainEventLoop(), 0.2, 0.05, LogTimer, &log, &t), noErr);
    RunLoopFor(6);  // 0.1 s: not yet
    EXPECT_EQ(log.fires, 0);
    RunLoopFor(24);  // to 0.5 s: the first firing at 0.2, then every 0.05
    EXPECT_GE(log.fires, 3);
    // Input starts the delay again.
    const int before = log.fires;
    SimulateUserEvent(Record(keyDown, 'x'));
    RunLoopFor(6);
    EXPECT_EQ(log.fires, before);
    RemoveEventLoopTimer(t);
    Drain();
}

TEST(Events, OneShotTimerFiresOnceAndMayRemoveItself) {
    Drain();
    TimerLog log;
    log.removeSelf = true;
    ASSERT_EQ(InstallEventLoopIdleTimer(GetMainEventLoop(), 0.05, 0, LogTimer, &log, nullptr), noErr);
    RunLoopFor(18);
    EXPECT_EQ(log.fires, 1);
}

TEST(Events, TimersFireInNestedLoopsButNeverInsideThemselves) {
    Drain();
    TimerLog inner, outer;
    outer.nestLoop = true;
    outer.other = &inner;
    EventLoopTimerRef a = nullptr, b = nullptr;
    ASSERT_EQ(InstallEventLoopIdleTimer(GetMainEventLoop(), 0.05, 0.02, LogTimer, &outer, &a), noErr);
    ASSERT_EQ(InstallEventLoopIdleTimer(GetMainEventLoop(), 0.1, 0.05, LogTimer, &inner, &b), noErr);
    RunLoopFor(30);
    EXPECT_GE(outer.fires, 1);
    EXPECT_EQ(outer.deepest, 1);           // never re-entered while its nested loop ran
    EXPECT_GE(outer.otherFiresInside, 2);  // the other timer kept firing inside it
    RemoveEventLoopTimer(a);
    RemoveEventLoopTimer(b);
}

}  // namespace
