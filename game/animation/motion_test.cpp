/*
 * Exercises the motion queue by itself and then the manager that runs chains of motions. The queue
 * tests look at ordering, release and the written record without a manager. The manager tests hand
 * over a chain and mostly advance it with Run, in frames of 16 ms. They then compare the names in
 * the running queue, and the text that Mark has collected in the Lua state, with what should have
 * happened by that frame. Frame counts therefore follow from the delays: 100 ms is passed in frame
 * 7, at 112 ms.
 */
#include "game/animation/motion_test_support.h"

#include "game/core/binary_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using MotionQueueTest = test::MotionTest;

// A newcomer goes ahead of the first entry it beats. It wins with a higher or equal priority, and
// a priority of 0 on either side also lets it pass. In the second case from the end m1 with 9
// passes the transient m0. In the last case m2 with 2 stops behind m1 with 4 but passes m0 with 1.
TEST_F(MotionQueueTest, InsertionOrdersFollowersByPriorityNewestFirstAmongEquals)
{
    struct Case
    {
        std::vector<unsigned> priorities;
        std::vector<unsigned> placements;
        std::string order;
    };
    const Case cases[] = {
        {{7}, {1}, "m0"},                            // an empty queue appends
        {{0, 0}, {1, 1}, "m1 m0"},                   // transient: second first
        {{3, 5, 5, 0}, {1, 1, 1, 1}, "m3 m2 m1 m0"}, // 0, later 5, earlier 5, 3
        {{0, 9, 0}, {1, 1, 2}, "m1 m0 m2"},          // placement 2 is appended
        {{1, 4, 2}, {1, 1, 1}, "m1 m2 m0"},
    };
    for (const Case& c : cases) {
        MotionQueue queue;
        for (size_t i = 0; i < c.priorities.size(); ++i)
            queue.Insert(std::make_shared<Motion>(("m" + std::to_string(i)).c_str(), c.placements[i],
                                                  c.priorities[i]));
        EXPECT_EQ(Names(queue), c.order);
    }
}

TEST_F(MotionQueueTest, AnEmptyNewcomerIsFatal)
{
    // FatalOf returns an empty string when nothing is raised, so a call that merely returned would
    // fail the comparison too.
    Motion incumbent("a", kPlacementManager, 1);
    EXPECT_EQ(FatalOf([&] { incumbent.ResolveConflict(nullptr); }), "Conflicted Motion is NULL");
}

// Each motion owns the next one, so plain destruction of the head would nest 200000 destructors
// and could exhaust the stack. The weak pointer to the last link shows that the release got all
// the way down the chain.
TEST_F(MotionQueueTest, ClearAllDropsALongChainWithoutRecursing)
{
    std::weak_ptr<Motion> last;
    MotionQueue queue;
    {
        // The shared pointers used for building live in this inner block. Once it closes, the
        // queue is the sole outside owner, and expiry of the last motion can only come from
        // ClearAll.
        auto first = std::make_shared<Motion>("0", kPlacementManager, 1);
        std::shared_ptr<Motion> previous = first;
        for (int i = 1; i < 200000; ++i) {
            auto next = std::make_shared<Motion>(std::to_string(i).c_str(), kPlacementManager, 1);
            previous->AddFollower(next);
            previous = next;
        }
        last = previous;
        queue.push_back(first);
    }
    queue.ClearAll();
    EXPECT_TRUE(queue.empty());
    EXPECT_TRUE(last.expired());
}

