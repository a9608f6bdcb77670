/*
 * Drives a real electrical circuit surface, built from fixture scripts, while the HUD and the
 * scene logic are fakes that write their calls into one shared log. The fixture installs the fakes
 * and files first; Built then loads a surface and Started brings it into play on a layout that is
 * neither solved nor shorted. Tests plant wires straight in the model where they need a known
 * board, then act through mouse input, Lua calls or the surface's own methods. Take and TakeSounds
 * hand over what was recorded and empty it, so a check sees what happened since the previous one.
 */
#include "game/minigames_placement/electrical_circuit_surface.h"

#include "game/minigames_common/placement_test_support.h"
#include "game/minigames_placement/minigames_placement_installer.h"

#include "game/dialogs/dialogue_contents_test_support.h"
#include "game/hud/i_control.h"

#include "game/core/fatal_test_support.h"
#include "game/core/sequencer.h"
#include "game/surfaces/surface_factory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TVec2;
using CircuitModel = ElectricalCircuitModel;
using Status = CircuitModel::Status;
using Strings = std::vector<std::string>;

// Every action has a single sound file, so the file name a test reads back tells exactly which
// action was played.
constexpr const char* kCircuitSounds = R"(
return {
  music_lists = {},
  action_sounds = {
    puzzle_done = { "sounds/puzzle_done.ogg" },
    piece_take = { "sounds/take.ogg" },
    piece_place = { "sounds/place.ogg" },
    piece_rotate = { "sounds/rotate.ogg" },
    bad_end = { "sounds/bad_end.ogg" },
    spark = { "sounds/spark.ogg" },
    rotate_cogwheels = { "sounds/cogwheels.ogg" },
    bp_jigsawmap_wrong = { "sounds/wrong.ogg" },
  },
}
)";

// The inventory bar as a control with nothing to animate: it shows and hides
// at once.
class FakeBar : public IControl
{
public:
    int GetType() const override { return kInventoryBar; }
    void Draw() override {}
    // With no animation behind this name, Hide finishes within the call, which lets the restart
    // test read the log directly after it.
    QL50::str GetAnimationName() const override { return "no_such_animation"; }
};

// Writes the inventory bar's calls into the log the base HUD also gets, so the lines of both stay
// in the order of the calls. The log is borrowed and has to outlive the HUD.
class CircuitHud : public test::FakeHud
{
public:
    explicit CircuitHud(std::vector<std::string>* log) : FakeHud(log), m_log(log) {}

    void SetInventoryShown(bool shown) override
    {
        m_log->push_back(shown ? "hud bar shown" : "hud bar hidden");
    }
    void SetInventoryHideDelay(uint32_t ms) override
    {
        m_log->push_back("hud bar delay " + std::to_string(ms));
    }
    // Hands out the same bar on every call, so a test that hides the bar member reaches the very
    // control the surface listens to.
    std::shared_ptr<IControl> GetInventoryControl() override { return bar; }

    // Owned here because the surface keeps its drawer as a weak pointer; without this reference
    // the bar would be gone before a test could hide it.
    std::shared_ptr<FakeBar> bar = std::make_shared<FakeBar>();

private:
    std::vector<std::string>* m_log;
};

// The scene's block: item states, the item on the cursor.
class CircuitScene : public test::FakeSceneLogic
{
public:
    explicit CircuitScene(std::vector<std::string>* log) : FakeSceneLogic(log), m_log(log) {}

    void SetItemState(const QL50::str& name, int state) override
    {
        // The state is both stored and logged: tests read the map for the final value and the log
        // for the fact that it was set again, as with "state wire_item 1004" after a restart.
        states[name.c_str()] = state;
        m_log->push_back(std::string("state ") + name.c_str() + " " + std::to_string(state));
    }
    // An empty name stands for a cursor without an item.
    QL50::str GetHeldItemName() const override { return held.c_str(); }
    void ReturnHeldItem() override
    {
        // Logged for a real item alone, so a return with an empty cursor leaves no line behind.
        if (!held.empty())
            m_log->push_back("held item " + held + " returned");
        held.clear();
    }

    // Tests put an item on the cursor by writing its name here, and take it off again by clearing
    // it.
    std::string held;

private:
    std::vector<std::string>* m_log;
};

