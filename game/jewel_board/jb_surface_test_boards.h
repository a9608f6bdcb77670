/*
 * Drives a jewel board in four settings: hovering with the HUD's time latch, long seeded play,
 * levels with special jewels, and bonus presses. Where a setting needs its own Lua files, sounds
 * or scene logic, they are put in place before the board is made, because loading reads them. In
 * seeded play the scene logic keeps a timetable of the queued Lua steps, and the fixture runs them
 * and checks the settled board against its own model. The other settings mostly read the log and
 * the queued lines.
 */
#pragma once

// The jewel board's test fixtures for its frame, a seeded player, special
// jewels and bonuses.
#include "game/jewel_board/jb_surface_test_fixture.h"

namespace zandor_interactive {
namespace board_test {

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
    // Clearing drops every surface in the window's container, so call this before adding others.
    // m_hud is pointed at the new HUD too, so that the fixture doesn't go on using the one taken
    // out.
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
    // x is the row and y the column, so the column drives the horizontal pixel: cell (1, 2) is
    // hovered at 460 + 104 = 564 across and 278 + 52 = 330 down.
    void HoverCell(JBSurface& board, int x, int y) { Hover(board, 460 + 52 * y, 278 + 52 * x); }
    static void SelectBonus(unsigned bonus) { GetGameStateStore()->SelectedJbBonus->Get() = bonus; }
    // A tile counts as highlighted when its first image's sprite is tinted with green below one
    // half; a tile without an image or sprite counts as plain.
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
        for (uint32_t x = 0; x < board.GetModel().GetRows(); ++x) {
            if (x > 0)
                text += '/';
            for (uint32_t y = 0; y < board.GetModel().GetColumns(); ++y) {
                const BoardCell& cell = *board.GetModel().GetCell(int32_t(x), int32_t(y));
                // Hidden wins over highlighted, so a tinted but disabled tile reads '.'. With only
                // the middle tile of nine tinted the text is "ooo/o#o/ooo".
                text += !cell.tileSet->IsEnabled() ? '.' : Highlighted(cell) ? '#' : 'o';
            }
        }
        return text;
    }
};

