// The stars of a hint: staggered flights that meet on a circle round the
// hinted item, an orbit, and the shared picture.
#include "game/effects/star_hint.h"

#include "game/effects/effects_installer.h"
#include "game/effects/effects_test_support.h"

#include "game/core/session_hooks.h"

#include "core/renderer/texture.h"
#include "core/script/texture_drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TVec2;

// What the stars draw: each texture draw's texture and parameters.
struct RecordedDrawing : QL50::TTextureDrawing
{
    // The texture is kept by address only and the parameters by copy, so a test can compare both
    // after the frame. Returning true reports the draw as done, though no pixel is written.
    bool Draw(QL50::TTexture& texture, const QL50::TDrawParams& params) override
    {
        draws.emplace_back(&texture, params);
        return true;
    }
    std::shared_ptr<QL50::TTexture> CreateRenderTarget(int, int) override { return nullptr; }
    bool ReadAlpha(QL50::TTexture&, int, int, uint8_t*) override { return false; }

    std::vector<std::pair<QL50::TTexture*, QL50::TDrawParams>> draws;
};

// Puts a recording drawing in place of the installed one and provides the star picture, so that
// tests can read what the stars would draw.
class StarHintTest : public test::EffectsTest
{
protected:
    // The base fixture comes first, then the picture, so that the first star made in a test finds
    // it. The drawing installed before is remembered for TearDown.
    void SetUp() override
    {
        test::EffectsTest::SetUp();
        ProvideStarPicture();
        m_before = QL50::GetTextureDrawing();
        QL50::SetTextureDrawing(&m_drawing);
    }

    // The recorder is a member of the fixture, so the former drawing goes back before the fixture
    // ends and the installed pointer never outlives it.
    void TearDown() override
    {
        QL50::SetTextureDrawing(m_before);
        test::EffectsTest::TearDown();
    }

    // The texture draws of one frame of the list's drawing.
    std::vector<std::pair<QL50::TTexture*, QL50::TDrawParams>> DrawnStars(EffectList& list)
    {
        // Without this the draws of earlier calls would pile up, and the tests that expect exactly
        // one or two draws would fail.
        m_drawing.draws.clear();
        Drawn([&] { list.Draw(); });
        return m_drawing.draws;
    }

    // Every star of a test starts from the same generator, whatever was made before.
    void Reseed() { m_frame->platform->GetData()->random.Seed(20261213u); }

    RecordedDrawing m_drawing;
    QL50::TTextureDrawing* m_before = nullptr;
};

TEST_F(StarHintTest, StarsOfEveryIndexReachTheirCircleTogether)
{
    // The first index waits 50 ms and the last 600 ms, so a wrong balance between wait and flight
    // time would show as different arrival times.
    for (uint32_t index : {1u, 6u, 12u}) {
        SCOPED_TRACE(index);
        StarHint star("", index, 40.0f, TVec2(700, 300));
        EffectList list;
        // The star lives on the stack, so the list gets a pointer whose deleter does nothing. The
        // list is declared after the star and is therefore gone before it.
        list.AddEffect(std::shared_ptr<StarHint>(&star, [](StarHint*) {}));
        unsigned elapsed = 0;
        // The time limit makes a star that never reaches its orbit fail the checks below instead
        // of looping for ever.
        while (!star.IsOrbiting() && elapsed < 5000) {
            Frame();
            elapsed += kFrameMs;
            list.Update();
        }
        // With 16 ms frames the arrival may fall on 2000, 2016 or 2032 ms: the wait and the flight
        // can each end up to a frame late, and the next phase runs from the following frame.
        EXPECT_GE(elapsed, 2000u);
        EXPECT_LE(elapsed, 2000u + 2 * kFrameMs) << "up to a frame per hand-over";
        EXPECT_NEAR(star.GetPosition().x, star.GetCirclePoint().x, 1.0f);
        EXPECT_NEAR(star.GetPosition().y, star.GetCirclePoint().y, 1.0f);
    }
}

