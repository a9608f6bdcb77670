/*
 * Drives the asset loader end to end: a Lua list script is written into the test's files, run
 * through Setup and Start, and judged by what was created. The fixture's factories record every
 * asset name the manager asks them to make, and a recording atlas builder notes the calls made for
 * atlas groups. Because an asset still held by a loader comes from the manager's cache, a factory
 * call stands for a new asset and not for a request. Tests that run several loaders therefore
 * depend on which of them are still alive.
 */
#include "core/script/asset_loader.h"

#include "core/assets/asset_manager.h"
#include "core/assets/asset_test_support.h"
#include "core/renderer/texture_atlas.h"
#include "core/script/script_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace QL50 {
namespace {

using Names = std::vector<std::string>;

// An atlas that records what the loader asks of it.
struct AtlasRecord
{
    std::string name;
    Names images;
    int builds = 0;
    // Starts as true so that a false seen by a test can only come from a build call that did not
    // ask to wait.
    bool waited = true;
};

class AssetLoaderTest : public ScriptTestBase
{
protected:
    void SetUp() override
    {
        ScriptTestBase::SetUp();
        // Kept from before a test installs its own builder, since the builder is shared by the
        // whole run.
        m_savedBuilder = GetAtlasBuilder();
        m_manager = std::make_unique<TAssetManager>();
        for (TAssetKind kind : {TAssetKind::kTexture, TAssetKind::kAnimatedTexture, TAssetKind::kSound}) {
            m_manager->SetFactory(kind, [this](const str& ownName) {
                // The name arrives with its options, so expectations read like
                // "images/other.png?slow".
                m_made.push_back(ownName.c_str());
                return test::TFakeAsset::Make();
            });
        }
        for (const char* name :
             {"images/menu/back.png", "images/menu/sub/deep.png", "images/menu/anim.xml",
              "images/menu/anim_001.png", "images/menu/anim_002.png", "images/hud/bar.png",
              "images/other.png", "sounds/click.ogg", "ui/buttons/ok.png", "ui/buttons/cancel.png",
              "ui/anim/spin.xml", "ui/anim/spin_01.png", "ui/icons/star.png"}) {
            AddFile(name, "content");
        }
    }

    void TearDown() override
    {
        // The recording builder's functions capture this fixture, so they must be replaced before
        // it is destroyed.
        SetAtlasBuilder(m_savedBuilder);
        m_manager.reset();
        ScriptTestBase::TearDown();
    }

    void InstallAtlasBuilder()
    {
        TAtlasBuilder builder;
        builder.create = [this](const str& name) {
            auto atlas = test::TFakeAsset::Make();
            // Pushed together with the asset pointer below: the two vectors share one index, and
            // Find depends on that.
            m_atlases.push_back({name.c_str(), {}, 0, true});
            m_atlasAssets.push_back(atlas.get());
            return atlas;
        };
        builder.addImage = [this](const std::shared_ptr<TAsset>& atlas, const str& image) {
            Find(atlas).images.push_back(image.c_str());
        };
        builder.build = [this](const std::shared_ptr<TAsset>& atlas, bool wait) {
            ++Find(atlas).builds;
            Find(atlas).waited = wait;
        };
        SetAtlasBuilder(builder);
    }

    AtlasRecord& Find(const std::shared_ptr<TAsset>& atlas)
    {
        // The atlas must have come from this builder's create function, because a miss would give
        // an index one past the last record.
        const auto at = std::find(m_atlasAssets.begin(), m_atlasAssets.end(), atlas.get());
        return m_atlases[size_t(at - m_atlasAssets.begin())];
    }

    // Runs a list script through a loader and starts it. Each script has a
    // name of its own: compiled scripts are cached by name.
    str Run(TAssetLoader& loader, const std::string& script, const char* table)
    {
        // The counter is raised first, so a test's first list is lists/test1.lua. The name is
        // returned so that a test can run the same list through another loader.
        const std::string name = "lists/test" + std::to_string(++m_lists) + ".lua";
        AddFile(name, script);
        loader.Setup(name.c_str(), table);
        loader.Start();
        return name.c_str();
    }

    Names Made()
    {
        // Sorts a copy, so expectations don't depend on loading order while m_made keeps the order
        // of the calls.
        Names made = m_made;
        std::sort(made.begin(), made.end());
        return made;
    }

