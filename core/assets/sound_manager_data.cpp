#include "core/assets/sound_manager_data.h"

#include "core/platform/log.h"
#include "host/audio/output.h"

#include <atomic>

namespace QL50 {
namespace {

std::atomic<host::audio::Device*> g_output{nullptr};
std::atomic<bool> g_silenceTold{false};

constexpr const char* kSourceFile = "soundmanagerdata";

std::unique_ptr<host::audio::Device> OpenDefaultOutput()
{
    host::audio::Error error;
    std::unique_ptr<host::audio::Output> output = host::audio::Output::Open(&error);
    if (!output) {
        // A driver that will not start, or a device that will not open.
        const int line = error.code == host::audio::kErrorNoDriver ? 40 : 63;
        LogDeviceError(str(error.text.c_str()), error.code, kSourceFile, line);
    }
    return output;
}

} // namespace

TSoundManagerData::TSoundManagerData() : TSoundManagerData(OpenDefaultOutput())
{
}

TSoundManagerData::TSoundManagerData(std::unique_ptr<host::audio::Device> device)
    : m_device(std::move(device))
{
    g_output.store(m_device.get(), std::memory_order_release);
    g_silenceTold.store(false, std::memory_order_release);
}

TSoundManagerData::~TSoundManagerData()
{
    Release();
}

void TSoundManagerData::Release()
{
    host::audio::Device* mine = m_device.get();
    g_output.compare_exchange_strong(mine, nullptr, std::memory_order_acq_rel);
    m_device.reset();
}

host::audio::Device* TSoundManagerData::GetOutput()
{
    return g_output.load(std::memory_order_acquire);
}

bool TSoundManagerData::FirstSilentInstance()
{
    return !g_silenceTold.exchange(true, std::memory_order_acq_rel);
}

} // namespace QL50