// Runs the board's queued Lua steps when they are due, as the scene would.
class SchedulingLogic : public RecordingLogic
{
public:
    using RecordingLogic::RecordingLogic;
    void QueueDelayedLuaCall(const QL50::str& code, int delay, const QL50::str& surface, int option,
                             const QL50::str& queue) override
    {
        RecordingLogic::QueueDelayedLuaCall(code, delay, surface, option, queue);
        // Times count on this class's own clock. At now = 30 a delay of 200 falls due at 230, and
        // a negative delay counts as 0, so it falls due at 30.
        due.push_back({now + std::max(delay, 0), serial++, code.c_str()});
    }
    struct Step
    {
        int at;
        int serial;
        std::string code;
    };
    std::vector<Step> due;
    // Moved only by Settle, in step with the fixture's clock.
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
        // m_recording must follow to the new logic, or the inherited helpers would read the one
        // being replaced. Both pointers are taken before ownership moves away.
        m_recording = logic.get();
        InstallFake(&SetSceneLogicInterface, std::move(logic));
        // The queued steps really run here, so the functions they may call need a body; one
        // already defined is left alone.
        m_script->DoLuaString(
            "for _, name in ipairs({'PlayActionSound', 'PlayActionSoundFull', 'LeaveBackFrom'}) do "
            "if _G[name] == nil then _G[name] = function() end end end");
        for (const char* kind : {"fire", "whitepearl", "beetle"})
            AddFile(std::string("icons/jewels/jewels_") + kind + "/items.lua", KindItems(kind));
        // Successive requests get different seeds, yet the sequence repeats in every run:
        // 2654435761 first, then 1013904226 once the 32-bit product wraps. The lambda holds this
        // fixture, so the source must be withdrawn in TearDown.
        SetBoardSeedSourceForTests([this] { return m_seed++ * 2654435761u; });
    }

    // Tiles 52 pixels apart for the rows and columns, as the sample lays
    // out its boards.
    static std::string Items(int rows, int columns)
    {
        // The sizes are written into the Lua loops: 5 rows and 5 columns give tiles from
        // jb_pr_blr1s1 at (300, 150) to jb_pr_blr5s5 at (508, 358).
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

    // rows and kinds are pasted in as the insides of two Lua tables, so rows reads like {2, 2},
    // {2, 2}. rowCount and columnCount must match it, or cells and tiles won't pair up.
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
        // The check for rest comes at the end of a frame, so at least one frame passes first. A
        // limit of 5000 allows 500 frames.
        for (int t = 0; t < limitMs; t += 10) {
            Advance(10);
            m_schedule->now += 10;
            board.Update();
            // The stable sort keeps steps due at the same moment in the order they were queued.
            std::stable_sort(m_schedule->due.begin(), m_schedule->due.end(),
                             [](const auto& a, const auto& b) { return a.at < b.at; });
            while (!m_schedule->due.empty() && m_schedule->due.front().at <= m_schedule->now) {
                // The text is copied and the step removed before it runs, because running it may
                // queue more steps and move the vector's storage. A new step goes to the back and
                // runs in this pass only if it and everything ahead of it are due; otherwise the
                // next frame sorts it into place.
                const std::string code = m_schedule->due.front().code;
                m_schedule->due.erase(m_schedule->due.begin());
                m_script->DoLuaString(code.c_str());
            }
            // All three must be quiet: jewels can be at rest while a step that will move them is
            // still queued.
            if (m_schedule->due.empty() && board.GetModel().GetJewelManager().GetMovedJewels().empty() &&
                !AnyMoving(board))
                return true;
        }
        return false;
    }

    static bool AnyMoving(JBSurface& board)
    {
        for (const BoardRow& row : board.GetModel().GetBoard())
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
        for (const BoardRow& row : board.GetModel().GetBoard())
            for (const BoardCell& cell : row) {
                gold += cell.goldTile ? 1 : 0;
                // A cell may be blocked at rest only if it was blocked from the start.
                EXPECT_FALSE(cell.kind == CellKind::kBlocked && cell.initialKind != CellKind::kBlocked)
                    << "a cell still waits at " << cell.x << "," << cell.y;
                if (!cell.jewel)
                    continue;
                ++counts.at(cell.jewel->typeIndex);
                EXPECT_EQ(cell.jewel->x, int32_t(cell.x));
                EXPECT_EQ(cell.jewel->y, int32_t(cell.y));
                // This leaves the method at once, as the position checks below go through the
                // pointer. It doesn't stop the caller, which is why Play asks HasFailure
                // afterwards.
                ASSERT_NE(cell.jewel->set, nullptr);
                const QL50::TVec2 at = cell.jewel->set->GetCenter();
                const QL50::TVec2 home =
                    board.Cells().GetCellSet(int32_t(cell.x), int32_t(cell.y))->GetCenter();
                EXPECT_NEAR(at.x, home.x, 0.5f) << cell.x << "," << cell.y;
                EXPECT_NEAR(at.y, home.y, 0.5f) << cell.x << "," << cell.y;
            }
        // The counts per kind are compared only while the board waits for a swap; a solved or
        // failed board isn't held to them.
        if (state == BoardState::kAwaitingInput) {
            for (size_t i = 0; i < counts.size(); ++i)
                EXPECT_EQ(board.GetModel().GetJewelTypes()[i]->onBoardCount, counts[i]) << "kind " << i;
        }
        EXPECT_EQ(board.GetModel().GetIceRemaining(), board.GetModel().GetRules().CountIcedCells());
        EXPECT_EQ(board.GetModel().GetGoldTilesMade(), gold);
        // Each gold cell came with a scored jewel worth its 50 and a share.
        if (state != BoardState::kSolved) {
            // With 4 gold cells the score must be at least 204. A solved board is left out of this
            // check.
            EXPECT_GE(board.GetModel().GetBoardScore(), int32_t(51 * gold));
        }
        EXPECT_TRUE(m_schedule->due.empty());
        EXPECT_TRUE(board.GetModel().GetJewelManager().GetMovedJewels().empty());
    }

    // Plays the board from its first fill to a win, no move or 40 turns.
    void Play(const std::string& rows, const std::string& kinds);

    SchedulingLogic* m_schedule = nullptr;
    // Runs on through the whole test, so a second Play in one test goes on with new seeds.
    uint32_t m_seed = 1;
};