    std::unique_ptr<TAssetManager> m_manager;
    Names m_made;
    std::vector<AtlasRecord> m_atlases;
    // Raw pointers used only for comparison; they keep no atlas alive, so the loader under test
    // must do that.
    std::vector<TAsset*> m_atlasAssets;
    int m_lists = 0;
    TAtlasBuilder m_savedBuilder;
};

TEST_F(AssetLoaderTest, MasksExclusionsAndFlagsQueueTheNamedAssets)
{
    TAssetLoader loader;
    const str list = Run(loader, R"(
        SetFlags("images/", "slow")
        SetFlags("images/hud/", "keep")
        SetFlags("Images/Menu/", "alpha")
        menu = {
            "images/*",
            { "-images/hud/*" },
            "sounds/",
            "sounds/",
        })",
                         "menu");
    // Of the seven files below images/, the two frames and the excluded hud/bar.png drop out,
    // which leaves four; the sound, listed twice, counts once and makes five. The bar goes
    // although SetFlags gave it options, and "Images/Menu/" matches in spite of its capitals.
    EXPECT_EQ(Made(), (Names{
                          "images/menu/anim.xml?alpha,slow", // its frames are left to it
                          "images/menu/back.png?alpha,slow",
                          "images/menu/sub/deep.png?alpha,slow",
                          "images/other.png?slow", // a sibling's mask does not hide the folder's
                          "sounds/click.ogg",
                      }));
    EXPECT_EQ(loader.GetCreatedAssets().size(), 5u);

    // What the loader made lives as long as it does.
    std::weak_ptr<TAsset> made = loader.GetCreatedAssets().front();
    // On the heap so that it can be destroyed while the first loader still holds the same assets.
    TAssetLoader* owner = new TAssetLoader();
    owner->Setup(list, "menu");
    owner->Start();
    EXPECT_EQ(m_made.size(), 5u); // the cache gave the same assets
    delete owner;
    EXPECT_FALSE(made.expired());
}

TEST_F(AssetLoaderTest, PlainAddsStayInTheirFolderAndTreesGoDown)
{
    // AddTree collects three names here: anim.xml, back.png and sub/deep.png. Exclude takes away
    // only the two directly in the folder, while ExcludeTree takes all three.
    const struct
    {
        const char* script;
        Names expected;
    } cases[] = {
        {"Add('images/menu/')", {"images/menu/anim.xml", "images/menu/back.png"}},
        {"AddTree('images/menu/') Exclude('images/menu/')", {"images/menu/sub/deep.png"}},
        {"AddTree('images/menu/') ExcludeTree('images/menu/')", {}},
        {"Add('nothing/here/')", {}},
    };
    for (const auto& c : cases) {
        m_made.clear();
        TAssetLoader loader;
        // With an empty table name there is no table to load, so the calls at the script's top
        // level do all the collecting.
        Run(loader, c.script, "");
        EXPECT_EQ(Made(), c.expected) << c.script;
    }
}

TEST_F(AssetLoaderTest, AtlasGroupsBecomeAtlasesBuiltInTheBackground)
{
    InstallAtlasBuilder();
    TAssetLoader loader;
    Run(loader, R"(
        SetFlags("ui/", "alpha")
        screen = {
            "ui/icons/",
            AsAtlas { name = "buttons", "ui/buttons/" },
            AsAtlas { "ui/anim/" },
        })",
        "screen");
    ASSERT_EQ(m_atlases.size(), 2u);
    EXPECT_EQ(m_atlases[0].name, "buttons");
    // Not sorted by the test, so the order counts too: cancel.png comes first although SetUp adds
    // ok.png before it.
    EXPECT_EQ(m_atlases[0].images, (Names{"ui/buttons/cancel.png?alpha", "ui/buttons/ok.png?alpha"}));
    EXPECT_EQ(m_atlases[0].builds, 1);
    EXPECT_FALSE(m_atlases[0].waited);
    EXPECT_EQ(m_atlases[1].name, ""); // the atlas names itself
    EXPECT_EQ(m_atlases[1].images, (Names{"ui/anim/spin.xml?alpha"}));
    EXPECT_EQ(loader.GetAtlases().size(), 2u);
    // Images of an atlas are not also made one by one.
    EXPECT_EQ(Made(), (Names{"ui/icons/star.png?alpha"}));
}

