/*
 * Replaces the scene in puzzle tests. State writes land in a map that later reads answer from, and
 * requests are appended to a log, so a test can check both the outcome and the order. Reads leave
 * no trace in the log.
 */
#pragma once

#include "game/minigames_difference/mechanism_scene.h"

#include "core/platform/str.h"

#include <map>
#include <string>
#include <vector>

namespace zandor_interactive::test {

// A mechanism puzzle's scene as a map of logical item states, writing down
// every request as "scene <what>" in the log. `Base` is the scene interface
// the puzzle takes.
template <class Base = MechanismScene> class RecordingSceneOf : public Base
{
public:
    // The log is borrowed: it must outlive this object.
    explicit RecordingSceneOf(std::vector<std::string>* log) : m_log(log) {}

    int GetState(const QL50::str& item) const override
    {
        // Searched with find, so asking for an unknown item does not add an entry to the map.
        auto found = states.find(item.c_str());
        return found == states.end() ? 0 : found->second;
    }
    void SetState(const QL50::str& item, int state) override
    {
        states[item.c_str()] = state;
        Write(std::string(item.c_str()) + " " + std::to_string(state));
    }
    void SetInteresting(const QL50::str& item, bool interesting) override
    {
        Write(std::string(item.c_str()) + (interesting ? " interesting" : " plain"));
    }
    void ShowGuide(const QL50::str& name) override { Write(std::string("guide ") + name.c_str()); }
    QL50::str GetHeldItemName() const override { return held.c_str(); }
    void ReturnHeldItem() override
    {
        // The name is needed for the state and the log line, so it is cleared last.
        states[held] = 1004;
        Write("held back " + held);
        held.clear();
    }
    void SwitchCursorToDefault() override { Write("cursor default"); }
    void QueueDelayedLuaCall(const QL50::str& code, int delayMs) override
    {
        Write("after " + std::to_string(delayMs) + ": " + code.c_str());
    }
    bool IsScenePlayed() const override { return true; }
    void MarkUsedBySkip(const QL50::str& item) override
    {
        // Only the request is recorded; the item's entry in the map does not become 1000.
        Write(std::string("used by skip ") + item.c_str());
    }

    std::map<std::string, int> states;
    std::string held;

protected:
    void Write(const std::string& line) { m_log->push_back("scene " + line); }

private:
    std::vector<std::string>* m_log;
};

} // namespace zandor_interactive::test
