// The movie surface over a movie host that the test plays by hand: the
// volume handed to the movie, the ways a movie ends, pause and resume, the
// substitute without a player, and the music around it.
#include "game/surfaces/flash_surface.h"

#include "game/surfaces/flash_surface_test_support.h"
#include "game/surfaces/frame_surfaces_test_support.h"
#include "game/surfaces/surface_factory.h"

#include "game/core/extended_sound_manager.h"
#include "game/core/session.h"

#include "core/assets/flash_host.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::str;
using QL50::TPoint;

using test::Movie;
using test::MovieSurface;

class FlashSurfaceTest : public test::FrameSurfaceTest
{
protected:
    void SetUp() override
    {
        test::FrameSurfaceTest::SetUp();
        CreateSession();
        AddFile("dev/movie/basic_surface.lua", "return {config = {flash_movie = 'movies/intro.swf', "
                                               "flash_substitute = 'Substituted = (Substituted or 0) + 1'}}");
        Sound().SetMusicPackage("menu");
    }

    static ExtendedSoundManager& Sound() { return *GetExtendedSoundManager(); }

    std::shared_ptr<MovieSurface> Make()
    {
        auto surface = std::make_shared<MovieSurface>("dev/movie/", &movie);
        surface->SetName("movie");
        LoadOrFail(*surface);
        return surface;
    }

    // Loaded and activated: the movie starts.
    std::shared_ptr<MovieSurface> Started()
    {
        auto surface = Make();
        surface->Activate();
        return surface;
    }

    std::vector<std::string> Writes()
    {
        std::vector<std::string> taken;
        taken.swap(movie.writes);
        return taken;
    }

    Movie movie;
};

// The movie of a screen the story goes to is known before the screen is made
// (the act's tally loads it ahead): a movie screen names its own; any other
// screen, an unlisted name or a game without its factory, none.
TEST_F(FlashSurfaceTest, TheMovieOfAScreenIsFoundBeforeTheScreenIsMade)
{
    AddFile("scripts/surfaces.lua",
            "Surfaces = {{name = 'movie', root = 'dev/movie/'}, {name = 'still', root = 'dev/still/'}}");
    AddFile("dev/movie/surface_info.lua", "SurfaceInfo = {ContainerSurfaceType = 1, Load = {SurfaceType = "
                                          "'flash_surface', SurfaceRoot = 'dev/movie/'}}");
    AddFile("dev/still/surface_info.lua", "SurfaceInfo = {ContainerSurfaceType = 1, Load = {SurfaceType = "
                                          "'visual_item_surface', SurfaceRoot = 'dev/still/'}}");
    AddFile("dev/still/basic_surface.lua", "return {config = {flash_movie = 'movies/not_played_here.swf'}}");
    EXPECT_STREQ(FlashSurface::FindMovieOf("movie").c_str(), "") << "no factory";
    CreateSurfaceFactory();
    const struct
    {
        const char* surface;
        const char* movie;
    } cases[] = {{"movie", "movies/intro.swf"}, {"still", ""}, {"unlisted", ""}, {"", ""}};
    for (const auto& c : cases)
        EXPECT_STREQ(FlashSurface::FindMovieOf(c.surface).c_str(), c.movie) << c.surface;
    DestroySurfaceFactory();
}

TEST_F(FlashSurfaceTest, TheMovieStartsSilencingTheMusicAndEndsRestoringIt)
{
    auto surface = Started();
    EXPECT_TRUE(surface->IsOfKind(13));
    EXPECT_TRUE(surface->IsOfKind(1));
    EXPECT_EQ(movie.name, "movies/intro.swf");
    EXPECT_EQ(movie.starts, std::vector<std::string>{"001"});
    EXPECT_TRUE(surface->IsStarted());
    EXPECT_EQ(std::string(Sound().GetCurrentMusicPackage().c_str()), "silent");
    EXPECT_EQ(LuaString("Substituted"), "nil") << "a movie that plays needs no substitute";

    surface->Update();
    EXPECT_EQ(movie.finishes, 0) << "running";
    movie.playing = false; // the movie ends by itself
    surface->Update();
    EXPECT_EQ(movie.finishes, 1);
    EXPECT_EQ(std::string(Sound().GetCurrentMusicPackage().c_str()), "menu");
    EXPECT_FALSE(surface->IsStarted());
    surface->Update();
    EXPECT_EQ(movie.finishes, 1);
}

