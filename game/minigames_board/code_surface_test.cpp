/*
 * Drives the code lock as a player would, with clicks at screen points on a lock built from the
 * sample content. The fixture puts the reward item at 1002, `Lock` builds a lock and resets it,
 * and `Enter` turns a string of digits into clicks. The outcome is read from the star sets, the
 * buttons' enabled flags, the reward's state and the log that `Take` hands over and empties. The
 * reward's state is the input that matters most: it has to be set before `Lock`, because the reset
 * reads it to choose between a shut and an open lock.
 */
#include "game/minigames_board/code_surface.h"

#include "game/minigames_board/board_test_support.h"

#include "game/core/fatal_test_support.h"

#include "game/surfaces/item_button.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TRect;

// Left, top, right and bottom, so the close-up is 400 by 460. The points below are in the same
// screen coordinates: x 700 of `kBeside` is still inside the right edge at 712, while a point such
// as (100, 100) is outside.
const TRect kLock(312, 134, 712, 594);
// The digit buttons' centres on the screen, 0 to 9.
const TPoint kDigit[10] = {{502, 555}, {402, 285}, {502, 285}, {602, 285}, {402, 375},
                           {502, 375}, {602, 375}, {402, 465}, {502, 465}, {602, 465}};
// On the plate, clear of every button.
const TPoint kBeside(700, 560);

class CodeSurfaceTest : public test::BoardSurfaceTest
{
protected:
    void SetUp() override
    {
        BoardSurfaceTest::SetUp();
        AddFile("scene/visual_item_surface.lua",
                test::ContentFile("minigames/codelock/visual_item_surface.lua"));
        // 1002 is the state from which the right code gives the item out, moving it to 1004.
        // Starting from 1004, 1003 or 1000 the lock would come up open.
        board->states[CodeSurface::kRewardItem] = 1002;
    }

    // The opening the sample's lock plays, as its content defines it.
    std::shared_ptr<KeyedAnimation> OpenAnimation()
    {
        return Manager().GetAnimation(CodeSurface::kOpenAnimation, false);
    }

    // The sample's lock without its opening.
    static std::string WithoutOpenAnimation()
    {
        // Cuts from the key of the animation table through its closing brace and comma. The
        // closing mark found is six characters long and five are erased, so its last newline stays
        // and the rest of the Lua table still parses. Content without that key makes `erase`
        // throw, which fails the test instead of quietly keeping the animation.
        std::string lua = test::ContentFile("minigames/codelock/visual_item_surface.lua");
        const std::size_t from = lua.find("  surface_items_animations = {");
        const std::size_t to = lua.find("\n  },\n", from);
        lua.erase(from, to + 5 - from);
        return lua;
    }

    // Set the reward's state and the scene files before calling this: the content is read while
    // the lock is made, the state in `ResetStart`.
    std::shared_ptr<CodeSurface> Lock()
    {
        auto lock = Make<CodeSurface>("ag_codelock_zoomin", kLock);
        lock->ResetStart();
        return lock;
    }

    void Enter(CodeSurface& lock, const std::string& digits)
    {
        // The digit's character gives the index, so '6' clicks `kDigit[6]` at (602, 375). The
        // string must hold digits alone, as the index is not checked.
        for (char digit : digits)
            Click(lock, kDigit[digit - '0']);
    }

    static int LitStars(CodeSurface& lock)
    {
        // The star sets are numbered from 1, and each enabled one adds 1 to the sum.
        int lit = 0;
        for (int star = 1; star <= 5; ++star)
            lit += lock.GetItemManager()
                       ->GetSet(("codelock_pr_starletter" + std::to_string(star)).c_str(), false)
                       ->IsEnabled();
        return lit;
    }

    static int EnabledButtons(CodeSurface& lock)
    {
        int enabled = 0;
        for (const auto& button : lock.GetButtons().GetButtons())
            enabled += button->IsEnabled();
        return enabled;
    }

    int Reward() { return board->states[CodeSurface::kRewardItem]; }
};

