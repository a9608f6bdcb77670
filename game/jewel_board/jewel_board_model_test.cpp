// The board's model alone, without a surface or a picture: what an
// explosion does to the cells and how it is scored, when the board is won,
// the cells that await new jewels, storms, and deals without a move.
#include "game/jewel_board/jb_surface_test_support.h"
#include "game/jewel_board/jewel_board_model.h"

#include "game/core/fatal_test_support.h"

#include "core/script/script_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

// Kinds by letter: a-d plain, then fire, black pearl, white pearl, beetle,
// ignite and moondust.
const std::string kKindLetters = "abcdFKWEIM";
// Runs parallel to kKindLetters: a letter's position is both its type index and the place of its
// power here. 'F' is index 4 with power 3, 'K' index 5 with power 4. Draw reads both with one
// index, so a letter added there needs its entry here.
const int32_t kKindPowers[] = {0, 0, 0, 0, 3, 4, 5, 6, 7, 8};

// Keeps the order of the list, so a comparison with this text checks the sequence as well as the
// cells. The row comes first, and an empty list gives an empty text.
std::string Describe(const std::vector<CellPos>& cells)
{
    std::string text;
    for (const CellPos& cell : cells)
        text += "(" + std::to_string(cell.x) + "," + std::to_string(cell.y) + ")";
    return text;
}

// Notes what an explosion shows, in its order.
class NotedExplosions : public BoardExplosionView
{
public:
    void OnPowerApplied(int32_t power) override { Note("power" + std::to_string(power)); }
    void OnCoverBroken(BoardCell& cell) override { Note("cover", cell); }
    void OnJewelExploded(BoardCell& cell, bool whitePearlAtExit) override
    {
        // Noted before the jewel is reset. The word alone tells a white pearl at the exit from any
        // other exploding jewel.
        Note(whitePearlAtExit ? "pearl" : "jewel", cell);
        // As the surface does: the jewel leaves the cell.
        cell.jewel.reset();
    }
    void OnGapClosed(BoardCell& cell) override { Note("closed", cell); }
    void OnGapOpened(BoardCell& cell) override { Note("opened", cell); }
    void OnBeetleLanded() override { Note("beetle"); }

    std::string seen;

private:
    // Entries are parted by one space with none in front, so the expected texts in the cases can
    // be compared whole.
    void Note(const std::string& what) { seen += (seen.empty() ? "" : " ") + what; }
    void Note(const std::string& what, const BoardCell& cell)
    {
        Note(what + "(" + std::to_string(cell.x) + "," + std::to_string(cell.y) + ")");
    }
};

// Holds one model at a time, which each Draw replaces, and a seed source that counts upward. Fatal
// errors are thrown as exceptions while a test runs, so a test can expect one.
class JewelBoardModelTest : public QL50::ScriptTestBase
{
public:
    void SetUp() override
    {
        QL50::ScriptTestBase::SetUp();
        test::ThrowOnFatalErrors();
        // The counter is raised before it is returned, so with m_seed at 0 the first draw gets 1.
        // A test that sets m_seed to n makes the next draw n + 1.
        SetBoardSeedSourceForTests([this] { return ++m_seed; });
    }

    void TearDown() override
    {
        // The source captures the fixture, so it is removed before the fixture goes away. The rest
        // of SetUp is then undone in reverse, with the model gone before the script base is torn
        // down.
        SetBoardSeedSourceForTests(nullptr);
        m_model.reset();
        test::EndOnFatalErrors();
        QL50::ScriptTestBase::TearDown();
    }

