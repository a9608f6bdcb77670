/*
 * Builds a small jewel board for tests out of Lua text, a recording scene logic and a fixed random
 * seed. The fixtures build on each other: a bare loaded board, then one whose jewels are laid by
 * letters, then additions for the lost board and for the board's course. Files, sounds and fakes
 * must be in place before a board is made, because loading reads them. Tests act through mouse
 * events, direct calls and passing time, then read the log, the queued lines and the grid. The
 * hooks set globally are taken back in TearDown, so one test doesn't leak into the next.
 */
#pragma once

// The jewel board's test fixtures: a small board built from its own items and
// level, the board whose jewels a test lays down, and the lost board.
#include "game/hud/hud_board_face.h"
#include "game/jewel_board/board_cascade.h"
#include "game/jewel_board/board_cells.h"
#include "game/jewel_board/board_course.h"
#include "game/jewel_board/board_dialogs.h"
#include "game/jewel_board/board_frame.h"
#include "game/jewel_board/board_powers.h"
#include "game/jewel_board/board_swaps.h"
#include "game/jewel_board/board_tips.h"
#include "game/jewel_board/jb_surface_test_support.h"
#include "game/jewel_board/jewel_board_installer.h"

#include "game/surfaces/border_surface.h"
#include "game/surfaces/dialogue_surface.h"
#include "game/surfaces/playing_surface_test_support.h"
#include "game/surfaces/zd_text_graphic.h"

#include "core/platform/format.h"
#include "core/platform/platform_event.h"
#include "core/script/sprite.h"
#include "game/animation/ready_made_animations.h"
#include "game/core/basic_sequencer.h"
#include "game/core/events.h"
#include "game/core/fatal_test_support.h"
#include "game/core/game_start.h"
#include "game/core/lua_functions.h"
#include "game/core/sequencer.h"
#include "game/core/session.h"
#include "game/dialogs/dialogue_content.h"
#include "game/dialogs/dialogue_contents_test_support.h"
#include "game/dialogs/question_contents.h"
#include "game/scene_logic/scene_hud.h"
#include "game/surfaces/image.h"
#include "game/surfaces/transition_base.h"

#include "core/platform/mersenne_twister.h"
#include "core/script/script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zandor_interactive {
namespace board_test {

using Strings = std::vector<std::string>;

// A plus of five playable cells over a 3 x 3 grid of tiles 52 pixels apart,
// the top-left tile's centre at (460, 278).
constexpr const char* kItems = R"lua(
local items = {}
for r = 1, 3 do for c = 1, 3 do
  items[#items + 1] = {name = "jb_pr_blr" .. r .. "s" .. c,
                       image = {image = "tile.png", x = 434 + 52 * (c - 1), y = 252 + 52 * (r - 1)}}
end end
for _, name in ipairs({"jb_pr_policko", "jb_pr_goldtile", "jb_ef_overshade", "jb_ef_bonus1", "jb_ef_bonus2",
                       "jb_ef_bonus3", "jb_ef_preselect", "BlockScoreGained"}) do
  items[#items + 1] = {name = name, image = {image = "tile.png", x = 0, y = 0}}
end
return {surface_items = {Textures = {{image = "tile.png", width = 52, height = 52}}, Items = items}}
)lua";

// The non-zero entries form the plus, and the corners stay out of play. The order of the weights
// gives the kinds their indices, so red, gren and blue are 0, 1 and 2.
constexpr const char* kLevel = R"lua(surface = {
  configuration_table = {visit1 = {
    board_definition = {{0, 2, 0}, {2, 12, 2}, {0, 22, 0}},
    weights_table = {{jewel_name = "red"}, {jewel_name = "gren"}, {jewel_name = "blue"}},
    obscurers_table = {{jewel_id = 0, jewel_name = "ice"}, {jewel_id = 1, jewel_name = "rock"}},
    board_time = 180000,
  }},
  jewel_table_animations = {},
})lua";

