#include "screensaver/ui/fake_movie_player.h"
#include "screensaver/ui/movie_player_factory.h"
#include "screensaver/ui/null_movie_player.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace saver {
namespace {

TEST(MoviePlayerFactory, OverrideDecidesBeforeTheSystem)
{
    struct Case
    {
        const char* override;
        bool real;
        PlayerBackend expected;
    };
    // The override is compared exactly, so "Present" counts as no override and the flag decides:
    // false gives kNone.
    const Case cases[] = {
        {"", false, PlayerBackend::kNone},        {"", true, PlayerBackend::kReal},
        {"present", false, PlayerBackend::kNull}, {"present", true, PlayerBackend::kNull},
        {"absent", true, PlayerBackend::kNone},   {"Present", false, PlayerBackend::kNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseBackend(c.override, c.real), c.expected) << c.override << " " << c.real;
}

TEST(MoviePlayerFactory, EachBackendMakesItsPlayer)
{
    EXPECT_EQ(FactoryFor(PlayerBackend::kNone)(), nullptr);
    std::unique_ptr<MoviePlayer> null = FactoryFor(PlayerBackend::kNull)();
    ASSERT_NE(null, nullptr);
    EXPECT_NE(dynamic_cast<NullMoviePlayer*>(null.get()), nullptr);
    // Whether this machine has a player is not known here; either answer passes as long as factory
    // and check agree.
    EXPECT_EQ(FactoryFor(PlayerBackend::kReal)() != nullptr, RealPlayerAvailable());
}

TEST(NullMoviePlayer, PlaysAnExistingFileOnly)
{
    NullMoviePlayer player;
    EXPECT_FALSE(player.Load("/nonexistent/movie.swf", ""));
    EXPECT_FALSE(player.IsPlaying());
    // Without a loaded path Play has nothing to start, so the player stays stopped.
    player.Play();
    EXPECT_FALSE(player.IsPlaying());

    const std::string path = ::testing::TempDir() + "null_player_movie.swf";
    // The unnamed stream closes at the end of this statement, so the file is on disk before Load
    // looks for it.
    std::ofstream(path) << "FWS";
    EXPECT_TRUE(player.Load(path, "a=1"));
    EXPECT_TRUE(player.IsPlaying());
    player.Stop();
    EXPECT_FALSE(player.IsPlaying());
    player.Play();
    EXPECT_TRUE(player.IsPlaying());
    std::remove(path.c_str());
}

TEST(FakeMoviePlayer, RecordsCallsAndRaisesWhatTheTestInjects)
{
    FakeMoviePlayer player;
    std::vector<std::string> commands;
    std::vector<MovieInput> inputs;
    player.OnCommand([&](const std::string& c, const std::string& a) { commands.push_back(c + "|" + a); });
    player.OnInput([&](const MovieInput& input) { inputs.push_back(input); });

    player.Load("m.swf", "x=1");
    player.SetScaleMode(ScaleMode::kExactFit);
    player.SetMenu(false);
    player.Place({}, {1, 2, 3, 4});
    player.SetVisible(false);
    player.SetFlashVars("a=b");
    player.InjectCommand("quit", "");
    MovieInput input;
    input.kind = MovieInput::Kind::kButtonDown;
    input.x = 7;
    player.InjectInput(input);

    // Injected commands and input leave no entry in the log, and Place logs its rectangle without
    // the window.
    const std::vector<std::string> expected = {"Load m.swf x=1", "SetScaleMode exactfit", "SetMenu 0",
                                               "Place 1 2 3 4",  "SetVisible 0",          "SetFlashVars a=b"};
    EXPECT_EQ(player.calls, expected);
    EXPECT_EQ(commands, std::vector<std::string>{"quit|"});
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].x, 7);
    player.MovieStops();
    EXPECT_FALSE(player.IsPlaying());
}

} // namespace
} // namespace saver
