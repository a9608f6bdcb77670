// The inventory model: entries with their counters and changed event, the
// characters' containers with their added and removed events, and the
// containers the session makes once the library is installed.
#include "game/inventory/character_inventories.h"
#include "game/inventory/inventory_container.h"
#include "game/inventory/inventory_entry.h"
#include "game/inventory/inventory_installer.h"

#include "game/core/game_test_support.h"

#include "core/platform/platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::str;
using Entry = std::shared_ptr<InventoryEntry>;

Entry Make(const char* name)
{
    return std::make_shared<InventoryEntry>(str(name));
}

// Records every event of a container and of entries, with the list as the
// subscriber saw it.
struct Recorder
{
    // The handlers' argument types repeat those the container fires with: a const reference for
    // additions and a value for removals.
    explicit Recorder(InventoryContainer& watched) : container(watched)
    {
        Subscribe(new ParametricHandler<Recorder, const Entry&>(this, &Recorder::OnAdded),
                  container.EntryAdded);
        Subscribe(new ParametricHandler<Recorder, Entry>(this, &Recorder::OnRemoved), container.EntryRemoved);
    }
    // Each handler to take off is described by a new one with the same object and method, so the
    // constructor need not keep its pointers. Without this the container, which outlives the
    // recorder in these tests, would go on holding handlers to a destroyed object.
    ~Recorder()
    {
        Unsubscribe(new ParametricHandler<Recorder, const Entry&>(this, &Recorder::OnAdded),
                    container.EntryAdded);
        Unsubscribe(new ParametricHandler<Recorder, Entry>(this, &Recorder::OnRemoved),
                    container.EntryRemoved);
    }
    void OnAdded(const Entry& entry)
    {
        // The listing is taken while the event runs, so the text shows the list as it stood at
        // that moment, for example "added gem [inv_key;gem;]".
        log.push_back("added " + std::string(entry->GetName().c_str()) + Listing());
    }
    void OnRemoved(Entry entry)
    {
        log.push_back("removed " + std::string(entry->GetName().c_str()) + Listing());
    }
    // The constructor does not subscribe this one. A test that wants it attaches it to an entry's
    // ChangedEvent and takes it off again.
    void OnChanged() { log.push_back("changed"); }
    // Each name ends in a semicolon, and an empty list gives " []".
    std::string Listing() const
    {
        std::string text = " [";
        for (const Entry& entry : container.GetEntries())
            text += std::string(entry->GetName().c_str()) + ";";
        return text + "]";
    }

    // A reference, so a test declares the container before its recorder; the recorder is then
    // destroyed first and can still unsubscribe.
    InventoryContainer& container;
    std::vector<std::string> log;
};

TEST(InventoryEntryTest, StartsWithNoPiecesOfOneShownAndFiresOnlyOnRealChanges)
{
    InventoryContainer container;
    Recorder recorder(container);
    const Entry entry = Make("inv_key");
    Subscribe(new SimpleHandler<Recorder>(&recorder, &Recorder::OnChanged), entry->ChangedEvent);
    EXPECT_EQ(entry->GetCollectedCount(), 0u);
    EXPECT_EQ(entry->GetRequiredCount(), 1u);
    EXPECT_EQ(entry->GetDisplayState(), InventoryEntry::kShown);

    // 1 and 0 are the values the entry starts with, so neither call is a change.
    entry->SetRequiredCount(1);
    entry->SetCollectedCount(0);
    EXPECT_TRUE(recorder.log.empty()) << "equal counts fire nothing";
    entry->SetRequiredCount(2);
    entry->SetCollectedCount(1);
    // The second 1 equals the stored count. Of the three setter calls since the empty log, two are
    // changes, which gives the two "changed" lines expected below.
    entry->SetCollectedCount(1);
    entry->SetDisplayState(InventoryEntry::kShaded);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"changed", "changed"}))
        << "the display state has no event";
    EXPECT_EQ(entry->GetRequiredCount(), 2u);
    EXPECT_EQ(entry->GetCollectedCount(), 1u);
    EXPECT_EQ(entry->GetDisplayState(), InventoryEntry::kShaded);
    Unsubscribe(new SimpleHandler<Recorder>(&recorder, &Recorder::OnChanged), entry->ChangedEvent);
}

TEST(InventoryContainerTest, SubscribersSeeTheListAlreadyChanged)
{
    InventoryContainer container;
    Recorder recorder(container);
    const Entry key = Make("inv_key");
    const Entry gem = Make("gem");
    container.AddEntry(key);
    container.AddEntry(gem);
    EXPECT_EQ(container.RemoveEntry(key), key);
    // "removed inv_key [gem;]" shows the order of steps: had the event fired before the erase, the
    // listing would still contain inv_key.
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"added inv_key [inv_key;]", "added gem [inv_key;gem;]",
                                                      "removed inv_key [gem;]"}));
}

