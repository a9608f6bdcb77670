// The jewel board surface: built from its level, its cells' jewels and
// covers, its Lua functions bound to one board at a time, its dialogs,
// coins and ways out.
#include "game/hud/hud_board_face.h"
#include "game/jewel_board/board_cascade.h"
#include "game/jewel_board/board_cells.h"
#include "game/jewel_board/board_course.h"
#include "game/jewel_board/board_dialogs.h"
#include "game/jewel_board/board_powers.h"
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
namespace {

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

constexpr const char* kLevel = R"lua(surface = {
  configuration_table = {visit1 = {
    board_definition = {{0, 2, 0}, {2, 12, 2}, {0, 22, 0}},
    weights_table = {{jewel_name = "red"}, {jewel_name = "gren"}, {jewel_name = "blue"}},
    obscurers_table = {{jewel_id = 0, jewel_name = "ice"}, {jewel_id = 1, jewel_name = "rock"}},
    board_time = 180000,
  }},
  jewel_table_animations = {},
})lua";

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

std::string KindItems(const std::string& name)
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
    void QueueDelayedLuaCall(const QL50::str& code, int delay, const QL50::str& surface, int option,
                             const QL50::str&) override
    {
        queued.push_back(std::string(code.c_str()) + " @" + std::to_string(delay) + " on " + surface.c_str() +
                         " " + std::to_string(option));
    }
    int GetItemState(const QL50::str& name, bool) const override
    {
        const auto found = states.find(name.c_str());
        return found != states.end() ? found->second : -1;
    }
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
        for (const char* kind : {"red", "gren", "blue", "ice", "rock"})
            AddFile(std::string("icons/jewels/jewels_") + kind + "/items.lua", KindItems(kind));
        m_script->DoLuaString("particles = {} function SpawnParticles(x, y, n, s, a, b) "
                              "particles[#particles + 1] = string.format('%d,%d %s', x, y, s) end");
        SetBoardSeedSourceForTests([] { return 7u; });
    }

    void TearDown() override
    {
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
        board->SetName(name);
        board->SetRect(QL50::TRect(0, 0, 1024, 768));
        board->Load();
        board->ResetStart();
        return board;
    }

    Strings Particles()
    {
        Strings out;
        m_script->DoLuaString("seen = table.concat(particles, ';') particles = {}");
        const std::string all = m_script->GetGlobalString("seen").c_str();
        size_t start = 0;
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
        SetBoardContainersForTests(&m_window->container, &m_window->container);
        return dialogue;
    }

    // Whether the dialogue's frame shows its Close button.
    static bool ShowsClose(DialogueSurface& dialogue)
    {
        auto border = std::dynamic_pointer_cast<BorderSurface>(dialogue.GetOverSurface());
        return border->GetItemManager()->GetSet("border_ef_buttonbackground", false)->IsEnabled();
    }

    std::unique_ptr<QL50::TScript> m_script = std::make_unique<QL50::TScript>();
    RecordingLogic* m_recording = nullptr;
};

// The shop's stand-in: a content that only takes room.
class ShopContent : public DialogueContent
{
public:
    ShopContent() : DialogueContent(QL50::str()) {}
    QL50::TRect GetBounds() const override { return QL50::TRect(0, 0, 200, 100); }
    void SetPosition(const QL50::TPoint&) override {}
};

TEST_F(JBSurfaceTest, TheBoardBuildsItsCellsTilesAndKindsFromTheLevel)
{
    auto board = Board();
    EXPECT_EQ(board->GetRows(), 3u);
    EXPECT_EQ(board->GetColumns(), 3u);
    EXPECT_EQ(board->GetModel().GetPlainTypes(), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(board->GetModel().GetBoardTime(), 180000);
    EXPECT_TRUE(board->GetModel().HasCovers());
    EXPECT_EQ(board->GetModel().GetGoldTilesNeeded(), 5u);
    ASSERT_TRUE(board->GetModel().GetObscurerTypes()[0] && board->GetModel().GetObscurerTypes()[1]);
    EXPECT_FALSE(board->GetModel().GetObscurerTypes()[2]) << "no cloud cover";
    // Holes show no tile; playable cells do.
    EXPECT_FALSE(board->GetCell(0, 0)->tileSet->IsEnabled());
    EXPECT_TRUE(board->GetCell(1, 1)->tileSet->IsEnabled());
    EXPECT_TRUE(board->GetCell(1, 1)->iced);
    EXPECT_TRUE(board->GetCell(2, 1)->buried);
    EXPECT_EQ(board->GetBoardRect(), QL50::TRect(434, 252, 590, 408));
    EXPECT_TRUE(board->IsInBoardRect(434, 252));
    EXPECT_FALSE(board->IsInBoardRect(590, 300));
    EXPECT_FALSE(board->GetModel().IsInsideBoard(-1, 0));
    EXPECT_TRUE(board->IsBound());
    EXPECT_EQ(GetCurrentJewelBoard(), board.get());
}

TEST_F(JBSurfaceTest, ABoardWithoutOvershadeOrScoreTemplateIsFatal)
{
    struct Case
    {
        const char* missing;
        std::string message;
    } const cases[] = {
        {"jb_ef_overshade", "Can not find set which contains name _ef_overshade"},
        {"BlockScoreGained", "Board jb has no set BlockScoreGained"},
        {"jb_pr_policko", "Board jb has no set jb_pr_policko"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        std::string items = kItems;
        const std::string quoted = std::string("\"") + c.missing + "\"";
        const size_t at = items.find(quoted);
        ASSERT_NE(at, std::string::npos);
        items.replace(at, quoted.size(), "\"unused\"");
        AddFile("jb/visual_item_surface.lua", items);
        EXPECT_EQ(test::FatalMessageOf([&] { Board(); }), c.message);
    }
}

TEST_F(JBSurfaceTest, ALevelWithoutRowsBuildsAnEmptyBoardAndSaysSo)
{
    AddFile("scripts/surfaces/jewelboard_surface.lua",
            "surface = {configuration_table = {visit1 = {board_time = 1000, weights_table = {"
            "{jewel_name = 'red'}, {jewel_name = 'gren'}, {jewel_name = 'blue'}}}}, jewel_table_animations = "
            "{}}");
    const int before = LogCount("has no rows");
    auto board = Board();
    EXPECT_EQ(board->GetRows(), 0u);
    EXPECT_EQ(board->GetBoardRect(), QL50::TRect(0, 0, 0, 0));
    EXPECT_EQ(LogCount("has no rows"), before + 1);
    board->Cells().AddSingleJewel(0, 0, false);
    EXPECT_EQ(LogCount("AddSingleJewel(0, 0) is off the board"), 1);
}

TEST_F(JBSurfaceTest, ABoardWithoutALevelForThisVisitHidesItsSelectionRing)
{
    // The sample's board has a level for its second visit only; opened on
    // the first, its ring stood at its designed place, the screen's corner.
    AddFile("scripts/surfaces/jewelboard_surface.lua",
            "surface = {configuration_table = {visit2 = {board_time = 1000, board_definition = {{2}}}}, "
            "jewel_table_animations = {}}");
    auto board = Board();
    EXPECT_EQ(board->GetRows(), 0u);
    VisualItemSet* ring = board->GetItemManager()->GetSet("jb_ef_preselect", false);
    EXPECT_FALSE(ring->IsEnabled());
    EXPECT_FALSE(ring->GetItem(0)->IsEnabled());
    EXPECT_EQ(board->GetItemManager()->GetDrawList().back(), ring->GetItem(0)) << "drawn above the board";
}

TEST_F(JBSurfaceTest, BadLevelsEndWithAMessageNamingWhatIsWrong)
{
    struct Case
    {
        const char* level;
        std::string message;
    } const cases[] = {
        {"board_definition = {{2, 2, 2}, {2, 2}}", "Board row 2 has 2 cells; the first row has 3"},
        {"board_definition = {{2, 40}}", "Board piece value too high 40 !"},
        {"board_definition = {{2}}, obscurers_table = {{jewel_id = 3, jewel_name = 'ice'}}",
         "Cover kind ice of jb has jewel_id 3; it must be 0, 1 or 2"},
        {"board_definition = {{2}}, weights_table = {{jewel_name = 'red'}, {jewel_name = 'gren'}}",
         "Not enough non special jewels to generate the board. Need at least 3 types"},
        {"board_definition = {{2}}, weights_table = {{jewel_name = 'red'}, {jewel_name = 'gren'}, "
         "{jewel_name = 'amber'}}",
         "The items of jewel kind amber (icons/jewels/jewels_amber/items.lua) did not load"},
        {"board_definition = {{5}}, special_board_feature = 4",
         "Board jb has torch cells but no set jb_pr_torch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        std::string level = c.level;
        if (level.find("weights_table") == std::string::npos)
            level += ", weights_table = {{jewel_name = 'red'}, {jewel_name = 'gren'}, {jewel_name = 'blue'}}";
        AddFile("scripts/surfaces/jewelboard_surface.lua",
                "surface = {configuration_table = {visit1 = {board_time = 1, " + level + "}}}");
        EXPECT_EQ(test::FatalMessageOf([&] { Board(); }), c.message);
    }
}

TEST_F(JBSurfaceTest, AKindsNameIsHandedToItsScriptAsAQuotedString)
{
    AddFile("scripts/surfaces/jewelboard_surface.lua",
            R"(surface = {configuration_table = {visit1 = {board_time = 1, board_definition = {{2}},
               weights_table = {{jewel_name = "red"}, {jewel_name = "gren"}, {jewel_name = "x') Hacked = 1 --"}}}}})");
    EXPECT_NE(test::FatalMessageOf([&] { Board(); }), "");
    EXPECT_EQ(m_script->GetGlobalString("Hacked"), QL50::str()) << "the name never ran as code";
}

TEST_F(JBSurfaceTest, AJewelFallsIntoItsCellOrLiesStillUnderACover)
{
    auto board = Board();
    QL50::MersenneTwister random;
    random.Seed(7);
    const int d = -5 - int(random.NextDouble53() * -11.0);
    board->Cells().AddSingleJewel(1, 0, true);
    BoardCell& open = *board->GetCell(1, 0);
    ASSERT_TRUE(open.jewel);
    EXPECT_EQ(open.jewel->motion, GameSet::kMoving);
    EXPECT_EQ(open.kind, 2u);
    const float distance = std::trunc(330.0f + 5.0f - float(d));
    const auto moves = open.jewel->set->GetAnimations(3);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves.front()->GetSequencer()->GetDuration(), uint32_t(distance * (1.0f / 9.0f) + 330.0f));
    EXPECT_NEAR(open.jewel->set->GetCenter().y, float(d - 5), 0.5f);
    // Slow at first, then ever faster: the share of the distance at each key.
    const std::shared_ptr<KeyedAnimation> fall = moves.front();
    fall->GetSequencer()->Pause();
    const uint32_t duration = fall->GetSequencer()->GetDuration();
    const std::pair<uint32_t, float> keys[] = {{0, 0.0f},
                                               {duration / 8, 1.0f / 64.0f},
                                               {duration / 4, 1.0f / 16.0f},
                                               {duration / 2, 0.25f},
                                               {3 * duration / 4, 0.58823526f},
                                               {duration, 1.0f}};
    for (const auto& [time, share] : keys) {
        SCOPED_TRACE(time);
        fall->GetSequencer()->Seek((float(time) + 0.5f) / float(duration));
        fall->Update(true);
        EXPECT_NEAR(fall->GetValue().y, distance * share, 0.6f);
        EXPECT_EQ(fall->GetValue().x, 0.0f);
    }
    EXPECT_EQ(m_recording->queued,
              Strings{QL50::Format("SpawnParticles( %f, %f,1, 'particles/jewel_dust.lua', 500, 500)", 460.0f,
                                   float(d - 5) + distance)
                          .c_str() +
                      std::string(" @") + std::to_string(moves.front()->GetSequencer()->GetDuration()) +
                      " on jb 4"});
    // Iced: no fall.
    board->Cells().AddSingleJewel(1, 1, false);
    BoardCell& iced = *board->GetCell(1, 1);
    ASSERT_TRUE(iced.jewel);
    EXPECT_TRUE(iced.jewel->set->GetAnimations(3).empty());
    EXPECT_NEAR(iced.jewel->set->GetCenter().y, 330.0f, 0.5f);
    // The first fill falls from 600 pixels higher and more slowly.
    board->SetBoardState(BoardState::kStarting);
    board->Cells().AddSingleJewel(1, 2, false);
    const auto start = board->GetCell(1, 2)->jewel->set->GetAnimations(3);
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start.front()->GetSequencer()->GetDuration(),
              uint32_t(float(600 - d) * (1.0f / 9.0f) + 660.0f));
}

TEST_F(JBSurfaceTest, AClearedCloudCellTakesAFallingJewel)
{
    AddFile("scripts/surfaces/jewelboard_surface.lua",
            "surface = {configuration_table = {visit1 = {board_time = 1, board_definition = {{0, 2, 0}, {2, "
            "33, 2}},"
            "weights_table = {{jewel_name = 'red'}, {jewel_name = 'gren'}, {jewel_name = 'blue'}}}}}");
    auto board = Board();
    BoardCell& cloud = *board->GetCell(1, 1);
    EXPECT_TRUE(cloud.clouded);
    EXPECT_EQ(cloud.cloudValue, 3u);
    board->GetModel().SetCloudGroup(3, false);
    EXPECT_FALSE(cloud.clouded);
    board->GetModel().SetCloudGroup(3, true);
    EXPECT_TRUE(cloud.clouded) << "the level's cloud comes back";
    board->Cells().AddSingleJewel(1, 1, false);
    EXPECT_EQ(cloud.jewel->set->GetAnimations(3).size(), 1u) << "a clouded cell is no cover to fall onto";
}

TEST_F(JBSurfaceTest, TorchesAreReadOnlyOnFireBoardsInRowOrder)
{
    std::string items = kItems;
    items.replace(items.find("\"jb_pr_policko\""), std::strlen("\"jb_pr_policko\""),
                  "\"jb_pr_policko\", \"jb_pr_torch\"");
    AddFile("jb/visual_item_surface.lua", items);
    const char* const kinds =
        "weights_table = {{jewel_name = 'red'}, {jewel_name = 'gren'}, {jewel_name = 'blue'}}";
    struct Case
    {
        const char* features;
        std::vector<std::pair<int, int>> torches;
        std::vector<uint32_t> numbers;
    } const cases[] = {
        {"", {}, {}},
        {"special_board_feature = 4, burnForever = true,", {{0, 2}, {2, 0}, {2, 2}}, {7, 5, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.features);
        AddFile("scripts/surfaces/jewelboard_surface.lua",
                std::string("surface = {configuration_table = {visit1 = {board_time = 1, ") + c.features +
                    "board_definition = {{0, 2, 7}, {2, 2, 2}, {5, 2, 9}}, " + kinds + "}}}");
        auto board = Board();
        std::vector<std::pair<int, int>> cells;
        std::vector<uint32_t> numbers;
        for (const Torch& torch : board->GetModel().GetTorches()) {
            cells.emplace_back(torch.cell.x, torch.cell.y);
            numbers.push_back(torch.number);
            EXPECT_TRUE(torch.burnForever);
            EXPECT_EQ(torch.burnTime, 4);
        }
        EXPECT_EQ(cells, c.torches);
        EXPECT_EQ(numbers, c.numbers);
        EXPECT_TRUE(board->GetCell(0, 2)->tileSet->IsEnabled()) << "a torch cell shows its tile";
    }
}

TEST_F(JBSurfaceTest, TransparentTilesLeaveOnlyTorchTilesShown)
{
    std::string items = kItems;
    items.replace(items.find("\"jb_pr_policko\""), std::strlen("\"jb_pr_policko\""),
                  "\"jb_pr_policko\", \"jb_pr_torch\"");
    AddFile("jb/visual_item_surface.lua", items);
    AddFile("scripts/surfaces/jewelboard_surface.lua",
            "surface = {configuration_table = {transparent_tiles = true, visit1 = {board_time = 1,"
            "board_definition = {{0, 1, 5}, {2, 3, 4}}, weights_table = {{jewel_name = 'red'}, "
            "{jewel_name = 'gren'}, {jewel_name = 'blue'}}}}}");
    auto board = Board();
    const bool shown[2][3] = {{false, false, true}, {false, false, false}};
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 3; ++y) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            EXPECT_EQ(board->GetCell(x, y)->tileSet->IsEnabled(), shown[x][y]);
        }
}

