/*
 * Runs the settings loader, the input rules, the panel's geometry and the text helpers through
 * GoogleTest cases, without a window or a real store. The loader and input tables build fresh
 * objects for each row, so no row depends on another. The password tests instead drive a RunInput
 * through a sequence, where a step relies on the state left by the one before. SampleItems and
 * Config supply the common starting point.
 */
#include "screensaver/ui/run_model.h"

#include "host/window/event.h"
#include "host/window/keys.h"

#include <gtest/gtest.h>

namespace saver {
namespace {

namespace vk = host::window::VirtualKey;
using Result = RunInput::Result;

// Entries not set here stay empty, among them the character set, which then counts as 0. The
// vector's size has to exceed every item number assigned below.
Items SampleItems()
{
    Items items(43);
    items[item::kTitle] = "Sample";
    items[item::kScaleMode] = "showall";
    items[item::kLoopMovie] = "1";
    items[item::kMouseQuit] = "1";
    items[item::kKeybQuit] = "1";
    items[item::kEscapeQuits] = "1";
    items[item::kResWidth] = "65536";
    items[item::kResHeight] = "65536";
    items[item::kMultimonitors] = "all";
    items[item::kTransparentColor] = "-1";
    return items;
}

// Each row stores at most one value; the row with the empty name checks the block's defaults
// alone. "2", "no", "EXACTFIT" and "640" fall outside the accepted sets and must leave the block's
// choice standing.
TEST(RunSettings, StoredValuesReplaceDefaultsOnlyWhenAllowed)
{
    struct Case
    {
        const char* name;
        const char* stored;
        bool mouse, keyboard;
        ScaleMode scale;
        int width, height;
        bool all;
    };
    const Case cases[] = {
        {"", "", true, true, ScaleMode::kShowAll, 0, 0, true},
        {"MouseQuit", "0", false, true, ScaleMode::kShowAll, 0, 0, true},
        {"MouseQuit", "2", true, true, ScaleMode::kShowAll, 0, 0, true},
        {"KeybQuit", "0", true, false, ScaleMode::kShowAll, 0, 0, true},
        {"KeybQuit", "no", true, true, ScaleMode::kShowAll, 0, 0, true},
        {"ScaleMode", "exactfit", true, true, ScaleMode::kExactFit, 0, 0, true},
        {"ScaleMode", "EXACTFIT", true, true, ScaleMode::kShowAll, 0, 0, true},
        {"ResChange", "1024", true, true, ScaleMode::kShowAll, 1024, 768, true},
        {"ResChange", "800", true, true, ScaleMode::kShowAll, 800, 600, true},
        {"ResChange", "640", true, true, ScaleMode::kShowAll, 0, 0, true},
        {"Multimonitors", "primary", true, true, ScaleMode::kShowAll, 0, 0, false},
    };
    for (const Case& c : cases) {
        MemoryValues memory;
        if (c.name[0])
            memory.settings[c.name] = c.stored;
        const RunSettings settings = LoadRunSettings(SampleItems(), memory.Values());
        SCOPED_TRACE(std::string(c.name) + "=" + c.stored);
        EXPECT_EQ(settings.mouseQuit, c.mouse);
        EXPECT_EQ(settings.keybQuit, c.keyboard);
        EXPECT_EQ(settings.scaleMode, c.scale);
        EXPECT_EQ(settings.resWidth, c.width);
        EXPECT_EQ(settings.resHeight, c.height);
        EXPECT_EQ(settings.allMonitors, c.all);
        EXPECT_TRUE(settings.loopMovie);
        EXPECT_TRUE(memory.writes.empty());
    }
}

// The check accepts upper case only, so the tests that type "abc" pass only if RunInput converts
// the entry first. The display keeps its origin at 0,0.
RunInput::Config Config(bool mouse, bool keyboard, bool escape, bool locked)
{
    RunInput::Config config;
    config.mouseQuit = mouse;
    config.keybQuit = keyboard;
    config.escapeQuits = escape;
    config.locked = locked;
    config.check = [](const std::string& entry) { return entry == "ABC"; };
    config.displayWidth = 1024;
    config.displayHeight = 768;
    return config;
}

// The limit applies to each axis by itself: a move of 5,-5 is ignored although its diagonal is
// longer than 6, while 6 on one axis quits.
TEST(RunInput, MouseRulesWithoutPassword)
{
    struct Case
    {
        const char* what;
        bool mouseQuit;
        int dx, dy, button;
        bool wheel;
        Result expected;
    };
    const Case cases[] = {
        {"move 5", true, 5, -5, 0, false, Result::kNone},
        {"move 6 across", true, 6, 0, 0, false, Result::kQuit},
        {"move 6 down", true, 0, -6, 0, false, Result::kQuit},
        {"left", true, 0, 0, host::window::kButtonLeft, false, Result::kQuit},
        {"right", true, 0, 0, host::window::kButtonRight, false, Result::kQuit},
        {"middle", true, 0, 0, host::window::kButtonMiddle, false, Result::kQuit},
        {"side button", true, 0, 0, host::window::kButtonX1, false, Result::kNone},
        {"wheel", true, 0, 0, 0, true, Result::kQuit},
        {"move, mouse off", false, 60, 60, 0, false, Result::kNone},
        {"click, mouse off", false, 0, 0, host::window::kButtonRight, false, Result::kNone},
        {"wheel, mouse off", false, 0, 0, 0, true, Result::kNone},
    };
    for (const Case& c : cases) {
        RunInput input(Config(c.mouseQuit, true, true, false));
        input.Start(100, 200);
        // Rows for buttons and the wheel have no offset or have the mouse off, so this call
        // returns kNone and the later result replaces it. Button 0 stands for no button event.
        Result result = input.Motion(100 + c.dx, 200 + c.dy);
        if (c.button)
            result = input.ButtonDown(c.button);
        if (c.wheel)
            result = input.Wheel();
        EXPECT_EQ(result, c.expected) << c.what;
    }
}

// A release quits as a press does, except for Escape. With keyboard quitting off, Escape is the
// one key that can still quit, and only while escapeQuits is on.
TEST(RunInput, KeyboardRulesWithoutPassword)
{
    struct Case
    {
        const char* what;
        bool keybQuit, escapeQuits;
        int key;
        bool down;
        Result expected;
    };
    const Case cases[] = {
        {"a key", true, true, 'A', true, Result::kQuit},
        {"a key's release", true, true, 'A', false, Result::kQuit},
        {"Escape", true, true, vk::kEscape, true, Result::kQuit},
        {"Escape's release", true, true, vk::kEscape, false, Result::kNone},
        {"keys off: a key", false, true, 'A', true, Result::kNone},
        {"keys off: Alt", false, true, vk::kAlt, true, Result::kNone},
        {"keys off: Tab", false, true, vk::kTab, true, Result::kNone},
        {"keys off: system key", false, true, vk::kLeftSystem, true, Result::kNone},
        {"keys off: Escape quits", false, true, vk::kEscape, true, Result::kQuit},
        {"keys off: Escape off too", false, false, vk::kEscape, true, Result::kNone},
    };
    for (const Case& c : cases) {
        RunInput input(Config(true, c.keybQuit, c.escapeQuits, false));
        EXPECT_EQ(input.Key(c.key, c.down), c.expected) << c.what;
    }
}

TEST(RunInput, APasswordPanelGuardsTheEnd)
{
    RunInput input(Config(true, true, true, true));
    input.Start(0, 0);
    EXPECT_EQ(input.Motion(50, 50), Result::kNone);
    ASSERT_TRUE(input.PanelVisible());
    EXPECT_EQ(input.PanelRect(), (MovieRect{(1024 - 177) / 2, (768 - 113) / 2, 177, 113}));
    // While it shows, the mouse counts for nothing.
    EXPECT_EQ(input.ButtonDown(host::window::kButtonLeft), Result::kNone);

    // Checked as "ABD", this entry is refused: it is emptied and marked red until something is
    // typed.
    input.Text("abd");
    EXPECT_EQ(input.Entry(), "abd");
    EXPECT_EQ(input.Key(vk::kEnter, true), Result::kNone);
    EXPECT_TRUE(input.EntryRed());
    EXPECT_EQ(input.Entry(), "");
    input.Text("x");
    EXPECT_FALSE(input.EntryRed());
    // Escape empties a filled entry, then hides the panel.
    EXPECT_EQ(input.Key(vk::kEscape, true), Result::kNone);
    EXPECT_TRUE(input.PanelVisible());
    EXPECT_EQ(input.Key(vk::kEscape, true), Result::kNone);
    EXPECT_FALSE(input.PanelVisible());

    // The right entry, typed in lower case, ends it.
    EXPECT_EQ(input.Key('Q', true), Result::kNone);
    ASSERT_TRUE(input.PanelVisible());
    // The release clears m_wakingKey; without it the text that follows would be dropped. Backspace
    // then turns "abx" into "ab", and "c" completes the password.
    input.Key('Q', false);
    input.Text("abx");
    input.Key(vk::kBackspace, true);
    input.Text("c");
    EXPECT_EQ(input.Key(vk::kEnter, true), Result::kQuit);
}

TEST(RunInput, TheKeyThatShowsThePanelIsNotTyped)
{
    RunInput input(Config(true, true, true, true));
    // A letter: its character and its repeats while it is held go nowhere.
    EXPECT_EQ(input.Key('Q', true), Result::kNone);
    ASSERT_TRUE(input.PanelVisible());
    // Both are dropped because m_wakingKey still holds 'Q'.
    input.Text("q");
    input.Text("q");
    EXPECT_EQ(input.Entry(), "");
    input.Key('Q', false);
    input.Key('A', true);
    input.Text("a");
    EXPECT_EQ(input.Entry(), "a");

    // A key that types nothing: the next key's character is typed, even
    // while the first is still held.
    RunInput shifted(Config(true, true, true, true));
    shifted.Key(vk::kShift, true);
    ASSERT_TRUE(shifted.PanelVisible());
    // A new press clears m_wakingKey, so the missing release of Shift does not matter.
    shifted.Key('A', true);
    shifted.Text("A");
    EXPECT_EQ(shifted.Entry(), "A");

    // Shown by the mouse: the first key is the password's.
    RunInput moved(Config(true, true, true, true));
    // Start was not called, so the move is measured from 0,0. It leaves m_wakingKey at 0, and
    // nothing typed is held back.
    moved.Motion(50, 50);
    moved.Key('A', true);
    moved.Text("a");
    EXPECT_EQ(moved.Entry(), "a");
}

TEST(RunInput, APanelGrowsAroundItsCentre)
{
    RunInput input(Config(true, true, true, true));
    // A height of 90 is raised to 113, which puts the corner at 362,327; in the next case the
    // width is raised to 177 and the corner is 423,314.
    EXPECT_EQ(input.PanelRect(300, 90), (MovieRect{(1024 - 300) / 2, (768 - 113) / 2, 300, 113}));
    EXPECT_EQ(input.PanelRect(100, 140), (MovieRect{(1024 - 177) / 2, (768 - 140) / 2, 177, 140}));
}

TEST(RunInput, APeerRequestEndsAnUnlockedSaverAndAsksALockedOne)
{
    RunInput open(Config(true, true, true, false));
    EXPECT_EQ(open.PeerQuit(), Result::kQuit);

    RunInput locked(Config(true, true, true, true));
    EXPECT_EQ(locked.PeerQuit(), Result::kNone);
    EXPECT_TRUE(locked.PanelVisible());
    locked.Text("abc");
    // A second request must not reset the panel, or the entry would be lost.
    EXPECT_EQ(locked.PeerQuit(), Result::kNone);
    EXPECT_EQ(locked.Entry(), "abc");
    EXPECT_EQ(locked.Key(vk::kEnter, true), Result::kQuit);
}

TEST(RunInput, TheEntryTakesAtMost128Characters)
{
    RunInput input(Config(true, true, true, true));
    input.PeerQuit();
    input.Text(std::string(120, 'a'));
    // Eight of these characters fill the entry to 128; the rest, the two-byte character included,
    // is left out.
    input.Text(std::string(20, 'b') + "\xC3\xA9");
    EXPECT_EQ(CharacterCount(input.Entry()), 128u);
}

TEST(SaverText, CaptionsAreConvertedFromTheirCodePage)
{
    struct Case
    {
        const char* bytes;
        int charset;
        const char* utf8;
    };
    // Charset 99 has no code page of its own and gives the same result as 0. In the last row an
    // undefined byte becomes the replacement character and the "b" after it survives. The literals
    // are split there because "b" is a hex digit and would be read as part of the escape.
    const Case cases[] = {
        {"Caf\xE9", 0, "Caf\xC3\xA9"},
        {"\x8A\xEF", 238, "\xC5\xA0\xC4\x8F"},
        {"\xCF\xF0\xE8", 204, "\xD0\x9F\xD1\x80\xD0\xB8"},
        {"Caf\xE9", 99, "Caf\xC3\xA9"},
        {"a\x81"
         "b",
         0,
         "a\xEF\xBF\xBD"
         "b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CaptionToUtf8(c.bytes, c.charset), c.utf8) << c.charset;
    // The letters beyond ASCII need the C.UTF-8 locale; without it they would come back unchanged.
    EXPECT_EQ(UpperCase("abc\xC3\xA9\xC5\xA1"), "ABC\xC3\x89\xC5\xA0");
}

} // namespace
} // namespace saver

namespace saver {
namespace {

// Both sides have to shrink: 800 by 600 on 1280 by 600 does not count, because the height is
// equal. A size of 0 asks for no change.
TEST(RunSettings, TheDisplayModeChangesOnlyToASmallerOne)
{
    struct Case
    {
        int resWidth, resHeight, displayWidth, displayHeight;
        bool changes;
    };
    const Case cases[] = {
        {1024, 768, 800, 600, false}, {1024, 768, 1280, 1024, true}, {1024, 768, 1024, 768, false},
        {800, 600, 1280, 600, false}, {0, 0, 1280, 1024, false},     {800, 600, 1920, 1080, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShouldChangeMode(c.resWidth, c.resHeight, c.displayWidth, c.displayHeight), c.changes)
            << c.resWidth << " on " << c.displayWidth << "x" << c.displayHeight;
}

} // namespace
} // namespace saver
