#include "game/surfaces/flash_surface.h"

#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/game_flow_manager.h"
#include "game/core/game_window_interface.h"
#include "game/core/script_utilities.h"
#include "game/core/session.h"
#include "game/core/sound_volume_types.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/surface_factory.h"

#include "core/assets/flash_host.h"
#include "core/platform/format.h"
#include "core/script/lua_table.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

constexpr const char* kPausedVariable = "flash_is_paused";
constexpr const char* kVolumeVariable = "flash_volume";
constexpr const char* kSilentMusic = "silent";
constexpr int kEscape = 27;
constexpr const char* kNoPlayerCaption = "flash@dlc@no_player_caption";
constexpr const char* kNoPlayerText = "flash@dlc@no_player";

} // namespace

FlashSurface::FlashSurface(const str& root) : VisualItemSurface(root), m_previousMusic(kSilentMusic)
{
}

FlashSurface::~FlashSurface()
{
    m_host.reset();
    StopListening();
}

bool FlashSurface::IsOfKind(int kind) const
{
    return kind == kKind || VisualItemSurface::IsOfKind(kind);
}

std::unique_ptr<TFlashHost> FlashSurface::CreateHost(const str& movie)
{
    return std::make_unique<TFlashHost>(movie);
}

void FlashSurface::FinishEpisode()
{
    if (GameFlowManager* flow = GetGameFlowManager())
        flow->FinishCurrentEpisodeWithoutDelay();
}

void FlashSurface::StopListening()
{
    // The session may have gone first (the surface outlived the game).
    if (m_session != nullptr && m_session == GetSession()) {
        Unsubscribe(new SimpleHandler<FlashSurface>(this, &FlashSurface::OnGamePaused),
                    m_session->PauseEvent);
        Unsubscribe(new SimpleHandler<FlashSurface>(this, &FlashSurface::OnGameResumed),
                    m_session->ResumeEvent);
    }
    m_session = nullptr;
}

void FlashSurface::LoadConfig()
{
    VisualItemSurface::LoadConfig();
    StopListening();
    if (Session* session = GetSession()) {
        m_session = session;
        Subscribe(new SimpleHandler<FlashSurface>(this, &FlashSurface::OnGamePaused), session->PauseEvent);
        Subscribe(new SimpleHandler<FlashSurface>(this, &FlashSurface::OnGameResumed), session->ResumeEvent);
    }
    str movie;
    ReadConfig(GetRoot(), &movie, &m_substitute);
    m_host = CreateHost(movie);
    // The movie is near: its player comes up while the screen waits for
    // its turn. Not while the title shows, which loads the screen the story
    // goes on at ahead of Play: the player may never press it, and a host
    // at rest costs some hundreds of megabytes.
    if (!GetGameWindowInterface().IsMainMenuMainSurface())
        m_host->Prepare();
}

void FlashSurface::ReadConfig(const str& root, str* movie, str* substitute)
{
    *movie = str();
    *substitute = str();
    if (std::unique_ptr<TLuaTable> surface = LoadConfigScript(root, "basic_surface")) {
        if (std::unique_ptr<TLuaTable> config = surface->GetTable("config")) {
            *movie = config->GetString("flash_movie", str());
            *substitute = config->GetString("flash_substitute", str());
        }
    }
    if (movie->IsEmpty())
        FatalError("Please specify path where flash is located by 'flash_movie' in config.lua");
}

str FlashSurface::FindMovieOf(const str& surfaceName)
{
    SurfaceFactory* factory = GetSurfaceFactory();
    if (factory == nullptr || surfaceName.IsEmpty() || !factory->HasSurface(surfaceName))
        return str();
    str root;
    if (factory->ReadSurfaceType(surfaceName, &root) != str(kTypeName))
        return str();
    str movie, substitute;
    ReadConfig(root, &movie, &substitute);
    return movie;
}

