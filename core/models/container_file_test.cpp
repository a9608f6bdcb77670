/*
 * Checks how model containers are chosen by file name, cached, loaded once and searched. Tests of
 * the factory call LoadContainerFile with names that have no file behind them, so those loads end
 * as failed. Tests of loading use a TFakeContainer whose reader is a lambda, and MakeHouse puts it
 * in the cache where the asset manager has to find it. Loads run through the loader, so a test
 * waits with WaitUntil, or holds the reader at a TGate, before it looks at the state. Reads() then
 * tells whether queueing, pausing or loading again ran the reader a second time.
 */
#include "core/models/container_file.h"

#include "core/assets/asset_manager.h"
#include "core/assets/loader.h"
#include "core/models/container_test_support.h"
#include "core/models/dae_file.h"
#include "core/models/k3d_file.h"
#include "core/platform/file_index.h"
#include "core/platform/log.h"
#include "core/platform/log_capture_for_tests.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace QL50 {
namespace {

namespace fs = std::filesystem;
using test::TFakeAnimation;
using test::TFakeCamera;
using test::TFakeContainer;
using test::TFakeMesh;
using test::TFakeModel;
using test::TGate;
using test::WaitUntil;

// Any state but kNotLoaded counts as over, so a wait on it ends for a failed load as well as for a
// loaded one.
bool IsOver(const std::shared_ptr<TAsset>& asset)
{
    return asset->GetLoadState() != TAsset::kNotLoaded;
}

class ContainerFileTest : public ::testing::Test
{
protected:
    // The factory goes in before each test body, since the manager resolves file and object names
    // through it. The file index is reached through free functions and not through m_manager, so
    // the destructor empties it; names registered by one test would otherwise show up in the next.
    ContainerFileTest() { InstallContainerFactory(m_manager); }
    ~ContainerFileTest() override { ClearFileIndex(); }

    // A container cached under the name, as the factory would leave it, whose
    // reader gives one roof mesh.
    std::shared_ptr<TFakeContainer> MakeHouse(const str& name, TGate* gate = nullptr)
    {
        auto house = std::make_shared<TFakeContainer>(
            name,
            [] {
                TFakeContainer::Contents contents;
                contents.meshes.push_back(std::make_shared<TFakeMesh>("roof"));
                return contents;
            },
            gate);
        m_manager.RegisterAsset(name, house, false);
        return house;
    }

