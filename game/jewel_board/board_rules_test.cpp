// The board's rules on small boards drawn as text: lines and powers that
// explode, the kinds of new jewels, the move search and the swap test.
#include "game/jewel_board/board_rules.h"
#include "game/jewel_board/jb_surface_test_support.h"

#include "game/core/fatal_test_support.h"

#include "core/script/script_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

// Kinds by letter: a-d plain, then fire, black pearl, white pearl, beetle,
// ignite and moondust.
const std::string kKindLetters = "abcdFKWEIM";
// Runs parallel to kKindLetters: the position of a letter is its kind index and the entry here is
// its power. So 'F' at index 4 has power 3, kFire, and 'M' at index 9 has power 8, kMoondust. A
// new kind needs an entry in both, in the same place.
const int32_t kKindPowers[] = {0, 0, 0, 0, 3, 4, 5, 6, 7, 8};

using Cells = std::vector<CellPos>;

// Writes the row before the column and keeps the list's order, so comparing two of these strings
// checks the order of the marked cells as well as the set.
std::string Describe(const Cells& cells)
{
    std::string text;
    for (const CellPos& cell : cells)
        text += "(" + std::to_string(cell.x) + "," + std::to_string(cell.y) + ")";
    return text;
}

// Holds a board, its ten kinds and the rules over both. Draw refills m_board in place because
// m_rules keeps a reference to it. Fields of the rules such as iceRemaining carry over from one
// drawing to the next, so a test that loops over cases sets the ones it depends on afresh.
class BoardRulesTest : public QL50::ScriptTestBase
{
public:
    void SetUp() override
    {
        QL50::ScriptTestBase::SetUp();
        // Comes before CollectPlainTypes, for which too few plain kinds are a fatal error.
        test::ThrowOnFatalErrors();
        for (size_t i = 0; i < kKindLetters.size(); ++i) {
            auto type = std::make_unique<JewelType>();
            type->name = std::string(1, kKindLetters[i]).c_str();
            type->specialPower = kKindPowers[i];
            // Equal positive weights leave the limits and the rules of the powers to decide which
            // kinds a weighted pick can return.
            type->weight = 1.0f;
            m_types.push_back(std::move(type));
        }
        m_rules.CollectPlainTypes();
        // Hands out 1, 2, 3 and so on, so successive random decisions get different seeds and a
        // test gives the same result on each run. The function captures this, which is why
        // TearDown has to remove it.
        SetBoardSeedSourceForTests([this] { return ++m_seed; });
    }

    void TearDown() override
    {
        SetBoardSeedSourceForTests(nullptr);
        // The fixture's members outlive TearDown, so the jewels are destroyed here, before the
        // base class ends its own part.
        m_board.clear();
        test::EndOnFatalErrors();
        QL50::ScriptTestBase::TearDown();
    }

    // One text per row, one character per cell: a kind's letter is a resting
    // jewel on a playable cell, '.' an empty playable cell, '#' a hole, '_'
    // an exit gap, 'T' an empty torch cell. The marks, when given, change
    // cells: 'i' iced, 'r' buried, 'c' clouded, 'C' iced and clouded, 'x' blocked (kind 4), 't' a
    // torch under the jewel, 'm' moving, 's' settled, 'e' exploding.
    void Draw(const std::vector<std::string>& rows, const std::vector<std::string>& marks = {})
    {
        // Destroys the jewels of the previous drawing. A GameSet pointer taken from the board is
        // good until the next Draw and no longer.
        m_board.clear();
        for (size_t x = 0; x < rows.size(); ++x) {
            BoardRow row;
            for (size_t y = 0; y < rows[x].size(); ++y) {
                BoardCell cell;
                cell.x = uint32_t(x);
                cell.y = uint32_t(y);
                const char c = rows[x][y];
                if (c == '#')
                    cell.kind = CellKind::kNone;
                else if (c == '_')
                    cell.kind = CellKind::kExit;
                else if (c == 'T')
                    MakeTorch(cell);
                else if (c != '.')
                    PutJewel(cell, uint32_t(kKindLetters.find(c)));
                // Marks may be shorter than the drawing, in rows or in columns; a cell beyond
                // their end counts as unmarked. {" s"} therefore marks column 1 of row 0 and
                // nothing else.
                const char mark = x < marks.size() && y < marks[x].size() ? marks[x][y] : ' ';
                // Runs after the letter has been handled, so 'x' and 't' replace the cell's kind
                // but leave a jewel that was put there.
                switch (mark) {
                case 'i':
                    cell.iced = true;
                    break;
                case 'r':
                    cell.buried = true;
                    break;
                case 'c':
                    cell.clouded = true;
                    break;
                case 'C':
                    cell.iced = cell.clouded = true;
                    break;
                case 'x':
                    cell.kind = CellKind::kBlocked;
                    break;
                case 't':
                    MakeTorch(cell);
                    break;
                case 'm':
                    // The three motion marks write through the jewel, so they may stand only on a
                    // cell drawn with a kind's letter.
                    cell.jewel->motion = GameSet::kMoving;
                    break;
                case 's':
                    cell.jewel->motion = GameSet::kSettled;
                    break;
                case 'e':
                    cell.jewel->motion = GameSet::kExploding;
                    break;
                default:
                    break;
                }
                // Raises the flag but does not lower it, so a drawing without covers keeps the
                // value left by the one before. A test that needs false sets it before drawing.
                if (cell.IsCovered())
                    m_rules.coversPresent = true;
                // The cell gives its jewel to the row by moving it. The GameSet itself stays where
                // it is on the heap, so pointers to it survive the growth of the rows.
                row.push_back(std::move(cell));
            }
            m_board.push_back(std::move(row));
        }
    }

