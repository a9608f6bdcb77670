// What an item button draws: its looks cross-fading, its fades, and the
// opacity animations of its normal set, read back from the offscreen frame.
#include "game/surfaces/item_button.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "game/surfaces/surface_test_support.h"
#include "game/surfaces/visual_items_test_support.h"

#include "game/animation/key_record.h"
#include "game/animation/keyed_animation.h"
#include "game/core/clock_manager.h"
#include "game/core/sequencer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace zandor_interactive {
namespace {

using QL50::TPoint;

constexpr int kX = 200;
constexpr int kY = 150;
const TPoint kOn(kX, kY);

class ItemButtonLookGlTest : public test::VisualItemsTest
{
protected:
    void SetUp() override
    {
        test::VisualItemsTest::SetUp();
        test::FakeNow() = 20000;
        QL50::SetPlatformTimerSource(&test::FakeTimer);
        CreateClockManager();
        m_items = std::make_unique<VisualItemManager>();
    }
    void TearDown() override
    {
        m_button.reset();
        m_items.reset();
        DestroyClockManager();
        QL50::SetPlatformTimerSource(nullptr);
        test::VisualItemsTest::TearDown();
    }

    // A 40 x 40 picture set of one colour centred on the button's place.
    VisualItemSet* Look(const char* name, uint32_t argb)
    {
        auto* item = new VisualItem(name);
        item->SetImage(Picture(Solid(40, 40, argb), float(kX), float(kY)));
        m_items->AddItem(item);
        return m_items->GetSet(name, false);
    }

    void MakeButton()
    {
        m_normal = Look("b_pr_ok", 0xFFFF0000u);
        VisualItemSet* pressed = Look("b_pr_okcl", 0xFF0000FFu);
        VisualItemSet* hover = Look("b_pr_okmo", 0xFF00FF00u);
        VisualItemSet* disabled = Look("b_pr_okds", 0xFF808080u);
        m_button = ItemButton::CreateFromSets("ok", true, {m_normal}, {pressed}, {hover}, {disabled}, {},
                                              nullptr, "", nullptr);
    }

    // Frames of 20 ms drawn through the manager on black; the colour at the
    // button's centre after the last.
    uint32_t Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            test::FakeNow() += 20;
            Frame(0x000000, [&] { m_items->Draw(); });
        }
        return Pixel(kX, kY);
    }

    static void ExpectColour(uint32_t actual, uint32_t expected)
    {
        for (int shift = 0; shift <= 16; shift += 8) {
            const int a = int((actual >> shift) & 0xFF);
            const int e = int((expected >> shift) & 0xFF);
            EXPECT_LE(std::abs(a - e), 3) << std::hex << "0x" << actual << " against 0x" << expected;
        }
    }

    std::unique_ptr<VisualItemManager> m_items;
    std::shared_ptr<ItemButton> m_button;
    VisualItemSet* m_normal = nullptr;
};

TEST_F(ItemButtonLookGlTest, OnlyTheButtonDrawsItsLooks)
{
    MakeButton();
    ExpectColour(Frames(1), 0xFF0000);
    m_button.reset();
    // The surface does not draw the looks' sets itself.
    ExpectColour(Frames(1), 0x000000);
}

TEST_F(ItemButtonLookGlTest, ANewLookFadesInOverTheOldOneIn200ms)
{
    MakeButton();
    Frames(1);
    m_button->OnMouseMove(kOn);
    ExpectColour(Frames(5), 0x808000); // 100 of 200 ms
    ExpectColour(Frames(5), 0x00FF00);
    EXPECT_EQ(m_button->GetPreviousState(), ItemButton::kHover);
}

TEST_F(ItemButtonLookGlTest, AChangeMidFadeMakesTheFadingInLookTheBase)
{
    MakeButton();
    Frames(1);
    m_button->OnMouseMove(kOn);
    Frames(5);
    m_button->OnMouseDown(kOn);
    ExpectColour(Frames(0), 0x808000);
    ExpectColour(Frames(1), 0x00E61A); // the hover look at full, the pressed one from 0
    ExpectColour(Frames(4), 0x008080);
}

TEST_F(ItemButtonLookGlTest, DisabledShowsItsOwnLookAndEnabledTheNormalOne)
{
    MakeButton();
    m_button->OnMouseMove(kOn);
    Frames(10);
    m_button->SetEnabled(false);
    ExpectColour(Frames(1), 0x808080);
    ExpectColour(Frames(10), 0x808080);
    m_button->SetEnabled(true);
    ExpectColour(Frames(1), 0xFF0000);
}

TEST_F(ItemButtonLookGlTest, FadesAndTransparencyAnimationsMultiply)
{
    MakeButton();
    KeyRecord key;
    key.value = QL50::TVec3(0.5f, 0.0f, 0.0f);
    auto animation = std::make_shared<KeyedAnimation>(&key, 1, CreateBasicSequencer(1000, true, false));
    animation->Update(true);
    m_normal->AddAnimation(kAnimationTransparency, animation);
    ExpectColour(Frames(1), 0x800000);

    m_button->SetVisibility(false);
    ExpectColour(Frames(5), 0x660000); // 0.8 of the way in, at half opacity
    ExpectColour(Frames(20), 0x000000);
    EXPECT_EQ(m_button->GetVisibility(), ItemButton::kHidden);
}

} // namespace
} // namespace zandor_interactive
