// The sample content's demos run end to end: the models demo, the
// showcase of every kind of animation and the frame program.
#include "tests/sample_content_fixture.h"

TEST_F(SampleContent, TheModelsDemoRunsCleanly)
{
    ExpectCleanRun(120, "&sample=models");
}

TEST_F(SampleContent, TheModelsDemoShowsTheWalkerLitWalkingAndTurning)
{
    // The left pane of scripts/modelswindow.lua.
    constexpr int kLeft = 72, kTop = 120, kRight = 492, kBottom = 600;
    constexpr int kMiddleX = (kLeft + kRight) / 2, kMiddleY = (kTop + kBottom) / 2;
    SetSetting("sample", "models");
    // 31 frames of 16 ms apart: half a second. The file loads in the
    // background meanwhile, well before the first.
    g_run.capture = {60, 91};
    EXPECT_EQ(RunInProcessOnHandTime(91), 0);
    const Frame& first = g_run.captured[60];
    const Frame& later = g_run.captured[91];
    ASSERT_FALSE(first.Empty());
    ASSERT_FALSE(later.Empty());
    Keep(first, "models_first");
    Keep(later, "models_later");

    for (const Frame* frame : {&first, &later}) {
        EXPECT_FALSE(IsBackground(frame->At(kMiddleX, kMiddleY))) << "the walker covers its pane's middle";
        EXPECT_TRUE(IsBackground(frame->At(kLeft + 8, kMiddleY)));
    }
    EXPECT_FALSE(first.SameBox(later, kLeft, kTop, kRight, kBottom)) << "it walks and turns";

    // Across the walker's middle the face towards the light is brighter than
    // the one turned away from it, and both are orange, not black.
    int brightest = -1, darkest = 1000;
    for (int x = kLeft; x < kRight; ++x) {
        const Pixel p = first.At(x, kMiddleY);
        if (IsBackground(p))
            continue;
        EXPECT_GT(p.r, p.b) << x;
        const int level = p.r + p.g + p.b;
        brightest = std::max(brightest, level);
        darkest = std::min(darkest, level);
    }
    EXPECT_GT(brightest - darkest, 40) << brightest << " " << darkest;
    EXPECT_GT(darkest, 60);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

namespace {

// The surface-hosting window of the running game's top modal, or null.
game::BasicWindow* SurfaceWindow()
{
    TWindowManager* manager = GetWindowManager();
    TWindow* top = manager != nullptr ? manager->GetTopModal() : nullptr;
    return top != nullptr ? static_cast<game::BasicWindow*>(game::FindChildWindow(top, "BasicWindow"))
                          : nullptr;
}

// Counts the firings of the container's set events it listens to.
struct SetEventCounter
{
    void OnEntered(std::shared_ptr<game::BasicSurface>, game::VisualItemSet*) { ++entered; }
    void OnPressed(std::shared_ptr<game::BasicSurface>, game::VisualItemSet*) { ++pressed; }

    int entered = 0;
    int pressed = 0;
};

} // namespace

TEST_F(SampleContent, TheShowcaseProgramRunsItsFramesAndExitsCleanly)
{
    ExpectCleanRun(90, "&sample=showcase");
}

TEST_F(SampleContent, TheShowcaseFadesInUnderItsOverlayAndTakesTheMouse)
{
    // The box of the showcase that reacts to hover and click
    // (content/dev/showcase/visual_item_surface.lua).
    constexpr int kBoxX = 80 + 32;
    constexpr int kBoxY = 80 + 32;
    constexpr int kFrames = 150;
    SetSetting("sample", "showcase");
    SetEventCounter counter;
    bool listening = false;
    float fadeProgress = -1.0f;
    int fadeFrame = -1;
    int shownFrame = -1;
    int inputFrame = -1;
    size_t ambientPlaying = 0;
    g_run.afterUpdate = [&](int frame) {
        game::BasicWindow* window = SurfaceWindow();
        if (window == nullptr)
            return;
        game::SurfaceContainer& container = window->GetSurfaceContainer();
        if (!listening) {
            using Handler = game::Parametric2Handler<SetEventCounter, std::shared_ptr<game::BasicSurface>,
                                                     game::VisualItemSet*>;
            game::Subscribe(new Handler(&counter, &SetEventCounter::OnEntered), container.ItemHook2Event);
            game::Subscribe(new Handler(&counter, &SetEventCounter::OnPressed), container.ItemHook0Event);
            listening = true;
        }
        std::shared_ptr<game::BasicSurface> showcase = container.GetSurfaceByType(1, true);
        if (!showcase)
            return;
        if (fadeFrame < 0 && showcase->GetVisibleStatus() == game::ElementVisibility::kAppearing) {
            auto* fade = dynamic_cast<game::SnapshotTransition*>(showcase->GetAppearTransition());
            const float p =
                fade != nullptr && fade->GetSequencer() ? float(fade->GetSequencer()->GetProgress()) : 0;
            // The first frame half-way into the fade or beyond.
            if (p >= 0.5f) {
                fadeProgress = p;
                fadeFrame = frame;
                g_run.capture.insert(frame);
            }
        }
        if (shownFrame < 0 && showcase->GetVisibleStatus() == game::ElementVisibility::kShown) {
            shownFrame = frame;
            g_run.capture.insert(frame + 1);
        } else if (shownFrame > 0 && inputFrame < 0 && frame >= shownFrame + 2) {
            inputFrame = frame;
            Send(kEventMouseMove, 0, kBoxX, kBoxY);
            Send(kEventLeftDown, 0, kBoxX, kBoxY);
            Send(kEventLeftUp, 0, kBoxX, kBoxY);
        }
        if (auto* items = dynamic_cast<game::VisualItemSurface*>(showcase.get()))
            for (const auto& sound : items->GetAmbientSounds()->GetSounds())
                ambientPlaying = std::max(ambientPlaying, sound->GetPlayingCount());
    };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames), 0);
    ASSERT_TRUE(listening) << "the showcase window opened";
    ASSERT_GT(fadeFrame, 0) << "the showcase faded in";
    ASSERT_GT(shownFrame, fadeFrame);

    const auto near = [](int actual, float expected) { return std::abs(float(actual) - expected) <= 6.0f; };
    const Frame& fading = g_run.captured[fadeFrame];
    ASSERT_FALSE(fading.Empty());
    Keep(fading, "showcase_fading");
    // The snapshot is drawn with alpha p squared over the black screen.
    EXPECT_LT(fadeProgress, 0.7f) << "a frame near the middle of the fade";
    const float quarter = 128.0f * fadeProgress * fadeProgress;
    const Pixel swatch = fading.At(8, 8);
    EXPECT_TRUE(swatch.r <= 6 && near(swatch.g, quarter) && near(swatch.b, quarter))
        << "(" << swatch.r << ", " << swatch.g << ", " << swatch.b << ") at progress " << fadeProgress;
    const Pixel overlay = fading.At(708, 28);
    EXPECT_TRUE(overlay.r == 120 && overlay.g == 40 && overlay.b == 160)
        << "the overlay's purple swatch, whole: (" << overlay.r << ", " << overlay.g << ", " << overlay.b
        << ")";

    const Frame& shown = g_run.captured[shownFrame + 1];
    ASSERT_FALSE(shown.Empty());
    Keep(shown, "showcase_shown");
    const Pixel full = shown.At(8, 8);
    EXPECT_TRUE(full.r == 0 && full.g == 128 && full.b == 128);
    const Pixel purple = shown.At(708, 28);
    EXPECT_TRUE(purple.r == 120 && purple.g == 40 && purple.b == 160);
    EXPECT_GT(shown.CountBright(60, 200, 420, 240, 200), 30) << "the white label";
    EXPECT_EQ(fading.CountBright(60, 200, 420, 240, 200), 0) << "dimmed while fading";

    ASSERT_GT(inputFrame, 0);
    EXPECT_EQ(counter.entered, 1) << "the move entered the box";
    EXPECT_EQ(counter.pressed, 1) << "the press went to the box";
    EXPECT_GE(ambientPlaying, 1u) << "the room tone plays";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