    // A new model with the kinds, its rows drawn as text: a kind's letter is
    // a resting jewel on a playable cell, '.' an empty playable cell, '#' a
    // hole, '_' an exit gap, 'x' a blocked cell, 'T' a torch cell. The marks,
    // when given: 'i' iced, 'r' buried, 'g' gold, 't' a torch under the jewel.
    JewelBoardModel& Draw(const std::vector<std::string>& rows, const std::vector<std::string>& marks = {},
                          uint32_t features = 0, size_t kinds = kKindLetters.size())
    {
        // The former model is destroyed here, so a reference from an earlier Draw must not be used
        // again. The looping tests take a new one for each case.
        m_model = std::make_unique<JewelBoardModel>();
        // Kinds are pushed in letter order, which makes a letter's position its type index. With
        // fewer kinds the rows may use only the first letters: a later one would index past the
        // end of the jewel types below.
        for (size_t i = 0; i < kinds; ++i) {
            auto type = std::make_unique<JewelType>();
            type->name = std::string(1, kKindLetters[i]).c_str();
            type->specialPower = kKindPowers[i];
            type->weight = 1.0f;
            m_model->GetJewelTypes().push_back(std::move(type));
        }
        BoardRules& rules = m_model->GetRules();
        rules.CollectPlainTypes();
        rules.specialFeatures = features;
        BoardGrid& board = m_model->GetBoard();
        for (size_t x = 0; x < rows.size(); ++x) {
            BoardRow row;
            for (size_t y = 0; y < rows[x].size(); ++y) {
                BoardCell cell;
                const char c = rows[x][y];
                // Marks may have fewer or shorter rows than the board. A place without a mark
                // reads as a blank, so {"g"} over "ab" marks the first cell alone.
                const char mark = x < marks.size() && y < marks[x].size() ? marks[x][y] : ' ';
                // Every character not named here, the jewel letters included, gets code 2, a
                // playable cell. 'T' is no kind letter, so a torch cell drawn this way starts
                // without a jewel.
                DecodeCellCode(cell, c == '#' ? 0 : c == '_' ? 1 : c == 'x' ? 4 : c == 'T' ? 5 : 2);
                cell.iced = cell.icedDefined = mark == 'i';
                cell.buried = cell.buriedDefined = mark == 'r';
                if (mark == 't')
                    DecodeCellCode(cell, 5);
                // Taken after both decodes, so a cell marked 't' has the torch kind as its level
                // kind too. RestoreShape and ReleaseAwaitedCells go back to this value.
                cell.initialKind = cell.kind;
                const size_t kind = kKindLetters.find(c);
                if (kind != std::string::npos) {
                    cell.jewel = std::make_unique<GameSet>(nullptr, uint32_t(kind), nullptr);
                    cell.jewel->motion = GameSet::kIdle;
                    // The jewel is put in the cell directly, without PickNewJewelType, which would
                    // have counted it. The count is raised by hand so that it agrees with the
                    // board.
                    ++m_model->GetJewelTypes()[kind]->onBoardCount;
                }
                // Read before the cell is moved into the row below. One covered cell is enough to
                // set the flag for the whole board.
                rules.coversPresent = rules.coversPresent || cell.IsCovered();
                row.push_back(std::move(cell));
            }
            board.push_back(std::move(row));
        }
        // The cells get their row and column once the grid is complete. The loop after it copies
        // them into the jewels, so it cannot run earlier.
        m_model->NumberCells();
        for (BoardRow& row : board)
            for (BoardCell& cell : row)
                if (cell.jewel) {
                    cell.jewel->x = int32_t(cell.x);
                    cell.jewel->y = int32_t(cell.y);
                }
        // Taking the shape leaves no cell gold, so the 'g' marks are applied only afterwards,
        // through MakeGold, which also counts them as gold tiles made.
        m_model->TakeShape();
        for (size_t x = 0; x < marks.size(); ++x)
            for (size_t y = 0; y < marks[x].size(); ++y)
                if (marks[x][y] == 'g')
                    m_model->MakeGold(int32_t(x), int32_t(y));
        rules.iceRemaining = rules.CountIcedCells();
        return *m_model;
    }

    // Each row as text: a jewel's letter, '.' none.
    std::string Rows() const
    {
        // A jewel is shown whatever kind of cell it lies on. Without one, exits and holes have
        // their own signs, while blocked and torch cells look like empty playable ones. Rows are
        // parted by '/'.
        std::string text;
        for (const BoardRow& row : m_model->GetBoard()) {
            text += text.empty() ? "" : "/";
            for (const BoardCell& cell : row)
                text += cell.jewel                     ? kKindLetters[cell.jewel->typeIndex]
                        : cell.kind == CellKind::kExit ? '_'
                        : cell.kind == CellKind::kNone ? '#'
                                                       : '.';
        }
        return text;
    }