// Holds the fakes and the shared helpers. m_scene is a plain pointer into the installed scene
// logic, which owns itself through InstallFake, while the HUD is shared with the window's
// container.
class ElectricalCircuitSurfaceTest : public test::PlacementSurfaceTest
{
protected:
    void SetUp() override
    {
        InstallGameMinigamesPlacement();
        SetUpWithSounds(kCircuitSounds);
        // Makes a fatal error throw rather than end the process, so that the bad content test can
        // catch it and compare its message.
        test::ThrowOnFatalErrors();
        auto scene = std::make_unique<CircuitScene>(&log);
        // Both pointers are taken before the move below, since the unique pointer is empty
        // afterwards.
        m_scene = scene.get();
        m_logic = scene.get();
        InstallFake(&SetSceneLogicInterface, std::move(scene));
        // Emptied first, so that the circuit's HUD is the one HUD in the container.
        m_window->container.Clear();
        m_circuitHud = std::make_shared<CircuitHud>(&log);
        m_hud = m_circuitHud;
        m_window->container.AddSurface(m_hud);
        // The circuit fixture brings no palette of its own and borrows the picture from the jigsaw
        // content.
        AddFile("minigames/circuit/images/palette.png",
                test::ContentFile("minigames/jigsaw/images/palette.png"));
        AddFile("minigames/circuit/visual_item_surface.lua", Fixture("visual_item_surface.lua"));
        UseConfiguration(Fixture("electrical_circuit_surface.lua"));
    }
    void TearDown() override
    {
        // Undone before the base tears down, so the throwing behaviour does not reach into later
        // tests.
        test::EndOnFatalErrors();
        PlacementSurfaceTest::TearDown();
    }

    static std::string Fixture(const char* file)
    {
        return test::FixtureFile(std::string("electrical_circuit/") + file);
    }

    void UseConfiguration(const std::string& script)
    {
        // Has to run before Built, which reads the script while loading. Adding the same path
        // again replaces the earlier text, which the tests with several cases depend on.
        AddFile("scripts/surfaces/electrical_circuit_surface.lua", script);
    }
    // The fixture's configuration with one text replaced.
    void UseChangedConfiguration(const std::string& from, const std::string& to)
    {
        // Starts from the unchanged fixture each time, so changes from successive calls do not add
        // up.
        std::string script = Fixture("electrical_circuit_surface.lua");
        const size_t at = script.find(from);
        // Replaces the first match alone. A text that is not found fails the test but returns just
        // from this helper, so the caller goes on with the configuration it had.
        ASSERT_NE(at, std::string::npos) << from;
        script.replace(at, from.size(), to);
        UseConfiguration(script);
    }

    // Makes a loaded circuit that is not started yet: its status is 0 and it takes no pieces. The
    // log and the sounds of loading are dropped, so tests begin with empty records.
    std::shared_ptr<ElectricalCircuitSurface> Built()
    {
        std::shared_ptr<BasicSurface> made =
            GetSurfaceFactory()->CreateSurface("electrical_circuit_surface", "minigames/circuit/");
        // The cast is unchecked and relies on the factory making a circuit for this type name.
        auto circuit = std::static_pointer_cast<ElectricalCircuitSurface>(made);
        // Set before Load because the name appears in the loading errors and in the names of the
        // sets the tests look up, such as mg_circuit_pr_dot.
        circuit->SetName("mg_circuit");
        circuit->SetRect(QL50::TRect(0, 0, 1024, 768));
        circuit->Load();
        circuit->ResetStart();
        Take();
        TakeSounds();
        return circuit;
    }
    // A circuit started on a layout that neither shorts nor is complete;
    // blank: every piece without wires, so that nothing is ever judged
    // complete or short.
    std::shared_ptr<ElectricalCircuitSurface> Started(bool blank = false)
    {
        auto circuit = Built();
        // Without wires no current gets anywhere, so the loop below ends in its first round.
        if (blank)
            BlankAll(*circuit, {}, {});
        // Lays the board out anew until no current reaches the right edge, at most 50 times. This
        // happens before the start, because a shorted layout during play is judged at once and
        // would queue a reset.
        for (int i = 0; i < 50; ++i) {
            const CircuitModel::Evaluation e = circuit->GetModel().Evaluate(false);
            if (!e.redReached && !e.greenReached)
                break;
            circuit->Restart();
        }
        EXPECT_TRUE(Lua("StartElectricalCircuit()"));
        Take();
        TakeSounds();
        return circuit;
    }