inline void JBSimulationTest::Play(const std::string& rows, const std::string& kinds)
{
    {
        // Steps left over from an earlier board would otherwise run against this one.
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
            const BoardCell* target = board->GetModel().GetCell(move.to.x, move.to.y);
            // The first argument is true when the target cell holds no jewel, that is, for a move
            // into a gap rather than a trade of two jewels.
            board->Swaps().Swap(!target->jewel, move.from, move.to);
            ASSERT_TRUE(Settle(*board, 20000)) << "turn " << turns << " settles";
            ExpectSettled(*board, "after turn " + std::to_string(turns));
            // EXPECT failures don't end the loop by themselves, and playing on from a broken board
            // would only pile up more of them.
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
        // The new sounds go in just before the jb_timesup key, so kBoardSounds must keep that key:
        // if find failed, insert would throw.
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

    // Kept so that SpecialBoard can rename the sets without losing the special ones.
    std::string m_items;
    // The tips shown since the last call: dots and queued tip lines.
    Strings Tips()
    {
        Strings out = Matching(Take(), "hud dot");
        // Queued lines that match none of these patterns are lost too, since the whole queue is
        // cleared below.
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
        // extra is pasted in as further keys of the level and kinds as further weights, so kinds
        // must begin with a comma. The first kind added gets index 3, after red, gren and blue.
        AddFile("scripts/surfaces/jewelboard_surface.lua",
                "surface = {configuration_table = {visit1 = {board_definition = {" + rows +
                    "}, weights_table = {{jewel_name = 'red'}, {jewel_name = 'gren'}, {jewel_name = 'blue'}" +
                    kinds + "}, board_time = 180000, " + extra + "}}, jewel_table_animations = {}}");
        if (std::string(name) != "jb") {
            // The board's sets carry its name.
            std::string items = m_items;
            // Only the two letters after the quote are replaced: with the name "xy",
            // "jb_pr_blr1s1" becomes "xy_pr_blr1s1". The search resumes past that quote, so it
            // ends even when the new name starts with jb.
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
        // Replaces the list, so a second call doesn't add to the first.
        board.GetModel().GetRules().explosionList.assign(cells.begin(), cells.end());
    }

    static bool Shown(JBSurface& board, const char* set)
    {
        return board.GetItemManager()->GetSet(set, false)->IsEnabled();
    }

    // The times (from now) at which the torches' particles came, by script.
    Strings TorchSteps(JBSurface& board, int ms)
    {
        Strings steps;
        // Only the torches are updated, not the rest of the board. Each particle loses its
        // position, so "460,278 spark" seen in the third step becomes "30 spark".
        for (int t = 10; t <= ms; t += 10) {
            Advance(10);
            board.GetModel().GetTorchFires().Update();
            for (const std::string& particle : Particles())
                steps.push_back(std::to_string(t) + " " + particle.substr(particle.find(' ') + 1));
        }
        return steps;
    }
};

// The bonuses pressed on the board, with the board's jewels laid by the test.
class JBBonusTest : public JBCourseTest
{
protected:
    std::shared_ptr<JBSurface> BonusBoard(const std::string& rows, unsigned bonus)
    {
        auto board = PlayBoard(rows);
        board->GetModel().SetChainLevel(1);
        Store().SelectedJbBonus->Get() = bonus;
        // What starting the board logged, played and queued is thrown away, so a test sees only
        // what its bonus causes.
        Take();
        TakeSounds();
        m_recording->queued.clear();
        return board;
    }
    // The board's steps queued since the last call.
    Strings Steps()
    {
        // A recorded call reads like "code @200 on jb 0", so this keeps the calls made for the
        // surface named jb; the clear drops the others as well.
        Strings steps = Matching(m_recording->queued, " on jb ");
        m_recording->queued.clear();
        return steps;
    }
    // Every empty cell gets a red jewel.
    static void Refill(JBSurface& board)
    {
        // PlaceRow leaves occupied cells alone, so jewels that survived a bonus keep their kind.
        for (int x = 0; x < 3; ++x)
            PlaceRow(board, x, "rrr");
    }
};

} // namespace board_test
} // namespace zandor_interactive