TEST_F(MotionQueueTest, WritingARecordLeavesTheFollowersInPlaceAndReadingKeepsTheirNames)
{
    auto motion = std::make_shared<Motion>("m", kPlacementManager, 2);
    motion->AddFollower(std::make_shared<Motion>("f1", kPlacementManager, 1));
    motion->AddFollower(std::make_shared<Motion>("f2", kPlacementManager, 1));
    std::vector<uint8_t> bytes;
    BinaryWriter writer(bytes);
    motion->Transfer(writer);
    // Both followers have priority 1, so the later f2 stands first. Writing must not take them out
    // of the motion, because a running game goes on after it has been saved.
    EXPECT_EQ(Names(motion->GetFollowers()), "f2 f1");
    // The second pass reads the same bytes into a fresh motion, which shows that the first left
    // nothing behind that a later read depends on.
    for (int pass = 0; pass < 2; ++pass) {
        auto read = std::make_shared<Motion>();
        BinaryReader reader(bytes.data(), bytes.size());
        read->Transfer(reader);
        ASSERT_FALSE(reader.HasFailed());
        EXPECT_EQ(reader.BytesLeft(), 0u);
        // Reading restores names only. The follower list stays empty because turning names into
        // motions is a separate step.
        EXPECT_EQ(read->GetSavedFollowerNames(), (std::list<QL50::str>{"f2", "f1"}));
        EXPECT_TRUE(read->GetFollowers().empty());
        // Written again before it is taken back, it writes the same bytes.
        std::vector<uint8_t> again;
        BinaryWriter rewriter(again);
        read->Transfer(rewriter);
        EXPECT_EQ(again, bytes);
    }
}

TEST_F(MotionQueueTest, EveryKindAnswersForItselfAndForZero)
{
    // The position in this array has to equal the numeric value of the kind, since the loop uses
    // one index for both. A new kind must be added here in the same order.
    const std::shared_ptr<Motion> motions[] = {
        std::make_shared<Motion>(),       std::make_shared<MultiMotion>(),
        std::make_shared<DelayMotion>(),  std::make_shared<AnimationMotion>(),
        std::make_shared<EffectMotion>(), std::make_shared<LuaMotion>()};
    for (unsigned own = 0; own <= kLastMotionKind; ++own) {
        EXPECT_EQ(unsigned(motions[own]->GetKind()), own);
        // Kind 0 is the plain base that each of the others also counts as. A group, for example,
        // answers yes to 0 and to its own number and no to the rest.
        for (unsigned asked = 0; asked <= kLastMotionKind; ++asked)
            EXPECT_EQ(motions[own]->IsOfKind(MotionKind(asked)), asked == 0 || asked == own) << own << asked;
    }
}

using MotionManagerTest = test::MotionTest;

TEST_F(MotionManagerTest, ChainsLinkPersistentStepsPastTransientBranches)
{
    // 1, 0, 0, 1: the second and the fourth start when the first ends, the
    // third when the second ends.
    MotionManager manager;
    auto chain = Chain({Delay("a", 1, 100), Delay("b", 0, 100), Delay("c", 0, 100), Delay("d", 1, 100)});
    manager.AddMotion(chain);
    EXPECT_EQ(Names(manager.GetRunning()), "a");
    Run(manager, 7);                               // 112 ms
    EXPECT_EQ(Names(manager.GetRunning()), "d b"); // the persistent follower first
    // Both b and d started when a ended, so they also end together. Only b has a follower, which
    // leaves c alone in the queue.
    Run(manager, 7);
    EXPECT_EQ(Names(manager.GetRunning()), "c");
}

// A persistent step is linked to the persistent step before it, and here there is none. The motion
// b is registered with the chain, so its name stays taken although nothing will start it.
TEST_F(MotionManagerTest, APersistentStepAfterOnlyTransientOnesNeverStarts)
{
    MotionManager manager;
    auto chain = Chain({Call("a", 0, "Mark('a')"), Call("b", 1, "Mark('b')")});
    manager.AddMotion(chain);
    Run(manager, 5);
    EXPECT_EQ(Marks(), "a");
    EXPECT_FALSE(manager.IsNameFree("b"));
    EXPECT_TRUE(manager.GetRunning().empty());
}

