// The game's movies with the real player: the game's callbacks in-process as
// in the content tests, but in a real X window on a private Xvfb, with the
// movie host and Ruffle from the build. Serial: the server, the host and its
// web view are heavy, and the checks time what a person would see.
#include "tests/sample_content_fixture.h"

#include "game/core/extended_sound_manager.h"
#include "game/dialogs/pause_window.h"
#include "game/surfaces/flash_surface.h"

#include "core/assets/flash_host.h"
#include "core/assets/movie_host_reserve.h"
#include "core/script/window_manager.h"
#include "core/script/window_script.h"

// X's headers last: their macros ("None", "Status") would change the
// engine's names.
#include "tests/movie_test_support.h"
#include "tools/make_sample_content/epilogue_movie.h"
#include "tools/swf_writer/swf_writer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The corner marker of the epilogue's cut for tests (tools/make_sample_content).
bool IsSwatch(int r, int g, int b)
{
    return std::abs(r - 230) <= 12 && std::abs(g - 60) <= 12 && std::abs(b - 170) <= 12;
}

std::shared_ptr<game::FlashSurface> MainFlashSurface()
{
    game::GameWindow* window = game::GameWindow::GetInstance();
    if (window == nullptr)
        return nullptr;
    return std::dynamic_pointer_cast<game::FlashSurface>(
        window->GetSurfaceContainer().GetSurfaceByType(game::ContainerSlot::kMain, true));
}

std::string Music()
{
    game::ExtendedSoundManager* sound = game::GetExtendedSoundManager();
    return sound != nullptr ? sound->GetCurrentMusicPackage().c_str() : "";
}

unsigned long GameXWindow()
{
    return TPlatform::Instance()->GetData()->framework.GetWindow()->GetX11Window();
}

// The window the movie host embedded into the game window, and its place.
struct Embedded
{
    unsigned long window = 0;
    int x = 0, y = 0, width = 0, height = 0;
};

Embedded FindEmbedded(::Display* x)
{
    Embedded found;
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x, GameXWindow(), &root, &parent, &children, &count))
        return found;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(x, children[i], &attributes) && attributes.map_state == IsViewable) {
            found = {children[i], attributes.x, attributes.y, attributes.width, attributes.height};
            break;
        }
    }
    if (children)
        XFree(children);
    return found;
}

void PressKey(::Display* x, KeySym key)
{
    const KeyCode code = XKeysymToKeycode(x, key);
    XTestFakeKeyEvent(x, code, True, 0);
    XTestFakeKeyEvent(x, code, False, 0);
    XSync(x, False);
}

class GameMovies : public SampleContent
{
protected:
    void SetUp() override
    {
        SampleContent::SetUp();
        m_display = std::make_unique<movie_test::PrivateDisplay>("1280x1024x24");
        ASSERT_TRUE(m_display->Ok()) << "Xvfb did not start";
        // The display's own private folders replace the fixture's; the
        // game's user data goes where the fixture looks for it.
        setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("VMR4_MOVIE_HOST_DIR", VMR4_MOVIE_HOST_DIR, 1);
        SetSetting("sample", "scene");
    }

    void TearDown() override
    {
        unsetenv("VMR4_MOVIE_HOST_DIR");
        unsetenv("VMR4_MOVIE_HOST_TEST_SLOW_MS");
        m_display.reset();
        SampleContent::TearDown();
    }

    // How long a run may take at most: the host's own start limit, which a
    // loaded machine may use up before the first picture, and as long again
    // for what a case does with the movie. It only guards against a hang.
    static constexpr double kRunSeconds = 2 * TFlashHost::kStartLimitMs / 1000.0;

