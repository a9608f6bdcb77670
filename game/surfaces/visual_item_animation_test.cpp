// What the animations of a set do to its current item, and how the manager
// runs them.
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "game/surfaces/visual_items_test_support.h"

#include "game/animation/key_record.h"
#include "game/animation/keyed_animation.h"
#include "game/core/sequencer.h"

#include "core/script/sprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TRect;
using QL50::TVec2;
using QL50::TVec3;

constexpr float kPi = 3.14159265358979323846f;

// A timeline that stands where the test puts it and moves by a fixed step
// per update.
class FakeSequencer : public Sequencer
{
public:
    // The controls below are empty because the tests steer time through the public fields instead;
    // a test that needs pausing or speed would have to give them bodies.
    void SetSpeed(float) override {}
    void Pause() override {}
    void Resume() override {}
    bool IsStopped() const override { return false; }
    void SkipToEnd() override {}
    void Seek(float fraction) override { progress = fraction; }
    void Restart() override { progress = 0.0; }
    // Clamps at 1.0, so however many steps run, the timeline rests at its end. A test that writes
    // the progress itself is not clamped and can stand beyond the end, as the frame test does with
    // 1.7.
    void Update() override
    {
        ++updates;
        progress = std::min(1.0, progress + step);
    }
    void SetClock(int id) override { clock = id; }
    double GetProgress() const override { return progress; }
    uint32_t GetCurrentTime() const override { return uint32_t(progress * 1000.0); }
    uint32_t GetLoopCount() const override { return 0; }
    void SetLoopCount(uint32_t) override {}
    bool IsAtEnd() const override { return progress >= 1.0; }
    bool IsOneShot() const override { return true; }

    // A fraction of the run, not a time: 0.5 reads as 500 ms through GetCurrentTime, which fits
    // the last key that Animation puts at 1000 ms.
    double progress = 0.0;
    double step = 0.0;
    // Counts the steps, which lets a test tell an animation that ran once in a frame from one that
    // ran twice or not at all, even while the step is 0.
    int updates = 0;
    int clock = 0;
};

// Keeps the fake sequencer under its own type beside the animation that uses it, so a test can
// still move the time after the animation has been handed to a set.
struct Timed
{
    std::shared_ptr<FakeSequencer> sequencer;
    std::shared_ptr<KeyedAnimation> animation;
};

// From one value at time 0 to another at 1000 ms (a constant without "to").
Timed Animation(const TVec3& from, const TVec3* to = nullptr, const char* name = "")
{
    std::vector<KeyRecord> keys(to != nullptr ? 2 : 1);
    keys[0].value = from;
    if (to != nullptr) {
        keys[1].time = 1000;
        keys[1].value = *to;
    }
    Timed timed;
    timed.sequencer = std::make_shared<FakeSequencer>();
    timed.animation = std::make_shared<KeyedAnimation>(keys.data(), keys.size(), timed.sequencer);
    timed.animation->SetName(name);
    return timed;
}

// Drops the sequencer handle, as a single key gives the same value at whatever progress.
std::shared_ptr<KeyedAnimation> Constant(float x, float y = 0.0f, float z = 0.0f)
{
    return Animation(TVec3(x, y, z)).animation;
}

class VisualItemAnimationTest : public test::VisualItemsTest
{
protected:
    // A set of red 20 x 10 pictures at (100, 100) in the slots.
    VisualItemSet* MakeSet(VisualItemManager& manager, const char* name, int slots)
    {
        // The items share one name, so the first AddItem makes the set and the later ones join it.
        // At least one slot is needed: with none, no set would exist and GetSet, told not to allow
        // a missing one, would be fatal.
        for (int slot = 0; slot < slots; ++slot) {
            VisualItem* item = RedItem(name, 20, 10, 100, 100);
            item->SetIndex(slot);
            manager.AddItem(item);
        }
        return manager.GetSet(name, false);
    }
};