TEST_F(JBSurfaceTest, AStormOverCoveredCellsBuriesNothingButMarksTheBoardCovered)
{
    AddFile("scripts/surfaces/jewelboard_surface.lua",
            "surface = {configuration_table = {visit1 = {board_time = 1, board_definition = {{12, 22}},"
            "weights_table = {{jewel_name = 'red'}, {jewel_name = 'gren'}, {jewel_name = 'blue'}}}}}");
    auto board = Board();
    board->SetBoardState(BoardState::kAwaitingInput);
    board->Cells().AddSingleJewel(0, 0, false);
    board->Cells().AddSingleJewel(0, 1, false);
    board->Powers().StormObscurers();
    EXPECT_EQ(board->GetModel().GetStormedCount(), 0u);
    EXPECT_TRUE(board->GetModel().HasCovers());
}

TEST_F(JBSurfaceTest, AScorePopupRisesOverItsCellUnderAUniqueName)
{
    auto board = Board();
    VisualItemSet* popup = board->Cells().ShowScorePopup(50, *board->GetCell(1, 0), 7);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetName(), "BlockScoreGained_1_0_50_7");
    EXPECT_TRUE(popup->IsEnabled());
    ASSERT_NE(popup->GetItem(0)->GetTextGraphic(), nullptr);
    EXPECT_EQ(popup->GetItem(0)->GetTextGraphic()->GetText(), "+50");
    EXPECT_EQ(popup->CountAnimations(5), 1u) << "scale";
    EXPECT_EQ(popup->CountAnimations(3), 1u) << "rise";
    EXPECT_TRUE(popup->GetAnimationSequencer(5)->IsRunning());
    EXPECT_EQ(board->Cells().GetScorePopups().size(), 1u);
    EXPECT_NE(board->Cells().ShowScorePopup(50, *board->GetCell(1, 0), 8), nullptr)
        << "another time, another name";
}

TEST_F(JBSurfaceTest, ALandedJewelJoinsTheResultQueue)
{
    auto board = Board();
    board->Cells().AddSingleJewel(0, 1, false);
    GameSet* jewel = board->GetCell(0, 1)->jewel.get();
    for (int i = 0; i < 100 && jewel->motion == GameSet::kMoving; ++i) {
        Step();
        board->GetItemManager()->Update();
    }
    EXPECT_EQ(jewel->motion, GameSet::kSettled);
    EXPECT_TRUE(board->GetModel().GetJewelManager().Contains(jewel));
}

TEST_F(JBSurfaceTest, OffTheBoardOrEmptyCellsChangeNothing)
{
    auto board = Board();
    board->Cells().RemoveSingleJewel(1, 0, false);
    EXPECT_TRUE(board->Cells().GetDroppingJewels().empty());
    board->Cells().RemoveSingleJewel(3, 0, false);
    board->Cells().AddSingleJewel(-1, 5, false);
    EXPECT_EQ(LogCount("RemoveSingleJewel(3, 0) is off the board jb"), 1);
    EXPECT_EQ(LogCount("AddSingleJewel(-1, 5) is off the board jb"), 1);
    board->Cells().SpawnExplosion(10000, *board->GetCell(1, 0), false);
    EXPECT_EQ(LogCount("without a jewel"), 1);
    EXPECT_TRUE(Particles().empty() || Particles() == Strings{""});
}

TEST_F(JBSurfaceTest, ACoverExplodesAtItsOwnPlace)
{
    auto board = Board();
    board->Cells().SpawnExplosion(10000, *board->GetCell(2, 1), true); // buried at (512, 382)
    board->Cells().SpawnExplosion(10000, *board->GetCell(1, 1), true); // iced at (512, 330)
    board->Cells().AddSingleJewel(1, 0, false);
    board->Cells().SpawnExplosion(10000, *board->GetCell(1, 0), false); // red
    EXPECT_EQ(Particles(),
              (Strings{"471,345 particles/explosion_burried.lua", "512,330 particles/explosion_ice.lua",
                       "460,330 particles/explosion_red.lua"}));
    EXPECT_EQ(board->Cells().GetLongestExplosion(), 750u);
}

TEST_F(JBSurfaceTest, AStormBuriesWithinTheBoardsTotal)
{
    auto board = Board();
    board->SetBoardState(BoardState::kAwaitingInput);
    board->GetModel().fieldsPerStormAverage = 3;
    board->GetModel().fieldsPerStormVariation = 2;
    board->GetModel().maxTotalStormedFields = 2;
    for (auto [x, y] : {std::pair{0, 1}, {1, 0}, {1, 2}})
        board->Cells().AddSingleJewel(x, y, false);
    board->Powers().StormObscurers();
    EXPECT_EQ(board->GetModel().GetStormedCount(), 2u);
    int buried = 0;
    for (auto [x, y] : {std::pair{0, 1}, {1, 0}, {1, 2}})
        buried += board->GetCell(x, y)->buried && board->GetCell(x, y)->coverSet != nullptr ? 1 : 0;
    EXPECT_EQ(buried, 2);
    board->GetModel().fieldsPerStormAverage = 0;
    board->GetModel().fieldsPerStormVariation = 0;
    EXPECT_EQ(test::FatalMessageOf([&] { board->Powers().StormObscurers(); }),
              "Wrong number of fields selected for storm");
}

TEST_F(JBSurfaceTest, TheLastActivatedBoardKeepsTheFunctionsWhenAnotherGoes)
{
    auto first = Board("jb");
    auto second = Board("jb");
    EXPECT_TRUE(second->IsBound());
    first->Activate();
    EXPECT_TRUE(first->IsBound());
    second.reset();
    EXPECT_EQ(GetCurrentJewelBoard(), first.get());
    m_script->DoLuaString("JewelStartGameplay()");
    EXPECT_EQ(first->GetBoardState(), BoardState::kAwaitingInput) << "the names still reach the first board";
    first.reset();
    EXPECT_EQ(GetCurrentJewelBoard(), nullptr);
    m_script->DoLuaString("fell = DoFall()");
    EXPECT_EQ(LogCount("DoFall was called without a jewel board"), 1);
}

TEST_F(JBSurfaceTest, ADestroyedBoardStopsItsFireSoundAndLeavesNothingBound)
{
    auto board = Board();
    std::shared_ptr<ExtendedSoundInstance> fire = PlaySoundFromDatabase("puzzle_done", 1.0f, true, 0, 0);
    ASSERT_TRUE(fire && fire->IsPlaying());
    board->Powers().SetFireSound(fire);
    board.reset();
    EXPECT_FALSE(fire->IsPlaying());
    EXPECT_EQ(GetCurrentJewelBoard(), nullptr);
    m_script->DoLuaString("ShowUpgradesWindow()");
    EXPECT_EQ(LogCount("ShowUpgradesWindow was called without a jewel board"), 1);
}

TEST_F(JBSurfaceTest, CoinsPlayTopMostFirstOneEveryHundredMilliseconds)
{
    auto board = Board();
    board->Powers().CollectCoins({QL50::TVec2(100, 300)});
    board->Powers().CollectCoins({QL50::TVec2(50, 200), QL50::TVec2(20, 200)});
    Strings played;
    for (int ms = 0; ms < 400; ms += 10) {
        Advance(10);
        board->Update();
        for (const std::string& p : Particles())
            if (!p.empty())
                played.push_back(std::to_string(ms + 10) + " " + p);
    }
    EXPECT_EQ(played,
              (Strings{"100 20,200 particles/rotating_coin.lua", "200 50,200 particles/rotating_coin.lua",
                       "300 100,300 particles/rotating_coin.lua"}));
    EXPECT_TRUE(board->Powers().GetCoinQueue().empty());
}

TEST_F(JBSurfaceTest, ABonusBoardGoesBackLaterOthersToTheActHub)
{
    auto board = Board();
    board->SetName("jb_bonus_cellar");
    board->Dialogs().LeaveToPreviousScene();
    EXPECT_EQ(m_recording->queued, Strings{"LeaveBackFrom('jb_bonus_cellar'); @5300 on hud 4"});
    Take();
    board->SetName("jb_warehouse");
    board->Dialogs().LeaveToActHub();
    EXPECT_EQ(Take(), Strings{"enter hub_act1"});
}

TEST_F(JBSurfaceTest, TheUpgradesWindowOpensWithOneDialogInAndWaitsInStateOne)
{
    auto dialogue = Dialogue();
    std::shared_ptr<ShopContent> shop;
    int refreshed = 0;
    SetUpgradesWindowMaker([&] {
        return UpgradesWindow{shop = MakeDialogueContent<ShopContent>(),
                              [&](DialogueSurfaceContent& content) {
                                  EXPECT_EQ(&content, shop.get());
                                  ++refreshed;
                              }};
    });
    auto board = Board();
    TakeSounds();
    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE(time);
        board->Dialogs().ShowUpgradesWindow();
        EXPECT_EQ(TakeSounds(), Strings{"sounds/in.ogg"});
        EXPECT_EQ(board->GetBoardState(), BoardState::kUpgrades);
        EXPECT_EQ(dialogue->GetCurrentContent(), shop);
        EXPECT_EQ(refreshed, time);
        EXPECT_EQ(m_window->container.GetTopSurface(), dialogue);
    }
}

TEST_F(JBSurfaceTest, TheExitAndSkipQuestionsOpenOnTheCurrentWindowWithoutClose)
{
    auto dialogue = Dialogue();
    auto board = Board();
    board->SetContainerType(ContainerSlot::kMain);
    m_window->container.AddSurface(board);
    int confirmed = 0;
    ShowJewelExitDialog(board, [&] { ++confirmed; });
    auto exit = std::dynamic_pointer_cast<JewelExitContent>(dialogue->GetCurrentContent());
    ASSERT_TRUE(exit);
    EXPECT_FALSE(ShowsClose(*dialogue));
    EXPECT_EQ(m_window->container.GetTopSurface(), dialogue);
    exit->OnYes(nullptr);
    EXPECT_EQ(confirmed, 0) << "the abandoned game's jewels go first";
    board->Course().ClearJewels();
    EXPECT_EQ(confirmed, 1) << "the board ran what the asker confirmed";
    exit->OnYes(nullptr);
    EXPECT_EQ(confirmed, 1) << "once";
    ShowJewelSkipDialog();
    EXPECT_TRUE(std::dynamic_pointer_cast<JewelSkipContent>(dialogue->GetCurrentContent()));
    EXPECT_FALSE(ShowsClose(*dialogue));
}

TEST_F(JBSurfaceTest, ActivationShowsResetOnlyInPlayAndStopsTheClockOnlyAway)
{
    struct Case
    {
        int state;
        const char* reset;
    } const cases[] = {
        {BoardState::kUpgrades, "hud reset hidden"},
        {BoardState::kAwaitingInput, "hud reset shown"},
        {BoardState::kBusy, "hud reset shown"},
        {BoardState::kIdle, "hud reset hidden"},
    };
    auto board = Board();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        board->SetBoardState(c.state);
        Take();
        board->Activate();
        const Strings activation = Take();
        ASSERT_GE(activation.size(), 4u);
        EXPECT_EQ(Strings(activation.end() - 4, activation.end()),
                  (Strings{"hud bonus refunded", c.reset, "hud back shown", "hud skip hidden"}))
            << ::testing::PrintToString(activation);
        EXPECT_EQ(Store().TimerMode->Get(), kTimerJewelBoard);
        board->Deactivate();
        EXPECT_EQ(Store().TimerMode->Get(), kTimerNone);
    }
}

TEST_F(JBSurfaceTest, BoardScoreGoesToTheActTheHudAndTheGame)
{
    auto board = Board();
    Take();
    board->Course().AddBoardScore(120);
    board->Course().AddBoardScore(-20);
    EXPECT_EQ(board->GetBoardScore(), 100);
    EXPECT_EQ(Take(), (Strings{"hud score counter", "hud score counter"}));
}

// A board of nine playable cells whose jewels the test lays down, one
// letter a cell ('r'ed, 'g'reen, 'b'lue, '.' none), rows split by '/'.
class JBPlayTest : public JBSurfaceTest
{
protected:
    std::shared_ptr<JBSurface> PlayBoard(const std::string& rows, const char* name = "jb")
    {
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
        for (char c : rows) {
            if (c == '/') {
                ++x;
                y = 0;
                continue;
            }
            const size_t kind = std::string("rgb").find(c);
            if (kind != std::string::npos)
                Put(*board, x, y, uint32_t(kind));
            ++y;
        }
        board->Course().JewelStartGameplay();
        board->UnlockInput();
        return board;
    }

    static void Put(JBSurface& board, int x, int y, uint32_t kind)
    {
        const JewelType& type = *board.GetModel().GetJewelTypes()[kind];
        VisualItemSet* set =
            board.GetItemManager()->CloneSet(type.set->GetName(), QL50::Format("_at%i%i", x, y), false);
        set->SetEnabled(true);
        set->SetPosition(board.Cells().GetCellSet(x, y)->GetCenter());
        board.Cells().PlaceJewel(*board.GetCell(x, y), set, kind);
    }

