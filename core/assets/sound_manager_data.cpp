#include "core/assets/sound_manager_data.h"

#include "core/platform/log.h"
#include "host/audio/output.h"

#include <atomic>
#include <future>
#include <mutex>

namespace QL50 {
namespace {

std::atomic<host::audio::Device*> g_output{nullptr};
std::atomic<bool> g_silenceTold{false};

// The default output being opened, and the manager it is for.
std::mutex g_openMutex;
std::future<host::audio::Output::Opened> g_opening;
TSoundManagerData* g_openingFor = nullptr;
std::atomic<bool> g_openPending{false};

constexpr const char* kSourceFile = "soundmanagerdata";

// A driver that will not start, or a device that will not open.
void TellNoOutput(const host::audio::Error& error)
{
    const int line = error.code == host::audio::kErrorNoDriver ? 40 : 63;
    LogDeviceError(str(error.text.c_str()), error.code, kSourceFile, line);
}

} // namespace

// Opening the default output asks a sound server or tries the drivers in
// turn, which takes a tenth of a second and more: it opens beside the
// making of the window and the first screen, and the first sound made waits
// for it.
TSoundManagerData::TSoundManagerData()
{
    std::lock_guard<std::mutex> lock(g_openMutex);
    FinishOpening();
    g_output.store(nullptr, std::memory_order_release);
    g_silenceTold.store(false, std::memory_order_release);
    g_opening = host::audio::Output::OpenBeside();
    g_openingFor = this;
    g_openPending.store(true, std::memory_order_release);
}

TSoundManagerData::TSoundManagerData(std::unique_ptr<host::audio::Device> device)
    : m_device(std::move(device))
{
    {
        // An output still opening for an earlier manager is that one's.
        std::lock_guard<std::mutex> lock(g_openMutex);
        FinishOpening();
    }
    g_output.store(m_device.get(), std::memory_order_release);
    g_silenceTold.store(false, std::memory_order_release);
}

TSoundManagerData::~TSoundManagerData()
{
    Release();
}

// With g_openMutex held: the output being opened goes to its manager.
void TSoundManagerData::FinishOpening()
{
    if (!g_opening.valid())
        return;
    host::audio::Output::Opened opened = g_opening.get();
    if (!opened.output)
        TellNoOutput(opened.error);
    std::unique_ptr<host::audio::Device> device = std::move(opened.output);
    TSoundManagerData* owner = g_openingFor;
    g_openingFor = nullptr;
    g_openPending.store(false, std::memory_order_release);
    if (owner) {
        owner->m_device = std::move(device);
        g_output.store(owner->m_device.get(), std::memory_order_release);
    }
}

void TSoundManagerData::Release()
{
    {
        std::lock_guard<std::mutex> lock(g_openMutex);
        if (g_openingFor == this)
            FinishOpening();
    }
    host::audio::Device* mine = m_device.get();
    g_output.compare_exchange_strong(mine, nullptr, std::memory_order_acq_rel);
    m_device.reset();
}

host::audio::Device* TSoundManagerData::GetOutput()
{
    if (g_openPending.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(g_openMutex);
        FinishOpening();
    }
    return g_output.load(std::memory_order_acquire);
}

bool TSoundManagerData::FirstSilentInstance()
{
    return !g_silenceTold.exchange(true, std::memory_order_acq_rel);
}

} // namespace QL50