TEST_F(FlashSurfaceTest, TheVolumeGoesToTheMovieOnceUnlessTheGameIsMuted)
{
    Sound().SetSoundsMuted(true);
    auto surface = Started();
    surface->Update();
    surface->Update();
    EXPECT_EQ(Writes(), (std::vector<std::string>{"flash_volume=0", "flash_volume=0", "flash_volume=0"}))
        << "muted: on every frame the movie runs";
    Sound().SetSoundsMuted(false);
    surface->Update();
    surface->Update();
    EXPECT_EQ(Writes(), std::vector<std::string>{"flash_volume=85"}) << "0.85 of the action sounds, once";
}

TEST_F(FlashSurfaceTest, EscapeOrAnyPressEndsTheMovie)
{
    struct Case
    {
        const char* name;
        void (*act)(FlashSurface&);
        int finishes;
    };
    const Case cases[] = {
        {"Escape",
         [](FlashSurface& s) {
             bool handled = false;
             s.OnKeyDown(27, 0, handled);
         },
         1},
        {"another key",
         [](FlashSurface& s) {
             bool handled = false;
             s.OnKeyDown(32, 0, handled);
         },
         0},
        {"a press",
         [](FlashSurface& s) {
             bool handled = false;
             s.OnMouseDown(TPoint(10, 10), handled);
         },
         1},
        {"a press taken before",
         [](FlashSurface& s) {
             bool handled = true;
             s.OnMouseDown(TPoint(10, 10), handled);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        movie = Movie();
        Sound().SetMusicPackage("menu");
        auto surface = Started();
        c.act(*surface);
        surface->Update();
        surface->Update();
        EXPECT_EQ(movie.finishes, c.finishes) << "and the next frames finish nothing more";
        EXPECT_EQ(movie.stops > 0, c.finishes > 0);
        EXPECT_EQ(std::string(Sound().GetCurrentMusicPackage().c_str()), c.finishes > 0 ? "menu" : "silent");
    }
}

TEST_F(FlashSurfaceTest, APausedMovieIsNotFinished)
{
    auto surface = Started();
    Writes();
    FireSimple(GetSession()->PauseEvent);
    EXPECT_EQ(Writes(), std::vector<std::string>{"flash_is_paused=1"});
    movie.playing = false; // the paused movie reports no playing
    surface->Update();
    surface->Update();
    EXPECT_EQ(movie.finishes, 0);
    FireSimple(GetSession()->ResumeEvent);
    EXPECT_EQ(Writes(), std::vector<std::string>{"flash_is_paused=0"});
    surface->Update();
    EXPECT_EQ(movie.finishes, 1);

    // Without a playing movie, a pause writes nothing; a resume always does.
    FireSimple(GetSession()->PauseEvent);
    FireSimple(GetSession()->ResumeEvent);
    EXPECT_EQ(Writes(), std::vector<std::string>{"flash_is_paused=0"});
}

TEST_F(FlashSurfaceTest, WithoutAPlayerTheSubstituteRunsAndTheEpisodeFinishesOnce)
{
    struct Case
    {
        const char* name;
        bool pressFirst;
    };
    for (const Case& c :
         {Case{"the next frame finishes it", false}, Case{"a press finishes it first", true}}) {
        SCOPED_TRACE(c.name);
        movie = Movie();
        movie.player = false;
        ASSERT_TRUE(Lua("Substituted = nil"));
        auto surface = Started();
        EXPECT_EQ(LuaString("Substituted"), "1");
        EXPECT_TRUE(Writes().empty()) << "no volume for a movie that does not play";
        if (c.pressFirst) {
            bool handled = false;
            surface->OnMouseDown(TPoint(1, 1), handled);
        }
        for (int frame = 0; frame < 3; ++frame)
            surface->Update();
        EXPECT_EQ(movie.finishes, 1);
        surface->StopMovie();
        EXPECT_EQ(movie.finishes, 1) << "a second stop does nothing";
        EXPECT_EQ(std::string(Sound().GetCurrentMusicPackage().c_str()), "menu")
            << "the music was never silenced, so it is left alone";
    }
}

// The player's start is slow: the screen's load starts it ahead, the game
// goes on while it comes up, and one that never shows the movie (a dead host,
// nothing in time) counts as none: the substitute runs once and the episode
// finishes once.
TEST_F(FlashSurfaceTest, TheHostIsPreparedAtLoadAndOneThatNeverShowsTheMovieRunsTheSubstitute)
{
    auto surface = Make();
    EXPECT_EQ(movie.prepares, 1) << "prepared as the screen loads, before its turn";
    ASSERT_TRUE(Lua("Substituted = nil"));
    surface->Activate();
    for (int frame = 0; frame < 3; ++frame)
        surface->Update();
    EXPECT_EQ(movie.finishes, 0) << "awaiting the first picture";
    EXPECT_EQ(LuaString("Substituted"), "nil");
    movie.playing = false;
    movie.failed = true;
    surface->Update();
    surface->Update();
    EXPECT_EQ(LuaString("Substituted"), "1");
    EXPECT_EQ(movie.finishes, 1);
    EXPECT_EQ(std::string(Sound().GetCurrentMusicPackage().c_str()), "menu") << "the music back";
}

// The title loads the screen the story goes on at ahead of Play: a movie
// screen loaded there starts no host ahead (the player may never press
// Play), and starts its movie when its turn comes all the same.
TEST_F(FlashSurfaceTest, AMovieScreenLoadedOnTheTitleStartsNoHostAhead)
{
    struct Title : GameWindowInterface
    {
        bool IsMainMenuMainSurface() const override { return true; }
    } title;
    SetGameWindowInterface(&title);
    auto surface = Make();
    SetGameWindowInterface(nullptr);
    EXPECT_EQ(movie.prepares, 0);
    surface->Activate();
    EXPECT_EQ(movie.starts.size(), 1u);
}

// Where the player's files are missing a message box names them, and the
// epilogue waits until the player has closed it; without the files' names
// (a headless run) nothing is shown and the episode goes on at once.
TEST_F(FlashSurfaceTest, AMissingPlayerIsToldInAMessageBoxThatTheEpisodeWaitsFor)
{
    struct Boxes : GameWindowInterface
    {
        bool ShowMessageBox(const str& caption, const str& text) override
        {
            shown.push_back(std::string(caption.c_str()) + ": " + text.c_str());
            return true;
        }
        bool IsDialogueOnTop() const override { return open; }
        std::vector<std::string> shown;
        bool open = true;
    } boxes;
    SetGameWindowInterface(&boxes);
    for (const bool missing : {true, false}) {
        SCOPED_TRACE(missing ? "files missing" : "nothing named");
        movie = Movie();
        movie.player = false;
        movie.missing = missing ? "/game/movie-host" : "";
        boxes.shown.clear();
        boxes.open = true;
        auto surface = Started();
        surface->Update();
        if (missing) {
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0], "flash@dlc@no_player_caption: flash@dlc@no_player")
                << "the texts by their labels, without a string table";
            EXPECT_EQ(movie.finishes, 0) << "the box is still open";
            boxes.open = false;
            // The surface is back on top as the box goes: no second start.
            surface->Activate();
            surface->Update();
            EXPECT_EQ(movie.starts.size(), 1u);
            EXPECT_EQ(boxes.shown.size(), 1u);
        } else {
            EXPECT_TRUE(boxes.shown.empty());
        }
        EXPECT_EQ(movie.finishes, 1);
    }
    SetGameWindowInterface(nullptr);
}

TEST_F(FlashSurfaceTest, AConfigurationWithoutAMovieEndsTheGame)
{
    AddFile("dev/movie/basic_surface.lua", "return {config = {flash_substitute = 'x = 1'}}");
    auto surface = std::make_shared<MovieSurface>("dev/movie/", &movie);
    EXPECT_EQ(test::FatalMessageOf([&] { surface->Load(); }),
              "Please specify path where flash is located by 'flash_movie' in config.lua");
}

TEST_F(FlashSurfaceTest, TheSurfaceStopsListeningToTheSessionWhileItExists)
{
    const size_t pauses = GetSession()->PauseEvent.size();
    const size_t resumes = GetSession()->ResumeEvent.size();
    {
        auto surface = Started();
        EXPECT_GT(GetSession()->PauseEvent.size(), pauses);
    }
    EXPECT_EQ(GetSession()->PauseEvent.size(), pauses);
    EXPECT_EQ(GetSession()->ResumeEvent.size(), resumes);

    // A surface that outlives the session leaves it alone.
    auto surface = Started();
    TearDownSession();
    DestroySession();
    surface.reset();
}

} // namespace
} // namespace zandor_interactive
