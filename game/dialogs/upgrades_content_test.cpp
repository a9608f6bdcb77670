// The bonus shop: which purchases the jewels pay for, what a purchase takes
// and gives, the owned counts' texts, and a purchase the jewels do not pay
// for.
#include "game/dialogs/dialogue_contents_test_support.h"
#include "game/dialogs/upgrades_content.h"

#include "game/core/fatal_test_support.h"
#include "game/core/script_utilities.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TPoint;

// Runs the shop against a game state store that SetUp makes for each test. The helpers read the
// buttons, covers, texts and store separately, so that a test can compare what is shown with what
// is stored.
class UpgradesContentTest : public test::DialogueContentTest
{
protected:
    void SetUp() override
    {
        test::DialogueContentTest::SetUp();
        stores = std::make_unique<test::StoresScope>();
    }
    void TearDown() override
    {
        // Taken down in the reverse order of its making: the content goes first, while the store
        // and the base fixture it was built on still exist.
        upgrades.reset();
        stores.reset();
        test::DialogueContentTest::TearDown();
    }

    // The jewels go into the store before the content is made, because Build already sets the
    // buttons from them. A later change in the store shows only after a refresh.
    void Make(unsigned jewels)
    {
        GetGameStateStore()->Jewels->Get() = jewels;
        upgrades = MakeDialogueContent<UpgradesContent>();
    }
    std::shared_ptr<ItemButton> Button(int bonus)
    {
        return upgrades->GetButtons().GetButton(QL50::Format("Bonus%d", bonus), true);
    }
    // "1" for each enabled purchase, "0" for each shown cover, by bonus.
    std::string Enabled()
    {
        std::string enabled;
        for (int bonus = 1; bonus <= 4; ++bonus)
            enabled += Button(bonus)->IsEnabled() ? "1" : "0";
        return enabled;
    }
    std::string Covered()
    {
        std::string covered;
        for (int bonus = 1; bonus <= 4; ++bonus)
            covered += upgrades->GetItemManager()
                               .GetSet(QL50::Format("upgrades_pr_bonus%dpurchasedisabled", bonus), false)
                               ->IsEnabled()
                           ? "1"
                           : "0";
        return covered;
    }
    // The set must have an item, as its first one is used directly.
    std::string Text(const char* set)
    {
        return GetFirstItemOfSet(upgrades->GetItemManager(), set)->GetText().c_str();
    }
    // The owned-count text of the string table.
    static std::string Hand(int count)
    {
        return GetLocalizedText("upgrades@dlc@hand", QL50::Format("%i", count)).c_str();
    }
    unsigned Jewels() { return GetGameStateStore()->Jewels->Peek(); }
    std::vector<int> Counts() { return GetGameStateStore()->JbBonusCounts->Peek(); }

    std::unique_ptr<test::StoresScope> stores;
    std::shared_ptr<UpgradesContent> upgrades;
};

TEST_F(UpgradesContentTest, ThePurchasesFollowTheJewelsAndAPurchaseTakesThePriceAndGivesOne)
{
    struct Case
    {
        // The jewels to start with, then "buy" as the number of the bonus to buy, with 0 for none;
        // "left" and "enabledAfter" are what must remain afterwards.
        unsigned jewels;
        const char* enabled;
        int buy;
        unsigned left;
        const char* enabledAfter;
    };
    // The amounts lie at the edges of the prices 25, 100, 25 and 50. 24 is one short of the
    // cheapest, 25 pays exactly for bonus 1 or 3, and 150 pays for any until bonus 2 takes 100;
    // the 50 left still pay for all but bonus 2.
    const Case cases[] = {
        {24, "0000", 0, 24, "0000"},
        {25, "1010", 1, 0, "0000"},
        {150, "1111", 2, 50, "1011"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jewels);
        // The rounds share one store, so the counts are cleared for the expected 1 to be this
        // round's purchase.
        GetGameStateStore()->JbBonusCounts->Get().assign(4, 0);
        Make(c.jewels);
        EXPECT_EQ(Enabled(), c.enabled);
        // The covers must be the opposite of the buttons: "1010" goes with "0101", and "0000" with
        // "1111".
        EXPECT_EQ(Covered(), std::string(c.enabled) == "0000" ? "1111" : c.jewels == 25 ? "0101" : "0000");
        // Compared as a difference, since an earlier round may have played the sound already.
        const int sounds = Played("sounds/buy.ogg");
        if (c.buy != 0)
            upgrades->OnBuy(Button(c.buy));
        EXPECT_EQ(Jewels(), c.left);
        EXPECT_EQ(Enabled(), c.enabledAfter);
        EXPECT_EQ(Played("sounds/buy.ogg"), sounds + (c.buy != 0 ? 1 : 0));
        if (c.buy != 0) {
            EXPECT_EQ(Counts()[size_t(c.buy - 1)], 1);
            EXPECT_EQ(Text(QL50::Format("txt_hud_jbbonus%d", c.buy).c_str()), Hand(1));
        }
    }
}

