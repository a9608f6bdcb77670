/*
 * Exercises the journal manager from script to saved file: a test supplies the script text and,
 * where needed, the bytes of the save, builds the manager, drives it by method or Lua call, and
 * checks the stored names, the HUD calls, the log or the file. In the usual script, pages a to d
 * belong to Edith and r to Roland, with a and r as their defaults. Destroying a manager also
 * writes its store, so the file left behind shapes what the next one loads.
 */
#include "game/hud/journal_manager.h"

#include "game/hud/journal_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zandor_interactive {
namespace {

using test::FatalMessageOf;
using test::JournalTest;

std::vector<std::string> Names(const std::set<QL50::str>& names)
{
    std::vector<std::string> out;
    for (const QL50::str& name : names)
        out.emplace_back(name.c_str());
    return out;
}

// A saved string is a four-byte length that counts the closing zero, then the bytes with that
// zero: "a" gives 2, 'a', 0, and "ho_study" has length 9. The length is in the machine's byte
// order.
std::string Saved(const char* text)
{
    const uint32_t length = uint32_t(std::strlen(text) + 1);
    return std::string(reinterpret_cast<const char*>(&length), 4) + std::string(text, length);
}

std::string Number(uint32_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), 4);
}

// The expected message tells which check stops the script. Character 1.5 is cut to 1 and so
// collides with the entry before it; {{}, 3} reports the empty table and not the 3, as entries are
// checked one by one in order.
TEST_F(JournalTest, BrokenScriptsEndTheGameWithTheirMessage)
{
    const struct
    {
        const char* script;
        const char* message;
    } cases[] = {
        {"return 5", "Can not load scripts/journal.lua script"},
        {"return {", "Can not load scripts/journal.lua script"},
        {"return {Equivalents = {}, DefaultArticles = {}}",
         "Can not parse 'Articles' table in scripts/journal.lua"},
        {"return {Articles = {{Character = 1}}, Equivalents = {}, DefaultArticles = {}}",
         "Article's name can not be empty!"},
        {"return {Articles = {{Name = 'a'}}, Equivalents = {}, DefaultArticles = {}}",
         "Article must be assigned to the character!"},
        {"return {Articles = {{Name = 'a', Character = 1, Data = {{Text = 'x'}}}}, Equivalents = {}, "
         "DefaultArticles = {}}",
         "Unknown record type"},
        {"return {Articles = {{Name = 'a', Character = 1}}, DefaultArticles = {}}",
         "Can not parse 'Equivalents' table in scripts/journal.lua"},
        {"return {Articles = {{Name = 'a', Character = 1}}, Equivalents = {{'a', ''}}, DefaultArticles = {}}",
         "Article name in equivalents can not be empty!"},
        {"return {Articles = {{Name = 'a', Character = 1}}, Equivalents = {{'a', 'zz'}}, DefaultArticles = "
         "{}}",
         "Can not find article with name 'zz'"},
        {"return {Articles = {}, Equivalents = {}, DefaultArticles = {{Article = 'a'}}}",
         "Character in defaultArticle can not be Character::None"},
        {"return {Articles = {}, Equivalents = {}, DefaultArticles = {{Character = 2}}}",
         "Default article for character 2, can not be empty"},
        {"return {Articles = {}, Equivalents = {}, DefaultArticles = {{Character = 1, Article = 'a'}, "
         "{Character = 1.5, Article = 'b'}}}",
         "Default article for character 1 already exists!"},
        {"return {Articles = {}, Equivalents = {}}",
         "Can not parse 'DefaultArticles' table in scripts/journal.lua"},
        {"return {Articles = {7}, Equivalents = {}, DefaultArticles = {}}",
         "Element 1 of 'Articles' in scripts/journal.lua is not a table"},
        {"return {Articles = {{Name = 'a', Character = 1, Data = {'x'}}}, Equivalents = {}, DefaultArticles "
         "= {}}",
         "Element 1 of 'Data' in scripts/journal.lua is not a table"},
        {"return {Articles = {}, Equivalents = {'a'}, DefaultArticles = {}}",
         "Element 1 of 'Equivalents' in scripts/journal.lua is not a table"},
        {"return {Articles = {}, Equivalents = {}, DefaultArticles = {{}, 3}}",
         "Character in defaultArticle can not be Character::None"},
        {"return {Articles = {}, Equivalents = {}, DefaultArticles = {3}}",
         "Element 1 of 'DefaultArticles' in scripts/journal.lua is not a table"},
        {"return {Articles = {}, Equivalents = {}, DefaultArticles = {{Character = 1, Article = 'gone'}}}",
         "Can not find article with name gone"},
    };
    for (const auto& c : cases) {
        PutScript(c.script);
        // Create is run as a whole because the last script fails only in FindArticle, whose
        // message, unlike the one for 'zz', has no quotes around the name.
        EXPECT_EQ(FatalMessageOf([] { JournalManager::Create(); }), c.message) << c.script;
        DestroyJournalManager();
    }
}