    // The cell's centre cut to whole pixels: 272 + 34 = 306 across and 108 + 34 = 142 down, with
    // 69 per cell. Cell (4, 4) gives (582, 418), where the model has (582.5, 418.5).
    static TPoint CellPoint(int x, int y) { return TPoint(306 + 69 * x, 142 + 69 * y); }
    static TPoint At(const ElectricalCircuitSurface& circuit, int piece)
    {
        // Read from the piece and not from a cell, so it also finds pieces that lie loose beside
        // the board.
        const TVec2 c = circuit.GetModel().GetPieces()[size_t(piece)].centre;
        return TPoint(int32_t(c.x), int32_t(c.y));
    }
    // Gives every piece on the board these wires at turn 0.
    static void Rewire(ElectricalCircuitSurface& circuit, int y, std::vector<CircuitModel::Wire> green,
                       std::vector<CircuitModel::Wire> red)
    {
        for (int x = 0; x < CircuitModel::kSize; ++x) {
            // Every cell of the row has to hold a piece. The change goes straight into the model,
            // so bulbs and status stay as they were until the circuit is traced again, which the
            // tests do with OnSolved(false).
            CircuitModel::Piece& p = circuit.GetModel().GetPiece(circuit.GetModel().GetGridPiece(x, y));
            p.green = green;
            p.red = red;
            // At turn 0 the wire ends are the sides as written: { 1, 3 } runs straight across the
            // row.
            p.turn = 0;
        }
    }
    // Pieces off the board keep their wires; BlankAll reaches those too.
    static void BlankBoard(ElectricalCircuitSurface& circuit)
    {
        for (int y = 0; y < CircuitModel::kSize; ++y)
            Rewire(circuit, y, {}, {});
    }
    // Every piece, on the board or not, gets these wires.
    static void BlankAll(ElectricalCircuitSurface& circuit, std::vector<CircuitModel::Wire> green,
                         std::vector<CircuitModel::Wire> red)
    {
        // Turns are left alone, unlike in Rewire. The wires belong to the pieces and stay through
        // a new layout, so a blanked circuit remains blank after Restart.
        for (size_t i = 0; i < circuit.GetModel().GetPieces().size(); ++i) {
            circuit.GetModel().GetPiece(int(i)).green = green;
            circuit.GetModel().GetPiece(int(i)).red = red;
        }
    }
    // Goes through the Lua function, so it also shows "nil" when no circuit is bound, which Status
    // cannot.
    std::string StatusText() { return LuaString("(GetCircuitStatus())"); }
    // Counts the queued scripts that contain the text. The fake scene keeps them as strings, so a
    // test that needs one to have run calls it by hand.
    int Delayed(const std::string& text) const
    {
        return int(
            std::count_if(m_scene->delayedCalls.begin(), m_scene->delayedCalls.end(),
                          [&](const std::string& call) { return call.find(text) != std::string::npos; }));
    }
    static bool Has(const Strings& lines, const std::string& line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    static int Status(ElectricalCircuitSurface& circuit) { return circuit.GetCircuitStatus(); }

    CircuitScene* m_scene = nullptr;
    std::shared_ptr<CircuitHud> m_circuitHud;
};

TEST_F(ElectricalCircuitSurfaceTest, TheBoardFrameAndItsDefaults)
{
    auto circuit = Built();
    EXPECT_EQ(circuit->GetTypeName(), QL50::str("electrical_circuit_surface"));
    for (int kind : {31, 21, 2, 1, 0})
        EXPECT_TRUE(circuit->IsOfKind(kind)) << kind;
    EXPECT_FALSE(circuit->IsOfKind(33));
    const CircuitModel& model = circuit->GetModel();
    EXPECT_EQ(model.GetOffsetX(), 272);
    EXPECT_EQ(model.GetOffsetY(), 108);
    EXPECT_EQ(model.GetSquareSize(), 69);
    // Half a cell past the offset: 272 + 69 / 2 = 306.5. The last cell adds four cells: 306.5 + 4
    // * 69 = 582.5.
    EXPECT_FLOAT_EQ(model.GetCellCentre(0, 0).x, 306.5f);
    EXPECT_FLOAT_EQ(model.GetCellCentre(0, 0).y, 142.5f);
    EXPECT_FLOAT_EQ(model.GetCellCentre(4, 4).x, 582.5f);
    EXPECT_FLOAT_EQ(model.GetCellCentre(4, 4).y, 418.5f);
    // 26 pieces, one of them held back: every cell holds one.
    ASSERT_EQ(model.GetPieces().size(), 26u);
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 5; ++y)
            EXPECT_NE(model.GetGridPiece(x, y), CircuitModel::kNoPiece);
    std::set<std::string> names;
    // Each piece needs a tile set under a name of its own; insert reports false for a repeated
    // one.
    for (size_t i = 0; i < model.GetPieces().size(); ++i)
        EXPECT_TRUE(names.insert(circuit->GetTileSet(int(i))->GetName().c_str()).second);
    // The dot marks the first visible piece, the first path board piece.
    const int first = model.FirstVisiblePiece();
    EXPECT_EQ(circuit->GetItemManager()->GetSet("mg_circuit_pr_dot", false)->GetCenter().x,
              model.GetPieces()[size_t(first)].centre.x);
}

TEST_F(ElectricalCircuitSurfaceTest, AnotherSquareSizeLaysOutOn69ButDropsAndSkipsOnItsOwn)
{
    UseChangedConfiguration("piece_types = {", "square_size = 60, piece_types = {");
    auto circuit = Built();
    const CircuitModel& model = circuit->GetModel();
    const CircuitModel::ExplicitPiece& e = model.GetLevel().explicitPieces[1];
    // The layout ignores the configured 60: column 2 is centred at 2 * 69 + 272 + 34.5 = 444.5.
    EXPECT_FLOAT_EQ(model.GetPieces()[size_t(e.created)].centre.x, 2 * 69 + 272 + 34.5f);
    circuit->Skip();
    for (const CircuitModel::PathCell& cell : model.GetPath()) {
        // The skip does use the configured size, so column 2 would now be centred at 2 * 60 + 272
        // + 30 = 422.
        EXPECT_FLOAT_EQ(model.GetPieces()[size_t(cell.piece)].centre.x, float(cell.column * 60 + 272 + 30));
        EXPECT_FLOAT_EQ(model.GetPieces()[size_t(cell.piece)].centre.y, float(cell.row * 60 + 108 + 30));
    }
}

