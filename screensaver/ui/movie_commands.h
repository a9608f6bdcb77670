#pragma once

#include "screensaver/ui/movie_player.h"
#include "screensaver/ui/run_model.h"
#include "screensaver/ui/saver_values.h"

#include <functional>
#include <string>

// The commands movies send through their player, and the store of values
// they keep between runs. Replies go back as the player's variables,
// "name=value".
namespace saver {

// Whether a movie-given address may be opened: an http or https address
// with a host, without spaces or control characters.
bool IsWebAddress(const std::string& text);

// "name:value" splits at its first ":"; without one, the whole text is the
// value of the name "".
void SplitNameValue(const std::string& argument, std::string& name, std::string& value);

// The run movie's commands.
class RunCommands
{
public:
    struct Hooks
    {
        std::function<bool(const std::string& url)> openUrl;
        std::function<bool(const std::string& path)> fileExists;
        std::function<void(bool visible)> showCursor;
        std::function<void(const std::string& line)> log;
    };

    RunCommands(MoviePlayer& player, RunSettings& settings, RunInput& input, const SaverValues& values,
                std::string moviePath, Hooks hooks)
        : m_player(player), m_settings(settings), m_input(input), m_values(values),
          m_moviePath(std::move(moviePath)), m_hooks(std::move(hooks))
    {
    }

    enum class Result
    {
        kNone,
        kQuit,
    };
    Result Handle(const std::string& command, const std::string& args);

private:
    void Reload(const std::string& path);
    void Log(const std::string& line) const
    {
        if (m_hooks.log)
            m_hooks.log(line);
    }

    MoviePlayer& m_player;
    RunSettings& m_settings;
    RunInput& m_input;
    SaverValues m_values;
    std::string m_moviePath;
    Hooks m_hooks;
};

// The values the movies keep, as a movie's start variables
// ("name=value&...", both URL-encoded): a player that cannot hand a running
// movie its variables gives them at the next load instead.
std::string StartVariables(const SaverValues& values);

// Answers "setvalue" and "getvalue", which both movies share; false for any
// other command.
bool HandleValueCommand(MoviePlayer& player, const SaverValues& values, const std::string& command,
                        const std::string& args);

} // namespace saver
