/*
 * Drives the tangram surfaces through presses, moves and frames and checks the model's state, the
 * pictures, the sounds and the HUD lines that result. The fixture writes small sound, item and
 * configuration files; Built creates a surface from them, loads and starts it and empties the
 * recorded log and sounds, so that a test reads only what it caused. A test that needs another
 * configuration must therefore write it before it calls Built. Pieces start at random places and
 * turns, so the tests press the piece drawn last or first put pieces where they need them.
 */
#include "game/minigames_placement/tangram_surface.h"

#include "game/minigames_common/placement_test_support.h"
#include "game/minigames_placement/minigames_placement_installer.h"

#include "game/core/fatal_test_support.h"
#include "game/core/lua_functions.h"
#include "game/core/sequencer.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/surface_factory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TVec2;
using Strings = std::vector<std::string>;
using State = TangramModel::State;

// The tests compare the paths of the played files, so a turn, a placed piece and a finished puzzle
// each have a path of their own and can be told apart by it.
constexpr const char* kTangramSounds = R"(
return {
  music_lists = {},
  action_sounds = {
    puzzle_done = { "sounds/puzzle_done.ogg" },
    tangram_piece_rotate = { "sounds/rotate.ogg" },
    tangram_piece_place = { "sounds/place.ogg" },
  },
}
)";

