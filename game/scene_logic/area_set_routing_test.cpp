// Areas hand a set's click, entry and leave to the children that can hear
// it, in the children's order, and stay right when what the children list
// changes, even in the middle of a click.
#include "game/scene_logic/logical_area_item.h"
#include "game/scene_logic/logical_item_component.h"

#include "game/surfaces/visual_item_set.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using Log = std::vector<std::string>;

// A child that notes each set event it acts on: one its current record lists,
// or any at all when it hears every set.
class Probe : public LogicalItem
{
public:
    Probe(const char* name, Log& log, bool hearsAll = false)
        : LogicalItem(nullptr), m_log(log), m_hearsAll(hearsAll)
    {
        m_name = name;
    }
    bool IsCompleted(int) const override { return false; }
    void Complete(bool) override {}
    void RestoreSavedState() override {}
    bool WantsCheckUpdate() const override { return false; }
    bool CheckUpdate() override { return false; }
    void Lock(bool) override {}
    bool ReceivesMouseOver() const override { return true; }
    bool ReceivesClicks() const override { return true; }
    // A probe made with hearsAll answers false here, which tells the area that its records don't
    // limit which sets it must be offered.
    bool HearsOnlyListedSets() const override { return !m_hearsAll; }

    // A record for the state listing the sets.
    LogicalItemComponent* List(uint32_t state, std::vector<VisualItemSet*> sets)
    {
        // The item takes ownership in AddState, so the raw pointer is taken before the move. It
        // lets a test add sets to the record after the state is registered.
        auto record = std::make_unique<LogicalItemComponent>(this);
        LogicalItemComponent* kept = record.get();
        for (VisualItemSet* set : sets) {
            SetReference reference;
            reference.set = set;
            record->AddSet(reference);
        }
        AddState(state, std::move(record));
        return kept;
    }
    // Writes the state directly and makes no call on the area, so a test can check that routing
    // picks up the change by itself.
    void Enter(uint32_t state) { m_state = state; }

    bool Click(VisualItemSet* set, bool) override { return Note("click", set); }
    bool MouseEnter(VisualItemSet* set) override { return Note("enter", set); }
    bool MouseLeave(VisualItemSet* set) override { return Note("leave", set); }

    std::function<void()> onClick;

private:
    // Looks up the current state's record on every event, so the answer follows changes made since
    // the last one. Without a record, or with a set it doesn't list, the probe logs nothing and
    // returns false, unless it hears all.
    bool Note(const char* what, VisualItemSet* set)
    {
        const LogicalItemComponent* record = FindState(m_state);
        if (!m_hearsAll && (record == nullptr || !record->ListsSet(set)))
            return false;
        m_log.push_back(std::string(m_name.c_str()) + " " + what);
        // The callback runs after the entry is logged, so anything it triggers shows up later in
        // the log than this click.
        if (onClick && std::string(what) == "click")
            onClick();
        return true;
    }

    Log& m_log;
    bool m_hearsAll;
};

class AreaSetRoutingTest : public ::testing::Test
{
protected:
    Probe& Add(const char* name, bool hearsAll = false)
    {
        // Each probe has its own allocation, so the pointer given to the area and the returned
        // reference stay valid when the vector grows.
        probes.push_back(std::make_unique<Probe>(name, log, hearsAll));
        area.AddChild(probes.back().get());
        return *probes.back();
    }

    // Declared before the probes, which hold a reference to it: members are destroyed in reverse
    // order, so the log outlives them.
    Log log;
    LogicalAreaItem area{nullptr};
    std::vector<std::unique_ptr<Probe>> probes;
    VisualItemSet lamp{"lamp"};
    VisualItemSet door{"door"};
    VisualItemSet nothing{"nothing"};
};

TEST_F(AreaSetRoutingTest, EventsReachTheListingChildrenAndThoseHearingAllInTheChildrenOrder)
{
    Add("a").List(1, {&lamp});
    Add("b", true);
    Probe& c = Add("c");
    c.List(1, {&door});
    c.List(2, {&lamp, &door});
    Add("d").List(1, {&door, &lamp});
    for (auto& probe : probes)
        probe->Enter(1);

    // In state 1 the lamp is listed by a and d, while b hears all and c lists only the door, hence
    // a, b, d. A child returning true doesn't stop the later ones.
    EXPECT_TRUE(area.Click(&lamp, false));
    area.MouseEnter(&door);
    area.MouseLeave(&nothing);
    EXPECT_EQ(log, (Log{"a click", "b click", "d click", "b enter", "c enter", "d enter", "b leave"}));

    // Another state of the same record set: the index follows the state.
    log.clear();
    // State 2 of c lists the lamp too, so c now answers in its own place, between b and d.
    c.Enter(2);
    area.Click(&lamp, false);
    EXPECT_EQ(log, (Log{"a click", "b click", "c click", "d click"}));
}

TEST_F(AreaSetRoutingTest, SetsListedOrBoundLaterAreHeard)
{
    Probe& a = Add("a");
    LogicalItemComponent* record = a.List(1, {});
    a.Enter(1);
    // The record exists but is empty, so no child acts and the area reports false. This click also
    // comes before the additions below, which must still be noticed.
    EXPECT_FALSE(area.Click(&lamp, false));

    SetReference reference;
    reference.set = &lamp;
    record->AddSet(reference);
    Add("b").List(1, {&lamp});
    probes.back()->Enter(1);
    EXPECT_TRUE(area.Click(&lamp, false));
    EXPECT_EQ(log, (Log{"a click", "b click"}));
}

TEST_F(AreaSetRoutingTest, AClickThatListsTheSetOnALaterChildStillReachesIt)
{
    Probe& a = Add("a");
    a.List(1, {&lamp});
    Add("b").List(1, {});
    Probe& c = Add("c");
    LogicalItemComponent* later = c.List(1, {});
    for (auto& probe : probes)
        probe->Enter(1);
    // Runs inside a's click, while the area is still handing it out. Since c comes after a, it
    // must get this same click; b lists nothing and stays silent.
    a.onClick = [&] {
        SetReference reference;
        reference.set = &lamp;
        later->AddSet(reference);
    };

    EXPECT_TRUE(area.Click(&lamp, false));
    EXPECT_EQ(log, (Log{"a click", "c click"}));
}

} // namespace
} // namespace zandor_interactive
