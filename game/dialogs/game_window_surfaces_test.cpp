// The game window over real surfaces of the game: the movie that the core's
// close request stops through the window's link, the credits that the
// credits opener shows on the window's dialogue surface, and the chapter
// tally the flow asks for at an episode's end.
#include "game/dialogs/chapter_tally_content.h"
#include "game/dialogs/credits_content.h"
#include "game/dialogs/dialogs_test_support.h"
#include "game/dialogs/dialogue_contents_test_support.h"
#include "game/dialogs/game_window.h"
#include "game/dialogs/game_window_link.h"

#include "game/core/script_utilities.h"
#include "game/core/session.h"
#include "game/surfaces/dialogue_surface.h"
#include "game/surfaces/flash_surface_test_support.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/surface_factory.h"
#include "game/surfaces/surfaces_installer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::str;

using test::Movie;
using test::MovieSurface;

// Runs the window over surfaces that a real factory makes from the script files written in SetUp.
// Movie surfaces made through the registered type get the address of the fixture's one movie
// member, so a test reads plays, stops and finishes there, whichever window the surface belongs
// to.
class GameWindowSurfacesTest : public test::WindowTestOver<test::DialogueContentTest>
{
protected:
    void SetUp() override
    {
        WindowTestOver::SetUp();
        CreateSession();
        SetGameScriptForTests(m_script.get());
        AddFile("scripts/global_lo_script.lua",
                "return {{LogicalItems = {{item = 'ui_menu', states = {{state = 3500}}}, "
                "{item = 'scene', states = {{state = 3500}}}}}}");
        RegisterGameSurfaceTypes();
        // The creator captures the fixture and hands out the address of its member, so the
        // registration must not outlive the test; TearDown clears it.
        RegisterSurfaceType("movie_surface",
                            [this](const str& root) { return std::make_shared<MovieSurface>(root, &movie); });
        // The scene sequence starts on the menu and its zoom-in slot.
        for (const auto& [name, slot, type] :
             {std::tuple{"scene", 1, "basic_surface"}, std::tuple{"ui_menu", 1, "basic_surface"},
              std::tuple{"ui_empty_zoomin", 3, "basic_surface"}, std::tuple{"movie", 1, "movie_surface"}})
            AddFile(std::string(name) + "/surface_info.lua",
                    "SurfaceInfo = {ContainerSurfaceType = " + std::to_string(slot) +
                        ", Visible = true, Load = {SurfaceType = '" + type + "', SurfaceRoot = '" + name +
                        "/'}}");
        AddFile("movie/basic_surface.lua", "return {config = {flash_movie = 'movies/intro.swf'}}");
        AddFile("dialogue/surface_info.lua", test::kSampleDialogueSurfaceInfo);
        // Each root must match a folder whose surface_info.lua was added above; the dialogue's
        // comes from the shared sample.
        AddFile("scripts/surfaces.lua",
                "Surfaces = {{name = 'scene', root = 'scene/'}, "
                "{name = 'movie', root = 'movie/'}, {name = 'ui_menu', root = 'ui_menu/'}, "
                "{name = 'ui_empty_zoomin', root = 'ui_empty_zoomin/'}, "
                "{name = 'dialogue', root = 'dialogue/'}}");
        // Comes last, when the types, the surface descriptions and this list are all in place.
        CreateSurfaceFactory();
    }

    void TearDown() override
    {
        // The window goes first, while the factory and the surface types that its surfaces came
        // from still exist.
        m_manager->PopModalUntil("scripts/window/game_window.lua");
        m_manager->DestroyPendingWindows();
        DestroySurfaceFactory();
        ClearSurfaceTypes();
        SetGameScriptForTests(nullptr);
        WindowTestOver::TearDown();
    }

    // The game window over the named surfaces, the first one shown.
    GameWindow* Open(const std::string& surfaces)
    {
        // The argument is pasted into a Lua table as it stands, so the names carry their own
        // quotes: "'scene', 'dialogue'" becomes Surfaces = {'scene', 'dialogue'}.
        return Make(PushModal("scripts/window/game_window.lua"), new GameWindow(),
                    "{name = 'game', x = 0, y = 0, w = 1024, h = 768, surface_list = {Surfaces = {" +
                        surfaces + "}, ActiveSurface = 1}}");
    }

    Movie movie;
};