TEST_F(VisualItemAnimationTest, EachKindAppliesItsValueToTheCurrentItem)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, std::shared_ptr<KeyedAnimation>>> animations;
        std::function<void(const VisualItem&)> check;
    };
    // Changes the animation it is given and hands the same one back, so that it can be used inside
    // the table below.
    auto unused = [](std::shared_ptr<KeyedAnimation> animation) {
        animation->SetUsed(false);
        return animation;
    };
    const Case cases[] = {
        {"positions add up",
         {{kAnimationPosition, Constant(30, -20)}, {kAnimationPosition, Constant(5, 5)}},
         [](const VisualItem& item) {
             // 30 + 5 and -20 + 5; the pivot that the loop gives every animation must not show
             // here.
             EXPECT_FLOAT_EQ(item.GetOffset().x, 35.0f);
             EXPECT_FLOAT_EQ(item.GetOffset().y, -15.0f);
             EXPECT_FLOAT_EQ(item.GetRotation(), 0.0f);
         }},
        {"scales multiply",
         {{kAnimationScale, Constant(2, 3)}, {kAnimationScale, Constant(0.5f, 1)}},
         [](const VisualItem& item) {
             EXPECT_FLOAT_EQ(item.GetScale().x, 1.0f);
             EXPECT_FLOAT_EQ(item.GetScale().y, 3.0f);
             // The 20 x 10 picture becomes 20 x 30, growing evenly about its centre at (100, 100).
             EXPECT_EQ(item.GetImage()->GetScreenRect(), TRect(90, 85, 110, 115));
         }},
        {"opacities multiply, unused ones do not count",
         {{kAnimationTransparency, Constant(0.5f)},
          {kAnimationTransparency, Constant(0.4f)},
          {kAnimationTransparency, unused(Constant(0.1f))}},
         [](const VisualItem& item) {
             // 0.5 * 0.4; counting the unused third animation would give 0.02.
             EXPECT_NEAR(item.GetImage()->GetSprite()->GetParams().alpha, 0.2f, 1e-6);
         }},
        {"the first tint",
         {{kAnimationTint, Constant(0.2f, 0.4f, 0.6f)}, {kAnimationTint, Constant(1, 1, 1)}},
         [](const VisualItem& item) {
             // Tints do not combine: the white one behind the first has no say.
             const QL50::TColor& colour = item.GetImage()->GetSprite()->GetParams().colour;
             EXPECT_FLOAT_EQ(colour.r, 0.2f);
             EXPECT_FLOAT_EQ(colour.b, 0.6f);
             EXPECT_FLOAT_EQ(colour.a, 1.0f);
         }},
        {"an unused first tint hides the others",
         {{kAnimationTint, unused(Constant(0.2f, 0.4f, 0.6f))}, {kAnimationTint, Constant(0, 0, 0)}},
         [](const VisualItem& item) {
             // Red stays at 1 because only the first tint of the list is looked at. Falling
             // through to the second one, which is black, would give 0.
             EXPECT_FLOAT_EQ(item.GetImage()->GetSprite()->GetParams().colour.r, 1.0f);
         }},
        {"the texture scrolls by whole texels",
         {{kAnimationTexture, Constant(3.5f, 1.2f)}},
         [](const VisualItem& item) {
             // The fractions are cut off, 3.5 to 3 and 1.2 to 1, and the 20 x 10 source rectangle
             // moves without changing size.
             EXPECT_EQ(item.GetImage()->GetSprite()->GetParams().source, TRect(3, 1, 23, 11));
         }},
        {"a quarter turn about a pivot to the right",
         {{kAnimationRotation, Constant(90)}},
         [](const VisualItem& item) {
             // The pivot is set below: (10, 0).
             EXPECT_NEAR(item.GetOffset().x, 10.0f, 1e-4);
             // The offset is the pivot minus the turned pivot: (10, 0) - (0, -10) = (10, 10). The
             // animation's 90 degrees reach the item as 270 degrees in radians, that is, a turn
             // the other way.
             EXPECT_NEAR(item.GetOffset().y, 10.0f, 1e-4);
             EXPECT_NEAR(item.GetRotation(), 1.5f * kPi, 1e-5);
         }},
    };
    // A fresh manager and set per case keep the animations of one case from adding to the next.
    for (const Case& c : cases) {
        VisualItemManager manager;
        VisualItemSet* set = MakeSet(manager, "s", 1);
        for (const auto& entry : c.animations) {
            // Given to animations of all kinds, though only the rotation case expects it to
            // matter.
            entry.second->SetPivot(TVec2(10, 0));
            set->AddAnimation(entry.first, entry.second);
        }
        // Applied directly rather than through the manager's Update, so no sequencer moves and the
        // values are those at progress 0.
        EXPECT_TRUE(set->ApplyAnimations());
        SCOPED_TRACE(c.what);
        c.check(*set->GetCurrentItem());
    }
}

TEST_F(VisualItemAnimationTest, RotationsCarryTheItemRoundThePivotAndAddToPositions)
{
    VisualItemManager manager;
    VisualItemSet* set = MakeSet(manager, "s", 1);
    std::shared_ptr<KeyedAnimation> half = Constant(180);
    half->SetPivot(TVec2(0, -10));
    set->AddAnimation(kAnimationRotation, half);
    set->AddAnimation(kAnimationPosition, Constant(1, 2));
    set->ApplyAnimations();
    const VisualItem& item = *set->GetCurrentItem();
    EXPECT_NEAR(item.GetOffset().x, 1.0f, 1e-4);
    // Half a turn takes the pivot (0, -10) to (0, 10), which shifts the item by (0, -20); the
    // position animation then adds (1, 2), giving (1, -18).
    EXPECT_NEAR(item.GetOffset().y, -18.0f, 1e-4);
    EXPECT_NEAR(item.GetRotation(), kPi, 1e-5);
    // The set reports the animated values as the keys hold them: degrees, and an offset without
    // the shift that the rotation causes. The item holds the combined result in radians.
    EXPECT_FLOAT_EQ(set->GetAnimatedRotation(), 180.0f);
    EXPECT_FLOAT_EQ(set->GetAnimatedOffset().y, 2.0f);
}