// Index 4 waits 4 x 50 = 200 ms. The last frame checked as waiting is the one at 192 ms; the orbit
// is due to end near 2000 + 2500 = 4500 ms.
TEST_F(StarHintTest, AStarWaitsUnseenFadesInOrbitsFadesOutAndEndsAfterFiveSeconds)
{
    auto star = std::make_shared<StarHint>("", 4, 40.0f, TVec2(300, 300));
    EffectList list;
    list.AddEffectFront(star);
    auto opacity = [&] { return star->GetOpacity(); };
    unsigned elapsed = 0;
    float mostOpaque = 0.0f;
    bool orbitEnded = false;
    while (!list.IsEmpty() && elapsed < 8000) {
        Frame();
        elapsed += kFrameMs;
        list.Update();
        if (elapsed < 200) {
            EXPECT_EQ(opacity(), 0.0f) << "waiting at " << elapsed;
        }
        mostOpaque = std::max(mostOpaque, opacity());
        // The flag keeps this to the first frame after the orbit, so the time and the opacity are
        // those of the hand-over and not of the later rest.
        if (!orbitEnded && !star->IsFlying()) {
            orbitEnded = true;
            EXPECT_NEAR(elapsed, 4500.0, 3.0 * kFrameMs);
            EXPECT_LT(opacity(), 0.05f);
        }
    }
    EXPECT_TRUE(orbitEnded);
    // Exact equality is meant: the fade in has to reach full opacity, not merely come near it.
    EXPECT_EQ(mostOpaque, 1.0f);
    EXPECT_NEAR(elapsed, 5000.0, kFrameMs);
    // The test's own pointer keeps the star readable after the list has dropped it.
    EXPECT_EQ(star->GetPosition().x, StarHint::kRestPoint.x) << "at rest once ended";
    EXPECT_EQ(star->GetPosition().y, StarHint::kRestPoint.y);
}

