/*
 * Tests event lists: which subscriptions an unsubscribe removes, how arguments travel, and what a
 * firing does when its handlers change the list. Listeners append to a shared vector of strings,
 * so one comparison checks who was called, with what and in which order. The global operator new
 * is replaced by a counting one, which lets the last test show that firing an empty event
 * allocates nothing.
 */
#include "game/core/events.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

// Initialized at compile time, so allocations made by other static initializers before main are
// counted correctly. Atomic because any thread may allocate.
std::atomic<long> g_allocations{0};

} // namespace

// Counts every allocation of the test program, so a test can tell whether a
// call allocated.
void* operator new(std::size_t size)
{
    ++g_allocations;
    // malloc may return null for a size of 0, which would look like exhausted memory, while
    // operator new must return a valid pointer; hence the request for one byte.
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

// The replaced delete frees what the replaced new took from malloc; inlined
// where a test is made with new, GCC sees only a free of a pointer from
// operator new.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept
{
    std::free(memory);
}

// The compiler may choose this sized form when it knows the object's size. The memory comes from
// malloc all the same, and free needs no size.
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
#pragma GCC diagnostic pop

namespace zandor_interactive {
namespace {

struct Listener
{
    explicit Listener(std::vector<std::string>* calls, std::string name) : calls(calls), name(std::move(name))
    {
    }
    void OnFirst() { calls->push_back(name + ".first"); }
    void OnSecond() { calls->push_back(name + ".second"); }
    void OnValue(int value) { calls->push_back(name + "=" + std::to_string(value)); }
    void OnPair(int a, const std::string& b) { calls->push_back(name + ":" + std::to_string(a) + b); }

    std::vector<std::string>* calls;
    std::string name;
    // Must be set before OnRunDuring is called, because calling an empty std::function throws.
    std::function<void()> during;
    void OnRunDuring()
    {
        calls->push_back(name + ".during");
        during();
    }
};

TEST(Events, UnsubscribeRemovesOnlyItsOwnOwnerAndMemberPair)
{
    std::vector<std::string> calls;
    Listener a(&calls, "a");
    Listener b(&calls, "b");
    Event event;
    Subscribe(new SimpleHandler<Listener>(&a, &Listener::OnFirst), event);
    Subscribe(new SimpleHandler<Listener>(&a, &Listener::OnSecond), event);
    Subscribe(new SimpleHandler<Listener>(&b, &Listener::OnFirst), event);
    // A duplicate of the first subscription, placed at the end so that the removal has to search
    // the whole list and not stop at the first match.
    Subscribe(new SimpleHandler<Listener>(&a, &Listener::OnFirst), event);

    Unsubscribe(new SimpleHandler<Listener>(&a, &Listener::OnFirst), event);
    FireSimple(event);
    EXPECT_EQ(calls, (std::vector<std::string>{"a.second", "b.first"}))
        << "both subscriptions of the pair go, the owner's other member stays, order is kept";

    calls.clear();
    Listener stranger(&calls, "c");
    // The member matches but the owner's address does not, so nothing is removed.
    Unsubscribe(new SimpleHandler<Listener>(&stranger, &Listener::OnFirst), event);
    FireSimple(event);
    EXPECT_EQ(calls, (std::vector<std::string>{"a.second", "b.first"}));
}

TEST(Events, ArgumentsReachEveryHandlerOfTheirKind)
{
    std::vector<std::string> calls;
    Listener a(&calls, "a");
    Listener b(&calls, "b");
    Event one;
    Event two;
    Subscribe(new ParametricHandler<Listener, int>(&a, &Listener::OnValue), one);
    Subscribe(new ParametricHandler<Listener, int>(&b, &Listener::OnValue), one);
    Subscribe(new Parametric2Handler<Listener, int, const std::string&>(&a, &Listener::OnPair), two);
    FireParametric<int>(one, 7);
    // The template arguments are spelled out because a firing reaches only subscribers of exactly
    // its own kind. Deduced, the second would be std::string instead of the const reference that
    // OnPair was subscribed with, and the handler would be skipped without a word.
    FireParametric2<int, const std::string&>(two, 3, std::string("x"));
    EXPECT_EQ(calls, (std::vector<std::string>{"a=7", "b=7", "a:3x"}));
}

TEST(Events, ChangesDuringAFiringTakeEffectSafely)
{
    std::vector<std::string> calls;
    Event event;
    Listener first(&calls, "first");
    Listener later(&calls, "later");
    Listener added(&calls, "added");

    // The first handler unsubscribes a later one (whose owner may be gone by
    // then) and subscribes a new one.
    first.during = [&] {
        // The firing walks a copy holding first and later, while the list itself becomes first and
        // added. The removal mark is what keeps later from being called out of that copy.
        Unsubscribe(new SimpleHandler<Listener>(&later, &Listener::OnFirst), event);
        Subscribe(new SimpleHandler<Listener>(&added, &Listener::OnFirst), event);
    };
    Subscribe(new SimpleHandler<Listener>(&first, &Listener::OnRunDuring), event);
    Subscribe(new SimpleHandler<Listener>(&later, &Listener::OnFirst), event);

    FireSimple(event);
    EXPECT_EQ(calls, (std::vector<std::string>{"first.during"}))
        << "the removed subscriber is skipped, the added one waits for the next firing";

    calls.clear();
    // Without this the second firing would subscribe added once more.
    first.during = [] {};
    FireSimple(event);
    EXPECT_EQ(calls, (std::vector<std::string>{"first.during", "added.first"}));
}

TEST(Events, AHandlerMayUnsubscribeItselfWhileItIsCalled)
{
    std::vector<std::string> calls;
    Event event;
    Listener self(&calls, "self");
    // The handler removes its own list entry while it runs; the copy held by the firing keeps it
    // alive until the call returns.
    self.during = [&] { Unsubscribe(new SimpleHandler<Listener>(&self, &Listener::OnRunDuring), event); };
    Subscribe(new SimpleHandler<Listener>(&self, &Listener::OnRunDuring), event);
    FireSimple(event);
    FireSimple(event);
    EXPECT_EQ(calls, (std::vector<std::string>{"self.during"}));
    EXPECT_TRUE(event.empty());
}

TEST(Events, FiringAnEmptyEventAllocatesNothing)
{
    Event empty;
    // Read after the event is built, since some standard libraries allocate when a list is
    // constructed.
    const long before = g_allocations.load();
    FireSimple(empty);
    FireParametric<int>(empty, 1);
    FireParametric2<int, int>(empty, 1, 2);
    EXPECT_EQ(g_allocations.load(), before);
}

} // namespace
} // namespace zandor_interactive