// Each cue has a file of its own, so the file played tells which cue the board asked for.
// JBSpecialsTest searches this text for jb_timesup to add its sounds.
constexpr const char* kBoardSounds = R"(
return {
  music_lists = {},
  action_sounds = { dialog_in = { "sounds/in.ogg" }, puzzle_done = { "sounds/puzzle_done.ogg" },
                    button_click3 = { "sounds/click3.ogg" }, jb_fall = { "sounds/fall.ogg" },
                    jb_gemclick = { "sounds/gem.ogg" }, jb_mismatch = { "sounds/mismatch.ogg" },
                    jb_iceclick = { "sounds/ice.ogg" }, jb_rockclick = { "sounds/rock.ogg" },
                    jb_cloudclick = { "sounds/cloud.ogg" }, jb_hint = { "sounds/hint.ogg" },
                    jb_zeroswaps = { "sounds/zero.ogg" }, jb_jwin = { "sounds/jwin.ogg" },
                    jb_match = { "sounds/match.ogg" }, jb_matchmore = { "sounds/matchmore.ogg" },
                    jb_icemelt = { "sounds/icemelt.ogg" }, jb_unburry = { "sounds/unburry.ogg" },
                    jb_startfall = { "sounds/startfall.ogg" }, jb_win = { "sounds/win.ogg" },
                    jb_timesup = { "sounds/timesup.ogg" } },
}
)";

// The name "red" gives one set, jewel_red, drawn from red.png. At 48 pixels a jewel is a little
// smaller than its 52 pixel tile.
inline std::string KindItems(const std::string& name)
{
    return "return {Textures = {{image = '" + name +
           ".png', width = 48, height = 48}}, Items = {{name = 'jewel_" + name + "', image = {image = '" +
           name + ".png'}}}}";
}

// Queued calls and particles, as the scene would run them.
class RecordingLogic : public test::FakeSceneLogic
{
public:
    using FakeSceneLogic::FakeSceneLogic;
    // Nothing runs; the call is only written down. Code "Step()" with a delay of 200 on surface jb
    // and option 0 becomes "Step() @200 on jb 0". The queue's name is left out of the line.
    void QueueDelayedLuaCall(const QL50::str& code, int delay, const QL50::str& surface, int option,
                             const QL50::str&) override
    {
        queued.push_back(std::string(code.c_str()) + " @" + std::to_string(delay) + " on " + surface.c_str() +
                         " " + std::to_string(option));
    }
    // An item whose state was never set reads as -1, which keeps it apart from one set to 0.
    int GetItemState(const QL50::str& name, bool) const override
    {
        const auto found = states.find(name.c_str());
        return found != states.end() ? found->second : -1;
    }
    // The state goes both to the map that GetItemState reads and to the queue, so a change keeps
    // its place among the queued calls.
    void SetItemState(const QL50::str& name, int state) override
    {
        states[name.c_str()] = state;
        queued.push_back(std::string("state ") + name.c_str() + " " + std::to_string(state));
    }
    Strings queued;
};

class JBSurfaceTest : public test::PlayingSurfaceTest
{
protected:
    void SetUp() override
    {
        test::PlayingSurfaceTest::SetUp();
        test::ThrowOnFatalErrors();
        auto logic = std::make_unique<RecordingLogic>(&log);
        // The pointer is taken before the logic is handed over; tests read the recorder through it
        // but don't own it.
        m_recording = logic.get();
        InstallFake(&SetSceneLogicInterface, std::move(logic));
        SetGameScriptForTests(m_script.get());
        // Every surface's items come from its root, as in the sample.
        RegisterGameGlobals();
        for (const char* file : {"scripts/kit.lua", "scripts/surfaces/visual_item_surface.lua",
                                 "gui/border/visual_item_surface.lua", "gui/dialogue/visual_item_surface.lua",
                                 "gui/dialogue/images/palette.png", "gui/border/images/palette.png"})
            AddFile(file, test::ContentFile(file));
        AddFile("jb/visual_item_surface.lua", kItems);
        DestroyExtendedSoundManager();
        MakeManager(kBoardSounds);
        AddFile("scripts/surfaces/jewelboard_surface.lua", kLevel);
        // Red, gren and blue are the level's jewels; ice and rock are named by its obscurers
        // table.
        for (const char* kind : {"red", "gren", "blue", "ice", "rock"})
            AddFile(std::string("icons/jewels/jewels_") + kind + "/items.lua", KindItems(kind));
        // Stands in for the particle effect: position and name are noted in a table, which
        // Particles reads and empties.
        m_script->DoLuaString("particles = {} function SpawnParticles(x, y, n, s, a, b) "
                              "particles[#particles + 1] = string.format('%d,%d %s', x, y, s) end");
        // With a constant seed, whatever the board draws at random comes out the same in each run.
        SetBoardSeedSourceForTests([] { return 7u; });
    }

