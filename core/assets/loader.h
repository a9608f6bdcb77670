#pragma once

#include "core/assets/asset.h"
#include "core/platform/mutex.h"
#include "core/platform/semaphore.h"
#include "core/platform/thread.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace QL50 {

// The engine's one loading thread. Every asset load, waited for or not, runs
// here through the asset's Load; other threads only queue jobs and, for a
// synchronous load, wait until the asset's state changes. Finished assets stay
// referenced until the main thread clears the finished list, so an asset whose
// last user went away during its load dies on the main thread.
//
// While the device is lost the renderer pauses loading: it holds the load
// mutex, and loads that finish meanwhile go back into the queue. Lock order:
// the load mutex before the queue mutex; no other engine lock is taken while
// the queue mutex is held.
class TLoader : public TThread
{
public:
    // Starts the thread at once, below normal priority, and becomes the
    // loader that GetLoader returns.
    TLoader();
    // Stops the thread (waiting for the load in progress), then drops the
    // queued and finished references on the calling thread.
    ~TLoader() override;

    // Queues a job. With wait, the asset jumps the queue and the call returns
    // once its state is no longer "not loaded"; a wait on the loader thread
    // itself returns at once without queueing, and no wait outlives the
    // loader thread. While waiting, the renderer mutex is let go completely
    // and taken back as often as it was held.
    void Load(std::shared_ptr<TAsset> asset, bool wait);

    // Waits until no load is queued or in progress, letting go of the
    // renderer mutex meanwhile as a waiting Load does; false when it gave
    // up: loads paused for a lost device, no device to finish them, the
    // thread gone, or the time out. A run on hand time waits so at each
    // frame, so that what a frame shows never hangs on how fast this
    // thread ran beside it.
    bool WaitUntilIdle(unsigned timeoutMs);

    // Drops the finished references (nothing on the loader thread itself, so
    // assets are never destroyed there).
    void ClearFinished();
    // Adds a reference to the finished list, to be dropped by ClearFinished.
    void DeferRelease(std::shared_ptr<TAsset> asset);

    // Device loss: the calling thread takes the load mutex (waiting for the
    // load in progress, which goes back into the queue) and keeps it until
    // ResumeLoading. Synchronous loads meanwhile run on the waiting thread.
    void PauseLoading();
    void ResumeLoading();
    bool IsPaused() const { return !m_enabled.load(std::memory_order_acquire); }

    // Until the next Load or ResumeLoading, every load that finishes goes back
    // into the queue to be loaded again: the device is being reset and uploads
    // made now would be lost.
    void RequeueFinished();
    bool IsRequeueSet() const { return m_requeue.load(std::memory_order_acquire); }

    // True on the loader's own thread while it runs.
    bool IsLoaderThread() const;

    // Wakes the thread so that it sees the stop flag.
    void RequestStop() override;

    // Seams to the renderer, which installs them when it exists (null
    // removes them). A thread that waits for a load lets go of the renderer
    // mutex so that the loader can use the renderer; and it does not wait
    // when the renderer answers that loads cannot finish (no device, or the
    // engine is shutting down).
    static void SetRendererMutex(TMutex* mutex);
    using NoDeviceQuery = bool (*)();
    static void SetNoDeviceQuery(NoDeviceQuery query);

protected:
    void Run(const std::atomic<bool>& stopFlag) override;

private:
    static void RunLoad(TAsset& asset);
    bool LockLoadMutex(const std::atomic<bool>& stopFlag);
    void ProcessOneJob();
    void WaitFor(const std::shared_ptr<TAsset>& asset);
    void LoadOnCallingThread(const std::shared_ptr<TAsset>& asset);
    void RemoveFromQueue(const std::shared_ptr<TAsset>& asset);
    void ReleaseRequeued();
    void TellJobEnded();

    TMutex m_loadMutex;
    TMutex m_queueMutex;
    TVnSemaphore m_wakeUp;
    std::atomic<int> m_threadIndex{-1};
    std::atomic<bool> m_ended{false};
    // Written under the queue mutex; read without it by waiting threads and
    // the texture uploads.
    std::atomic<bool> m_enabled{true};
    std::atomic<bool> m_requeue{false};

    // Guarded by the queue mutex.
    std::shared_ptr<TAsset> m_current;
    std::shared_ptr<TAsset> m_priority;
    std::deque<std::shared_ptr<TAsset>> m_queue;
    std::vector<std::shared_ptr<TAsset>> m_finished;
    // Jobs put back into the queue without a wake-up: waking the thread at
    // once would only load and requeue them again in a busy loop, so their
    // wake-ups are given when requeueing ends.
    int m_sleepingJobs = 0;
    // Told whenever a job ends, so that a waiting caller goes on as soon as
    // its asset is loaded instead of at its next look: a start waits for
    // many small loads, each far shorter than the look's interval.
    std::mutex m_jobEndedMutex;
    std::condition_variable m_jobEnded;
};

// The loader of the run, or null.
TLoader* GetLoader();

} // namespace QL50