TEST_F(ElectricalCircuitSurfaceTest, TheStatusGoesThroughStartEndAndReset)
{
    auto circuit = Built();
    // Blank pieces keep a new layout from completing or shorting, which would move the status on
    // its own.
    BlankAll(*circuit, {}, {});
    EXPECT_EQ(StatusText(), "0");
    ASSERT_TRUE(Lua("ElectricalCircuitReset()"));
    // A reset before the start lays out the board but does not begin play; after an end, as below,
    // it leads back to 1.
    EXPECT_EQ(StatusText(), "0");
    ASSERT_TRUE(Lua("StartElectricalCircuit()"));
    EXPECT_EQ(StatusText(), "1");
    EXPECT_TRUE(Has(Take(), "hud skip shown"));
    circuit->Skip();
    EXPECT_EQ(StatusText(), "2");
    ASSERT_TRUE(Lua("ElectricalCircuitReset()"));
    EXPECT_EQ(StatusText(), "1");

    // A locked item hides the buttons.
    m_scene->states["wire_item"] = 1002;
    Take();
    ASSERT_TRUE(Lua("StartElectricalCircuit()"));
    EXPECT_TRUE(Has(Take(), "hud skip hidden"));
}

TEST_F(ElectricalCircuitSurfaceTest, TheNamesStayWithTheLaterCircuitAndWarnUnbound)
{
    auto older = Built();
    auto newer = Built();
    // Destroying the older circuit must not withdraw the Lua names, which by now serve the newer
    // one.
    older.reset();
    ASSERT_TRUE(Lua("StartElectricalCircuit()"));
    EXPECT_EQ(Status(*newer), 1);
    newer.reset();
    // The log keeps counting through the test, so the warning is measured as a difference.
    const int before = LogCount("GetCircuitStatus: no electrical circuit is shown");
    EXPECT_EQ(StatusText(), "nil");
    EXPECT_EQ(LogCount("GetCircuitStatus: no electrical circuit is shown") - before, 1);
    const int resets = LogCount("ElectricalCircuitReset: no electrical circuit is shown");
    ASSERT_TRUE(Lua("ElectricalCircuitReset()"));
    EXPECT_EQ(LogCount("ElectricalCircuitReset: no electrical circuit is shown") - resets, 1);
}

TEST_F(ElectricalCircuitSurfaceTest, ATypeListedTwiceKeepsTheListsOfTheLaterEntry)
{
    // The first entry has just red pairs and the second just green ones. The type ends up with
    // both: a list the later entry names replaces the earlier one, and a list it leaves out stays.
    UseChangedConfiguration("{ name = \"tilee\", red_pairs = { { 1, 3, \"fillere\" } } },",
                            "{ name = \"tilee\", red_pairs = { { 1, 3, \"fillere\" } } }, "
                            "{ name = \"tilee\", green_pairs = { { 0, 2, \"filleri\" } } },");
    auto circuit = Built();
    const CircuitModel::PieceType& type = circuit->GetModel().GetTypes().at("tilee");
    ASSERT_EQ(type.green.size(), 1u);
    EXPECT_EQ(type.green[0].from, 0);
    ASSERT_EQ(type.red.size(), 1u);
    EXPECT_EQ(type.red[0].from, 1);
}

TEST_F(ElectricalCircuitSurfaceTest, ABroughtPieceGoesBackToTheInventoryAtARestart)
{
    // State 2 is what using the cursor item leaves in wire_switch, so this circuit is built as
    // though its piece had been brought before.
    m_scene->states["wire_switch"] = 2;
    m_scene->held = "wire_item";
    auto circuit = Built();
    const CircuitModel& model = circuit->GetModel();
    const int piece = model.GetLevel().unplaced[0].created;
    EXPECT_FALSE(model.GetPieces()[size_t(piece)].visible);
    EXPECT_EQ(model.GetPieces()[size_t(piece)].turn, 1);
    const TVec2 c = model.GetPieces()[size_t(piece)].centre;
    // The spot is checked as a range, wholly to the right of the board, whose edge lies at 272 + 5
    // * 69 = 617.
    EXPECT_TRUE(c.x >= 740 && c.x <= 1000 && c.y >= 50 && c.y <= 590);
    EXPECT_EQ(m_scene->states["wire_item"], 1004);
    EXPECT_EQ(m_scene->held, "");
    circuit->Restart();
    const Strings again = Take();
    EXPECT_TRUE(Has(again, "state wire_item 1004"));
    EXPECT_TRUE(Has(again, "hud bar delay 4000"));
    EXPECT_TRUE(Has(again, "hud bar shown"));
    // The restart shows the bar with a delay of 4000; the first hide sets it to 2000. The second
    // hide brings no such line, since the surface has stopped listening by then.
    m_circuitHud->bar->Hide();
    EXPECT_TRUE(Has(Take(), "hud bar delay 2000"));
    m_circuitHud->bar->Hide();
    EXPECT_FALSE(Has(Take(), "hud bar delay 2000")); // once only
}