TEST_F(VisualItemAnimationTest, FrameAnimationsChooseTheSlot)
{
    struct Case
    {
        int slots;
        double progress;
        uint32_t slot;
    };
    // The value runs from 0 to 4, so progress 0.3 gives 1.2 and slot 1. The end gives 4, one past
    // the last of four slots, and must be held at 3; with a single slot, the 2 reached halfway
    // must be held at 0.
    const Case cases[] = {
        {4, 0.0, 0}, {4, 0.3, 1}, {4, 0.5, 2}, {4, 1.0, 3}, {4, 1.7, 3}, {1, 0.5, 0},
    };
    const TVec3 last(4, 1, 0);
    for (const Case& c : cases) {
        VisualItemManager manager;
        VisualItemSet* set = MakeSet(manager, "frames", c.slots);
        Timed frames = Animation(TVec3(0, 1, 0), &last);
        set->AddAnimation(kAnimationFramesExtended, frames.animation);
        // Set after the animation was added, so the slot has to come from the progress at the time
        // of ApplyAnimations.
        frames.sequencer->progress = c.progress;
        set->ApplyAnimations();
        EXPECT_EQ(set->GetCurrentIndex(), c.slot) << c.slots << " slots at " << c.progress;
        EXPECT_TRUE(set->GetCurrentItem()->IsEnabled());
    }
}

TEST_F(VisualItemAnimationTest, FadesSuspendTransparencyAnimationsAndAnimationsOverrideWholeSetSettings)
{
    VisualItemManager manager;
    VisualItemSet* set = MakeSet(manager, "s", 1);
    set->AddAnimation(kAnimationTransparency, Constant(0.5f));
    set->AddAnimation(kAnimationPosition, Constant(7, 0));
    const VisualItem& item = *set->GetCurrentItem();
    // Reads through the item at each call, so every check sees the sprite as it is then.
    auto opacity = [&] { return item.GetImage()->GetSprite()->GetParams().alpha; };
    set->ApplyAnimations();
    EXPECT_FLOAT_EQ(opacity(), 0.5f);
    set->FadeIn(2);
    EXPECT_FLOAT_EQ(opacity(), 0.5f) << "the fade's first step";
    // The fade of two steps goes 0.5, then 1.0. The first value equals the animation's own 0.5, so
    // it is this second one that shows the animation is held back.
    set->Update();
    EXPECT_FLOAT_EQ(opacity(), 1.0f) << "the fade's last step";
    set->Update();
    EXPECT_FLOAT_EQ(opacity(), 0.5f) << "the animation again";

    set->SetRotation(1.0f);
    // The position animation is still attached and writes a rotation of 0 over the 1.0 just given
    // to the set.
    set->Update();
    EXPECT_FLOAT_EQ(item.GetRotation(), 0.0f) << "position animations set the rotation too";
    EXPECT_EQ(set->RemoveAnimations(kAnimationPosition), 1u);
    set->SetOffset(TVec2(0, 0));
    set->SetOffset(TVec2(3, 0));
    // The transparency animation still runs, but without one that moves the item the offset of 3
    // has to survive the update.
    set->Update();
    EXPECT_FLOAT_EQ(item.GetOffset().x, 3.0f) << "without them the item keeps what it was given";
}