    static std::string Grid(JBSurface& board)
    {
        std::string text;
        for (uint32_t x = 0; x < board.GetRows(); ++x) {
            if (x > 0)
                text += '/';
            for (uint32_t y = 0; y < board.GetColumns(); ++y) {
                const uint32_t kind = board.GetCell(int32_t(x), int32_t(y))->GetJewelTypeIndex();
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
        handled = false;
        board.OnMouseUp(QL50::TPoint{px, py}, handled);
    }

    // Time passes for the board's jewels.
    void Pass(JBSurface& board, int ms)
    {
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
            if (board.Tips().GetHintTimer())
                board.Tips().GetHintTimer()->Update();
        }
    }

    static Strings HudLines(const Strings& lines)
    {
        Strings out;
        for (const std::string& line : lines)
            if (line.rfind("hud bonus", 0) == 0 || line.rfind("hud dot", 0) == 0 ||
                line.rfind("hud reset", 0) == 0)
                out.push_back(line);
        return out;
    }
};

TEST_F(JBPlayTest, ASwapThatMakesALineExchangesTheJewelsIn220Ms)
{
    auto board = PlayBoard("rgr/grb/bgb");
    TakeSounds();
    Click(*board, 0, 1);
    EXPECT_EQ(TakeSounds(), Strings{"sounds/gem.ogg"});
    EXPECT_TRUE(IsSameCell(board->GetSelectedCell(), CellPos{0, 1}));
    Click(*board, 1, 1);
    EXPECT_EQ(TakeSounds(), Strings{"sounds/gem.ogg"});
    EXPECT_EQ(Grid(*board), "rrr/ggb/bgb") << "exchanged at once in the grid";
    EXPECT_EQ(board->GetBoardState(), BoardState::kBusy);
    EXPECT_EQ(board->GetModel().GetChainLevel(), 1);
    EXPECT_EQ(board->GetSelectedCell().x, -1);
    GameSet* moved = board->GetJewelAt(0, 1);
    Pass(*board, 210);
    EXPECT_EQ(moved->motion, GameSet::kMoving);
    Pass(*board, 20);
    EXPECT_EQ(moved->motion, GameSet::kSettled);
    EXPECT_EQ(board->GetJewelAt(1, 1)->motion, GameSet::kSettled);
    EXPECT_EQ(Grid(*board), "rrr/ggb/bgb");
    EXPECT_TRUE(m_recording->queued.empty());
}

TEST_F(JBPlayTest, ARefusedSwapBumpsBothJewelsAndLeavesTheGrid)
{
    auto board = PlayBoard("rgr/grb/bgb");
    TakeSounds();
    Click(*board, 0, 0);
    Click(*board, 0, 1);
    EXPECT_EQ(Grid(*board), "rgr/grb/bgb");
    GameSet* left = board->GetJewelAt(0, 0);
    GameSet* right = board->GetJewelAt(0, 1);
    EXPECT_EQ(left->motion, GameSet::kMoving);
    EXPECT_EQ(right->motion, GameSet::kMoving);
    EXPECT_EQ(board->GetSelectedCell().x, -1);
    EXPECT_EQ(m_recording->queued, Strings{"PlayActionSoundFull('jb_mismatch',1,false,0,0) @220 on hud 4"});
    Pass(*board, 220);
    EXPECT_NEAR(left->set->GetAnimatedOffset().x, 52.0f, 3.0f) << "at the other jewel halfway";
    Pass(*board, 230);
    EXPECT_EQ(left->motion, GameSet::kSettled);
    EXPECT_EQ(right->motion, GameSet::kSettled);
    EXPECT_NEAR(left->set->GetAnimatedOffset().x, 0.0f, 0.01f);
    EXPECT_EQ(Grid(*board), "rgr/grb/bgb");
}

TEST_F(JBPlayTest, PressesSelectWithoutMovingWhereNoSwapCanBe)
{
    auto board = PlayBoard("rgr/grb/bgb");
    Click(*board, 0, 0);
    Click(*board, 2, 2);
    EXPECT_TRUE(IsSameCell(board->GetSelectedCell(), CellPos{2, 2})) << "a far jewel is selected instead";
    EXPECT_EQ(board->GetJewelAt(0, 0)->motion, GameSet::kIdle);
    Click(*board, 2, 2);
    EXPECT_EQ(board->GetSelectedCell().x, -1) << "the selected jewel again";

    Click(*board, 1, 1);
    ClickAt(*board, 300, 100);
    EXPECT_EQ(board->GetSelectedCell().x, -1) << "a press off the board";
}

TEST_F(JBPlayTest, CoveredCellsAnswerWithTheirSoundsOnly)
{
    auto board = PlayBoard("rgr/grb/bgb");
    board->GetCell(1, 1)->iced = true;
    board->GetCell(2, 1)->iced = true;
    board->GetCell(2, 1)->buried = true;
    board->GetCell(0, 1)->clouded = true;
    TakeSounds();
    struct Case
    {
        int x, y;
        Strings sounds;
    } const cases[] = {
        {1, 1, {"sounds/ice.ogg"}},
        {2, 1, {"sounds/ice.ogg", "sounds/rock.ogg"}},
        {0, 1, {"sounds/cloud.ogg"}},
    };
    for (const Case& c : cases) {
        Click(*board, c.x, c.y);
        EXPECT_EQ(TakeSounds(), c.sounds);
        EXPECT_EQ(board->GetSelectedCell().x, -1);
    }
}

TEST_F(JBPlayTest, AFallingJewelIgnoresPresses)
{
    auto board = PlayBoard("rgr/g.b/bgb");
    board->Cells().AddSingleJewel(1, 1, false);
    TakeSounds();
    Click(*board, 1, 1);
    EXPECT_TRUE(TakeSounds().empty());
    EXPECT_EQ(board->GetSelectedCell().x, -1);
}

TEST_F(JBPlayTest, TheFreeSwapBonusSwapsFarApartJewelsAndIsUsedUp)
{
    auto board = PlayBoard("rgr/grb/bgb");
    Store().SelectedJbBonus->Get() = 3;
    Take();
    Click(*board, 0, 0);
    Click(*board, 2, 2);
    EXPECT_EQ(Grid(*board), "bgr/grb/bgr");
    EXPECT_EQ(HudLines(Take()), Strings{"hud bonus used up"});
    Pass(*board, 230);
    EXPECT_EQ(Grid(*board), "bgr/grb/bgr") << "the exchange stands without a line";
    EXPECT_TRUE(board->GetModel().GetJewelManager().Contains(board->GetJewelAt(0, 0)));
    EXPECT_TRUE(board->GetModel().GetJewelManager().Contains(board->GetJewelAt(2, 2)));
}

TEST_F(JBPlayTest, APressOffTheBoardReturnsTheSelectedBonus)
{
    auto board = PlayBoard("rgr/grb/bgb");
    Store().SelectedJbBonus->Get() = 2;
    Take();
    ClickAt(*board, 100, 700);
    EXPECT_EQ(HudLines(Take()), Strings{"hud bonus refunded"});
    Click(*board, 1, 1);
    EXPECT_EQ(board->GetSelectedCell().x, -1) << "a bonus press is the bonus's, not a selection";
}

TEST_F(JBPlayTest, TheFirstBoardsFirstSwapClosesTheSwapTutorial)
{
    auto board = PlayBoard("rgr/grb/bgb", "jb_merchants_backroom");
    Take();
    Click(*board, 0, 1);
    Click(*board, 1, 1);
    EXPECT_EQ(HudLines(Take()), Strings{"hud dot JbSwapClose at 0,0"});
    EXPECT_EQ(m_recording->states["jb_swap"], 5000);
}

TEST_F(JBPlayTest, TheHintShinesAPossibleMoveEverySevenSeconds)
{
    auto board = PlayBoard("rgr/grb/bgb");
    // The shine of the jewels' kind, as a level's animations give it.
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
            auto sequencer = CreateBasicSequencer(300, true, true);
            QL50::TVec3 values[] = {QL50::TVec3(1, 1, 1), QL50::TVec3(2, 2, 2)};
            board->GetJewelAt(x, y)->set->AddAnimation(
                2, CreateMoveKeyAnimation(values[0], values[1], sequencer));
        }
    board->Tips().StartHintTimer(false);
    TakeSounds();
    PassHint(*board, 6990);
    EXPECT_TRUE(TakeSounds().empty());
    PassHint(*board, 10);
    EXPECT_EQ(TakeSounds(), Strings{"sounds/hint.ogg"});
    const BoardMove hint = board->Tips().GetLastHint();
    ASSERT_TRUE(hint.IsFound());
    EXPECT_TRUE(board->GetJewelAt(hint.from.x, hint.from.y)->set->GetAnimationSequencer(2)->IsRunning());
    EXPECT_TRUE(board->GetJewelAt(hint.to.x, hint.to.y)->set->GetAnimationSequencer(2)->IsRunning());
    PassHint(*board, 7000);
    EXPECT_EQ(TakeSounds(), Strings{"sounds/hint.ogg"}) << "again while the player waits";
}

TEST_F(JBPlayTest, TheFirstBoardHintsSoonerRepeatsItsMoveAndShowsTheSwapDotOnce)
{
    struct Case
    {
        int goldState;
        bool dotFlag;
    } const cases[] = {{4001, true}, {5000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.goldState);
        auto board = PlayBoard("rgr/grb/bgb", "jb_merchants_backroom");
        m_recording->states.clear();
        m_recording->states["jb_gold"] = c.goldState;
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 3; ++y) {
                auto sequencer = CreateBasicSequencer(300, true, true);
                board->GetJewelAt(x, y)->set->AddAnimation(
                    2, CreateMoveKeyAnimation(QL50::TVec3(0, 0, 0), QL50::TVec3(1, 1, 1), sequencer));
            }
        board->Tips().StartHintTimer(true);
        Take();
        PassHint(*board, 4000);
        const BoardMove first = board->Tips().GetLastHint();
        ASSERT_TRUE(first.IsFound());
        const Strings hud = HudLines(Take());
        ASSERT_EQ(hud.size(), 2u);
        EXPECT_EQ(hud[0], "hud reset hidden");
        EXPECT_EQ(hud[1].rfind("hud dot JbSwap at ", 0), 0u);
        EXPECT_EQ(board->Tips().IsHintDotShown(), c.dotFlag) << "only while the gold tip is still to come";
        PassHint(*board, 7000);
        EXPECT_TRUE(IsSameCell(board->Tips().GetLastHint().from, first.from));
        EXPECT_TRUE(IsSameCell(board->Tips().GetLastHint().to, first.to));
        EXPECT_TRUE(HudLines(Take()).empty()) << "the dot comes with the first hint only";
    }
}

// Nine jewels with no move among them.
constexpr const char* kNoMoveRows = "rgb/gbr/brg";

TEST_F(JBPlayTest, WithoutAMoveAnOwnedBonusIsOfferedInstead)
{
    auto board = PlayBoard(kNoMoveRows);
    Store().JbBonusCounts->Get() = {0, 1, 0, 0};
    m_hud->items.AddItem(new VisualItem("hud_pr_jbbonus2"));
    VisualItemSet* button = m_hud->items.GetSet("hud_pr_jbbonus2", false);
    board->Tips().StartHintTimer(false);
    TakeSounds();
    Particles();
    PassHint(*board, 7000);
    EXPECT_EQ(TakeSounds(), (Strings{"sounds/zero.ogg", "sounds/jwin.ogg"}));
    EXPECT_EQ(board->GetBoardState(), BoardState::kAwaitingInput) << "the player is to use the bonus";
    ASSERT_TRUE(board->Tips().GetBonusPulse());
    EXPECT_EQ(board->Tips().GetBonusPulse()->GetDuration(), 2500u);
    EXPECT_TRUE(board->Tips().GetBonusPulse()->IsRunning());
    EXPECT_EQ(button->CountAnimations(7), 1u) << "tint";
    EXPECT_EQ(button->CountAnimations(6), 1u) << "transparency";
    ASSERT_EQ(Particles().size(), 1u);
    EXPECT_FALSE(board->Tips().GetLastHint().IsFound());
}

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
        m_dialogue.reset();
        JBPlayTest::TearDown();
    }

    std::shared_ptr<YesNoContent> Question() const
    {
        return std::dynamic_pointer_cast<YesNoContent>(m_dialogue->GetCurrentContent());
    }

    std::shared_ptr<DialogueSurface> m_dialogue;
};

TEST_F(JBLostBoardTest, WithoutAMoveOrABonusTheBoardIsLostAndAsks)
{
    auto board = PlayBoard(kNoMoveRows);
    m_recording->states["jb_attempt"] = 4000;
    board->Tips().StartHintTimer(false);
    TakeSounds();
    PassHint(*board, 7000);
    EXPECT_EQ(TakeSounds(), (Strings{"sounds/zero.ogg", "sounds/in.ogg"})) << "one dialog_in";
    EXPECT_EQ(board->GetBoardState(), BoardState::kFailed);
    ASSERT_TRUE(Question());
    EXPECT_EQ(Question()->GetTitle(), GetLocalizedText("chapter_tally@dlc@jewel_board"));
    EXPECT_EQ(Question()->GetContent(), GetLocalizedText("jewel_board@dlc@no_turn"));
    EXPECT_EQ(m_recording->states["jb_attempt"], 4001);
}

TEST_F(JBLostBoardTest, TheFourthLostBoardIsTheLastAttemptAndNoSkipsIt)
{
    auto board = PlayBoard(kNoMoveRows);
    m_recording->states["jb_attempt"] = 4000;
    for (int lost = 1; lost <= 4; ++lost) {
        board->SetBoardState(BoardState::kAwaitingInput);
        board->Tips().OnNoMoves();
    }
    EXPECT_EQ(m_recording->states["jb_attempt"], 4003) << "not counted past the last attempt";
    ASSERT_TRUE(Question());
    EXPECT_EQ(Question()->GetContent(), GetLocalizedText("jewel_board@dlc@last_attempt"));
    Take();
    Question()->OnNo(nullptr);
    const Strings lines = Take();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "hud buttons reset"), lines.end()) << "skipped";

    Store().SetGameCompleted(true);
    board->SetBoardState(BoardState::kAwaitingInput);
    board->Tips().OnNoMoves();
    EXPECT_EQ(Question()->GetContent(), GetLocalizedText("jewel_board@dlc@no_turn")) << "a completed game";
}

TEST_F(JBLostBoardTest, TheBoardHearsTheQuestionCloseOnceAndNotAfterItsEnd)
{
    m_dialogue->SetDisappearTransition(new test::FakeTransition(&log, "closing"), false);
    TransitionBase* closing = m_dialogue->GetDisappearTransition();
    ASSERT_NE(closing, nullptr);
    const size_t before = closing->Finished.size();
    auto board = PlayBoard(kNoMoveRows);
    for (int lost = 0; lost < 3; ++lost) {
        board->SetBoardState(BoardState::kAwaitingInput);
        board->Tips().OnNoMoves();
    }
    EXPECT_EQ(closing->Finished.size(), before + 1);
    board.reset();
    EXPECT_EQ(closing->Finished.size(), before);
    FireSimple(closing->Finished);
}

TEST_F(JBPlayTest, PressesAreTakenWhileTheBoardIsBusyButNotBeforeOrAfter)
{
    struct Case
    {
        int state;
        bool swaps;
    } const cases[] = {
        {BoardState::kBusy, true},    {BoardState::kAwaitingInput, true}, {BoardState::kStarting, false},
        {BoardState::kSolved, false}, {BoardState::kFailed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        auto board = PlayBoard("rgr/grb/bgb");
        board->SetBoardState(c.state);
        Click(*board, 0, 1);
        Click(*board, 1, 1);
        EXPECT_EQ(Grid(*board), c.swaps ? "rrr/ggb/bgb" : "rgr/grb/bgb");
        EXPECT_EQ(board->GetModel().GetChainLevel(), c.swaps ? 1 : 0);
    }
}

} // namespace
} // namespace zandor_interactive

