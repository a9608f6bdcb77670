#include "core/assets/loader.h"

#include "core/platform/thread_index.h"
#include "host/os/time.h"

#include <algorithm>
#include <chrono>

namespace QL50 {
namespace {

constexpr int kBelowNormalPriority = -1;
// How often a waiting caller looks at the asset's state, at the longest: the
// end of every job wakes it sooner.
constexpr unsigned kWaitPollMs = 5;
// How often the loop, kept from loading by a pause, looks at its stop flag.
constexpr unsigned kStopPollMs = 10;

std::atomic<TLoader*> g_loader{nullptr};
std::atomic<TMutex*> g_rendererMutex{nullptr};
std::atomic<TLoader::NoDeviceQuery> g_noDeviceQuery{nullptr};

bool LoadsCannotFinish()
{
    const TLoader::NoDeviceQuery query = g_noDeviceQuery.load(std::memory_order_acquire);
    return query && query();
}

} // namespace

TLoader* GetLoader()
{
    return g_loader.load(std::memory_order_acquire);
}

void TLoader::SetRendererMutex(TMutex* mutex)
{
    g_rendererMutex.store(mutex, std::memory_order_release);
}

void TLoader::SetNoDeviceQuery(NoDeviceQuery query)
{
    g_noDeviceQuery.store(query, std::memory_order_release);
}

TLoader::TLoader()
{
    g_loader.store(this, std::memory_order_release);
    Start(kBelowNormalPriority);
}

TLoader::~TLoader()
{
    StopAndWait();
    // Deleted while paused, the load mutex is still held by the pausing thread
    // (this one); the mutex lets go of it as it is destroyed.
    TLoader* self = this;
    g_loader.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    // The thread has ended: no lock is needed, and every asset dropped here
    // dies on this thread.
    m_queue.clear();
    m_finished.clear();
    m_current.reset();
    m_priority.reset();
}

void TLoader::RequestStop()
{
    TThread::RequestStop();
    m_wakeUp.Release();
}

bool TLoader::IsLoaderThread() const
{
    return static_cast<int>(GetThreadIndex()) == m_threadIndex.load(std::memory_order_acquire);
}

void TLoader::Run(const std::atomic<bool>& stopFlag)
{
    m_threadIndex.store(static_cast<int>(GetThreadIndex()), std::memory_order_release);
    while (!stopFlag.load(std::memory_order_acquire)) {
        m_wakeUp.Acquire();
        if (stopFlag.load(std::memory_order_acquire) || !LockLoadMutex(stopFlag)) {
            break;
        }
        ProcessOneJob();
        m_loadMutex.Unlock();
    }
    m_threadIndex.store(-1, std::memory_order_release);
    m_ended.store(true, std::memory_order_release);
    TellJobEnded();
}

// While loading is paused another thread holds the load mutex; a stop asked
// for meanwhile (an engine exit while the device is lost) must still end the
// thread, so the wait keeps looking at the stop flag.
bool TLoader::LockLoadMutex(const std::atomic<bool>& stopFlag)
{
    while (!m_loadMutex.Lock(kStopPollMs)) {
        if (stopFlag.load(std::memory_order_acquire)) {
            return false;
        }
    }
    return true;
}

void TLoader::RunLoad(TAsset& asset)
{
    if (asset.GetLoadState() == TAsset::kNotLoaded && asset.Load()) {
        asset.SetLoadState(TAsset::kLoaded);
    } else if (asset.GetLoadState() != TAsset::kLoaded) {
        asset.SetLoadState(TAsset::kFailed);
    }
}

void TLoader::ProcessOneJob()
{
    std::shared_ptr<TAsset> asset;
    {
        TMutexLock lock(&m_queueMutex);
        if (m_priority) {
            m_current = std::move(m_priority);
        } else if (!m_queue.empty()) {
            m_current = std::move(m_queue.front());
            m_queue.pop_front();
        }
        asset = m_current;
    }
    // Several wake-ups may find nothing: a job that jumped the queue keeps
    // the wake-up it was queued with.
    if (!asset) {
        return;
    }
    RunLoad(*asset);
    // The reference moves on under the lock, so this thread never holds the
    // last one: finished assets die on the thread that clears the list.
    {
        TMutexLock lock(&m_queueMutex);
        if (m_requeue.load(std::memory_order_relaxed) || !m_enabled.load(std::memory_order_relaxed)) {
            asset->SetLoadState(TAsset::kNotLoaded);
            m_queue.push_back(std::move(asset));
            ++m_sleepingJobs;
        } else {
            m_finished.push_back(std::move(asset));
        }
        m_current.reset();
    }
    TellJobEnded();
}

void TLoader::TellJobEnded()
{
    std::lock_guard<std::mutex> lock(m_jobEndedMutex);
    m_jobEnded.notify_all();
}

// Under the queue mutex, whenever requeueing ends.
void TLoader::ReleaseRequeued()
{
    m_requeue.store(false, std::memory_order_release);
    for (; m_sleepingJobs > 0; --m_sleepingJobs) {
        m_wakeUp.Release();
    }
}

void TLoader::RemoveFromQueue(const std::shared_ptr<TAsset>& asset)
{
    const auto it = std::find(m_queue.begin(), m_queue.end(), asset);
    if (it != m_queue.end()) {
        m_queue.erase(it);
    }
}

void TLoader::Load(std::shared_ptr<TAsset> asset, bool wait)
{
    if (!asset) {
        return;
    }
    if (!wait) {
        TMutexLock lock(&m_queueMutex);
        ReleaseRequeued();
        m_queue.push_back(std::move(asset));
        m_wakeUp.Release();
        return;
    }
    // The thread that would perform the load cannot wait for it.
    if (IsLoaderThread()) {
        return;
    }
    {
        TMutexLock lock(&m_queueMutex);
        ReleaseRequeued();
        if (asset != m_current) {
            // A second waiting thread must not push the first one's job out.
            if (m_priority && m_priority != asset) {
                m_queue.push_front(std::move(m_priority));
            }
            m_priority = asset;
            RemoveFromQueue(asset);
        }
        m_wakeUp.Release();
    }
    WaitFor(asset);
}

void TLoader::WaitFor(const std::shared_ptr<TAsset>& asset)
{
    TMutex* rendererMutex = g_rendererMutex.load(std::memory_order_acquire);
    const int held = rendererMutex ? rendererMutex->UnlockAll() : 0;
    while (asset->GetLoadState() == TAsset::kNotLoaded) {
        if (LoadsCannotFinish() || m_ended.load(std::memory_order_acquire)) {
            break;
        }
        // Paused for a lost device: the loader thread cannot load until the
        // reset, so the load runs here. Its device data, made on a lost
        // device, is finished by the restore at the reset.
        if (!m_enabled.load(std::memory_order_acquire)) {
            LoadOnCallingThread(asset);
            break;
        }
        ClearFinished();
        std::unique_lock<std::mutex> lock(m_jobEndedMutex);
        if (m_jobEnded.wait_for(lock, std::chrono::milliseconds(kWaitPollMs),
                                [&asset] { return asset->GetLoadState() != TAsset::kNotLoaded; })) {
            break;
        }
    }
    if (rendererMutex) {
        rendererMutex->Relock(held);
    }
}

bool TLoader::WaitUntilIdle(unsigned timeoutMs)
{
    if (IsLoaderThread()) {
        return false;
    }
    auto idle = [this] {
        TMutexLock lock(&m_queueMutex);
        return !m_current && !m_priority && m_queue.empty();
    };
    if (idle()) {
        return true;
    }
    TMutex* rendererMutex = g_rendererMutex.load(std::memory_order_acquire);
    const int held = rendererMutex ? rendererMutex->UnlockAll() : 0;
    const uint32_t start = host::os::MonotonicMs();
    bool done = false;
    while (!(done = idle())) {
        if (LoadsCannotFinish() || m_ended.load(std::memory_order_acquire) ||
            !m_enabled.load(std::memory_order_acquire) || m_requeue.load(std::memory_order_acquire) ||
            host::os::MonotonicMs() - start >= timeoutMs) {
            break;
        }
        host::os::SleepMs(1);
    }
    if (rendererMutex) {
        rendererMutex->Relock(held);
    }
    return done;
}

// Not put back into the queue afterwards, as the loader thread would: that
// would reset the state the caller waits for.
void TLoader::LoadOnCallingThread(const std::shared_ptr<TAsset>& asset)
{
    TMutexLock load(&m_loadMutex);
    {
        TMutexLock lock(&m_queueMutex);
        if (m_priority == asset) {
            m_priority.reset();
        }
        RemoveFromQueue(asset);
    }
    RunLoad(*asset);
}

void TLoader::ClearFinished()
{
    if (IsLoaderThread()) {
        return;
    }
    std::vector<std::shared_ptr<TAsset>> dropped;
    {
        TMutexLock lock(&m_queueMutex);
        dropped.swap(m_finished);
    }
    // Destroyed here, outside the queue mutex: a dying asset may take the
    // cache lock to remove its entry.
}

void TLoader::DeferRelease(std::shared_ptr<TAsset> asset)
{
    TMutexLock lock(&m_queueMutex);
    m_finished.push_back(std::move(asset));
}

void TLoader::PauseLoading()
{
    {
        TMutexLock lock(&m_queueMutex);
        if (!m_enabled.load(std::memory_order_relaxed)) {
            return;
        }
        m_enabled.store(false, std::memory_order_release);
        m_requeue.store(false, std::memory_order_release);
    }
    m_loadMutex.Lock();
}

void TLoader::ResumeLoading()
{
    {
        TMutexLock lock(&m_queueMutex);
        if (m_enabled.load(std::memory_order_relaxed)) {
            return;
        }
        m_enabled.store(true, std::memory_order_release);
        ReleaseRequeued();
    }
    m_loadMutex.Unlock();
}

void TLoader::RequeueFinished()
{
    TMutexLock lock(&m_queueMutex);
    m_requeue.store(true, std::memory_order_release);
}

} // namespace QL50