TEST_F(JournalTest, TheReaderConvertsNumbersAnglesAndTitles)
{
    // Fractions are cut, not rounded: Character 1.9 becomes 1, Type 2.5 becomes 2 (an image) and
    // Space 10.7 becomes 10. Character 7 and the repeated "ONE" check what the reader keeps and
    // what it merges.
    JournalManager& journal = Make(R"(return {
        Articles = {
            {Name = "one", Character = 1.9, Title = "Hi", Data = {
                {Type = 2.5, Image = "map", Rotation = 90},
                {Type = 3, Space = 10.7},
                {Type = 6},
                {Type = 1, Text = "body"},
            }},
            {Name = "two", Character = 2, Data = {{Type = 1, Text = "x"}, {Type = 1, Text = "y"}}},
            {Name = "far", Character = 7},
        },
        Equivalents = {{"ONE", "two", "ONE"}, {}},
        DefaultArticles = {{Character = 1, Article = "one"}},
    })");
    const JournalManager::Article* one = journal.FindArticle("ONE", false);
    EXPECT_EQ(one->GetCharacter(), Character::Edith);
    const auto& records = one->GetRecords();
    // Four data entries plus the title record that SetTitle puts in front, so each entry of Data
    // sits one place later here.
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0]->GetType(), JournalManager::rtTitle);
    EXPECT_EQ(std::string(static_cast<JournalManager::TextRecord&>(*records[0]).text.c_str()), "<b>Hi</b>");
    const auto& image = static_cast<const JournalManager::ImageRecord&>(*records[1]);
    EXPECT_EQ(std::string(image.image.c_str()), "gui/journal_images/images/journal_images_pr_map.png");
    EXPECT_EQ(image.offset, 0.0f);
    EXPECT_EQ(image.margin, 0.0f);
    EXPECT_NEAR(image.rotation, float(M_PI / 2), 1e-6);
    EXPECT_EQ(static_cast<const JournalManager::EmptySpaceRecord&>(*records[2]).space, 10);
    EXPECT_EQ(records[3]->GetType(), JournalManager::rtPageBreak);
    EXPECT_EQ(records[4]->GetType(), JournalManager::rtText);
    EXPECT_EQ(journal.FindArticle("two", false)->GetRecords().size(), 2u) << "no title, no title record";
    EXPECT_EQ(journal.FindArticle("far", false)->GetCharacter(), 7) << "kept, though no journal shows it";
    ASSERT_EQ(journal.GetEquivalentGroups().size(), 1u) << "the empty group is dropped";
    // The repeated "ONE" collapses in the set, which keeps the script's spelling though the page
    // is named "one".
    EXPECT_EQ(Names(journal.GetEquivalentGroups()[0]), (std::vector<std::string>{"ONE", "two"}));
    // Three pages read, then the three index pages.
    ASSERT_EQ(journal.GetArticles().size(), 6u);
    // Script pages fill 0 to 2, so the index of character 1 is at 3 + 1 = 4.
    EXPECT_EQ(std::string(journal.GetArticles()[4]->GetName().c_str()), "index1");
    EXPECT_EQ(journal.GetArticles()[4]->GetType(), JournalManager::atIndex);
    // The reader's state is its own.
    Script().DoLuaString("probe = type(JournalDefinitions)");
    EXPECT_EQ(std::string(Script().GetGlobalString("probe").c_str()), "nil");
}

TEST_F(JournalTest, ANewPlayerHasEachDefaultPageAndItsEquivalentsAvailable)
{
    // a and r are defaults; b comes in only as the equivalent of a.
    JournalManager& journal = Make(Book("{'b', 'a'}"));
    EXPECT_EQ(Names(journal.GetEnabledArticles()), (std::vector<std::string>{"a", "b", "r"}));
    EXPECT_EQ(std::string(journal.GetCurrentArticle(Character::Edith)->GetName().c_str()), "a");
    EXPECT_EQ(std::string(journal.GetCurrentArticle(Character::Roland)->GetName().c_str()), "r");
    // Silas has neither a current nor a default page, which is fatal here, while
    // HasAvailableArticle only looks at unlocked pages and simply answers false.
    EXPECT_EQ(FatalMessageOf([&] { journal.GetCurrentArticle(Character::Silas); }),
              "Can not find default article for character 2");
    EXPECT_TRUE(journal.HasAvailableArticle(Character::Edith));
    EXPECT_FALSE(journal.HasAvailableArticle(Character::Silas));
}

