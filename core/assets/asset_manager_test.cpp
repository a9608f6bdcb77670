/*
 * Checks how TAssetManager turns names into assets, caches them under several names and walks them
 * to release and restore device data. The fixture installs a factory for each asset kind;
 * LoadAsset finds the file, passes its path and options to the factory, and the factory notes each
 * asset it makes in m_made, so the length of that list tells a new asset from a cached one. The
 * cache holds assets only weakly, so a test must keep a pointer to any asset it expects to find
 * again. Files are entered in a file index outside the manager, which the fixture clears after
 * each of its tests.
 */
#include "core/assets/asset_manager.h"

#include "core/assets/asset_test_support.h"
#include "core/platform/file_index.h"
#include "core/platform/log.h"
#include "core/platform/log_capture_for_tests.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace QL50 {
namespace {

namespace fs = std::filesystem;
using test::TFakeAsset;

constexpr char kBytes[] = "fixture";

// One entry for each asset really made: a factory call answered from the cache adds none.
struct Made
{
    TAssetKind kind;
    std::string ownName;
};

// GoogleTest builds a new fixture for each test and each parameter row, so the cache and m_made
// start empty every time.
class AssetManagerTest : public ::testing::Test
{
protected:
    AssetManagerTest()
    {
        // A kind missing from this list would have no factory, and LoadAsset would log a line and
        // return null for its files.
        for (TAssetKind kind : {TAssetKind::kTexture, TAssetKind::kAnimatedTexture, TAssetKind::kSound,
                                TAssetKind::kScriptCode, TAssetKind::kContainerFile}) {
            // The kind is captured by value because the factory runs long after the loop variable
            // is gone. It also captures this, which is sound because the manager that stores it is
            // a member of the same fixture.
            m_manager.SetFactory(kind, [this, kind](const str& ownName) { return Make(kind, ownName); });
        }
    }

    // The file index is not part of the manager, so files left in it would still be found by the
    // next test's extension search.
    ~AssetManagerTest() override { ClearFileIndex(); }

    // As the real kinds do: look in the cache first, register what is made.
    std::shared_ptr<TAsset> Make(TAssetKind kind, const str& ownName)
    {
        // LoadAsset looks only for the name it was asked for, so this second look by the file's
        // own name is what stops two spellings of one file from making two assets. A request for
        // "scene<villain" after "scene.k3d<hero" finds its container here.
        if (std::shared_ptr<TAsset> cached = m_manager.FindAsset(ownName)) {
            return cached;
        }
        m_made.push_back({kind, ownName.c_str()});
        TFakeAsset::Setup setup;
        setup.cacheName = ownName;
        auto asset = TFakeAsset::Make(setup);
        // Registered without aliases: LoadAsset itself adds the aliases afterwards, derived from
        // the name that was asked for.
        m_manager.RegisterAsset(ownName, asset, false);
        return asset;
    }

    static void AddFiles(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            // The size includes the terminating null of the array, so each file is 8 bytes long.
            RegisterMemoryFile(name, kBytes, sizeof(kBytes));
        }
    }

    TAssetManager m_manager;
    std::vector<Made> m_made;
};

// Files are added from the last extension to the first and never removed in between. At i = 11
// only x.pvr exists and wins; at i = 10 x.dae is added and must beat it; at i = 0 x.xml must beat
// all eleven others.
TEST_F(AssetManagerTest, ExtensionSearchPrefersTheNameItselfThenTriesExtensionsInOrder)
{
    const std::vector<const char*> order = {".xml", ".anm",  ".jpg", ".jp2", ".png", ".spx",
                                            ".ogg", ".mesh", ".lua", ".k3d", ".dae", ".pvr"};
    // With the files of every later extension present, each one still wins.
    for (size_t i = order.size(); i-- > 0;) {
        const std::string file = std::string("x") + order[i];
        AddFiles({file.c_str()});
        EXPECT_STREQ(FindWithStandardExtension("x").c_str(), file.c_str());
    }
    // With all twelve extended files still present, a file named exactly "x" must now win, since
    // the bare name is tried before any extension.
    AddFiles({"x", "images/ui/button.png"});
    EXPECT_STREQ(FindWithStandardExtension("x").c_str(), "x");
    EXPECT_STREQ(FindWithStandardExtension("images/ui/button").c_str(), "images/ui/button.png");
    EXPECT_STREQ(FindWithStandardExtension("images/ui/button.png").c_str(), "images/ui/button.png");
    EXPECT_STREQ(FindWithStandardExtension("images/ui/missing").c_str(), "");
}

