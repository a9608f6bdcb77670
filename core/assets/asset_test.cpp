/*
 * Checks the functions that take apart and rebuild the option lists in asset names, the class
 * identity queries, and how an asset's load state changes when it is loaded or queued. The name
 * tests need no manager. The loading tests create one first, except the last, which depends on
 * there being none. Where timing matters, a gate holds the loader at a known job while the test
 * looks at the state.
 */
#include "core/assets/asset.h"

#include "core/assets/asset_manager.h"
#include "core/assets/asset_test_support.h"

#include <gtest/gtest.h>

namespace QL50 {
namespace {

using test::TFakeAsset;
using test::TGate;
using test::WaitUntil;

struct NameCase
{
    const char* name;
    const char* expected;
};

class CanonicalNameTest : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(CanonicalNameTest, ListsEachOptionOnceInOrder)
{
    EXPECT_STREQ(NormalizeAssetName(GetParam().name, "").c_str(), GetParam().expected);
}

// Options come out sorted, without repeats, after a single "?". Later question marks separate
// options just as commas do, so "a.png?alpha?slow,alpha" gives "a.png?alpha,slow". Empty options
// vanish, and with none left the "?" goes too. An option with a value, such as "mask=b.png", stays
// whole.
INSTANTIATE_TEST_SUITE_P(Names, CanonicalNameTest,
                         ::testing::Values(NameCase{"a.png?slow,alpha", "a.png?alpha,slow"},
                                           NameCase{"a.png?alpha,slow", "a.png?alpha,slow"},
                                           NameCase{"a.png?alpha?slow,alpha", "a.png?alpha,slow"},
                                           NameCase{"a.png?", "a.png"}, NameCase{"a.png", "a.png"},
                                           NameCase{"a.png?alpha,,slow,", "a.png?alpha,slow"},
                                           NameCase{"a.png??", "a.png"},
                                           NameCase{"dir/a?mask=b.png,slow", "dir/a?mask=b.png,slow"},
                                           NameCase{"", ""}));

// One options list is applied to the name in two ways: removed is the name with those options
// taken out, merged is the name with them added.
struct EditCase
{
    const char* name;
    const char* options;
    const char* removed;
    const char* merged;
};

class OptionEditTest : public ::testing::TestWithParam<EditCase>
{
};

TEST_P(OptionEditTest, RemovesAndMergesOptionLists)
{
    const EditCase& c = GetParam();
    EXPECT_STREQ(NormalizeAssetName(c.name, c.options).c_str(), c.removed);
    EXPECT_STREQ(MergeAssetOptions(c.name, c.options).c_str(), c.merged);
}

// Removing an option the name lacks changes nothing, and merging one it already has adds no second
// copy. Taking out both options of "a.png?alpha,slow" leaves "a.png" with no "?". An empty list
// leaves the name as it was either way.
INSTANTIATE_TEST_SUITE_P(
    Lists, OptionEditTest,
    ::testing::Values(EditCase{"a.png?alpha,slow", "slow", "a.png?alpha", "a.png?alpha,slow"},
                      EditCase{"a.png?alpha,slow", "alpha,slow", "a.png", "a.png?alpha,slow"},
                      EditCase{"a.png?slow", "mipmap", "a.png?slow", "a.png?mipmap,slow"},
                      EditCase{"a.png", "slow,alpha", "a.png", "a.png?alpha,slow"},
                      EditCase{"a.png?slow", "", "a.png?slow", "a.png?slow"}));

TEST(AssetNames, BaseNameStopsAtTheFirstQuestionMark)
{
    EXPECT_STREQ(GetAssetBaseName("images/a.png?slow?alpha").c_str(), "images/a.png");
    EXPECT_STREQ(GetAssetBaseName("images/a.png").c_str(), "images/a.png");
    EXPECT_STREQ(GetAssetBaseName("?slow").c_str(), "");
}

// ParseAssetOptions must not clear the set it is given: "mipmap" is there beforehand and has to
// survive next to the two parsed options. The joined text follows the order of the set and brings
// its own "?", so an empty set must give an empty string.
TEST(AssetNames, ParsingAddsToTheOptionsAlreadyThere)
{
    std::set<str> options{"mipmap"};
    ParseAssetOptions("a.png?slow?alpha", options);
    EXPECT_EQ(options, (std::set<str>{"alpha", "mipmap", "slow"}));
    EXPECT_STREQ(JoinAssetOptions(options).c_str(), "?alpha,mipmap,slow");
    EXPECT_STREQ(JoinAssetOptions({}).c_str(), "");
}

// A two-level family, as the texture kinds will be.
class TFakeTexture : public TAsset
{
public:
    // The address of the class's own static function serves as its identity, so no table of
    // numbers has to be kept. Each kind must define its own version, or it would answer with the
    // identity of its base.
    static TClassId GetClassId() { return reinterpret_cast<TClassId>(&TFakeTexture::GetClassId); }
    const char* GetClassName() const override { return "TFakeTexture"; }
    bool IsKindOf(TClassId id) const override { return id == GetClassId() || TAsset::IsKindOf(id); }
};

class TFakeSurfaceTexture : public TFakeTexture
{
public:
    static TClassId GetClassId() { return reinterpret_cast<TClassId>(&TFakeSurfaceTexture::GetClassId); }
    const char* GetClassName() const override { return "TFakeSurfaceTexture"; }
    // Each level tests its own identity and passes the rest to its direct base, so the query
    // climbs from the surface texture through TFakeTexture to TAsset.
    bool IsKindOf(TClassId id) const override { return id == GetClassId() || TFakeTexture::IsKindOf(id); }
};

// The relation runs one way: the derived kind accepts the identities of its bases, but a plain
// TAsset refuses that of TFakeTexture, and an unrelated kind is refused as well.
TEST(AssetTypeQueries, ADerivedKindAcceptsItsOwnAndItsBasesIdentities)
{
    const TFakeSurfaceTexture surface;
    for (TClassId id :
         {TFakeSurfaceTexture::GetClassId(), TFakeTexture::GetClassId(), TAsset::GetClassId()}) {
        EXPECT_TRUE(surface.IsKindOf(id));
        EXPECT_TRUE(surface.IsClass(id));
    }
    EXPECT_FALSE(surface.IsKindOf(TFakeAsset::GetClassId()));
    EXPECT_STREQ(surface.GetClassName(), "TFakeSurfaceTexture");

    const TAsset base;
    EXPECT_TRUE(base.IsKindOf(TAsset::GetClassId()));
    EXPECT_FALSE(base.IsKindOf(TFakeTexture::GetClassId()));
    EXPECT_STREQ(base.GetClassName(), "TAsset");
}

TEST(AssetLoading, TheBaseKindHasNothingToLoadAndFails)
{
    TAssetManager manager;
    auto asset = std::make_shared<TAsset>();
    asset->LoadNow();
    EXPECT_EQ(asset->GetLoadState(), TAsset::kFailed);
}

// Queueing must put a loaded asset back to kNotLoaded at once, not when the loader gets to it.
TEST(AssetLoading, QueueingALoadedAssetLoadsItAgain)
{
    TAssetManager manager;
    auto asset = TFakeAsset::Make();
    asset->LoadNow();
    ASSERT_EQ(asset->GetLoadState(), TAsset::kLoaded);

    // A job in front of it keeps the reload pending while the test looks.
    TGate gate;
    TFakeAsset::Setup held;
    held.gate = &gate;
    auto busy = TFakeAsset::Make(held);
    busy->QueueLoad(false);
    // Waiting for entered to reach 1 shows that the loader is inside the busy job and held at the
    // gate, not merely that the job is queued. Otherwise the state checked below could depend on
    // timing.
    ASSERT_TRUE(WaitUntil([&] { return busy->Probe()->entered == 1; }));

    asset->QueueLoad(false);
    EXPECT_EQ(asset->GetLoadState(), TAsset::kNotLoaded);
    gate.Open();
    ASSERT_TRUE(WaitUntil([&] { return asset->GetLoadState() == TAsset::kLoaded; }));
    // One load came from LoadNow and one from the queue, so the second was really done again.
    EXPECT_EQ(asset->Probe()->loads, 2);
}

TEST(AssetLoading, AnAssetNotOwnedBySharedPointersIsNotQueued)
{
    TAssetManager manager;
    // An object on the stack has no shared owner, while the loader takes its assets by shared
    // pointer, so there is no reference that could be handed over.
    TAsset loose;
    // Were it queued, the wait would end with the base kind's failed load.
    loose.LoadNow();
    EXPECT_EQ(loose.GetLoadState(), TAsset::kNotLoaded);
}

TEST(AssetLoading, WithoutAManagerNothingIsQueued)
{
    auto asset = TFakeAsset::Make();
    // Asks to wait, so the call must also return when there is no loader to wait for. The asset
    // stays kNotLoaded rather than kFailed, because no load was ever tried.
    asset->QueueLoad(true);
    EXPECT_EQ(asset->GetLoadState(), TAsset::kNotLoaded);
    EXPECT_EQ(asset->Probe()->entered, 0);
}

} // namespace
} // namespace QL50