TEST_F(ElectricalCircuitSurfaceTest, TheCurrentLightsBulbsAndJudgesTheBoard)
{
    auto circuit = Started();
    BlankBoard(*circuit);
    // The first tile of the row is then made straight, so current passes it, enters the second
    // tile at side 1 and leaves at side 2 into a blank row. The left bulb lights and the right one
    // stays dark.
    Rewire(*circuit, 2, {{1, 2}}, {});
    circuit->GetModel().GetPiece(circuit->GetModel().GetGridPiece(0, 2)).green = {{1, 3}};
    EXPECT_FALSE(circuit->OnSolved(false));
    auto enabled = [&](const char* name) {
        return circuit->GetItemManager()->GetSet(name, false)->IsEnabled();
    };
    // Bulbs are numbered from the bottom row up: row 2 has bulb 3 and row 4 has bulb 1, that is 5
    // minus the row.
    EXPECT_TRUE(enabled("mg_circuit_pr_leftbulb3green"));
    EXPECT_FALSE(enabled("mg_circuit_pr_leftbulb2green"));
    EXPECT_FALSE(enabled("mg_circuit_pr_rightbulb3green"));

    Rewire(*circuit, 4, {{1, 3}}, {});
    EXPECT_TRUE(circuit->OnSolved(false));
    EXPECT_EQ(Status(*circuit), 2);
    EXPECT_EQ(TakeSounds(), (Strings{"sounds/spark.ogg", "sounds/cogwheels.ogg", "sounds/puzzle_done.ogg"}));
    EXPECT_TRUE(enabled("mg_circuit_pr_rightbulb1green"));
    EXPECT_EQ(m_scene->states["wire_switch"], 2);
    // A finished circuit is not completed a second time, neither by another judgement nor by a
    // skip, so no sound repeats.
    EXPECT_FALSE(circuit->OnSolved(false));
    circuit->Skip();
    EXPECT_EQ(TakeSounds(), Strings{});
}

TEST_F(ElectricalCircuitSurfaceTest, AShortCircuitBlinksAndLaysTheBoardOutAgainLater)
{
    auto circuit = Started();
    BlankBoard(*circuit);
    // Both colours reach the right edge; green does not complete the puzzle when red arrives with
    // it.
    Rewire(*circuit, 4, {{1, 3}}, {{1, 3}});
    EXPECT_FALSE(circuit->OnSolved(false));
    // A short circuit shares status 2 with a completed puzzle, so the status alone does not tell
    // them apart.
    EXPECT_EQ(Status(*circuit), 2);
    EXPECT_EQ(TakeSounds(), Strings{"sounds/bad_end.ogg"});
    // The message comes at 4 seconds, and the reset at 8 seconds is queued under the circuit's own
    // name.
    EXPECT_EQ(m_scene->delayedCalls,
              (Strings{"4000 ms on '' mode 4 queue '': "
                       "SpawnParticles(512.000000,307.000000,1,'particles/message_pathwrong.lua',4500,4500)",
                       "8000 ms on 'mg_circuit' mode 4 queue '': ElectricalCircuitReset();"}));
    EXPECT_TRUE(circuit->GetItemManager()->GetSet("mg_circuit_pr_rightbulb1red", false)->IsEnabled());
    // Input waits for the reset.
    const int piece = circuit->GetModel().GetGridPiece(1, 1);
    Down(*circuit, At(*circuit, piece));
    EXPECT_EQ(circuit->GetModel().GetHeld(), CircuitModel::kNoPiece);
    ASSERT_TRUE(Lua("ElectricalCircuitReset();"));
    EXPECT_EQ(Status(*circuit), 1);
}

TEST_F(ElectricalCircuitSurfaceTest, ALayoutBeforeTheStartNeverShortsButOneDuringPlayDoesAtOnce)
{
    auto circuit = Built();
    // Every piece carries red across at any turn: every layout is a short
    // circuit.
    BlankAll(*circuit, {}, {{1, 3}, {0, 2}});
    circuit->Restart();
    EXPECT_EQ(StatusText(), "0");
    EXPECT_EQ(TakeSounds(), Strings{});
    EXPECT_EQ(Delayed("ElectricalCircuitReset"), 0);
    EXPECT_TRUE(circuit->GetItemManager()->GetSet("mg_circuit_pr_leftbulb1red", false)->IsEnabled());
    EXPECT_FALSE(circuit->GetItemManager()->GetSet("mg_circuit_pr_rightbulb1red", false)->IsEnabled());
    ASSERT_TRUE(Lua("StartElectricalCircuit()"));
    // The same call as before the start, but now the new layout is judged and shorts immediately.
    circuit->Restart();
    EXPECT_EQ(StatusText(), "2");
    EXPECT_EQ(TakeSounds(), Strings{"sounds/bad_end.ogg"});
    EXPECT_EQ(Delayed("ElectricalCircuitReset"), 1);
}