    // Runs the game at the epilogue, as the story's last episode, calling
    // step on every frame (after a short real pause, so that the player
    // keeps pace with the game's hand-moved clock) until it answers true.
    void RunEpilogue(const std::function<bool()>& step, double seconds = kRunSeconds)
    {
        const Clock::time_point until = Clock::now() + std::chrono::milliseconds(long(seconds * 1000));
        g_run.afterUpdate = [&, until](int frame) {
            if (frame == 1 && game::GetGameStateStore() != nullptr)
                game::GetGameStateStore()->CurrentEpisode->Get() = 2;
            std::this_thread::sleep_for(std::chrono::milliseconds(8));
            if (step() || Clock::now() > until)
                TPlatform::Instance()->GetData()->framework.PostQuit(0);
        };
        EXPECT_EQ(RunInProcessOnHandTime(100000, "--start-surface=ui_epilogue"), 0);
    }

    // A second run of the game in this process, from a new start.
    void FreshGame()
    {
        EngineServices() = TEngineServices();
        ClearSettings();
        g_run = TestRun();
        SetSetting("sample", "scene");
        FreshProgramFolder();
    }

    // The epilogue's screen with a substitute that counts its runs in the
    // global SubstituteRuns.
    void CountSubstituteRuns()
    {
        std::ofstream(Assets() + "ui/epilogue/basic_surface.lua")
            << "return { config = { flash_movie = 'movies/epilogue.swf',"
               " flash_substitute = 'SubstituteRuns = (SubstituteRuns or 0) + 1' } }";
    }

    // The epilogue's cut for tests, with its corner marker, in place of
    // the sample's own.
    void WriteEpilogueWithMarker()
    {
        sample_movies::EpiloguePictures pictures;
        std::string error;
        ASSERT_TRUE(sample_movies::DrawEpiloguePictures(SAMPLE_ART_DIR, pictures, error)) << error;
        std::ofstream movie(Assets() + "movies/epilogue.swf", std::ios::binary | std::ios::trunc);
        movie << sample_movies::EpilogueMovie(pictures, true);
        ASSERT_TRUE(movie.good());
    }

    // The box of the test cut's marker on the screen.
    movie_test::PrivateDisplay::Box Swatch()
    {
        return m_display->Find(DefaultRootWindow(m_display->X()), IsSwatch);
    }

    std::unique_ptr<movie_test::PrivateDisplay> m_display;
};

