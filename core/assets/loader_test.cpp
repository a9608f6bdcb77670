#include "core/assets/loader.h"

#include "core/assets/asset_manager.h"
#include "core/assets/asset_test_support.h"
#include "core/platform/thread_index.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace QL50 {
namespace {

using test::TFakeAsset;
using test::TGate;
using test::TProbe;
using test::WaitUntil;

int ThisThread()
{
    return static_cast<int>(GetThreadIndex());
}

bool IsOver(const std::shared_ptr<TFakeAsset>& asset)
{
    return asset->GetLoadState() != TAsset::kNotLoaded;
}

class LoaderTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        TLoader::SetRendererMutex(nullptr);
        TLoader::SetNoDeviceQuery(nullptr);
    }

    // An asset held inside its Load until the gate opens; returns once the
    // loader thread is in there.
    std::shared_ptr<TFakeAsset> MakeBusy(TGate& gate)
    {
        TFakeAsset::Setup setup;
        setup.gate = &gate;
        auto busy = TFakeAsset::Make(setup);
        busy->QueueLoad(false);
        EXPECT_TRUE(WaitUntil([&] { return busy->Probe()->entered == 1; }));
        return busy;
    }

    // Queues a job behind everything else and waits for it: every job queued
    // before it has been dealt with.
    void Drain()
    {
        auto sentinel = TFakeAsset::Make();
        sentinel->QueueLoad(false);
        EXPECT_TRUE(WaitUntil([&] { return IsOver(sentinel); }));
    }

    std::unique_ptr<TAssetManager> m_manager = std::make_unique<TAssetManager>();
    TLoader& m_loader = m_manager->GetLoader();
};

struct OutcomeCase
{
    bool loadResult;
    int state;
};

class LoaderOutcomeTest : public LoaderTest, public ::testing::WithParamInterface<OutcomeCase>
{
};

TEST_P(LoaderOutcomeTest, LoadsOnTheLoaderThreadAndRecordsTheResult)
{
    bool onLoaderThread = false;
    TFakeAsset::Setup setup;
    setup.loadResult = GetParam().loadResult;
    setup.onLoad = [&] { onLoaderThread = GetLoader()->IsLoaderThread(); };
    auto asset = TFakeAsset::Make(setup);

    asset->QueueLoad(false);
    ASSERT_TRUE(WaitUntil([&] { return IsOver(asset); }));
    EXPECT_EQ(asset->GetLoadState(), GetParam().state);
    EXPECT_TRUE(onLoaderThread);
    EXPECT_NE(asset->Probe()->loadThread, ThisThread());
    EXPECT_FALSE(m_loader.IsLoaderThread());
}

INSTANTIATE_TEST_SUITE_P(Results, LoaderOutcomeTest,
                         ::testing::Values(OutcomeCase{true, TAsset::kLoaded},
                                           OutcomeCase{false, TAsset::kFailed}));