TEST_F(AssetLoaderTest, NestedAndUnclosedGroupsMakeOneAtlasWithTheFirstName)
{
    InstallAtlasBuilder();
    TAssetLoader nested;
    Run(nested, R"(
        _StartAtlas("first")
        _StartAtlas("second")
        Add("ui/buttons/")
        _EndAtlas()
        Add("ui/icons/")
        _EndAtlas())",
        "");
    ASSERT_EQ(m_atlases.size(), 1u);
    EXPECT_EQ(m_atlases[0].name, "first");
    // The inner _EndAtlas closes only its own level, so star.png still joins the two button images
    // in the open group.
    EXPECT_EQ(m_atlases[0].images.size(), 3u);

    TAssetLoader unclosed;
    Run(unclosed, "_StartAtlas('open') Add('ui/icons/')", "");
    // The count goes from one to two because the records of the first loader's atlas are still
    // there; the new one is at index 1.
    ASSERT_EQ(m_atlases.size(), 2u);
    EXPECT_EQ(m_atlases[1].name, "open");
    EXPECT_EQ(m_atlases[1].images, (Names{"ui/icons/star.png"}));
}

TEST_F(AssetLoaderTest, AtlasGroupsMakeTheRenderersTextureAtlases)
{
    TAssetLoader loader;
    Run(loader, "list = { AsAtlas { name = 'buttons', 'ui/buttons/' } }", "list");
    ASSERT_EQ(loader.GetAtlases().size(), 1u);
    EXPECT_TRUE(loader.GetAtlases()[0]->IsKindOf(TTextureAtlas::GetClassId()));
    // The recording builder is not installed here, so the default one has to register the atlas
    // with the manager under the group's name.
    EXPECT_EQ(m_manager->FindAsset("buttons"), loader.GetAtlases()[0]);
    EXPECT_TRUE(m_made.empty());
}

TEST_F(AssetLoaderTest, WithoutAnAtlasBuilderTheImagesLoadOneByOne)
{
    // A default-constructed builder has an empty create function, which is the case that sends a
    // group's images back to single loading.
    SetAtlasBuilder(TAtlasBuilder());
    TAssetLoader loader;
    Run(loader, "list = { AsAtlas { name = 'buttons', 'ui/buttons/' } }", "list");
    EXPECT_EQ(Made(), (Names{"ui/buttons/cancel.png", "ui/buttons/ok.png"}));
    EXPECT_TRUE(Logged("no atlas can be made for buttons"));
}

TEST_F(AssetLoaderTest, ListScriptErrorsAreLoggedEvenWhenTheScriptReplacesTheErrorHandler)
{
    TAssetLoader loader;
    Run(loader, R"(
        _ALERT = 5
        list = { "sounds/", true, "images/other" })",
        "list");
    EXPECT_TRUE(Logged("Lua error:"));
    // Lua gives this message when the error handler itself fails, as calling the number 5 would;
    // its absence shows that the script's _ALERT was not used as the handler.
    EXPECT_FALSE(Logged("error in error handling"));
    EXPECT_EQ(Made(), (Names{"sounds/click.ogg"})); // what came before the bad element

    m_made.clear();
    TAssetLoader broken;
    Run(broken, "list = { 'sounds/' ", "list"); // does not compile
    Run(broken, "other = 1", "list");           // names no table
    EXPECT_TRUE(m_made.empty());
    // The first loader still holds click.ogg, so a cached hit would leave m_made empty; this check
    // would notice it.
    EXPECT_TRUE(broken.GetCreatedAssets().empty());
}

TEST_F(AssetLoaderTest, NamesThatFindNoFileAreLoggedAndSkipped)
{
    struct MissingLoader : TAssetLoader
    {
        str GetNextFile(const str& mask, const str& previous, bool) override
        {
            // Hands back the mask itself as the one name found, then ends the walk with an empty
            // name. The loader thus collects gone/ghost.png, which was never added as a file.
            return previous.IsEmpty() ? mask : str();
        }
    };
    MissingLoader loader;
    Run(loader, "list = { 'gone/ghost.png' }", "list");
    EXPECT_TRUE(Logged("TAssetLoader Failed to load gone/ghost.png"));
    EXPECT_TRUE(loader.GetCreatedAssets().empty());
}

} // namespace
} // namespace QL50