// The epilogue plays in the game window over the game area, silencing the
// music; the game area's move takes the movie along; focus loss pauses it
// (past its own end) without the pause window; Escape ends it and the title
// screen follows with the music back.
TEST_F(GameMovies, TheEpiloguePlaysInTheGameWindowPausesAndEndsByEscape)
{
    constexpr int kMovieSeconds = sample_movies::kEpilogueSeconds;
    WriteEpilogueWithMarker();
    struct
    {
        double secondsToPicture = -1;
        std::string musicWhilePlaying;
        movie_test::PrivateDisplay::Box swatch, swatchAfterResize;
        Embedded embedded, embeddedAfterResize;
        bool playingAfterPause = false;
        bool pauseWindow = true;
        bool titleAfterEscape = false;
        double secondsToStop = -1;
        double secondsLeftAtPause = -1;
        std::string musicAfter;
    } seen;
    int phase = 0;
    Clock::time_point started = Clock::now(), picture, mark;
    RunEpilogue([&] {
        const auto surface = MainFlashSurface();
        ::Display* x = m_display->X();
        switch (phase) {
        case 0: // the first picture
            if (!surface || !surface->IsStarted() || !surface->GetHost() || !surface->GetHost()->IsStarted())
                return false;
            seen.swatch = Swatch();
            if (seen.swatch.Empty())
                return false;
            seen.secondsToPicture = std::chrono::duration<double>(Clock::now() - started).count();
            picture = Clock::now();
            seen.musicWhilePlaying = Music();
            seen.embedded = FindEmbedded(x);
            // The window shrinks to 800 x 600: the game area with it.
            XResizeWindow(x, GameXWindow(), 800, 600);
            XSync(x, False);
            mark = Clock::now();
            phase = 1;
            return false;
        case 1: // the movie follows the game area
            seen.embeddedAfterResize = FindEmbedded(x);
            if (seen.embeddedAfterResize.width != 800 && Clock::now() - mark < std::chrono::seconds(10))
                return false;
            // The movie painted at its new scale, which a loaded machine
            // takes seconds to do after the move.
            seen.swatchAfterResize = Swatch();
            if (std::abs(seen.swatchAfterResize.Width() - 12.5) > 2 &&
                Clock::now() - mark < std::chrono::seconds(10))
                return false;
            Send(kEventActivate, 0, 0, 0);
            mark = Clock::now();
            seen.secondsLeftAtPause = kMovieSeconds - std::chrono::duration<double>(mark - picture).count();
            phase = 2;
            return false;
        case 2: // paused past the movie's own end
            if (Clock::now() - mark < std::chrono::seconds(2) ||
                Clock::now() - picture < std::chrono::seconds(kMovieSeconds + 2))
                return false;
            seen.playingAfterPause = surface && surface->IsStarted() && surface->GetHost()->IsPlaying();
            seen.pauseWindow = game::PauseWindow::Instance != nullptr;
            Send(kEventActivate, 1, 0, 0);
            XTestFakeMotionEvent(x, -1, 0, 0, CurrentTime);
            {
                Window child;
                int wx = 0, wy = 0;
                XTranslateCoordinates(x, GameXWindow(), DefaultRootWindow(x), 400, 300, &wx, &wy, &child);
                XTestFakeMotionEvent(x, -1, wx, wy, CurrentTime);
            }
            PressKey(x, XK_Escape);
            mark = Clock::now();
            phase = 3;
            return false;
        case 3: { // the title screen
            if (seen.secondsToStop < 0 && (!surface || !surface->IsStarted()))
                seen.secondsToStop = std::chrono::duration<double>(Clock::now() - mark).count();
            game::GameWindow* window = game::GameWindow::GetInstance();
            game::PuzzleLogicalSequence* sequence = window != nullptr ? window->GetSequence() : nullptr;
            if (sequence == nullptr || std::string(sequence->GetShownAreaName().c_str()) != "ui_menu")
                return false;
            seen.titleAfterEscape = true;
            seen.musicAfter = Music();
            return true;
        }
        }
        return true;
    });
    const std::string log = Log();
    ASSERT_GE(seen.secondsToPicture, 0) << "the epilogue never showed\n" << log;
    // 15 s on an idle machine; a loaded one is given the start's own limit.
    EXPECT_LE(seen.secondsToPicture, TFlashHost::kStartLimitMs / 1000.0);
    std::printf("epilogue on screen %.1f s after the game started\n", seen.secondsToPicture);
    EXPECT_EQ(seen.musicWhilePlaying, "silent");
    // The game area fills the 1024 x 768 window; the swatch is its corner.
    EXPECT_EQ(seen.embedded.width, 1024);
    EXPECT_EQ(seen.embedded.height, 768);
    EXPECT_NEAR(seen.swatch.Width(), 16, 2);
    EXPECT_EQ(seen.embeddedAfterResize.width, 800);
    EXPECT_EQ(seen.embeddedAfterResize.height, 600);
    EXPECT_NEAR(seen.swatchAfterResize.Width(), 12.5, 2) << "the movie scaled with the game area";
    EXPECT_TRUE(seen.playingAfterPause) << "a paused movie does not end";
    EXPECT_FALSE(seen.pauseWindow) << "no pause window over a movie";
    EXPECT_TRUE(seen.titleAfterEscape) << log;
    EXPECT_GE(seen.secondsToStop, 0);
    // The movie went on from its pause with this much of it left: a loaded
    // machine takes seconds to hand the key over.
    EXPECT_LT(seen.secondsToStop, seen.secondsLeftAtPause)
        << "Escape ends the movie, before its own end would";
    EXPECT_EQ(log.find("ended itself"), std::string::npos) << log;
    EXPECT_NE(seen.musicAfter, "silent");
    EXPECT_NE(log.find("TFlashHost: playing assets/movies/epilogue.swf"), std::string::npos) << log;
}