    TAssetManager m_manager;
};

struct FactoryCase
{
    const char* name;
    const char* className; // null: no container
};

TEST_F(ContainerFileTest, TheNameChoosesTheContainerClass)
{
    // The extension may stand anywhere in the name and .k3d is looked for first, so x.k3d.dae
    // gives a K3D file although it ends in .dae. Case counts for .k3d but not for .dae: house.K3D
    // falls to the general load and gives nothing, while house.DAE is a COLLADA file.
    const FactoryCase cases[] = {
        {"models/house.k3d", "TK3dFile"}, {"scene.dae", "TDaeFile"},     {"a.k3d.bak", "TK3dFile"},
        {"x.dae.k3d", "TK3dFile"},        {"x.k3d.dae", "TK3dFile"},     {"models/house.K3D", nullptr},
        {"models/house.DAE", "TDaeFile"}, {"scene.Dae?lod", "TDaeFile"},
    };
    TLogCapture log;
    for (const FactoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<TContainerFile> container = LoadContainerFile(c.name, true);
        if (!c.className) {
            EXPECT_EQ(container, nullptr);
            continue;
        }
        ASSERT_NE(container, nullptr);
        EXPECT_STREQ(container->GetClassName(), c.className);
        EXPECT_STREQ(container->GetFileName().c_str(), c.name);
        // The cache key is the whole name as given, options after the question mark included.
        EXPECT_EQ(m_manager.FindAsset(c.name), container);
        EXPECT_TRUE(container->IsKindOf(TContainerFileImpl::GetClassId()));
        // IsClass answers true for a base class too, not just for the object's own class.
        EXPECT_TRUE(container->IsClass(TContainerFile::GetClassId()));
        EXPECT_TRUE(container->IsKindOf(TAsset::GetClassId()));
        // No reader yet: the file fails, and the container stays, empty.
        EXPECT_EQ(container->GetLoadState(), TAsset::kFailed);
        EXPECT_TRUE(container->GetMeshes().IsEmpty());
        EXPECT_EQ(container->FindObject("anything"), nullptr);
    }
    EXPECT_NE(log.Text().find("Failed to find assetName models/house.K3D with any standard extension"),
              std::string::npos);
    EXPECT_FALSE(TK3dFile("a.k3d").IsKindOf(TDaeFile::GetClassId()));
}

TEST_F(ContainerFileTest, BaseNamesDropOptionsObjectsAndTheModelExtensions)
{
    // The cut at the question mark or opening bracket comes before the extensions, which is why
    // a?b.k3d gives a. Then .dae is tried before .k3d, each once: x.k3d.dae loses both and gives
    // x, but x.dae.k3d does not end in .dae at the first step and keeps it.
    const std::pair<const char*, const char*> cases[] = {
        {"models/house.k3d", "models/house"},
        {"scene.dae", "scene"},
        {"x.k3d.dae", "x"},
        {"x.dae.k3d", "x.dae"},
        {"a?b.k3d", "a"},
        {"a<b>.k3d", "a"},
        {".k3d", ""},
        {"ab", "ab"},
        {"a.K3D", "a.K3D"},
        {"a.DAE", "a"},
    };
    for (auto [file, base] : cases) {
        EXPECT_STREQ(TK3dFile(file).MakeContainedAssetName().c_str(), base) << file;
        EXPECT_STREQ(TDaeFile(file).MakeContainedAssetName().c_str(), base) << file;
    }
}

TEST_F(ContainerFileTest, ObjectsAreCachedUnderTheirContainedNames)
{
    auto house = MakeHouse("models/house.k3d");
    house->LoadNow();
    std::shared_ptr<TMesh> roof = house->FindMesh("roof");
    ASSERT_NE(roof, nullptr);
    EXPECT_EQ(m_manager.FindAsset("models/house<roof>"), roof);
}

TEST_F(ContainerFileTest, ASecondLoadWhileHeldGivesTheFirstAndAfterReleaseANewOne)
{
    std::shared_ptr<TContainerFile> first = LoadContainerFile("a.k3d", true);
    ASSERT_EQ(first->GetLoadState(), TAsset::kFailed);
    // Queued again, the finished load would go back to "not loaded".
    EXPECT_EQ(LoadContainerFile("a.k3d", false), first);
    EXPECT_EQ(first->GetLoadState(), TAsset::kFailed);
    EXPECT_EQ(LoadContainerFile("a.k3d", true), first);

    // Only a weak pointer is kept, to show that the cache does not own the container: once first
    // is reset and the loader has let go, nothing holds it.
    std::weak_ptr<TContainerFile> gone = first;
    first.reset();
    // The loader lets go of a finished load on the main thread's next clear.
    EXPECT_TRUE(WaitUntil([&] {
        m_manager.ReleaseFinishedLoads();
        return gone.expired();
    }));
    EXPECT_EQ(m_manager.FindAsset("a.k3d"), nullptr);
    std::shared_ptr<TContainerFile> second = LoadContainerFile("a.k3d", false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(m_manager.FindAsset("a.k3d"), second);
    // The load was queued without waiting, so the test stays until it is over and does not end
    // with a load in progress.
    ASSERT_TRUE(WaitUntil([&] { return IsOver(second); }));
}

TEST_F(ContainerFileTest, FindsTakeTheFirstOfANameAndCamerasComeFirst)
{
    auto sharedName = std::make_shared<TFakeCamera>("shared");
    auto firstRoof = std::make_shared<TFakeMesh>("roof");
    auto hero = std::make_shared<TFakeModel>("hero");
    auto walk = std::make_shared<TFakeAnimation>("walk");
    // The reader captures the locals by reference and may run on another thread, so they have to
    // outlive the load. The finds below see to that, as they wait for it.
    auto house = std::make_shared<TFakeContainer>("house.k3d", [&] {
        TFakeContainer::Contents contents;
        contents.cameras = {sharedName};
        contents.meshes = {std::make_shared<TFakeMesh>("shared"), firstRoof,
                           std::make_shared<TFakeMesh>("roof")};
        contents.models = {std::make_shared<TFakeModel>("shared"), hero};
        contents.animations = {walk};
        return contents;
    });
    house->QueueLoad(false);

    EXPECT_EQ(house->FindMesh("roof"), firstRoof);
    EXPECT_EQ(house->FindObject("roof"), firstRoof);
    EXPECT_EQ(house->FindObject("shared"), sharedName);
    EXPECT_EQ(house->FindObject("hero"), hero);
    EXPECT_EQ(house->FindModel("hero"), hero);
    EXPECT_EQ(house->FindObject("walk"), walk);
    EXPECT_EQ(house->FindAnimation("walk"), walk);
    EXPECT_EQ(house->FindCamera("shared"), sharedName);
    EXPECT_EQ(house->FindCamera("roof"), nullptr);
    EXPECT_EQ(house->FindObject("Roof"), nullptr);
    EXPECT_EQ(house->FindObject("roo"), nullptr);
    // Duplicates stay in the list although a find reaches just the first: shared, roof and roof
    // make three.
    EXPECT_EQ(house->GetMeshes().Size(), 3u);
    EXPECT_EQ(house->Reads(), 1);
}

// The list operations never hand out a list that is still being filled.
TEST_F(ContainerFileTest, ListsOfAQueuedContainerWaitForItsLoad)
{
    TGate gate;
    auto house = MakeHouse("house.k3d", &gate);
    house->QueueLoad(false);
    // Past this point the reader stands at the gate inside ReadFile with nothing appended, so a
    // list handed out now would have size 0.
    ASSERT_TRUE(WaitUntil([&] { return house->Entered(); }));

    // The list never has 99 entries, so this value tells a call that still waits from one that
    // came back too early with 0.
    std::atomic<size_t> seen{99};
    std::thread user([&] { seen = house->GetMeshes().Size(); });
    host::os::SleepMs(30);
    EXPECT_EQ(seen.load(), 99u);
    gate.Open();
    user.join();
    EXPECT_EQ(seen.load(), 1u);
    EXPECT_EQ(house->GetLoadState(), TAsset::kLoaded);
}

TEST_F(ContainerFileTest, ObjectsComeThroughTheAssetManagerByFileAndName)
{
    // The index entry lets the manager get from the bare name house to house.k3d. Its zero bytes
    // do not matter, because the fake reader never opens a file.
    RegisterMemoryFile("house.k3d", "", 0);
    auto house = MakeHouse("house.k3d");

    // The closing bracket may be left off, and so may the extension; each spelling has to reach
    // the same object. An unknown or empty object name gives null.
    std::shared_ptr<TAsset> roof = m_manager.LoadAsset("house.k3d<roof", false, false);
    ASSERT_NE(roof, nullptr);
    EXPECT_EQ(roof, house->FindMesh("roof"));
    EXPECT_EQ(m_manager.LoadAsset("house<roof>", false, false), roof);
    EXPECT_EQ(m_manager.LoadAsset("house.k3d<roof>", false, false), roof);
    EXPECT_EQ(m_manager.LoadAsset("house.k3d<chimney", false, false), nullptr);
    EXPECT_EQ(m_manager.LoadAsset("house.k3d<", false, false), nullptr);
    EXPECT_EQ(m_manager.LoadAsset("house.k3d", false, false), house);
    EXPECT_EQ(house->Reads(), 1);
}

TEST_F(ContainerFileTest, ANewFileNameMakesARealContainerThroughTheAssetManager)
{
    RegisterMemoryFile("models/tree.dae", "", 0);
    // No extension is given: the manager finds models/tree.dae in the index and caches the
    // container under that full name. Zero bytes make no COLLADA document, so the container is
    // empty and leaf is not found in it.
    std::shared_ptr<TAsset> tree = m_manager.LoadAsset("models/tree", true, false);
    ASSERT_NE(tree, nullptr);
    EXPECT_STREQ(tree->GetClassName(), "TDaeFile");
    EXPECT_EQ(m_manager.FindAsset("models/tree.dae"), tree);
    EXPECT_EQ(m_manager.LoadAsset("models/tree<leaf", false, false), nullptr);
}

// Queueing resets the load state, so a second queueing after the first load
// would read the file again and list every object twice.
TEST_F(ContainerFileTest, AContainerQueuedTwiceIsReadOnce)
{
    auto house = MakeHouse("house.k3d");
    house->QueueLoad(false);
    ASSERT_TRUE(WaitUntil([&] { return IsOver(house); }));
    house->QueueLoad(false);
    ASSERT_TRUE(WaitUntil([&] { return IsOver(house); }));
    house->LoadNow();

    EXPECT_EQ(house->GetLoadState(), TAsset::kLoaded);
    EXPECT_EQ(house->Reads(), 1);
    EXPECT_EQ(house->GetMeshes().Size(), 1u);
}

// A device loss pauses loading: the load in progress goes back into the
// queue and runs again on resume.
TEST_F(ContainerFileTest, AContainerRequeuedWhileLoadingIsPausedIsReadOnce)
{
    TGate gate;
    auto house = MakeHouse("house.k3d", &gate);
    house->QueueLoad(false);
    ASSERT_TRUE(WaitUntil([&] { return house->Entered(); }));

    TLoader& loader = m_manager.GetLoader();
    std::atomic<bool> paused{false};
    TGate resume;
    // The pause runs on a thread of its own so that this one stays free to open the reader's gate
    // meanwhile. The resume gate then keeps loading paused until the state has been looked at.
    std::thread renderThread([&] {
        loader.PauseLoading();
        paused = true;
        resume.Pass();
        loader.ResumeLoading();
    });
    ASSERT_TRUE(WaitUntil([&] { return loader.IsPaused(); }));
    gate.Open();
    ASSERT_TRUE(WaitUntil([&] { return paused.load(); }));
    // The reader has finished by now, but the pause has put the load state back. The result
    // survives in the container, which answers with it when the load runs again.
    EXPECT_EQ(house->GetLoadState(), TAsset::kNotLoaded);
    resume.Open();
    renderThread.join();

    ASSERT_TRUE(WaitUntil([&] { return IsOver(house); }));
    EXPECT_EQ(house->GetLoadState(), TAsset::kLoaded);
    EXPECT_EQ(house->Reads(), 1);
    EXPECT_EQ(house->GetMeshes().Size(), 1u);
}

TEST_F(ContainerFileTest, AFailedReadStaysFailedAndIsNotRetried)
{
    auto broken = std::make_shared<TFakeContainer>("broken.k3d", [] {
        TFakeContainer::Contents contents;
        contents.result = false;
        return contents;
    });
    broken->LoadNow();
    EXPECT_EQ(broken->GetLoadState(), TAsset::kFailed);
    broken->LoadNow();
    EXPECT_EQ(broken->GetLoadState(), TAsset::kFailed);
    EXPECT_EQ(broken->Reads(), 1);
    EXPECT_EQ(broken->FindObject("x"), nullptr);
}

// Objects are whole when made: a load asked of them later leaves them loaded.
TEST_F(ContainerFileTest, SceneObjectsAreLoadedFromBirth)
{
    auto roof = std::make_shared<TFakeMesh>("roof");
    EXPECT_EQ(roof->GetLoadState(), TAsset::kLoaded);
    roof->LoadNow();
    EXPECT_EQ(roof->GetLoadState(), TAsset::kLoaded);
    EXPECT_TRUE(roof->IsKindOf(TMesh::GetClassId()));
    EXPECT_TRUE(roof->IsKindOf(TAsset::GetClassId()));
    EXPECT_FALSE(roof->IsKindOf(TCamera::GetClassId()));
    EXPECT_STREQ(TFakeCamera("c").GetClassName(), "TCamera");
    EXPECT_STREQ(TFakeModel("m").GetClassName(), "TModel");
}

} // namespace
} // namespace QL50