    void TearDown() override
    {
        // The hooks go while the script still lives: m_script is a member, destroyed only after
        // TearDown, so nothing global is left pointing at it. The base is torn down last, the
        // reverse of SetUp.
        SetBoardSeedSourceForTests(nullptr);
        SetBoardContainersForTests(nullptr, nullptr);
        SetUpgradesWindowMaker({});
        UnregisterGameGlobals();
        WithdrawBoardLuaFunctions();
        SetGameScriptForTests(nullptr);
        test::EndOnFatalErrors();
        test::PlayingSurfaceTest::TearDown();
    }

    std::shared_ptr<JBSurface> Board(const char* name = "jb")
    {
        auto board = std::make_shared<JBSurface>("jb/");
        // The name is set before Load because the item sets carry it: a board named "jb" goes with
        // sets such as jb_pr_blr1s1.
        board->SetName(name);
        board->SetRect(QL50::TRect(0, 0, 1024, 768));
        board->Load();
        board->ResetStart();
        return board;
    }

    Strings Particles()
    {
        Strings out;
        // The table is joined into one string to bring it out of Lua and then emptied, so each
        // call gives only the particles since the last one.
        m_script->DoLuaString("seen = table.concat(particles, ';') particles = {}");
        const std::string all = m_script->GetGlobalString("seen").c_str();
        size_t start = 0;
        // With no particles the string is empty and the loop is skipped, giving an empty list
        // rather than one blank entry. When no further ';' is found, the rest is the last entry.
        while (start < all.size()) {
            const size_t end = all.find(';', start);
            out.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return out;
    }

    // The sample dialogue with its border in the window's dialogue slot,
    // where the board's dialogs open.
    std::shared_ptr<DialogueSurface> Dialogue()
    {
        for (const char* name : {"jewel_exit", "jewel_skip"}) {
            const std::string root = std::string("dialog/kinds/") + name + "/";
            AddFile(root + "visual_item_content.lua",
                    test::FixtureFile(std::string("dialogs/") + name + "/visual_item_content.lua"));
            // The contents have layouts of their own but borrow the border's palette as their
            // image.
            AddFile(root + "images/palette.png", test::ContentFile("gui/border/images/palette.png"));
        }
        AddFile("scripts/dialogue_contents/visual_item_content.lua",
                test::ContentFile("scripts/dialogue_contents/visual_item_content.lua"));
        auto dialogue = std::make_shared<DialogueSurface>("gui/dialogue/");
        dialogue->SetName("dialogue");
        dialogue->SetRect(QL50::TRect(312, 234, 712, 534));
        auto border = std::make_shared<BorderSurface>("gui/border/");
        border->SetRect(QL50::TRect(312, 234, 712, 534));
        dialogue->SetOverSurface(border);
        dialogue->SetContainerType(ContainerSlot::kDialogue);
        dialogue->Load();
        m_window->container.AddSurface(dialogue);
        // Both of the board's container hooks lead to the test window, so its dialogs open in the
        // dialogue just added. TearDown clears them again.
        SetBoardContainersForTests(&m_window->container, &m_window->container);
        return dialogue;
    }

    // Whether the dialogue's frame shows its Close button.
    static bool ShowsClose(DialogueSurface& dialogue)
    {
        // Works on a surface made by Dialogue(), which lays a BorderSurface over it; with another
        // kind of over surface the cast would give null.
        auto border = std::dynamic_pointer_cast<BorderSurface>(dialogue.GetOverSurface());
        return border->GetItemManager()->GetSet("border_ef_buttonbackground", false)->IsEnabled();
    }

    // Owned here and only lent to the game through SetGameScriptForTests.
    std::unique_ptr<QL50::TScript> m_script = std::make_unique<QL50::TScript>();
    RecordingLogic* m_recording = nullptr;
};

// The shop's stand-in: a content that only takes room.
class ShopContent : public DialogueContent
{
public:
    ShopContent() : DialogueContent(QL50::str()) {}
    QL50::TRect GetBounds() const override { return QL50::TRect(0, 0, 200, 100); }
    // Ignoring the position keeps the bounds at the origin, wherever the dialogue puts the
    // content.
    void SetPosition(const QL50::TPoint&) override {}
};

// A board of nine playable cells whose jewels the test lays down, one
// letter a cell ('r'ed, 'g'reen, 'b'lue, '.' none), rows split by '/'.
class JBPlayTest : public JBSurfaceTest
{
protected:
    std::shared_ptr<JBSurface> PlayBoard(const std::string& rows, const char* name = "jb")
    {
        // All nine cells share one definition and no obscurers are listed, so the jewels in rows
        // are what sets one test board apart from another.
        AddFile("scripts/surfaces/jewelboard_surface.lua",
                "surface = {configuration_table = {visit1 = {board_definition = {{2, 2, 2}, {2, 2, 2}, {2, "
                "2, 2}}, "
                "weights_table = {{jewel_name = 'red'}, {jewel_name = 'gren'}, {jewel_name = 'blue'}}, "
                "board_time = 180000}}, jewel_table_animations = {}}");
        // The board's sets carry its name.
        std::string items = kItems;
        for (size_t at = items.find("\"jb_"); at != std::string::npos; at = items.find("\"jb_", at + 1))
            items.replace(at + 1, 2, name);
        AddFile("jb/visual_item_surface.lua", items);
        auto board = Board(name);
        int x = 0;
        int y = 0;
        // x counts rows and y columns. For "r.g/bbb" the red goes to (0, 0), (0, 1) stays empty
        // and the green goes to (0, 2); the slash then starts row 1 at column 0.
        for (char c : rows) {
            if (c == '/') {
                ++x;
                y = 0;
                continue;
            }
            // The position in "rgb" is the kind's index. Another character isn't found, so it lays
            // nothing and only moves one column on.
            const size_t kind = std::string("rgb").find(c);
            if (kind != std::string::npos)
                Put(*board, x, y, uint32_t(kind));
            ++y;
        }
        // Play starts once the jewels are down, and input is unlocked last so that a test can
        // click straight away.
        board->Course().JewelStartGameplay();
        board->UnlockInput();
        return board;
    }