void FlashSurface::OnActivating()
{
    auto hud = std::dynamic_pointer_cast<BasicSurface>(GetGameWindowInterface().GetHud(true));
    if (!hud)
        return;
    // At once: under the movie, or the black before and after it, there is
    // nothing for it to fade over.
    hud->SetVisible(false);
    if (hud->GetVisibleStatus() != ElementVisibility::kHidden)
        hud->SetVisibleStatus(ElementVisibility::kHidden);
}

void FlashSurface::Activate()
{
    VisualItemSurface::Activate();
    // Back on top after a box over it closed: the start it made goes on (or
    // ends at the next frame) rather than starting over.
    if (!m_host || m_started)
        return;
    m_host->Start(false, false, true);
    m_started = true;
    m_substituteRun = false;
    if (m_host->IsPlaying()) {
        if (m_host->IsReady())
            SendVolume();
        if (ExtendedSoundManager* sound = GetExtendedSoundManager()) {
            m_previousMusic = sound->GetCurrentMusicPackage();
            sound->SetMusicPackage(kSilentMusic);
            m_musicSilenced = true;
        }
    } else {
        TellMissingPlayer();
        RunSubstitute();
    }
}

void FlashSurface::TellMissingPlayer()
{
    const str missing = MissingPlayerParts();
    if (missing.IsEmpty())
        return;
    m_noticeShown = GetGameWindowInterface().ShowMessageBox(GetLocalizedText(kNoPlayerCaption),
                                                            GetLocalizedText(kNoPlayerText, missing));
}

str FlashSurface::MissingPlayerParts() const
{
    return TFlashHost::GetMissingPlayerParts();
}

void FlashSurface::RunSubstitute()
{
    if (m_substituteRun)
        return;
    m_substituteRun = true;
    if (m_substitute.IsNotEmpty())
        RunGameLuaText(m_substitute);
}

void FlashSurface::Update()
{
    VisualItemSurface::Update();
    if (!m_host)
        return;
    const bool running = m_host->IsPlaying() || m_host->GetVariable(kPausedVariable) == str("1");
    if (running) {
        if (m_host->IsReady())
            SendVolume();
        return;
    }
    if (!m_started)
        return;
    // The player reads why the movie is missing before the game goes on.
    if (m_noticeShown && GetGameWindowInterface().IsDialogueOnTop())
        return;
    m_noticeShown = false;
    // A player that came up but never showed the movie stands for none.
    if (m_host->HasFailedToStart())
        RunSubstitute();
    StopMovie();
}

void FlashSurface::OnMouseDown(const TPoint& point, bool& handled)
{
    VisualItemSurface::OnMouseDown(point, handled);
    StopMovie();
}

void FlashSurface::OnKeyDown(int key, int, bool&)
{
    if (key == kEscape)
        StopMovie();
}

void FlashSurface::StopMovie()
{
    // A press, Escape or close request has finished the movie already; the
    // flow must not finish a second episode for it.
    if (!m_started)
        return;
    m_started = false;
    if (m_host)
        m_host->Stop();
    FinishEpisode();
    // Without a movie the music was never silenced and stays as it is.
    if (m_musicSilenced) {
        m_musicSilenced = false;
        if (ExtendedSoundManager* sound = GetExtendedSoundManager())
            if (m_previousMusic.IsNotEmpty())
                sound->SetMusicPackage(m_previousMusic);
    }
}

void FlashSurface::OnGamePaused()
{
    if (m_host && m_host->IsPlaying())
        m_host->SetVariable(kPausedVariable, "1");
}

void FlashSurface::OnGameResumed()
{
    if (m_host)
        m_host->SetVariable(kPausedVariable, "0");
}

void FlashSurface::SendVolume()
{
    if (m_volumeSent)
        return;
    ExtendedSoundManager* sound = GetExtendedSoundManager();
    if (sound == nullptr)
        return;
    if (sound->IsMuted()) {
        m_host->SetVariable(kVolumeVariable, "0");
        return;
    }
    const double volume = double(sound->GetDuck()) * double(sound->GetKindVolume(svtActionSounds)) * 100.0;
    m_host->SetVariable(kVolumeVariable, Format("%i", int(volume)));
    m_volumeSent = true;
}

} // namespace zandor_interactive