// Where a star stands and how opaque it is, frame by frame, as the stars have
// always moved: the values at the sampled times of 16 ms frames, and over
// every frame of a run whose every tenth frame is slow (45 ms, counted as 30),
// a digest of position and opacity to a thousandth. At each sampled time the
// star draws the shared picture there, unturned and unscaled, as opaque as
// it stands, and nothing while it is unseen.
TEST_F(StarHintTest, AStarMovesFadesAndDrawsFrameByFrameAsItAlwaysHas)
{
    // The inputs of one run and the digest expected from its uneven frames. The digest belongs to
    // the seed in Reseed and to the order of the mixing below, so a change to either changes it.
    struct Star
    {
        uint32_t index;
        float radius;
        TVec2 centre, origin;
        uint64_t digest;
    } const stars[] = {
        // Near side, spiralling; far side with the default radius; from a
        // button right of the middle.
        {4, 40.0f, TVec2(300, 300), StarHint::kRestPoint, 17541929464860793424ull},
        {7, 0.0f, TVec2(700, 250), StarHint::kRestPoint, 17239112143396531205ull},
        {12, 40.0f, TVec2(300, 400), TVec2(972, 720), 7037435860398894319ull},
    };
    // The opacities follow from the phases. Star 4 takes off at 208 ms and flies 1800 ms, so at
    // 256 ms it is 48 / 180 = 0.267 opaque. Its orbit starts at 2016 ms; at 4208 ms 308 ms of it
    // remain, and 308 / 750 = 0.411. At 4608 ms it stands at x = 300 + 40 x 1.05^6 = 353.604, the
    // end of its spiral.
    struct Sample
    {
        uint32_t index;
        unsigned ms;
        float x, y, opacity;
        bool flying;
    } const samples[] = {
        {4, 48, 0.0f, 0.0f, 0.0f, true},
        {4, 208, 62.0000076f, 694.000061f, 0.0f, true},
        {4, 256, 62.0000038f, 694.000061f, 0.266666681f, true},
        {4, 800, 62.2855988f, 639.889771f, 1.0f, true},
        {4, 1600, 177.117233f, 456.364258f, 1.0f, true},
        {4, 2048, 330.417664f, 275.776642f, 1.0f, true},
        {4, 2400, 272.257141f, 273.101837f, 1.0f, true},
        {4, 3600, 288.653839f, 263.040192f, 1.0f, true},
        {4, 4208, 303.740051f, 345.659058f, 0.410666645f, true},
        {4, 4496, 351.797638f, 304.908783f, 0.0266667008f, true},
        {4, 4608, 353.603821f, 300.0f, 0.0f, false},
        {7, 256, 0.0f, 0.0f, 0.0f, true},
        {7, 400, 62.0000038f, 694.000061f, 0.290909082f, true},
        {7, 1200, 387.722412f, 573.295471f, 1.0f, true},
        {7, 1856, 604.422729f, 329.696106f, 1.0f, true},
        {7, 3008, 741.013611f, 222.712326f, 1.0f, true},
        {7, 4000, 729.399353f, 288.901917f, 0.687999904f, true},
        {7, 4400, 726.407715f, 208.106506f, 0.154666662f, true},
        {7, 4800, 699.999939f, 200.0f, 0.0f, false},
        {12, 400, 0.0f, 0.0f, 0.0f, true},
        {12, 800, 972.0f, 720.0f, 1.0f, true},
        {12, 1600, 535.007996f, 593.27948f, 1.0f, true},
        {12, 2048, 305.769226f, 438.454132f, 1.0f, true},
        {12, 2400, 337.165924f, 389.423065f, 1.0f, true},
        {12, 3600, 337.681213f, 408.653839f, 1.0f, true},
        {12, 4496, 269.850098f, 442.403717f, 0.0266667008f, true},
        {12, 4608, 273.198151f, 446.422302f, 0.0f, false},
    };
    for (const Star& s : stars) {
        SCOPED_TRACE(s.index);
        // The star draws its own seed when it is made, so the platform's generator has to be reset
        // before the star is built, not after.
        Reseed();
        auto star = std::make_shared<StarHint>("", s.index, s.radius, s.centre, s.origin);
        EffectList list;
        list.AddEffectFront(star);
        unsigned elapsed = 0;
        int checked = 0;
        while (!list.IsEmpty() && elapsed < 8000) {
            Frame();
            elapsed += kFrameMs;
            list.Update();
            for (const Sample& sample : samples) {
                // The samples of all three stars share one table, and a row is used when both its
                // index and its time match. Times must be multiples of 16 ms, or no frame lands on
                // them.
                if (sample.index != s.index || sample.ms != elapsed)
                    continue;
                SCOPED_TRACE(elapsed);
                ++checked;
                EXPECT_FLOAT_EQ(star->GetPosition().x, sample.x);
                EXPECT_FLOAT_EQ(star->GetPosition().y, sample.y);
                EXPECT_FLOAT_EQ(star->GetOpacity(), sample.opacity);
                EXPECT_EQ(star->IsFlying(), sample.flying);
                // Drawing happens between two updates with the clock standing still, so it must
                // leave the motion as it was; the later samples would show it otherwise.
                const auto drawn = DrawnStars(list);
                // An unseen star submits no draw at all, so there is no first element to look at
                // and the remaining checks are skipped.
                if (sample.opacity <= 0.0f) {
                    EXPECT_TRUE(drawn.empty());
                    continue;
                }
                ASSERT_EQ(drawn.size(), 1u);
                const QL50::TDrawParams& params = drawn[0].second;
                EXPECT_EQ(drawn[0].first, m_star.get());
                // The transform places the middle of the picture while the position is its corner,
                // hence half of the 16 pixels. At 800 ms star 4 stands at x = 62.29 and its draw
                // is centred on 70.29.
                EXPECT_FLOAT_EQ(params.transform.row[2].x, sample.x + 8.0f)
                    << "the picture's top-left corner";
                EXPECT_FLOAT_EQ(params.transform.row[2].y, sample.y + 8.0f);
                EXPECT_TRUE(params.transform.row[0] == QL50::TVec3(1, 0, 0) &&
                            params.transform.row[1] == QL50::TVec3(0, 1, 0));
                EXPECT_FLOAT_EQ(params.alpha, sample.opacity);
                EXPECT_TRUE(params.colour == QL50::TColor(1.0f, 1.0f, 1.0f, 1.0f));
                EXPECT_EQ(params.source, QL50::TRect(0, 0, 16, 16));
                EXPECT_EQ(params.flags, uint32_t(QL50::TDrawParams::kUseSourceRect));
                EXPECT_EQ(params.blendMode, QL50::TDrawParams::kInheritBlend);
            }
        }
        // Frame 312 ends at 4992 ms, still short of 5000; frame 313 ends at 5008 ms and is the
        // first that can end the star.
        EXPECT_EQ(elapsed, 5008u);
        // Each star has at least eight rows in the table. The count shows that the loop really
        // compared samples and did not pass by matching none.
        EXPECT_GE(checked, 7);

        // The second run needs the same seed again, since the first star has already moved the
        // platform's generator on.
        Reseed();
        star = std::make_shared<StarHint>("", s.index, s.radius, s.centre, s.origin);
        list.AddEffectFront(star);
        uint64_t digest = 1469598103934665603ull;
        // Each value is rounded to a thousandth and then folded in by an exclusive or and a
        // multiplication that wraps at 64 bits. The multiplication makes the order count, so
        // swapping two values changes the result.
        const auto mix = [&digest](double value) {
            digest = (digest ^ uint64_t(std::llround(value * 1000.0))) * 1099511628211ull;
        };
        elapsed = 0;
        for (unsigned frame = 1; !list.IsEmpty() && elapsed < 8000; ++frame) {
            // The clock is moved by hand here because the step varies. Ten frames take 9 x 16 + 45
            // = 189 ms, of which the star counts 9 x 16 + 30 = 174.
            const unsigned ms = frame % 10 == 0 ? 45 : kFrameMs;
            test::FakeNow() += ms;
            elapsed += ms;
            list.Update();
            // The frame in which the star leaves the list is kept out of the digest, so the rest
            // position set at the end does not enter it.
            if (list.IsEmpty())
                break;
            mix(star->GetPosition().x);
            mix(star->GetPosition().y);
            mix(star->GetOpacity());
            mix(star->IsFlying());
        }
        // 28 rounds of ten frames count 28 x 174 = 4872 ms and take 28 x 189 = 5292. Eight more
        // frames of 16 ms bring the count to exactly 5000 and the clock to 5420.
        EXPECT_EQ(elapsed, 5420u) << "slow frames count 30 ms";
        EXPECT_EQ(digest, s.digest);
    }
}

