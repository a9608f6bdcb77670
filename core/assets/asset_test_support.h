#pragma once

// Fake asset kinds and small helpers for the asset tests.

#include "core/assets/asset.h"
#include "core/assets/asset_manager.h"
#include "core/platform/thread_index.h"
#include "host/os/time.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace QL50::test {

// Polls until the condition holds; false after a generous limit, so a broken
// loader fails the test instead of hanging it.
inline bool WaitUntil(const std::function<bool()>& condition)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) {
            return false;
        }
        host::os::SleepMs(1);
    }
    return true;
}

// Holds a load until the test opens it.
class TGate
{
public:
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

    void Pass()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

// What a fake asset did; kept apart from the asset so that a test can see its
// death and the thread it died on.
struct TProbe
{
    std::atomic<int> entered{0};
    std::atomic<int> loads{0};
    std::atomic<int> releases{0};
    std::atomic<int> restores{0};
    std::atomic<int> loadThread{-1};
    std::atomic<int> destroyThread{-1};
    std::atomic<bool> destroyed{false};
};

// A loadable kind: its Load records where it ran, may be held at a gate and
// may run extra work; when it has a cache name it removes its entry on death,
// as the real kinds do.
class TFakeAsset : public TAsset
{
public:
    struct Setup
    {
        bool loadResult = true;
        TGate* gate = nullptr;
        std::function<void()> onLoad;
        std::function<void()> onRelease;
        std::function<void()> onRestore;
        str cacheName;
    };

    static std::shared_ptr<TFakeAsset> Make(Setup setup)
    {
        return std::shared_ptr<TFakeAsset>(new TFakeAsset(std::move(setup)));
    }

    static std::shared_ptr<TFakeAsset> Make() { return Make(Setup()); }

    ~TFakeAsset() override
    {
        m_probe->destroyThread = static_cast<int>(GetThreadIndex());
        m_probe->destroyed = true;
        if (m_setup.cacheName.IsNotEmpty()) {
            if (TAssetManager* manager = GetAssetManager()) {
                manager->UnregisterAsset(m_setup.cacheName);
            }
        }
    }

    static TClassId GetClassId() { return reinterpret_cast<TClassId>(&TFakeAsset::GetClassId); }
    const char* GetClassName() const override { return "TFakeAsset"; }
    bool IsKindOf(TClassId id) const override { return id == GetClassId() || TAsset::IsKindOf(id); }

    bool Load() override
    {
        ++m_probe->entered;
        m_probe->loadThread = static_cast<int>(GetThreadIndex());
        if (m_setup.gate) {
            m_setup.gate->Pass();
        }
        if (m_setup.onLoad) {
            m_setup.onLoad();
        }
        ++m_probe->loads;
        return m_setup.loadResult;
    }

    void ReleaseDeviceData() override
    {
        ++m_probe->releases;
        if (m_setup.onRelease) {
            m_setup.onRelease();
        }
    }

    void RestoreDeviceData() override
    {
        ++m_probe->restores;
        if (m_setup.onRestore) {
            m_setup.onRestore();
        }
    }

    const std::shared_ptr<TProbe>& Probe() const { return m_probe; }

private:
    explicit TFakeAsset(Setup setup) : m_setup(std::move(setup)) {}

    Setup m_setup;
    std::shared_ptr<TProbe> m_probe = std::make_shared<TProbe>();
};

} // namespace QL50::test