namespace {

// Where the showcase's animated row draws (content/dev/showcase/
// visual_item_surface.lua): probe points inside or beside its boxes.
constexpr int kFlipX = 84, kFlipY = 354;
constexpr int kFramesX = 164, kFramesY = 354;
constexpr int kBobX = 236, kBobY = 336, kBobHalfWayY = 336 + 40 + 10;
constexpr int kSpinCornerX = 400, kSpinCornerY = 326;
// A stretch of the sparks' way from the trigger to the spin box where
// nothing else draws.
constexpr int kSparksLeft = 130, kSparksTop = 400, kSparksWidth = 80, kSparksHeight = 60;

// What a probe showed, each change once.
struct Seen
{
    void See(const std::string& what)
    {
        if (list.empty() || list.back() != what)
            list.push_back(what);
    }
    bool Holds(const std::vector<std::string>& run) const
    {
        return std::search(list.begin(), list.end(), run.begin(), run.end()) != list.end();
    }
    std::vector<std::string> list;
};

// The showcase surface once it stands shown in its window, else null.
std::shared_ptr<game::BasicSurface> ShownShowcase()
{
    game::BasicWindow* window = SurfaceWindow();
    if (window == nullptr)
        return nullptr;
    std::shared_ptr<game::BasicSurface> showcase = window->GetSurfaceContainer().GetSurfaceByType(1, true);
    return showcase && showcase->GetVisibleStatus() == game::ElementVisibility::kShown ? showcase : nullptr;
}

bool ShowcaseTriggered()
{
    lua_State* L = game::GetGameLuaState();
    if (L == nullptr)
        return false;
    lua_getglobal(L, "ShowcaseTriggered");
    const bool triggered = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return triggered;
}

// The record of the animation states file that holds one animation stopped
// at the progress: a count, then the name (length with its NUL, bytes, NUL),
// the stopped flag and the progress.
std::string StoppedStateFile(const std::string& name, float progress)
{
    std::string bytes;
    auto put32 = [&bytes](uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(char((value >> (8 * i)) & 0xFF));
    };
    put32(1);
    put32(uint32_t(name.size() + 1));
    bytes += name;
    bytes.push_back('\0');
    bytes.push_back('\1');
    uint32_t bits = 0;
    std::memcpy(&bits, &progress, sizeof bits);
    put32(bits);
    return bytes;
}

} // namespace