// The offset from the centre is (radius x sin, radius x cos) of index x 30 degrees, with y growing
// downwards. Index 3 gives 90 degrees and stands to the right, index 6 gives 180 and stands above.
// The point is known from construction, so no frame is run.
TEST_F(StarHintTest, TheIndexPlacesTheStarOnTheCircle)
{
    struct Case
    {
        uint32_t index;
        float dx, dy;
    } const cases[] = {{3, 40.0f, 0.0f}, {6, 0.0f, -40.0f}, {9, -40.0f, 0.0f}, {12, 0.0f, 40.0f}};
    for (const Case& c : cases) {
        StarHint star("", c.index, 40.0f, TVec2(500, 400));
        EXPECT_NEAR(star.GetCirclePoint().x, 500.0f + c.dx, 0.001f) << c.index;
        EXPECT_NEAR(star.GetCirclePoint().y, 400.0f + c.dy, 0.001f) << c.index;
    }
}

// The pair 512 and 513 pins the edge between the two waypoints: an item at 512 still counts as on
// the left. Index 2 is even, so its radius grows six times by 5 per cent, from 40 to about 53.6,
// while the odd indices keep theirs.
TEST_F(StarHintTest, TheWaypointRadiusAndSpiralFollowCentreAndIndex)
{
    struct Case
    {
        uint32_t index;
        float radius;
        float centreX;
        TVec2 waypoint;
        float lastOrbitRadius;
    } const cases[] = {
        {1, 40.0f, 512.0f, TVec2(62, 543), 40.0f},
        {1, 40.0f, 513.0f, TVec2(350, 640), 40.0f},
        {3, 0.0f, 300.0f, TVec2(62, 543), 50.0f},
        {2, 40.0f, 300.0f, TVec2(62, 543), 40.0f * std::pow(1.05f, 6.0f)},
        {3, 40.0f, 300.0f, TVec2(62, 543), 40.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " at " << c.centreX);
        StarHint star("", c.index, c.radius, TVec2(c.centreX, 300));
        // No list holds this star, so the test starts it and updates it itself.
        star.Start();
        while (!star.HasTakenOff()) {
            Frame();
            star.Update();
        }
        EXPECT_EQ(star.GetWaypoint().x, c.waypoint.x);
        EXPECT_EQ(star.GetWaypoint().y, c.waypoint.y);
        // The orbit's points are set at take-off, which is why the loop above has to finish first.
        const TVec2 last = star.OrbitPointAt(1.0);
        EXPECT_NEAR(std::hypot(last.x - c.centreX, last.y - 300.0f), c.lastOrbitRadius, 0.001f);
    }
}

