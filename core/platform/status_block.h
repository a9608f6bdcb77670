#pragma once

#include "core/platform/str.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace QL50 {

// A stopwatch of the metrics recorder, in platform milliseconds. Whether it
// runs is kept apart from the time it holds, so a timer started at any moment
// reads right.
struct TMetricsTimer
{
    uint32_t accumulated = 0;
    uint32_t start = 0;
    bool running = false;

    uint32_t Read(uint32_t now) const { return running ? accumulated + (now - start) : accumulated; }
};

// What the metrics recorder knows when it writes a block.
struct TRecorderState
{
    // The latest value of every key the recorder was told.
    std::map<str, str> states;
    std::map<str, TMetricsTimer> timers;
    // Platform time when the recorder was made.
    uint32_t runStart = 0;
    // Play time of the earlier runs, from the time file.
    uint32_t earlierPlayTime = 0;
    str dataDirectory;
    str outputFile = "/metrics.txt";

    static uint32_t Now();
    // Milliseconds played, this run and the earlier ones.
    uint32_t PlayTime() const;
    // A timer's milliseconds now; 0 for a timer never set.
    uint32_t TimerMs(const str& name) const;
    str OutputPath() const { return dataDirectory + outputFile; }
    str TimeFilePath() const { return dataDirectory + str("/time.dat"); }
};

// One value of a metrics block, evaluated when the block is written.
class TGameStateValue
{
public:
    explicit TGameStateValue(const str& text) : m_text(text) {}
    virtual ~TGameStateValue() = default;

    virtual str GetValue(const TRecorderState& state) const = 0;

protected:
    str m_text;
};

// The text itself.
class TConstValue : public TGameStateValue
{
public:
    using TGameStateValue::TGameStateValue;
    str GetValue(const TRecorderState& state) const override;
};

// The latest value of the key the text names; empty when never told.
class TStatusValue : public TGameStateValue
{
public:
    using TGameStateValue::TGameStateValue;
    str GetValue(const TRecorderState& state) const override;
};

// The whole seconds of the timer the text names; "0" when there is none.
class TElapsedTimeValue : public TGameStateValue
{
public:
    using TGameStateValue::TGameStateValue;
    str GetValue(const TRecorderState& state) const override;
};

// A named list of values that becomes one metrics record.
class TStatusBlock
{
public:
    explicit TStatusBlock(const str& blockName = str()) : name(blockName) {}
    virtual ~TStatusBlock() = default;

    str name;
    std::vector<std::shared_ptr<TGameStateValue>> values;
};

} // namespace QL50