TEST_F(SampleContent, TheShowcasePlaysEveryKindOfAnimationFrameByFrameAndASavedStateHoldsItsBob)
{
    SetSetting("sample", "showcase");
    int shownFrom = 0;
    int triggeredAt = 0;
    int firstTurned = 0;
    Seen flip, frames, bob;
    std::vector<std::pair<int, int>> sparks; // frame, lit pixels on the sparks' way
    std::string id;
    g_run.afterUpdate = [&](int) {
        if (id.empty() && game::GetProfileManager() != nullptr)
            id = game::GetProfileManager()->GetUserIdentificator(0).c_str();
        // The pictures load on the loader thread in real time.
        if (shownFrom == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    g_run.afterFrame = [&](int frame) {
        if (shownFrom == 0) {
            if (!ShownShowcase())
                return;
            shownFrom = frame;
        }
        if (triggeredAt == 0 && ShowcaseTriggered())
            triggeredAt = frame;
        flip.See(PaletteName(PixelNow(kFlipX, kFlipY)));
        frames.See(PaletteName(PixelNow(kFramesX, kFramesY)));
        bob.See(PaletteName(PixelNow(kBobX, kBobY)));
        if (firstTurned == 0 && PaletteName(PixelNow(kSpinCornerX, kSpinCornerY)) == "purple")
            firstTurned = frame;
        const std::vector<uint8_t> way = PixelsNow(kSparksLeft, kSparksTop, kSparksWidth, kSparksHeight);
        int lit = 0;
        for (size_t i = 0; i + 3 < way.size(); i += 4)
            lit += way[i] + way[i + 1] + way[i + 2] > 30 ? 1 : 0;
        sparks.emplace_back(frame, lit);
    };
    EXPECT_EQ(RunInProcessOnHandTime(400), 0);
    ASSERT_GT(shownFrom, 0) << "the showcase was shown";
    ASSERT_GT(triggeredAt, shownFrom) << "the trigger's key ran its Lua";

    EXPECT_TRUE(flip.Holds({"red", "green", "blue", "yellow", "red"})) << ::testing::PrintToString(flip.list);
    EXPECT_TRUE(frames.Holds({"teal", "purple", "pink", "cyan"})) << ::testing::PrintToString(frames.list);
    EXPECT_TRUE(frames.Holds({"cyan", "pink", "purple", "teal"}))
        << "the backward range from its first frame: " << ::testing::PrintToString(frames.list);
    EXPECT_TRUE(bob.Holds({"green", "other", "green"})) << "the bob leaves its probe and comes back";
    EXPECT_GE(firstTurned, triggeredAt) << "the spin stands still until the trigger's key";
    EXPECT_LE(firstTurned, triggeredAt + 20) << "and turns from then on";
    // The trigger's particle key comes 500 ms after its Lua key; the sparks
    // fly 800 ms and the last have faded 700 ms later.
    const int particleKey = triggeredAt + 500 / 16;
    const int gone = particleKey + 1500 / 16 + 2;
    int litAfterKey = 0;
    for (const auto& [frame, lit] : sparks) {
        if (frame < particleKey) {
            EXPECT_EQ(lit, 0) << "frame " << frame;
        } else if (frame <= gone) {
            litAfterKey += lit;
        } else {
            EXPECT_EQ(lit, 0) << "frame " << frame;
        }
    }
    EXPECT_GT(litAfterKey, 0) << "sparks after the particle key";
    ASSERT_GT(sparks.back().first, gone) << "the run outlasts the sparks";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();

    // The tester's animation states with the bob stopped half-way: it stays
    // 40 pixels down in every frame, and the file keeps the record.
    ASSERT_FALSE(id.empty());
    const std::string file = UserData() + id + "_3.dat";
    const std::string saved = StoppedStateFile("ShowcaseBob", 0.5f);
    std::ofstream(file, std::ios::binary) << saved;
    // Put there by hand: no good copy of the save before stands beside it.
    std::filesystem::remove(file + ".good");
    EngineServices() = TEngineServices();
    ClearSettings();
    g_run = TestRun();
    SetSetting("sample", "showcase");
    int checked = 0;
    g_run.afterUpdate = [&](int) {
        if (checked == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    g_run.afterFrame = [&](int frame) {
        if (!ShownShowcase())
            return;
        ++checked;
        EXPECT_EQ(PaletteName(PixelNow(kBobX, kBobHalfWayY)), "green") << "frame " << frame;
        EXPECT_NE(PaletteName(PixelNow(kBobX, kBobY)), "green") << "frame " << frame;
    };
    EXPECT_EQ(RunInProcessOnHandTime(160), 0);
    EXPECT_GT(checked, 30);
    const std::string written = ReadFile(file);
    EXPECT_NE(written.find(saved.substr(4)), std::string::npos) << "the record is kept at exit";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

namespace {

// Counts the closings of the surface it listens to.
struct ClosedCounter
{
    void OnClosed(std::shared_ptr<game::BasicSurface>) { ++closed; }
    int closed = 0;
};

} // namespace

TEST_F(SampleContent, TheFrameProgramRunsItsFramesAndExitsCleanly)
{
    ExpectCleanRun(90, "&sample=frame");
}

TEST_F(SampleContent, TheFrameFadesInAndItsCloseButtonClosesTheDialogueAndTheWindow)
{
    // The dialogue's rectangle (content/gui/dialogue/surface_info.lua) and the
    // Close button's centre, 3 pixels below its bottom edge.
    constexpr int kLeft = 312, kTop = 234, kRight = 712, kBottom = 534;
    constexpr int kCloseX = 512, kCloseY = 537;
    constexpr int kFrames = 200;
    SetSetting("sample", "frame");
    ClosedCounter counter;
    // Not kept: the surface goes with the game.
    std::weak_ptr<game::DialogueSurface> found;
    int shownFrame = -1;
    int clickFrame = -1;
    int closedFrame = -1;
    size_t playingBefore = 0;
    size_t playingAfter = 0;
    game::ElementVisibility::Visibility afterClick = game::ElementVisibility::kShown;
    g_run.afterUpdate = [&](int frame) {
        game::BasicWindow* window = SurfaceWindow();
        if (window == nullptr) {
            if (clickFrame > 0 && closedFrame < 0)
                closedFrame = frame;
            return;
        }
        std::shared_ptr<game::DialogueSurface> dialogue = found.lock();
        if (!dialogue) {
            dialogue = game::GetDialogueSurface(window->GetSurfaceContainer());
            if (!dialogue)
                return;
            found = dialogue;
            game::Subscribe(new game::ParametricHandler<ClosedCounter, std::shared_ptr<game::BasicSurface>>(
                                &counter, &ClosedCounter::OnClosed),
                            dialogue->ClosedEvent);
        }
        if (shownFrame < 0 && dialogue->GetVisibleStatus() == game::ElementVisibility::kShown) {
            shownFrame = frame;
            g_run.capture.insert(frame + 1);
        } else if (shownFrame > 0 && clickFrame < 0 && frame >= shownFrame + 2) {
            clickFrame = frame;
            playingBefore = game::GetExtendedSoundManager()->GetPlayingCount();
            Click(kCloseX, kCloseY);
            playingAfter = game::GetExtendedSoundManager()->GetPlayingCount();
            afterClick = dialogue->GetVisibleStatus();
        }
    };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames), 0);
    ASSERT_GT(shownFrame, 0) << "the dialogue faded in";

    const Frame& shown = g_run.captured[shownFrame + 1];
    ASSERT_FALSE(shown.Empty());
    Keep(shown, "frame_shown");
    const auto is = [](const Pixel& p, int r, int g, int b) { return p.r == r && p.g == g && p.b == b; };
    const std::pair<int, int> onTheLines[] = {{kLeft + 28, kTop},
                                              {kLeft + 28, kBottom},
                                              {kLeft, (kTop + kBottom) / 2},
                                              {kRight, (kTop + kBottom) / 2}};
    for (const auto& [x, y] : onTheLines) {
        const Pixel p = shown.At(x, y);
        EXPECT_TRUE(is(p, 139, 69, 19))
            << "brown at (" << x << ", " << y << "): (" << p.r << ", " << p.g << ", " << p.b << ")";
    }
    // The drawn Close (tools/sample_art/border.svg): a plaque of one flat
    // brown over a flat umber plate.
    EXPECT_TRUE(is(shown.At(kCloseX, kCloseY), 138, 85, 48)) << "the Close button";
    EXPECT_TRUE(is(shown.At(kCloseX - 54, kCloseY + 13), 58, 36, 20)) << "over its background";
    EXPECT_GT(shown.CountBright(432, 236, 592, 260, 200), 10)
        << "the title, laid out under the header's place";

    ASSERT_GT(clickFrame, 0);
    EXPECT_EQ(counter.closed, 1) << "Close closed the dialogue";
    EXPECT_EQ(afterClick, game::ElementVisibility::kDisappearing);
    EXPECT_EQ(playingAfter, playingBefore + 2) << "the button's click and \"dialog_out\" play";
    EXPECT_GT(closedFrame, clickFrame) << "its last slot gone, the frame window closed";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}
