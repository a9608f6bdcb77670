#pragma once

#include "screensaver/ui/movie_player.h"

namespace saver {

// A player that plays nothing: its view is a black rectangle. It stands in
// where a player is said to be present but none can play, so every window
// works and shows where the movie would be.
class NullMoviePlayer : public MoviePlayer
{
public:
    bool Load(const std::string& path, const std::string& flashVars) override;
    void Play() override;
    void Stop() override;
    bool IsPlaying() const override { return m_playing; }
    void SetScaleMode(ScaleMode mode) override { m_scaleMode = mode; }
    void SetMenu(bool) override {}
    void SetFlashVars(const std::string&) override {}
    void Place(const MovieWindow& window, const MovieRect& rect) override;
    void SetVisible(bool visible) override { m_visible = visible; }
    void Render() override;

    const std::string& Path() const { return m_path; }
    ScaleMode GetScaleMode() const { return m_scaleMode; }
    bool Visible() const { return m_visible; }
    const MovieRect& Rect() const { return m_rect; }

private:
    std::string m_path;
    bool m_playing = false;
    bool m_visible = true;
    ScaleMode m_scaleMode = ScaleMode::kShowAll;
    MovieWindow m_window;
    MovieRect m_rect;
};

} // namespace saver