// Left alone, the epilogue ends by its own "quit" and the title follows; a
// movie host that dies mid-movie ends the movie as well, and the game goes
// on.
TEST_F(GameMovies, TheEpilogueEndsByItsOwnQuitAndWhenTheHostDies)
{
    for (const bool kill : {false, true}) {
        SCOPED_TRACE(kill ? "host killed" : "own quit");
        if (kill) {
            FreshGame();
        }
        bool started = false, title = false;
        // The sample's own movie, as a player sees it: its pictures, lit
        // and many-coloured, and no marker.
        bool marker = false;
        int mostColours = 0;
        Clock::time_point shown, looked;
        RunEpilogue([&] {
            const auto surface = MainFlashSurface();
            if (!started) {
                if (!surface || !surface->GetHost() || !surface->GetHost()->IsStarted())
                    return false;
                started = true;
                shown = looked = Clock::now();
                if (kill && surface->GetHost()->GetHostProcess() > 0)
                    ::kill(pid_t(surface->GetHost()->GetHostProcess()), SIGKILL);
                return false;
            }
            if (!kill && Clock::now() - looked > std::chrono::milliseconds(500) && surface &&
                surface->IsStarted()) {
                looked = Clock::now();
                marker = marker || !Swatch().Empty();
                std::set<int> colours;
                m_display->Find(GameXWindow(), [&colours](int r, int g, int b) {
                    colours.insert(r << 16 | g << 8 | b);
                    return false;
                });
                mostColours = std::max(mostColours, int(colours.size()));
            }
            game::GameWindow* window = game::GameWindow::GetInstance();
            game::PuzzleLogicalSequence* sequence = window != nullptr ? window->GetSequence() : nullptr;
            title = sequence != nullptr && std::string(sequence->GetShownAreaName().c_str()) == "ui_menu";
            return title;
        });
        const double seconds = std::chrono::duration<double>(Clock::now() - shown).count();
        const std::string log = Log();
        EXPECT_TRUE(started) << log;
        EXPECT_TRUE(title) << log;
        if (!kill) {
            EXPECT_GE(seconds, 10.0) << "the movie played to its end";
            EXPECT_FALSE(marker) << "a marker in the players' movie";
            EXPECT_GE(mostColours, 1000) << "the epilogue's pictures never showed";
            EXPECT_NE(log.find("TFlashHost: the movie movies/epilogue.swf ended itself (quit)"),
                      std::string::npos)
                << log;
        } else {
            EXPECT_NE(log.find("the movie host has gone"), std::string::npos) << log;
        }
    }
}