// Covers the three states a stop request can meet: no window, a main surface that is no movie, and
// a movie. The last is stopped twice to show that its finish is reported a single time.
TEST_F(GameWindowSurfacesTest, TheCloseRequestEndsTheMovieOfTheMainSurfaceOnly)
{
    GameWindowLink link;
    link.StopFlashMovie(); // no game window: nothing to stop

    Open("'scene', 'dialogue'");
    EXPECT_FALSE(link.IsFlashMainSurface());
    link.StopFlashMovie(); // another main surface: nothing to stop

    // The scene's window is popped and destroyed before the movie's opens, so the link can only
    // find the new one.
    m_manager->PopModalUntil("scripts/window/game_window.lua");
    m_manager->DestroyPendingWindows();
    Open("'movie', 'dialogue'");
    ASSERT_TRUE(link.IsFlashMainSurface());
    ASSERT_TRUE(movie.playing);
    link.StopFlashMovie();
    EXPECT_FALSE(movie.playing);
    EXPECT_EQ(movie.stops, 1);
    EXPECT_EQ(movie.finishes, 1) << "the movie's episode is over";
    link.StopFlashMovie();
    EXPECT_EQ(movie.finishes, 1) << "a second request finishes no second episode";
}

TEST_F(GameWindowSurfacesTest, TheCreditsOpenOnTheGameWindowsDialogueWithTheirClose)
{
    OpenCreditsDialogue(); // no window to show them in: only the log says so

    GameWindow* window = Open("'scene', 'dialogue'");
    SurfaceContainer& container = window->GetSurfaceContainer();
    const std::shared_ptr<DialogueSurface> dialogue = GetDialogueSurface(container);
    ASSERT_NE(dialogue, nullptr);
    // The dialogue surface is loaded with the window but is not on top until something is shown on
    // it.
    EXPECT_FALSE(IsDialogueOnTop());

    OpenCreditsDialogue();
    EXPECT_TRUE(IsDialogueOnTop());
    const auto credits = std::dynamic_pointer_cast<CreditsContent>(dialogue->GetCurrentContent());
    ASSERT_NE(credits, nullptr);
    EXPECT_EQ(credits->GetTitle(), "credits@dlt@title");
    EXPECT_TRUE(credits->ShowsCloseButton());
    // The numbers are left, top, right and bottom. The box is 480 by 360 and centred in the 1024
    // by 768 window: (1024 - 480) / 2 = 272 and (768 - 360) / 2 = 204.
    EXPECT_EQ(test::RectText(credits->GetBounds()), "272,204,752,564");
    // A count of one also shows that the earlier call, made without a window, played no opening
    // sound.
    EXPECT_EQ(Played("sounds/in.ogg"), 1);
}

TEST_F(GameWindowSurfacesTest, TheEpisodesTallyShowsOnTheGameWindowAndCallsTheFlowBackOnceItHasClosed)
{
    test::StoresScope stores;
    GameWindowLink link;
    std::vector<bool> calls; // the game state's mark at each call
    // Stores the pending mark as it stands at the moment of the call, so the vector tells both how
    // often the flow was called back and whether the mark was already cleared by then.
    const auto closed = [&] { calls.push_back(GetGameStateStore()->EpisodeTallyPending->Peek()); };
    link.ShowChapterTally(closed);
    EXPECT_EQ(calls, std::vector<bool>{false}) << "no window to show it in: the flow goes on at once";

    calls.clear();
    GameWindow* window = Open("'scene', 'dialogue'");
    const std::shared_ptr<DialogueSurface> dialogue = GetDialogueSurface(window->GetSurfaceContainer());
    // With a window open the callback is held back: the mark is set and no call is recorded until
    // the dialogue closes.
    link.ShowChapterTally(closed);
    const auto tally = std::dynamic_pointer_cast<ChapterTallyContent>(dialogue->GetCurrentContent());
    ASSERT_NE(tally, nullptr);
    EXPECT_TRUE(tally->EndsEpisode());
    EXPECT_TRUE(GetGameStateStore()->EpisodeTallyPending->Peek());
    EXPECT_TRUE(calls.empty());
    dialogue->Close();
    EXPECT_EQ(calls, std::vector<bool>{false}) << "the mark is cleared before the call";
    // A second close must not repeat the callback, or the flow would go on twice for one episode.
    dialogue->Close();
    EXPECT_EQ(calls.size(), 1u);

    calls.clear();
    // Opened directly, without the link and without a callback, the same content type must leave
    // the pending mark alone.
    OpenChapterTallyDialogue();
    const auto midEpisode = std::dynamic_pointer_cast<ChapterTallyContent>(dialogue->GetCurrentContent());
    ASSERT_NE(midEpisode, nullptr);
    EXPECT_FALSE(midEpisode->EndsEpisode());
    EXPECT_FALSE(GetGameStateStore()->EpisodeTallyPending->Peek()) << "it ends no episode";
}

} // namespace
} // namespace zandor_interactive