// A hint button right of the middle sends its stars by the mirrored
// waypoints; they start and rest at the button.
TEST_F(StarHintTest, AStarFromAnotherOriginStartsRestsAndPassesItsWaypointsThere)
{
    const TVec2 origin(972, 720);
    struct Case
    {
        float centreX;
        TVec2 waypoint;
    } const cases[] = {{300.0f, TVec2(684, 666)}, {512.0f, TVec2(684, 666)}, {513.0f, TVec2(972, 569)}};
    // The offsets match those of the default origin near (62, 694), with x mirrored. There the
    // waypoint (350, 640) lies 288 across and 54 up; here 972 - 288 = 684 and 720 - 54 = 666. The
    // other one lies straight above the origin by 151, giving 720 - 151 = 569.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "item at " << c.centreX);
        auto star = std::make_shared<StarHint>("", 1, 40.0f, TVec2(c.centreX, 300), origin);
        star->Start();
        while (!star->HasTakenOff()) {
            Frame();
            star->Update();
        }
        EXPECT_EQ(star->GetWaypoint().x, c.waypoint.x);
        EXPECT_EQ(star->GetWaypoint().y, c.waypoint.y);
        const TVec2 first = star->FlightPointAt(0.0);
        EXPECT_NEAR(first.x, origin.x, 0.5f) << "the flight leaves from the origin";
        EXPECT_NEAR(first.y, origin.y, 0.5f);
        // Ending the star straight after take-off shows that the rest point does not depend on how
        // far it has flown.
        star->OnEnd();
        EXPECT_EQ(star->GetPosition().x, origin.x) << "at rest at the origin";
        EXPECT_EQ(star->GetPosition().y, origin.y);
    }
}

TEST_F(StarHintTest, StarsBuiltInOneFrameWobbleDifferently)
{
    // Everything handed to the two stars is equal and no frame lies between them, so only their
    // separately drawn seeds can tell them apart.
    StarHint first("", 1, 40.0f, TVec2(800, 200));
    StarHint second("", 1, 40.0f, TVec2(800, 200));
    first.Start();
    second.Start();
    while (!first.HasTakenOff() || !second.HasTakenOff()) {
        Frame();
        first.Update();
        second.Update();
    }
    // One differing wobble is enough, because two whole numbers from a range of 61 values may well
    // coincide.
    EXPECT_TRUE(first.GetFirstJitter() != second.GetFirstJitter() ||
                first.GetSecondJitter() != second.GetSecondJitter());
    for (const StarHint* star : {&first, &second}) {
        EXPECT_GE(star->GetFirstJitter(), -60);
        EXPECT_LE(star->GetFirstJitter(), 0);
        EXPECT_GE(star->GetSecondJitter(), 0);
        EXPECT_LE(star->GetSecondJitter(), 60);
    }
}