// In the first case b stands in both groups, so a and c are unlocked directly. In the second b
// brings in a, but a is unlocked without its own equivalents, so d stays locked.
TEST_F(JournalTest, EquivalentsOfEquivalentsAreNotFollowed)
{
    const struct
    {
        const char* groups;
        std::vector<std::string> enabled;
    } cases[] = {
        {"{'a', 'b'}, {'b', 'c'}", {"a", "b", "c", "r"}},
        {"{'a', 'b'}, {'a', 'd'}", {"a", "b", "r"}},
    };
    for (const auto& c : cases) {
        // Nothing enabled but roland's page: the groups are about edith's.
        JournalManager& journal = Make(Book(c.groups, "{Character = 0, Article = 'r'}"));
        EXPECT_TRUE(journal.EnableArticle("b", true));
        EXPECT_EQ(Names(journal.GetEnabledArticles()), c.enabled) << c.groups;
        DestroyJournalManager();
        // Without this the next round would load the pages saved by this one instead of starting
        // as a new player.
        std::filesystem::remove(UserPath("default_4.dat"));
    }
}

TEST_F(JournalTest, AvailabilityIsTestedExactlyWhileArticlesAreFoundInAnyCase)
{
    JournalManager& journal = Make();
    EXPECT_FALSE(journal.EnableArticle("a", true)) << "already available";
    EXPECT_TRUE(journal.EnableArticle("B", true));
    // The set holds "b", so the exact test for "B" misses and the call reports true again, though
    // the insert adds nothing.
    EXPECT_TRUE(journal.EnableArticle("B", true)) << "\"B\" itself never enters the set";
    EXPECT_EQ(Names(journal.GetEnabledArticles()), (std::vector<std::string>{"a", "b", "r"}));
    EXPECT_EQ(FatalMessageOf([&] { journal.EnableArticle("nope", true); }),
              "Can not find article with name nope");
}

TEST_F(JournalTest, ScriptsUnlockPagesWithAndWithoutTheHudEffect)
{
    MakeGameState();
    MakeHudAnimation();
    dialogs.hud = std::make_shared<test::JournalTestHud>();
    JournalManager& journal = Make();
    // The first step names a page already available, which sets no current page; this call creates
    // Edith's entry so that at() below finds one.
    journal.GetCurrentArticle(Character::Edith);
    const struct
    {
        const char* call;
        const char* current;
        std::vector<std::string> hud;
    } steps[] = {
        {"MakeJournalPageAvailable('a')", "a", {}},
        {"MakeJournalPageAvailable('c')", "c", {"seek 100", "resume"}},
        {"MakeJournalPageAvailableNoEffect('b')", "b", {}},
        {"MakeJournalPageAvailable('c')", "b", {}},
    };
    // Only the second step plays: a is available from the start, b asks for no effect, and the
    // second call for c finds it unlocked and leaves b current.
    for (const auto& step : steps) {
        hudCalls.clear();
        ASSERT_EQ(Script().DoLuaString(step.call), 0) << step.call;
        EXPECT_EQ(std::string(journal.GetCurrentPages().at(Character::Edith).c_str()), step.current)
            << step.call;
        EXPECT_EQ(hudCalls, step.hud) << step.call;
    }
    EXPECT_EQ(dialogs.hud->buttonResets, 1);

    // While the HUD shows the journal as opened, only hiding plays.
    GetGameStateStore()->JournalHudFxActive->Get() = true;
    hudCalls.clear();
    journal.ShowJournalHudFx();
    journal.HideJournalHudFx();
    EXPECT_EQ(hudCalls, (std::vector<std::string>{"restart"}));
    EXPECT_EQ(dialogs.hud->buttonResets, 2);
    GetGameStateStore()->JournalHudFxActive->Get() = false;
    hudCalls.clear();
    journal.HideJournalHudFx();
    EXPECT_TRUE(hudCalls.empty());

    // Without a HUD the animation still plays.
    dialogs.hud.reset();
    journal.ShowJournalHudFx();
    EXPECT_EQ(hudCalls, (std::vector<std::string>{"seek 100", "resume"}));
}