// A movie host slow to come up (its player's page held back 30 s, as on a
// machine loaded with busy programs) still shows the epilogue: the game does
// not wait for it frame by frame, the game area is black meanwhile, and the
// movie is not given up.
TEST_F(GameMovies, TheEpiloguePlaysWhenTheHostIsSlowAndTheGameGoesOnMeanwhile)
{
    constexpr int kSlowSeconds = 30;
    setenv("VMR4_MOVIE_HOST_TEST_SLOW_MS", std::to_string(kSlowSeconds * 1000).c_str(), 1);
    WriteEpilogueWithMarker();
    struct
    {
        double longestFrame = 0, longestEndedAt = 0;
        bool sampled = false;
        movie_test::PrivateDisplay::Box litWhileWaiting;
        double secondsToPicture = -1;
    } seen;
    const Clock::time_point started = Clock::now();
    // When the game last handed over a frame that had the host, this case's
    // own looks at it done (grabbing the screen takes seconds on a loaded
    // machine): the game's frames are timed without them. None after a
    // frame without the host, so that only frames with it are timed.
    Clock::time_point last;
    const auto look = [&] {
        const auto surface = MainFlashSurface();
        if (!surface || !surface->GetHost()) {
            last = Clock::time_point();
            return false;
        }
        const Clock::time_point now = Clock::now();
        const double frame = std::chrono::duration<double>(now - last).count();
        if (last != Clock::time_point() && frame > seen.longestFrame) {
            seen.longestFrame = frame;
            seen.longestEndedAt = std::chrono::duration<double>(now - started).count();
        }
        if (!seen.sampled && surface->GetHost()->IsStarting() && now - started > std::chrono::seconds(6)) {
            seen.sampled = true;
            seen.litWhileWaiting =
                m_display->Find(GameXWindow(), [](int r, int g, int b) { return r + g + b > 48; });
        }
        const bool shown = surface->GetHost()->IsStarted() && !Swatch().Empty();
        last = Clock::now();
        if (shown)
            seen.secondsToPicture = std::chrono::duration<double>(now - started).count();
        return shown;
    };
    RunEpilogue(look, 300);
    const std::string log = Log();
    ASSERT_GE(seen.secondsToPicture, kSlowSeconds) << "the epilogue never showed\n" << log;
    std::printf("slow host: epilogue on screen after %.1f s, longest frame %.2f s, ended %.1f s in\n",
                seen.secondsToPicture, seen.longestFrame, seen.longestEndedAt);
    // A start that waits for the host holds one frame for the whole 30 s;
    // a busy machine's frames take a few seconds at most.
    EXPECT_LT(seen.longestFrame, 10.0) << "the game waited for the host";
    EXPECT_TRUE(seen.sampled);
    EXPECT_TRUE(seen.litWhileWaiting.Empty())
        << "the game area is black until the movie shows; lit " << seen.litWhileWaiting.left << ","
        << seen.litWhileWaiting.top << " to " << seen.litWhileWaiting.right << ","
        << seen.litWhileWaiting.bottom;
    EXPECT_NE(log.find("TFlashHost: playing assets/movies/epilogue.swf"), std::string::npos) << log;
}

// While a slow host comes up, Escape or a press on the black game area
// skips the epilogue as it would the movie: the title follows at once, and
// the substitute, which stands for a missing player, does not run.
TEST_F(GameMovies, EscapeOrAPressSkipsTheEpilogueWhileItsHostComesUp)
{
    CountSubstituteRuns();
    for (const bool press : {false, true}) {
        SCOPED_TRACE(press ? "a press" : "Escape");
        if (press) {
            FreshGame();
            CountSubstituteRuns();
        }
        constexpr int kHeldSeconds = 60;
        setenv("VMR4_MOVIE_HOST_TEST_SLOW_MS", std::to_string(kHeldSeconds * 1000).c_str(), 1);
        struct
        {
            bool waiting = false, title = false, shown = false;
            int substituteRuns = -1;
            double secondsToTitle = -1;
        } seen;
        Clock::time_point waitingSince, skipped;
        RunEpilogue(
            [&] {
                const auto surface = MainFlashSurface();
                ::Display* x = m_display->X();
                if (!seen.waiting) {
                    if (!surface || !surface->GetHost() || !surface->GetHost()->IsStarting() ||
                        FindEmbedded(x).window == 0)
                        return false;
                    seen.waiting = true;
                    waitingSince = Clock::now();
                    return false;
                }
                if (skipped == Clock::time_point()) {
                    // The host's view has had time to take the pointer and
                    // the keys.
                    if (Clock::now() - waitingSince < std::chrono::seconds(3))
                        return false;
                    const Embedded view = FindEmbedded(x);
                    Window child;
                    int wx = 0, wy = 0;
                    XTranslateCoordinates(x, GameXWindow(), DefaultRootWindow(x), view.x + view.width / 2,
                                          view.y + view.height / 2, &wx, &wy, &child);
                    XTestFakeMotionEvent(x, -1, wx, wy, CurrentTime);
                    if (press) {
                        XTestFakeButtonEvent(x, 1, True, CurrentTime);
                        XTestFakeButtonEvent(x, 1, False, CurrentTime);
                        XSync(x, False);
                    } else {
                        PressKey(x, XK_Escape);
                    }
                    skipped = Clock::now();
                    return false;
                }
                seen.shown = seen.shown || (surface && surface->GetHost() && surface->GetHost()->IsStarted());
                game::GameWindow* window = game::GameWindow::GetInstance();
                game::PuzzleLogicalSequence* sequence = window != nullptr ? window->GetSequence() : nullptr;
                seen.title =
                    sequence != nullptr && std::string(sequence->GetShownAreaName().c_str()) == "ui_menu";
                if (seen.title) {
                    seen.secondsToTitle = std::chrono::duration<double>(Clock::now() - skipped).count();
                    seen.substituteRuns = int(game::GetGameScript()->GetGlobalNumber("SubstituteRuns"));
                }
                return seen.title;
            },
            120);
        unsetenv("VMR4_MOVIE_HOST_TEST_SLOW_MS");
        const std::string log = Log();
        ASSERT_TRUE(seen.waiting) << log;
        ASSERT_TRUE(seen.title) << log;
        // The title screen's load takes seconds of its own, a few times
        // more on a loaded machine; a skip that did not end the wait would
        // bring the title only after the held host and its movie.
        EXPECT_LT(seen.secondsToTitle, kHeldSeconds) << "the skip ends the wait, before the host comes up";
        EXPECT_FALSE(seen.shown);
        EXPECT_EQ(seen.substituteRuns, 0) << log;
    }
}