TEST_F(CodeSurfaceTest, TheCodeOpensAtItsFifthDigitAndNothingElseDoes)
{
    // Digits are judged in groups of five. "864127" is the refused entry 86412 followed by a lone
    // 7, hence one star; "1234564127" is the refused 12345 followed by the right 64127, hence an
    // open lock.
    const struct
    {
        const char* digits;
        int stars;
        bool open;
    } cases[] = {
        {"", 0, false},
        {"6412", 4, false},
        {"64127", 5, true},
        // The fifth press ends a wrong entry, which is wiped at once; the
        // sixth starts a new one.
        {"864127", 1, false},
        {"12345", 0, false},
        {"1234564127", 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digits);
        // An earlier case may have left the item at 1004, and a lock made in that state would open
        // without any digit.
        board->states[CodeSurface::kRewardItem] = 1002;
        auto lock = Lock();
        const auto secret = OpenAnimation();
        // Throws away what making the lock logged, so that the `Take` at the end of the case lists
        // the effects of the digits alone.
        Take();
        Enter(*lock, c.digits);
        EXPECT_EQ(LitStars(*lock), c.stars);
        EXPECT_EQ(lock->IsOpen(), c.open);
        EXPECT_EQ(EnabledButtons(*lock), c.open ? 0 : 10);
        EXPECT_EQ(secret->GetSequencer()->IsRunning(), c.open);
        EXPECT_EQ(Reward(), c.open ? 1004 : 1002);
        EXPECT_EQ(Take(),
                  c.open ? std::vector<std::string>{"finamecardvic1 = 1004"} : std::vector<std::string>{});
    }
}

TEST_F(CodeSurfaceTest, AWrongCodeIsToldWipedAndPointsToWhereTheCodeIsWritten)
{
    auto lock = Lock();
    Take();
    Enter(*lock, "1234");
    EXPECT_TRUE(m_logic->delayedCalls.empty()) << "nothing is wrong before the fifth digit";
    Enter(*lock, "5");
    EXPECT_EQ(LitStars(*lock), 0);
    EXPECT_EQ(lock->GetEntered(), "");
    // The guide is not shown within the click itself but handed to the scene logic as a delayed
    // call of 1 ms.
    EXPECT_EQ(m_logic->delayedCalls,
              std::vector<std::string>{"1 ms on '' mode 4 queue '': ShowGuide('CodeLockWrong')"});
    Enter(*lock, "6412");
    EXPECT_EQ(LitStars(*lock), 4) << "the next try starts afresh";
    Enter(*lock, "7");
    EXPECT_TRUE(lock->IsOpen());
    // `delayedCalls` keeps growing through the test, so a size of 1 means that the wrong entry's
    // guide is still the sole one.
    EXPECT_EQ(m_logic->delayedCalls.size(), 1u) << "the right code says nothing of the kind";
}

TEST_F(CodeSurfaceTest, AnOpenLockHearsNeitherPressesNorHovers)
{
    auto lock = Lock();
    Enter(*lock, "64127");
    // Drops the log of the opening, including the reward's change of state, so that the last check
    // sees just the extra press and the hover.
    Take();
    Enter(*lock, "9");
    bool handled = false;
    lock->OnMouseMove(kDigit[3], handled);
    EXPECT_EQ(LitStars(*lock), 5);
    EXPECT_EQ(lock->GetEntered(), "64127");
    EXPECT_FALSE(lock->GetButtons().GetButton("NumericButton3", true)->IsEnabled());
    EXPECT_TRUE(Take().empty());
}

