/*
 * Maps scale modes to and from their names, and keeps the little state a player without a movie
 * needs to paint its black rectangle.
 */
#include "screensaver/ui/null_movie_player.h"

#include "host/canvas/canvas.h"

#include <sys/stat.h>

namespace saver {

// On false, mode keeps the value the caller gave it.
bool ParseScaleMode(const std::string& text, ScaleMode& mode)
{
    if (text == "showall")
        mode = ScaleMode::kShowAll;
    else if (text == "exactfit")
        mode = ScaleMode::kExactFit;
    else if (text == "noscale")
        mode = ScaleMode::kNoScale;
    else
        return false;
    return true;
}

const char* ScaleModeName(ScaleMode mode)
{
    switch (mode) {
    case ScaleMode::kExactFit:
        return "exactfit";
    case ScaleMode::kNoScale:
        return "noscale";
    case ScaleMode::kShowAll:
        break;
    }
    return "showall";
}

// Any regular file will do, as its content is not read. A refused path leaves the earlier movie
// and its playing state unchanged.
bool NullMoviePlayer::Load(const std::string& path, const std::string&)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    m_path = path;
    m_playing = true;
    return true;
}

void NullMoviePlayer::Play()
{
    if (!m_path.empty())
        m_playing = true;
}

void NullMoviePlayer::Stop()
{
    m_playing = false;
}

void NullMoviePlayer::Place(const MovieWindow& window, const MovieRect& rect)
{
    m_window = window;
    m_rect = rect;
}

// Paints whether or not a movie plays. The canvas from the last Place is not owned, so it must
// still exist here.
void NullMoviePlayer::Render()
{
    if (!m_visible || !m_window.canvas)
        return;
    m_window.canvas->FillRect({m_rect.x, m_rect.y, m_rect.width, m_rect.height}, host::canvas::kBlack);
}

} // namespace saver
