/*
 * Drives the shared tracker through a frame at a time and checks the bytes it charges. The fixture
 * sets the capacity and starts a frame, each test records uses, and the frame's thrash and
 * resident totals show which uses were misses. The tracker is one object for the whole process, so
 * its state passes from test to test unless a frame with another capacity empties it.
 */
#include "core/renderer/texture_tracker.h"

#include "core/platform/settings.h"
#include "core/renderer/renderer_test_support.h"

namespace QL50 {
namespace {

class TextureTrackerTest : public ::testing::Test
{
protected:
    // Three textures of side 256 take 786432 bytes and fit in this capacity; a fourth makes
    // 1048576 and does not.
    void SetUp() override { StartFrame("1000000"); }
    void TearDown() override
    {
        SetSetting("virtualvram", "");
        // The setting alone changes nothing in the tracker; it is read when a frame begins.
        m_tracker.BeginFrame();
    }

    void StartFrame(const char* capacity)
    {
        SetSetting("virtualvram", capacity);
        m_tracker.BeginFrame();
    }

    static std::shared_ptr<FakeTexture> Texture(const char* name, int side)
    {
        auto texture = std::make_shared<FakeTexture>(name, side, side);
        texture->storage = TPoint(side, side);
        return texture;
    }

    TTextureTracker& m_tracker = TTextureTracker::Instance();
};

TEST_F(TextureTrackerTest, AResidentTextureCountsOnce)
{
    auto texture = Texture("a", 256);
    m_tracker.RecordUse(texture);
    m_tracker.RecordUse(texture);
    EXPECT_EQ(m_tracker.GetFrameThrash(), 262144u);
    EXPECT_EQ(m_tracker.GetResidentBytes(), 262144);
}

TEST_F(TextureTrackerTest, TheLeastRecentlyUsedTextureIsEvicted)
{
    auto a = Texture("a", 256), b = Texture("b", 256), c = Texture("c", 256), d = Texture("d", 256);
    for (auto& texture : {a, b, c, d})
        m_tracker.RecordUse(texture);
    // The fourth pushed the total past the capacity and evicted a.
    EXPECT_EQ(m_tracker.GetResidentBytes(), 3 * 262144);
    // A miss again, the fifth load: 786432 + 262144 passes the capacity, so the tail of the list,
    // b, goes.
    m_tracker.RecordUse(a);
    EXPECT_EQ(m_tracker.GetFrameThrash(), 5u * 262144u);
    // a came back in place of b, the oldest; d is still resident.
    m_tracker.RecordUse(d);
    EXPECT_EQ(m_tracker.GetFrameThrash(), 5u * 262144u);
}

TEST_F(TextureTrackerTest, RegionsOfOnePageAreOneTexture)
{
    auto page = Texture("page", 256);
    auto first = Texture("first", 16);
    auto second = Texture("second", 16);
    first->page = page;
    second->page = page;
    // The page is the key and gives the size: 256 x 256 x 4 bytes, not the region's 16 x 16.
    m_tracker.RecordUse(first);
    m_tracker.RecordUse(second);
    EXPECT_EQ(m_tracker.GetFrameThrash(), 262144u);
}

TEST_F(TextureTrackerTest, AChangedCapacityEmptiesTheSimulation)
{
    auto texture = Texture("a", 64);
    m_tracker.RecordUse(texture);
    // The same capacity zeroes the frame's count but keeps the entries, so the next use is a hit.
    StartFrame("1000000");
    m_tracker.RecordUse(texture);
    EXPECT_EQ(m_tracker.GetFrameThrash(), 0u);

    StartFrame("2000000");
    m_tracker.RecordUse(texture);
    EXPECT_EQ(m_tracker.GetFrameThrash(), 16384u);
}

TEST_F(TextureTrackerTest, WithoutCapacityEveryUseIsThrash)
{
    StartFrame("");
    auto texture = Texture("a", 64);
    m_tracker.RecordUse(texture);
    m_tracker.RecordUse(texture);
    EXPECT_EQ(m_tracker.GetFrameThrash(), 2u * 16384u);
    EXPECT_EQ(m_tracker.GetResidentBytes(), 0);
}

TEST_F(TextureTrackerTest, TheTrackerKeepsNoTextureAlive)
{
    auto texture = Texture("a", 64);
    std::weak_ptr<TTexture> weak = texture;
    m_tracker.RecordUse(texture);
    // The tracker's entry stays behind with an expired reference, and the null use below returns
    // before it counts anything.
    texture.reset();
    EXPECT_TRUE(weak.expired());
    m_tracker.RecordUse(nullptr);
    EXPECT_EQ(m_tracker.GetFrameThrash(), 16384u);
}

} // namespace
} // namespace QL50