TEST_F(CodeSurfaceTest, AButtonTakesItsPressBeforeTheCloseUpsItemsAndOneBesideReachesThem)
{
    auto lock = Lock();
    bool handled = false;
    lock->OnMouseDown(kDigit[1], handled);
    EXPECT_TRUE(handled);
    // The handlers report through this reference, so it is cleared before each call; a value left
    // from the press would hide a release that was not handled.
    handled = false;
    lock->OnMouseUp(kDigit[1], handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(lock->GetEntered(), "1");

    // Beside the buttons the close-up's own items have the press, and
    // the close-up keeps it; outside it nobody does.
    for (const TPoint& at : {kBeside, TPoint(100, 100)}) {
        handled = false;
        lock->OnMouseDown(at, handled);
        // True for `kBeside` at x 700 and false for the point at x 100, outside the close-up. The
        // release that follows is left unhandled in both cases.
        EXPECT_EQ(handled, at.x == kBeside.x);
        handled = false;
        lock->OnMouseUp(at, handled);
        EXPECT_FALSE(handled);
    }
    EXPECT_EQ(lock->GetEntered(), "1");
}

// A lock made anew (a reload, or the surface dropped from the cache) after
// its item was given out shows open and cannot give the item out again.
TEST_F(CodeSurfaceTest, ALockMadeAnewAfterItsItemWasGivenOutShowsOpenAndTakesNoCode)
{
    // All three states count as given out, and each is tried with and without the opening
    // animation, which makes six locks. The open look must therefore not depend on the animation
    // being there.
    for (const int state : {1004, 1003, 1000}) {
        for (const bool withAnimation : {true, false}) {
            SCOPED_TRACE(std::to_string(state) + (withAnimation ? " with" : " without") + " the animation");
            board->states[CodeSurface::kRewardItem] = state;
            AddFile("scene/visual_item_surface.lua",
                    withAnimation ? test::ContentFile("minigames/codelock/visual_item_surface.lua")
                                  : WithoutOpenAnimation());
            auto lock = Lock();
            std::shared_ptr<KeyedAnimation> secret = withAnimation ? OpenAnimation() : nullptr;
            Take();
            EXPECT_TRUE(lock->IsOpen());
            EXPECT_EQ(LitStars(*lock), 5);
            EXPECT_EQ(EnabledButtons(*lock), 0);
            if (secret) {
                // Progress 1.0 means the animation stands at its end, so a lock that was opened
                // earlier shows the result at once.
                EXPECT_DOUBLE_EQ(secret->GetSequencer()->GetProgress(), 1.0);
                Manager().PurgeUnusedAnimations();
            }
            Enter(*lock, "64127");
            EXPECT_EQ(Reward(), state);
            EXPECT_TRUE(Take().empty());
            // The test's own handle goes before the purge, so that it does not keep the animation
            // in use when the next pass builds a lock from other content.
            secret.reset();
            Manager().PurgeUnusedAnimations();
        }
    }
}

TEST_F(CodeSurfaceTest, TheCodeNeverPutsBackAnItemOnTheCursorOrUsed)
{
    for (const int state : {1003, 1000}) {
        SCOPED_TRACE(state);
        board->states[CodeSurface::kRewardItem] = 1002;
        // Made while the item is still at 1002, so the lock is shut and takes digits. The state
        // changes afterwards, which tests the check made when the code is accepted and not the one
        // in `ResetStart`.
        auto lock = Lock();
        // Taken up while the lock was on the screen.
        board->states[CodeSurface::kRewardItem] = state;
        Take();
        Enter(*lock, "64127");
        EXPECT_TRUE(lock->IsOpen());
        EXPECT_EQ(Reward(), state);
        EXPECT_TRUE(Take().empty());
    }
}

TEST_F(CodeSurfaceTest, LockContentWithoutADigitOrAStarIsFatal)
{
    // Sets are looked up by a part of their name. The first content has the normal look of button
    // 0 but not its "mo" look; the second has two names containing "button0na", so the search is
    // ambiguous.
    const struct
    {
        const char* items;
        const char* message;
    } cases[] = {
        {"K.Box('codelock_pr_button0na', 'grey', 0, 0, 8, 8)",
         "Can not find set which contains name button0mo"},
        {"K.Box('a_button0na', 'grey', 0, 0, 8, 8), K.Box('b_button0na', 'grey', 0, 0, 8, 8)",
         "Multiple occurences of substring button0na found. Please give better identifier"},
    };
    for (const auto& c : cases) {
        AddFile("scene/visual_item_surface.lua",
                std::string("local K = SampleKit return { surface_items = K.Items({") + c.items + "}) }");
        // Making the lock is enough to reach the error, since the buttons are built while the
        // content loads; no reset is needed.
        EXPECT_EQ(test::FatalMessageOf([this] { Make<CodeSurface>("ag_codelock_zoomin", kLock); }),
                  c.message);
    }
}

} // namespace
} // namespace zandor_interactive