// A movie made ready ahead of its start (as the act's tally and a movie
// screen's load do) is loaded by the host started ahead but held: nothing of
// it is embedded or shown, and it runs none of its frames (where its sound
// would start) while it waits past its own length; its start then shows the
// first picture of what was loaded, not the red movie written in its place
// meanwhile, and it plays from its beginning rather than ending at once.
TEST_F(GameMovies, AMovieLoadedAheadShowsNothingUntilItsStartWhichShowsItWithoutANewLoad)
{
    WriteEpilogueWithMarker();
    swf::MovieWriter red(6, 400, 300, 12);
    red.SetBackground({220, 30, 30});
    red.Place(red.DefineRectangle(400, 300, {220, 30, 30}), 1, 0, 0);
    red.ShowFrame();
    const std::string redMovie = red.Finish();
    struct
    {
        bool held = false, startAnswered = false, started = false, playingLater = false;
        int framesWithSomethingShown = 0;
        bool redShown = false;
        double secondsToPicture = -1;
    } seen;
    // The red movie's picture in the movie's view: red over most of it. Only
    // looked at once the view shows its picture: before its first paint the
    // view may still show the title screen under it, which has red curtains.
    auto RedInView = [&] {
        const unsigned long view = FindEmbedded(m_display->X()).window;
        if (view == 0)
            return false;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_display->X(), view, &attributes))
            return false;
        const auto red = m_display->Find(view, movie_test::PrivateDisplay::Red);
        return !red.Empty() && red.Width() * 2 >= attributes.width && red.Height() * 2 >= attributes.height;
    };
    std::unique_ptr<TFlashHost> host;
    int phase = 0;
    Clock::time_point mark;
    g_run.afterUpdate = [&](int frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(8));
        ::Display* x = m_display->X();
        const Clock::time_point now = Clock::now();
        bool done = false;
        switch (phase) {
        case 0:
            if (frame < 30)
                break;
            host = std::make_unique<TFlashHost>("movies/epilogue.swf");
            host->Prepare();
            mark = now;
            phase = 1;
            break;
        case 1:
            seen.held = TMovieHostReserve::IsMovieHeld();
            if (!seen.held) {
                done = now - mark > std::chrono::seconds(120);
                break;
            }
            std::ofstream(Assets() + "movies/epilogue.swf", std::ios::binary) << redMovie;
            mark = now;
            phase = 2;
            break;
        case 2:
            // Longer than the epilogue lasts from its first frame.
            if (FindEmbedded(x).window != 0 || !Swatch().Empty())
                ++seen.framesWithSomethingShown;
            if (now - mark < std::chrono::seconds(6))
                break;
            seen.startAnswered = host->Start(false, false, true);
            mark = now;
            phase = 3;
            break;
        case 3:
            if (!host->IsStarted() || Swatch().Empty()) {
                done = !host->IsPlaying() || now - mark > std::chrono::seconds(60);
                break;
            }
            seen.started = true;
            seen.secondsToPicture = std::chrono::duration<double>(now - mark).count();
            mark = now;
            phase = 4;
            break;
        default:
            seen.redShown = seen.redShown || RedInView();
            if (now - mark < std::chrono::seconds(2))
                break;
            seen.playingLater = host->IsPlaying();
            host->Stop();
            done = true;
            break;
        }
        if (done)
            TPlatform::Instance()->GetData()->framework.PostQuit(0);
    };
    EXPECT_EQ(RunInProcessOnHandTime(100000), 0);
    host.reset();
    const std::string log = Log();
    ASSERT_TRUE(seen.held) << "the movie was never loaded ahead\n" << log;
    EXPECT_EQ(seen.framesWithSomethingShown, 0) << "a movie loaded ahead shows nothing";
    EXPECT_TRUE(seen.startAnswered) << log;
    ASSERT_TRUE(seen.started) << "its start never showed it\n" << log;
    std::printf("movie loaded ahead: first picture %.2f s after its start\n", seen.secondsToPicture);
    EXPECT_FALSE(seen.redShown) << "the start loaded the file anew";
    EXPECT_TRUE(seen.playingLater) << "it played from its beginning\n" << log;
    EXPECT_NE(log.find("the movie host loads"), std::string::npos) << log;
    EXPECT_NE(log.find("starts on the movie host started ahead, which has loaded it ahead"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("ended itself"), std::string::npos) << log;
}