struct KindCase
{
    const char* file;
    const char* asked;
    bool makesSomething;
    // Compared only when makesSomething is true; the other rows just fill it in.
    TAssetKind kind;
};

class AssetKindTest : public AssetManagerTest, public ::testing::WithParamInterface<KindCase>
{
};

// The name asked often lacks the extension, so the kind has to come from the path that the search
// found: "t" becomes "t.jpg", and "jpg" selects kTexture. An extension outside the kind table
// stops before any factory is looked up, which is why those rows expect an empty log as well as an
// empty m_made.
TEST_P(AssetKindTest, TheExtensionSelectsTheKind)
{
    const KindCase& c = GetParam();
    TLogCapture log;
    AddFiles({c.file});
    std::shared_ptr<TAsset> asset = m_manager.LoadAsset(c.asked, false, false);
    if (!c.makesSomething) {
        EXPECT_EQ(asset, nullptr);
        EXPECT_TRUE(m_made.empty());
        EXPECT_EQ(log.Text(), "");
        return;
    }
    ASSERT_NE(asset, nullptr);
    ASSERT_EQ(m_made.size(), 1u);
    EXPECT_EQ(m_made[0].kind, c.kind);
    EXPECT_EQ(m_made[0].ownName, c.file);
}

INSTANTIATE_TEST_SUITE_P(Extensions, AssetKindTest,
                         ::testing::Values(KindCase{"t.jpg", "t", true, TAssetKind::kTexture},
                                           KindCase{"t.png", "t", true, TAssetKind::kTexture},
                                           KindCase{"t.jp2", "t", true, TAssetKind::kTexture},
                                           KindCase{"t.pvr", "t", true, TAssetKind::kTexture},
                                           KindCase{"t.xml", "t", true, TAssetKind::kAnimatedTexture},
                                           KindCase{"t.anm", "t", true, TAssetKind::kAnimatedTexture},
                                           KindCase{"t.ogg", "t", true, TAssetKind::kSound},
                                           KindCase{"t.spx", "t", true, TAssetKind::kSound},
                                           KindCase{"t.lua", "t", true, TAssetKind::kScriptCode},
                                           KindCase{"t.k3d", "t", true, TAssetKind::kContainerFile},
                                           KindCase{"t.dae", "t", true, TAssetKind::kContainerFile},
                                           // Found by the extension search, or by the case-blind file
                                           // layer, but no kind of asset: nothing, and no log line.
                                           KindCase{"t.mesh", "t", false, TAssetKind::kTexture},
                                           KindCase{"t.PNG", "t.PNG", false, TAssetKind::kTexture},
                                           KindCase{"t.txt", "t.txt", false, TAssetKind::kTexture}));

// Two registrations work together here: the factory enters "images/ui/button.png" and LoadAsset
// enters the name asked, "images/ui/button".
TEST_F(AssetManagerTest, ANameWithoutExtensionIsCachedUnderTheFileAndTheNameAsked)
{
    AddFiles({"images/ui/button.png"});
    std::shared_ptr<TAsset> button = m_manager.LoadAsset("images/ui/button", false, false);
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(m_made.size(), 1u);
    EXPECT_EQ(m_made[0].ownName, "images/ui/button.png");
    EXPECT_EQ(m_manager.FindAsset("images/ui/button"), button);
    EXPECT_EQ(m_manager.FindAsset("images/ui/button.png"), button);

    // With no files left, a second load can succeed only if the cache is consulted before the file
    // search. Moving that lookup later in LoadAsset would break this step.
    ClearFileIndex();
    EXPECT_EQ(m_manager.LoadAsset("images/ui/button", false, false), button);
    EXPECT_EQ(m_made.size(), 1u);
}