    static void MakeTorch(BoardCell& cell)
    {
        cell.kind = CellKind::kFirstTorch;
        cell.torchNumber = 1;
    }

    // Needs the cell's own coordinates to be set already, as it copies them into the jewel; the
    // best match is given jewels, not cells, and finds their place from these. The jewel is made
    // idle because a line continues only through idle or settled ones.
    void PutJewel(BoardCell& cell, uint32_t type)
    {
        cell.jewel = std::make_unique<GameSet>(nullptr, type, nullptr);
        cell.jewel->motion = GameSet::kIdle;
        cell.jewel->x = int32_t(cell.x);
        cell.jewel->y = int32_t(cell.y);
    }

    // Shows the kinds alone; covers, motions and cell kinds are not in the text. The jewel's kind
    // must be one of the ten letters, since it is used as an index.
    std::string Row(int32_t x) const
    {
        std::string text;
        for (const BoardCell& cell : m_board[size_t(x)])
            text += cell.jewel ? kKindLetters[cell.jewel->typeIndex] : '.';
        return text;
    }

    uint32_t Kind(char letter) const { return uint32_t(kKindLetters.find(letter)); }
    JewelType& Type(char letter) { return *m_types[Kind(letter)]; }

    // Fills the board's empty playable cells row by row as the first fill
    // does.
    void FirstFill()
    {
        // Goes from the top left, so a pick sees the jewels already placed above and to the left
        // of its cell. Each new jewel is put down before the next pick, which is what lets that
        // pick avoid completing a line.
        for (BoardRow& row : m_board)
            for (BoardCell& cell : row)
                if (cell.IsFreeForJewel())
                    PutJewel(cell, m_rules.PickPlainType(int32_t(cell.x), int32_t(cell.y)));
    }

    // Looks right and down from each cell, which finds a line from its leftmost or topmost jewel.
    // It compares kinds only and ignores motion and covers, and it expects rows of equal length.
    bool HasLineOfThree() const
    {
        for (size_t x = 0; x < m_board.size(); ++x)
            for (size_t y = 0; y < m_board[x].size(); ++y) {
                const uint32_t kind = m_board[x][y].GetJewelTypeIndex();
                // Without this, three empty cells in a row would compare equal and count as a
                // line.
                if (kind == kNoJewelType)
                    continue;
                if (y + 2 < m_board[x].size() && m_board[x][y + 1].GetJewelTypeIndex() == kind &&
                    m_board[x][y + 2].GetJewelTypeIndex() == kind)
                    return true;
                if (x + 2 < m_board.size() && m_board[x + 1][y].GetJewelTypeIndex() == kind &&
                    m_board[x + 2][y].GetJewelTypeIndex() == kind)
                    return true;
            }
        return false;
    }

    // This and m_board stand before m_rules, whose constructor takes references to both; members
    // are built in the order of their declaration.
    std::vector<std::unique_ptr<JewelType>> m_types;
    BoardGrid m_board;
    BoardRules m_rules{m_board, m_types};
    // Raised before it is handed out, so the first decision after setting it to n is seeded with n
    // + 1.
    uint32_t m_seed = 0;
};

