#pragma once

#include "core/platform/game_state_handler.h"
#include "core/platform/status_block.h"

#include <map>
#include <memory>
#include <string>

namespace QL50 {

// The local play-metrics recorder. The game's scripts describe, through
// game-state keys, blocks of values to be written at given moments: a status
// block as soon as it is defined, a session block at shutdown, an elapsed
// block once the play time of all runs reaches its minute count. Besides it
// keeps the latest value of every key, a stopwatch per key and the total play
// time across runs in the time file.
//
//   "begin-status" <name>      a block written at its end line
//   "begin-session" <name>     a block written at shutdown
//   "begin-elapsed-<minutes>" <name>   a block written once, when due
//   "add-state" <key>, "add-timer" <timer>, "add-value" <text>
//                              values of the block being defined
//   "end-..."                  ends the block
//   "elapsed-time-<timer>" <ms>  sets a stopped timer
//   "userdatadir" <folder>, "outputfile" <name>  where the files go
//   any other key              stored; its timer stops on "0", restarts on
//                              "restart...", starts on anything else
//
// How a block becomes a record is the concrete recorder's WriteBlock. Records
// are written only once the data directory is known. Main thread only.
class TMetricsGameStateHandler : public TGameStateHandler
{
public:
    TMetricsGameStateHandler();

    bool HandleEvent(const char* key, const char* value) override;
    // "elapsed-time-<timer>": the timer's milliseconds, right-aligned in 12.
    const char* GetValue(const char* key, const char* defaultValue) override;
    bool QueryRestartMode() override;
    bool QueryJumpToMenu() override;
    bool QueryMuteGame() override;
    bool QueryHostPaused() override;
    // Writes every session block, in the order of their names.
    void OnShutdown() override;

    virtual void WriteBlock(const TStatusBlock& block, const TRecorderState& state) = 0;

protected:
    // The shutdown work a concrete recorder runs from its destructor: the
    // elapsed blocks now due, then the play time into the time file.
    void FinishRun();
    bool CanWrite() const { return m_state.dataDirectory.IsNotEmpty(); }
    const TRecorderState& State() const { return m_state; }

private:
    enum class Parser
    {
        kNone,
        kSession,
        kStatus,
        kElapsed,
        kSkipped,
    };

    void WriteDueBlocks();
    bool ParseBlockLine(const str& key, const str& value);
    void BeginElapsedBlock(const str& key, const str& value);
    void UpdateTimer(const str& key, const str& value);
    void ReadEarlierPlayTime();
    void SavePlayTime();

    TRecorderState m_state;
    Parser m_parser = Parser::kNone;
    bool m_enabled = false;
    std::shared_ptr<TStatusBlock> m_current;
    std::map<str, std::shared_ptr<TStatusBlock>> m_sessionBlocks;
    std::map<unsigned, std::shared_ptr<TStatusBlock>> m_elapsedBlocks;
    std::string m_answer;
};

} // namespace QL50