TEST_F(MotionManagerTest, ANameAlreadyHeldIsFatal)
{
    MotionManager manager;
    auto first = Chain({Delay("a", 1, 100)});
    manager.AddMotion(first);
    // The clash sits in the second step, so names are checked for the whole chain when it is added
    // and not as each step starts.
    auto second = Chain({Delay("b", 1, 100), Delay("a", 1, 100)});
    EXPECT_EQ(FatalOf([&] { manager.AddMotion(second); }), "Motion name a is not unique");
    EXPECT_EQ(FatalOf([&] { manager.StartMotion(true, nullptr); }), "Invalid motion");
}

TEST_F(MotionManagerTest, LuaRunsAtTheEndOfTheUpdateAfterItStarts)
{
    MotionManager manager;
    // Mark receives the length of the text at the moment the code runs. A result of "0" shows that
    // it ran exactly once, while the text was still empty.
    auto chain = Chain({Call("l", 1, "Mark(#marks)")});
    manager.AddMotion(chain);
    EXPECT_EQ(manager.GetRunning().front()->GetState(), kMotionRunning);
    EXPECT_EQ(Marks(), "");
    manager.Update();
    EXPECT_EQ(Marks(), "0");
    EXPECT_TRUE(manager.GetRunning().empty());
    EXPECT_TRUE(manager.IsNameFree("l"));
}

TEST_F(MotionManagerTest, ADelayHoldsTheNextStepForItsLength)
{
    // The delay's timeline reaches 500 ms in the 32nd frame (512 ms); the Lua
    // step starts as it is retired and runs at the end of the next update.
    MotionManager manager;
    auto chain = Chain({Delay("d", 1, 500), Call("l", 1, "Mark('x')")});
    manager.AddMotion(chain);
    // 31 frames make 496 ms, 4 ms short of the delay's end.
    Run(manager, 31);
    EXPECT_EQ(Names(manager.GetRunning()), "d");
    Run(manager, 1);
    EXPECT_EQ(Names(manager.GetRunning()), "l");
    EXPECT_EQ(Marks(), "");
    Run(manager, 1);
    EXPECT_EQ(Marks(), "x");
}

// A delay of 0 acts as a wait without end, so "after" is not reached. The childless group finishes
// in the first update, its follower starts there, and its code runs in the second, which is why
// two frames are enough for "g".
TEST_F(MotionManagerTest, AZeroDelayNeverEndsAndAnEmptyGroupEndsAtOnce)
{
    MotionManager manager;
    auto waiting = Chain({Delay("zero", 1, 0), Call("after", 1, "Mark('z')")});
    manager.AddMotion(waiting);
    auto group =
        Chain({std::make_shared<MultiMotion>("group", kPlacementManager, 1), Call("g", 1, "Mark('g')")});
    manager.AddMotion(group);
    Run(manager, 2);
    EXPECT_EQ(Marks(), "g");
    Run(manager, 100);
    EXPECT_EQ(Names(manager.GetRunning()), "zero");
}

TEST_F(MotionManagerTest, AnAnimationEndsInTheUpdateThatReachesItsEndAndStaysThere)
{
    for (const bool rewinds : {false, true}) {
        MotionManager manager;
        std::shared_ptr<KeyedAnimation> animation;
        if (rewinds) {
            // The rewinding variant can only be described through a Lua table here. The global is
            // pushed onto the stack so that the TLuaTable can be built from it.
            ASSERT_TRUE(Lua("t = { animation_duration = 1000, one_shot = true, rewind = true }"));
            lua_getglobal(L(), "t");
            QL50::TLuaTable table(L());
            animation = std::make_shared<KeyedAnimation>(nullptr, 0, LoadBasicSequencer(table));
            animation->SetName("walk");
            Manager().RegisterAnimation(animation);
        } else {
            animation = Animation("walk", 1000);
        }
        auto chain = Chain({Play("p", 1, "walk"), Call("l", 1, "Mark('p')")});
        manager.AddMotion(chain);
        // 30 ms a frame at most: the timeline reaches 1000 in the 63rd update.
        int updates = 0;
        // The motion can no longer be found once it has been retired. The limit of 200 turns an
        // animation that fails to end into a failed expectation instead of an endless loop.
        while (manager.FindMotion("p") && updates < 200) {
            Run(manager);
            ++updates;
        }
        // 62 frames give 992 ms and the 63rd gives 1008, which is held at the end value of 1000.
        EXPECT_EQ(updates, 63) << rewinds;
        EXPECT_EQ(animation->GetSequencer()->GetCurrentTime(), 1000u) << rewinds;
        Run(manager);
        // The Lua state outlives the manager of each pass, so the second pass adds its mark to
        // that of the first.
        EXPECT_EQ(Marks(), rewinds ? "pp" : "p");
    }
}

