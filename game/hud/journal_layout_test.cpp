// The journal's page layout on texts that measure without fonts: a text is
// as tall as the number it holds, whatever the width.
#include "game/hud/journal_record_drawers.h"

#include "game/hud/journal_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TRect;
using QL50::TVec2;
using test::FatalMessageOf;

// Both pages are 300 wide and 100 tall, with a gap from 400 to 500 that belongs to neither.
const TRect kLeft(100, 50, 400, 150);
const TRect kRight(500, 50, 800, 150);

// The helpers append to one article and return the fixture, so a test can write its records as a
// chain and then call LayOut.
class JournalLayoutTest : public testing::PersistenceTest
{
public:
    void SetUp() override
    {
        testing::PersistenceTest::SetUp();
        // The factory is a member of the fixture and only its address is handed over, so TearDown
        // has to take it back before the fixture is destroyed.
        SetJournalContentFactory(&factory);
    }
    void TearDown() override
    {
        SetJournalContentFactory(nullptr);
        testing::PersistenceTest::TearDown();
    }

    JournalLayoutTest& Text(int height)
    {
        article.GetRecords().push_back(
            std::make_unique<JournalManager::TextRecord>(std::to_string(height).c_str()));
        return *this;
    }
    JournalLayoutTest& Break()
    {
        article.GetRecords().push_back(std::make_unique<JournalManager::PageBreakRecord>());
        return *this;
    }
    JournalLayoutTest& Space(int space)
    {
        article.GetRecords().push_back(std::make_unique<JournalManager::EmptySpaceRecord>(space));
        return *this;
    }
    JournalLayoutTest& Picture(const char* size, float margin, float rotation = 0.0f)
    {
        auto image = std::make_unique<JournalManager::ImageRecord>();
        // For the measuring factory the image name is the size itself, as in "40x30".
        image->image = size;
        image->margin = margin;
        image->rotation = rotation;
        article.GetRecords().push_back(std::move(image));
        return *this;
    }

    std::unique_ptr<JournalArticleDrawers> LayOut()
    {
        return LayOutJournalArticle(kLeft, article, kRight, Character::Edith);
    }

    static std::vector<int> Heights(const JournalPage& page)
    {
        std::vector<int> heights;
        for (const auto& drawer : page.drawers)
            heights.push_back(drawer->GetHeight());
        return heights;
    }

    test::MeasuringJournalFactory factory;
    JournalManager::Article article;
};

TEST_F(JournalLayoutTest, RecordsFlowDownTheLeftPageAndOnToTheRightOne)
{
    // A text drawer is 5 taller than its text: 45 gives 50, and 50 + 50 is not below 100, so the
    // second text moves on, while 50 + 49 stays. A page break is a drawer of height 0 at the head
    // of the page it opens. What finds no room after the right page is left out and logged once.
    const struct
    {
        const char* name;
        std::function<void(JournalLayoutTest&)> records;
        std::vector<int> left, right;
        size_t overflowLines;
    } cases[] = {
        // The sum must stay below the page: exactly full moves on.
        {"exact fill", [](JournalLayoutTest& t) { t.Text(45).Text(45); }, {50}, {50}, 0},
        {"just below", [](JournalLayoutTest& t) { t.Text(45).Text(44); }, {50, 49}, {}, 0},
        {"leading break", [](JournalLayoutTest& t) { t.Break().Text(10); }, {}, {0, 15}, 0},
        {"two breaks",
         [](JournalLayoutTest& t) { t.Text(10).Break().Text(10).Break().Text(10); },
         {15},
         {0, 15},
         1},
        {"over two pages", [](JournalLayoutTest& t) { t.Text(80).Text(80).Text(80); }, {85}, {85}, 1},
    };
    for (const auto& c : cases) {
        article.GetRecords().clear();
        c.records(*this);
        const std::unique_ptr<JournalArticleDrawers> drawers = LayOut();
        EXPECT_EQ(Heights(drawers->left), c.left) << c.name;
        EXPECT_EQ(Heights(drawers->right), c.right) << c.name;
        EXPECT_EQ(
            LogLinesWith("ERROR (#SURFACE): Journal has records which exceeds journal area! Please shorten "
                         "data!! (Record height = ")
                .size(),
            c.overflowLines)
            << c.name;
    }
}

TEST_F(JournalLayoutTest, ARecordTallerThanAPageOrOfNoKindIsFatal)
{
    // 120 + 5 is more than an empty page holds, so moving on to the next page could not help; this
    // is fatal, where an overflow of the two pages is only logged.
    Text(120);
    EXPECT_EQ(FatalMessageOf([&] { LayOut(); }),
              "Drawer with type 1 has height 125px but whole page has only 100px");
    // A plain record has type 0, for which no drawer exists.
    const JournalManager::Record plain;
    EXPECT_EQ(FatalMessageOf([&] { CreateJournalRecordDrawer(plain, Character::Edith); }),
              "Unknown record drawer type '0'");
}

