#pragma once

#include "screensaver/ui/movie_player.h"

#include <functional>
#include <string>
#include <vector>

namespace saver {

// A player for tests: it records every call as a line ("Load <path>
// <vars>", "Play", "Stop", "SetScaleMode exactfit", "SetMenu 0",
// "SetFlashVars <vars>", "Place x y w h", "SetVisible 1"), keeps the state
// those calls set, and lets a test raise the movie's commands and input.
class FakeMoviePlayer : public MoviePlayer
{
public:
    FakeMoviePlayer() = default;
    FakeMoviePlayer(const FakeMoviePlayer&) = default;
    ~FakeMoviePlayer() override
    {
        if (onDestroy)
            onDestroy(*this);
    }

    // Called with every call as it is recorded.
    std::function<void(const std::string&)> onCall;
    // Called as the player goes, so that a test can keep what it recorded.
    std::function<void(const FakeMoviePlayer&)> onDestroy;

    bool Load(const std::string& path, const std::string& flashVars) override;
    void Play() override;
    void Stop() override;
    bool IsPlaying() const override { return playing; }
    void SetScaleMode(ScaleMode mode) override;
    void SetMenu(bool enabled) override;
    void SetFlashVars(const std::string& flashVars) override;
    void Place(const MovieWindow& window, const MovieRect& rect) override;
    void SetVisible(bool visible) override;
    void Pump() override { ++pumps; }
    void Render() override { ++renders; }

    // The movie calls its command function.
    void InjectCommand(const std::string& command, const std::string& args) { RaiseCommand(command, args); }
    // Input reaches the view.
    void InjectInput(const MovieInput& input) { RaiseInput(input); }
    // The movie ran to its end and stopped by itself.
    void MovieStops() { playing = false; }

    // Every call, in order.
    std::vector<std::string> calls;
    // Load fails for this path.
    std::string unplayablePath;

    std::string path;
    std::string flashVars;
    bool playing = false;
    ScaleMode scaleMode = ScaleMode::kShowAll;
    bool menu = true;
    bool visible = true;
    MovieWindow window;
    MovieRect rect;
    int pumps = 0;
    int renders = 0;

private:
    void Record(const std::string& call);
};

} // namespace saver