TEST_F(MotionManagerTest, StoppingAnAnimationSkipsToItsEndWithoutItsFinishedEvent)
{
    MotionManager manager;
    auto animation = Animation("walk", 1000);
    auto play = Play("p", 1, "walk");
    auto chain = Chain({play, Call("l", 1, "Mark('after')")});
    manager.AddMotion(chain);
    Run(manager, 3);
    int fired = 0;
    struct Counter
    {
        int* count;
        void On(std::shared_ptr<Sequencer>) { ++*count; }
    } counter{&fired};
    // The handler points at the local counter, so it has to be unsubscribed before the test
    // returns. The one passed to Unsubscribe is a new object built from the same target and
    // method.
    Subscribe(new ParametricHandler<Counter, std::shared_ptr<Sequencer>>(&counter, &Counter::On),
              animation->GetSequencer()->Finished);
    play->Stop();
    EXPECT_EQ(animation->GetSequencer()->GetCurrentTime(), 1000u);
    EXPECT_EQ(play->GetState(), kMotionFinished);
    // The stopped motion is already finished but still queued. The first update retires it and
    // starts the Lua step, the second runs the code.
    Run(manager, 2);
    EXPECT_EQ(Marks(), "after");
    EXPECT_EQ(fired, 0);
    Unsubscribe(new ParametricHandler<Counter, std::shared_ptr<Sequencer>>(&counter, &Counter::On),
                animation->GetSequencer()->Finished);
}

// Having been registered once is not enough. After the test's own pointer to "stale" is gone, the
// lookup fails just as it does for a name that was never registered.
TEST_F(MotionManagerTest, AnAnimationMissingFromTheRegistryIsFatalForAChainOfTheCode)
{
    {
        auto stale = Animation("stale", 1000); // only the registry holds it afterwards
    }
    for (const char* name : {"nowhere", "stale"}) {
        MotionManager manager;
        auto missing = Chain({Play("p", 1, name)});
        EXPECT_EQ(FatalOf([&] { manager.AddMotion(missing); }),
                  std::string("Can not locate animation with name ") + name);
    }
}

TEST_F(MotionManagerTest, AGroupRunsItsChildrenSideBySideAndEndsWithTheLast)
{
    MotionManager manager;
    auto group = std::make_shared<MultiMotion>("g", kPlacementManager, 1);
    group->AddChild(Delay("short", 1, 100));
    group->AddChild(Delay("long", 1, 300));
    auto chain = Chain({group, Call("l", 1, "Mark('done')")});
    manager.AddMotion(chain);
    EXPECT_FALSE(manager.IsNameFree("long"));
    // At 128 ms the short child has ended and been retired, so it has left the group's queue while
    // the group itself goes on.
    Run(manager, 8);
    EXPECT_EQ(Names(group->GetChildren()), "long");
    Run(manager, 10); // 288 ms
    EXPECT_EQ(Marks(), "");
    // The long child ends in frame 19, at 304 ms, and the group ends in the same tick. The Lua
    // step started there runs in frame 20.
    Run(manager, 2);
    EXPECT_EQ(Marks(), "done");
}

