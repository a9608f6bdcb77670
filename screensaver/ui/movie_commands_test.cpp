/*
 * Checks the commands of the run movie and of the settings movie, and the settings window's model,
 * layout and credit line. The tests send commands or clicks and compare what reached the fake
 * player, the values kept in memory and the recorded hooks. Run tests build a RunWorld; settings
 * tests build a SettingsModel from SettingsItems and usually clear the writes of its first opening
 * before they look at new ones.
 */
#include "screensaver/ui/movie_commands.h"

#include "screensaver/ui/fake_movie_player.h"
#include "screensaver/ui/settings_model.h"

#include <gtest/gtest.h>

namespace saver {
namespace {

// Everything a RunCommands needs, with its hooks recorded in lists. The commands member must stay
// last: it refers to the members above it, which have to be built before it. The hooks hold this
// object's address, so a RunWorld must not be copied or moved.
struct RunWorld
{
    FakeMoviePlayer player;
    MemoryValues memory;
    RunSettings settings;
    RunInput input{RunInput::Config{}};
    std::vector<std::string> opened;
    std::vector<std::string> logged;
    std::vector<bool> cursor;
    bool openWorks = true;
    RunCommands commands{player,
                         settings,
                         input,
                         memory.Values(),
                         "/cache/scrnsave.swf",
                         RunCommands::Hooks{
                             [this](const std::string& url) {
                                 // The address is noted even when the opening is set to fail, so a
                                 // test can tell a failed opening from a refused address.
                                 opened.push_back(url);
                                 return openWorks;
                             },
                             [](const std::string& path) { return path == "/cache/other.swf"; },
                             [this](bool visible) { cursor.push_back(visible); },
                             [this](const std::string& line) { logged.push_back(line); },
                         }};
};

TEST(RunCommands, ValuesAreStoredAndRepliedAsVariables)
{
    RunWorld world;
    // The second colon belongs to the value, as only the first one splits.
    EXPECT_EQ(world.commands.Handle("setvalue", "score:12:30"), RunCommands::Result::kNone);
    EXPECT_EQ(world.memory.vars["score"], "12:30");
    world.commands.Handle("getvalue", "score");
    EXPECT_EQ(world.player.flashVars, "score=12:30");
    // A name that was never stored still gets a reply, with nothing after the "=".
    world.commands.Handle("getvalue", "never");
    EXPECT_EQ(world.player.flashVars, "never=");
    // Without a colon the whole text is the value, kept under the empty name.
    world.commands.Handle("setvalue", "plain");
    EXPECT_EQ(world.memory.vars[""], "plain");
}

// A player that cannot set a running movie's variables hands the kept values
// over at the next load.
TEST(RunCommands, AReloadGivesTheMovieTheKeptValues)
{
    RunWorld world;
    world.commands.Handle("setvalue", "score:12:30");
    // The value holds a space, "&", "=" and a two-byte UTF-8 letter, so each must come out as
    // percent codes or the pairs would break apart.
    world.commands.Handle("setvalue", "who:a b&c=\xC3\xA9");
    world.commands.Handle("setvalue", "unnamed"); // the unnamed value is no variable
    world.commands.Handle("restart", "");
    EXPECT_EQ(world.player.flashVars, "score=12%3A30&who=a%20b%26c%3D%C3%A9");
    // A store without functions gives no variables instead of calling an empty function.
    EXPECT_EQ(StartVariables(SaverValues{}), "");
}

TEST(RunCommands, MovieAndScaleCommands)
{
    RunWorld world;
    world.settings.scaleMode = ScaleMode::kExactFit;
    world.commands.Handle("restart", "");
    // The load line ends in a space because no values are kept and the variables are empty. The
    // order matters too: the mode is set between loading and playing.
    EXPECT_EQ(world.player.calls, (std::vector<std::string>{"Stop", "Load /cache/scrnsave.swf ",
                                                            "SetScaleMode exactfit", "Play"}));
    world.player.calls.clear();
    // The world's fileExists knows only "/cache/other.swf". The empty call list shows that a
    // missing file does not even stop the current movie.
    world.commands.Handle("loadswf", "/cache/missing.swf");
    EXPECT_TRUE(world.player.calls.empty());
    world.commands.Handle("loadswf", "/cache/other.swf");
    EXPECT_EQ(world.player.path, "/cache/other.swf");

    world.player.calls.clear();
    // Mode names are matched by case, so "SHOWALL" changes nothing and the player is given the
    // exactfit set above once more.
    world.commands.Handle("scalemode", "SHOWALL");
    world.commands.Handle("scalemode", "noscale");
    world.commands.Handle("updatescale", "");
    EXPECT_EQ(world.player.calls, (std::vector<std::string>{"SetScaleMode exactfit", "SetScaleMode noscale",
                                                            "SetScaleMode noscale"}));
    // Command names are matched exactly: "Quit" is not "quit" and falls through as an unknown
    // command.
    world.commands.Handle("Quit", "");
    world.commands.Handle("nothing", "");
    EXPECT_EQ(world.commands.Handle("quit", ""), RunCommands::Result::kQuit);
}

TEST(RunCommands, QuitSettingsLastForTheRun)
{
    RunWorld world;
    world.commands.Handle("mousequit", "0");
    EXPECT_FALSE(world.input.MouseQuit());
    // Only "0" means off, so "yes" turns it on.
    world.commands.Handle("mousequit", "yes");
    EXPECT_TRUE(world.input.MouseQuit());
    // The cursor appears when the mouse no longer quits and is hidden when it does again.
    EXPECT_EQ(world.cursor, (std::vector<bool>{true, false}));
    world.commands.Handle("keybquit", "0");
    EXPECT_FALSE(world.input.KeybQuit());
    // These switches change the running input but are not written to the store.
    EXPECT_TRUE(world.memory.writes.empty());
}

TEST(RunCommands, NavigateQuitOpensOnlyWebAddresses)
{
    struct Case
    {
        const char* address;
        bool opens;
    };
    // The refused addresses fail for different reasons: another scheme or none, a space, an empty
    // host, and a line break that comes after a valid host, which shows that the whole text is
    // checked.
    const Case cases[] = {
        {"http://example.org/page?a=1", true},
        {"HTTPS://example.org", true},
        {"javascript:alert(1)", false},
        {"http://a b", false},
        {"file:///etc/passwd", false},
        {"http://", false},
        {"http:///path", false},
        {"example.org\" --x", false},
        {"https://ex.org/\n--flag", false},
    };
    for (const Case& c : cases) {
        // A new world for each case, so that the counts of opened addresses and log lines start at
        // zero.
        RunWorld world;
        const RunCommands::Result result = world.commands.Handle("navigatequit", c.address);
        EXPECT_EQ(result == RunCommands::Result::kQuit, c.opens) << c.address;
        EXPECT_EQ(world.opened.size(), c.opens ? 1u : 0u) << c.address;
        if (c.opens)
            EXPECT_EQ(world.opened[0], c.address);
        else
            EXPECT_EQ(world.logged.size(), 1u) << c.address;
    }
    // The address is valid here, but opening it fails, and the run must go on.
    RunWorld failing;
    failing.openWorks = false;
    EXPECT_EQ(failing.commands.Handle("navigatequit", "https://example.org"), RunCommands::Result::kNone);
}

// The block's defaults for the settings tests. The argument decides whether all five controls are
// shown or none; the default values are the same either way.
Items SettingsItems(bool all)
{
    Items items(43);
    items[item::kScaleMode] = "showall";
    items[item::kMouseQuit] = "1";
    items[item::kKeybQuit] = "0";
    // With this value the resolution box counts as unchecked, as the tests below show.
    items[item::kResWidth] = "65536";
    items[item::kMultimonitors] = "all";
    items[item::kSettingsHeight] = "300";
    items[item::kSettingsWidth] = "400";
    for (int flag : {item::kShowMouseQuit, item::kShowKeybQuit, item::kShowScaleMode, item::kShowMultimonitor,
                     item::kShowResolution})
        items[flag] = all ? "1" : "0";
    return items;
}

TEST(SettingsCommands, StoreValuesMoveControlsAndReply)
{
    struct Case
    {
        const char* command;
        const char* args;
        const char* stored; // "name=value", or "" for none
        const char* reply;  // the variables, or "" for none
    };
    // A value the command knows is stored without a reply. With another word the command becomes a
    // question, and the word names the variable of the answer: "mousequit" with "q" replies "q=1",
    // and so does "SHOWALL", which is no mode in this spelling. "navigatequit" neither stores nor
    // replies here.
    const Case cases[] = {
        {"mousequit", "0", "MouseQuit=0", ""},
        {"mousequit", "q", "", "q=1"},
        {"keybquit", "1", "KeybQuit=1", ""},
        {"multimonitor", "primary", "Multimonitors=primary", ""},
        {"multimonitor", "m", "", "m=all"},
        {"scalemode", "noscale", "ScaleMode=noscale", ""},
        {"scalemode", "SHOWALL", "", "SHOWALL=showall"},
        {"reschange", "800", "ResChange=800", ""},
        {"reschange", "r", "", "r=65536"},
        {"getsaversetting", "KeybQuit", "", "KeybQuit=0"},
        {"setvalue", "a:b", "var:a=b", ""},
        {"navigatequit", "https://example.org", "", ""},
    };
    for (const Case& c : cases) {
        MemoryValues memory;
        SettingsModel model(SettingsItems(true), memory.Values());
        model.Activate();
        // Activate has just stored the defaults; clearing them leaves only what the command itself
        // writes.
        memory.writes.clear();
        FakeMoviePlayer player;
        model.HandleCommand(player, c.command, c.args);
        SCOPED_TRACE(std::string(c.command) + " " + c.args);
        // An empty text means that no write is expected, which is an empty list and not a list
        // with one empty line.
        EXPECT_EQ(memory.writes,
                  c.stored[0] ? std::vector<std::string>{c.stored} : std::vector<std::string>{});
        EXPECT_EQ(player.flashVars, c.reply);
    }

    MemoryValues memory;
    SettingsModel model(SettingsItems(true), memory.Values());
    model.Activate();
    FakeMoviePlayer player;
    // The same model takes one command after another, to show that they move the controls as well
    // as the store: 800 checks the box and picks entry 1, and 65536 unchecks it and disables the
    // list.
    model.HandleCommand(player, "reschange", "800");
    EXPECT_TRUE(model.ResolutionChecked());
    EXPECT_EQ(model.ResolutionEntry(), 1);
    model.HandleCommand(player, "reschange", "65536");
    EXPECT_FALSE(model.ResolutionChecked());
    EXPECT_FALSE(model.ResolutionEnabled());
    model.HandleCommand(player, "scalemode", "exactfit");
    EXPECT_EQ(model.Scale(), ScaleMode::kExactFit);
    model.HandleCommand(player, "multimonitor", "primary");
    EXPECT_FALSE(model.Multimonitor());
    model.HandleCommand(player, "mousequit", "0");
    EXPECT_FALSE(model.MouseQuit());
}

TEST(SettingsModel, FirstOpeningStoresDefaultsOfShownControlsSecondReadsThem)
{
    MemoryValues memory;
    SettingsModel first(SettingsItems(true), memory.Values());
    first.Activate();
    // With nothing stored yet, the first opening writes one default for each of the five controls,
    // in this order.
    EXPECT_EQ(memory.writes, (std::vector<std::string>{"ResChange=65536", "Multimonitors=all",
                                                       "ScaleMode=showall", "MouseQuit=1", "KeybQuit=0"}));
    memory.writes.clear();
    // Changed behind the model's back, so the second opening can pass only if it reads the store:
    // the default would leave the box unchecked, while 1024 checks it with entry 0.
    memory.settings["ResChange"] = "1024";
    SettingsModel second(SettingsItems(true), memory.Values());
    second.Activate();
    EXPECT_TRUE(memory.writes.empty());
    EXPECT_TRUE(second.ResolutionChecked());
    EXPECT_EQ(second.ResolutionEntry(), 0);
    EXPECT_EQ(memory.settings["ResChange"], "1024");

    MemoryValues none;
    // Hidden controls store no defaults, even though the block has values for them.
    SettingsModel hidden(SettingsItems(false), none.Values());
    hidden.Activate();
    EXPECT_TRUE(none.writes.empty());
}

TEST(SettingsModel, ClicksStoreAtOnce)
{
    MemoryValues memory;
    SettingsModel model(SettingsItems(true), memory.Values());
    model.Activate();
    memory.writes.clear();
    // Eight actions give seven writes. Checking the box stores entry 0, 1024; choosing entry 1
    // stores 800; unchecking stores 65536; and choosing an entry while the box is unchecked stores
    // nothing.
    model.ClickResolution();
    model.ChooseResolution(1);
    model.ClickResolution();
    model.ChooseResolution(0);
    model.ClickMultimonitor();
    model.ClickMouseQuit();
    model.ClickKeybQuit();
    model.ChooseScale(ScaleMode::kNoScale);
    EXPECT_EQ(memory.writes, (std::vector<std::string>{"ResChange=1024", "ResChange=800", "ResChange=65536",
                                                       "Multimonitors=primary", "MouseQuit=0", "KeybQuit=1",
                                                       "ScaleMode=noscale"}));
}

TEST(SettingsLayout, PlacesAtTwoDensities)
{
    SettingsShown all{true, true, true, true, true};
    // At 96 dots per inch the first control starts 16 below the movie's height of 300. The
    // window's height of 540 is y, 160, plus 380, and its width is the movie's 400 plus 6.
    const SettingsLayout at96 = LayoutSettings(400, 300, all, 96);
    EXPECT_EQ(at96.multimonitorTop, 316);
    EXPECT_EQ(at96.resolutionTop, 340);
    EXPECT_EQ(at96.scaleModeTop, 388);
    EXPECT_EQ(at96.keyboardTop, 436);
    EXPECT_EQ(at96.mouseTop, 460);
    EXPECT_EQ(at96.y, 160);
    EXPECT_EQ(at96.height, 540);
    EXPECT_EQ(at96.width, 406);
    EXPECT_EQ(at96.closeLeft, 304);
    EXPECT_EQ(at96.closeTop, 476);

    // At 120 the distances grow by 1.25 while the movie keeps its 400x300: 16 becomes 20, so the
    // first control is at 320, and 380 becomes 475. The width, 406 times 1.25, is 507.5 and goes
    // to the even 508.
    const SettingsLayout at120 = LayoutSettings(400, 300, all, 120);
    EXPECT_EQ(at120.multimonitorTop, 320);
    EXPECT_EQ(at120.resolutionTop, 350);
    EXPECT_EQ(at120.mouseTop, 500);
    EXPECT_EQ(at120.y, 200);
    EXPECT_EQ(at120.height, 200 + 475);
    EXPECT_EQ(at120.width, 508);
    EXPECT_EQ(at120.movie, (MovieRect{0, 0, 400, 300}));

    // A movie only 200 wide is widened to 300, which makes the window 306 wide. A control that is
    // not shown has the top -1.
    const SettingsLayout empty = LayoutSettings(200, 300, SettingsShown{}, 96);
    EXPECT_EQ(empty.height, 16 + 380);
    EXPECT_EQ(empty.movie.width, 300);
    EXPECT_EQ(empty.width, 306);
    EXPECT_EQ(empty.mouseTop, -1);
    // Ties go to the even neighbour.
    EXPECT_EQ(RoundPixels(2.5), 2);
    // 3.5 goes up and 2.5 goes down, since both go to the even number; rounding halves up would
    // give 3 for the latter.
    EXPECT_EQ(RoundPixels(3.5), 4);
    // A density of 0 is laid out as 96 is: the height is again 16 + 380.
    EXPECT_EQ(LayoutSettings(400, 300, SettingsShown{}, 0).height, 396);
}

TEST(SettingsCredit, WordsAreSpacedAndPunctuationFollowsTheName)
{
    // An empty first part leaves no space before the name. The second part gets a space before a
    // word, but none before the punctuation marks tried here, and an empty one leaves no space at
    // the end.
    const struct
    {
        const char* before;
        const char* after;
        const char* line;
    } cases[] = {
        {"Made with", ".", "Made with Brimlet."},
        {"Made with", "", "Made with Brimlet"},
        {"Made with", "for you", "Made with Brimlet for you"},
        {"Made with", ", gladly", "Made with Brimlet, gladly"},
        {"", "!", "Brimlet!"},
        {"", "", "Brimlet"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CreditLine(c.before, c.after), c.line) << c.before << "|" << c.after;
}

} // namespace
} // namespace saver