// The name is cut at "?": "images/ui/button" is searched and gives "images/ui/button.png", then
// "?slow" is put back to form the own name. The name asked is cached too, along with its alias
// without options, so a plain request for "images/ui/button" gets the slow asset while it lives.
TEST_F(AssetManagerTest, OptionsFollowTheFileIntoTheOwnName)
{
    AddFiles({"images/ui/button.png"});
    std::shared_ptr<TAsset> button = m_manager.LoadAsset("images/ui/button?slow", false, false);
    ASSERT_EQ(m_made.size(), 1u);
    EXPECT_EQ(m_made[0].ownName, "images/ui/button.png?slow");
    EXPECT_EQ(m_manager.FindAsset("images/ui/button?slow"), button);
    EXPECT_EQ(m_manager.FindAsset("images/ui/button"), button);
}

// The search tries ".xml" before ".png". The returned pointer is dropped at once, but the entry in
// m_made remains to show which kind was made.
TEST_F(AssetManagerTest, AnAnimationDescriptionWinsOverAnImageOfTheSameName)
{
    AddFiles({"a.png", "a.xml"});
    m_manager.LoadAsset("a", false, false);
    ASSERT_EQ(m_made.size(), 1u);
    EXPECT_EQ(m_made[0].kind, TAssetKind::kAnimatedTexture);
}

// The quiet case has its own block so that its capture ends before the second one starts. The
// message must show the whole name asked, options included, not just the part that was searched
// for.
TEST_F(AssetManagerTest, AMissingFileIsLoggedUnlessQuiet)
{
    {
        TLogCapture log;
        EXPECT_EQ(m_manager.LoadAsset("images/none?slow", false, true), nullptr);
        EXPECT_EQ(log.Text(), "");
    }
    TLogCapture log;
    EXPECT_EQ(m_manager.LoadAsset("images/none?slow", false, false), nullptr);
    EXPECT_NE(log.Text().find(
                  "TAssetManager::LoadAsset: Failed to find assetName images/none?slow with any standard "
                  "extension (jpg/jp2/png/anm/xml/ogg/mod/k3d/dae)"),
              std::string::npos);
}

// An empty function removes the factory. The load is asked to be quiet and the line is still
// expected, because quiet silences only the message about a missing file.
TEST_F(AssetManagerTest, AKindWithoutAFactoryMakesNothingAndSaysSo)
{
    m_manager.SetFactory(TAssetKind::kSound, nullptr);
    AddFiles({"music.ogg"});
    TLogCapture log;
    EXPECT_EQ(m_manager.LoadAsset("music", false, true), nullptr);
    EXPECT_NE(log.Text().find("no asset kind is installed for music.ogg"), std::string::npos);
}

// The two assets take different paths: "a" is made and then loaded, while "b" is first made
// without loading and then found in the cache, where LoadAsset has to notice that its state is
// still kNotLoaded. The state is read straight after each call, so the load must finish before
// LoadAsset returns.
TEST_F(AssetManagerTest, LoadNowGivesALoadedAssetNewOrCached)
{
    AddFiles({"a.png", "b.png"});
    std::shared_ptr<TAsset> fresh = m_manager.LoadAsset("a", true, false);
    EXPECT_EQ(fresh->GetLoadState(), TAsset::kLoaded);

    std::shared_ptr<TAsset> pending = m_manager.LoadAsset("b", false, false);
    EXPECT_EQ(pending->GetLoadState(), TAsset::kNotLoaded);
    EXPECT_EQ(m_manager.LoadAsset("b", true, false), pending);
    EXPECT_EQ(pending->GetLoadState(), TAsset::kLoaded);
}