    static void Put(JBSurface& board, int x, int y, uint32_t kind)
    {
        const JewelType& type = *board.GetModel().GetJewelTypes()[kind];
        // The kind's own set is a pattern; each jewel gets a clone, so many of one kind can lie on
        // the board. Row and column go into the clone's name, as in _at12 for row 1, column 2.
        VisualItemSet* set =
            board.GetItemManager()->CloneSet(type.set->GetName(), QL50::Format("_at%i%i", x, y), false);
        set->SetEnabled(true);
        set->SetPosition(board.Cells().GetCellSet(x, y)->GetCenter());
        board.Cells().PlaceJewel(*board.GetModel().GetCell(x, y), set, kind);
    }

    static std::string Grid(JBSurface& board)
    {
        std::string text;
        for (uint32_t x = 0; x < board.GetModel().GetRows(); ++x) {
            if (x > 0)
                text += '/';
            for (uint32_t y = 0; y < board.GetModel().GetColumns(); ++y) {
                // An index of 3 or more reads '.', so a special jewel looks like a gap here.
                // Otherwise the text has the form that PlayBoard takes.
                const uint32_t kind = board.GetModel().GetCell(int32_t(x), int32_t(y))->GetJewelTypeIndex();
                text += kind < 3 ? "rgb"[kind] : '.';
            }
        }
        return text;
    }

    // A press and release on the centre of the cell.
    static void Click(JBSurface& board, int x, int y) { ClickAt(board, 460 + 52 * y, 278 + 52 * x); }
    static void ClickAt(JBSurface& board, int px, int py)
    {
        bool handled = false;
        board.OnMouseDown(QL50::TPoint{px, py}, handled);
        // Cleared between the two events, so the release starts unhandled even when the press was
        // taken.
        handled = false;
        board.OnMouseUp(QL50::TPoint{px, py}, handled);
    }

