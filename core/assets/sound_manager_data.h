#pragma once

#include "host/audio/buffer.h"

#include <memory>

namespace QL50 {

// The sound device of the sound manager. When no device can be had the
// failure is logged once and every instance plays silently by its clock.
class TSoundManagerData
{
public:
    // Opens the default output, on a thread of its own: the first caller
    // of GetOutput waits for it.
    TSoundManagerData();
    // Uses the given device; null means no device.
    explicit TSoundManagerData(std::unique_ptr<host::audio::Device> device);
    ~TSoundManagerData();

    TSoundManagerData(const TSoundManagerData&) = delete;
    TSoundManagerData& operator=(const TSoundManagerData&) = delete;

    // Closes the device; instances made afterwards have no output.
    void Release();

    // The device every new playback object makes its buffer on; null when
    // there is none.
    static host::audio::Device* GetOutput();
    // True for the first caller only while this manager has no device: a
    // silent run says so once, not once for every sound it plays.
    static bool FirstSilentInstance();

private:
    static void FinishOpening();

    std::unique_ptr<host::audio::Device> m_device;
};

} // namespace QL50
