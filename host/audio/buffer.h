#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Sound output as sound buffers: each playing sound owns a ring of 16-bit PCM
// in its own channel count and rate, which the caller fills ahead of a play
// cursor while the device loops over it.
namespace host::audio {

// The device's own format: every buffer is converted to it when mixed.
constexpr int kOutputRate = 44100;
constexpr int kOutputChannels = 2;

// Volumes are attenuations in hundredths of a decibel.
constexpr long kVolumeSilent = -10000;
constexpr long kVolumeFull = 0;

enum ErrorCode : unsigned
{
    kErrorNoDriver = 0x101,      // no audio driver could be started
    kErrorDeviceRefused = 0x102, // the driver would not open the default output
    kErrorBadFormat = 0x103,     // a buffer format or size the mixer cannot play
    kErrorBadRange = 0x104,      // a lock outside the buffer, or a second lock
    kErrorNotLocked = 0x105,     // an unlock without a lock
    kErrorBadVolume = 0x106,     // an attenuation outside silent..full
};

struct Error
{
    unsigned code = 0;
    std::string text;
};

// 16-bit signed little-endian samples, interleaved by channel.
struct Format
{
    int channels = kOutputChannels;
    int sampleRate = kOutputRate;
};

// One sound's ring. Positions are byte offsets in the buffer's own data.
// A failed call changes nothing and says why in the error.
class Buffer
{
public:
    virtual ~Buffer() = default;

    // Gives the caller the bytes [offset, offset + bytes) to write. Until
    // Unlock the device does not mix, so the caller must write quickly and
    // make no other call on the device in between.
    virtual bool Lock(uint32_t offset, uint32_t bytes, void** data, Error* error) = 0;
    virtual bool Unlock(Error* error) = 0;

    // Plays round and round from the current position.
    virtual bool Play(Error* error) = 0;
    // Stops where it is; the next Play goes on from there.
    virtual bool Stop(Error* error) = 0;

    // The play cursor, and the write cursor after it: the play cursor plus
    // what the device has already taken in. The bytes between the two must
    // not be written. A stopped buffer gives its position twice.
    virtual bool GetCurrentPosition(uint32_t* play, uint32_t* write, Error* error) = 0;

    // kVolumeSilent..kVolumeFull; anything else is refused.
    virtual bool SetVolume(long hundredthsOfDb, Error* error) = 0;
};

// Makes the buffers of one output.
class Device
{
public:
    virtual ~Device() = default;

    // A silent, stopped buffer of the given size (a whole number of sample
    // frames) at full volume; null when the format cannot be played.
    virtual std::unique_ptr<Buffer> CreateBuffer(const Format& format, uint32_t bytes, Error* error) = 0;
};

} // namespace host::audio