TEST_F(VisualItemAnimationTest, AnimationsAreFoundByKindAndName)
{
    // Stands alone, without a manager: adding and finding animations needs no one listening.
    VisualItemSet set("s");
    EXPECT_TRUE(set.ApplyAnimations()) << "even without animations";
    Timed door = Animation(TVec3(), nullptr, "door_open");
    Timed lid = Animation(TVec3(), nullptr, "lid_open");
    set.AddAnimation(kAnimationPosition, door.animation);
    set.AddAnimation(kAnimationPosition, lid.animation);
    set.AddAnimation(kAnimationScale, Constant(1, 1));
    EXPECT_EQ(set.CountAnimations(kAnimationPosition), 2u);
    EXPECT_EQ(set.GetAnimations(kAnimationPosition),
              (VisualItemSet::AnimationList{door.animation, lid.animation}));
    // With several of a kind, the one added first is returned, and the sequencer below is that
    // one's.
    EXPECT_EQ(set.FindAnimation(kAnimationPosition), door.animation);
    EXPECT_EQ(set.GetAnimationSequencer(kAnimationPosition), door.sequencer);
    EXPECT_EQ(set.FindAnimationByName("lid", kAnimationPosition), lid.animation);
    // Both names contain "open", so the order of adding decides. The checks below fix the limits:
    // case counts, empty text finds nothing, and other kinds are not searched.
    EXPECT_EQ(set.FindAnimationByName("open", kAnimationPosition), door.animation);
    EXPECT_EQ(set.FindAnimationByName("LID", kAnimationPosition), nullptr);
    EXPECT_EQ(set.FindAnimationByName("", kAnimationPosition), nullptr);
    EXPECT_EQ(set.FindAnimationByName("lid", kAnimationScale), nullptr);
    EXPECT_EQ(set.FindAnimation(kAnimationTint), nullptr);
    EXPECT_EQ(set.GetAnimationSequencer(kAnimationTint), nullptr);
}

TEST_F(VisualItemAnimationTest, TheManagerRunsEachAnimationOnceUntilItIsFinished)
{
    VisualItemManager manager;
    VisualItemSet* a = MakeSet(manager, "a", 1);
    VisualItemSet* b = MakeSet(manager, "b", 1);
    Timed shared = Animation(TVec3());
    a->AddAnimation(kAnimationPosition, shared.animation);
    b->AddAnimation(kAnimationPosition, shared.animation);
    // Both sets announce the animation, yet the manager must list it once.
    ASSERT_EQ(manager.GetRunningAnimations().size(), 1u);
    // Counting starts from here, so steps made while adding do not matter to the checks.
    const int made = shared.sequencer->updates;
    manager.Update();
    EXPECT_EQ(shared.sequencer->updates, made + 1) << "one animation on two sets runs once";

    manager.SetAnimationClock(kGameClock);
    EXPECT_EQ(shared.sequencer->clock, kGameClock);

    // Marked between two updates: the next one has to drop the animation before stepping, which
    // leaves the count where it was.
    shared.animation->SetFinished(true);
    manager.Update();
    EXPECT_EQ(shared.sequencer->updates, made + 1) << "a finished animation leaves before the step";
    EXPECT_TRUE(manager.GetRunningAnimations().empty());

    Timed other = Animation(TVec3());
    b->AddAnimation(kAnimationScale, other.animation);
    // Deleting the set finishes its animation, but the manager lists it until the next Update
    // drops it. The test's own handle keeps it alive for the check.
    manager.DeleteSet(b);
    EXPECT_TRUE(other.animation->IsFinished());
    manager.Update();
    EXPECT_TRUE(manager.GetRunningAnimations().empty());
}

TEST_F(VisualItemAnimationTest, AFrameLoopOfMovementAndScalingKeepsThePictureClickable)
{
    VisualItemManager manager;
    auto* item = RedItem("s", 100, 100, 500, 400);
    item->SetIndex(0);
    item->SetSelectable(true);
    manager.AddItem(item);
    VisualItemSet* set = manager.GetSet("s", false);
    const TVec3 moved(50, 0, 0);
    const TVec3 doubled(2, 2, 0);
    Timed position = Animation(TVec3(0, 0, 0), &moved);
    Timed scale = Animation(TVec3(1, 1, 0), &doubled);
    position.sequencer->step = 0.01;
    scale.sequencer->step = 0.01;
    set->AddAnimation(kAnimationPosition, position.animation);
    set->AddAnimation(kAnimationScale, scale.animation);
    // Runs 101 updates for 100 steps of 0.01. Sets are updated before the animations step, so the
    // value reached in one frame is shown in the next, and the last pass is needed to show the end
    // values.
    for (int frame = 0; frame <= 100; ++frame)
        manager.Update();

    // The centre moves from (500, 400) to (550, 400) and the size doubles to 200 x 200, so the
    // edges lie 100 from the new centre. The hit rectangle must follow the picture.
    EXPECT_EQ(item->GetImage()->GetScreenRect(), TRect(450, 300, 650, 500));
    EXPECT_EQ(item->GetHitRect(), TRect(450, 300, 650, 500));
    struct Case
    {
        TPoint point;
        bool hit;
    };
    // Points just inside the bottom right corner and just outside the right, left and bottom
    // edges, to catch a hit area that lags behind the picture by a frame or keeps its old size.
    const Case cases[] = {
        {TPoint(550, 400), true},  {TPoint(649, 499), true},  {TPoint(651, 400), false},
        {TPoint(449, 400), false}, {TPoint(550, 501), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manager.GetItemAt(c.point, 0) == item, c.hit) << c.point.x << "," << c.point.y;
}

} // namespace
} // namespace zandor_interactive
