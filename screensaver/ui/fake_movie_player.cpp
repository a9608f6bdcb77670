#include "screensaver/ui/fake_movie_player.h"

namespace saver {

bool FakeMoviePlayer::Load(const std::string& moviePath, const std::string& vars)
{
    calls.push_back("Load " + moviePath + " " + vars);
    if (!unplayablePath.empty() && moviePath == unplayablePath)
        return false;
    path = moviePath;
    flashVars = vars;
    playing = true;
    return true;
}

void FakeMoviePlayer::Play()
{
    calls.push_back("Play");
    playing = !path.empty();
}

void FakeMoviePlayer::Stop()
{
    calls.push_back("Stop");
    playing = false;
}

void FakeMoviePlayer::SetScaleMode(ScaleMode mode)
{
    calls.push_back(std::string("SetScaleMode ") + ScaleModeName(mode));
    scaleMode = mode;
}

void FakeMoviePlayer::SetMenu(bool enabled)
{
    calls.push_back(enabled ? "SetMenu 1" : "SetMenu 0");
    menu = enabled;
}

void FakeMoviePlayer::SetFlashVars(const std::string& vars)
{
    calls.push_back("SetFlashVars " + vars);
    flashVars = vars;
}

void FakeMoviePlayer::Place(const MovieWindow& where, const MovieRect& area)
{
    calls.push_back("Place " + std::to_string(area.x) + " " + std::to_string(area.y) + " " +
                    std::to_string(area.width) + " " + std::to_string(area.height));
    window = where;
    rect = area;
}

void FakeMoviePlayer::SetVisible(bool shown)
{
    calls.push_back(shown ? "SetVisible 1" : "SetVisible 0");
    visible = shown;
}

} // namespace saver