TEST(InventoryContainerTest, NamesMatchIgnoringCaseButRemovalWantsTheVeryEntry)
{
    InventoryContainer container;
    const Entry key = Make("inv_key");
    container.AddEntry(key);
    // Created after the first entry went in, so its log has to stay empty through all the refused
    // calls that follow.
    Recorder recorder(container);

    const Entry shouting = Make("INV_Key");
    container.AddEntry(shouting);
    EXPECT_EQ(container.RemoveEntry(shouting), nullptr) << "an equal name is not the listed object";
    // Even a new object with exactly the same spelling is refused, since the search compares
    // pointers and not names.
    EXPECT_EQ(container.RemoveEntry(Make("inv_key")), nullptr);
    EXPECT_EQ(container.RemoveEntry(nullptr), nullptr);
    EXPECT_TRUE(recorder.log.empty());
    ASSERT_EQ(container.GetEntries().size(), 1u);
    EXPECT_EQ(container.GetEntries().front(), key);
    // A count of 1 is the local variable alone.
    EXPECT_EQ(shouting.use_count(), 1) << "the refused entry is not kept";

    EXPECT_TRUE(container.HasEntry("Inv_KEY"));
    EXPECT_EQ(container.FindEntry("INV_KEY"), key);
    // The whole name is compared, so a name that is merely the beginning of a held one does not
    // match.
    EXPECT_FALSE(container.HasEntry("inv_ke"));
    EXPECT_EQ(container.FindEntry("gem"), nullptr);
}

TEST(InventoryContainerTest, RemovingThroughTheListsOwnReferenceKeepsTheEntryAlive)
{
    InventoryContainer container;
    Recorder recorder(container);
    container.AddEntry(Make("shard"));
    // front() is a reference into the list's own node, and no other pointer to this entry exists.
    // The erase destroys that node while RemoveEntry is still running, so the copy it took
    // beforehand is what keeps the entry alive to be logged and returned.
    const Entry removed = container.RemoveEntry(container.GetEntries().front());
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->GetName(), str("shard"));
    EXPECT_EQ(recorder.log.back(), "removed shard []");
}

using InventorySessionTest = test::GameCoreTest;

TEST_F(InventorySessionTest, TheSessionMakesThreeContainersAndEmptyingFiresEveryRemovalInOrder)
{
    EXPECT_EQ(FindInventoryContainer(0), nullptr) << "no session yet";
    // Put in place before CreateSession, so that the session finds the creator when it makes its
    // containers.
    InstallGameInventory();
    CreateSession();
    for (int character = 0; character < Character::kCount; ++character)
        EXPECT_NE(FindInventoryContainer(character), nullptr) << character;
    // -1 and kCount are the first indices outside 0 to kCount - 1, and both give null.
    EXPECT_EQ(FindInventoryContainer(-1), nullptr);
    EXPECT_EQ(FindInventoryContainer(Character::kCount), nullptr);

    InventoryContainer& edith = *FindInventoryContainer(1);
    for (const char* name : {"inv_key", "gem", "shard"})
        edith.AddEntry(Make(name));
    FindInventoryContainer(2)->AddEntry(Make("lamp"));
    const std::vector<InventoryEntryView> views = GetSession()->GetInventoryContainers().GetEntries(1);
    ASSERT_EQ(views.size(), 3u);
    EXPECT_EQ(views[1].name, str("gem"));
    // The view refers to the very entry the container holds, and index 1 is the second one added.
    EXPECT_EQ(views[1].entry, edith.FindEntry("gem").get());

    // This recorder stays bound to the container through the clearing and unsubscribes from it
    // afterwards, so the clearing has to empty the container and not replace it.
    Recorder recorder(edith);
    GetSession()->ClearInventoryContainers();
    // Each listing is one entry shorter than the last: the entries leave one by one from the
    // front, each with its own event.
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"removed inv_key [gem;shard;]", "removed gem [shard;]",
                                                      "removed shard []"}));
    // The container of another character, which no recorder watches, is emptied by the same call.
    EXPECT_TRUE(FindInventoryContainer(2)->GetEntries().empty());
}

TEST_F(InventorySessionTest, TheTooltipIsLookedUpUnderTheItemsName)
{
    // Without a strings table the lookup answers the label itself.
    ASSERT_EQ(QL50::TPlatform::Instance()->GetStringTable(), nullptr);
    EXPECT_EQ(Make("inv_key")->GetTooltipText(), str("global@tlp@inv_key"));
}

} // namespace
} // namespace zandor_interactive
