#pragma once

#include "game/surfaces/surface_kinds.h"
#include "game/surfaces/visual_item_surface.h"

#include "core/platform/str.h"

#include <memory>

namespace QL50 {
class TFlashHost;
}

namespace zandor_interactive {

class Session;

// A cut-scene: one movie played full screen through the engine's movie host
// as an episode of the game flow. The music is silenced while the movie
// plays; a mouse press or Escape skips it; when it ends or is skipped the
// music that played before comes back and the flow finishes the current
// episode at once. Without a player, or with one that does not show the
// movie in time, the configuration's Lua text "flash_substitute" runs
// instead, and the episode finishes at the next frame step. Loading the
// surface starts the player ahead of the movie; until its first picture the
// screen is black, and a press or Escape skips as during the movie. Where
// the player's files are missing a message box says so, and the episode
// finishes once it is closed. The game's pause and resume reach the movie through its
// variable "flash_is_paused"; the music volume is handed to it once through
// "flash_volume".
//
// The surface's "basic_surface" configuration names the movie in its
// "config" table as "flash_movie"; none is fatal.
class FlashSurface : public VisualItemSurface
{
public:
    static constexpr int kKind = SurfaceKind::kFlash;
    // The name its descriptions give as their SurfaceType.
    static constexpr const char* kTypeName = "flash_surface";

    explicit FlashSurface(const QL50::str& root);
    // Stops the movie and stops listening to the session, when the session
    // it listened to is still there.
    ~FlashSurface() override;

    bool IsOfKind(int kind) const override;
    void LoadConfig() override;
    // Then, with a host, finishes the movie once it no longer runs; a movie
    // that says it is paused runs.
    void Update() override;
    // Starts the movie, silencing the music, or runs the substitute.
    void Activate() override;
    // The movie takes the whole screen: the HUD of the screen before goes,
    // or it would stand over the black of the movie's end.
    void OnActivating() override;
    // Any press ends the movie, whatever took it.
    void OnMouseDown(const QL50::TPoint& point, bool& handled) override;
    // Escape ends the movie.
    void OnKeyDown(int key, int modifiers, bool& handled) override;

    // Stops the movie, finishes the episode and brings back the music that
    // the movie silenced. Only once per start: without a started movie it
    // does nothing.
    void StopMovie();
    void OnGamePaused();
    void OnGameResumed();

    // The movie that the listed surface plays when it is a movie screen;
    // empty for any other surface, or without a surface factory.
    static QL50::str FindMovieOf(const QL50::str& surfaceName);

    bool IsStarted() const { return m_started; }
    const QL50::str& GetSubstitute() const { return m_substitute; }
    QL50::TFlashHost* GetHost() const { return m_host.get(); }

protected:
    // The host of the named movie; nothing starts yet.
    virtual std::unique_ptr<QL50::TFlashHost> CreateHost(const QL50::str& movie);
    // Asks the game flow to finish its current episode now.
    virtual void FinishEpisode();
    // What of the player is missing beside the program (TFlashHost).
    virtual QL50::str MissingPlayerParts() const;

private:
    // The movie and the substitute that a movie screen's configuration
    // names; a missing movie is fatal.
    static void ReadConfig(const QL50::str& root, QL50::str* movie, QL50::str* substitute);
    // Hands the music volume to the movie, once it was not muted.
    void SendVolume();
    void StopListening();
    // The substitute, once per start.
    void RunSubstitute();
    // A message box says which of the player's files are missing; the
    // episode waits for its close.
    void TellMissingPlayer();

    bool m_started = false;
    bool m_substituteRun = false;
    bool m_noticeShown = false;
    QL50::str m_substitute;
    std::unique_ptr<QL50::TFlashHost> m_host;
    bool m_volumeSent = false;
    QL50::str m_previousMusic;
    // Set only when starting the movie silenced the music.
    bool m_musicSilenced = false;
    // The session whose pause and resume we hear, while we do.
    Session* m_session = nullptr;
};

} // namespace zandor_interactive
