// The event queue with its masks and sleeps, handler stacks, and idle timers
// (after their delay, at their interval, inside nested loops, never inside themselves).
#include "Toolbox/Events.h"

#include <gtest/gtest.h>

#include <chrono>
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
// The tests read the moments at which timers fired rather than counting
// firings within fixed spans of real time, so that a loaded machine, which
// only makes firings late, never makes them fail.

using SteadyClock = std::chrono::steady_clock;

double Seconds(SteadyClock::duration d) { return std::chrono::duration<double>(d).count(); }

// Timers are never early: a due time is compared in whole microseconds.
constexpr double kGrain = 0.000002;

struct TimerLog {
    std::vector<SteadyClock::time_point> fired;
    int depth = 0;
    int deepest = 0;
    bool removeSelf = false;
    bool nestLoop = false;
    int otherFiresInside = 0;
    TimerLog* other = nullptr;
    int fires() const { return int(fired.size()); }
};

// Serves the loop until `done` holds; false after a minute (something is broken).
template <class Done>
bool RunLoopUntil(Done done) {
    const auto until = SteadyClock::now() + std::chrono::seconds(60);
    EventRecord e;
    while (!done()) {
        if (SteadyClock::now() > until) return false;
        WaitNextEvent(everyEvent, e, 6);
    }
    return true;
}

void LogTimer(EventLoopTimerRef timer, void* data) {
    auto* log = static_cast<TimerLog*>(data);
    log->fired.push_back(SteadyClock::now());
    ++log->depth;
    log->deepest = std::max(log->deepest, log->depth);
    if (log->nestLoop && log->other) {
        // A nested loop that lasts until the other timer has fired twice in it.
        const int before = log->other->fires();
        EventRecord e;
        const auto until = SteadyClock::now() + std::chrono::seconds(60);
        while (log->other->fires() - before < 2 && SteadyClock::now() < until) WaitNextEvent(0xFBFF, e, 6);
        log->otherFiresInside = log->other->fires() - before;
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
    const auto installed = SteadyClock::now();
    ASSERT_EQ(InstallEventLoopIdleTimer(GetMainEventLoop(), 0.2, 0.05, LogTimer, &log, &t), noErr);
    ASSERT_TRUE(RunLoopUntil([&] { return log.fires() >= 7; }));
    EXPECT_GE(Seconds(log.fired[0] - installed), 0.2 - kGrain);  // the delay first
    double shortest = 1e9;
    for (size_t i = 1; i < log.fired.size(); ++i) {
        const double gap = Seconds(log.fired[i] - log.fired[i - 1]);
        EXPECT_GE(gap, 0.05 - kGrain) << i;  // then the interval
        shortest = std::min(shortest, gap);
    }
    // Firings are only ever late: a timer that waited its delay again each
    // time would never have two firings closer than 0.2 s.
    EXPECT_LT(shortest, 0.2);
    // Input starts the delay again: the next firing is a delay after it, not an interval.
    const int before = log.fires();
    const auto input = SteadyClock::now();
    SimulateUserEvent(Record(keyDown, 'x'));
    ASSERT_TRUE(RunLoopUntil([&] { return log.fires() > before; }));
    EXPECT_GE(Seconds(log.fired[size_t(before)] - input), 0.2 - kGrain);
    RemoveEventLoopTimer(t);
    Drain();
}

TEST(Events, OneShotTimerFiresOnceAndMayRemoveItself) {
    Drain();
    TimerLog log;
    log.removeSelf = true;
    ASSERT_EQ(InstallEventLoopIdleTimer(GetMainEventLoop(), 0.05, 0, LogTimer, &log, nullptr), noErr);
    ASSERT_TRUE(RunLoopUntil([&] { return log.fires() >= 1; }));
    RunLoopFor(12);  // four times its delay: it stays quiet
    EXPECT_EQ(log.fires(), 1);
}

TEST(Events, TimersFireInNestedLoopsButNeverInsideThemselves) {
    Drain();
    TimerLog inner, outer;
    outer.nestLoop = true;
    outer.other = &inner;
    EventLoopTimerRef a = nullptr, b = nullptr;
    ASSERT_EQ(InstallEventLoopIdleTimer(GetMainEventLoop(), 0.05, 0.02, LogTimer, &outer, &a), noErr);
    ASSERT_EQ(InstallEventLoopIdleTimer(GetMainEventLoop(), 0.1, 0.05, LogTimer, &inner, &b), noErr);
    // The outer timer's first firing runs its nested loop to the end, during
    // which it fell due many times over.
    ASSERT_TRUE(RunLoopUntil([&] { return outer.fires() >= 1 && outer.depth == 0; }));
    EXPECT_EQ(outer.deepest, 1);           // never re-entered while its nested loop ran
    EXPECT_GE(outer.otherFiresInside, 2);  // the other timer kept firing inside it
    RemoveEventLoopTimer(a);
    RemoveEventLoopTimer(b);
}

}  // namespace