// In a plain match the starting cell comes first, then the arms, each from its far end inwards.
// For the L from (0,0) that gives (2,0)(1,0) downwards, then (0,2)(0,1) to the right. A fire jewel
// is different: it lists the iced neighbours first and itself last.
TEST_F(BoardRulesTest, MatchesMarkTheirCellsInTheOrderTheCascadeTakesThem)
{
    struct Case
    {
        const char* label;
        std::vector<std::string> rows;
        std::vector<std::string> marks;
        CellPos start;
        // Asks about a jewel as if it were being tried out. A beetle on the last row or a white
        // pearl over a gap matches when this is false but not when it is true, while ignite on a
        // torch still matches.
        bool hypothetical;
        bool match;
        // Stays empty in the cases without a match. The two crossing pairs show why: (1,1) has one
        // equal jewel above and one to the right, two in all, but neither direction reaches three.
        std::string marked;
    } const cases[] = {
        {"three, the middle resting", {"bbbd", "aaab"}, {"", " s"}, {1, 1}, false, true, "(1,1)(1,2)(1,0)"},
        {"an L from its corner", {"aaa", "abc", "acb"}, {}, {0, 0}, false, true, "(0,0)(2,0)(1,0)(0,2)(0,1)"},
        {"a T from its corner", {"aaa", "bac", "cab"}, {}, {0, 1}, false, true, "(0,1)(2,1)(1,1)(0,2)(0,0)"},
        {"two crossing pairs", {"bab", "caa", "bcb"}, {}, {1, 1}, false, false, ""},
        {"a moving jewel breaks the line", {"aaa"}, {" m"}, {0, 0}, false, false, ""},
        {"an exploding jewel breaks the line", {"aaa"}, {" e"}, {0, 0}, false, false, ""},
        {"covered jewels line up", {"aaa"}, {"irc"}, {0, 0}, false, true, "(0,0)(0,2)(0,1)"},
        {"a blocked cell never starts", {"aaa"}, {" x"}, {0, 1}, false, false, ""},
        {"a blocked cell inside a line", {"aaa"}, {" x"}, {0, 0}, false, true, "(0,0)(0,2)(0,1)"},
        {"four beetles above the floor", {"EEEE", "abcd"}, {}, {0, 0}, false, false, ""},
        {"six beetles above the floor",
         {"EEEEEE", "abcdab"},
         {},
         {0, 0},
         false,
         true,
         "(0,0)(0,5)(0,4)(0,3)(0,2)(0,1)"},
        {"a landed beetle goes alone", {"EEE"}, {}, {0, 1}, false, true, "(0,1)"},
        {"a landed beetle, hypothetical", {"EEE"}, {}, {0, 1}, true, false, ""},
        {"a lone beetle on the floor", {"aE"}, {}, {0, 1}, false, true, "(0,1)"},
        {"a white pearl over a gap", {"W", "_"}, {}, {0, 0}, false, true, "(0,0)"},
        {"a white pearl over a gap, hypothetical", {"W", "_"}, {}, {0, 0}, true, false, ""},
        {"fire between ice above and right",
         {"bab", "cFa", "dbc"},
         {" i", "  i"},
         {1, 1},
         false,
         true,
         "(0,1)(1,2)(1,1)"},
        {"ignite on a torch, hypothetical", {"aIb"}, {" t"}, {0, 1}, true, true, "(0,1)"},
        {"ignite off a torch", {"aIb"}, {}, {0, 1}, false, false, ""},
        {"a cell without a kind", {"aab"}, {}, {0, 2}, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Draw does not count the ice it draws. With zero left a fire jewel would burn alone and
        // mark no neighbours, so the count is kept above zero here.
        m_rules.iceRemaining = 5;
        m_rules.beetleLanded = false;
        Draw(c.rows, c.marks);
        // No letter stands for a jewel without a kind, so it is made after drawing. The cell still
        // holds a jewel, and the check has to refuse its index rather than look it up among the
        // types.
        if (std::string(c.label) == "a cell without a kind")
            m_board[0][2].jewel->typeIndex = kNoJewelType;
        // The check appends to the list, so cells of the previous case would show up in this one's
        // result.
        m_rules.explosionList.clear();
        EXPECT_EQ(m_rules.CheckMatchAt(c.hypothetical, c.start.x, c.start.y), c.match);
        EXPECT_EQ(Describe(m_rules.explosionList), c.marked);
    }
}

TEST_F(BoardRulesTest, WithNoIceLeftAFireJewelBurnsAnywhere)
{
    Draw({"bab", "cFa", "dbc"});
    // Nothing covered is drawn, so the flag is raised by hand to describe a board that has covers
    // while its ice count is zero.
    m_rules.coversPresent = true;
    m_rules.iceRemaining = 0;
    EXPECT_TRUE(m_rules.CheckMatchAt(true, 1, 1));
    EXPECT_EQ(Describe(m_rules.explosionList), "(1,1)");
}

// The first board sets size against order: the line of three is passed first, yet the line of five
// wins. The second has two lines of three, where only the order can decide.
TEST_F(BoardRulesTest, TheBestMatchIsTheLargestAndTheEarlierOfEqualOnes)
{
    // A line of three at the top, one of five at the bottom, one of three
    // in the middle column.
    Draw({"aaab.", "cdcdc", "bbbbb"});
    GameSet* three = m_board[0][0].jewel.get();
    GameSet* five = m_board[2][2].jewel.get();
    EXPECT_TRUE(m_rules.FindBestMatch({three, five}));
    EXPECT_EQ(Describe(m_rules.explosionList), "(2,2)(2,4)(2,3)(2,0)(2,1)");

    Draw({"aaa", "cdc", "bbb"});
    // The bottom jewel is passed first and its line is chosen over the equal one at the top, so it
    // is the order of the given jewels that breaks a tie, not their place on the board.
    EXPECT_TRUE(m_rules.FindBestMatch({m_board[2][1].jewel.get(), m_board[0][1].jewel.get()}));
    EXPECT_EQ(Describe(m_rules.explosionList), "(2,1)(2,2)(2,0)");
}

TEST_F(BoardRulesTest, TheLastMoondustGoesAloneUnlessAnotherMatchIsResolved)
{
    // One is still needed, so a single dust is a match of one cell although it stands in no line.
    m_rules.moondustRemaining = 1;
    Draw({"aMb", "cdc"});
    GameSet* dust = m_board[0][1].jewel.get();
    EXPECT_TRUE(m_rules.FindBestMatch({dust}));
    EXPECT_EQ(Describe(m_rules.explosionList), "(0,1)");

    Draw({"aMb", "ccc"});
    // The dust comes first in the list but marks one cell, while the row of c marks three, so the
    // larger match replaces it.
    EXPECT_TRUE(m_rules.FindBestMatch({m_board[0][1].jewel.get(), m_board[1][0].jewel.get()}));
    EXPECT_EQ(Describe(m_rules.explosionList), "(1,0)(1,2)(1,1)");

    // With two still needed, the same board as in the first part gives no match.
    m_rules.moondustRemaining = 2;
    Draw({"aMb", "cdc"});
    EXPECT_FALSE(m_rules.FindBestMatch({m_board[0][1].jewel.get()}));
}

// The marking is written straight into the list, without a match check, so cell order and content
// are free to choose. A pearl away from the exit shows the limits: alone it does not explode, as
// the first of three in a line it does.
TEST_F(BoardRulesTest, AMarkingExplodesByItsFirstCell)
{
    struct Case
    {
        const char* label;
        std::vector<std::string> rows;
        std::vector<std::string> marks;
        Cells marked;
        // An iced and clouded cell alone does not explode with kFireBoardFeature set, yet the same
        // marking explodes with no feature.
        uint32_t features;
        bool explodes;
        // MarkingExplodes is more than a question: with a fire jewel among the marked cells it
        // takes the iced ones off iceRemaining. Two iced cells with fire give 5 - 2 = 3; one iced
        // cell without fire explodes too but leaves 5. Asking twice about one marking could
        // therefore count its ice twice.
        uint32_t iceAfter;
    } const cases[] = {
        {"nothing marked", {"a"}, {}, {}, 0, false, 5},
        {"one iced cell", {"ab"}, {"i"}, {{0, 0}}, 0, true, 5},
        {"iced cells with fire melt", {"aF"}, {"ii"}, {{0, 0}, {0, 1}}, 0, true, 3},
        {"all clouded on a fire board", {"ab"}, {"C"}, {{0, 0}}, kFireBoardFeature, false, 5},
        {"iced and clouded on another board", {"ab"}, {"C"}, {{0, 0}}, 0, true, 5},
        {"a white pearl first in the last row", {"ab", "cW"}, {}, {{1, 1}}, 0, true, 5},
        {"a black pearl first in the last row", {"aK"}, {}, {{0, 1}}, 0, true, 5},
        {"a black pearl first, above a gap", {"K", "_"}, {}, {{0, 0}}, 0, true, 5},
        {"a pearl first, not at the exit, alone", {"K", "a"}, {}, {{0, 0}}, 0, false, 5},
        {"a pearl first, not at the exit, in a line",
         {"KKK", "abc"},
         {},
         {{0, 0}, {0, 2}, {0, 1}},
         0,
         true,
         5},
        {"two plain cells", {"aa"}, {}, {{0, 0}, {0, 1}}, 0, false, 5},
        {"a beetle alone", {"E", "a"}, {}, {{0, 0}}, 0, true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Draw(c.rows, c.marks);
        // Set after drawing and in each case, so that boards drawn without covers go through the
        // same checks as the others.
        m_rules.coversPresent = true;
        m_rules.iceRemaining = 5;
        m_rules.specialFeatures = c.features;
        m_rules.explosionList = c.marked;
        EXPECT_EQ(m_rules.MarkingExplodes(), c.explodes);
        EXPECT_EQ(m_rules.iceRemaining, c.iceAfter);
    }
}

TEST_F(BoardRulesTest, NoSeededFirstFillMakesALine)
{
    for (uint32_t seed = 0; seed < 40; ++seed) {
        // Spaces the seeds of the rounds 1000 apart. The board has 48 cells at most to fill, so
        // the seeds of one round stay well clear of the next.
        m_seed = seed * 1000;
        Draw({"........", "..#.....", "........", "........", "...__...", "........"});
        FirstFill();
        ASSERT_FALSE(HasLineOfThree()) << "seed " << seed;
    }
}

// Around (2,2) stand two a above, two b on either side and two c below, so each of the three kinds
// would make a line there. The pick still has to return one of them.
TEST_F(BoardRulesTest, WithEveryPlainKindForbiddenTheFillPicksOneAndSaysSo)
{
    // Three plain kinds only; a, b and c would each complete a line.
    m_types.erase(m_types.begin() + 3);
    // plainTypes holds indices into m_types and must be collected again after a kind is removed.
    // Three plain kinds are the fewest that this accepts.
    m_rules.CollectPlainTypes();
    Draw({"..a..", "..a..", "bb.bb", "..c..", "..c.."});
    const uint32_t kind = m_rules.PickPlainType(2, 2);
    EXPECT_LT(kind, 3u);
    // The second pick meets the same dead end, but the message is logged once for the life of the
    // rules, hence the count of 1 below.
    m_rules.PickPlainType(2, 2);
    EXPECT_EQ(LogCount("Every plain kind would complete a line"), 1);
}

TEST_F(BoardRulesTest, ARefillNeverRepeatsTheKindJustMade)
{
    Draw({"...."});
    for (int i = 0; i < 200; ++i) {
        const uint32_t kind = m_rules.PickWeightedType(0, 0);
        ASSERT_NE(int32_t(kind), m_rules.lastGeneratedType);
        // The pick does not record its own result: had it done so, the comparison above would find
        // the two equal. Whoever places the new jewel has to store its kind here, or the next pick
        // has nothing to avoid.
        m_rules.lastGeneratedType = int32_t(kind);
    }
}

TEST_F(BoardRulesTest, TheWeightedPickKeepsLimitsAndTheRulesOfThePowers)
{
    struct Case
    {
        const char* label;
        std::function<void(BoardRulesTest&)> setUp;
        char kind;
        // Whether the kind turns up at all in the draws below. The pairs of cases sit on both
        // sides of a boundary: 2 on the board with a limit of 2 is shut out and 1 is not; one
        // black pearl is shut out by one white pearl but not by two.
        bool drawn;
    } const cases[] = {
        {"a kind at its limit",
         [](BoardRulesTest& t) { t.Type('a').limit = 2, t.Type('a').onBoardCount = 2; }, 'a', false},
        {"a kind below its limit",
         [](BoardRulesTest& t) { t.Type('a').limit = 2, t.Type('a').onBoardCount = 1; }, 'a', true},
        {"fire with ice left", [](BoardRulesTest& t) { t.m_rules.iceRemaining = 1; }, 'F', true},
        {"fire without ice", [](BoardRulesTest& t) { t.m_rules.iceRemaining = 0; }, 'F', false},
        {"ignite while a torch is out", [](BoardRulesTest& t) { t.m_rules.allTorchesLit = false; }, 'I',
         true},
        {"ignite once all torches burn", [](BoardRulesTest& t) { t.m_rules.allTorchesLit = true; }, 'I',
         false},
        {"moondust before all torches burn", [](BoardRulesTest& t) { t.m_rules.allTorchesLit = false; }, 'M',
         false},
        {"moondust once all torches burn", [](BoardRulesTest& t) { t.m_rules.allTorchesLit = true; }, 'M',
         true},
        {"moondust when none is needed",
         [](BoardRulesTest& t) { t.m_rules.allTorchesLit = true, t.m_rules.moondustRemaining = 0; }, 'M',
         false},
        {"black pearls as many as white",
         [](BoardRulesTest& t) { t.Type('W').onBoardCount = 1, t.Type('K').onBoardCount = 1; }, 'K', false},
        {"black pearls fewer than white",
         [](BoardRulesTest& t) { t.Type('W').onBoardCount = 2, t.Type('K').onBoardCount = 1; }, 'K', true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The counts are set by hand and have nothing to do with the jewels drawn, as the pick
        // takes them from the types.
        for (auto& type : m_types) {
            type->onBoardCount = 0;
            type->limit = 10000;
        }
        m_rules.iceRemaining = 1;
        m_rules.allTorchesLit = false;
        m_rules.moondustRemaining = 10;
        // No kind has the index -1, so no kind is left out for having been made last.
        m_rules.lastGeneratedType = -1;
        // Runs after the defaults above, so a case changes just the values it is about.
        c.setUp(*this);
        Draw({"..."});
        bool drawn = false;
        // Stops at the first hit, while a kind that must not appear has to stay away for all 300
        // draws. The seeds are fixed, so an allowed kind cannot be missed on one run and found on
        // another.
        for (int i = 0; i < 300 && !drawn; ++i)
            drawn = m_rules.PickWeightedType(0, 1) == Kind(c.kind);
        EXPECT_EQ(drawn, c.drawn);
    }
}

// When no weight is positive the plain kinds take over, limits included; once all of them are at
// their limit the limits are dropped too, and all four can appear.
TEST_F(BoardRulesTest, WithoutAPositiveWeightThePickIsAPlainKindBelowItsLimit)
{
    struct Case
    {
        const char* label;
        // Negative weights must be left out of the sum, not added: -1 + 2 - 5 - 1 would be -5 and
        // hide the one usable kind, b. In {0, 3, 0, 0} the kinds after b weigh nothing and must
        // not be reached at the end of the range.
        std::vector<float> weights; // a, b, c, d; the powers weigh nothing
        std::vector<uint32_t> atLimit;
        std::string allowed;
    } const cases[] = {
        {"default weights", {-1, -1, -1, -1}, {}, "abcd"},
        {"negative weights count nothing", {-1, 2, -5, -1}, {}, "b"},
        {"a and b at their limit", {0, 0, 0, 0}, {0, 1}, "cd"},
        {"every plain kind at its limit", {0, 0, 0, 0}, {0, 1, 2, 3}, "abcd"},
        {"a zero weight after the last positive one", {0, 3, 0, 0}, {}, "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (size_t i = 0; i < m_types.size(); ++i) {
            m_types[i]->weight = i < c.weights.size() ? c.weights[i] : 0.0f;
            m_types[i]->onBoardCount = 0;
            m_types[i]->limit = 10000;
        }
        // A limit of 0 with 0 on the board already counts as reached.
        for (uint32_t i : c.atLimit)
            m_types[i]->limit = 0;
        m_rules.lastGeneratedType = -1;
        Draw({"..."});
        // Gathers the different kinds seen in the draws; sorting makes the result independent of
        // the order in which they came up.
        std::string seen;
        for (int i = 0; i < 200; ++i) {
            const char kind = kKindLetters[m_rules.PickWeightedType(0, 1)];
            if (seen.find(kind) == std::string::npos)
                seen += kind;
        }
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, c.allowed);
    }
}

// A move is written from the scanned cell to its neighbour, so its first cell need not hold the
// jewel that completes the line. In the first case b on (0,2) trades places with a on (1,2), which
// turns the top row into aaa.
TEST_F(BoardRulesTest, MovesAreFoundOnTheEdgesToo)
{
    struct Case
    {
        const char* label;
        std::vector<std::string> rows;
        std::string move;
    } const cases[] = {
        {"both cells on the top edge", {"aab", "cda", "dcd"}, "(0,2)(1,2)"},
        {"an edge jewel into an empty neighbour", {"a.", "##"}, "(0,0)(0,1)"},
        {"the corner of a one-row board", {"aaba"}, "(0,2)(0,3)"},
        {"no move at all", {"ab", "ba"}, ""},
        {"covered jewels do not move", {"a.", "##"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Draw(c.rows, std::string(c.label) == "covered jewels do not move" ? std::vector<std::string>{"i"}
                                                                          : std::vector<std::string>{});
        const BoardMove first = m_rules.FindMoveInOrder(0, 0);
        EXPECT_EQ(first.IsFound() ? Describe({first.from, first.to}) : "", c.move);
        // The other orders may come upon a different move first, so they are asked only whether
        // there is one.
        for (unsigned order = 1; order < 4; ++order)
            EXPECT_EQ(m_rules.FindMoveInOrder(order, 0).IsFound(), !c.move.empty()) << "order " << order;
    }
}

TEST_F(BoardRulesTest, TheScanOrderDecidesWhichMoveIsFound)
{
    // Two moves only: one into the top row, one into the bottom row.
    Draw({"aabd", "KWaE", "WcKW", "Kdcc"});
    // Orders 0 and 3 start at the top row, 1 and 2 at the bottom one. From the top, swapping b and
    // a makes aaa in row 0; from the bottom, (3,1) takes the c above it and row 3 ends in ccc.
    // Each of these rows has one move, so the column direction makes no difference here.
    const std::string expected[] = {"(0,2)(1,2)", "(3,1)(2,1)", "(3,1)(2,1)", "(0,2)(1,2)"};
    for (unsigned order = 0; order < 4; ++order) {
        const BoardMove move = m_rules.FindMoveInOrder(order, 0);
        EXPECT_EQ(Describe({move.from, move.to}), expected[order]) << "order " << order;
    }
}

// A swap without a bonus needs a resulting line, except for an ignite jewel and an unlit torch,
// which may be given in either order, and a jewel going into an empty neighbour. The free swap
// bonus lifts both the need for a line and the need to be neighbours.
TEST_F(BoardRulesTest, TheSwapTestNeedsALineOrAFreeMove)
{
    struct Case
    {
        const char* label;
        std::vector<std::string> rows;
        std::vector<std::string> marks;
        CellPos a;
        CellPos b;
        bool intoEmpty;
        unsigned bonus;
        SwapVerdict verdict;
    } const cases[] = {
        {"a line results", {"aba", "cad"}, {}, {0, 1}, {1, 1}, false, 0, SwapVerdict::kAllowed},
        {"no line results", {"abc", "cad"}, {}, {0, 1}, {1, 1}, false, 0, SwapVerdict::kRefused},
        {"not neighbours", {"abc", "cad"}, {}, {0, 0}, {0, 2}, false, 0, SwapVerdict::kNotNeighbours},
        {"the free swap bonus, far apart",
         {"abc", "cad"},
         {},
         {0, 0},
         {1, 2},
         false,
         3,
         SwapVerdict::kAllowed},
        {"an iced partner", {"aba", "cad"}, {" i"}, {0, 1}, {1, 1}, false, 0, SwapVerdict::kRefused},
        {"into an empty neighbour", {"a.c"}, {}, {0, 0}, {0, 1}, true, 0, SwapVerdict::kAllowed},
        {"a moving partner", {"aba", "cad"}, {"", " m"}, {0, 1}, {1, 1}, false, 0, SwapVerdict::kRefused},
        {"ignite onto an unlit torch", {"IT"}, {}, {0, 0}, {0, 1}, false, 0, SwapVerdict::kAllowed},
        {"an unlit torch onto ignite", {"IT"}, {}, {0, 1}, {0, 0}, false, 0, SwapVerdict::kAllowed},
        {"a hole", {"a#"}, {}, {0, 0}, {0, 1}, false, 0, SwapVerdict::kRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Draw(c.rows, c.marks);
        // The boards here have one or two rows, so the first and the last together show the whole
        // board. The rules may try the swap to see what it gives, and must have put the jewels
        // back by the time they answer.
        const std::string before = Row(0) + Row(int32_t(m_board.size()) - 1);
        EXPECT_EQ(m_rules.TestSwap(c.intoEmpty, c.a, c.b, c.bonus), c.verdict);
        EXPECT_EQ(Row(0) + Row(int32_t(m_board.size()) - 1), before);
        // Holds for refusals as well as for allowed swaps: cells marked while trying the swap must
        // not stay behind as a result to explode.
        EXPECT_TRUE(m_rules.explosionList.empty());
    }
}

// What stands above decides: a free jewel or an open way to a playable top fills the cell, while a
// buried jewel, a torch or a blocked top holds the supply back. Holes depend on their place: two
// that reach the top let the column below fill, but one with a playable cell above it does not.
TEST_F(BoardRulesTest, AnEmptyCellThatFillsFromAboveTakesNoJewel)
{
    struct Case
    {
        const char* label;
        std::vector<std::string> rows;
        std::vector<std::string> marks;
        CellPos cell;
        bool refills;
    } const cases[] = {
        {"the top row", {".a"}, {}, {0, 0}, true},
        {"under a jewel", {"a", "."}, {}, {1, 0}, true},
        {"under a buried jewel", {"a", "."}, {"r"}, {1, 0}, false},
        {"under a torch", {"T", "."}, {}, {1, 0}, false},
        {"a column that ends at a hole", {"#", "#", ".", "."}, {}, {3, 0}, true},
        {"a hole with a playable cell above", {".", "#", ".", "."}, {}, {3, 0}, false},
        {"a hole in the top row", {"#", ".", "."}, {}, {2, 0}, false},
        {"empty up to a playable top", {".", ".", "."}, {}, {2, 0}, true},
        {"empty up to a blocked top", {"a", ".", "."}, {"x"}, {2, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Draw(c.rows, c.marks);
        EXPECT_EQ(m_rules.WillRefillCell(c.cell.x, c.cell.y), c.refills);
    }
}

// Differs from MarkingExplodes, which accepts a single iced cell without fire although nothing on
// the board would change. This check also looks past the first cell: an iced jewel followed by a
// free one counts as a change. A cloud over the ice keeps even fire from making one.
TEST_F(BoardRulesTest, AMarkingChangesTheBoardOnlyWhereSomethingCanGo)
{
    struct Case
    {
        const char* label;
        std::vector<std::string> rows;
        std::vector<std::string> marks;
        Cells marked;
        bool changes;
    } const cases[] = {
        {"nothing marked", {"a"}, {}, {}, false},
        {"a plain jewel", {"ab"}, {}, {{0, 0}}, true},
        {"an iced jewel without fire", {"ab"}, {"i"}, {{0, 0}}, false},
        {"iced jewels without fire", {"aab"}, {"ii"}, {{0, 0}, {0, 1}}, false},
        {"an iced jewel with fire beside", {"aF"}, {"ii"}, {{0, 0}, {0, 1}}, true},
        {"a buried jewel", {"ab"}, {"r"}, {{0, 0}}, true},
        {"clouded cells only", {"aab"}, {"cc"}, {{0, 0}, {0, 1}}, false},
        {"iced and clouded with fire", {"aF"}, {"CC"}, {{0, 0}, {0, 1}}, false},
        {"iced first, a free jewel later", {"aab"}, {"i"}, {{0, 0}, {0, 1}}, true},
        {"an empty cell", {"."}, {}, {{0, 0}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Draw(c.rows, c.marks);
        m_rules.explosionList = c.marked;
        EXPECT_EQ(m_rules.MarkingChangesBoard(), c.changes);
        EXPECT_EQ(Describe(m_rules.explosionList), Describe(c.marked)) << "the marking is left as it was";
    }
}

// The beetle on the last row is passed first and is a match of one cell, but the row of four a is
// larger. Trying the beetle must not leave the flag raised once another match has been chosen.
TEST_F(BoardRulesTest, OnlyTheChosenMarkingSaysThatABeetleLanded)
{
    Draw({"aaaa", "bcEd"});
    EXPECT_TRUE(m_rules.FindBestMatch({m_board[1][2].jewel.get(), m_board[0][0].jewel.get()}));
    EXPECT_EQ(m_rules.explosionList.size(), 4u);
    EXPECT_FALSE(m_rules.beetleLanded) << "the line was chosen, not the beetle";

    Draw({"abab", "bcEd"});
    EXPECT_TRUE(m_rules.FindBestMatch({m_board[1][2].jewel.get()}));
    // The flag was still false from the first part, so it is this call that raises it.
    EXPECT_TRUE(m_rules.beetleLanded);
}

TEST_F(BoardRulesTest, IcedCellsAreCountedFromTheBoard)
{
    Draw({"abc", "abc"}, {"i c", " Ci"});
    // Deliberately unlike the three iced cells drawn, so a result taken from this field instead of
    // the grid would show. The cell that is clouded but not iced is not counted.
    m_rules.iceRemaining = 9;
    EXPECT_EQ(m_rules.CountIcedCells(), 3u);
    m_board[0][0].iced = false;
    EXPECT_EQ(m_rules.CountIcedCells(), 2u);
}

// The move search and the best match read a compact copy of the grid; the
// same checks one by one on the grid itself are the reference. Random boards
// with every kind, power, cover, motion and cell kind the drawing knows.
TEST_F(BoardRulesTest, SearchesOnTheKindsArrayAgreeWithTheGrid)
{
    // A fixed seed makes the boards the same on each run, so the number of a failing round is
    // enough to find it again.
    std::mt19937 random(94);
    // The letters a, b and c appear three times each so that lines are likely; ten of the sixteen
    // choices are plain kinds. The spaces in marks serve the same end by leaving 7 of 16 cells
    // unmarked.
    const std::string jewels = "aaabbbcccdFKWEIM";
    const std::string others = "..#_T";
    const std::string marks = "       irccxtmse";
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int rows = 2 + int(random() % 6);
        const int columns = 2 + int(random() % 6);
        std::vector<std::string> drawn(static_cast<size_t>(rows));
        std::vector<std::string> marked(static_cast<size_t>(rows));
        for (int x = 0; x < rows; ++x)
            for (int y = 0; y < columns; ++y) {
                const bool jewel = random() % 8 != 0;
                const char letter =
                    jewel ? jewels[random() % jewels.size()] : others[random() % others.size()];
                char mark = marks[random() % marks.size()];
                // Motions need a jewel, a torch mark a plain cell.
                if (!jewel && (mark == 'm' || mark == 's' || mark == 'e' || mark == 't'))
                    mark = ' ';
                drawn[size_t(x)] += letter;
                marked[size_t(x)] += mark;
            }
        // Draw raises the flag without lowering it, so this makes it depend on the covers of this
        // round alone.
        m_rules.coversPresent = false;
        Draw(drawn, marked);
        m_rules.allTorchesLit = random() % 2 == 0;
        m_rules.moondustRemaining = int32_t(random() % 3);
        // Torches burn in even columns and are out in odd ones. The answer rests on the cell's
        // place alone, so it is the same for both ways of searching.
        m_rules.isTorchBurning = [](const BoardCell& cell) { return cell.y % 2 == 0; };
        // Kept aside because judging a marking can lower iceRemaining; both runs below have to
        // start from the same number.
        const uint32_t ice = uint32_t(random() % 3);

        for (unsigned order = 0; order < 4; ++order)
            for (unsigned bonus : {0u, kFreeSwapBonus}) {
                // A default move has to read as not found, or the loops below would not start.
                BoardMove expected;
                // Asks one cell at a time, outside a pass and so on the grid itself, and stops at
                // the first move. The search must reach that same move, not just one as good.
                for (int32_t i = 0; i < rows && !expected.IsFound(); ++i) {
                    // Orders 1 and 2 go from the last row up, orders 2 and 3 from the last column
                    // to the left. With four rows, order 1 begins at 4 - 1 - 0 = 3.
                    const int32_t row = order == 1 || order == 2 ? rows - 1 - i : i;
                    for (int32_t j = 0; j < columns && !expected.IsFound(); ++j)
                        expected = m_rules.FindMoveAt(row, order >= 2 ? columns - 1 - j : j, bonus);
                }
                const BoardMove found = m_rules.FindMoveInOrder(order, bonus);
                EXPECT_EQ(Describe({found.from, found.to}), Describe({expected.from, expected.to}))
                    << "order " << order << " bonus " << bonus;
            }

        // Takes the jewels from every cell in row order, busy and covered ones too, so that the
        // best match also has to turn down those that cannot start one.
        std::vector<GameSet*> moved;
        for (BoardRow& row : m_board)
            for (BoardCell& cell : row)
                if (cell.jewel)
                    moved.push_back(cell.jewel.get());
        // The best match as the pass takes it, then one check at a time.
        m_rules.iceRemaining = ice;
        m_rules.beetleLanded = false;
        const bool explodes = m_rules.FindBestMatch(moved);
        // Copied before the reference run below, which clears and refills the same list.
        const Cells marking = m_rules.explosionList;
        const bool landed = m_rules.beetleLanded;
        const uint32_t iceAfter = m_rules.iceRemaining;

        m_rules.iceRemaining = ice;
        m_rules.beetleLanded = false;
        const GameSet* best = nullptr;
        size_t bestCount = 0;
        for (const GameSet* jewel : moved) {
            m_rules.explosionList.clear();
            // Strictly more cells are needed to replace the best so far, so the earlier of two
            // equal matches stays.
            if (m_rules.CheckMatchAt(false, jewel->x, jewel->y) && m_rules.explosionList.size() > bestCount) {
                best = jewel;
                bestCount = m_rules.explosionList.size();
            }
        }
        // The loop leaves the marking of the last jewel tried and perhaps a flag raised by a
        // beetle that lost. Checking the best one again from a clean start restores both to what
        // belongs to the choice.
        if (best != nullptr) {
            m_rules.beetleLanded = false;
            m_rules.explosionList.clear();
            m_rules.CheckMatchAt(false, best->x, best->y);
        }
        // Has to come before the ice is compared: this call takes the melted cells off
        // iceRemaining for the reference run, as FindBestMatch has already done for its own.
        EXPECT_EQ(explodes, m_rules.MarkingExplodes());
        EXPECT_EQ(Describe(marking), Describe(m_rules.explosionList));
        EXPECT_EQ(landed, m_rules.beetleLanded);
        EXPECT_EQ(iceAfter, m_rules.iceRemaining);
        // Ends at the first round that disagrees, so the report shows one board instead of up to
        // 300.
        if (HasFailure())
            break;
    }
}

} // namespace
} // namespace zandor_interactive