// Seven square pieces of 40 pixels, both layers and the pictures of the
// two figures.
constexpr const char* kTangramItems = R"(local K = SampleKit
local items = {}
local colours = { "red", "green", "blue", "yellow", "brown", "navy", "teal" }
for i = 1, 7 do
  items[#items + 1] = K.Box("mg_tangram_pr_part" .. i, colours[i], 0, 0, 40, 40)
end
items[#items + 1] = K.Region("mg_tangram_rg_placedpartsrenderlayer", 0, 0, 4, 4)
items[#items + 1] = K.Region("mg_tangram_rg_freepartsrenderlayer", 0, 0, 4, 4)
items[#items + 1] = K.Box("mg_tangram_pr_ship_done", "white", 0, 0, 100, 100)
items[#items + 1] = K.Box("mg_tangram_pr_house_done", "white", 0, 0, 100, 100)
return { surface_items = K.Items(items) })";

// Kinds as the classic set: two big triangles, the medium one, the
// parallelogram, the square, two small triangles; slots in a row.
std::string Figure(const std::string& name, int y)
{
    // Types repeat: slots 0 and 1 share type 0 and slots 5 and 6 share type 4, so the seven slots
    // use five types.
    const int kinds[7] = {0, 0, 1, 2, 3, 4, 4};
    std::string slots;
    // Slots stand 60 apart, from x = 10 for slot 0 to 10 + 60 * 6 = 370 for slot 6. Pieces 40 wide
    // thus keep a gap of 20, and a press on one can't hit its neighbour.
    for (int j = 0; j < 7; ++j)
        slots += "{ piece_type = " + std::to_string(kinds[j]) +
                 ", piece_orientation = 0, slot_x = " + std::to_string(10 + 60 * j) +
                 ", slot_y = " + std::to_string(y) + " }, ";
    // The name is a keyed field, while the slots follow as the positional entries 1 to 7 of the
    // same Lua table.
    return "{ name = '" + name + "', " + slots + "}";
}

class TangramSurfaceTest : public test::PlacementSurfaceTest
{
protected:
    void SetUp() override
    {
        InstallGameMinigamesPlacement();
        SetUpWithSounds(kTangramSounds);
        test::ThrowOnFatalErrors();
        AddFile("minigames/tangram/images/palette.png",
                test::ContentFile("minigames/jigsaw/images/palette.png"));
        AddFile("minigames/tangram/visual_item_surface.lua", kTangramItems);
        // Ship is written before house although house comes first by name. The skip test depends
        // on this difference, so keep both names and their order.
        UseConfiguration("solutions = { " + Figure("ship", 100) + ", " + Figure("house", 150) + " }", "{}");
    }
    void TearDown() override
    {
        test::EndOnFatalErrors();
        PlacementSurfaceTest::TearDown();
    }

    // The configuration is spliced between braces written here and must come without its own,
    // while the visit must bring its braces, as in "{}". A second call writes the same path again,
    // so the last call before Built decides what is loaded.
    void UseConfiguration(const std::string& configuration, const std::string& visit)
    {
        AddFile("scripts/surfaces/tangram_surface.lua",
                "surface = { configuration_table = { " + configuration + ", visit1 = " + visit + " } }");
    }

    // The cast is unchecked, so the key must be one that makes a tangram. The tests for the dig
    // site cast the result down once more.
    std::shared_ptr<TangramSurface> Built(const char* key = "tangram_surface")
    {
        std::shared_ptr<BasicSurface> made = GetSurfaceFactory()->CreateSurface(key, "minigames/tangram/");
        auto tangram = std::static_pointer_cast<TangramSurface>(made);
        // The name is the prefix of the item names above, such as "mg_tangram_pr_part1", and it
        // also appears in the expected error messages. It is set before Load for that reason.
        tangram->SetName("mg_tangram");
        tangram->SetRect(QL50::TRect(0, 0, 1024, 768));
        tangram->Load();
        tangram->ResetStart();
        // Loading and starting leave lines and perhaps sounds behind; both records are emptied
        // here so that tests can compare whole lists.
        Take();
        TakeSounds();
        return tangram;
    }

    // Lays every piece on its slot of the figure, all but the given one.
    static void LayAllBut(TangramSurface& tangram, const char* figure, int except)
    {
        const TangramModel::Figure& f = tangram.GetModel().GetFigures().at(figure);
        for (int p = 0; p < TangramModel::kPieces; ++p) {
            if (p == except)
                continue;
            TangramModel::Piece& piece = tangram.GetModel().GetPiece(p);
            // Every slot gets the same shift of 261 and 61, so the pieces keep their places
            // relative to each other and still make up the figure.
            piece.centre =
                TVec2(f.slots[size_t(p)].position.x + 261.0f, f.slots[size_t(p)].position.y + 61.0f);
            // Figure writes piece_orientation = 0 for every slot, whereas the scattered piece may
            // have any turn.
            piece.orientation = 0;
            // Changing the model doesn't move the picture; ShowPiece brings it to the new centre
            // and turn.
            tangram.ShowPiece(p);
        }
    }

    static TPoint At(const TangramSurface& tangram, int piece)
    {
        // The cast cuts the fraction off, which moves the point by less than a pixel, well inside
        // a 40-pixel piece.
        const TVec2 c = tangram.GetModel().GetPieces()[size_t(piece)].centre;
        return TPoint(int32_t(c.x), int32_t(c.y));
    }

    // Brings the piece to the top with a drag that ends where it began.
    void Click(TangramSurface& tangram, TPoint at)
    {
        Down(tangram, at);
        Up(tangram, at);
    }

    static bool Has(const Strings& lines, const std::string& line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

// The four keys differ in class but must answer alike to type name and kind. Kind 34 is the
// counter-check: without it, an IsOfKind that always agreed would pass.
TEST_F(TangramSurfaceTest, EveryKeyMakesATangramOfKind33)
{
    for (const char* key : {"tangram_surface", "dig_site_tangram_surface", "dunmore_cave_tangram_surface",
                            "premium_tangram_surface"}) {
        // The dig site's variant refuses to load without seven entries, and empty tables are
        // enough. The file stays for the two keys that follow, so they load with the entries
        // present as well.
        if (std::string(key) == "dig_site_tangram_surface")
            UseConfiguration("solutions = { " + Figure("ship", 100) + " }",
                             "{ unplaced_pieces = { {}, {}, {}, {}, {}, {}, {} } }");
        auto tangram = Built(key);
        EXPECT_EQ(tangram->GetTypeName(), QL50::str("tangram_surface")) << key;
        EXPECT_TRUE(tangram->IsOfKind(33));
        EXPECT_TRUE(tangram->IsOfKind(21));
        EXPECT_FALSE(tangram->IsOfKind(34));
    }
}

TEST_F(TangramSurfaceTest, ADoubleClickInPlaceTurnsThePieceOverFiftyMilliseconds)
{
    auto tangram = Built();
    // The last piece in the draw order lies on top, so no other scattered piece can take the press
    // meant for it.
    const int piece = tangram->GetModel().GetDrawOrder().back();
    const int before = tangram->GetModel().GetPieces()[size_t(piece)].orientation;
    const TPoint at = At(*tangram, piece);
    Click(*tangram, at);
    EXPECT_EQ(TakeSounds(), Strings{}); // a plain click is silent
    Step();
    Down(*tangram, at);
    Up(*tangram, at);
    EXPECT_EQ(TakeSounds(), Strings{"sounds/rotate.ogg"});
    EXPECT_EQ(tangram->GetModel().GetHeld(), -1);
    EXPECT_TRUE(tangram->GetTurnTimer()->IsRunning());
    // The turn shows in the model only when the timer has run out, not at the second click.
    EXPECT_EQ(tangram->GetModel().GetPieces()[size_t(piece)].orientation, before);
    // Four frames of 16 ms make 64 ms, past the 50 ms of kTurnMs; three would make only 48.
    Frames(*tangram, 4);
    // Eight steps of 45 degrees make a full turn, so a piece at 7 goes on to 0.
    EXPECT_EQ(tangram->GetModel().GetPieces()[size_t(piece)].orientation, (before + 1) % 8);
    EXPECT_FALSE(tangram->GetTurnTimer()->IsRunning());
}

TEST_F(TangramSurfaceTest, ADoubleClickThatMovesPlacesWithASoundAndSlowPressesNeverPair)
{
    auto tangram = Built();
    const int piece = tangram->GetModel().GetDrawOrder().back();
    TPoint at = At(*tangram, piece);
    Click(*tangram, at);
    Down(*tangram, at);
    // The second press comes in time for a double click, but the release is 5 pixels away, so it
    // counts as a placement and not as a turn.
    const TPoint moved(at.x + 5, at.y);
    MoveTo(*tangram, moved);
    Up(*tangram, moved);
    EXPECT_EQ(TakeSounds(), Strings{"sounds/place.ogg"});
    EXPECT_FALSE(tangram->GetTurnTimer()->IsRunning());

    // The piece has moved, so its centre is read again. The click below follows the drop with no
    // frame between them and must not pair with it either.
    at = At(*tangram, piece);
    Click(*tangram, at);
    // The limit is 500 ms: 31 frames would give 496 and still allow a double click.
    Frames(*tangram, 32); // 512 ms
    Click(*tangram, at);
    EXPECT_EQ(TakeSounds(), Strings{});
    EXPECT_FALSE(tangram->GetTurnTimer()->IsRunning());
}

TEST_F(TangramSurfaceTest, AFormedFigureCompletesOnceEvenWhenEnabledAgain)
{
    auto tangram = Built();
    LayAllBut(*tangram, "house", 6);
    TangramModel::Piece& last = tangram->GetModel().GetPiece(6);
    // Parks the last piece away from the row of the others, so that the press surely takes this
    // one.
    last.centre = TVec2(600, 450);
    tangram->ShowPiece(6);
    const TPoint from(600, 450);
    Down(*tangram, from);
    ASSERT_EQ(tangram->GetModel().GetHeld(), 6);
    // LayAllBut left this piece out, so it still has its random turn, and the slot wants 0. The
    // reference points into the model, so the held piece itself changes.
    last.orientation = 0;
    // The slot is 10 + 60 * 6 = 370 across, which with the shift of 261 gives x = 631; y is 150 +
    // 50 + 61 = 261, the height at which the skip test finds the pieces too.
    const TPoint to(10 + 360 + 261, 150 + 50 + 61);
    MoveTo(*tangram, to);
    Up(*tangram, to);
    EXPECT_EQ(tangram->GetModel().GetState(), State::Done);
    // The list holds one entry: the drop that completes the figure plays the final sound alone,
    // without the one for placing.
    EXPECT_EQ(TakeSounds(), Strings{"sounds/puzzle_done.ogg"});
    EXPECT_TRUE(tangram->GetItemManager()->GetSet("mg_tangram_pr_house_done", false)->IsEnabled());
    EXPECT_FALSE(tangram->GetItemManager()->GetSet("mg_tangram_pr_ship_done", false)->IsEnabled());

    ASSERT_TRUE(Lua("SetTangramPuzzleEnabled(true)"));
    // Enabling makes the puzzle playable again but judges nothing by itself; the pieces still lie
    // formed and wait for the next drop.
    EXPECT_EQ(tangram->GetModel().GetState(), State::Active);
    Frames(*tangram, 32); // no double click with the drop before
    Down(*tangram, to);
    ASSERT_EQ(tangram->GetModel().GetHeld(), 6);
    Up(*tangram, to);
    EXPECT_EQ(tangram->GetModel().GetState(), State::Done); // judged formed again
    // The state returns to Done, but the completion has already been reported, so neither this
    // drop nor the skip after it may play the sound again.
    EXPECT_EQ(TakeSounds(), Strings{});
    tangram->Skip();
    EXPECT_EQ(TakeSounds(), Strings{});
}

TEST_F(TangramSurfaceTest, SkipLaysTheFirstFigureAndCompletesOnceAsSkipped)
{
    auto tangram = Built();
    const int piece = tangram->GetModel().GetDrawOrder().back();
    // A piece is in hand when the skip comes, so Skip has to let go of it before it lays the
    // figure.
    Down(*tangram, At(*tangram, piece));
    tangram->Skip();
    EXPECT_EQ(tangram->GetModel().GetHeld(), -1);
    EXPECT_EQ(tangram->GetModel().GetState(), State::Done);
    // House is expected although the configuration lists ship first, because house comes first by
    // name.
    EXPECT_TRUE(tangram->GetItemManager()->GetSet("mg_tangram_pr_house_done", false)->IsEnabled());
    // Asks the pictures rather than the model, so a skip that forgot to show the pieces would fail
    // here.
    for (int p = 0; p < TangramModel::kPieces; ++p)
        EXPECT_FLOAT_EQ(tangram->GetPieceSet(p)->GetCenter().y, 150.0f + 50.0f + 61.0f) << p;
    EXPECT_EQ(TakeSounds(), Strings{"sounds/puzzle_done.ogg"});
    tangram->Skip();
    // Even a forced solve must stay silent once the skip has completed the puzzle.
    tangram->OnSolved(true);
    EXPECT_EQ(TakeSounds(), Strings{});
    tangram->Restart();
    EXPECT_FALSE(tangram->GetItemManager()->GetSet("mg_tangram_pr_house_done", false)->IsEnabled());
    EXPECT_EQ(tangram->GetModel().GetState(), State::Active);
}

TEST_F(TangramSurfaceTest, TheBeginScriptDisablesAndZeroEnables)
{
    UseConfiguration("solutions = { " + Figure("ship", 100) + " }",
                     "{ lua_on_begin = 'SetTangramPuzzleEnabled(false)' }");
    auto tangram = Built();
    EXPECT_EQ(tangram->GetModel().GetState(), State::Disabled);
    // The topmost piece would be taken if the puzzle were active, so an empty hand shows that the
    // disabled state refuses the press.
    Down(*tangram, At(*tangram, tangram->GetModel().GetDrawOrder().back()));
    EXPECT_EQ(tangram->GetModel().GetHeld(), -1);
    // In Lua only nil and false count as false, so 0 enables the puzzle.
    ASSERT_TRUE(Lua("SetTangramPuzzleEnabled(0)"));
    EXPECT_EQ(tangram->GetModel().GetState(), State::Active);
    tangram->Skip();
    ASSERT_TRUE(Lua("SetTangramPuzzleEnabled(true)"));
    EXPECT_EQ(tangram->GetModel().GetState(), State::Active);
    // Restart doesn't bring back the disabling of the begin script, or the state would be Disabled
    // here. It also clears the completion left by the skip.
    tangram->Restart();
    EXPECT_EQ(tangram->GetModel().GetState(), State::Active);
    EXPECT_FALSE(tangram->GetModel().HasCompleted());
}

TEST_F(TangramSurfaceTest, StartsDisabledHoldsUntilEnabled)
{
    UseConfiguration("starts_disabled = true, solutions = { " + Figure("ship", 100) + " }", "{}");
    auto tangram = Built();
    EXPECT_EQ(tangram->GetModel().GetState(), State::Disabled);
    // The flag holds for the first start only; a restart leaves the puzzle playable.
    tangram->Restart();
    EXPECT_EQ(tangram->GetModel().GetState(), State::Active);
}

TEST_F(TangramSurfaceTest, TheNameStaysWithTheLaterTangramAndWarnsUnbound)
{
    auto older = Built();
    auto newer = Built();
    // The older surface goes away after the newer one took the Lua name, and its end must not
    // withdraw the name from the newer.
    older.reset();
    ASSERT_TRUE(Lua("SetTangramPuzzleEnabled(false)"));
    EXPECT_EQ(newer->GetModel().GetState(), State::Disabled);
    // The older one shown again takes the name back.
    auto again = Built();
    newer->Activate();
    ASSERT_TRUE(Lua("SetTangramPuzzleEnabled(true)"));
    // The newer one was disabled above, so Active proves that the call reached it and not the
    // tangram built last.
    EXPECT_EQ(newer->GetModel().GetState(), State::Active);
    newer->SetPuzzleEnabled(false);
    again.reset();
    newer.reset();
    // The log may already hold this warning, so the test compares the count before and after. The
    // call itself must still succeed with no tangram left, since a script may run at any time.
    const int before = LogCount("SetTangramPuzzleEnabled: no tangram puzzle is shown");
    ASSERT_TRUE(Lua("SetTangramPuzzleEnabled(true)"));
    EXPECT_EQ(LogCount("SetTangramPuzzleEnabled: no tangram puzzle is shown") - before, 1);
}

TEST_F(TangramSurfaceTest, ActivationSetsUpTheHudOfEachVariant)
{
    struct Case
    {
        const char* key;
        Strings lines;
    } const cases[] = {
        // Every puzzle's buttons, Back among them on a screen of its own,
        // then the tangram's own Reset and Skip while it is playable.
        {"tangram_surface",
         {"hud base state", "hud score counter", "hud reset shown", "hud skip shown", "hud back shown",
          "hud reset shown", "hud skip shown"}},
        {"dunmore_cave_tangram_surface",
         {"hud base state", "hud score counter", "hud reset shown", "hud skip shown", "hud back shown",
          "hud reset shown", "hud skip shown", "hud skip hidden"}},
        {"premium_tangram_surface",
         {"hud base state", "hud score counter", "hud reset shown", "hud skip shown", "hud back shown",
          "hud reset shown", "hud skip shown", "hud adventure parts hidden"}},
    };
    for (const Case& c : cases) {
        auto tangram = Built(c.key);
        tangram->SetContainerType(ContainerSlot::kMain);
        tangram->Activate();
        Strings lines;
        // Keeps the lines that start with "hud " except "hud shown". The order counts: the cave's
        // "hud skip hidden" has to come after the "hud skip shown" of the common activation, or
        // the button would stay.
        for (const std::string& line : Take())
            if (line.rfind("hud ", 0) == 0 && line != "hud shown")
                lines.push_back(line);
        EXPECT_EQ(lines, c.lines) << c.key;
    }
}

TEST_F(TangramSurfaceTest, RestartWhileHoldingLetsGo)
{
    auto tangram = Built();
    const int piece = tangram->GetModel().GetDrawOrder().back();
    Down(*tangram, At(*tangram, piece));
    ASSERT_EQ(tangram->GetModel().GetHeld(), piece);
    tangram->Restart();
    EXPECT_EQ(tangram->GetModel().GetHeld(), -1);
    // The piece in hand must return to the draw order exactly once, neither lost nor doubled.
    EXPECT_EQ(tangram->GetModel().GetDrawOrder().size(), 7u);
}

// The messages count figures and slots from one, so a type of -1 in the third table is reported as
// slot 3. The empty tables before it pass, which shows that only the named entry is at fault.
TEST_F(TangramSurfaceTest, BadConfigurationsEndTheGameNamingWhatIsWrong)
{
    struct Case
    {
        std::string configuration;
        const char* message;
    } const cases[] = {
        {"solutions = { { name = '' } }", "Can't read parameter 'name'"},
        {"solutions = { }", "Tangram mg_tangram has no figure"},
        {"solutions = { { name = 'ship', {}, {} } }", "Tangram mg_tangram: figure ship has no slot table 3"},
        {"solutions = { 5 }", "Tangram mg_tangram: figure 1 is not a table"},
        {"solutions = { { name = 'ship', {}, {}, { piece_type = -1 }, {}, {}, {}, {} } }",
         "Tangram mg_tangram: figure ship, slot 3 has a negative piece type"},
        {"solutions = { { name = 'ship', {}, {}, {}, {}, { piece_orientation = 8 }, {}, {} } }",
         "Tangram mg_tangram: figure ship, slot 5 has an orientation outside 0 to 7"},
    };
    for (const Case& c : cases) {
        UseConfiguration(c.configuration, "{}");
        EXPECT_EQ(test::FatalMessageOf([&] { Built(); }), c.message) << c.configuration;
    }
}

class DigSiteTangramTest : public TangramSurfaceTest
{
protected:
    void UseVisit(const std::string& entries)
    {
        UseConfiguration("solutions = { " + Figure("ship", 100) + " }",
                         "{ unplaced_pieces = { " + entries + " } }");
    }
    // Entry i belongs to piece i - 1, so "bone4" and "switch4" stand for piece 3. All entries
    // share turn 3 and offset 10, -20.
    static std::string Entries(int count)
    {
        std::string entries;
        for (int i = 1; i <= count; ++i)
            entries += "{ item = 'bone" + std::to_string(i) + "', state_switch = 'switch" +
                       std::to_string(i) + "', rotation = 3, offset_x = 10, offset_y = -20 }, ";
        return entries;
    }
};

TEST_F(DigSiteTangramTest, PiecesAreThereFromStateTwoAndAnItemBringsItsPieceHeld)
{
    // Must be set before Built, which reads the switches. The other six have no state here, so
    // piece 1 alone is on the board.
    m_logic->states["switch2"] = 2;
    UseVisit(Entries(7));
    auto built = Built("dig_site_tangram_surface");
    auto tangram = std::static_pointer_cast<DigSiteTangramSurface>(built);
    for (int p = 0; p < 7; ++p)
        EXPECT_EQ(tangram->GetModel().GetPieces()[size_t(p)].available, p == 1) << p;
    // The pieces lie where chance put them; the one that is there must not
    // lie over the one pressed.
    tangram->GetModel().GetPiece(0).centre = TVec2(350, 170);
    tangram->GetModel().GetPiece(1).centre = TVec2(650, 500);
    tangram->ShowPiece(0);
    tangram->ShowPiece(1);
    Down(*tangram, At(*tangram, 0));
    // Piece 0 isn't on the board yet, so a press at its very centre takes nothing.
    EXPECT_EQ(tangram->GetModel().GetHeld(), -1);

    EXPECT_FALSE(tangram->UseHeldItem("stone", TPoint(500, 300)));
    ASSERT_TRUE(tangram->UseHeldItem("bone4", TPoint(500, 300)));
    const TangramModel::Piece& brought = tangram->GetModel().GetPieces()[3];
    EXPECT_EQ(tangram->GetModel().GetHeld(), 3);
    EXPECT_TRUE(brought.available);
    EXPECT_EQ(brought.orientation, 3);
    // The centre is the pointer plus the entry's offset: 500 + 10 = 510 and 300 - 20 = 280.
    EXPECT_FLOAT_EQ(brought.centre.x, 510.0f);
    EXPECT_FLOAT_EQ(brought.centre.y, 280.0f);
    MoveTo(*tangram, TPoint(520, 320));
    // The pointer moved by 20 both ways and the piece went with it, keeping its offset: 520 + 10 =
    // 530 and 320 - 20 = 300.
    EXPECT_FLOAT_EQ(brought.centre.x, 530.0f);
    EXPECT_FLOAT_EQ(brought.centre.y, 300.0f);

    // A second item while the first piece is held drops that one first.
    ASSERT_TRUE(tangram->UseHeldItem("bone5", TPoint(400, 300)));
    EXPECT_EQ(tangram->GetModel().GetHeld(), 4);
    const std::vector<int>& order = tangram->GetModel().GetDrawOrder();
    EXPECT_NE(std::find(order.begin(), order.end(), 3), order.end());
}

TEST_F(DigSiteTangramTest, DisabledIgnoresPressesAndMissingEntriesAreFatal)
{
    UseVisit(Entries(7));
    auto tangram = Built("dig_site_tangram_surface");
    // With all pieces on the board, only the disabled state can be the reason why the press takes
    // nothing.
    for (int p = 0; p < 7; ++p)
        tangram->GetModel().GetPiece(p).available = true;
    tangram->SetPuzzleEnabled(false);
    Down(*tangram, At(*tangram, tangram->GetModel().GetDrawOrder().back()));
    EXPECT_EQ(tangram->GetModel().GetHeld(), -1);
    tangram->Activate();
    EXPECT_TRUE(Has(Take(), "hud scene interaction on"));

    UseVisit(Entries(6));
    EXPECT_EQ(test::FatalMessageOf([&] { Built("dig_site_tangram_surface"); }),
              "Tangram mg_tangram needs seven unplaced pieces");
    // Too few entries end the game, but an eighth is merely reported, once, and the puzzle loads
    // with the first seven.
    UseVisit(Entries(8));
    const int before = LogCount("Tangram mg_tangram: unplaced pieces past the seventh are ignored");
    Built("dig_site_tangram_surface");
    EXPECT_EQ(LogCount("Tangram mg_tangram: unplaced pieces past the seventh are ignored") - before, 1);
}

} // namespace
} // namespace zandor_interactive
