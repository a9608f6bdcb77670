/*
 * Turns a stream of key and value events into blocks of values, stopwatches and a play time
 * carried over from run to run. Each event first lets elapsed blocks that have become due be
 * written, then goes to the block parser, and only what the parser declines is treated as a
 * setting, a timer or a stored state. The parser keeps its place between calls, so the lines of a
 * block must arrive in order, closed by an end line. Status blocks are written at that line,
 * session blocks at shutdown and elapsed blocks from whichever later call finds them due.
 */
#include "core/platform/metrics_game_state_handler.h"

#include "core/platform/settings.h"

#include <cstdio>
#include <cstring>

namespace QL50 {
namespace {

constexpr uint32_t kMinute = 60000;

bool StartsWith(const str& text, const char* prefix)
{
    return std::strncmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

// The text from a byte position on; empty when the text is shorter.
str TextFrom(const str& text, int position)
{
    // The length check comes first because the pointer must not step past the end of the text.
    return text.ByteLength() > position ? str(text.c_str() + position) : str();
}

} // namespace

TMetricsGameStateHandler::TMetricsGameStateHandler()
{
    m_state.runStart = TRecorderState::Now();
}

bool TMetricsGameStateHandler::HandleEvent(const char* keyText, const char* valueText)
{
    // Due blocks are written before the event is applied, so they hold the state as it was before
    // this key.
    WriteDueBlocks();
    const str key(keyText);
    const str value(valueText);
    if (ParseBlockLine(key, value))
        return true;

    if (key == str("commondatadir"))
        return false;
    if (key == str("userdatadir")) {
        m_state.dataDirectory = value;
        // The platform describes the machine into the same folder.
        SetSetting("collectspecs", value);
        ReadEarlierPlayTime();
        m_enabled = true;
    } else if (key == str("outputfile")) {
        // A name without a leading slash gets one, so "run.txt" and "/run.txt" are stored alike.
        m_state.outputFile = StartsWith(value, "/") ? value : str("/") + value;
        ReadEarlierPlayTime();
        m_enabled = true;
    } else if (StartsWith(key, "elapsed-time")) {
        const int ms = str(value).ToInt();
        // Position 13 is just past "elapsed-time-", leaving the bare timer name, which is the same
        // key that UpdateTimer uses.
        TMetricsTimer& timer = m_state.timers[TextFrom(key, 13)];
        // Zero and negative times both become 0, which keeps a negative number from turning into a
        // huge unsigned one.
        timer.accumulated = ms > 0 ? uint32_t(ms) : 0;
        timer.running = false;
    } else {
        UpdateTimer(key, value);
        m_state.states[key] = value;
    }
    // Only block lines count as handled; these keys were acted on but are still reported as not
    // handled.
    return false;
}

const char* TMetricsGameStateHandler::GetValue(const char* key, const char* defaultValue)
{
    WriteDueBlocks();
    const str name(key);
    if (!StartsWith(name, "elapsed-time"))
        return defaultValue;
    char text[32];
    std::snprintf(text, sizeof text, "%12d", int(m_state.TimerMs(TextFrom(name, 13))));
    // The text is kept in a member so that the returned pointer outlives this call; the next timer
    // query overwrites it.
    m_answer = text;
    return m_answer.c_str();
}

// This and the queries below answer no in every case; their use here is to give elapsed blocks
// another chance to be written when no events come in.
bool TMetricsGameStateHandler::QueryRestartMode()
{
    WriteDueBlocks();
    return false;
}

bool TMetricsGameStateHandler::QueryJumpToMenu()
{
    WriteDueBlocks();
    return false;
}

bool TMetricsGameStateHandler::QueryMuteGame()
{
    WriteDueBlocks();
    return false;
}

bool TMetricsGameStateHandler::QueryHostPaused()
{
    WriteDueBlocks();
    return false;
}

void TMetricsGameStateHandler::OnShutdown()
{
    for (const auto& entry : m_sessionBlocks)
        WriteBlock(*entry.second, m_state);
    TGameStateHandler::OnShutdown();
}

// WriteBlock is pure virtual, so this has to run while the concrete recorder still exists; by the
// time this base class is being destroyed, its override is gone.
void TMetricsGameStateHandler::FinishRun()
{
    WriteDueBlocks();
    SavePlayTime();
}

void TMetricsGameStateHandler::WriteDueBlocks()
{
    // An elapsed block still being defined waits for its end line, or it
    // would be written without its values.
    if (!m_enabled || m_parser == Parser::kElapsed)
        return;
    // The map is ordered by minutes, so the loop can stop at the first block that is not yet due.
    while (!m_elapsedBlocks.empty()) {
        auto first = m_elapsedBlocks.begin();
        // Whole minutes are compared: at 119999 ms the quotient is 1, so a block for minute 2
        // waits until 120000.
        if (m_state.PlayTime() / kMinute < first->first)
            return;
        // The copy keeps the block alive after its entry is erased. Erasing before writing means
        // that a nested call would not find the same block again.
        const std::shared_ptr<TStatusBlock> block = first->second;
        m_elapsedBlocks.erase(first);
        WriteBlock(*block, m_state);
    }
}

bool TMetricsGameStateHandler::ParseBlockLine(const str& key, const str& value)
{
    switch (m_parser) {
    case Parser::kNone:
        if (key == str("begin-status")) {
            m_current = std::make_shared<TStatusBlock>(value);
            m_parser = Parser::kStatus;
            return true;
        }
        if (key == str("begin-session")) {
            // A session name seen before reuses its block, so values from a second definition are
            // appended to the first.
            std::shared_ptr<TStatusBlock>& block = m_sessionBlocks[value];
            if (!block)
                block = std::make_shared<TStatusBlock>(value);
            m_current = block;
            m_parser = Parser::kSession;
            return true;
        }
        if (StartsWith(key, "begin-elapsed")) {
            BeginElapsedBlock(key, value);
            return true;
        }
        return false;
    // Swallows the lines of a rejected block up to its end line, so that they are not taken for
    // ordinary keys and stored.
    case Parser::kSkipped:
        if (StartsWith(key, "end-"))
            m_parser = Parser::kNone;
        return true;
    case Parser::kSession:
    case Parser::kStatus:
    // Inside a block every line is consumed: unknown keys are dropped, and a begin line does not
    // open a nested block.
    case Parser::kElapsed:
        if (StartsWith(key, "end-")) {
            const bool status = m_parser == Parser::kStatus;
            m_parser = Parser::kNone;
            // Moving the pointer out leaves no current block behind, while the local copy keeps a
            // status block alive through the write below.
            const std::shared_ptr<TStatusBlock> block = std::move(m_current);
            if (status)
                WriteBlock(*block, m_state);
        } else if (key == str("add-state")) {
            m_current->values.push_back(std::make_shared<TStatusValue>(value));
        } else if (key == str("add-timer")) {
            m_current->values.push_back(std::make_shared<TElapsedTimeValue>(value));
        } else if (key == str("add-value")) {
            m_current->values.push_back(std::make_shared<TConstValue>(value));
        }
        return true;
    }
    return false;
}

void TMetricsGameStateHandler::BeginElapsedBlock(const str& key, const str& value)
{
    const int minutes = TextFrom(key, 14).ToInt();
    // A time of 0 or less is reported as an error record, and the rest of the definition is
    // skipped.
    if (minutes <= 0) {
        TStatusBlock error("TFieldTestHandlerError");
        error.values.push_back(std::make_shared<TConstValue>(str("Incorrect time value in: ") + key));
        WriteBlock(error, m_state);
        m_parser = Parser::kSkipped;
        return;
    }
    // Earlier runs already reached this minute: with 10 minutes on file, blocks for minutes 1 to
    // 10 are skipped and 11 is accepted.
    if (unsigned(minutes) <= m_state.earlierPlayTime / kMinute) {
        m_parser = Parser::kSkipped;
        return;
    }
    std::shared_ptr<TStatusBlock>& block = m_elapsedBlocks[unsigned(minutes)];
    if (!block)
        block = std::make_shared<TStatusBlock>();
    // Blocks for the same minute share one entry, so a later definition adds its values but
    // replaces the name.
    block->name = value;
    m_current = block;
    m_parser = Parser::kElapsed;
}

void TMetricsGameStateHandler::UpdateTimer(const str& key, const str& value)
{
    const uint32_t now = TRecorderState::Now();
    TMetricsTimer& timer = m_state.timers[key];
    // Only the exact text "0" stops a timer, and stopping one that is not running changes nothing.
    if (value == str("0")) {
        if (timer.running) {
            // Unsigned subtraction stays correct when the clock wraps: from 0xFFFFFF00 to 0x100 it
            // gives 512.
            timer.accumulated += now - timer.start;
            timer.running = false;
        }
    } else if (StartsWith(value, "restart")) {
        timer.accumulated = 0;
        timer.start = now;
        timer.running = true;
    } else if (!timer.running) {
        // Starting keeps the accumulated time, so a stopped timer resumes; one already running is
        // not touched, or its current stretch would be lost.
        timer.start = now;
        timer.running = true;
    }
}

// The recorder's files are plain files of its data directory, which need not
// be one of the file layer's roots.
void TMetricsGameStateHandler::ReadEarlierPlayTime()
{
    if (!CanWrite())
        return;
    std::FILE* file = std::fopen(m_state.TimeFilePath().c_str(), "rb");
    if (!file)
        return;
    uint8_t bytes[4];
    // The bytes are joined lowest first, independent of the machine's byte order. A file shorter
    // than four bytes leaves the earlier play time as it was.
    if (std::fread(bytes, 1, sizeof bytes, file) == sizeof bytes)
        m_state.earlierPlayTime = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                                  uint32_t(bytes[3]) << 24;
    std::fclose(file);
}

void TMetricsGameStateHandler::SavePlayTime()
{
    if (!CanWrite())
        return;
    std::FILE* file = std::fopen(m_state.TimeFilePath().c_str(), "wb");
    if (!file)
        return;
    const uint32_t played = m_state.PlayTime();
    // Same order as the reader expects: 60000 is 0xEA60 and is stored as 60 EA 00 00 in hex.
    const uint8_t bytes[4] = {uint8_t(played), uint8_t(played >> 8), uint8_t(played >> 16),
                              uint8_t(played >> 24)};
    std::fwrite(bytes, 1, sizeof bytes, file);
    std::fclose(file);
}

} // namespace QL50