TEST_F(MotionManagerTest, ClearDropsEveryMotionButQueuedLuaStillRuns)
{
    MotionManager manager;
    auto first = Chain({Call("l", 1, "Mark('l')")});
    manager.AddMotion(first);
    first.front()->Tick(); // queues its code and finishes
    auto second = Chain({Delay("d", 1, 100), Delay("e", 1, 100)});
    manager.AddMotion(second);
    std::weak_ptr<Motion> waiting = second.back();
    // The test's own chains are emptied first. Otherwise they would keep the waiting motion alive
    // and its expiry would say nothing about Clear.
    second.clear();
    first.clear();
    manager.Clear();
    EXPECT_EQ(manager.GetRegisteredCount(), 0u);
    EXPECT_TRUE(manager.GetRunning().empty());
    EXPECT_TRUE(waiting.expired());
    EXPECT_EQ(manager.GetPendingLuaCount(), 1u);
    manager.Update();
    EXPECT_EQ(Marks(), "l");
}

// The queued code must not depend on a motion being there, or code left behind by the last motion
// to finish would wait for the next chain.
TEST_F(MotionManagerTest, AnUpdateWithNothingRunningStillRunsQueuedLua)
{
    MotionManager manager;
    manager.QueueLua("Mark('q')");
    manager.Update();
    EXPECT_EQ(Marks(), "q");
}

// The running queue owns the first step, and that step owns the second as its follower. The chain
// object is therefore only a carrier and may go out of scope straight after AddMotion.
TEST_F(MotionManagerTest, AQueueGoingLeavesTheMotionsItHandedOverRunning)
{
    MotionManager manager;
    std::weak_ptr<Motion> second;
    {
        auto chain = Chain({Delay("d", 1, 100), Call("l", 1, "Mark('l')")});
        second = chain.back();
        manager.AddMotion(chain);
    }
    EXPECT_FALSE(second.expired());
    EXPECT_EQ(Names(manager.GetRunning()), "d");
    Run(manager, 9);
    EXPECT_EQ(Marks(), "l");
}

TEST_F(MotionManagerTest, AMotionQueuedTwiceIsHeldTwiceAndReleasedTwice)
{
    auto motion = Delay("d", 1, 100);
    MotionQueue queue;
    queue.push_back(motion);
    queue.push_back(motion);
    // One reference is the local pointer and two are the queue entries. Entries are not merged, so
    // removing one leaves the other valid.
    EXPECT_EQ(motion.use_count(), 3);
    queue.pop_front();
    EXPECT_EQ(motion.use_count(), 2);
    queue.clear();
    EXPECT_EQ(motion.use_count(), 1);
}

TEST_F(MotionManagerTest, RemovingAMotionByNameDropsItsWaitingFollowersAndNothingElse)
{
    MotionManager manager;
    auto replay = Chain({Delay("a", 1, 100), Delay("b", 1, 100), Call("l", 1, "Mark('replay')")});
    manager.AddMotion(replay);
    auto other = Chain({Delay("o", 1, 300), Call("m", 1, "Mark('other')")});
    manager.AddMotion(other);
    manager.QueueLua("Mark('queued')");
    // Lets go of the test's references, so that the manager alone keeps the chain alive when it is
    // removed.
    replay.clear();
    manager.RemoveMotion("a");
    manager.RemoveMotion("nothing");
    EXPECT_TRUE(manager.IsNameFree("a"));
    EXPECT_TRUE(manager.IsNameFree("b"));
    EXPECT_TRUE(manager.IsNameFree("l"));
    EXPECT_EQ(Names(manager.GetRunning()), "o");
    // The 300 ms delay ends in frame 19 and its Lua step runs in frame 20. The code queued by hand
    // ran at the end of the first update, so its mark comes first, and "replay" is absent because
    // its step went with "a".
    Run(manager, 25);
    EXPECT_EQ(Marks(), "queuedother");
    // The names are free for a new chain.
    auto again = Chain({Delay("a", 1, 100), Delay("b", 1, 100)});
    manager.AddMotion(again);
    EXPECT_EQ(Names(manager.GetRunning()), "a");
}

} // namespace
} // namespace zandor_interactive