TEST_F(ElectricalCircuitSurfaceTest, SkipLaysTheSolutionAndCompletesEvenInAShortCircuitsWait)
{
    auto circuit = Started();
    BlankBoard(*circuit);
    Rewire(*circuit, 4, {{1, 3}}, {{1, 3}});
    circuit->OnSolved(false);
    ASSERT_EQ(Status(*circuit), 2);
    TakeSounds();
    // The skip lays out the solution during the wait and marks the one queued reset as cancelled.
    circuit->Skip();
    const CircuitModel& model = circuit->GetModel();
    std::set<int> onPath;
    for (const CircuitModel::PathCell& cell : model.GetPath()) {
        onPath.insert(cell.piece);
        EXPECT_EQ(model.GetGridPiece(cell.column, cell.row), cell.piece);
        EXPECT_EQ(model.GetPieces()[size_t(cell.piece)].turn, cell.solutionTurn);
        EXPECT_TRUE(model.GetPieces()[size_t(cell.piece)].visible);
    }
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 5; ++y) {
            const int piece = model.GetGridPiece(x, y);
            // Pieces that are not part of the path have to leave the board; their cells may stay
            // empty.
            EXPECT_TRUE(piece == CircuitModel::kNoPiece || onPath.count(piece)) << x << "," << y;
        }
    EXPECT_EQ(TakeSounds(), (Strings{"sounds/spark.ogg", "sounds/cogwheels.ogg", "sounds/puzzle_done.ogg"}));
    EXPECT_TRUE(model.HasCompleted());
    // The queued reset of the short circuit no longer scrambles the solution.
    ASSERT_TRUE(Lua("ElectricalCircuitReset();"));
    EXPECT_EQ(Status(*circuit), 2);
    // A later reset still lays out a new game.
    ASSERT_TRUE(Lua("ElectricalCircuitReset();"));
    EXPECT_EQ(Status(*circuit), 1);
    EXPECT_FALSE(model.HasCompleted());
}

TEST_F(ElectricalCircuitSurfaceTest, APressLiftsABoardPieceAndAnotherPutsItBack)
{
    auto circuit = Started();
    const CircuitModel& model = circuit->GetModel();
    const int piece = model.GetGridPiece(1, 1);
    Down(*circuit, CellPoint(1, 1));
    Up(*circuit, CellPoint(1, 1));
    EXPECT_EQ(model.GetHeld(), piece);
    EXPECT_EQ(model.GetGridPiece(1, 1), CircuitModel::kNoPiece);
    EXPECT_EQ(TakeSounds(), Strings{"sounds/take.ogg"});
    // A lifted tile is out of the circuit, so its wires lose their current.
    for (const CircuitModel::Wire& w : model.GetPieces()[size_t(piece)].green)
        EXPECT_FALSE(w.lit);
    // Lets the double-click time run out, so the next press puts the piece back and is not taken
    // for a second click.
    Frames(*circuit, 30);
    // The point is off the board, yet a piece lifted from a cell returns to that cell; a piece
    // from the inventory would be left loose there.
    Down(*circuit, TPoint(900, 700));
    EXPECT_EQ(model.GetGridPiece(1, 1), piece);
    EXPECT_EQ(model.GetHeld(), CircuitModel::kNoPiece);
    EXPECT_EQ(TakeSounds(), Strings{"sounds/place.ogg"});
}

TEST_F(ElectricalCircuitSurfaceTest, ADoubleClickTurnsABoardPieceOver300MsSilently)
{
    // Blank pieces make sure the finished turn cannot complete or short the circuit and add
    // sounds.
    auto circuit = Started(true);
    const CircuitModel& model = circuit->GetModel();
    const int piece = model.GetGridPiece(3, 2);
    const int before = model.GetPieces()[size_t(piece)].turn;
    Down(*circuit, CellPoint(3, 2));
    Up(*circuit, CellPoint(3, 2));
    // A single step keeps the second press within the double-click time. The first press lifts the
    // tile, and the second release starts the turn.
    Step();
    Down(*circuit, CellPoint(3, 2));
    Up(*circuit, CellPoint(3, 2));
    EXPECT_EQ(TakeSounds(), (Strings{"sounds/take.ogg", "sounds/rotate.ogg"}));
    EXPECT_EQ(model.GetTurning(), piece);
    EXPECT_TRUE(circuit->GetTurnTimer()->IsRunning());
    Frames(*circuit, 20);
    EXPECT_EQ(model.GetTurning(), CircuitModel::kNoPiece);
    // Turns wrap after the fourth: a piece at turn 3 goes on to 0.
    EXPECT_EQ(model.GetPieces()[size_t(piece)].turn, (before + 1) % 4);
    EXPECT_EQ(model.GetGridPiece(3, 2), piece);
    EXPECT_EQ(TakeSounds(), Strings{});
}