TEST_F(JournalTest, OpeningAtAPageUnlocksItAndMakesItItsCharactersPage)
{
    JournalManager& journal = Make();
    // r goes into Roland's entry and D into Edith's, so the two calls do not overwrite each other.
    // D is stored as d, the article's own spelling.
    ASSERT_EQ(Script().DoLuaString("OpenJournalAtPage('r')"), 0);
    ASSERT_EQ(Script().DoLuaString("OpenJournalAtPage('D')"), 0);
    EXPECT_TRUE(journal.IsEnabled("d"));
    EXPECT_EQ(std::string(journal.GetCurrentPages().at(Character::Edith).c_str()), "d");
    EXPECT_EQ(FatalMessageOf([&] { journal.OpenJournalAtPage("zz"); }), "Can not find article with name zz");
    ASSERT_EQ(Script().DoLuaString("DebugEnableAllArticles()"), 0);
    // The index pages are articles of the list as well, so enabling everything puts their names
    // into the set.
    EXPECT_EQ(Names(journal.GetEnabledArticles()),
              (std::vector<std::string>{"a", "b", "c", "d", "index0", "index1", "index2", "r"}));
}

TEST_F(JournalTest, PagingSkipsUnavailablePagesAndOtherCharacters)
{
    JournalManager& journal = Make();
    // b and d stay locked and r belongs to Roland, so Edith can page through a and c alone.
    journal.EnableArticle("c", false);
    journal.EnableArticle("r", false);
    journal.SetCurrentArticle(journal.FindArticle("a", false));
    EXPECT_EQ(journal.GetPreviousArticle(Character::Edith), nullptr);
    EXPECT_EQ(journal.GetNextArticle(Character::Edith), journal.FindArticle("c", false));
    journal.SetCurrentArticle(journal.FindArticle("c", false));
    EXPECT_EQ(journal.GetPreviousArticle(Character::Edith), journal.FindArticle("a", false));
    EXPECT_EQ(journal.GetNextArticle(Character::Edith), nullptr);
}

TEST_F(JournalTest, AnIndexListsTheAvailablePagesAndIsRebuiltOnlyWhenDirty)
{
    JournalManager& journal = Make();
    journal.EnableArticle("c", false);
    JournalManager::IndexArticle* index = journal.GetIndexArticle(Character::Edith, false);
    ASSERT_TRUE(index->IsDirty());
    index->Rebuild(journal);
    std::vector<std::string> lines;
    for (const auto& record : index->GetRecords()) {
        if (record->GetType() == JournalManager::rtIndexLink) {
            const auto& link = static_cast<const JournalManager::IndexLinkRecord&>(*record);
            lines.push_back(std::string(link.text.c_str()) + " -> " + link.target.c_str());
        } else if (record->GetType() == JournalManager::rtEmptySpace) {
            lines.push_back(
                std::to_string(static_cast<const JournalManager::EmptySpaceRecord&>(*record).space));
        } else {
            lines.push_back(static_cast<const JournalManager::TextRecord&>(*record).text.c_str());
        }
    }
    const std::string title = "<b>" + std::string(index->GetTitle().c_str()) + "</b>";
    EXPECT_EQ(lines, (std::vector<std::string>{title, "Page A -> a", "10", "Page C -> c", "10"}));
    // The address of a record shows whether the list was made again: a rebuild replaces the
    // records with new ones.
    const JournalManager::Record* first = index->GetRecords()[1].get();
    index->Rebuild(journal);
    EXPECT_EQ(index->GetRecords()[1].get(), first) << "clean: left alone";
    journal.EnableArticle("d", false);
    EXPECT_TRUE(index->IsDirty());
    index->Rebuild(journal);
    // One title plus a link and a gap for each of a, c and d: 1 + 3 * 2 = 7.
    EXPECT_EQ(index->GetRecords().size(), 7u);
}

TEST_F(JournalTest, StoreFourHoldsThePagesInItsFileLayout)
{
    JournalManager& journal = Make();
    // These calls fill the map of current pages, which stays empty until a journal is asked for
    // its page.
    journal.GetCurrentArticle(Character::Roland);
    journal.GetCurrentArticle(Character::Edith);
    // No page has this name, so only the scene and the destination change; the current pages stay
    // r and a.
    journal.SetBackButtonScene("ho_study");
    ASSERT_TRUE(journal.GetStore().SaveIfDirty());
    // Two enabled names, a and r; two current pages, 0 with r and 1 with a, in order of character;
    // destination 3 for the scene; then the scene's name. This is the order in which the
    // constructor binds the values.
    const std::string expected = Number(2) + Saved("a") + Saved("r") + Number(2) + Number(0) + Saved("r") +
                                 Number(1) + Saved("a") + Number(3) + Saved("ho_study");
    EXPECT_EQ(ReadUserFile("default_4.dat"), expected);

    // Loaded again: taken as saved, no defaults applied on top.
    journal.EnableArticle("c", false);
    // c was enabled after the explicit save, so finding it below shows that destroying the manager
    // writes the store.
    DestroyJournalManager();
    JournalManager& again = Make();
    EXPECT_EQ(Names(again.GetEnabledArticles()), (std::vector<std::string>{"a", "c", "r"}));
    EXPECT_EQ(again.GetBackButtonDest(), JournalManager::bbdScene);
    EXPECT_EQ(std::string(again.GetBackButtonSceneName().c_str()), "ho_study");
}