// An object is never cached by LoadAsset under its "file<object" name, so each of the three
// requests reaches the lookup; only the container is reused. "scene<villain" is split into "scene"
// and "<villain", the search gives "scene.k3d", and the factory finds the container already
// cached.
TEST_F(AssetManagerTest, AnObjectInsideAContainerComesFromOneContainer)
{
    std::vector<std::string> lookups;
    std::shared_ptr<TFakeAsset> hero = TFakeAsset::Make();
    std::shared_ptr<TAsset> container;
    m_manager.SetObjectLookup([&](const std::shared_ptr<TAsset>& file, const str& object) {
        lookups.push_back(object.c_str());
        // This copy keeps the container alive between the calls. Without it the container would
        // die when LoadAsset returned, the weak entry would expire, and the next request would
        // make a second one.
        container = file;
        return str(object) == str("<hero") ? std::shared_ptr<TAsset>(hero) : nullptr;
    });
    AddFiles({"scene.k3d"});

    EXPECT_EQ(m_manager.LoadAsset("scene.k3d<hero", false, false), hero);
    EXPECT_EQ(m_manager.LoadAsset("scene.k3d<hero", false, false), hero);
    EXPECT_EQ(m_manager.LoadAsset("scene<villain", false, false), nullptr);
    EXPECT_EQ(m_made.size(), 1u);
    EXPECT_EQ(lookups, (std::vector<std::string>{"<hero", "<hero", "<villain"}));
    EXPECT_EQ(m_manager.FindAsset("scene.k3d"), container);
    EXPECT_EQ(m_manager.FindAsset("scene"), container);
}

// The container file exists and its asset is made, so the failure comes from the last step of
// LoadAsset, and the log names the full request with its object part.
TEST_F(AssetManagerTest, WithoutAContainerLookupAnObjectIsNotFound)
{
    AddFiles({"scene.k3d"});
    TLogCapture log;
    EXPECT_EQ(m_manager.LoadAsset("scene.k3d<hero", false, false), nullptr);
    EXPECT_NE(log.Text().find("no container lookup is installed for scene.k3d<hero"), std::string::npos);
}

// After one registration under name, each entry of found must give the asset and each entry of
// notFound must give nothing.
struct AliasCase
{
    const char* name;
    bool aliases;
    std::vector<const char*> found;
    std::vector<const char*> notFound;
};

class AliasTest : public AssetManagerTest, public ::testing::WithParamInterface<AliasCase>
{
};

TEST_P(AliasTest, RegisteringEntersTheShorterNames)
{
    const AliasCase& c = GetParam();
    auto asset = TFakeAsset::Make();
    m_manager.RegisterAsset(c.name, asset, c.aliases);
    for (const char* name : c.found) {
        EXPECT_EQ(m_manager.FindAsset(name), asset) << name;
    }
    for (const char* name : c.notFound) {
        EXPECT_EQ(m_manager.FindAsset(name), nullptr) << name;
    }
}

// With aliases, "images/ui/button.png?slow" is also entered as "images/ui/button.png" and
// "images/ui/button". The extension is never removed while the options stay, so
// "images/ui/button?slow" is not found, and keys are compared byte by byte, so neither is the
// upper-case spelling. In "data.v2/readme" a slash follows the last dot, so nothing is cut off.
INSTANTIATE_TEST_SUITE_P(Names, AliasTest,
                         ::testing::Values(AliasCase{"images/ui/button.png?slow",
                                                     true,
                                                     {"images/ui/button.png?slow", "images/ui/button.png",
                                                      "images/ui/button"},
                                                     {"images/ui/BUTTON.png", "images/ui/button?slow"}},
                                           AliasCase{"images/ui/button.png?slow",
                                                     false,
                                                     {"images/ui/button.png?slow"},
                                                     {"images/ui/button.png"}},
                                           // A frame of a sequence keeps its extension.
                                           AliasCase{"anims/walk.xml[3]?alpha",
                                                     true,
                                                     {"anims/walk.xml[3]?alpha", "anims/walk.xml[3]"},
                                                     {"anims/walk"}},
                                           // Only the last segment of a path has an extension.
                                           AliasCase{"data.v2/readme", true, {"data.v2/readme"}, {"data"}}));

// Both assets carry the same cache name, and the second registration replaces the first. When the
// old one dies, the entry refers to the newer, live asset, and UnregisterAsset erases an entry
// only if it has expired.
TEST_F(AssetManagerTest, ANewerAssetUnderTheSameNameOutlivesTheOldOnesDeath)
{
    TFakeAsset::Setup setup;
    setup.cacheName = "shared.png";
    auto old = TFakeAsset::Make(setup);
    m_manager.RegisterAsset("shared.png", old, false);
    auto newer = TFakeAsset::Make(setup);
    m_manager.RegisterAsset("shared.png", newer, false);

    old.reset();
    EXPECT_EQ(m_manager.FindAsset("shared.png"), newer);
    newer.reset();
    EXPECT_EQ(m_manager.FindAsset("shared.png"), nullptr);
}