namespace zandor_interactive {
namespace {

class JBCourseTest : public JBPlayTest
{
protected:
    static Strings Matching(const Strings& lines, const std::string& part)
    {
        Strings out;
        for (const std::string& line : lines)
            if (line.find(part) != std::string::npos)
                out.push_back(line);
        return out;
    }
    // Jewels of the letters laid on the row's empty cells.
    static void PlaceRow(JBSurface& board, int x, const char* kinds)
    {
        for (int y = 0; kinds[y] != 0; ++y)
            if (!board.GetCell(x, y)->jewel)
                Put(board, x, y, uint32_t(std::string("rgb").find(kinds[y])));
    }
    // The first result check after a swap, with the top row's jewels moved;
    // what was queued and played before is forgotten.
    void CheckTopRowAfterASwap(JBSurface& board)
    {
        board.SetBoardState(BoardState::kBusy);
        board.GetModel().SetChainLevel(1);
        Queue(board, {{0, 0}, {0, 1}, {0, 2}});
        m_recording->queued.clear();
        TakeSounds();
        board.Cascade().CheckForResults();
    }
    void Queue(JBSurface& board, std::initializer_list<CellPos> cells)
    {
        for (const CellPos& at : cells)
            board.GetModel().GetJewelManager().Add(board.GetJewelAt(at.x, at.y));
    }
};

TEST_F(JBCourseTest, TheRefillQueuesAJewelForEveryEmptyCellFromTheTopAndTheCellsWait)
{
    auto board = PlayBoard("r../g.b/brg");
    m_recording->queued.clear();
    board->SetBoardState(BoardState::kBusy);
    board->Course().AddNewJewels(false);
    EXPECT_EQ(m_recording->queued,
              (Strings{"AddSingleJewel(0,2,true) @60 on jb 4", "AddSingleJewel(1,1,true) @60 on jb 4",
                       "AddSingleJewel(0,1,false) @100 on jb 4", "CheckForResults() @800 on jb 4",
                       "JewelsFallenSound(false) @700 on jb 4"}));
    for (const CellPos& at : {CellPos{0, 1}, CellPos{1, 1}, CellPos{0, 2}}) {
        EXPECT_EQ(board->GetCell(at.x, at.y)->kind, CellKind::kBlocked);
        EXPECT_EQ(board->GetCell(at.x, at.y)->initialKind, CellKind::kPlayable) << "the level kind stays";
    }
    board->Cells().AddSingleJewel(1, 1, true);
    EXPECT_EQ(board->GetCell(1, 1)->kind, CellKind::kPlayable) << "the jewel came";
    EXPECT_EQ(board->GetModel().GetAwaitedCells().size(), 2u);
}

TEST_F(JBCourseTest, AJewelThatArrivesDuringADeferredTimeUpLeavesNoCellBlockedForGood)
{
    auto board = PlayBoard("r../g.b/brg");
    board->SetBoardState(BoardState::kBusy);
    board->Course().AddNewJewels(false);
    // The time ran out during the turn and the skip question waits.
    board->SetBoardState(BoardState::kEnding);
    board->Cells().AddSingleJewel(1, 1, true);
    EXPECT_EQ(board->GetCell(1, 1)->kind, CellKind::kBlocked) << "no jewel falls while the board ends";
    m_recording->queued.clear();
    // The question's No.
    board->SetTimeUpCount(1);
    board->OnTimeUp();
    for (const CellPos& at : {CellPos{0, 1}, CellPos{1, 1}, CellPos{0, 2}})
        EXPECT_EQ(board->GetCell(at.x, at.y)->kind, CellKind::kPlayable);
    EXPECT_TRUE(board->GetModel().GetAwaitedCells().empty());
    EXPECT_EQ(board->GetBoardState(), BoardState::kIdle);
    EXPECT_EQ(Store().JbTimerValue->Get(), 180000u + 120000u) << "two extra minutes";
    EXPECT_EQ(
        m_recording->queued,
        (Strings{
            "ClearBoard(); @200 on jb 4", "ClearJewels(); @2200 on jb 4", "ShowUpgradesWindow(); @3100 on  4",
            "StartJewelBoard(); @4000 on  4",
            "SpawnParticles(512.000000,307.000000,1,'particles/message_ready.lua',1000,1000) @4000 on  4",
            "PlayActionSound('ready',1); @4000 on  4",
            "SpawnParticles(512.000000,307.000000,1,'particles/message_go.lua',1000,1000) @6000 on  4",
            "PlayActionSound('go',1); @6000 on  4", "StartPlayerInput(); @6000 on  4"}));
    EXPECT_EQ(Particles(), Strings{"512,307 particles/message_time.lua"});

    // The next game fills the released cells again.
    board->Course().ClearJewels();
    m_recording->queued.clear();
    board->SetBoardState(BoardState::kUpgrades);
    board->Course().StartJewelBoard();
    EXPECT_EQ(Matching(m_recording->queued, "AddSingleJewel").size(), 9u);
    EXPECT_EQ(board->GetBoardState(), BoardState::kStarting);
}

TEST_F(JBCourseTest, TheFirstFillFallsInFortyMillisecondsApartWithItsSoundSpreadOverTheRows)
{
    auto board = PlayBoard("");
    m_recording->queued.clear();
    TakeSounds();
    board->SetBoardState(BoardState::kUpgrades);
    board->Course().StartJewelBoard();
    EXPECT_EQ(Matching(m_recording->queued, "(2,0,"), (Strings{"AddSingleJewel(2,0,true) @40 on jb 4"}));
    EXPECT_EQ(Matching(m_recording->queued, "(0,0,"), (Strings{"AddSingleJewel(0,0,false) @120 on jb 4"}));
    EXPECT_EQ(Matching(m_recording->queued, "startfall"),
              (Strings{"PlayActionSound('jb_startfall',1) @40 on hud 4",
                       "PlayActionSound('jb_startfall',1) @80 on hud 4"}));
    EXPECT_EQ(TakeSounds(), Strings{"sounds/startfall.ogg"}) << "the first at once";
    EXPECT_EQ(Matching(m_recording->queued, "Gameplay"), Strings{"JewelStartGameplay() @720 on jb 4"});
}

TEST_F(JBCourseTest, ALineOfThreeScoresGoldsAndQueuesItsSteps)
{
    auto board = PlayBoard("rrr/gbg/bgb");
    CheckTopRowAfterASwap(*board);
    EXPECT_EQ(Grid(*board), ".../gbg/bgb");
    EXPECT_EQ(board->GetBoardScore(), 3 * (50 + 1));
    EXPECT_EQ(board->GetModel().GetChainLevel(), 2);
    EXPECT_EQ(board->GetModel().GetGoldTilesMade(), 3u);
    EXPECT_TRUE(board->GetCell(0, 1)->goldTile);
    EXPECT_EQ(TakeSounds(), (Strings{"sounds/match.ogg", "sounds/jwin.ogg"}));
    EXPECT_EQ(m_recording->queued,
              (Strings{"ClearExplosions(); @272 on jb 4", "DoFall(); @172 on jb 4",
                       "ClearScorePopups(); @600 on  4", "ClearScorePopups(); @800 on  4"}))
        << "the jewels above fall a little before the longest explosion ends";
    EXPECT_TRUE(board->GetModel().GetJewelManager().GetMovedJewels().empty());

    // The next step of the cascade on cells that are gold already.
    PlaceRow(*board, 0, "ggg");
    Queue(*board, {{0, 0}});
    board->Cascade().CheckForResults();
    EXPECT_EQ(board->GetBoardScore(), 153 + 3 * 2) << "gold cells score only their share";
    EXPECT_EQ(TakeSounds(), (Strings{"sounds/matchmore.ogg", "sounds/jwin.ogg"}));
}

TEST_F(JBCourseTest, ABoardStepDueAtOnceWaitsOneMillisecond)
{
    auto board = Board();
    board->QueueBoardCall("ClearExplosions();", 0);
    board->QueueBoardCall("DoFall();", 70);
    EXPECT_EQ(m_recording->queued, (Strings{"ClearExplosions(); @1 on jb 4", "DoFall(); @70 on jb 4"}));
}

TEST_F(JBCourseTest, AMarkingThatCannotChangeTheBoardEndsTheSearchWithoutScoring)
{
    struct Case
    {
        const char* label;
        const char* ice;
        const char* grid;
        uint32_t iceAfter;
        int32_t score;
    } const cases[] = {
        {"a line all under ice", "iii", "rrr/gbg/bgb", 3, 0},
        {"ice under the first cell only", "i..", "r../gbg/bgb", 1, 2 * 51},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto board = PlayBoard("rrr/gbg/bgb");
        board->GetRules().coversPresent = true;
        for (int y = 0; y < 3; ++y)
            board->GetCell(0, y)->iced = c.ice[y] == 'i';
        board->GetRules().iceRemaining = 7;
        CheckTopRowAfterASwap(*board);
        EXPECT_EQ(Grid(*board), c.grid);
        EXPECT_EQ(board->GetBoardScore(), c.score);
        if (c.score == 0) {
            EXPECT_TRUE(TakeSounds().empty()) << "no match sound";
            EXPECT_TRUE(Matching(m_recording->queued, "DoFall").empty());
            EXPECT_EQ(board->GetModel().GetIceRemaining(), 7u) << "nothing resolved, nothing counted";
        } else {
            EXPECT_EQ(board->GetModel().GetIceRemaining(), c.iceAfter) << "counted from the board";
        }
    }
}

TEST_F(JBCourseTest, EveryJewelFallsAsFarAsItCanInOneStep)
{
    struct Case
    {
        const char* label;
        void (*change)(JBSurface&);
        const char* grid;
    } const cases[] = {
        {"two jewels over an empty cell", [](JBSurface&) {}, ".gb/rgb/gbr"},
        {"a buried jewel holds those above", [](JBSurface& b) { b.GetCell(1, 0)->buried = true; },
         "rgb/ggb/.br"},
        {"a jewel at rest waits for the next check",
         [](JBSurface& b) { b.GetJewelAt(1, 0)->motion = GameSet::kSettled; }, "rgb/ggb/.br"},
        {"a blocked cell is passed",
         [](JBSurface& b) {
             b.GetCell(1, 0)->jewel.reset();
             b.GetCell(1, 0)->kind = CellKind::kBlocked;
         },
         ".gb/.gb/rbr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto board = PlayBoard("rgb/ggb/.br");
        c.change(*board);
        board->SetBoardState(BoardState::kBusy);
        const std::string before = Grid(*board);
        EXPECT_EQ(board->Cascade().FallStep(true), c.grid != before);
        EXPECT_EQ(Grid(*board), before) << "the test moves nothing";
        m_recording->queued.clear();
        board->Cascade().DoFall();
        EXPECT_EQ(Grid(*board), c.grid);
    }
}

TEST_F(JBCourseTest, AJewelFallingTwoCellsRaisesDustWhereItLands)
{
    auto board = PlayBoard("rgb/.gb/.br");
    board->SetBoardState(BoardState::kBusy);
    m_recording->queued.clear();
    board->Cascade().DoFall();
    EXPECT_EQ(Grid(*board), ".gb/.gb/rbr");
    const Strings dust = Matching(m_recording->queued, "jewel_dust");
    ASSERT_FALSE(dust.empty());
    EXPECT_EQ(dust.front(),
              "SpawnParticles( 460.000000, 382.000000,1, 'particles/jewel_dust.lua', 500, 500) @342 on jb 4")
        << "330 ms and 6 more for each of the two cells";
}

TEST_F(JBCourseTest, RemoveGoldenTileOffTheBoardOrWithoutATileOnlyWarns)
{
    auto board = PlayBoard("rgb/ggb/gbr");
    board->Cells().RemoveGoldenTile(-1, 0);
    board->Cells().RemoveGoldenTile(3, 0);
    board->Cells().RemoveGoldenTile(0, 7);
    EXPECT_EQ(LogCount("RemoveGoldenTile("), 3);
    board->Cells().RemoveGoldenTile(0, 0);
    EXPECT_EQ(board->GetCell(0, 0)->kind, CellKind::kExit);
}

TEST_F(JBCourseTest, APauseEndsWithTheGameThatHadIt)
{
    auto board = PlayBoard("rgb/gbr/brg");
    JBSurfaceTestPeer::Pause(*board);
    board->AbandonGame();
    EXPECT_FALSE(board->IsPaused());
    EXPECT_EQ(board->GetBoardState(), BoardState::kIdle);

    board->SetBoardState(BoardState::kUpgrades);
    JBSurfaceTestPeer::Pause(*board);
    board->Course().StartJewelBoard();
    EXPECT_FALSE(board->IsPaused());
}

TEST_F(JBCourseTest, OnASolvedBoardTheExitRunsAtOnceWithoutAnAbandon)
{
    auto board = PlayBoard("rgb/gbr/brg");
    board->SetBoardState(BoardState::kSolved);
    board->Course().AddBoardScore(300);
    board->GetCell(0, 0)->goldTile = true;
    int confirmed = 0;
    board->Course().SetExitConfirmation([&] { ++confirmed; });
    board->Course().OnExitConfirmed();
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(board->GetBoardScore(), 300);
    EXPECT_TRUE(board->GetCell(0, 0)->goldTile);
}

TEST_F(JBCourseTest, AnAbandonedGameTakesItsPointsBack)
{
    auto board = PlayBoard("rgb/gbr/brg");
    board->Course().AddBoardScore(240);
    board->AbandonGame();
    EXPECT_EQ(board->GetBoardScore(), 0);
}

TEST_F(JBCourseTest, TheBoardIsWonWhenEveryCellIsGold)
{
    struct Case
    {
        const char* label;
        void (*change)(JBSurface&);
        bool won;
    } const cases[] = {
        {"every cell gold", [](JBSurface&) {}, true},
        {"one playable cell plain", [](JBSurface& b) { b.GetCell(1, 1)->goldTile = false; }, false},
        {"a plain torch cell",
         [](JBSurface& b) {
             b.GetCell(1, 1)->goldTile = false;
             b.GetCell(1, 1)->torchNumber = 5;
         },
         true},
        {"a plain blocked cell",
         [](JBSurface& b) {
             b.GetCell(1, 1)->goldTile = false;
             b.GetCell(1, 1)->kind = CellKind::kBlocked;
         },
         false},
        {"a plain hole",
         [](JBSurface& b) {
             b.GetCell(1, 1)->goldTile = false;
             b.GetCell(1, 1)->kind = CellKind::kNone;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto board = PlayBoard("rgb/gbr/brg");
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 3; ++y)
                board->GetCell(x, y)->goldTile = true;
        c.change(*board);
        Store().JbTimerValue->Get() = 42500;
        m_recording->queued.clear();
        EXPECT_EQ(board->OnSolved(false), c.won);
        if (!c.won)
            continue;
        EXPECT_EQ(board->GetBoardState(), BoardState::kSolved);
        EXPECT_EQ(board->GetBoardScore(), 1000 + 42);
        EXPECT_EQ(m_recording->queued,
                  (Strings{"ClearBoard(); @2200 on jb 4", "ClearJewels(); @4200 on jb 4",
                           "state jb_minigame 5000", "LeaveBackFrom('jb'); @5300 on hud 4"}));
        EXPECT_FALSE(board->OnSolved(true)) << "once only";
    }
}

// A HUD with the time counter's latch, recording what the board does to it.
class LatchHud : public test::FakeHud, public SceneHud
{
public:
    explicit LatchHud(Strings* log) : FakeHud(log), m_log(log) {}
    bool IsTimeCounterPaused() const override { return latched; }
    void SetTimeCounterPaused(bool paused) override
    {
        latched = paused;
        m_log->push_back(paused ? "hud latch on" : "hud latch off");
    }
    void ResetTimeCounter() override { m_log->push_back("hud count from now"); }

    bool latched = false;

private:
    Strings* m_log;
};

class JBFrameTest : public JBCourseTest
{
protected:
    LatchHud& UseLatchHud()
    {
        auto hud = std::make_shared<LatchHud>(&log);
        m_window->container.Clear();
        m_window->container.AddSurface(hud);
        m_hud = hud;
        return *hud;
    }
    static Strings LatchLines(const Strings& lines) { return Matching(lines, "hud latch"); }
    void Hover(JBSurface& board, int px, int py)
    {
        bool handled = false;
        board.OnMouseMove(QL50::TPoint{px, py}, handled);
    }
    void HoverCell(JBSurface& board, int x, int y) { Hover(board, 460 + 52 * y, 278 + 52 * x); }
    static void SelectBonus(unsigned bonus) { GetGameStateStore()->SelectedJbBonus->Get() = bonus; }
    static bool Highlighted(const BoardCell& cell)
    {
        const Image* image = cell.tileSet->GetItem(0)->GetImage();
        return image != nullptr && image->GetSprite() != nullptr &&
               image->GetSprite()->GetParams().colour.g < 0.5f;
    }
    // Which tiles show, row by row: '#' highlighted, 'o' shown, '.' hidden.
    static std::string Tiles(JBSurface& board)
    {
        std::string text;
        for (uint32_t x = 0; x < board.GetRows(); ++x) {
            if (x > 0)
                text += '/';
            for (uint32_t y = 0; y < board.GetColumns(); ++y) {
                const BoardCell& cell = *board.GetCell(int32_t(x), int32_t(y));
                text += !cell.tileSet->IsEnabled() ? '.' : Highlighted(cell) ? '#' : 'o';
            }
        }
        return text;
    }
};

TEST_F(JBFrameTest, TheFirstUpdateOpensTheUpgradesAndQueuesReadyGoAndThePlayersTurn)
{
    LatchHud& hud = UseLatchHud();
    auto board = Board();
    m_recording->queued.clear();
    Take();
    board->OnStart();
    EXPECT_EQ(
        m_recording->queued,
        (Strings{
            "StartJewelBoard(); @2000 on  4",
            "SpawnParticles(512.000000,307.000000,1,'particles/message_ready.lua',2200,2200) @3000 on  4",
            "PlayActionSound('ready',1); @3000 on  4",
            "SpawnParticles(512.000000,307.000000,1,'particles/message_go.lua',1000,1000) @5000 on  4",
            "PlayActionSound('go',1); @5000 on  4", "StartPlayerInput(); @5000 on  4"}));
    EXPECT_EQ(board->GetBoardState(), BoardState::kUpgrades);
    EXPECT_EQ(Store().TimerMode->Get(), kTimerJewelBoard);
    EXPECT_TRUE(hud.latched) << "the countdown waits for the player's turn";

    m_recording->queued.clear();
    board->OnStart();
    EXPECT_TRUE(m_recording->queued.empty()) << "only an idle board starts";

    // The player's turn counts the time from now on.
    Take();
    board->Course().StartPlayerInput();
    EXPECT_EQ(board->GetBoardState(), BoardState::kAwaitingInput);
    EXPECT_FALSE(hud.latched);
    EXPECT_EQ(Matching(Take(), "count from now"), Strings{"hud count from now"});
}

TEST_F(JBFrameTest, APauseHidesTheJewelsAndHoldsTheTimeOnlyWhileAGameIsOn)
{
    LatchHud& hud = UseLatchHud();
    struct Case
    {
        int state;
        bool pauses;
    } const cases[] = {{BoardState::kAwaitingInput, true},
                       {BoardState::kBusy, true},
                       {BoardState::kSolved, false},
                       {BoardState::kFailed, false},
                       {BoardState::kUpgrades, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        auto board = PlayBoard("rgb/gbr/brg");
        board->SetBoardState(c.state);
        board->Tips().StartHintTimer(false);
        hud.latched = false;
        // The session's pause reaches the board.
        FireSimple(GetSession()->PauseEvent);
        EXPECT_EQ(board->IsPaused(), c.pauses);
        EXPECT_EQ(board->GetJewelAt(0, 0)->set->IsEnabled(), !c.pauses);
        EXPECT_EQ(hud.latched, c.pauses);
        EXPECT_EQ(board->Tips().GetHintTimer()->IsPaused(), c.pauses);
        if (!c.pauses)
            continue;
        // Moves are not heard while paused.
        SelectBonus(7);
        HoverCell(*board, 0, 0);
        EXPECT_EQ(board->GetHoveredSet(), nullptr);
        SelectBonus(0);

        Take();
        FireSimple(GetSession()->ResumeEvent);
        EXPECT_FALSE(board->IsPaused());
        EXPECT_FALSE(hud.latched);
        EXPECT_EQ(Matching(Take(), "count from now"), Strings{"hud count from now"})
            << "the time paused is not counted";
        EXPECT_FALSE(board->Tips().GetHintTimer()->IsPaused());
        VisualItemSet& jewel = *board->GetJewelAt(0, 0)->set;
        EXPECT_TRUE(jewel.IsEnabled());
        // The resume itself takes the first of ten steps.
        for (int step = 2; step <= 10; ++step) {
            EXPECT_TRUE(jewel.IsFading()) << "step " << step;
            board->GetItemManager()->Update();
        }
        EXPECT_FALSE(jewel.IsFading()) << "in ten steps";
    }
    // A resume without a pause changes nothing.
    auto board = PlayBoard("rgb/gbr/brg");
    Take();
    board->StartAfterUpgrades();
    EXPECT_TRUE(Matching(Take(), "hud latch").empty());
}

TEST_F(JBFrameTest, TheBoardsTimersStandWhileItIsHidden)
{
    auto board = PlayBoard("rgb/gbr/brg");
    board->Tips().StartHintTimer(false);
    const uint32_t start = board->Tips().GetHintTimer()->GetCurrentTime();
    board->SetVisibleStatus(ElementVisibility::kHidden);
    Advance(500);
    board->Update();
    EXPECT_EQ(board->Tips().GetHintTimer()->GetCurrentTime(), start);
    board->SetVisibleStatus(ElementVisibility::kShown);
    Advance(500);
    board->Update();
    EXPECT_GT(board->Tips().GetHintTimer()->GetCurrentTime(), start);
}

TEST_F(JBFrameTest, TheColourAndRowBonusesLightTheTilesTheyWouldTake)
{
    auto board = PlayBoard("rgr/grb/bgb");
    // Only the ice cover hides the jewel under it from the colour.
    board->GetCell(2, 2)->iced = true;
    SelectBonus(7);
    HoverCell(*board, 0, 0);
    EXPECT_EQ(board->GetHoveredSet(), board->GetJewelAt(0, 0)->set);
    EXPECT_TRUE(board->IsHighlightShown());
    EXPECT_EQ(Tiles(*board), "#.#/.#./...");

    // Within the same jewel nothing is done again.
    board->GetCell(1, 1)->tileSet->SetEnabled(false);
    Hover(*board, 460 + 10, 278 + 10);
    EXPECT_EQ(Tiles(*board), "#.#/.../...");

    HoverCell(*board, 2, 0);
    EXPECT_EQ(Tiles(*board), ".../..#/#..") << "the iced blue stays out";

    // Off the board, or over no jewel, the tiles show as before.
    Hover(*board, 100, 100);
    EXPECT_EQ(board->GetHoveredSet(), nullptr);
    EXPECT_FALSE(board->IsHighlightShown());
    EXPECT_EQ(Tiles(*board), "ooo/ooo/ooo");

    SelectBonus(5);
    HoverCell(*board, 1, 2);
    EXPECT_EQ(Tiles(*board), "ooo/###/ooo");
    board->GetCell(1, 0)->jewel.reset();
    HoverCell(*board, 1, 0);
    EXPECT_EQ(board->GetHoveredSet(), nullptr);
    EXPECT_EQ(Tiles(*board), "ooo/ooo/ooo");
}

TEST_F(JBFrameTest, TheShapeBonusPreviewFollowsTheMouseWithItsShape)
{
    auto board = PlayBoard("rgr/grb/bgb");
    SelectBonus(2);
    const auto shown = [&] {
        std::string text;
        for (const char* name : {"jb_ef_bonus1", "jb_ef_bonus2", "jb_ef_bonus3"})
            text += board->GetItemManager()->GetSet(name, false)->IsEnabled() ? '1' : '0';
        return text;
    };
    board->GetModel().SetBonusShape(2);
    Hover(*board, 100, 100);
    EXPECT_EQ(shown(), "010") << "outside the board too";
    EXPECT_EQ(board->GetItemManager()->GetSet("jb_ef_bonus2", false)->GetItem(0)->GetOffset(),
              QL50::TVec2(-52.0f, 0.0f));
    board->GetModel().SetBonusShape(1);
    HoverCell(*board, 1, 1);
    EXPECT_EQ(shown(), "100");
    board->GetModel().SetBonusShape(3);
    HoverCell(*board, 1, 1);
    EXPECT_EQ(shown(), "001");
}

TEST_F(JBFrameTest, DraggingASelectedJewelHalfACellSwapsItWithThatNeighbour)
{
    struct Case
    {
        int dx, dy;
        CellPos selectedAfter;
        const char* label;
    } const cases[] = {
        {25, 0, {1, 1}, "not yet half a cell"},
        {26, 0, {-1, -1}, "the right neighbour: swapped or bumped"},
        {0, -26, {-1, -1}, "the neighbour above"},
        {30, 30, {2, 2}, "diagonally: selected instead"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto board = PlayBoard("rgr/grb/bgb");
        bool handled = false;
        board->OnMouseDown(QL50::TPoint{512, 330}, handled);
        ASSERT_TRUE(board->IsMouseHeld());
        ASSERT_TRUE(IsSameCell(board->GetSelectedCell(), CellPos{1, 1}));
        Hover(*board, 512 + c.dx, 330 + c.dy);
        EXPECT_TRUE(IsSameCell(board->GetSelectedCell(), c.selectedAfter))
            << board->GetSelectedCell().x << "," << board->GetSelectedCell().y;
    }
    // Towards an iced neighbour or off the board: nothing.
    auto board = PlayBoard("rgr/grb/bgb");
    board->GetCell(1, 2)->iced = true;
    bool handled = false;
    board->OnMouseDown(QL50::TPoint{512, 330}, handled);
    EXPECT_EQ(board->DragTarget(board->Cells().GetCellSet(1, 1), QL50::TPoint{560, 330}, CellPos{1, 1}).x,
              -1);
    EXPECT_EQ(board->DragTarget(board->Cells().GetCellSet(0, 0), QL50::TPoint{400, 278}, CellPos{0, 0}).x,
              -1);
}

TEST_F(JBFrameTest, OnlyFinishedScorePopupsAreCleared)
{
    auto board = PlayBoard("rgr/grb/bgb");
    VisualItemSet* done = board->Cells().ShowScorePopup(51, *board->GetCell(0, 0), 10);
    VisualItemSet* running = board->Cells().ShowScorePopup(52, *board->GetCell(0, 1), 10);
    ASSERT_EQ(board->Cells().GetScorePopups().size(), 2u);
    done->GetAnimations(5).front()->GetSequencer()->SkipToEnd();
    board->Cells().ClearScorePopups();
    EXPECT_EQ(board->Cells().GetScorePopups(), (std::list<VisualItemSet*>{running}));
}

TEST_F(JBFrameTest, TheNextGameAfterAnAbandonGivesEveryCellItsLevelKindBack)
{
    auto board = PlayBoard("rgb/gbr/brg");
    // A gap the game opened, and a level gap a pearl closed.
    board->Cells().RemoveGoldenTile(2, 0);
    board->GetCell(0, 2)->initialKind = CellKind::kExit;
    board->GetCell(1, 1)->goldTile = true;
    board->AbandonGame();
    board->Course().ClearJewels();
    board->SetBoardState(BoardState::kUpgrades);
    board->Course().StartJewelBoard();
    EXPECT_EQ(board->GetCell(2, 0)->kind, CellKind::kBlocked) << "playable again, awaiting its jewel";
    EXPECT_EQ(board->GetCell(0, 2)->kind, CellKind::kExit);
    EXPECT_FALSE(board->GetCell(1, 1)->goldTile);
    EXPECT_EQ(board->GetModel().GetGoldTilesNeeded(), 8u);
}

TEST_F(JBFrameTest, AJewelWhoseFallEndedSinceTheLastUpdateRestsAtItsCell)
{
    auto board = PlayBoard("rgb/.br/gbr");
    board->SetBoardState(BoardState::kBusy);
    board->Cascade().FallJewel(true, CellPos{0, 0}, CellPos{1, 0});
    GameSet& jewel = *board->GetJewelAt(1, 0);
    Pass(*board, 100);
    // The move's time runs out while its value still shows an earlier frame.
    Sequencer& move = *jewel.set->GetAnimations(3).front()->GetSequencer();
    for (int t = 0; t < 1000 && !move.IsAtEnd(); t += 10) {
        Advance(10);
        move.Update();
    }
    ASSERT_TRUE(move.IsAtEnd());
    board->Cells().StopJewelMotion(*board->GetCell(1, 0), false);
    const QL50::TVec2 home = board->Cells().GetCellSet(1, 0)->GetCenter();
    EXPECT_NEAR(jewel.set->GetCenter().x, home.x, 0.01f);
    EXPECT_NEAR(jewel.set->GetCenter().y, home.y, 0.01f);
}

TEST_F(JBFrameTest, TheLevelsHolesStayHolesWhenTheNextGameStarts)
{
    auto board = Board();
    EXPECT_EQ(board->GetCell(0, 0)->initialKind, CellKind::kNone);
    board->SetBoardState(BoardState::kAwaitingInput);
    board->AbandonGame();
    board->Course().ClearJewels();
    board->SetBoardState(BoardState::kUpgrades);
    board->Course().StartJewelBoard();
    EXPECT_EQ(board->GetCell(0, 0)->kind, CellKind::kNone);
    EXPECT_EQ(board->GetCell(2, 2)->kind, CellKind::kNone);
    EXPECT_FALSE(board->GetCell(0, 0)->tileSet->IsEnabled());
    EXPECT_EQ(board->GetModel().GetGoldTilesNeeded(), 5u);
}

// Runs the board's queued Lua steps when they are due, as the scene would.
class SchedulingLogic : public RecordingLogic
{
public:
    using RecordingLogic::RecordingLogic;
    void QueueDelayedLuaCall(const QL50::str& code, int delay, const QL50::str& surface, int option,
                             const QL50::str& queue) override
    {
        RecordingLogic::QueueDelayedLuaCall(code, delay, surface, option, queue);
        due.push_back({now + std::max(delay, 0), serial++, code.c_str()});
    }
    struct Step
    {
        int at;
        int serial;
        std::string code;
    };
    std::vector<Step> due;
    int now = 0;
    int serial = 0;
};

// A seeded player of legal swaps on small boards of every cell kind.
class JBSimulationTest : public JBCourseTest
{
protected:
    void SetUp() override
    {
        JBCourseTest::SetUp();
        auto logic = std::make_unique<SchedulingLogic>(&log);
        m_schedule = logic.get();
        m_recording = logic.get();
        InstallFake(&SetSceneLogicInterface, std::move(logic));
        m_script->DoLuaString(
            "for _, name in ipairs({'PlayActionSound', 'PlayActionSoundFull', 'LeaveBackFrom'}) do "
            "if _G[name] == nil then _G[name] = function() end end end");
        for (const char* kind : {"fire", "whitepearl", "beetle"})
            AddFile(std::string("icons/jewels/jewels_") + kind + "/items.lua", KindItems(kind));
        SetBoardSeedSourceForTests([this] { return m_seed++ * 2654435761u; });
    }

    // Tiles 52 pixels apart for the rows and columns, as the sample lays
    // out its boards.
    static std::string Items(int rows, int columns)
    {
        return "local items = {} for r = 1, " + std::to_string(rows) + " do for c = 1, " +
               std::to_string(columns) +
               R"lua( do
  items[#items + 1] = {name = "jb_pr_blr" .. r .. "s" .. c,
                       image = {image = "tile.png", x = 300 + 52 * (c - 1), y = 150 + 52 * (r - 1)}}
end end
for _, name in ipairs({"jb_pr_policko", "jb_pr_goldtile", "jb_ef_overshade", "jb_ef_bonus1", "jb_ef_bonus2",
                       "jb_ef_bonus3", "jb_ef_preselect", "BlockScoreGained"}) do
  items[#items + 1] = {name = name, image = {image = "tile.png", x = 0, y = 0}}
end
return {surface_items = {Textures = {{image = "tile.png", width = 52, height = 52}}, Items = items}})lua";
    }

    std::shared_ptr<JBSurface> Fixture(const std::string& rows, int rowCount, int columnCount,
                                       const std::string& kinds)
    {
        AddFile("jb/visual_item_surface.lua", Items(rowCount, columnCount));
        AddFile("scripts/surfaces/jewelboard_surface.lua",
                "surface = {configuration_table = {visit1 = {board_definition = {" + rows +
                    "}, weights_table = {" + kinds +
                    "}, obscurers_table = {{jewel_id = 0, jewel_name = 'ice'}, {jewel_id = 1, "
                    "jewel_name = 'rock'}}, board_time = 180000}}, jewel_table_animations = {}}");
        auto board = Board();
        board->Activate();
        return board;
    }

    // Time passes, 10 ms a frame, and the steps due run; until nothing is
    // queued and no jewel moves, or the time is up.
    bool Settle(JBSurface& board, int limitMs)
    {
        for (int t = 0; t < limitMs; t += 10) {
            Advance(10);
            m_schedule->now += 10;
            board.Update();
            std::stable_sort(m_schedule->due.begin(), m_schedule->due.end(),
                             [](const auto& a, const auto& b) { return a.at < b.at; });
            while (!m_schedule->due.empty() && m_schedule->due.front().at <= m_schedule->now) {
                const std::string code = m_schedule->due.front().code;
                m_schedule->due.erase(m_schedule->due.begin());
                m_script->DoLuaString(code.c_str());
            }
            if (m_schedule->due.empty() && board.GetModel().GetJewelManager().GetMovedJewels().empty() &&
                !AnyMoving(board))
                return true;
        }
        return false;
    }

    static bool AnyMoving(JBSurface& board)
    {
        for (const BoardRow& row : board.GetBoard())
            for (const BoardCell& cell : row)
                if (cell.jewel && cell.jewel->motion != GameSet::kIdle)
                    return true;
        return false;
    }

    // What must hold whenever a turn has settled.
    void ExpectSettled(JBSurface& board, const std::string& where)
    {
        SCOPED_TRACE(where);
        const int state = board.GetBoardState();
        EXPECT_TRUE(state == BoardState::kAwaitingInput || state == BoardState::kSolved ||
                    state == BoardState::kFailed)
            << state;
        std::vector<uint32_t> counts(board.GetModel().GetJewelTypes().size(), 0);
        uint32_t gold = 0;
        for (const BoardRow& row : board.GetBoard())
            for (const BoardCell& cell : row) {
                gold += cell.goldTile ? 1 : 0;
                EXPECT_FALSE(cell.kind == CellKind::kBlocked && cell.initialKind != CellKind::kBlocked)
                    << "a cell still waits at " << cell.x << "," << cell.y;
                if (!cell.jewel)
                    continue;
                ++counts.at(cell.jewel->typeIndex);
                EXPECT_EQ(cell.jewel->x, int32_t(cell.x));
                EXPECT_EQ(cell.jewel->y, int32_t(cell.y));
                ASSERT_NE(cell.jewel->set, nullptr);
                const QL50::TVec2 at = cell.jewel->set->GetCenter();
                const QL50::TVec2 home =
                    board.Cells().GetCellSet(int32_t(cell.x), int32_t(cell.y))->GetCenter();
                EXPECT_NEAR(at.x, home.x, 0.5f) << cell.x << "," << cell.y;
                EXPECT_NEAR(at.y, home.y, 0.5f) << cell.x << "," << cell.y;
            }
        if (state == BoardState::kAwaitingInput) {
            for (size_t i = 0; i < counts.size(); ++i)
                EXPECT_EQ(board.GetModel().GetJewelTypes()[i]->onBoardCount, counts[i]) << "kind " << i;
        }
        EXPECT_EQ(board.GetModel().GetIceRemaining(), board.GetRules().CountIcedCells());
        EXPECT_EQ(board.GetModel().GetGoldTilesMade(), gold);
        // Each gold cell came with a scored jewel worth its 50 and a share.
        if (state != BoardState::kSolved) {
            EXPECT_GE(board.GetBoardScore(), int32_t(51 * gold));
        }
        EXPECT_TRUE(m_schedule->due.empty());
        EXPECT_TRUE(board.GetModel().GetJewelManager().GetMovedJewels().empty());
    }

    // Plays the board from its first fill to a win, no move or 40 turns.
    void Play(const std::string& rows, const std::string& kinds);

    SchedulingLogic* m_schedule = nullptr;
    uint32_t m_seed = 1;
};

TEST_F(JBSimulationTest, SeededSwapsPlayEveryKindOfBoardToTheEndWithTheBoardConsistentAfterEachTurn)
{
    const std::string plain = "{jewel_name = 'red'}, {jewel_name = 'gren'}, {jewel_name = 'blue'}";
    // After the first fill a special comes once in about twenty jewels.
    const std::string weighted =
        "{jewel_name = 'red', jewel_weight = 6}, {jewel_name = 'gren', jewel_weight = 6}, "
        "{jewel_name = 'blue', jewel_weight = 6}";
    const std::string specials = weighted +
                                 ", {jewel_name = 'whitepearl', special_power = 5, jewel_weight = 1}, "
                                 "{jewel_name = 'beetle', special_power = 6, jewel_weight = 1}";
    struct Case
    {
        const char* label;
        std::string rows;
        std::string kinds;
    } const cases[] = {
        {"plain", "{2,2,2,2,2},{2,2,2,2,2},{2,2,2,2,2},{2,2,2,2,2},{2,2,2,2,2}", plain},
        {"holes and exit gaps", "{0,2,2,2,0},{2,2,2,2,2},{2,2,4,2,2},{2,2,2,2,2},{2,1,2,1,2}", plain},
        {"ice and rock", "{2,2,2,2,2},{2,12,2,22,2},{2,2,2,2,2},{22,2,12,2,2},{2,2,2,2,2}",
         weighted + ", {jewel_name = 'fire', special_power = 3, jewel_weight = 1}"},
        {"pearls and beetles over gaps", "{2,2,2,2,2},{2,2,2,2,2},{2,2,2,2,2},{2,2,2,2,2},{2,1,2,2,1}",
         specials},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            Play(c.rows, c.kinds);
        } catch (const test::FatalErrorRaised& fatal) {
            ADD_FAILURE() << "fatal: " << fatal.message;
        }
        if (HasFailure())
            return;
    }
}

void JBSimulationTest::Play(const std::string& rows, const std::string& kinds)
{
    {
        m_schedule->due.clear();
        auto board = Fixture(rows, 5, 5, kinds);
        board->SetBoardState(BoardState::kUpgrades);
        board->Course().StartJewelBoard();
        ASSERT_TRUE(Settle(*board, 5000)) << "the first fill lands";
        ExpectSettled(*board, "after the first fill");
        int turns = 0;
        for (; turns < 40 && board->GetBoardState() == BoardState::kAwaitingInput; ++turns) {
            const BoardMove move = board->Tips().FindRandomMove();
            if (!move.IsFound())
                break;
            const BoardCell* target = board->GetCell(move.to.x, move.to.y);
            board->Swap(!target->jewel, move.from, move.to);
            ASSERT_TRUE(Settle(*board, 20000)) << "turn " << turns << " settles";
            ExpectSettled(*board, "after turn " + std::to_string(turns));
            if (HasFailure())
                return;
        }
        EXPECT_GT(turns, 0) << "some swaps were played";
    }
}

// Boards with special jewels: the three plain kinds, then the level's
// specials ("clock", "coin", "moon", "ignite"), laid by index.
class JBSpecialsTest : public JBCourseTest
{
protected:
    void SetUp() override
    {
        JBCourseTest::SetUp();
        DestroyExtendedSoundManager();
        std::string sounds = kBoardSounds;
        sounds.insert(sounds.find("jb_timesup"), "jb_torch = { \"sounds/torch.ogg\" }, jb_sandstorm = { "
                                                 "\"sounds/sandstorm.ogg\" }, ");
        MakeManager(sounds);
        for (const char* kind : {"clock", "coin", "moon", "ignite"})
            AddFile(std::string("icons/jewels/jewels_") + kind + "/items.lua", KindItems(kind));
        std::string items = kItems;
        items.insert(
            items.find("\"BlockScoreGained\""),
            "\"jb_pr_torch\", \"jb_ef_cloudfog1\", \"jb_ef_cloudfog2\", \"jb_ef_moonphase1\", "
            "\"jb_ef_moonphase2\", \"jb_ef_moonphase3\", \"jb_ef_moonphase4\", \"jb_ef_moonphase5\", "
            "\"jb_ef_moonphase6\", \"jb_ef_moonphase7\", \"jb_ef_moonphase8\", \"jb_ef_moonphase9\", "
            "\"jb_ef_moonphase10\", ");
        AddFile("jb/visual_item_surface.lua", items);
        m_items = items;
    }

    std::string m_items;
    // The tips shown since the last call: dots and queued tip lines.
    Strings Tips()
    {
        Strings out = Matching(Take(), "hud dot");
        for (const std::string& line : m_recording->queued)
            if (line.find("Tooltip") != std::string::npos || line.find("state jb_") == 0 ||
                line.find("SetLOState") != std::string::npos)
                out.push_back(line);
        m_recording->queued.clear();
        return out;
    }

    // A 3 x 3 board of the rows with the level's extra keys and kinds.
    std::shared_ptr<JBSurface> SpecialBoard(const std::string& rows, const std::string& extra,
                                            const std::string& kinds = "", const char* name = "jb")
    {
        AddFile("scripts/surfaces/jewelboard_surface.lua",
                "surface = {configuration_table = {visit1 = {board_definition = {" + rows +
                    "}, weights_table = {{jewel_name = 'red'}, {jewel_name = 'gren'}, {jewel_name = 'blue'}" +
                    kinds + "}, board_time = 180000, " + extra + "}}, jewel_table_animations = {}}");
        if (std::string(name) != "jb") {
            // The board's sets carry its name.
            std::string items = m_items;
            for (size_t at = items.find("\"jb_"); at != std::string::npos; at = items.find("\"jb_", at + 1))
                items.replace(at + 1, 2, name);
            AddFile("jb/visual_item_surface.lua", items);
        }
        auto board = Board(name);
        board->Course().JewelStartGameplay();
        return board;
    }

    static void Mark(JBSurface& board, std::initializer_list<CellPos> cells)
    {
        board.GetRules().explosionList.assign(cells.begin(), cells.end());
    }

    static bool Shown(JBSurface& board, const char* set)
    {
        return board.GetItemManager()->GetSet(set, false)->IsEnabled();
    }

    // The times (from now) at which the torches' particles came, by script.
    Strings TorchSteps(JBSurface& board, int ms)
    {
        Strings steps;
        for (int t = 10; t <= ms; t += 10) {
            Advance(10);
            board.GetModel().GetTorchFires().Update();
            for (const std::string& particle : Particles())
                steps.push_back(std::to_string(t) + " " + particle.substr(particle.find(' ') + 1));
        }
        return steps;
    }
};

TEST_F(JBSpecialsTest, AMoondustStepBelowOneCountsAsOneAndTheMoonFillsByPhases)
{
    const int before = LogCount("moondust_step 0");
    auto zero = SpecialBoard("{2, 2, 2}, {2, 2, 2}, {2, 2, 2}",
                             "special_board_feature = 8, moondust_needed = 100, moondust_step = 0");
    EXPECT_EQ(zero->GetModel().GetMoondustStep(), 1);
    EXPECT_EQ(LogCount("moondust_step 0"), before + 1);
    Mark(*zero, {{0, 0}});
    zero->Powers().ApplySpecialPower(SpecialPower::kMoondust);
    EXPECT_TRUE(Shown(*zero, "jb_ef_moonphase2")) << "one collected, a step of one: the second phase";

    auto board = SpecialBoard("{2, 2, 2}, {2, 2, 2}, {2, 2, 2}",
                              "special_board_feature = 8, moondust_needed = 100, moondust_step = 10");
    for (int i = 0; i < 25; ++i) {
        Mark(*board, {{0, 0}});
        board->Powers().ApplySpecialPower(SpecialPower::kMoondust);
    }
    EXPECT_EQ(board->GetRules().moondustRemaining, 75);
    EXPECT_TRUE(Shown(*board, "jb_ef_moonphase3"));
    EXPECT_FALSE(Shown(*board, "jb_ef_moonphase2"));
    std::vector<CellPos> many(70, CellPos{0, 0});
    board->GetRules().explosionList = many;
    board->Powers().ApplySpecialPower(SpecialPower::kMoondust);
    EXPECT_EQ(board->GetRules().moondustRemaining, 5);
    EXPECT_TRUE(Shown(*board, "jb_ef_moonphase10"));
    board->GetRules().explosionList = many;
    board->Powers().ApplySpecialPower(SpecialPower::kMoondust);
    EXPECT_EQ(board->GetRules().moondustRemaining, 0) << "never below 0";
}

TEST_F(JBSpecialsTest, MoondustJewelsAreReleasedWhereverTheLevelListsTheirKind)
{
    // Moondust is the fourth kind; a clock comes last.
    auto board =
        SpecialBoard("{2, 2, 2}, {2, 2, 2}, {2, 2, 2}", "special_board_feature = 8, moondust_needed = 1",
                     ", {jewel_name = 'moon', special_power = 8}, {jewel_name = 'clock', special_power = 2}");
    Put(*board, 0, 0, 0);
    Put(*board, 1, 1, 3);
    Put(*board, 2, 2, 3);
    board->GetModel().GetJewelTypes()[3]->onBoardCount = 2;
    board->GetModel().ReleaseMoondustJewels();
    EXPECT_TRUE(board->GetModel().GetJewelManager().GetMovedJewels().empty()) << "the moon is not full yet";
    board->GetRules().moondustRemaining = 0;
    board->GetModel().ReleaseMoondustJewels();
    EXPECT_EQ(board->GetModel().GetJewelManager().GetMovedJewels(),
              (std::vector<GameSet*>{board->GetJewelAt(1, 1), board->GetJewelAt(2, 2)}));
}

TEST_F(JBSpecialsTest, TorchCellsOfABoardWithoutFireCountAsBurningAndDoNotLight)
{
    auto board =
        SpecialBoard("{2, 2, 5}, {2, 2, 2}, {2, 2, 2}", "", ", {jewel_name = 'ignite', special_power = 7}");
    ASSERT_TRUE(board->GetModel().GetTorches().empty());
    const int before = LogCount("No torch at position 0 2");
    EXPECT_TRUE(board->GetModel().GetTorchFires().IsBurning(0, 2));
    EXPECT_TRUE(board->GetRules().isTorchBurning(*board->GetCell(0, 2)))
        << "no torch waits for an ignite jewel";
    Put(*board, 0, 2, 3);
    Mark(*board, {{0, 2}});
    board->Powers().ApplySpecialPower(SpecialPower::kIgnite);
    EXPECT_FALSE(board->Powers().GetFireSound()) << "nothing was lit";
    EXPECT_EQ(LogCount("No torch at position 0 2"), before + 1) << "said once";
}

TEST_F(JBSpecialsTest, AFireBoardWithoutTorchCellsCouldNeverBeWon)
{
    AddFile(
        "scripts/surfaces/jewelboard_surface.lua",
        "surface = {configuration_table = {visit1 = {board_definition = {{2, 2}}, special_board_feature = 4, "
        "weights_table = {{jewel_name = 'red'}, {jewel_name = 'gren'}, {jewel_name = 'blue'}}, "
        "board_time = 1}}}");
    EXPECT_EQ(test::FatalMessageOf([&] { Board(); }), "Board jb has fire but no torch cells in visit1");
}

TEST_F(JBSpecialsTest, ALitTorchBurnsItsStepsGoesOutAndShowsUnlit)
{
    auto board = SpecialBoard("{2, 2, 5}, {2, 2, 2}, {6, 2, 2}", "special_board_feature = 4",
                              ", {jewel_name = 'ignite', special_power = 7}");
    Particles();
    Put(*board, 0, 2, 3);
    Mark(*board, {{0, 2}});
    board->Powers().ApplySpecialPower(SpecialPower::kIgnite);
    EXPECT_TRUE(board->Powers().GetFireSound()) << "the fire sound loops once a torch burns";
    EXPECT_EQ(board->GetModel().GetTorches()[0].state, 1u);
    EXPECT_EQ(Particles(), Strings{"565,279 particles/ignition_torch.lua"});
    EXPECT_EQ(TorchSteps(*board, 3900),
              (Strings{"400 particles/combustion_torch.lua", "900 particles/combustion_torch.lua",
                       "1400 particles/combustion_torch.lua", "1900 particles/combustion_torch.lua",
                       "2400 particles/combustion_torch.lua", "2900 particles/extinction_torch.lua"}));
    EXPECT_EQ(board->GetModel().GetTorches()[0].state, 0u) << "unlit again at 3800";
    EXPECT_FALSE(board->GetRules().allTorchesLit);
}

TEST_F(JBSpecialsTest, ASecondIgniteKeepsTheBurningSteps)
{
    auto board = SpecialBoard("{2, 2, 5}, {2, 2, 2}, {6, 2, 2}", "special_board_feature = 4");
    board->GetModel().GetTorchFires().Ignite(0, 2);
    TorchSteps(*board, 1000);
    const int32_t ticks = board->GetModel().GetTorches()[0].ticksBurned;
    EXPECT_EQ(ticks, 2);
    board->GetModel().GetTorchFires().Ignite(0, 2);
    EXPECT_EQ(board->GetModel().GetTorches()[0].ticksBurned, ticks);
}

TEST_F(JBSpecialsTest, TorchesThatAllBurnedTogetherGoOutAgainInTheNextGame)
{
    auto board = SpecialBoard("{2, 2, 5}, {2, 2, 2}, {6, 2, 2}", "special_board_feature = 4",
                              ", {jewel_name = 'ignite', special_power = 7}");
    Put(*board, 1, 1, 3);
    board->GetModel().GetTorchFires().Ignite(0, 2);
    board->GetModel().GetTorchFires().Ignite(2, 0);
    TorchSteps(*board, 400);
    EXPECT_TRUE(board->GetRules().allTorchesLit);
    EXPECT_TRUE(board->GetModel().GetTorches()[0].burnForever &&
                board->GetModel().GetTorches()[1].burnForever);
    EXPECT_EQ(board->GetModel().GetJewelManager().GetMovedJewels(),
              std::vector<GameSet*>{board->GetJewelAt(1, 1)})
        << "the ignite jewels on the board explode";
    TorchSteps(*board, 5000);
    EXPECT_EQ(board->GetModel().GetTorches()[0].state, 1u) << "burning for ever";

    board->GetModel().GetTorchFires().ResetAll();
    for (const Torch& torch : board->GetModel().GetTorches()) {
        EXPECT_EQ(torch.state, 0u);
        EXPECT_FALSE(torch.burnForever) << "the level's setting is back";
        EXPECT_EQ(torch.ticksBurned, 0);
    }
    board->GetModel().GetTorchFires().Ignite(0, 2);
    TorchSteps(*board, 3900);
    EXPECT_EQ(board->GetModel().GetTorches()[0].state, 0u) << "the lone torch went out";
}

TEST_F(JBSpecialsTest, CoinsFlyTopFirstAndTheSceneAwardsABonus)
{
    auto board =
        SpecialBoard("{2, 2, 2}, {2, 2, 2}, {2, 2, 2}", "", ", {jewel_name = 'coin', special_power = 1}");
    Put(*board, 2, 0, 3);
    Put(*board, 0, 1, 3);
    Put(*board, 0, 0, 3);
    m_recording->queued.clear();
    Mark(*board, {{2, 0}, {0, 1}, {0, 0}});
    board->Powers().ApplySpecialPower(SpecialPower::kGoldCoin);
    std::vector<std::pair<int, int>> coins;
    for (const QL50::TVec2& coin : board->Powers().GetCoinQueue())
        coins.emplace_back(int(coin.x), int(coin.y));
    EXPECT_EQ(coins, (std::vector<std::pair<int, int>>{{460, 278}, {512, 278}, {460, 382}}));
    EXPECT_EQ(m_recording->queued, Strings{"SpecialAdded() @1550 on hud 4"});
}

TEST_F(JBSpecialsTest, StormsComeEveryIntervalOfPlayAndWaitForThePlayersTurn)
{
    auto board =
        SpecialBoard("{2, 2, 2}, {2, 2, 2}, {2, 2, 2}",
                     "special_board_feature = 2, maximumStormInterval = 20000, minimumStormInterval = 5000");
    board->SetBoardState(BoardState::kIdle);
    board->Course().StartJewelBoard();
    board->SetBoardState(BoardState::kAwaitingInput);
    TakeSounds();
    auto storms = [&](int ms) {
        int count = 0;
        for (int t = 0; t < ms; t += 10) {
            Advance(10);
            board->Powers().UpdateSpecials();
            for (const std::string& sound : TakeSounds())
                count += sound == "sounds/sandstorm.ogg";
        }
        return count;
    };
    EXPECT_EQ(storms(19990), 0);
    EXPECT_EQ(storms(10), 1);
    board->SetBoardState(BoardState::kFailed);
    EXPECT_EQ(storms(25000), 0) << "waits through the lost-board question";
    EXPECT_TRUE(board->Powers().IsStormDue());
    JBSurfaceTestPeer::Pause(*board);
    board->SetBoardState(BoardState::kBusy);
    EXPECT_EQ(storms(100), 0) << "and through a pause";
}

TEST_F(JBCourseTest, AGoldTipThatWillNotComeLetsTheFallsGoOn)
{
    struct Case
    {
        const char* name;
        int gold;
        int swap;
        bool goldCell;
        bool held;
        const char* dot;
    } const cases[] = {
        {"jb", 4001, 5000, true, false, nullptr},
        {"jb_merchants_backroom", 0, 5000, true, false, nullptr},
        {"jb_merchants_backroom", 4001, 4001, true, false, nullptr},
        {"jb_merchants_backroom", 4001, 5000, false, false, nullptr},
        {"jb_merchants_backroom", 4001, 5000, true, true, "hud dot JbGold at 512,330"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.gold) + " " + std::to_string(c.swap));
        m_recording->states["jb_gold"] = c.gold;
        m_recording->states["jb_swap"] = c.swap;
        auto board = PlayBoard("rgb/gbr/brg", c.name);
        board->SetBoardState(BoardState::kBusy);
        if (c.goldCell)
            board->Cascade().MakeGoldTile(1, 1);
        JBSurfaceTestPeer::SetSwapTipPending(*board);
        Take();
        m_recording->queued.clear();
        board->Cascade().ClearExplosions();
        EXPECT_EQ(board->Tips().IsSwapTipPending(), c.held);
        const Strings dots = Matching(Take(), "hud dot");
        EXPECT_EQ(dots, c.dot != nullptr ? Strings{c.dot} : Strings{});
        m_recording->queued.clear();
        board->Cascade().DoFall();
        EXPECT_EQ(Matching(m_recording->queued, "DoFall();").size(), c.held ? 1u : 0u)
            << "held boards ask again 300 ms later";
        board.reset();
    }
}

TEST_F(JBFrameTest, ABalloonHoldsTheShownBoardAndOnlyTheGoldBalloonEndsTheGoldTipsHold)
{
    LatchHud& hud = UseLatchHud();
    auto board = PlayBoard("rgb/gbr/brg", "jb_merchants_backroom");
    board->SetBoardState(BoardState::kAwaitingInput);
    board->Tips().StartHintTimer(false);
    JBSurfaceTestPeer::SetSwapTipPending(*board);

    board->SetVisibleStatus(ElementVisibility::kHidden);
    Take();
    board->Tips().OnGuideBalloonShown(nullptr);
    EXPECT_FALSE(board->IsInputLocked()) << "a precached board is left alone";
    EXPECT_FALSE(hud.latched);
    EXPECT_EQ(Take(), Strings{});
    board->SetVisibleStatus(ElementVisibility::kShown);

    board->Tips().OnGuideBalloonShown(nullptr);
    EXPECT_TRUE(board->IsInputLocked());
    EXPECT_TRUE(hud.latched);
    EXPECT_TRUE(board->Tips().GetHintTimer()->IsPaused());
    EXPECT_EQ(Matching(Take(), "hud reset"), Strings{"hud reset hidden"});
    board->Tips().AfterGuideBalloon("jb_merchants_backroom@bal@swap");
    EXPECT_FALSE(board->IsInputLocked());
    EXPECT_FALSE(hud.latched);
    EXPECT_TRUE(board->Tips().GetHintTimer()->IsRunning());
    const Strings closing = Take();
    EXPECT_EQ(Matching(closing, "hud count"), Strings{"hud count from now"})
        << "the open balloon's time is not charged";
    EXPECT_EQ(Matching(closing, "hud reset"), Strings{"hud reset shown"});
    EXPECT_TRUE(board->Tips().IsSwapTipPending());
    board->Tips().OnGuideBalloonShown(nullptr);
    board->Tips().AfterGuideBalloon("jb_merchants_backroom@bal@gold1");
    EXPECT_FALSE(board->Tips().IsSwapTipPending());
}

TEST_F(JBCourseTest, CtrlPausesAGameInPlayAndSixLetsASwapThroughOnlyInCheatMode)
{
    auto board = PlayBoard("rgb/gbr/brg");
    board->SetContainerType(ContainerSlot::kMain);
    m_window->container.AddSurface(board);
    SetBoardContainersForTests(&m_window->container, &m_window->container);
    struct Case
    {
        int state;
        bool paused;
    } const cases[] = {
        {BoardState::kUpgrades, false}, {BoardState::kStarting, false}, {BoardState::kAwaitingInput, true},
        {BoardState::kBusy, true},      {BoardState::kSolved, false},   {BoardState::kFailed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        board->StartAfterUpgrades();
        board->SetBoardState(c.state);
        bool handled = false;
        board->OnKeyDown(QL50::kKeyControl, 0, handled);
        EXPECT_EQ(board->IsPaused(), c.paused);
        EXPECT_FALSE(handled);
    }
    board->StartAfterUpgrades();
    for (bool cheat : {false, true}) {
        GetSession()->SetCheatMode(cheat);
        board->SetFreeSwapPending(0);
        bool handled = false;
        board->OnKeyDown('6', 0, handled);
        EXPECT_EQ(handled, cheat);
        EXPECT_EQ(board->GetFreeSwapPending(), cheat ? 1 : 0);
    }
    GetSession()->SetCheatMode(false);
}

TEST_F(JBSurfaceTest, ThePremiumBoardActivatesAsTheBoardThenHidesTheAdventureHud)
{
    auto board = std::make_shared<PremiumJewelboardSurface>("jb/");
    board->SetName("jb");
    board->SetRect(QL50::TRect(0, 0, 1024, 768));
    board->Load();
    board->ResetStart();
    EXPECT_EQ(board->GetTypeName(), QL50::str("jewelboard_surface")) << "the board's type script";
    EXPECT_TRUE(board->IsOfKind(JBSurface::kKind));
    board->SetBoardState(BoardState::kAwaitingInput);
    Take();
    board->Activate();
    Strings hud;
    for (const std::string& line : Take())
        if (line.rfind("hud ", 0) == 0 && line != "hud shown")
            hud.push_back(line);
    EXPECT_EQ(hud, (Strings{"hud base state", "hud score counter", "hud reset shown", "hud skip shown",
                            "hud bonus refunded", "hud reset shown", "hud back shown", "hud skip hidden",
                            "hud adventure parts hidden"}))
        << "the board's activation first";
}

TEST_F(JBSpecialsTest, OnlyTheMerchantsBackroomShowsItsTips)
{
    for (const char* item : {"jb_quickmatch", "jb_ctrl", "jb_iswap", "jb_gold"})
        m_recording->states[item] = 4001;
    m_recording->states["jb_swap"] = 5000;
    auto board = SpecialBoard("{2, 2, 2}, {2, 2, 2}, {2, 2, 2}", "", "", "jb_warehouse");
    JBSurfaceTestPeer::SetGoldTilesMade(board->GetModel(), 80);
    board->Cascade().MakeGoldTile(0, 0);
    Take();
    m_recording->queued.clear();
    board->Tips().OfferFeatureTips();
    board->Tips().ShowSwapTip(0, 1);
    board->Tips().ShowGoldTip();
    EXPECT_EQ(Tips(), Strings{});
    for (const char* item : {"jb_quickmatch", "jb_ctrl", "jb_iswap", "jb_gold"})
        EXPECT_EQ(m_recording->states[item], 4001) << item;
}

TEST_F(JBSpecialsTest, QuickMatchAndCtrlTipsComePastThirtyAndSeventyGoldCells)
{
    struct Case
    {
        uint32_t gold;
        int quick;
        int ctrl;
    } const cases[] = {{30, 4001, 4001}, {31, 5000, 4001}, {70, 5000, 4001}, {71, 5000, 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gold);
        m_recording->states["jb_quickmatch"] = 4001;
        m_recording->states["jb_ctrl"] = 4001;
        auto board = PlayBoard("rgr/grb/bgb", "jb_merchants_backroom");
        JBSurfaceTestPeer::SetGoldTilesMade(board->GetModel(), c.gold);
        Take();
        m_recording->queued.clear();
        board->Tips().OfferFeatureTips();
        EXPECT_EQ(m_recording->states["jb_quickmatch"], c.quick);
        EXPECT_EQ(m_recording->states["jb_ctrl"], c.ctrl);
        const Strings dots = Matching(Take(), "hud dot JbQmatch");
        EXPECT_EQ(dots.size(), c.quick == 5000 ? 1u : 0u) << "at a possible move";
    }
}

TEST_F(JBSpecialsTest, TheMoondustTipPointsAtTheLaterJewelOnceEveryJewelRests)
{
    m_recording->states["jb_moondust1"] = 4001;
    auto board = SpecialBoard("{2, 2, 2}, {2, 2, 2}, {2, 2, 2}", "special_board_feature = 8",
                              ", {jewel_name = 'moon', special_power = 8}");
    board->GetRules().allTorchesLit = true;
    Put(*board, 0, 2, 3);
    Put(*board, 1, 0, 3);
    Put(*board, 2, 2, 0);
    board->GetModel().GetJewelTypes()[3]->onBoardCount = 2;
    board->GetJewelAt(2, 2)->motion = GameSet::kMoving;
    Take();
    board->Tips().ShowSpecialJewelTip(8, true, "jb_moondust1", SpecialPower::kMoondust, "JbMoondust");
    EXPECT_EQ(Tips(), Strings{}) << "a jewel still moves";
    board->GetJewelAt(2, 2)->motion = GameSet::kIdle;
    board->Tips().OfferFeatureTips();
    EXPECT_EQ(Tips(), (Strings{"hud dot JbMoondust at 460,330", "state jb_moondust1 5000"}));
}

TEST_F(JBSpecialsTest, AWarehouseWithoutBuriedCellsConsumesItsTipSilently)
{
    m_recording->states["jb_burried"] = 4001;
    auto plain = SpecialBoard("{2, 2, 2}, {2, 2, 2}, {2, 2, 2}", "", "", "jb_warehouse");
    plain->GetRules().coversPresent = true;
    Take();
    m_recording->queued.clear();
    plain->Tips().OfferFeatureTips();
    EXPECT_EQ(Tips(), Strings{"state jb_burried 5000"});
    m_recording->states["jb_burried"] = 4001;
    plain->GetCell(1, 2)->buried = true;
    plain->Tips().OfferFeatureTips();
    EXPECT_EQ(Tips(), (Strings{"state jb_burried 5000",
                               "ShowTooltipAt( 564.000000, 330.000000, 'JbBurried') @2500 on  4"}));
}

TEST_F(JBSpecialsTest, AStormShowsTheFirstStormTipAloneWhileItIsPending)
{
    for (const char* item : {"jb_sandstorm1", "jb_sandstorm2", "jb_sandstorm3"})
        m_recording->states[item] = 4001;
    auto board = SpecialBoard("{2, 2, 2}, {2, 2, 2}, {2, 2, 2}", "special_board_feature = 2");
    Take();
    m_recording->queued.clear();
    board->Tips().ShowSandstormTip(1);
    board->Tips().ShowSandstormTip(3);
    EXPECT_EQ(Tips(), (Strings{"hud dot JbSandstorm1 at 612,386",
                               "SetLOState('jb_sandstorm1',EnumLIS.CustomEndState); @2000 on  4"}));
}

// The bonuses pressed on the board, with the board's jewels laid by the test.
class JBBonusTest : public JBCourseTest
{
protected:
    std::shared_ptr<JBSurface> BonusBoard(const std::string& rows, unsigned bonus)
    {
        auto board = PlayBoard(rows);
        board->GetModel().SetChainLevel(1);
        Store().SelectedJbBonus->Get() = bonus;
        Take();
        TakeSounds();
        m_recording->queued.clear();
        return board;
    }
    // The board's steps queued since the last call.
    Strings Steps()
    {
        Strings steps = Matching(m_recording->queued, " on jb ");
        m_recording->queued.clear();
        return steps;
    }
    // Every empty cell gets a red jewel.
    static void Refill(JBSurface& board)
    {
        for (int x = 0; x < 3; ++x)
            PlaceRow(board, x, "rrr");
    }
};

TEST_F(JBBonusTest, TheOneCellBonusBlowsUpAJewelFreesABuriedOneAndGildsAnEmptyCell)
{
    const Strings explosion{"sounds/match.ogg", "sounds/jwin.ogg"};
    struct Case
    {
        const char* what;
        const char* rows;
        void (*prepare)(JBSurface&, BoardCell&);
        bool spent;
        bool jewelAfter;
        bool goldAfter;
        Strings sounds;
        int state;
        int score;
    } const cases[] = {
        {"plain", "rgr/grb/bgb", [](JBSurface&, BoardCell&) {}, true, false, true, explosion,
         BoardState::kBusy, 51},
        {"iced",
         "rgr/grb/bgb",
         [](JBSurface&, BoardCell& c) { c.iced = true; },
         false,
         true,
         false,
         {},
         BoardState::kAwaitingInput,
         0},
        {"clouded",
         "rgr/grb/bgb",
         [](JBSurface&, BoardCell& c) { c.clouded = true; },
         false,
         true,
         false,
         {},
         BoardState::kAwaitingInput,
         0},
        {"buried",
         "rgr/grb/bgb",
         [](JBSurface&, BoardCell& c) { c.buried = true; },
         true,
         true,
         false,
         {"sounds/unburry.ogg", "sounds/match.ogg", "sounds/jwin.ogg"},
         BoardState::kBusy,
         0},
        {"empty",
         "rgr/g.b/bgb",
         [](JBSurface&, BoardCell&) {},
         true,
         false,
         true,
         {},
         BoardState::kAwaitingInput,
         0},
        {"gold",
         "rgr/g.b/bgb",
         [](JBSurface& b, BoardCell&) { b.Cascade().MakeGoldTile(1, 1); },
         false,
         false,
         true,
         {},
         BoardState::kAwaitingInput,
         0},
        {"blocked",
         "rgr/g.b/bgb",
         [](JBSurface&, BoardCell& c) { c.kind = CellKind::kBlocked; },
         true,
         false,
         true,
         {},
         BoardState::kAwaitingInput,
         0},
        {"an empty torch", "rgr/g.b/bgb",
         [](JBSurface&, BoardCell& c) {
             c.kind = CellKind::kFirstTorch;
             c.torchNumber = CellKind::kFirstTorch;
         },
         true, false, false, explosion, BoardState::kBusy, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto board = BonusBoard(c.rows, kOneCellBonus);
        BoardCell& cell = *board->GetCell(1, 1);
        c.prepare(*board, cell);
        const uint32_t goldBefore = board->GetModel().GetGoldTilesMade();
        Click(*board, 1, 1);
        EXPECT_EQ(HudLines(Take()), c.spent ? Strings{"hud bonus used up"} : Strings{});
        EXPECT_EQ(bool(cell.jewel), c.jewelAfter);
        EXPECT_EQ(cell.goldTile, c.goldAfter);
        EXPECT_FALSE(cell.buried) << "a buried jewel is freed";
        EXPECT_EQ(TakeSounds(), c.sounds);
        EXPECT_EQ(board->GetBoardState(), c.state);
        EXPECT_EQ(board->GetBoardScore(), c.score);
        EXPECT_EQ(board->GetModel().GetGoldTilesMade() - goldBefore, c.goldAfter && c.spent ? 1u : 0u);
        EXPECT_EQ(Steps().size(), c.state == BoardState::kBusy ? 2u : 0u) << "an explosion's turn goes on";
    }
}

TEST_F(JBBonusTest, AOneCellBonusThatExplodesNothingIsSpentAndItsTurnStillEnds)
{
    auto board = BonusBoard("rgr/g.b/bgb", kOneCellBonus);
    board->Activate();
    BoardCell& torch = *board->GetCell(1, 1);
    torch.kind = CellKind::kFirstTorch;
    torch.torchNumber = CellKind::kFirstTorch;
    Take();
    Click(*board, 1, 1);
    EXPECT_EQ(HudLines(Take()), Strings{"hud bonus used up"});
    EXPECT_EQ(board->GetBoardState(), BoardState::kBusy);
    EXPECT_EQ(Steps(), (Strings{"ClearExplosions(); @1 on jb 4", "DoFall(); @1 on jb 4"}))
        << "no step is due at once";
    board->Cascade().ClearExplosions();
    board->Cascade().DoFall();
    EXPECT_EQ(board->GetBoardState(), BoardState::kAwaitingInput) << "the player's turn again";
}

TEST_F(JBBonusTest, TheShapeBonusMarksAPlusAHookATeeAndAPlusAgainClippedAtTheEdge)
{
    auto board = BonusBoard("rrr/rrr/rrr", kShapeBonus);
    VisualItemSet* preview = board->GetItemManager()->GetSet("jb_ef_bonus1", false);
    struct Case
    {
        const char* shape;
        int x, y;
        const char* left;
        uint32_t next;
    } const cases[] = {
        {"plus", 1, 1, "r.r/.../r.r", 2},
        {"hook", 1, 1, "r.r/r.r/..r", 3},
        {"tee", 1, 1, "rr./.../rr.", 1},
        {"plus at the corner", 0, 0, "..r/.rr/rrr", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        // Each use's score pop-ups are named by their time.
        Advance(10);
        Refill(*board);
        preview->SetEnabled(true);
        Take();
        Click(*board, c.x, c.y);
        EXPECT_EQ(Grid(*board), c.left);
        EXPECT_EQ(board->GetModel().GetBonusShape(), c.next);
        EXPECT_FALSE(preview->IsEnabled()) << "the previews go after a use";
        EXPECT_EQ(HudLines(Take()), Strings{"hud bonus used up"});
        EXPECT_EQ(board->GetBoardState(), BoardState::kBusy);
    }
}

TEST_F(JBBonusTest, TheRowBonusBlowsUpTheRowsJewelsAndGildsItsEmptyCells)
{
    auto board = BonusBoard("rgb/.r./gbg", kRowBonus);
    Click(*board, 1, 0);
    EXPECT_EQ(Grid(*board), "rgb/.../gbg");
    for (int y = 0; y < 3; ++y)
        EXPECT_TRUE(board->GetCell(1, y)->goldTile) << y;
    EXPECT_EQ(board->GetModel().GetGoldTilesMade(), 3u);
    EXPECT_EQ(HudLines(Take()), Strings{"hud bonus used up"});
    EXPECT_EQ(TakeSounds(), (Strings{"sounds/match.ogg", "sounds/jwin.ogg"}));
}

TEST_F(JBBonusTest, TheColourBonusBlowsUpEveryJewelOfTheColourInOneStep)
{
    auto board = BonusBoard("rgr/grb/rgb", kColourBonus);
    Click(*board, 2, 0);
    EXPECT_EQ(Grid(*board), ".g./g.b/.gb");
    EXPECT_EQ(TakeSounds(), (Strings{"sounds/match.ogg", "sounds/jwin.ogg"})) << "one explosion";
    EXPECT_EQ(board->GetBoardScore(), 4 * (50 + 2)) << "four cells share n - 2 = 2";
    EXPECT_EQ(HudLines(Take()), Strings{"hud bonus used up"});
    EXPECT_EQ(board->GetBoardState(), BoardState::kBusy);
}

TEST_F(JBBonusTest, TheBoardFacePicksTheNextShapeAndAsksForTheRiverTipOnEveryBoard)
{
    HudBoardFace& face = GetJewelBoardHudFace();
    m_recording->states["jb_underground_river_nongold"] = 4001;
    for (const char* name : {"jb", "jb_underground_river"}) {
        SCOPED_TRACE(name);
        auto board = PlayBoard("rgb/gbr/brg", name);
        board->Cascade().MakeGoldTile(0, 0);
        m_recording->queued.clear();
        face.AdvanceBonusShape(board);
        EXPECT_EQ(board->GetModel().GetBonusShape(), 2u);
        face.ShowRiverTip(board);
        const bool river = std::string(name) == "jb_underground_river";
        EXPECT_EQ(
            m_recording->queued,
            river ? Strings{"ShowTooltipAt( 512.000000, 278.000000, 'JbUndergroundRiverNongold') @500 on  4"}
                  : Strings{})
            << "at the first jewel not on gold";
        EXPECT_EQ(m_recording->states["jb_underground_river_nongold"], 4001) << "the tip comes again";
    }
    m_recording->states["jb_underground_river_nongold"] = 5000;
    auto board = PlayBoard("rgb/gbr/brg", "jb_underground_river");
    m_recording->queued.clear();
    board->Tips().ShowUndergroundRiverTip();
    EXPECT_TRUE(m_recording->queued.empty()) << "once its item has ended";
}

TEST_F(JBSpecialsTest, TheUpgradesTipPointsAboveTheFirstOwnedBonus)
{
    m_recording->states["jb_upgrades"] = 4001;
    m_recording->states["jb_golddone"] = 5000;
    Store().JbBonusCounts->Get() = {0, 0, 2, 0};
    for (const char* name : {"hud_pr_jbbonus1", "hud_pr_jbbonus3"})
        m_hud->items.AddItem(new VisualItem(name));
    m_hud->items.GetSet("hud_pr_jbbonus1", false)->SetPosition(QL50::TVec2(700.0f, 36.0f));
    VisualItemSet* third = m_hud->items.GetSet("hud_pr_jbbonus3", false);
    third->SetPosition(QL50::TVec2(812.0f, 36.0f));
    const QL50::TVec2 centre = third->GetCenter();
    auto board = SpecialBoard("{2, 2, 2}, {2, 2, 2}, {2, 2, 2}", "");
    board->SetBoardState(BoardState::kAwaitingInput);
    Take();
    m_recording->queued.clear();
    board->Tips().OfferFeatureTips();
    EXPECT_EQ(
        Tips(),
        (Strings{QL50::Format("hud dot JbUpgrades at %i,%i", int(centre.x), int(centre.y - 20.0f)).c_str(),
                 "SetLOState('jb_upgradesdone',EnumLIS.CustomEndState); @5000 on jb_merchants_backroom 4",
                 "state jb_upgrades 5000"}));
}

} // namespace
} // namespace zandor_interactive