    // Time passes for the board's jewels.
    void Pass(JBSurface& board, int ms)
    {
        // Only the item sets are updated, not the board itself. Time goes in whole steps of 10 ms,
        // so asking for 25 gives 30.
        for (int t = 0; t < ms; t += 10) {
            Advance(10);
            board.GetItemManager()->Update();
        }
    }

    // Time passes for the hint timer.
    void PassHint(JBSurface& board, int ms)
    {
        for (int t = 0; t < ms; t += 10) {
            Advance(10);
            // The timer is fetched anew at each step, so it may be absent, or go away or be
            // replaced while time passes.
            if (board.Tips().GetHintTimer())
                board.Tips().GetHintTimer()->Update();
        }
    }

    static Strings HudLines(const Strings& lines)
    {
        // Searching back from position 0 matches only the start of a line, so a line with these
        // words further on is left out.
        Strings out;
        for (const std::string& line : lines)
            if (line.rfind("hud bonus", 0) == 0 || line.rfind("hud dot", 0) == 0 ||
                line.rfind("hud reset", 0) == 0)
                out.push_back(line);
        return out;
    }
};

// Nine jewels with no move among them.
constexpr const char* kNoMoveRows = "rgb/gbr/brg";

class JBLostBoardTest : public JBPlayTest
{
protected:
    void SetUp() override
    {
        JBPlayTest::SetUp();
        AddFile("dialog/kinds/common_exit/visual_item_content.lua",
                test::ContentFile("dialog/kinds/common_exit/visual_item_content.lua"));
        AddFile("dialog/kinds/common_exit/images/palette.png",
                test::ContentFile("dialog/kinds/common_exit/images/palette.png"));
        m_dialogue = Dialogue();
    }

    void TearDown() override
    {
        // Released before the base takes down the script and the window that the dialogue was made
        // with.
        m_dialogue.reset();
        JBPlayTest::TearDown();
    }

    std::shared_ptr<YesNoContent> Question() const
    {
        // Null when the dialogue has no content or content of another type, so a test should check
        // it before use.
        return std::dynamic_pointer_cast<YesNoContent>(m_dialogue->GetCurrentContent());
    }

    std::shared_ptr<DialogueSurface> m_dialogue;
};

class JBCourseTest : public JBPlayTest
{
protected:
    static Strings Matching(const Strings& lines, const std::string& part)
    {
        // The part may stand anywhere in a line, and the lines keep their order.
        Strings out;
        for (const std::string& line : lines)
            if (line.find(part) != std::string::npos)
                out.push_back(line);
        return out;
    }
    // Jewels of the letters laid on the row's empty cells.
    static void PlaceRow(JBSurface& board, int x, const char* kinds)
    {
        // The letters must be r, g or b: there is no skip for '.' as in PlayBoard, and an unknown
        // letter over an empty cell would give an index outside the list of kinds. The string must
        // not be longer than the row.
        for (int y = 0; kinds[y] != 0; ++y)
            if (!board.GetModel().GetCell(x, y)->jewel)
                Put(board, x, y, uint32_t(std::string("rgb").find(kinds[y])));
    }
    // The first result check after a swap, with the top row's jewels moved;
    // what was queued and played before is forgotten.
    void CheckTopRowAfterASwap(JBSurface& board)
    {
        board.SetBoardState(BoardState::kBusy);
        board.GetModel().SetChainLevel(1);
        Queue(board, {{0, 0}, {0, 1}, {0, 2}});
        // Cleared after the set-up and right before the check, so that only what CheckForResults
        // causes is left to read.
        m_recording->queued.clear();
        TakeSounds();
        board.Cascade().CheckForResults();
    }
    void Queue(JBSurface& board, std::initializer_list<CellPos> cells)
    {
        // Each position should hold a jewel, since whatever GetJewelAt returns is passed on as it
        // is.
        for (const CellPos& at : cells)
            board.GetModel().GetJewelManager().Add(board.GetModel().GetJewelAt(at.x, at.y));
    }
};

} // namespace board_test
} // namespace zandor_interactive