// A movie host that dies as it starts (as a broken install would) stands for
// no player: the epilogue's substitute runs, once, and the title follows.
TEST_F(GameMovies, WithADeadHostTheSubstituteRunsAndTheTitleFollows)
{
    movie_test::TempFolder folder;
    folder.Write("movie-host", "#!/bin/sh\nexit 1\n");
    chmod((folder.Path() + "/movie-host").c_str(), 0755);
    std::filesystem::create_directories(folder.Path() + "/ruffle");
    folder.Write("ruffle/ruffle.js", "");
    setenv("VMR4_MOVIE_HOST_DIR", (folder.Path() + "/").c_str(), 1);
    CountSubstituteRuns();
    int substituteRuns = -1;
    bool title = false;
    int hudOverTheMovie = 0;
    RunEpilogue(
        [&] {
            game::GameWindow* window = game::GameWindow::GetInstance();
            // The HUD has no place on the movie's screen, nor over its black.
            const auto movie = MainFlashSurface();
            const auto hud =
                window != nullptr
                    ? window->GetSurfaceContainer().GetSurfaceByType(game::ContainerSlot::kHud, true)
                    : nullptr;
            if (movie && movie->IsActive() && hud &&
                hud->GetVisibleStatus() != game::ElementVisibility::kHidden)
                ++hudOverTheMovie;
            game::PuzzleLogicalSequence* sequence = window != nullptr ? window->GetSequence() : nullptr;
            title = sequence != nullptr && std::string(sequence->GetShownAreaName().c_str()) == "ui_menu";
            if (title)
                substituteRuns = int(game::GetGameScript()->GetGlobalNumber("SubstituteRuns"));
            return title;
        },
        300);
    const std::string log = Log();
    EXPECT_TRUE(title) << log;
    EXPECT_EQ(substituteRuns, 1) << log;
    EXPECT_EQ(hudOverTheMovie, 0) << "frames with the HUD over the movie's screen";
    EXPECT_NE(log.find("cannot play: the movie host has gone"), std::string::npos) << log;
}