    std::unique_ptr<JewelBoardModel> m_model;
    // The last seed handed out. The dealing test also moves it by hand to skip draws that no
    // surface makes here.
    uint32_t m_seed = 0;
};

// The marking explodes from its end: (0,0), (0,1), (0,2) is noted as 2, 1, 0. A match first
// reports the power of its first jewel, a bonus does not. In the fire case the jewel at (0,1) goes
// first and gives outcome 3, then the ice at (0,0) breaks; the jewel under it stays and is not
// scored.
TEST_F(JewelBoardModelTest, AnExplosionChangesTheCellsAsTheMarkedPowersSay)
{
    struct Case
    {
        const char* label;
        std::vector<std::string> rows;
        std::vector<std::string> marks;
        uint32_t features;
        std::vector<CellPos> marked;
        bool bonus;
        // What the view saw, the board after, the cells left to score and
        // the explosion's outcome.
        const char* seen;
        const char* after;
        const char* scored;
        int32_t outcome;
    } const cases[] = {
        {"a line of three",
         {"aaab"},
         {},
         0,
         {{0, 0}, {0, 1}, {0, 2}},
         false,
         "power0 jewel(0,2) jewel(0,1) jewel(0,0)",
         "...b",
         "(0,2)(0,1)(0,0)",
         0},
        {"a bonus applies no power", {"aaab"}, {}, 0, {{0, 0}}, true, "jewel(0,0)", ".aab", "(0,0)", 0},
        {"ice holds without fire",
         {"aab"},
         {"i"},
         0,
         {{0, 0}, {0, 1}},
         false,
         "power0 jewel(0,1)",
         "a.b",
         "(0,1)",
         0},
        {"fire melts the ice",
         {"aFb"},
         {"i"},
         0,
         {{0, 0}, {0, 1}},
         false,
         "power0 jewel(0,1) cover(0,0)",
         "a.b",
         "(0,1)",
         3},
        {"rock breaks and its jewel stays", {"ab"}, {"r"}, 0, {{0, 0}}, true, "cover(0,0)", "ab", "", 0},
        {"a black pearl at the exit opens its cell",
         {"aK", "b_"},
         {},
         0,
         {{0, 1}},
         true,
         "jewel(0,1) opened(0,1)",
         "a_/b_",
         "",
         ExplosionOutcome::kBlackPearlUsed},
        {"a white pearl alone at the exit closes the gap",
         {"aW", "b_"},
         {},
         0,
         {{0, 1}},
         true,
         "pearl(0,1)",
         "a./b.",
         "",
         ExplosionOutcome::kWhitePearlUsed},
        {"on a board with gaps an explosion closes the gaps beside it",
         {"_a_", "bbb"},
         {},
         BoardFeature::kGaps,
         {{0, 1}},
         true,
         "closed(0,2) closed(0,0) jewel(0,1)",
         ".../bbb",
         "(0,1)",
         0},
        {"an ignite jewel on its torch starts the torch",
         {"Ia"},
         {"t"},
         0,
         {{0, 0}},
         true,
         "jewel(0,0)",
         ".a",
         "",
         ExplosionOutcome::kTorchStart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        JewelBoardModel& model = Draw(c.rows, c.marks, c.features);
        // The marking is written straight into the rules' list, so the cases test the explosion
        // apart from the matching and the bonuses that normally fill it.
        model.GetRules().explosionList = c.marked;
        NotedExplosions view;
        ASSERT_TRUE(model.ExplodeMarked(c.bonus, view));
        EXPECT_EQ(view.seen, c.seen);
        EXPECT_EQ(Rows(), c.after);
        EXPECT_EQ(Describe(model.GetExplodedCells()), c.scored);
        // Taking the outcome also forgets it, so it is read once for each case.
        EXPECT_EQ(model.TakeExplosionOutcome(), c.outcome);
        EXPECT_TRUE(model.GetRules().explosionList.empty());
        // The running count of ice must agree with a fresh count over the grid. The case where
        // fire melts the ice starts with one iced cell and checks that the count follows.
        EXPECT_EQ(model.GetIceRemaining(), model.GetRules().CountIcedCells());
    }
}

TEST_F(JewelBoardModelTest, AMarkingThatChangesNothingIsLeftAlone)
{
    // Ice without fire, and cells without jewels.
    JewelBoardModel& model = Draw({"a.b"}, {"i"});
    // The first cell is iced with no fire in the marking and the second holds no jewel, so neither
    // has anything to change.
    model.GetRules().explosionList = {{0, 0}, {0, 1}};
    NotedExplosions view;
    // Exploded as a match, not as a bonus, so the empty notes also show that no power is reported
    // when nothing changes.
    EXPECT_FALSE(model.ExplodeMarked(false, view));
    EXPECT_EQ(view.seen, "");
    EXPECT_EQ(Describe(model.GetRules().explosionList), "(0,0)(0,1)");
    EXPECT_EQ(Rows(), "a.b");
}

// A cell earns (n - 2) times the chain level, plus 50 while it is not gold. Five cells at chain 3
// give 3 * 3 + 50 = 59 each. With two of three cells gold at chain 2 the points are 2, 2 and 52,
// 56 in all.
TEST_F(JewelBoardModelTest, ExplodedCellsScoreByTheChainAndTheirGold)
{
    struct Case
    {
        const char* label;
        std::vector<std::string> rows;
        std::vector<std::string> marks;
        int32_t chain;
        // In board order from the left, while scoring runs in the order of the explosions. The
        // gold case therefore arrives as 52, 2, 2 and is reversed before it is compared.
        std::vector<int32_t> points;
        int32_t nextChain;
        // Includes the cells that Draw made gold from the marks: two from the start and one more
        // by scoring in the gold case.
        uint32_t goldMade;
    } const cases[] = {
        // n - 2 per cell at chain 1, 50 more for a cell not gold yet.
        {"three cells at the first link", {"aaa"}, {}, 1, {51, 51, 51}, 2, 3},
        {"five cells at the third link", {"aaaaa"}, {}, 3, {59, 59, 59, 59, 59}, 4, 5},
        {"gold cells earn the chain only", {"aaa"}, {"gg"}, 2, {2, 2, 52}, 3, 3},
        {"the chain stops growing at ten", {"aaa"}, {}, 10, {60, 60, 60}, 10, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        JewelBoardModel& model = Draw(c.rows, c.marks);
        model.SetChainLevel(c.chain);
        for (int32_t y = 0; y < int32_t(c.rows[0].size()); ++y)
            model.GetRules().explosionList.push_back({0, y});
        NotedExplosions view;
        ASSERT_TRUE(model.ExplodeMarked(true, view));
        std::vector<int32_t> points;
        // Turning the cell gold inside the callback leaves its own points alone, since they are
        // already worked out when they are passed in.
        const int32_t total = model.ScoreExplodedCells([&](BoardCell& cell, int32_t value) {
            points.push_back(value);
            model.MakeGold(int32_t(cell.x), int32_t(cell.y));
        });
        // The cells explode from the end of the marking.
        std::reverse(points.begin(), points.end());
        EXPECT_EQ(points, c.points);
        int32_t sum = 0;
        for (int32_t value : c.points)
            sum += value;
        EXPECT_EQ(total, sum);
        EXPECT_EQ(model.GetChainLevel(), c.nextChain);
        EXPECT_EQ(model.GetGoldTilesMade(), c.goldMade);
        // Holds because every case marks its whole board, which has playable cells only.
        EXPECT_TRUE(model.IsLastGold()) << "every playable cell is gold";
        EXPECT_TRUE(model.GetExplodedCells().empty());
    }
}

// A feature's goal counts only when the board has that feature: the first case is won with 100
// moondust remaining and no torch lit. Holes, exits and torch cells need no gold, but a blocked
// cell does.
TEST_F(JewelBoardModelTest, TheBoardIsWonWhenEveryCellIsGoldAndEveryFeatureDone)
{
    struct Case
    {
        const char* label;
        std::vector<std::string> rows;
        std::vector<std::string> marks;
        uint32_t features;
        bool allLit;
        int32_t moondust;
        bool solved;
    } const cases[] = {
        {"every playable cell gold", {"ab", "#_"}, {"gg"}, 0, false, 100, true},
        {"a playable cell not gold", {"ab"}, {"g"}, 0, false, 100, false},
        {"a blocked cell not gold", {"ax"}, {"g"}, 0, false, 100, false},
        {"a torch cell need not be gold", {"aT"}, {"g"}, 0, false, 100, true},
        {"fire: a torch still unlit", {"aT"}, {"g"}, BoardFeature::kFire, false, 100, false},
        {"fire: every torch lit", {"aT"}, {"g"}, BoardFeature::kFire, true, 100, true},
        {"moondust still needed", {"a"}, {"g"}, BoardFeature::kMoondust, false, 10, false},
        {"the moon full", {"a"}, {"g"}, BoardFeature::kMoondust, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        JewelBoardModel& model = Draw(c.rows, c.marks, c.features);
        // The goals are set directly on the rules after Draw, which builds a new model and would
        // lose earlier values.
        model.GetRules().allTorchesLit = c.allLit;
        model.GetRules().moondustRemaining = c.moondust;
        EXPECT_EQ(model.IsSolved(), c.solved);
    }
}

TEST_F(JewelBoardModelTest, EachBonusMarksItsCells)
{
    struct Case
    {
        const char* label;
        std::vector<std::string> rows;
        // Returns the cells the bonus turns gold instead of marking. Only the row bonus has such
        // cells; the others return an empty list.
        std::function<std::vector<CellPos>(JewelBoardModel&)> use;
        const char* marked;
        const char* gold;
        // The shape after the next, 0 for a bonus without shapes.
        uint32_t nextShape;
    } const cases[] = {
        {"the plus marks its occupied cells",
         {"abc", "d.a", "bcd"},
         [](JewelBoardModel& m) {
             m.SetBonusShape(1);
             // The pressed cell comes first, then its neighbours above and below. (1,1) is left
             // out because it is empty, and the right arm falls off the board.
             m.MarkBonusShape(1, 2);
             return std::vector<CellPos>{};
         },
         "(1,2)(0,2)(2,2)",
         "",
         2},
        {"the hook reaches two cells left of the centre's foot",
         {"abc", "dba", "bcd"},
         [](JewelBoardModel& m) {
             m.SetBonusShape(2);
             // From the centre (1,2) the shape takes the cell above, the one below, and then the
             // two to the left of that lower cell.
             m.MarkBonusShape(1, 2);
             return std::vector<CellPos>{};
         },
         "(1,2)(0,2)(2,2)(2,1)(2,0)",
         "",
         3},
        {"the tee off the board's edge",
         {"abc", "dba", "bcd"},
         [](JewelBoardModel& m) {
             m.SetBonusShape(3);
             // Parts of the shape beyond the edge are dropped. (1,0) holds a jewel but stays
             // unmarked, as it does not belong to the tee.
             m.MarkBonusShape(0, 0);
             return std::vector<CellPos>{};
         },
         "(0,0)(0,1)(1,1)",
         "",
         1},
        {"a shape out of range counts as the plus",
         {"abc", "dba", "bcd"},
         [](JewelBoardModel& m) {
             // An unknown shape both marks and advances as the plus does, so 7 is followed by 2,
             // not by 8.
             m.SetBonusShape(7);
             m.MarkBonusShape(1, 1);
             return std::vector<CellPos>{};
         },
         "(1,1)(0,1)(1,0)(2,1)(1,2)",
         "",
         2},
        {"the row marks jewels and turns its free cells gold",
         {"a.T#", "bbbb"},
         [](JewelBoardModel& m) { return m.MarkBonusRow(0); },
         "(0,0)",
         "(0,1)",
         0},
        {"the colour marks every jewel of the pressed kind",
         {"aba", "bab"},
         [](JewelBoardModel& m) {
             // The cells are listed row by row, so unlike the shapes the pressed cell does not
             // come first.
             m.MarkBonusColour(1, 1);
             return std::vector<CellPos>{};
         },
         "(0,0)(0,2)(1,1)",
         "",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        JewelBoardModel& model = Draw(c.rows);
        const std::vector<CellPos> gold = c.use(model);
        EXPECT_EQ(Describe(model.GetRules().explosionList), c.marked);
        EXPECT_EQ(Describe(gold), c.gold);
        if (c.nextShape != 0) {
            model.AdvanceBonusShape();
            EXPECT_EQ(model.GetBonusShape(), c.nextShape);
        }
    }
}

// Collects the jewels the model asks for.
class Queued : public BoardStepSink
{
public:
    void OnNewJewel(const CellPos& cell, uint32_t delay, bool first) override
    {
        // Kept in the order the model asks, which the tests rely on: it shows the columns being
        // filled from the bottom up.
        jewels.push_back({cell, delay, first});
    }
    struct Jewel
    {
        CellPos cell;
        uint32_t delay;
        bool first;
    };
    std::vector<Jewel> jewels;
};

TEST_F(JewelBoardModelTest, CellsAwaitTheirJewelsUntilPlacedOrReleased)
{
    // Column 0 has a hole, one empty cell and a jewel, so it needs one jewel: 20 + 40 = 60. Column
    // 2 is empty and needs three, at 60, 100 and 140; the call returns the last.
    JewelBoardModel& model = Draw({"#..", "...", "ab."});
    Queued queued;
    EXPECT_EQ(model.FillColumn(0, false, queued), 60u) << "one jewel, 20 then 40 ms";
    EXPECT_EQ(model.FillColumn(2, false, queued), 140u) << "three, each 40 ms later";
    // The columns follow in the order they were filled, and within column 2 the lowest cell comes
    // first.
    EXPECT_EQ(Describe(model.GetAwaitedCells()), "(1,0)(2,2)(1,2)(0,2)");
    // Waiting, each cell counts as blocked: no jewel may be moved into it.
    EXPECT_EQ(model.GetCell(2, 2)->kind, CellKind::kBlocked);
    model.PlaceJewel(*model.GetCell(2, 2), std::make_unique<GameSet>(nullptr, 0, nullptr));
    EXPECT_EQ(model.GetCell(2, 2)->kind, CellKind::kPlayable);
    // Placing a jewel removes just its own cell from the list, here from the middle, and the
    // others keep their order.
    EXPECT_EQ(Describe(model.GetAwaitedCells()), "(1,0)(1,2)(0,2)");
    // An abandoned game: the others never get theirs.
    model.ReleaseAwaitedCells();
    EXPECT_TRUE(model.GetAwaitedCells().empty());
    for (const CellPos& at : {CellPos{1, 0}, CellPos{1, 2}, CellPos{0, 2}})
        EXPECT_EQ(model.GetCell(at.x, at.y)->kind, CellKind::kPlayable);
}

TEST_F(JewelBoardModelTest, AStormBuriesJewelsUpToTheBoardsLimit)
{
    // Five jewels lie here and the one at (0,0) is already buried, which leaves four to choose
    // from. The limit of three is reached before the jewels run out.
    JewelBoardModel& model = Draw({"abc", "d.a"}, {"r"}, BoardFeature::kStorms);
    model.fieldsPerStormAverage = 2;
    model.fieldsPerStormVariation = 0;
    model.maxTotalStormedFields = 3;
    // The checks are on how many cells are buried and of what sort, not on which ones, so they do
    // not depend on the numbers drawn.
    auto random = NewBoardRandom();
    const std::vector<CellPos> first = model.BuryStormCells(*random);
    ASSERT_EQ(first.size(), 2u);
    // Two of the three allowed are buried, so this storm gets one cell although its settings ask
    // for two. The rock from the level at (0,0) does not use up the limit.
    const std::vector<CellPos> second = model.BuryStormCells(*random);
    ASSERT_EQ(second.size(), 1u) << "the board's limit of three";
    EXPECT_TRUE(model.BuryStormCells(*random).empty());
    uint32_t buried = 0;
    for (const std::vector<CellPos>* storm : {&first, &second})
        for (const CellPos& at : *storm) {
            const BoardCell& cell = *model.GetCell(at.x, at.y);
            EXPECT_TRUE(cell.jewel) << "only jewels are buried";
            EXPECT_FALSE(at.x == 0 && at.y == 0) << "never a cell already covered";
            // The cells are read after the call without any further step, which shows that the
            // model has buried them itself.
            buried += cell.buried ? 1 : 0;
        }
    EXPECT_EQ(buried, 3u);
    EXPECT_EQ(model.GetStormedCount(), 3u);
    // A storm's rock that breaks counts against the limit no more.
    model.GetRules().explosionList = {second.front()};
    NotedExplosions view;
    ASSERT_TRUE(model.ExplodeMarked(true, view));
    EXPECT_EQ(model.GetStormedCount(), 2u);
    model.fieldsPerStormAverage = 0;
    // Two of three are buried now, so there is room for a storm, but one with an average of 0 is a
    // fatal error. The handler set in SetUp turns it into this exception.
    EXPECT_THROW(model.BuryStormCells(*random), test::FatalErrorRaised);
}

// The study's board of the sample: five by five cells without corners and
// four plain kinds, dealt as the board deals it: the columns from the
// right, each from the bottom up; every jewel draws a seed for its fall and
// one for its kind, and each but the first of its column one more for the
// dust of its landing.
TEST_F(JewelBoardModelTest, SomeSeedsDealTheStudysBoardWithoutAMove)
{
    const auto deal = [this](uint32_t seed) {
        JewelBoardModel& model = Draw({"#...#", ".....", ".....", ".....", "#...#"}, {}, 0, 4);
        Queued queued;
        // The column is lowered inside the test because it is unsigned: with five columns the body
        // sees 4 down to 0 and the loop ends without going below zero.
        for (uint32_t column = model.GetColumns(); column-- > 0;)
            model.FillColumn(column, true, queued);
        // Jewels with the same delay must stay in the order they were queued. Another order would
        // give them other seeds and so deal another board.
        std::stable_sort(queued.jewels.begin(), queued.jewels.end(),
                         [](const Queued::Jewel& a, const Queued::Jewel& b) { return a.delay < b.delay; });
        // Set after the columns are queued, so the count starts at the first jewel. The first of a
        // column uses up two numbers and each other jewel three.
        m_seed = seed;
        for (const Queued::Jewel& jewel : queued.jewels) {
            // Stands for the draw of the fall, which nothing makes here. For seed 0 this skips 1,
            // and the first kind is drawn with 2.
            ++m_seed;
            BoardCell& cell = *model.GetCell(jewel.cell.x, jewel.cell.y);
            const uint32_t type = model.PickNewJewelType(cell);
            // Placed before the next kind is picked, because during the first fill a pick avoids
            // lines with the jewels already lying on the board.
            model.PlaceJewel(cell, std::make_unique<GameSet>(nullptr, type, nullptr));
            // No surface runs the fall, so the jewel is put to rest by hand, as Draw does.
            cell.jewel->motion = GameSet::kIdle;
            // The fall of each but the first of its column draws for dust.
            m_seed += jewel.first ? 0 : 1;
        }
        return model.GetRules().FindMoveInOrder(0, 0);
    };
    // Every deal completes no line; a few leave no swap that makes one
    // either, and the board then asks its question. Found by a search of
    // seeds: about one deal in four hundred.
    struct Case
    {
        uint32_t seed;
        // Tied to the number and order of the draws: one draw more or less for a jewel shifts the
        // seeds of all after it and changes these rows.
        const char* rows;
        bool move;
    } const cases[] = {
        {0, "#abd#/badbb/dcaba/dacdb/#cdd#", true},
        {105, "#bca#/aadbd/cddbb/aacca/#dcc#", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        // The deal must come first, as Rows reads the board it leaves in m_model.
        EXPECT_EQ(deal(c.seed).IsFound(), c.move);
        EXPECT_EQ(Rows(), c.rows);
    }
}

} // namespace
} // namespace zandor_interactive