TEST_F(StarHintTest, WithoutTheStarPictureStarsFlyUnseen)
{
    // The picture already shared has to go before the assets are emptied; a star would otherwise
    // have no need to load it and the missing file would go unnoticed.
    StarHint::ReleaseSharedImages();
    m_assets = std::make_unique<QL50::TAssetManager>();
    auto star = std::make_shared<StarHint>("", 1, 40.0f, TVec2(300, 300));
    // This star is never updated. It is made so that a second star meets the missing picture,
    // which must not add a second line to the log.
    StarHint other("", 2, 40.0f, TVec2(300, 300));
    EffectList list;
    list.AddEffect(star);
    // 150 frames of 16 ms are 2400 ms, which takes the star of index 1 through its whole flight
    // and into the orbit, before the fade out begins.
    for (int i = 0; i < 150; ++i) {
        Frame();
        list.Update();
        ASSERT_TRUE(DrawnStars(list).empty());
    }
    EXPECT_GT(star->GetOpacity(), 0.0f) << "in flight";
    EXPECT_EQ(list.GetCount(), 1u);
    const std::string log = ReadLog();
    const size_t first = log.find("particles/star2.png' not found");
    EXPECT_NE(first, std::string::npos);
    // The search resumes one character after the first match, so that match cannot be found twice.
    EXPECT_EQ(log.find("particles/star2.png' not found", first + 1), std::string::npos) << "said once";
}

// A star draws the picture loaded when it was made: one made before the
// session's release keeps drawing its own.
TEST_F(StarHintTest, TheSessionsImageReleaseMakesTheNextStarLoadThePictureAgain)
{
    // Hooks left from elsewhere are cleared first, so the release below runs through those that
    // InstallGameEffects sets.
    ClearSessionHooks();
    InstallGameEffects();
    EffectList list;
    auto before = std::make_shared<StarHint>("", 1, 40.0f, TVec2(300, 300));
    list.AddEffect(before);

    ReleaseSharedImages();
    // ProvideStarPicture is about to put a new texture into m_star, so the old one is held here
    // for the comparison.
    const std::shared_ptr<QL50::TTexture> first = m_star;
    m_assets = std::make_unique<QL50::TAssetManager>();
    // A size of 24 instead of 16 makes the two pictures distinguishable by their source rectangle
    // as well as by their texture.
    ProvideStarPicture(24);
    auto after = std::make_shared<StarHint>("", 1, 40.0f, TVec2(300, 300));
    list.AddEffect(after);
    // Both stars have index 1 and no frame ran between their making, so they become visible in the
    // same frame and both draws can be expected.
    while (after->GetOpacity() <= 0.0f) {
        Frame();
        list.Update();
    }
    const auto drawn = DrawnStars(list);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].first, first.get());
    EXPECT_EQ(drawn[0].second.source.right, 16);
    // The offset is half the size of the star's own picture: 8 for the 16 pixels of the old one,
    // 12 for the 24 of the new one below.
    EXPECT_EQ(drawn[0].second.transform.row[2].x, before->GetPosition().x + 8.0f);
    EXPECT_EQ(drawn[1].first, m_star.get());
    EXPECT_EQ(drawn[1].second.source.right, 24);
    EXPECT_EQ(drawn[1].second.transform.row[2].x, after->GetPosition().x + 12.0f);
    ClearSessionHooks();
}

} // namespace
} // namespace zandor_interactive