// The hook of one asset drops the last outside reference to that very asset,
// so it dies during the walk and its destructor removes its own entry; the
// walk must not be inside the cache then.
TEST_F(AssetManagerTest, ReleaseAllSurvivesAnAssetThatDiesDuringItsOwnRelease)
{
    std::shared_ptr<TFakeAsset> holder;
    TFakeAsset::Setup dying;
    dying.cacheName = "b/dying.png";
    // The holder is captured by reference, so the hook clears the test's own pointer, the only
    // strong one outside the walk.
    dying.onRelease = [&] { holder.reset(); };
    holder = TFakeAsset::Make(dying);
    // The probe is taken now because the asset will be gone by the time the counts are read.
    const auto dyingProbe = holder->Probe();
    m_manager.RegisterAsset("b/dying.png", holder, false);

    auto first = TFakeAsset::Make();
    auto last = TFakeAsset::Make();
    m_manager.RegisterAsset("a/first.png?slow", first, true);
    m_manager.RegisterAsset("c/last.png", last, false);

    // ReleaseAll walks a list of strong references copied under the lock. After the hook has run,
    // that list holds the last one, so the asset is destroyed when the list goes away, outside the
    // lock and before ReleaseAll returns.
    m_manager.ReleaseAll();
    EXPECT_TRUE(dyingProbe->destroyed);
    EXPECT_EQ(dyingProbe->releases, 1);
    EXPECT_EQ(m_manager.FindAsset("b/dying.png"), nullptr);
    // Once each, whatever the number of names.
    EXPECT_EQ(first->Probe()->releases, 1);
    EXPECT_EQ(last->Probe()->releases, 1);
    EXPECT_EQ(m_manager.FindAsset("a/first"), first);
    EXPECT_EQ(m_manager.FindAsset("c/last.png"), last);
}

// Assets are registered as c, a, b but must be restored in the order of the cache's keys. The hook
// of "a.png" adds "d.png" in the middle of the walk; the list was taken beforehand, so the new
// asset is cached but not restored in this round.
TEST_F(AssetManagerTest, RestoreAllGoesInNameOrderAndLetsHooksUseTheCache)
{
    std::vector<std::string> order;
    std::vector<std::shared_ptr<TFakeAsset>> assets;
    auto added = TFakeAsset::Make();
    for (const char* name : {"c.png", "a.png", "b.png"}) {
        TFakeAsset::Setup setup;
        // The name is captured by value, since the hook runs after the loop has ended; the other
        // variables outlive the walk.
        setup.onRestore = [&, name] {
            order.push_back(name);
            if (std::string(name) == "a.png") {
                m_manager.RegisterAsset("d.png", added, false);
            }
        };
        assets.push_back(TFakeAsset::Make(setup));
        m_manager.RegisterAsset(name, assets.back(), true);
    }

    m_manager.RestoreAll();
    EXPECT_EQ(order, (std::vector<std::string>{"a.png", "b.png", "c.png"}));
    EXPECT_EQ(m_manager.FindAsset("d.png"), added);
    EXPECT_EQ(added->Probe()->restores, 0);
}

// Uses no fixture because a fixture's manager would already be the current one, and the inner
// manager would take its place. The asset outlives the manager: it has two names, "kept.png" and
// "kept", yet its device data is released once, by the manager's destructor, which also sets the
// global pointer back to null.
TEST(AssetManagerLifetime, TheManagerReleasesDeviceDataAndOutlivesNoAsset)
{
    auto asset = TFakeAsset::Make();
    {
        TAssetManager manager;
        EXPECT_EQ(GetAssetManager(), &manager);
        manager.RegisterAsset("kept.png", asset, true);
    }
    EXPECT_EQ(GetAssetManager(), nullptr);
    EXPECT_EQ(asset->Probe()->releases, 1);
}

} // namespace
} // namespace QL50