TEST_F(ElectricalCircuitSurfaceTest, ALingeringSecondPressNeverTurnsOnASingleClick)
{
    auto circuit = Started();
    const CircuitModel& model = circuit->GetModel();
    Down(*circuit, CellPoint(3, 2));
    Step();
    Down(*circuit, CellPoint(3, 2)); // second press, state 2
    Frames(*circuit, 30);
    Up(*circuit, CellPoint(3, 2));    // too late: no turn
    Down(*circuit, TPoint(900, 700)); // puts it back, starts over at 1
    Up(*circuit, TPoint(900, 700));
    Frames(*circuit, 30);
    // Had the click state stayed at 2 after the slow release, this first click on another tile
    // would count as a second one and turn it.
    Down(*circuit, CellPoint(3, 3));
    Up(*circuit, CellPoint(3, 3));
    EXPECT_EQ(model.GetTurning(), CircuitModel::kNoPiece);
    EXPECT_EQ(model.GetClickState(), 1);
}

TEST_F(ElectricalCircuitSurfaceTest, InventoryPiecesComeFromTheCursorItemAndAreCarried)
{
    auto circuit = Started(true);
    const CircuitModel& model = circuit->GetModel();
    const int piece = model.GetLevel().unplaced[0].created;
    // Room on the board: the board piece of a cell lies loose.
    circuit->GetModel().TakePiece(model.GetGridPiece(4, 4), TPoint(0, 0));
    circuit->GetModel().LetGoToFreeList();
    // A press with the cursor item onto a board piece: held, silent.
    m_scene->held = "wire_item";
    // Cell (0, 0) is taken, so the brought piece cannot land and stays in the hand.
    Down(*circuit, CellPoint(0, 0));
    // Cleared by hand, so the input that follows acts on the held piece and not on a cursor item.
    m_scene->held.clear();
    Up(*circuit, CellPoint(0, 0));
    EXPECT_EQ(model.GetHeld(), piece);
    EXPECT_TRUE(model.GetPieces()[size_t(piece)].visible);
    EXPECT_EQ(m_scene->states["wire_item"], 1000);
    EXPECT_EQ(m_scene->states["wire_switch"], 2);
    EXPECT_EQ(TakeSounds(), Strings{});
    // Moves are clamped.
    MoveTo(*circuit, TPoint(1100, 700));
    // The pointer at (1100, 700) is beyond both limits, so the centre stops at 1019 across and 609
    // down.
    EXPECT_FLOAT_EQ(model.GetPieces()[size_t(piece)].centre.x, 1019.0f);
    EXPECT_FLOAT_EQ(model.GetPieces()[size_t(piece)].centre.y, 609.0f);
    // Outside the board: the shared wrong sound, loose where it lies.
    Frames(*circuit, 30);
    Down(*circuit, TPoint(900, 500));
    Up(*circuit, TPoint(900, 500));
    EXPECT_EQ(TakeSounds(), Strings{"sounds/wrong.ogg"});
    EXPECT_EQ(model.GetHeld(), CircuitModel::kNoPiece);
    EXPECT_EQ(model.GetFreeList().back(), piece);
    // Picked up again and released within 400 ms: still held.
    Frames(*circuit, 30);
    Down(*circuit, At(*circuit, piece));
    Up(*circuit, At(*circuit, piece));
    EXPECT_EQ(model.GetHeld(), piece);
    EXPECT_EQ(TakeSounds(), Strings{"sounds/take.ogg"});
    // Into an empty cell.
    Frames(*circuit, 30);
    MoveTo(*circuit, CellPoint(4, 4));
    Down(*circuit, CellPoint(4, 4));
    Up(*circuit, CellPoint(4, 4));
    EXPECT_EQ(model.GetGridPiece(4, 4), piece);
    EXPECT_EQ(TakeSounds(), Strings{"sounds/place.ogg"});
}

TEST_F(ElectricalCircuitSurfaceTest, NothingIsTakenBeforeTheStartOrAfterTheEnd)
{
    auto circuit = Built();
    BlankAll(*circuit, {}, {});
    Down(*circuit, CellPoint(1, 1));
    EXPECT_EQ(circuit->GetModel().GetHeld(), CircuitModel::kNoPiece);
    ASSERT_TRUE(Lua("StartElectricalCircuit()"));
    circuit->Skip();
    Down(*circuit, CellPoint(1, 1));
    EXPECT_EQ(circuit->GetModel().GetHeld(), CircuitModel::kNoPiece);
    // Covers both presses, as no sounds were taken since Built: a piece lifted before the start or
    // after the end would add the take sound.
    EXPECT_EQ(TakeSounds(), (Strings{"sounds/spark.ogg", "sounds/cogwheels.ogg", "sounds/puzzle_done.ogg"}));
}