TEST_F(JournalLayoutTest, EachKindHasItsHeight)
{
    const JournalManager::TitleRecord title("30");
    const JournalManager::IndexLinkRecord link("20", "a");
    // The fraction of the margin 4.6 is lost, and the 4 counts once in the content height and
    // twice in the full one: 30 gives 34 and 38, and turned a quarter, 40 gives 44 and 48. The
    // last picture's 49.497 is cut to 49.
    Picture("40x30", 4.6f).Picture("40x30", 4.6f, float(M_PI / 2)).Picture("40x30", 0.0f, float(M_PI / 4));
    const struct
    {
        const JournalManager::Record* record;
        int type, content, full;
    } cases[] = {
        {&title, 4, 40, 40},
        {&link, 5, 18, 18},
        {article.GetRecords()[0].get(), 2, 34, 38},
        {article.GetRecords()[1].get(), 2, 44, 48},
        // The diagonal of a 40 x 30 box turned an eighth: 70 / sqrt(2).
        {article.GetRecords()[2].get(), 2, 49, 49},
    };
    for (const auto& c : cases) {
        std::unique_ptr<JournalRecordDrawer> drawer = CreateJournalRecordDrawer(*c.record, Character::Edith);
        EXPECT_EQ(drawer->GetType(), c.type);
        EXPECT_EQ(drawer->GetContentHeight(), c.content) << c.type;
        EXPECT_EQ(drawer->GetHeight(), c.full) << c.type;
    }
}

TEST_F(JournalLayoutTest, StylesFollowTheJournalsCharacter)
{
    for (int character = 0; character < Character::kCount; ++character) {
        const auto type = static_cast<Character::Type>(character);
        const std::string n = std::to_string(character);
        EXPECT_EQ(std::string(JournalTextDrawer(type).GetCurrentStyleName().c_str()),
                  "journal_content_char" + n);
        EXPECT_EQ(std::string(JournalTitleDrawer(type).GetCurrentStyleName().c_str()),
                  "journal_title_char" + n);
        // The link style is the content style's name with "_index" added, not a stem of its own.
        EXPECT_EQ(std::string(JournalIndexLinkDrawer(type).GetCurrentStyleName().c_str()),
                  "journal_content_char" + n + "_index");
    }
}

TEST_F(JournalLayoutTest, PressesFindTheDrawerLastDrawnUnderThem)
{
    // Heights are 25, 10 and 35 on the left, so the drawers span 50 to 75, 75 to 85 and 85 to 120.
    // On the right the break takes 0 and the text 45, from 50 to 95.
    Text(20).Space(10).Text(30).Break().Text(40);
    std::unique_ptr<JournalArticleDrawers> drawers = LayOut();
    // The search uses the rectangles that drawing stores, so a page laid out but not drawn has
    // nothing to hit.
    EXPECT_EQ(drawers->FindDrawerAt(TPoint(150, 60), kLeft, kRight), nullptr) << "nothing drawn yet";
    DrawJournalPage(drawers->left, kLeft, 1.0f);
    DrawJournalPage(drawers->right, kRight, 1.0f);
    JournalRecordDrawer* text = drawers->left.drawers[0].get();
    JournalRecordDrawer* space = drawers->left.drawers[1].get();
    JournalRecordDrawer* after = drawers->left.drawers[2].get();
    EXPECT_EQ(after->GetRect(), TRect(100, 85, 400, 120)) << "the space moves it down by 10";
    // Left and top edges belong to a drawer, right and bottom edges do not: y 85 already finds the
    // second text, while y 120 and x 400 find nothing. The x of 450 lies in the gap. On the right,
    // index 0 is the break, hence drawers[1].
    const struct
    {
        TPoint point;
        JournalRecordDrawer* found;
    } cases[] = {
        {TPoint(100, 50), text},
        {TPoint(399, 74), text},
        {TPoint(250, 75), space},
        {TPoint(250, 85), after},
        {TPoint(250, 119), after},
        {TPoint(250, 120), nullptr},
        {TPoint(400, 60), nullptr},
        {TPoint(450, 60), nullptr},
        {TPoint(500, 50), drawers->right.drawers[1].get()},
        {TPoint(799, 94), drawers->right.drawers[1].get()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(drawers->FindDrawerAt(c.point, kLeft, kRight), c.found) << c.point.x << "," << c.point.y;
}

TEST_F(JournalLayoutTest, TextsAreLaidOutOncePerWidth)
{
    Text(20).Text(30);
    std::unique_ptr<JournalArticleDrawers> drawers = LayOut();
    EXPECT_EQ(factory.layouts, 2) << "each text once for the page's width";
    for (int frame = 0; frame < 5; ++frame)
        DrawJournalPage(drawers->left, kLeft, 1.0f);
    EXPECT_EQ(factory.layouts, 2);
    // The width drops from 300 to 200, so both texts are laid out again, but once: the second draw
    // at the same width adds nothing, and 2 + 2 gives 4.
    DrawJournalPage(drawers->left, TRect(100, 50, 300, 150), 1.0f);
    DrawJournalPage(drawers->left, TRect(100, 50, 300, 150), 1.0f);
    EXPECT_EQ(factory.layouts, 4) << "once more for the new width";
}

} // namespace
} // namespace zandor_interactive
