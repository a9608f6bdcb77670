#pragma once

#include "core/platform/class_id.h"

#include <cstdint>
#include <memory>

namespace QL50 {

// A pausable millisecond clock on the platform timer. It is made paused and
// reads 0 until its first Resume, which starts it from 0. All arithmetic is
// unsigned 32-bit, so a reading survives the platform timer wrapping.
//
// Resume, Pause and Reset read and set the time through the virtual GetTime
// and Set, so a derived clock's own versions take part in them.
class TClock : public std::enable_shared_from_this<TClock>
{
public:
    static std::shared_ptr<TClock> Create();
    static TClassId GetClassId();

    virtual const char* GetClassName() const;
    virtual bool IsKindOf(TClassId id) const;
    virtual bool IsClass(TClassId id) const;
    virtual ~TClock() = default;

    virtual void Resume();
    // True, changing nothing, when the clock was already paused.
    virtual bool Pause();
    // Sets the clock to 0 and pauses it.
    virtual void Reset();
    virtual uint32_t GetTime();
    // Makes the clock read ms from now on; a paused clock stays paused.
    virtual void Set(uint32_t ms);

    TClock(const TClock&) = delete;
    TClock& operator=(const TClock&) = delete;

protected:
    TClock() = default;

private:
    uint32_t RunningTime() const;

    bool m_paused = true;
    bool m_started = false;
    uint32_t m_baseTime = 0;
    uint32_t m_startValue = 0;
    uint32_t m_frozenValue = 0;
    uint32_t m_pausedTotal = 0;
};

} // namespace QL50