TEST_F(UpgradesContentTest, TheButtonBonus3BuysBonusThreeAtItsPriceIntoEntryTwo)
{
    // Bonuses 1 and 3 cost the same, so the jewels, 30 - 25 = 5, cannot tell them apart; the
    // counts do.
    Make(30);
    upgrades->OnBuy(Button(3));
    EXPECT_EQ(Jewels(), 5u);
    EXPECT_EQ(Counts(), (std::vector<int>{0, 0, 1, 0}));
}

TEST_F(UpgradesContentTest, APurchaseTheJewelsDoNotPayForBuysNothingAndPlaysNothing)
{
    // With 100 jewels the button of bonus 1 is enabled, and nothing refreshes it when the store
    // drops to 20. OnBuy's own comparison with the price of 25 has to stop the purchase.
    Make(100);
    GetGameStateStore()->Jewels->Get() = 20; // spent elsewhere since the buttons were set
    upgrades->OnBuy(Button(1));
    EXPECT_EQ(Jewels(), 20u);
    EXPECT_EQ(Counts(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(Played("sounds/buy.ogg"), 0);
}

TEST_F(UpgradesContentTest, ShowingItReadsTheJewelsAndCountsAfresh)
{
    Make(0);
    GetGameStateStore()->Jewels->Get() = 125;
    GetGameStateStore()->JbBonusCounts->Get() = {0, 2, 0, 0};
    // No refresh is called by hand here: putting the content into a dialogue has to bring it
    // about.
    auto dialogue = MakeDialogue();
    dialogue->SetContent(upgrades);
    EXPECT_EQ(Enabled(), "1111");
    EXPECT_EQ(Text("txtJewels"), "125");
    EXPECT_EQ(Text("txt_hud_jbbonus2"), Hand(2));
    EXPECT_EQ(Text("txt_hud_jbbonus1"), Hand(0));
    EXPECT_EQ(upgrades->GetBounds(), QL50::TRect(212, 184, 812, 584)) << "the dimensions, centred";
}

TEST_F(UpgradesContentTest, AShopWithoutABonusPictureIsFatalNamingIt)
{
    std::string data = test::ContentFile("dialog/kinds/upgrades/visual_item_content.lua");
    const std::string picture = "K.Sprite(\"upgrades_pr_jbbonus\" .. n,";
    const size_t at = data.find(picture);
    // Without this check a changed script would leave nothing to replace, and the shop would be
    // built whole. Build looks the pictures up from bonus 1 onwards, so that is the set the
    // message names.
    ASSERT_NE(at, std::string::npos);
    data.replace(at, picture.size(), "K.Sprite(\"upgrades_pr_jbbonusx\" .. n,");
    AddDialog("upgrades", data);
    EXPECT_EQ(test::FatalMessageOf([] { MakeDialogueContent<UpgradesContent>(); }),
              "Set with name 'upgrades_pr_jbbonus1' not found");
}

} // namespace
} // namespace zandor_interactive
