/*
 * Checks fibers by what a resume leaves behind: steps recorded in an object both sides reach by
 * pointer, the state flags, and the process-wide count of mapped stacks. A test creates a fiber,
 * resumes it and looks at the results once control is back. The argument objects are locals of the
 * test and have to outlive the last resume. Stack counts are compared with one taken earlier in
 * the same test, not with fixed numbers.
 */
#include "host/fiber/fiber.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using host::fiber::Fiber;

namespace {

struct Trace
{
    std::vector<std::string> steps;
    Fiber* seenInside = nullptr;
};

// Called with 50 it nests down to 0, 51 calls in all, before the single Suspend; the second resume
// continues in the innermost call, and the others return normally before "end" is recorded.
void Recurse(int depth, Trace* trace)
{
    if (depth == 0) {
        trace->steps.push_back("deep");
        Fiber::Suspend();
        trace->steps.push_back("back deep");
        return;
    }
    Recurse(depth - 1, trace);
}

void ParkFromDepth(void* arg)
{
    auto* trace = static_cast<Trace*>(arg);
    trace->seenInside = Fiber::Current();
    trace->steps.push_back("start");
    Recurse(50, trace);
    trace->steps.push_back("end");
}

} // namespace

TEST(Fiber, SuspendsFromAnyDepthAndContinuesWhereItLeftOff)
{
    Trace trace;
    auto fiber = Fiber::Create(0, ParkFromDepth, &trace);
    ASSERT_NE(fiber, nullptr);
    EXPECT_FALSE(fiber->IsStarted());
    EXPECT_EQ(Fiber::Current(), nullptr);

    fiber->Resume();
    EXPECT_EQ(trace.steps, (std::vector<std::string>{"start", "deep"}));
    EXPECT_EQ(trace.seenInside, fiber.get());
    EXPECT_TRUE(fiber->IsStarted());
    EXPECT_FALSE(fiber->IsRunning());
    EXPECT_FALSE(fiber->IsFinished());
    EXPECT_EQ(Fiber::Current(), nullptr);

    // Taken while the fiber is parked, so its stack is counted; the drop by one must come from the
    // entry returning, as the Fiber object is still alive.
    const std::size_t mapped = Fiber::MappedStacks();
    fiber->Resume();
    EXPECT_EQ(trace.steps, (std::vector<std::string>{"start", "deep", "back deep", "end"}));
    EXPECT_TRUE(fiber->IsFinished());
    EXPECT_EQ(Fiber::MappedStacks(), mapped - 1) << "a finished fiber gives its stack back at once";
    EXPECT_FALSE(fiber->Faulted());
}

TEST(Fiber, StackSizeIsRaisedToThePlatformMinimum)
{
    struct Case
    {
        std::size_t asked;
        std::size_t atLeast;
    };
    const std::size_t minimum = Fiber::MinimumStackSize();
    EXPECT_GE(minimum, 256u * 1024u);
    // 50000 and 36864 lie below 256 KiB (262144), so they must be raised just as 0 is; four times
    // the minimum must not be cut down.
    for (const Case& c :
         {Case{0, minimum}, Case{50000, minimum}, Case{36864, minimum}, Case{4 * minimum, 4 * minimum}}) {
        auto fiber = Fiber::Create(
            c.asked, [](void*) {}, nullptr);
        ASSERT_NE(fiber, nullptr);
        EXPECT_GE(fiber->StackSize(), c.atLeast) << c.asked;
    }
}

namespace {

struct Nested
{
    std::unique_ptr<Fiber> inner;
    std::vector<std::string> steps;
    Fiber* outer = nullptr;
};

void InnerBody(void* arg)
{
    auto* n = static_cast<Nested*>(arg);
    n->steps.push_back("inner 1");
    Fiber::Suspend(); // back to the outer fiber
    n->steps.push_back("inner 2");
}

void OuterBody(void* arg)
{
    auto* n = static_cast<Nested*>(arg);
    n->steps.push_back("outer 1");
    n->inner->Resume();
    // The inner fiber's Suspend has to make the outer one current again, not null.
    EXPECT_EQ(Fiber::Current(), n->outer);
    n->steps.push_back("outer 2");
    Fiber::Suspend(); // back to the thread
    n->steps.push_back("outer 3");
    n->inner->Resume();
    n->steps.push_back("outer 4");
}

} // namespace

