/*
 * Stands in for a real player in tests. A recorded call first goes through Record and then changes
 * the stored state, so a test's onCall sees the line of the current call but the state from before
 * it.
 */
#include "screensaver/ui/fake_movie_player.h"

namespace saver {

void FakeMoviePlayer::Record(const std::string& call)
{
    calls.push_back(call);
    if (onCall)
        onCall(call);
}

bool FakeMoviePlayer::Load(const std::string& moviePath, const std::string& vars)
{
    Record("Load " + moviePath + " " + vars);
    // A refused load is still recorded but leaves path, flashVars and playing as they were. An
    // empty unplayablePath refuses nothing.
    if (!unplayablePath.empty() && moviePath == unplayablePath)
        return false;
    path = moviePath;
    flashVars = vars;
    playing = true;
    return true;
}

void FakeMoviePlayer::Play()
{
    Record("Play");
    // While path is empty, as before the first successful load, Play leaves the player stopped.
    playing = !path.empty();
}

void FakeMoviePlayer::Stop()
{
    Record("Stop");
    playing = false;
}

void FakeMoviePlayer::SetScaleMode(ScaleMode mode)
{
    Record(std::string("SetScaleMode ") + ScaleModeName(mode));
    scaleMode = mode;
}

void FakeMoviePlayer::SetMenu(bool enabled)
{
    Record(enabled ? "SetMenu 1" : "SetMenu 0");
    menu = enabled;
}

void FakeMoviePlayer::SetFlashVars(const std::string& vars)
{
    Record("SetFlashVars " + vars);
    flashVars = vars;
}

void FakeMoviePlayer::Place(const MovieWindow& where, const MovieRect& area)
{
    Record("Place " + std::to_string(area.x) + " " + std::to_string(area.y) + " " +
           std::to_string(area.width) + " " + std::to_string(area.height));
    window = where;
    rect = area;
}

void FakeMoviePlayer::SetVisible(bool shown)
{
    Record(shown ? "SetVisible 1" : "SetVisible 0");
    visible = shown;
}

} // namespace saver