// The window script's movie functions play the same movie: started, its
// variables written and read back (the latest value winning), stopped with
// the screen cleared; a name that leaves its folder is refused.
TEST_F(GameMovies, AWindowScriptPlaysAMovieAndKeepsItsVariables)
{
    WriteEpilogueWithMarker();
    struct
    {
        bool refused = true, broken = true, started = false, playing = false, stopped = false, shown = false;
        std::string first, latest, unknown;
        bool moviePlayingFlag = false, flagAfterStop = true, cleared = false;
    } seen;
    int phase = 0;
    Clock::time_point mark;
    g_run.afterUpdate = [&](int frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(8));
        TWindowManager* manager = GetWindowManager();
        auto* script = manager != nullptr ? dynamic_cast<TWindowScript*>(manager->GetScript()) : nullptr;
        if (script == nullptr || frame < 30)
            return;
        bool done = false;
        switch (phase) {
        case 0:
            seen.refused = script->StartMovie("../movies/epilogue.swf", false, true);
            seen.broken = script->StartMovie("movies/broken.swf", false, true);
            seen.started = script->StartMovie("movies/epilogue.swf", false, true);
            seen.playing = script->IsMoviePlaying();
            seen.moviePlayingFlag = manager->IsMoviePlaying();
            script->SetMovieVariable("answer", "41");
            seen.first = script->GetMovieVariable("answer", "none").c_str();
            script->SetMovieVariable("answer", "42");
            seen.latest = script->GetMovieVariable("answer", "none").c_str();
            seen.unknown = script->GetMovieVariable("nothing", "none").c_str();
            mark = Clock::now();
            phase = 1;
            break;
        case 1:
            // The start does not wait for the player: it shows within the
            // start's limit.
            seen.shown = !Swatch().Empty();
            if (!seen.shown && Clock::now() - mark < std::chrono::seconds(60))
                break;
            script->StopMovie();
            seen.stopped = !script->IsMoviePlaying();
            seen.flagAfterStop = manager->IsMoviePlaying();
            mark = Clock::now();
            phase = 2;
            break;
        default:
            // The game draws the screen again where the movie was.
            seen.cleared = Swatch().Empty();
            done = seen.cleared || Clock::now() - mark > std::chrono::seconds(10);
            break;
        }
        if (done)
            TPlatform::Instance()->GetData()->framework.PostQuit(0);
    };
    // A file that no player could play.
    std::ofstream(Assets() + "movies/broken.swf", std::ios::binary) << "this is no movie at all";
    EXPECT_EQ(RunInProcessOnHandTime(100000), 0);
    const std::string log = Log();
    EXPECT_FALSE(seen.refused);
    EXPECT_FALSE(seen.broken);
    EXPECT_NE(log.find("TFlashHost: assets/movies/broken.swf cannot play"), std::string::npos) << log;
    EXPECT_NE(log.find("TFlashHost: the movie name ../movies/epilogue.swf leaves its folder; refused"),
              std::string::npos)
        << log;
    ASSERT_TRUE(seen.started) << log;
    EXPECT_TRUE(seen.playing);
    EXPECT_TRUE(seen.moviePlayingFlag);
    EXPECT_TRUE(seen.shown) << "the movie on the screen";
    EXPECT_EQ(seen.first, "41");
    EXPECT_EQ(seen.latest, "42");
    EXPECT_EQ(seen.unknown, "");
    EXPECT_TRUE(seen.stopped);
    EXPECT_FALSE(seen.flagAfterStop);
    EXPECT_TRUE(seen.cleared) << "the movie left the screen";
}

} // namespace