TEST_F(ElectricalCircuitSurfaceTest, BadContentEndsTheGameNamingWhatIsWrong)
{
    struct Case
    {
        // The first match of from in the configuration is replaced by to; message is the complete
        // fatal text that building the circuit has to give.
        std::string from, to;
        const char* message;
    } const cases[] = {
        {"piece_types = {", "piece_typesX = {",
         "Electrical circuit mg_circuit: the configuration has no table piece_types"},
        {"unplaced_pieces =", "unplaced_piecesX =",
         "Electrical circuit mg_circuit: the visit table has no table unplaced_pieces"},
        {"piece_type_distribution =", "piece_type_distributionX =",
         "Electrical circuit mg_circuit: the visit table has no table piece_type_distribution"},
        {"explicitly_placed_pieces =", "explicitly_placed_piecesX =",
         "Electrical circuit mg_circuit: the visit table has no table explicitly_placed_pieces"},
        {"{ name = \"corner\"", "5, { name = \"corner\"",
         "Electrical circuit mg_circuit: entry 2 of piece_types is not a table"},
        {"{ 1, 2, \"corner\" }", "{ 1, 2, \"cornerx\" }",
         "Set with name 'mg_circuit_pr_cornerxoff' not found"},
        {"{ 1, 2, \"corner\" } }", "{ 1, 2, \"corner\" }, 7 }",
         "Electrical circuit mg_circuit: entry 2 of green_pairs of piece type corner is not a table"},
        {"left_direction = 0.1", "left_direction = 0",
         "Electrical circuit mg_circuit: left_direction 0, right_direction "
         "0.7 and up_direction 0.85 must rise strictly between 0 and 1"},
    };
    for (const Case& c : cases) {
        UseChangedConfiguration(c.from, c.to);
        EXPECT_EQ(test::FatalMessageOf([&] { Built(); }), c.message) << c.from;
    }
    // Puts the intact configuration back, so the failures below come from the changed item script
    // alone.
    UseConfiguration(Fixture("electrical_circuit_surface.lua"));
    struct Picture
    {
        const char* from;
        const char* to;
        std::string message;
    } const pictures[] = {
        {"\"mg_circuit_pr_tilebackgroundfixed\"", "\"renamed\"",
         "Electrical circuit mg_circuit has no set mg_circuit_pr_tilebackgroundfixed"},
        {"\"mg_circuit_pr_dot\"", "\"renamed\"",
         "Electrical circuit mg_circuit has no set mg_circuit_pr_dot"},
        {".. \"red\", \"red\"", ".. \"rouge\", \"red\"",
         "Can not find set which contains name _pr_leftbulb1red"},
    };
    for (const Picture& p : pictures) {
        // Read anew for each picture, so one renamed set does not hide the next.
        std::string items = Fixture("visual_item_surface.lua");
        const size_t at = items.find(p.from);
        ASSERT_NE(at, std::string::npos) << p.from;
        items.replace(at, std::string(p.from).size(), p.to);
        AddFile("minigames/circuit/visual_item_surface.lua", items);
        EXPECT_EQ(test::FatalMessageOf([&] { Built(); }), p.message) << p.from;
    }
}

TEST_F(ElectricalCircuitSurfaceTest, MissingFillerTypesWarnOnceEachAndCarryNoCurrent)
{
    UseChangedConfiguration("{ name = \"tilee\", red_pairs = { { 1, 3, \"fillere\" } } },", "");
    // Counted as a difference of 1, however many fillers of the type the layout uses.
    const int before =
        LogCount("Electrical circuit mg_circuit: no piece type tilee: its fillers carry no current");
    auto circuit = Built();
    EXPECT_EQ(LogCount("Electrical circuit mg_circuit: no piece type tilee: its fillers carry no current") -
                  before,
              1);
    for (int filler : circuit->GetModel().GetFillers()) {
        const CircuitModel::Piece& p = circuit->GetModel().GetPieces()[size_t(filler)];
        // Fillers of other types pass unchecked; those named tilee must have neither green nor red
        // wires.
        EXPECT_TRUE(p.typeName != "tilee" || (p.green.empty() && p.red.empty()));
    }
}

TEST_F(ElectricalCircuitSurfaceTest, ClickingAFreeCellWithTheCursorItemPutsThePieceThereAtOnce)
{
    auto circuit = Started(true);
    const CircuitModel& model = circuit->GetModel();
    // Frees cell (1, 3) through the model, since a full board would leave the brought piece in the
    // hand.
    circuit->GetModel().TakePiece(model.GetGridPiece(1, 3), TPoint(0, 0));
    circuit->GetModel().LetGoToFreeList();
    Frames(*circuit, 30);
    m_scene->held = "wire_item";
    Down(*circuit, CellPoint(1, 3));
    Up(*circuit, CellPoint(1, 3));
    const int piece = model.GetLevel().unplaced[0].created;
    EXPECT_EQ(model.GetGridPiece(1, 3), piece);
    EXPECT_EQ(model.GetPieces()[size_t(piece)].turn, 1);
    EXPECT_EQ(model.GetHeld(), CircuitModel::kNoPiece);
    // The piece goes from the cursor straight into the cell, without being held in between, so
    // there is a place sound and no take sound.
    EXPECT_EQ(TakeSounds(), Strings{"sounds/place.ogg"});
}

} // namespace
} // namespace zandor_interactive