TEST_F(JournalTest, ASavedPageTheScriptNoLongerHasGivesWayToTheDefault)
{
    WriteUserFile("default_4.dat",
                  Number(1) + Saved("a") + Number(1) + Number(1) + Saved("gone") + Number(1) + Saved(""));
    JournalManager& journal = Make();
    EXPECT_EQ(LogLinesWith("The saved page 'gone' of character 1").size(), 1u);
    // The stale entry was erased on loading, so this falls back to Edith's default instead of
    // ending in a fatal lookup.
    EXPECT_EQ(std::string(journal.GetCurrentArticle(Character::Edith)->GetName().c_str()), "a");
}

TEST_F(JournalTest, ASavedBackButtonDestinationOutOfRangeGoesBack)
{
    WriteUserFile("default_4.dat", Number(1) + Saved("a") + Number(0) + Number(7) + Saved(""));
    JournalManager& journal = Make();
    EXPECT_EQ(LogLinesWith("leads to 7").size(), 1u);
    EXPECT_EQ(journal.GetBackButtonDest(), JournalManager::bbdGoBack);
}

TEST_F(JournalTest, ADamagedFileKeepsWhatItHoldsInFullAndTheJournalStillOpens)
{
    // The count of the current pages claims more than the file holds.
    WriteUserFile("default_4.dat", Number(1) + Saved("b") + Number(900));
    JournalManager& journal = Make();
    // Checked before GetCurrentArticle, which enables the default page a and would change the set.
    // Only b is there, so no defaults were added to a file read in part.
    EXPECT_EQ(Names(journal.GetEnabledArticles()), (std::vector<std::string>{"b"}));
    EXPECT_EQ(std::string(journal.GetCurrentArticle(Character::Edith)->GetName().c_str()), "a");
    EXPECT_EQ(journal.GetBackButtonDest(), JournalManager::bbdGoBack);
}

TEST_F(JournalTest, AKeptCopyOfAGlobalReachesNothingOnceTheManagerWasMadeAgain)
{
    Make();
    // Lua keeps the function alive through the copy, still tied to the binding number of the first
    // manager.
    ASSERT_EQ(Script().DoLuaString("kept = MakeJournalPageAvailableNoEffect"), 0);
    DestroyJournalManager();
    Script().DoLuaString("probe = type(MakeJournalPageAvailable)");
    EXPECT_EQ(std::string(Script().GetGlobalString("probe").c_str()), "nil");
    EXPECT_EQ(Script().DoLuaString("kept('b')"), 0) << "no manager: nothing happens";
    JournalManager& again = Make();
    // A manager exists again, but under a new binding number, so the old one finds no owner and
    // the call does nothing.
    EXPECT_EQ(Script().DoLuaString("kept('c')"), 0);
    EXPECT_FALSE(again.IsEnabled("c")) << "the copy belongs to the manager that went";
    EXPECT_EQ(Script().DoLuaString("MakeJournalPageAvailableNoEffect('c')"), 0);
    EXPECT_TRUE(again.IsEnabled("c"));
}

TEST_F(JournalTest, TheCoresCallsSetTheBackButtonAndTheNextCharacter)
{
    JournalManager& journal = Make();
    journal.SetBackButtonScene("");
    EXPECT_EQ(journal.GetBackButtonDest(), JournalManager::bbdGoBack);
    // c is a page as well as a scene name here, so it becomes Edith's current page in addition to
    // setting destination 3.
    journal.SetBackButtonScene("c");
    EXPECT_EQ(journal.GetBackButtonDest(), JournalManager::bbdScene);
    EXPECT_EQ(std::string(journal.GetCurrentPages().at(Character::Edith).c_str()), "c")
        << "the scene's own page";
    journal.SetBackButtonToActHub();
    EXPECT_EQ(journal.GetBackButtonDest(), JournalManager::bbdActHub);
    journal.SetPagesCharacter(Character::Roland);
    EXPECT_EQ(journal.TakeTargetCharacter(), Character::Roland);
    EXPECT_EQ(journal.TakeTargetCharacter(), Character::None) << "given once";
}

} // namespace
} // namespace zandor_interactive