TEST_F(LoaderTest, JobsLoadFirstInFirstOut)
{
    std::vector<int> order;
    std::mutex orderMutex;
    std::vector<std::shared_ptr<TFakeAsset>> assets;
    for (int i = 0; i < 5; ++i) {
        TFakeAsset::Setup setup;
        setup.onLoad = [&, i] {
            std::lock_guard<std::mutex> lock(orderMutex);
            order.push_back(i);
        };
        assets.push_back(TFakeAsset::Make(setup));
        assets.back()->QueueLoad(false);
    }
    ASSERT_TRUE(WaitUntil([&] { return IsOver(assets.back()); }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(LoaderTest, AnAssetQueuedTwiceIsLoadedOnce)
{
    TGate gate;
    auto busy = MakeBusy(gate);
    auto asset = TFakeAsset::Make();
    asset->QueueLoad(false);
    asset->QueueLoad(false);
    gate.Open();
    Drain();
    EXPECT_EQ(asset->GetLoadState(), TAsset::kLoaded);
    EXPECT_EQ(asset->Probe()->loads, 1);
}

// The test holds the renderer mutex twice, as a draw that loads a texture
// would. The helper can only take the mutex once the waiting call has let go
// of it completely, and by then the wanted asset sits in the priority slot.
TEST_F(LoaderTest, AWaitingCallJumpsTheQueueAndGivesUpTheRendererMutexMeanwhile)
{
    TMutex renderer;
    TLoader::SetRendererMutex(&renderer);
    TGate gate;
    auto busy = MakeBusy(gate);

    std::atomic<int> sequence{0};
    int queuedAt = -1;
    int wantedAt = -1;
    TFakeAsset::Setup queuedSetup;
    queuedSetup.onLoad = [&] { queuedAt = sequence++; };
    TFakeAsset::Setup wantedSetup;
    wantedSetup.onLoad = [&] { wantedAt = sequence++; };
    auto queued = TFakeAsset::Make(queuedSetup);
    auto wanted = TFakeAsset::Make(wantedSetup);
    queued->QueueLoad(false);
    wanted->QueueLoad(false);

    renderer.Lock();
    renderer.Lock();
    bool helperGotTheMutex = false;
    std::thread helper([&] {
        renderer.Lock();
        helperGotTheMutex = true;
        gate.Open();
        renderer.Unlock();
    });
    wanted->LoadNow();
    helper.join();

    EXPECT_TRUE(helperGotTheMutex);
    EXPECT_EQ(wanted->GetLoadState(), TAsset::kLoaded);
    EXPECT_TRUE(renderer.IsHeldByCurrentThread());
    EXPECT_EQ(renderer.LockCount(), 2);
    renderer.Unlock();
    renderer.Unlock();

    ASSERT_TRUE(WaitUntil([&] { return IsOver(queued); }));
    EXPECT_LT(wantedAt, queuedAt);
    Drain();
    EXPECT_EQ(wanted->Probe()->loads, 1);
}

// Waiting for every load gives up the renderer mutex as a waiting load
// does: the helper holding the load open can only let it finish once the
// wait has let go of it.
TEST_F(LoaderTest, WaitingUntilIdleSeesEveryQueuedLoadFinishedAndGivesUpTheRendererMutexMeanwhile)
{
    TMutex renderer;
    TLoader::SetRendererMutex(&renderer);
    TGate gate;
    auto busy = MakeBusy(gate);
    std::vector<std::shared_ptr<TFakeAsset>> queued;
    for (int i = 0; i < 3; ++i) {
        queued.push_back(TFakeAsset::Make());
        queued.back()->QueueLoad(false);
    }
    renderer.Lock();
    std::thread helper([&] {
        renderer.Lock();
        gate.Open();
        renderer.Unlock();
    });
    EXPECT_TRUE(m_loader.WaitUntilIdle(60000));
    helper.join();
    EXPECT_TRUE(IsOver(busy));
    for (const auto& asset : queued)
        EXPECT_EQ(asset->GetLoadState(), TAsset::kLoaded);
    EXPECT_EQ(renderer.LockCount(), 1);
    renderer.Unlock();
}

// Loads that cannot finish now are not waited for.
TEST_F(LoaderTest, WaitingUntilIdleGivesUpWhenLoadsCannotFinish)
{
    TGate gate;
    auto busy = MakeBusy(gate);
    EXPECT_FALSE(m_loader.WaitUntilIdle(50)) << "the time is out";
    TLoader::SetNoDeviceQuery([] { return true; });
    EXPECT_FALSE(m_loader.WaitUntilIdle(60000)) << "no device";
    TLoader::SetNoDeviceQuery(nullptr);
    gate.Open();
    EXPECT_TRUE(m_loader.WaitUntilIdle(60000));
    m_loader.PauseLoading();
    auto paused = TFakeAsset::Make();
    paused->QueueLoad(false);
    EXPECT_FALSE(m_loader.WaitUntilIdle(60000)) << "paused";
    m_loader.ResumeLoading();
    EXPECT_TRUE(m_loader.WaitUntilIdle(60000));
    EXPECT_EQ(paused->GetLoadState(), TAsset::kLoaded);
}

TEST_F(LoaderTest, AWaitingCallForTheAssetBeingLoadedDoesNotQueueItAgain)
{
    TMutex renderer;
    TLoader::SetRendererMutex(&renderer);
    TGate gate;
    auto busy = MakeBusy(gate);

    renderer.Lock();
    std::thread helper([&] {
        TMutexLock lock(&renderer);
        gate.Open();
    });
    busy->LoadNow();
    helper.join();
    renderer.Unlock();

    EXPECT_EQ(busy->GetLoadState(), TAsset::kLoaded);
    Drain();
    EXPECT_EQ(busy->Probe()->loads, 1);
}

TEST_F(LoaderTest, AWaitingCallFromInsideALoadReturnsAtOnce)
{
    auto other = TFakeAsset::Make();
    int stateSeenInside = -1;
    TFakeAsset::Setup setup;
    setup.onLoad = [&] {
        other->LoadNow();
        stateSeenInside = other->GetLoadState();
    };
    auto outer = TFakeAsset::Make(setup);

    outer->LoadNow();
    EXPECT_EQ(outer->GetLoadState(), TAsset::kLoaded);
    EXPECT_EQ(stateSeenInside, TAsset::kNotLoaded);
    Drain();
    EXPECT_EQ(other->GetLoadState(), TAsset::kNotLoaded);
    EXPECT_EQ(other->Probe()->entered, 0);
}

TEST_F(LoaderTest, WithoutADeviceAWaitingCallReturnsWhileTheLoadGoesOn)
{
    TLoader::SetNoDeviceQuery([] { return true; });
    TGate gate;
    TFakeAsset::Setup setup;
    setup.gate = &gate;
    auto asset = TFakeAsset::Make(setup);

    asset->LoadNow();
    EXPECT_EQ(asset->GetLoadState(), TAsset::kNotLoaded);
    gate.Open();
    ASSERT_TRUE(WaitUntil([&] { return IsOver(asset); }));
    EXPECT_EQ(asset->GetLoadState(), TAsset::kLoaded);
}

// The pausing thread plays the renderer: it pauses on device loss and resumes
// after the reset. The pause waits for the load in progress, which goes back
// into the queue; it has used up its wake-up, so the resume must give it one.
TEST_F(LoaderTest, APauseRequeuesTheLoadInProgressAndTheResumeLoadsItAgain)
{
    TGate gate;
    auto busy = MakeBusy(gate);

    std::atomic<bool> paused{false};
    TGate resume;
    std::thread renderThread([&] {
        m_loader.PauseLoading();
        paused = true;
        resume.Pass();
        m_loader.ResumeLoading();
    });
    ASSERT_TRUE(WaitUntil([&] { return m_loader.IsPaused(); }));
    gate.Open();
    ASSERT_TRUE(WaitUntil([&] { return paused.load(); }));
    EXPECT_EQ(busy->Probe()->loads, 1);
    EXPECT_EQ(busy->GetLoadState(), TAsset::kNotLoaded);

    resume.Open();
    renderThread.join();
    EXPECT_FALSE(m_loader.IsPaused());
    ASSERT_TRUE(WaitUntil([&] { return IsOver(busy); }));
    EXPECT_EQ(busy->GetLoadState(), TAsset::kLoaded);
    EXPECT_EQ(busy->Probe()->loads, 2);
}

// From a device loss to the reset the pausing thread holds the load mutex, so
// the loader thread could never serve a wait: the load runs on the waiting
// thread instead, and is not put back into the queue.
TEST_F(LoaderTest, ASynchronousLoadWhilePausedRunsOnTheWaitingThread)
{
    TMutex renderer;
    TLoader::SetRendererMutex(&renderer);
    m_loader.PauseLoading();
    auto queued = TFakeAsset::Make();
    queued->QueueLoad(false);
    auto wanted = TFakeAsset::Make();

    renderer.Lock();
    wanted->LoadNow();
    EXPECT_EQ(renderer.LockCount(), 1);
    renderer.Unlock();

    EXPECT_EQ(wanted->GetLoadState(), TAsset::kLoaded);
    EXPECT_EQ(wanted->Probe()->loadThread, ThisThread());
    EXPECT_EQ(queued->GetLoadState(), TAsset::kNotLoaded);

    m_loader.ResumeLoading();
    ASSERT_TRUE(WaitUntil([&] { return IsOver(queued); }));
    Drain();
    EXPECT_EQ(wanted->Probe()->loads, 1);
    EXPECT_EQ(wanted->GetLoadState(), TAsset::kLoaded);
}

TEST_F(LoaderTest, PausingAndResumingTwiceIsHarmless)
{
    m_loader.PauseLoading();
    m_loader.PauseLoading();
    EXPECT_TRUE(m_loader.IsPaused());
    m_loader.ResumeLoading();
    m_loader.ResumeLoading();
    EXPECT_FALSE(m_loader.IsPaused());
    Drain();
}

// While the device is reset every finished load goes back into the queue
// without a wake-up (waking at once would load and requeue it in a busy loop).
// The next load ends the requeueing and must wake the loader for every job
// put back, not only for itself.
TEST_F(LoaderTest, JobsRequeuedDuringAResetLoadAgainWhenTheNextLoadArrives)
{
    TGate first;
    auto busy = MakeBusy(first);
    TGate second;
    TFakeAsset::Setup setup;
    setup.gate = &second;
    auto follower = TFakeAsset::Make(setup);
    follower->QueueLoad(false);

    m_loader.RequeueFinished();
    EXPECT_TRUE(m_loader.IsRequeueSet());
    first.Open();
    // The follower starts only once the busy job has been put back.
    ASSERT_TRUE(WaitUntil([&] { return follower->Probe()->entered == 1; }));
    EXPECT_EQ(busy->GetLoadState(), TAsset::kNotLoaded);

    auto next = TFakeAsset::Make();
    next->QueueLoad(false);
    EXPECT_FALSE(m_loader.IsRequeueSet());
    second.Open();

    ASSERT_TRUE(WaitUntil([&] { return IsOver(busy) && IsOver(follower) && IsOver(next); }));
    EXPECT_EQ(busy->Probe()->loads, 2);
    EXPECT_EQ(follower->Probe()->loads, 1);
}

TEST_F(LoaderTest, FinishedAssetsDieOnTheThreadThatClearsTheList)
{
    TGate gate;
    auto asset = MakeBusy(gate);
    const std::shared_ptr<TProbe> probe = asset->Probe();
    asset.reset();
    gate.Open();
    ASSERT_TRUE(WaitUntil([&] { return probe->loads == 1; }));
    ASSERT_TRUE(WaitUntil([&] {
        m_manager->ReleaseFinishedLoads();
        return probe->destroyed.load();
    }));
    EXPECT_EQ(probe->destroyThread, ThisThread());
}

TEST_F(LoaderTest, ClearingTheFinishedListOnTheLoaderThreadDoesNothing)
{
    auto early = TFakeAsset::Make();
    const std::shared_ptr<TProbe> earlyProbe = early->Probe();
    early->QueueLoad(false);
    Drain();
    early.reset();

    bool diedInside = true;
    TFakeAsset::Setup setup;
    setup.onLoad = [&] {
        GetLoader()->ClearFinished();
        diedInside = earlyProbe->destroyed;
    };
    auto clearer = TFakeAsset::Make(setup);
    // Not a waiting call: that would clear the list on this thread meanwhile.
    clearer->QueueLoad(false);
    ASSERT_TRUE(WaitUntil([&] { return IsOver(clearer); }));
    EXPECT_FALSE(diedInside);

    m_manager->ReleaseFinishedLoads();
    EXPECT_TRUE(earlyProbe->destroyed);
    EXPECT_EQ(earlyProbe->destroyThread, ThisThread());
}

TEST_F(LoaderTest, ADeferredReleaseWaitsForTheFinishedListToBeCleared)
{
    auto asset = TFakeAsset::Make();
    const std::shared_ptr<TProbe> probe = asset->Probe();
    m_manager->DeferRelease(std::move(asset));
    EXPECT_FALSE(probe->destroyed);
    m_manager->ReleaseFinishedLoads();
    EXPECT_TRUE(probe->destroyed);
}

// The stop comes while a job is loading and many are queued: the thread ends
// after that job, and every asset still referenced by the loader dies with it,
// on the thread that shuts down.
TEST_F(LoaderTest, ShutdownWithJobsStillQueuedReleasesThemAll)
{
    TGate gate;
    auto busy = MakeBusy(gate);
    std::vector<std::shared_ptr<TProbe>> probes{busy->Probe()};
    busy.reset();
    for (int i = 0; i < 200; ++i) {
        auto asset = TFakeAsset::Make();
        probes.push_back(asset->Probe());
        asset->QueueLoad(false);
    }

    std::thread opener([&] {
        EXPECT_TRUE(WaitUntil([&] { return m_loader.IsStopRequested(); }));
        gate.Open();
    });
    m_manager.reset();
    opener.join();

    EXPECT_EQ(GetLoader(), nullptr);
    for (const auto& probe : probes) {
        EXPECT_TRUE(probe->destroyed);
        EXPECT_EQ(probe->destroyThread, ThisThread());
    }
    EXPECT_EQ(probes[0]->loads, 1);
    EXPECT_EQ(probes[1]->entered, 0);
}

// An engine exit while the device is lost: the loader thread, woken by queued
// jobs, waits for the load mutex that the paused thread holds, and must still
// see the stop.
TEST_F(LoaderTest, ShutdownWhilePausedDoesNotHang)
{
    m_loader.PauseLoading();
    std::vector<std::shared_ptr<TProbe>> probes;
    for (int i = 0; i < 3; ++i) {
        auto asset = TFakeAsset::Make();
        probes.push_back(asset->Probe());
        asset->QueueLoad(false);
    }
    m_manager.reset();
    for (const auto& probe : probes) {
        EXPECT_TRUE(probe->destroyed);
        EXPECT_EQ(probe->entered, 0);
    }
}

TEST_F(LoaderTest, AWaitEndsWhenTheLoaderThreadHasStopped)
{
    m_loader.StopAndWait();
    auto asset = TFakeAsset::Make();
    asset->LoadNow();
    EXPECT_EQ(asset->GetLoadState(), TAsset::kNotLoaded);
}

} // namespace
} // namespace QL50