TEST(Fiber, NestedFibersReturnToTheirOwnResumer)
{
    Nested n;
    n.inner = Fiber::Create(0, InnerBody, &n);
    auto outer = Fiber::Create(0, OuterBody, &n);
    // Set before the first resume, since OuterBody compares it with Current.
    n.outer = outer.get();

    outer->Resume();
    EXPECT_EQ(n.steps, (std::vector<std::string>{"outer 1", "inner 1", "outer 2"}));
    outer->Resume();
    EXPECT_EQ(n.steps,
              (std::vector<std::string>{"outer 1", "inner 1", "outer 2", "outer 3", "inner 2", "outer 4"}));
    EXPECT_TRUE(outer->IsFinished());
    EXPECT_TRUE(n.inner->IsFinished());
}

namespace {

struct Sentinel
{
    bool* destroyed;
    ~Sentinel() { *destroyed = true; }
};

void ParkHoldingSentinel(void* arg)
{
    Sentinel sentinel{static_cast<bool*>(arg)};
    Fiber::Suspend();
}

} // namespace

TEST(Fiber, DiscardingAParkedFiberNeverUnwindsItsFrames)
{
    const std::size_t mapped = Fiber::MappedStacks();
    bool destroyed = false;
    auto fiber = Fiber::Create(0, ParkHoldingSentinel, &destroyed);
    EXPECT_EQ(Fiber::MappedStacks(), mapped + 1);
    fiber->Resume();
    // Had the entry returned, the sentinel would have been destroyed normally, and the check after
    // the reset would say nothing about discarding.
    ASSERT_FALSE(fiber->IsFinished());
    fiber.reset();
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(Fiber::MappedStacks(), mapped);
}

TEST(Fiber, AnExceptionEndsTheFiberWithoutCrossingTheSwitch)
{
    auto fiber = Fiber::Create(
        0, [](void*) { throw std::runtime_error("inside"); }, nullptr);
    EXPECT_NO_THROW(fiber->Resume());
    EXPECT_TRUE(fiber->IsFinished());
    EXPECT_TRUE(fiber->Faulted());
}

TEST(Fiber, ManyFibersCanBeParkedAndFreedInAnyOrder)
{
    int resumed = 0;
    std::vector<std::unique_ptr<Fiber>> fibers;
    for (int i = 0; i < 64; ++i) {
        fibers.push_back(Fiber::Create(
            0,
            [](void* count) {
                // The first resume stops before the increment, so only a second one is counted.
                Fiber::Suspend();
                ++*static_cast<int*>(count);
            },
            &resumed));
        fibers.back()->Resume();
    }
    // Indices 0, 2, up to 62 finish, which gives 32; the odd ones stay parked until clear discards
    // them.
    for (std::size_t i = 0; i < fibers.size(); i += 2) {
        fibers[i]->Resume();
    }
    EXPECT_EQ(resumed, 32);
    fibers.clear();
}

namespace {

// Each call needs at least 4096 bytes, so 256 KiB are used up within 64 calls. The volatile read
// after the recursive call keeps the buffer in use, so the recursion cannot become a loop.
int Overflow(int depth)
{
    volatile char buffer[4096];
    buffer[0] = static_cast<char>(depth);
    if (depth > (1 << 30)) {
        return 0; // never reached: the guard page stops the recursion long before
    }
    return Overflow(depth + 1) + buffer[0];
}

} // namespace

TEST(FiberDeathTest, RunningOffTheStackFaultsOnTheGuardPage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto fiber = Fiber::Create(
                0, [](void*) { Overflow(0); }, nullptr);
            fiber->Resume();
        },
        "");
}
