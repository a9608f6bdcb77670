// The game program on the sample content, end to end, on SDL's offscreen
// video and dummy audio with the user data folder in a temporary folder.
//
// The program itself runs as a child process for what only the program can
// show (its exit code, its log, a run of a fixed number of frames). What needs
// frames or input runs the game's own callbacks in-process, on a copy of the
// content, with RunApplication as the program's main calls it: the frames are
// read back after the game's draw, and clicks and keys go to the game's event
// callback as the platform would deliver them.
#include "tests/sample_content_fixture.h"

TEST_F(SampleContent, TheProgramRunsItsFramesAndExitsCleanly)
{
    ExpectCleanRun(120, "&sample=engine");
    const std::string log = Log();
    // The banner opens the log.
    const std::string rule(48, '=');
    const size_t banner = log.find(rule + "\n");
    ASSERT_NE(banner, std::string::npos) << log;
    const size_t config = log.find(": Starting game with developer config 'Unknown'\n", banner);
    ASSERT_NE(config, std::string::npos) << log;
    EXPECT_NE(log.find(rule + "\n", config), std::string::npos) << log;
}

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

TEST_F(SampleContent, TheGamesGlobalsAnswerFromTheScriptsWhileTheGameRuns)
{
    std::map<std::string, std::string> answers;
    bool startSurfaceEmpty = false;
    g_run.afterUpdate = [&](int frame) {
        if (frame != 10)
            return;
        startSurfaceEmpty =
            game::GetSession() != nullptr && game::GetSession()->GetStartSurfaceName().IsEmpty();
        lua_State* L = game::GetGameLuaState();
        for (const char* expression : {"ceil(2.5)", "FileExists('scripts/mainloop.lua')",
                                       "FileExists('nothing.lua')", "SaveBugReport('report')"}) {
            luaL_dostring(L, (std::string("return tostring(") + expression + ")").c_str());
            answers[expression] = lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "?";
            lua_pop(L, 1);
        }
    };
    EXPECT_EQ(RunInProcess(20, "options=quitafterframes=20"), 0);
    EXPECT_TRUE(startSurfaceEmpty) << "options are no start surface";
    EXPECT_EQ(answers["ceil(2.5)"], "3");
    EXPECT_EQ(answers["FileExists('scripts/mainloop.lua')"], "true");
    EXPECT_EQ(answers["FileExists('nothing.lua')"], "false");
    const std::string report = ReadFile(UserData() + "report.txt");
    EXPECT_FALSE(report.empty());
    EXPECT_EQ(Log().compare(0, report.size(), report), 0) << "the report is the log as it stood";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

TEST_F(SampleContent, AFailedStartEndsThroughTheInitPathWithExitCodeOne)
{
    struct Case
    {
        const char* name;
        std::function<void(const std::string& assets)> spoil;
        const char* line;
    };
    // A main script that is missing altogether is caught before the engine
    // starts, with the assets folder's message (see the close-and-saves tests).
    const Case cases[] = {
        {"an error in the main script",
         [](const std::string& assets) {
             std::ofstream(assets + "scripts/mainloop.lua", std::ios::app)
                 << "\nerror('the sample is broken')\n";
         },
         "ERROR: The main script scripts/mainloop.lua failed. The game cannot start."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshProgramFolder();
        c.spoil(Assets());

        EXPECT_EQ(RunProgram(""), 1) << ReadFile(m_root + "/output.txt");
        const std::string log = Log();
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_NE(log.find("vnInit returned FALSE: going to immediate shutdown."), std::string::npos) << log;
    }
}

TEST_F(SampleContent, TheWindowShowsItsPicturesButtonAndTextsWhereItsDescriptionPutsThem)
{
    g_run.capture = {40};
    EXPECT_EQ(RunInProcess(40), 0);
    ASSERT_EQ(g_run.frames, 40) << "the setting quitafterframes ends the run after that many frames";
    const Frame& frame = g_run.captured[40];
    ASSERT_FALSE(frame.Empty());
    Keep(frame, "sample");

    EXPECT_TRUE(IsBackground(frame.At(20, 740)));
    EXPECT_TRUE(IsBackground(frame.At(1000, 20)));
    EXPECT_TRUE(IsOrange(frame.At(kEmblemCentreX, kEmblemCentreY)));
    // The button's face left of its caption.
    EXPECT_TRUE(IsGreen(frame.At(kChangeButtonX + 10, kChangeButtonY + kButtonHeight - 12)));
    // The caption lies on the button, in white.
    EXPECT_GT(frame.CountBright(kChangeButtonX, kChangeButtonY, kChangeButtonX + kButtonWidth,
                                kChangeButtonY + kButtonHeight, 200),
              20);
    // The title's white letters, the body's pale ones, and nothing bright
    // between the title and the picture.
    EXPECT_GT(frame.CountBright(62, 70, 962, 134, 200), 500);
    EXPECT_GT(frame.CountBright(440, 230, 960, 430, 180), 500);
    EXPECT_EQ(frame.CountBright(0, 150, 1024, 220, 120), 0);
    // The animation's bright yellow dot.
    int yellow = 0;
    for (int y = 440; y < 504; ++y)
        for (int x = 228; x < 292; ++x) {
            const Pixel p = frame.At(x, y);
            yellow += p.r >= 200 && p.g >= 160 && p.b <= 120 ? 1 : 0;
        }
    EXPECT_GT(yellow, 20);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

TEST_F(SampleContent, AClickOrTheHotKeyPressesTheButtonAndTheScriptsReactionShowsInTheNextFrames)
{
    const int centreX = kChangeButtonX + kButtonWidth / 2;
    const int centreY = kChangeButtonY + kButtonHeight / 2;
    g_run.capture = {30, 45, 60};
    g_run.afterUpdate = [&](int frame) {
        if (frame == 31)
            Click(centreX, centreY);
        if (frame == 46) {
            Send(kEventKeyDown, 'c', centreX, centreY);
            Send(kEventCharacter, 'c', centreX, centreY);
            Send(kEventKeyUp, 'c', centreX, centreY);
        }
    };
    EXPECT_EQ(RunInProcess(60), 0);
    const Frame& before = g_run.captured[30];
    const Frame& clicked = g_run.captured[45];
    const Frame& pressed = g_run.captured[60];
    ASSERT_FALSE(before.Empty() || clicked.Empty() || pressed.Empty());
    Keep(clicked, "clicked");

    EXPECT_TRUE(IsOrange(before.At(kEmblemCentreX, kEmblemCentreY)));
    EXPECT_TRUE(IsTeal(clicked.At(kEmblemCentreX, kEmblemCentreY)));
    EXPECT_FALSE(clicked.SameBox(before, 440, 560, 960, 600)) << "the status line tells of the change";
    EXPECT_TRUE(IsOrange(pressed.At(kEmblemCentreX, kEmblemCentreY)));
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

TEST_F(SampleContent, AMissingPictureDrawsNothingAndTheGameRunsOn)
{
    std::filesystem::remove(Assets() + "images/emblem.png");
    g_run.capture = {40};
    EXPECT_EQ(RunInProcess(40), 0);
    EXPECT_EQ(g_run.frames, 40);
    const Frame& frame = g_run.captured[40];
    ASSERT_FALSE(frame.Empty());
    EXPECT_TRUE(IsBackground(frame.At(kEmblemCentreX, kEmblemCentreY)));
    EXPECT_TRUE(IsGreen(frame.At(kChangeButtonX + 10, kChangeButtonY + kButtonHeight - 12)));
    EXPECT_GT(frame.CountBright(62, 70, 962, 134, 200), 500);
}

TEST_F(SampleContent, TheQuitButtonOrClosingTheWindowEndsTheProgram)
{
    struct Case
    {
        const char* name;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"the quit button", [] { Click(720 + kButtonWidth / 2, kChangeButtonY + kButtonHeight / 2); }},
        {"a close request", [] { Send(kEventClose, 0, 0, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_run = TestRun();
        g_run.afterUpdate = [&](int frame) {
            if (frame == 10)
                c.act();
        };
        EXPECT_EQ(RunInProcess(200), 0);
        EXPECT_GE(g_run.frames, 10);
        EXPECT_LT(g_run.frames, 40);
        EngineServices() = TEngineServices();
        ClearSettings();
    }
}

TEST_F(SampleContent, TheMenuMusicStartsOnceItsPauseHasPassedInMusicTime)
{
    // The music clock's reading at the first frame the menu tune plays, and
    // what the engine then had playing.
    uint32_t startedAt = 0;
    std::string track;
    std::string package;
    size_t enginePlaying = 0;
    // Which of the sample's named sounds the engine plays.
    std::map<std::string, bool> plays;
    g_run.afterUpdate = [&](int frame) {
        game::ExtendedSoundManager* sound = game::GetExtendedSoundManager();
        if (sound != nullptr && frame == 10) {
            for (const char* name :
                 {"button_click", "episode_completed", "puzzle_done", "dialog_in", "dialog_out"}) {
                std::shared_ptr<game::ExtendedSoundInstance> played =
                    sound->PlaySoundFromDatabase(name, 1.0f, false, 0, 0);
                plays[name] = played && played->IsPlaying();
            }
            std::shared_ptr<game::ExtendedSoundInstance> voice = game::PlayVoiceover("sample@tlp@lamp");
            plays["sample@tlp@lamp"] = voice && voice->IsPlaying();
        }
        if (sound == nullptr || !track.empty())
            return;
        package = sound->GetCurrentMusicPackage().c_str();
        std::shared_ptr<game::ExtendedSoundInstance> music = sound->GetMusicInstance();
        if (music && music->IsPlaying()) {
            track = music->GetSound()->GetName().c_str();
            startedAt = game::GetClockManager()->FindClock(game::kMusicClock)->GetTime();
            enginePlaying = GetSoundManager() != nullptr ? GetSoundManager()->GetPlayingCount() : 0;
        }
    };
    EXPECT_EQ(RunInProcessOnHandTime(60), 0);
    EXPECT_EQ(package, "menu");
    EXPECT_EQ(track, "music/menu.ogg?group=1");
    EXPECT_GE(startedAt, 500u);
    EXPECT_GE(enginePlaying, 1u) << "the engine plays the track";
    EXPECT_EQ(plays, (std::map<std::string, bool>{{"button_click", true},
                                                  {"dialog_in", true},
                                                  {"dialog_out", true},
                                                  {"episode_completed", true},
                                                  {"puzzle_done", true},
                                                  {"sample@tlp@lamp", true}}));
    const std::string log = Log();
    EXPECT_EQ(log.find("(#SOUND)"), std::string::npos) << log;
    EXPECT_EQ(ErrorLines(log), std::vector<std::string>()) << log;
}

TEST_F(SampleContent, TheFirstRunMakesTheTesterProfileAndTheNextStartsOnIt)
{
    const struct
    {
        const char* run;
        double created; // what CreateAndSwitchToNewUser answered
    } runs[] = {{"first run", 0}, {"second run", 2}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.run);
        ProfileView view;
        g_run = TestRun();
        g_run.afterUpdate = [&](int frame) {
            if (frame == 5)
                view = ViewProfiles();
        };
        EXPECT_EQ(RunInProcess(10), 0);
        EXPECT_EQ(view.users, 1);
        EXPECT_EQ(view.current, 0);
        EXPECT_EQ(view.name, "tester");
        // The identificator is the clock's seconds when the profile was made.
        EXPECT_EQ(view.identificator.find_first_not_of("0123456789"), std::string::npos)
            << view.identificator;
        EXPECT_LE(std::llabs(std::atoll(view.identificator.c_str()) - (long long)std::time(nullptr)), 600)
            << view.identificator;
        EXPECT_EQ(view.curuser, "0");
        EXPECT_EQ(view.created, run.created);
        EXPECT_EQ(view.width, kScreenWidth);
        EXPECT_EQ(view.height, kScreenHeight);
        EXPECT_FALSE(view.fullScreenPreferred) << "settings.xml gives defaultfullscreen 0";
        EXPECT_TRUE(std::filesystem::exists(UserData() + "prefsdb.dat"));
        EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
        EngineServices() = TEngineServices();
        ClearSettings();
    }
}

TEST_F(SampleContent, AFullScreenToggleIsStoredForTheNextStart)
{
    std::string stored;
    bool before = true;
    bool after = false;
    g_run.afterUpdate = [&](int frame) {
        game::ProfileManager* profiles = game::GetProfileManager();
        if (frame == 5) {
            before = profiles->IsFullScreenPreferred();
            // As the platform tells the game after Alt+Enter switched it.
            Send(kEventFullScreen, 1, 0, 0);
        }
        if (frame == 6) {
            after = profiles->IsFullScreenPreferred();
            stored = profiles->GetPrefsDB().GetValue("fullscreen", "absent", TPrefsDB::kGlobals).c_str();
        }
    };
    EXPECT_EQ(RunInProcess(10), 0);
    EXPECT_FALSE(before);
    EXPECT_TRUE(after);
    EXPECT_EQ(stored, "1");

    // The next start asks for full screen.
    EngineServices() = TEngineServices();
    ClearSettings();
    g_run = TestRun();
    g_run.afterUpdate = [&](int frame) {
        if (frame == 2)
            after = game::GetProfileManager()->IsFullScreenPreferred();
    };
    after = false;
    EXPECT_EQ(RunInProcess(4), 0);
    EXPECT_TRUE(after);
}

TEST_F(SampleContent, AFailingPersistentScriptEndsTheGameAtOnce)
{
    const struct
    {
        const char* name;
        const char* script;
        const char* message;
    } cases[] = {
        {"an error", "error('broken')", "Can not execute persistent script"},
        {"no PersistentAssets", "Persistent = {}",
         "Table 'PersistentAssets' is missing from scripts/persistents.lua"},
        {"no ManagerMap", "PersistentAssets = {}",
         "Table 'PersistentAssets.ManagerMap' is missing from scripts/persistents.lua"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshProgramFolder();
        std::ofstream(Assets() + "scripts/persistents.lua") << c.script << "\n";

        EXPECT_EQ(RunProgram("options=fatalerrorbox=0"), 3) << ReadFile(m_root + "/output.txt");
        std::string log = Log();
        while (!log.empty() && log.back() == '\n')
            log.pop_back();
        const std::string last = log.substr(log.rfind('\n') + 1);
        EXPECT_NE(last.find(c.message), std::string::npos) << log;
    }
}

TEST_F(SampleContent, ThePreferencesAreSavedPerProfileAndAMutedPlayerStartsMuted)
{
    const std::string user = UserData();
    std::string identificator;
    float masterBefore = -1.0f;
    float masterMuted = -1.0f;
    g_run.afterUpdate = [&](int frame) {
        if (frame == 5) {
            identificator = game::GetProfileManager()->GetUserIdentificator(0).c_str();
            masterBefore = GetSoundManager()->GetVolume(-1);
            game::GetGamePreferencesStore()->SetSoundsMuted(true);
        }
        if (frame == 6)
            masterMuted = GetSoundManager()->GetVolume(-1);
    };
    EXPECT_EQ(RunInProcess(10), 0);
    EXPECT_EQ(masterBefore, 1.0f);
    EXPECT_EQ(masterMuted, 0.0f);

    // Bytes 10 (muted), 12 (seven kinds), then kind and 0.85f for each kind.
    auto expected = [](bool muted) {
        std::string bytes("\0\0\x01\0\0\0\0\0\0\0", 10);
        bytes += muted ? '\x01' : '\0';
        bytes += std::string("\0\x07\0\0\0", 5);
        for (char kind = 0; kind < 7; ++kind)
            bytes += std::string(1, kind) + std::string("\0\0\0\x9A\x99\x59\x3F", 7);
        return bytes;
    };
    const std::string before = ReadFile(user + "default_9.dat");
    EXPECT_EQ(before.size(), 72u) << "written by the save before the first profile switch";
    EXPECT_EQ(before, expected(false));
    ASSERT_FALSE(identificator.empty());
    const std::string profile = ReadFile(user + identificator + "_9.dat");
    EXPECT_EQ(profile.size(), 72u) << "written at exit";
    EXPECT_EQ(profile, expected(true));
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();

    EngineServices() = TEngineServices();
    ClearSettings();
    g_run = TestRun();
    bool mutedAgain = false;
    float masterAgain = -1.0f;
    g_run.afterUpdate = [&](int frame) {
        if (frame == 2) {
            mutedAgain = game::GetExtendedSoundManager()->IsMuted();
            masterAgain = GetSoundManager()->GetVolume(-1);
        }
    };
    EXPECT_EQ(RunInProcess(4), 0);
    EXPECT_TRUE(mutedAgain) << "the next run starts muted";
    EXPECT_EQ(masterAgain, 0.0f);
}

TEST_F(SampleContent, BrokenSoundContentEndsTheGameOrOnlyFallsSilent)
{
    const struct
    {
        const char* name;
        std::function<void(const std::string& assets)> spoil;
        const char* message;
    } cases[] = {
        {"a listed file is missing",
         [](const std::string& assets) { std::filesystem::remove(assets + "sounds/chime.ogg"); },
         "Unable to open sound file 'sounds/chime.ogg?group=0'"},
        {"the configuration hands back no table",
         [](const std::string& assets) {
             std::ofstream(assets + "scripts/common_sounds.lua") << "sounds = {}\n";
         },
         "The sound configuration scripts/common_sounds.lua returned no table"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshProgramFolder();
        c.spoil(Assets());

        EXPECT_EQ(RunProgram("options=fatalerrorbox=0"), 3) << ReadFile(m_root + "/output.txt");
        EXPECT_NE(Log().find(c.message), std::string::npos) << Log();
    }

    // A file that does not decode plays nothing, and the game goes on.
    std::filesystem::remove_all(m_root + "/data");
    std::ofstream(Assets() + "sounds/chime.ogg", std::ios::binary | std::ios::trunc) << "no sound at all";
    std::ofstream(Assets() + "scripts/common_sounds.lua", std::ios::trunc)
        << ReadFile(std::string(VMR4_CONTENT_DIR) + "/scripts/common_sounds.lua");
    bool chimePlays = true;
    bool clickPlays = false;
    g_run.afterUpdate = [&](int frame) {
        if (frame != 5)
            return;
        const auto chime = game::PlaySoundFromDatabase("dialog_in", 1.0f, false, 0, 0);
        chimePlays = chime == nullptr || chime->IsPlaying();
        const auto click = game::PlaySoundFromDatabase("button_click", 1.0f, false, 0, 0);
        clickPlays = click != nullptr && click->IsPlaying();
    };
    EXPECT_EQ(RunInProcess(10), 0);
    EXPECT_FALSE(chimePlays);
    EXPECT_TRUE(clickPlays);
}

TEST_F(SampleContent, TheStorySavesWhereItStandsAndRestartsFromScratch)
{
    const std::string data = UserData();
    auto size = [&](const std::string& name) {
        return std::filesystem::exists(data + name) ? long(std::filesystem::file_size(data + name)) : -1L;
    };
    std::string id;
    // The episode after each finish: the two visits, then the epilogue, on
    // which the story stays.
    std::vector<unsigned> after;
    g_run.afterUpdate = [&](int frame) {
        if (frame != 5)
            return;
        id = game::GetProfileManager()->GetUserIdentificator(0).c_str();
        for (int finish = 0; finish < 3; ++finish) {
            game::GetGameScript()->DoLuaString("FinishCurrentEpisodeWithoutDelay()");
            after.push_back(game::GetGameStateStore()->CurrentEpisode->Peek());
        }
    };
    EXPECT_EQ(RunInProcess(10), 0);
    EXPECT_EQ(size("default_2.dat"), 177) << "the save before the first profile switch";
    EXPECT_EQ(after, (std::vector<unsigned>{1, 2, 2})) << "after the last episode the story stays on it";
    EXPECT_EQ(size(id + "_2.dat"), 177);
    EXPECT_EQ(size(id + "_7.dat"), -1) << "statistics nobody counted are not written";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();

    // The next run resumes there; restarting the story deletes stores 0 to 8.
    EngineServices() = TEngineServices();
    ClearSettings();
    g_run = TestRun();
    unsigned resumed = 99;
    unsigned restarted = 99;
    long storeTwoAfterRestart = 0;
    long preferencesAfterRestart = 0;
    g_run.afterUpdate = [&](int frame) {
        if (frame != 3)
            return;
        resumed = game::GetGameStateStore()->CurrentEpisode->Peek();
        game::GetStorageManager()->DeleteUserStoreFiles();
        storeTwoAfterRestart = size(id + "_2.dat");
        preferencesAfterRestart = size(id + "_9.dat");
        restarted = game::GetGameStateStore()->CurrentEpisode->Peek();
    };
    EXPECT_EQ(RunInProcess(5), 0);
    EXPECT_EQ(resumed, 2u);
    EXPECT_EQ(storeTwoAfterRestart, -1);
    EXPECT_EQ(preferencesAfterRestart, 72) << "the preferences outlive a restart of the story";
    EXPECT_EQ(restarted, 0u);
}

TEST_F(SampleContent, ACheckBoxAndASliderDrawTheContentsFacesAndFollowTheMouse)
{
    std::unique_ptr<game::CheckBox> box;
    std::unique_ptr<game::Slider> slider;
    g_run.afterUpdate = [&](int frame) {
        if (frame == 2) {
            box = std::make_unique<game::CheckBox>("mute_sounds", TRect(600, 300, 0, 0));
            slider = std::make_unique<game::Slider>("music_volume", TRect(500, 400, 760, 0));
            slider->SetValue(0.5f); // the knob's centre at 630
        } else if (frame == 10) {
            box->OnMouseMove(TPoint(610, 310));
            slider->OnMouseMove(TPoint(630, 408));
        } else if (frame == 20) {
            box->OnMouseDown(TPoint(610, 310));
        }
    };
    g_run.afterDraw = [&] {
        if (box) {
            box->Draw();
            slider->Draw();
        }
    };
    g_run.capture = {5, 15, 25};
    EXPECT_EQ(RunInProcess(25), 0);
    ASSERT_TRUE(box && slider);
    EXPECT_EQ(box->rect, TRect(600, 300, 624, 324)) << "as large as the content's 24 x 24 face";
    EXPECT_EQ(slider->rect.bottom, 416);
    EXPECT_FLOAT_EQ(slider->travelStart, 505.0f);
    EXPECT_FLOAT_EQ(slider->travelEnd, 755.0f);
    const auto is = &IsNear;
    const Frame& idle = g_run.captured[5];
    ASSERT_FALSE(idle.Empty());
    Keep(idle, "controls_idle");
    // The drawn faces (tools/sample_art/controls.svg): the box a cream
    // square in a brass rim, lit under the mouse, its tick green ink; the
    // rail a groove of dark wood between brass caps, the knob brass.
    EXPECT_TRUE(is(idle.At(602, 312), 201, 160, 64)) << "the box's rim";
    EXPECT_TRUE(is(idle.At(612, 308), 246, 236, 212)) << "its paper";
    EXPECT_TRUE(is(idle.At(610, 316), 246, 236, 212)) << "no tick";
    EXPECT_TRUE(is(idle.At(503, 408), 201, 160, 64)) << "left cap";
    EXPECT_TRUE(is(idle.At(560, 408), 58, 36, 20)) << "rail";
    EXPECT_TRUE(is(idle.At(756, 408), 201, 160, 64)) << "right cap";
    EXPECT_TRUE(is(idle.At(631, 413), 201, 160, 64)) << "knob";
    const Frame& hovered = g_run.captured[15];
    Keep(hovered, "controls_hovered");
    EXPECT_TRUE(is(hovered.At(602, 312), 242, 210, 122)) << "the lit rim";
    EXPECT_TRUE(is(hovered.At(612, 308), 255, 250, 240)) << "the lit paper";
    EXPECT_TRUE(is(hovered.At(610, 316), 255, 250, 240)) << "still no tick";
    EXPECT_TRUE(is(hovered.At(631, 413), 242, 210, 122)) << "the lit knob";
    const Frame& checked = g_run.captured[25];
    Keep(checked, "controls_checked");
    EXPECT_TRUE(is(checked.At(610, 316), 46, 106, 58)) << "the tick";
    EXPECT_TRUE(is(checked.At(602, 312), 242, 210, 122)) << "lit while the mouse stays";
    EXPECT_TRUE(box->checked);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

TEST_F(SampleContent, TheAnimationManagerLivesThroughTheSessionAndADamagedStateFileIsOnlyAWarning)
{
    const std::string data = UserData();
    bool during = false;
    std::string id;
    g_run.afterUpdate = [&](int frame) {
        if (frame != 3)
            return;
        during = game::GetAnimationManager() != nullptr;
        id = game::GetProfileManager()->GetUserIdentificator(0).c_str();
    };
    EXPECT_EQ(RunInProcess(5), 0);
    EXPECT_TRUE(during) << "made in the session's set-up";
    EXPECT_EQ(game::GetAnimationManager(), nullptr) << "deleted in its tear-down";
    ASSERT_FALSE(id.empty());
    EXPECT_FALSE(std::filesystem::exists(data + id + "_3.dat"))
        << "no animation state changed, nothing saved";

    // The player's animation states, cut off inside their first record.
    const std::string file = id + "_3.dat";
    std::ofstream(data + file, std::ios::binary) << std::string("\x01\x00\x00\x00\x02\x00\x00\x00\x61", 9);
    EngineServices() = TEngineServices();
    ClearSettings();
    g_run = TestRun();
    EXPECT_EQ(RunInProcess(5), 0);
    const std::string log = Log();
    EXPECT_EQ(WarningsWith(file), 1) << log;
    EXPECT_EQ(ErrorLines(log), std::vector<std::string>()) << log;
}

TEST_F(SampleContent, InventoryEntriesTakeTheirIconsAndTooltipsFromTheContent)
{
    ExpectCleanRun(30, "&sample=engine");

    EngineServices() = TEngineServices();
    ClearSettings();
    g_run = TestRun();
    size_t definitions = 0;
    QL50::TVec2 icon;
    std::string tooltip;
    bool counterPlate = false;
    g_run.afterUpdate = [&](int frame) {
        if (frame != 3)
            return;
        if (const game::IconTable* table = game::IconTable::GetInstance())
            definitions = table->GetCount();
        const auto key = std::make_shared<game::InventoryEntry>("inv_key");
        if (key->GetStandardIcon() != nullptr)
            icon = key->GetStandardIcon()->GetSize();
        tooltip = key->GetTooltipText().c_str();
        game::VisualItemManager* auxiliary = game::GetAuxiliaryManager();
        counterPlate =
            auxiliary != nullptr && auxiliary->GetSet("auxilary_pr_inventorycounter", true) != nullptr;
    };
    EXPECT_EQ(RunInProcess(5), 0);
    EXPECT_EQ(definitions, 2u);
    EXPECT_EQ(icon.x, 64.0f);
    EXPECT_EQ(icon.y, 64.0f);
    EXPECT_EQ(tooltip, "A small brass key");
    EXPECT_TRUE(counterPlate);
    EXPECT_EQ(game::IconTable::GetInstance(), nullptr) << "destroyed in the tear-down";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

TEST_F(SampleContent, ParkedMotionChainsLoadWithThePlayerAndADamagedFileIsOnlyAWarning)
{
    const std::string data = UserData();
    auto read = [&](const std::string& name) {
        std::ifstream in(data + name, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    };
    auto u32 = [](uint32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); };
    auto text = [&](const std::string& value) { return u32(uint32_t(value.size() + 1)) + value + '\0'; };
    bool during = false;
    std::string id;
    g_run.afterUpdate = [&](int frame) {
        if (frame != 3)
            return;
        during = game::GetGameMotionManager() != nullptr;
        id = game::GetProfileManager()->GetUserIdentificator(0).c_str();
    };
    EXPECT_EQ(RunInProcess(5), 0);
    EXPECT_TRUE(during) << "made in the session's set-up";
    EXPECT_EQ(game::GetGameMotionManager(), nullptr) << "deleted in its tear-down";
    ASSERT_FALSE(id.empty());
    EXPECT_FALSE(std::filesystem::exists(data + id + "_8.dat")) << "nothing parked, nothing saved";

    // A delay D7 of 2000 ms and then L7, parked for the screen "pipes".
    const std::string file = id + "_8.dat";
    const std::string pipes = u32(1) + text("pipes") + u32(2) + u32(2) + text("D7") + u32(1) + u32(1) +
                              u32(1) + u32(0) + u32(1) + text("L7") + u32(2000) + u32(5) + text("L7") +
                              u32(1) + u32(1) + u32(1) + u32(0) + u32(0) +
                              text("ShowGuide('HudCharacterShow')") + u32(1) + text("D7") + u32(0);
    std::ofstream(data + file, std::ios::binary) << pipes;
    EngineServices() = TEngineServices();
    ClearSettings();
    g_run = TestRun();
    std::string saved;
    std::string running;
    std::string follower;
    g_run.afterUpdate = [&](int frame) {
        if (frame != 3)
            return;
        game::GetGameMotionManager()->GetStates();
        game::GetStorageManager()->SaveAll();
        saved = read(file);
        game::MotionManager screen;
        screen.SetKey("pipes");
        screen.SetPersistent(true);
        screen.LoadMotionStates();
        for (const auto& motion : screen.GetRunning()) {
            running += motion->GetName().c_str();
            for (const auto& next : motion->GetFollowers())
                follower += next->GetName().c_str();
        }
    };
    EXPECT_EQ(RunInProcess(5), 0);
    EXPECT_EQ(saved, pipes) << "marked and saved after the load, the file keeps its bytes";
    EXPECT_EQ(running, "D7");
    EXPECT_EQ(follower, "L7");
    EXPECT_EQ(Log().find("WARNING"), std::string::npos) << Log();

    // A motion of an unknown kind: one warning, and the game runs.
    std::string damaged = pipes;
    damaged[4 + 10 + 4] = 6;
    std::ofstream(data + file, std::ios::binary) << damaged;
    EngineServices() = TEngineServices();
    ClearSettings();
    g_run = TestRun();
    EXPECT_EQ(RunInProcess(5), 0);
    const std::string log = Log();
    EXPECT_EQ(WarningsWith(""), 1) << log;
    EXPECT_EQ(ErrorLines(log), std::vector<std::string>()) << log;
}

TEST_F(SampleContent, TheGameCursorDrawsItsArrowAtTheMouseAndThePickBesideIt)
{
    const auto near = &IsNear;
    // Frames: 5 before any move; 10 after a move to (600, 400); 15 after the
    // mouse left; then the pick grown in; the frame after it is cleared at
    // once; and the pick again with the system pointer chosen.
    int grown = 0;
    int cleared = 0;
    int systemPointer = 0;
    uint32_t pickedAt = 0;
    uint32_t grownAt = 0;
    bool hiddenAtStart = false;
    bool shownWithFlag = false;
    g_run.capture = {5, 10, 15};
    auto transitionDone = [] {
        const std::shared_ptr<game::Sequencer> timer = game::Cursor::GetInstance()->GetTransitionTimer();
        return timer->IsAtEnd();
    };
    auto musicTime = [] { return game::GetClockManager()->FindClock(game::kMusicClock)->GetTime(); };
    g_run.afterUpdate = [&](int frame) {
        if (frame == 2)
            hiddenAtStart = !TPlatform::Instance()->GetData()->cursorVisible;
        if (frame == 6)
            Send(kEventMouseMove, 0, 600, 400);
        if (frame == 11)
            Send(kEventMouseLeave, 0, 0, 0);
        if (frame == 16) {
            Send(kEventMouseMove, 0, 600, 400);
            game::Cursor::SetSecondaryCursor("pick", false);
            pickedAt = musicTime();
        }
        if (frame > 16 && grown == 0 && transitionDone()) {
            grown = frame + 1;
            grownAt = musicTime();
            g_run.capture.insert(grown);
        }
        if (grown != 0 && frame == grown + 1) {
            game::Cursor::SetSecondaryCursor("", true);
            cleared = frame;
            g_run.capture.insert(cleared);
        }
        if (cleared != 0 && frame == cleared + 1) {
            game::SetUsesSystemCursor(true);
            game::Cursor::SetSecondaryCursor("pick", false);
        }
        if (cleared != 0 && frame > cleared + 1 && systemPointer == 0 && transitionDone()) {
            systemPointer = frame + 1;
            g_run.capture.insert(systemPointer);
        }
        if (systemPointer != 0 && frame == systemPointer + 1)
            shownWithFlag = TPlatform::Instance()->GetData()->cursorVisible;
    };
    EXPECT_EQ(RunInProcessOnHandTime(400), 0);
    EXPECT_TRUE(hiddenAtStart) << "the game draws its own pointer";
    ASSERT_NE(grown, 0) << "the pick grew in within the run";
    ASSERT_NE(systemPointer, 0);
    EXPECT_GE(grownAt - pickedAt, 190u) << "190 ms of music time";
    EXPECT_TRUE(shownWithFlag) << "the system's arrow follows the player's choice";

    const Frame& before = g_run.captured[5];
    const Frame& moved = g_run.captured[10];
    const Frame& left = g_run.captured[15];
    ASSERT_FALSE(before.Empty() || moved.Empty() || left.Empty());
    Keep(moved, "cursor_moved");
    EXPECT_TRUE(near(moved.At(600, 405), 43, 26, 16)) << "the arrow's umber outline below its tip";
    EXPECT_TRUE(near(moved.At(603, 412), 251, 243, 220)) << "its cream inside";
    EXPECT_FALSE(moved.SameBox(before, 596, 396, 640, 440));
    EXPECT_TRUE(left.SameBox(before, 590, 390, 660, 460)) << "nothing after the mouse left";

    const Frame& withPick = g_run.captured[grown];
    Keep(withPick, "cursor_pick");
    EXPECT_TRUE(near(withPick.At(640, 440), 240, 210, 40)) << "the yellow pick at the secondary's place";
    EXPECT_TRUE(near(withPick.At(633, 433), 240, 210, 40));
    const Frame& clearedFrame = g_run.captured[cleared];
    EXPECT_TRUE(clearedFrame.SameBox(before, 630, 430, 660, 460)) << "gone in the frame after the call";
    const Frame& flagged = g_run.captured[systemPointer];
    Keep(flagged, "cursor_system_pointer");
    EXPECT_TRUE(near(flagged.At(640, 440), 240, 210, 40));
    EXPECT_TRUE(flagged.SameBox(before, 590, 390, 630, 430)) << "no arrow with the system pointer";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
    EXPECT_EQ(WarningsWith("CURSOR"), 0) << Log();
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

TEST_F(SampleContent, TheStudyTakesTheLampsClickOpensItsBoxAndTheFramesCloseReturnsToIt)
{
    constexpr int kLampX = 70, kLampY = 430;
    constexpr int kCloseX = 512, kCloseY = 537;
    constexpr int kFrames = 2600;
    RegisterTestHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        int sceneFrame = -1, lampFrame = -1, zoominFrame = -1, zoominShownFrame = -1, closeFrame = -1,
            backFrame = -1;
        Pixel scene{}, zoomin{};
        uint32_t lampState = 0;
        float humScene = -1, humZoomin = -1, humBack = -1;
        size_t playingBefore = 0, playingAfter = 0;
        std::string storeScene;
        std::vector<std::pair<std::string, uint32_t>> log;
        std::string id;
    } seen;
    g_run.afterFrame = [&](int frame) {
        game::GameWindow* window = game::GameWindow::GetInstance();
        game::PuzzleLogicalSequence* sequence = window != nullptr ? window->GetSequence() : nullptr;
        if (sequence == nullptr)
            return;
        seen.id = game::GetProfileManager()->GetUserIdentificator(0).c_str();
        seen.storeScene = sequence->GetCurrentScene().c_str();
        seen.log.clear();
        for (const auto& [name, state] : sequence->GetStateLog())
            seen.log.emplace_back(name.c_str(), state);
        const std::string shown = sequence->GetShownAreaName().c_str();
        const auto is = [](const Pixel& p, int r, int g, int b) { return p.r == r && p.g == g && p.b == b; };
        if (seen.sceneFrame < 0) {
            // Shown, faded in and ready for input.
            if (shown == "ho_study" && sequence->IsSceneReady() && is(PixelNow(8, 8), 240, 140, 20))
                seen.sceneFrame = frame;
            return;
        }
        if (seen.lampFrame < 0 && frame >= seen.sceneFrame + 2) {
            seen.scene = PixelNow(8, 8);
            Click(kLampX, kLampY);
            Send(kEventMouseMove, 0, 900, 700);
            seen.lampFrame = frame;
            return;
        }
        if (seen.lampFrame > 0 && seen.zoominFrame < 0 && frame == seen.lampFrame + 5) {
            game::LogicalItem* lamp = sequence->GetCurrentBlock()->FindItem("study_lamp");
            seen.lampState = lamp != nullptr ? lamp->GetState() : 0;
            seen.humScene = LampHum(*sequence);
            seen.playingBefore = game::GetExtendedSoundManager()->GetPlayingCount();
            game::GetGameScript()->DoLuaString("EnterZoomin('ag_study_box_zoomin')");
            seen.playingAfter = game::GetExtendedSoundManager()->GetPlayingCount();
            seen.zoominFrame = frame;
            return;
        }
        if (seen.zoominFrame > 0 && seen.closeFrame < 0 && seen.zoominShownFrame < 0 &&
            is(PixelNow(270, 142), 240, 120, 180)) {
            seen.zoominShownFrame = frame;
            seen.zoomin = PixelNow(270, 142);
            seen.humZoomin = LampHum(*sequence);
            return;
        }
        if (seen.zoominShownFrame > 0 && seen.closeFrame < 0 && frame == seen.zoominShownFrame + 5) {
            Click(kCloseX, kCloseY);
            Send(kEventMouseMove, 0, 900, 700);
            seen.closeFrame = frame;
            return;
        }
        if (seen.closeFrame > 0 && seen.backFrame < 0 && shown == "ho_study" &&
            sequence->GetCurrentZoomin().IsEmpty()) {
            seen.backFrame = frame;
            seen.humBack = LampHum(*sequence);
        }
    };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ho_study"), 0);
    ASSERT_GT(seen.sceneFrame, 0) << Log();
    EXPECT_TRUE(IsNear(seen.scene, 240, 140, 20)) << "orange, the study's swatch";
    ASSERT_GT(seen.lampFrame, 0);
    EXPECT_EQ(seen.lampState, 2001u) << "the lamp is lit";
    EXPECT_FLOAT_EQ(seen.humScene, 0.6f);
    ASSERT_GT(seen.zoominFrame, 0);
    EXPECT_GT(seen.playingAfter, seen.playingBefore) << "\"dialog_in\" plays";
    EXPECT_FLOAT_EQ(seen.humZoomin, 0.15f);
    ASSERT_GT(seen.closeFrame, 0);
    EXPECT_EQ(PaletteName(seen.zoomin), "pink") << "the box's swatch";
    EXPECT_FLOAT_EQ(seen.humBack, 0.6f) << "back in the study";
    EXPECT_EQ(seen.storeScene, "ho_study");
    EXPECT_NE(std::find(seen.log.begin(), seen.log.end(), std::make_pair(std::string("study_lamp"), 2001u)),
              seen.log.end());
    // Saved at the exit: the scene and the lamp's change with its state.
    ASSERT_FALSE(seen.id.empty());
    const std::string store = ReadFile(UserData() + seen.id + "_1.dat");
    // Names are written with their length and closing zero, states as
    // 32-bit little-endian numbers.
    const auto saved = [](const char* name) { return std::string(name, std::strlen(name) + 1); };
    EXPECT_EQ(store.find(std::string("\x09\0\0\0", 4) + saved("ho_study")), 0u)
        << "the current scene first: " << ::testing::PrintToString(store);
    EXPECT_NE(store.find(saved("study_lamp") + std::string("\xD1\x07\0\0", 4)), std::string::npos)
        << ::testing::PrintToString(store);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

TEST_F(SampleContent, TheStudysFirstVisitListsTheCupAndTheQuillOnTheHud)
{
    constexpr int kFrames = 200;
    RegisterTestHud();
    SetSetting("sample", "scene");
    int readyFrame = -1;
    std::vector<std::string> listed;
    std::vector<unsigned> counts;
    std::vector<std::string> stored;
    // The pictures of the dealt cup and quill once the study has faded in;
    // a click on the cup while it still fades in is kept out.
    int shownFrame = -1, earlyClickFrame = -1;
    Pixel cup{}, quill{};
    uint32_t cupWhenShown = 0;
    g_run.afterFrame = [&](int frame) {
        game::GameWindow* window = game::GameWindow::GetInstance();
        game::PuzzleLogicalSequence* sequence = window != nullptr ? window->GetSequence() : nullptr;
        if (sequence == nullptr || shownFrame > 0)
            return;
        if (readyFrame > 0) {
            const Pixel id = PixelNow(8, 8);
            if (id.r == 240 && id.g == 140 && id.b == 20) {
                shownFrame = frame;
                cup = PixelNow(232, 332);
                quill = PixelNow(632, 452);
                cupWhenShown = StateOf(*sequence, "cup");
            } else if (earlyClickFrame < 0) {
                ClickAndMoveAway(232, 332);
                earlyClickFrame = frame;
            }
            return;
        }
        if (std::string(sequence->GetShownAreaName().c_str()) != "ho_study" || !sequence->IsSceneReady())
            return;
        game::SceneHud* hud = game::FindCurrentSceneHud();
        auto* test = dynamic_cast<TestHud*>(hud);
        if (test == nullptr)
            return;
        readyFrame = frame;
        listed = test->list->Names();
        for (const auto& entry : test->list->entries)
            counts.push_back(entry.second->count);
        if (game::GameStateStore* store = game::GetGameStateStore())
            for (const QL50::str& name : store->GetAreaItemList("ho_study"))
                stored.emplace_back(name.c_str());
    };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ho_study"), 0);
    ASSERT_GT(readyFrame, 0) << Log();
    EXPECT_EQ(listed, (std::vector<std::string>{"list_cup", "list_quill"}));
    EXPECT_EQ(counts, (std::vector<unsigned>{1u, 1u})) << "one object left on each line";
    EXPECT_EQ(stored, (std::vector<std::string>{"list_cup", "list_quill"})) << "the visit's list is kept";
    ASSERT_GT(shownFrame, 0) << "faded in";
    EXPECT_TRUE(IsNear(cup, 255, 255, 255)) << "the white cup is drawn";
    EXPECT_TRUE(IsNear(quill, 200, 200, 200)) << "the light quill is drawn";
    ASSERT_GT(earlyClickFrame, 0);
    EXPECT_EQ(cupWhenShown, 1u) << "the click during the fade-in reached nothing";
    EXPECT_EQ(Log().find("Clicked on ho_study_pr_cup"), std::string::npos);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

TEST_F(SampleContent, TheStudysObjectsKeyAndLockArePlayedAndTheNextStartOpensTheBoxForTheGem)
{
    constexpr int kFrames = 900;
    RegisterTestHud();
    SetSetting("sample", "scene");
    struct FirstRun
    {
        uint32_t listCup = 0, listQuill = 0, invKeyAfterHalf = 0, invKeyHeld = 0, invKeyPlaced = 0,
                 gateBox = 0;
        int cupStatus = -1, quillStatus = -1;
        unsigned cupCount = 9;
        uint32_t halfCollected = 0, halfRequired = 0, wholeCollected = 0;
        float hum = -1;
        bool held = false, heldAfter = true, entryAfter = true;
        int32_t heldDisplay = -1;
        std::vector<std::string> picks, flights;
    } one;
    PlayThrough play;
    play.Add("the study shown", nullptr, StudyShown);
    play.Click("cup", 232, 332, "cup", 3, [&](game::PuzzleLogicalSequence& s) {
        one.listCup = StateOf(s, "list_cup");
        const auto* entry = static_cast<TestHud::Entry*>(CurrentTestHud()->list->FindEntry("list_cup"));
        one.cupStatus = entry != nullptr ? entry->status : -1;
        one.cupCount = entry != nullptr ? entry->count : 9;
    });
    play.Click("quill", 632, 452, "list_quill", 1000, [&](game::PuzzleLogicalSequence&) {
        const auto* entry = static_cast<TestHud::Entry*>(CurrentTestHud()->list->FindEntry("list_quill"));
        one.quillStatus = entry != nullptr ? entry->status : -1;
    });
    play.Click("key_a", 144, 584, "key_a", 3, [&](game::PuzzleLogicalSequence& s) {
        one.invKeyAfterHalf = StateOf(s, "inv_key");
        if (auto entry = EdithsEntry("inv_key")) {
            one.halfCollected = entry->GetCollectedCount();
            one.halfRequired = entry->GetRequiredCount();
        }
    });
    play.Click("key_b", 904, 584, "inv_key", 1004, [&](game::PuzzleLogicalSequence&) {
        if (auto entry = EdithsEntry("inv_key"))
            one.wholeCollected = entry->GetCollectedCount();
    });
    play.Click("lamp", 70, 430, "study_lamp", 2001,
               [&](game::PuzzleLogicalSequence& s) { one.hum = LampHum(s); });
    play.Until(
        "the key picked from the bar", [](auto&) { CurrentTestHud()->ClickEntry(EdithsEntry("inv_key")); },
        "inv_key", 1003,
        [&](game::PuzzleLogicalSequence&) {
            const auto entry = EdithsEntry("inv_key");
            one.held = entry != nullptr && game::GameWindow::GetInstance()->GetHeldItem() == entry;
            one.heldDisplay = entry != nullptr ? entry->GetDisplayState() : -1;
        });
    play.Click("lock", 510, 260, "study_lock", 2, [&](game::PuzzleLogicalSequence& s) {
        one.invKeyPlaced = StateOf(s, "inv_key");
        one.gateBox = StateOf(s, "gate_box");
        one.entryAfter = EdithsEntry("inv_key") != nullptr;
        one.heldAfter = game::GameWindow::GetInstance()->GetHeldItem() != nullptr;
        one.picks = CurrentTestHud()->itemPicks;
        one.flights = CurrentTestHud()->inventoryFlights;
    });
    g_run.afterFrame = [&](int frame) { play.Frame(frame); };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ho_study"), 0);
    ASSERT_TRUE(play.Finished()) << "stuck at " << play.Stuck() << "\n" << Log();
    EXPECT_EQ(one.listCup, 1000u) << "the cup's line is done";
    EXPECT_EQ(one.cupStatus, 1) << "and shown as found";
    EXPECT_EQ(one.cupCount, 0u);
    EXPECT_EQ(one.quillStatus, 1);
    EXPECT_EQ(one.invKeyAfterHalf, 1002u) << "half a key is still being collected";
    EXPECT_EQ(one.halfCollected, 1u);
    EXPECT_EQ(one.halfRequired, 2u) << "the bar counts 1/2";
    EXPECT_EQ(one.wholeCollected, 2u);
    EXPECT_FLOAT_EQ(one.hum, 0.6f);
    EXPECT_TRUE(one.held) << "the key hangs on the cursor";
    EXPECT_EQ(one.heldDisplay, 1) << "its place in the bar is shaded";
    EXPECT_EQ(one.invKeyPlaced, 1000u) << "the key is used up";
    EXPECT_FALSE(one.entryAfter) << "and gone from the bar";
    EXPECT_FALSE(one.heldAfter) << "and from the cursor";
    EXPECT_EQ(one.gateBox, 3000u) << "the lock opens the box";
    EXPECT_EQ(one.picks, (std::vector<std::string>{"ho_study_pr_cup", "ho_study_pr_quill"}))
        << "the listed objects fly to the list";
    EXPECT_EQ(one.flights,
              (std::vector<std::string>{"piece key_a", "fly inv_key", "piece key_b", "fly inv_key"}))
        << "each half of the key flies into the bar";
    std::string log = Log();
    for (const char* set : {"cup", "quill", "key_a", "key_b", "lamp_off", "lock"})
        EXPECT_NE(log.find(std::string("WARNING (#LO): Clicked on ho_study_pr_") + set), std::string::npos)
            << set;
    EXPECT_EQ(ErrorLines(log), std::vector<std::string>()) << log;

    // The next start reads the stores back and replays the study as it was
    // left; the box opens over it, its gem pays, and its frame closes.
    EngineServices() = TEngineServices();
    ClearSettings();
    g_run = TestRun();
    RegisterTestHud();
    SetSetting("sample", "scene");
    struct SecondRun
    {
        std::map<std::string, uint32_t> logged;
        std::map<std::string, uint32_t> replayed;
        std::map<std::string, uint32_t> characters;
        std::vector<std::string> list;
        std::vector<int> listStatus;
        int foundObjects = -1;
        size_t entries = 99;
        float humScene = -1, humZoomin = -1, humBack = -1;
        uint32_t gem = 0, gateBox = 0;
        bool empty = false;
    } two;
    PlayThrough again;
    again.Add("the study replayed", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (!StudyShown(s))
            return false;
        for (const auto& [name, state] : s.GetStateLog())
            two.logged[name.c_str()] = state;
        for (const char* name : {"cup", "quill", "key_a", "key_b", "inv_key", "list_cup", "list_quill",
                                 "study_lamp", "study_lock", "gate_box"})
            two.replayed[name] = StateOf(s, name);
        for (const auto& [name, character] : s.GetItemCharacters())
            two.characters[name.c_str()] = character;
        for (const QL50::str& name : game::GetGameStateStore()->GetAreaItemList("ho_study"))
            two.list.emplace_back(name.c_str());
        for (const auto& entry : CurrentTestHud()->list->entries)
            two.listStatus.push_back(entry.second->status);
        const auto& acts = game::GetStatisticsManager()->Acts->Peek();
        two.foundObjects = acts.count(1) != 0 ? acts.at(1).GetItemCount(6) : -1;
        game::InventoryContainer* container = game::FindInventoryContainer(1);
        two.entries = container != nullptr ? container->GetEntries().size() : 99;
        two.humScene = LampHum(s);
        return true;
    });
    again.Add(
        "box", [](auto&) { ClickAndMoveAway(510, 360); },
        [&](game::PuzzleLogicalSequence& s) {
            const auto exactly = [](const Pixel& p, int r, int g, int b) {
                return p.r == r && p.g == g && p.b == b;
            };
            if (s.GetCurrentZoomin() != "ag_study_box_zoomin" ||
                !exactly(PixelNow(270, 142), 240, 120, 180) || !exactly(PixelNow(512, 334), 60, 200, 230))
                return false;
            two.humZoomin = LampHum(s);
            return true;
        });
    again.Click("gem", 512, 334, "gem", 3,
                [&](game::PuzzleLogicalSequence& s) { two.gateBox = StateOf(s, "gate_box"); });
    again.Add(
        "the frame's Close", [](auto&) { ClickAndMoveAway(512, 537); },
        [&](game::PuzzleLogicalSequence& s) {
            if (!s.GetCurrentZoomin().IsEmpty() || std::string(s.GetShownAreaName().c_str()) != "ho_study")
                return false;
            two.humBack = LampHum(s);
            auto* study = dynamic_cast<game::LogicalAreaItem*>(s.GetCurrentBlock()->FindItem("ho_study"));
            two.empty = study != nullptr && study->IsEmpty();
            return true;
        });
    g_run.afterFrame = [&](int frame) { again.Frame(frame); };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ho_study"), 0);
    ASSERT_TRUE(again.Finished()) << "stuck at " << again.Stuck() << "\n" << Log();
    const std::map<std::string, uint32_t> expected = {
        {"cup", 3},   {"list_cup", 1000}, {"quill", 3},         {"list_quill", 1000}, {"key_a", 3},
        {"key_b", 3}, {"inv_key", 1000},  {"study_lamp", 2001}, {"study_lock", 2},    {"gate_box", 3000}};
    for (const auto& [name, state] : expected) {
        EXPECT_EQ(two.logged[name], state) << name << " as store 1 kept it";
        EXPECT_EQ(two.replayed[name], state) << name << " replayed";
    }
    EXPECT_EQ(two.characters, (std::map<std::string, uint32_t>{{"inv_key", 1}}));
    EXPECT_EQ(two.list, (std::vector<std::string>{"list_cup", "list_quill"}))
        << "store 2 kept the visit's list";
    EXPECT_EQ(two.listStatus, (std::vector<int>{1, 1})) << "both lines found";
    EXPECT_EQ(two.foundObjects, 4) << "store 7 counted the cup, the quill and the two halves";
    EXPECT_EQ(two.entries, 0u) << "the used key is not back in the bar";
    EXPECT_FLOAT_EQ(two.humScene, 0.6f) << "the lamp hums again";
    EXPECT_FLOAT_EQ(two.humZoomin, 0.15f);
    EXPECT_EQ(two.gateBox, 3001u);
    EXPECT_FLOAT_EQ(two.humBack, 0.6f);
    EXPECT_FALSE(two.empty) << "the jigsaw is left to do in the study";
    log = Log();
    EXPECT_NE(log.find("Callback[gem, 1]: AddToJewels(100)"), std::string::npos) << log;
    EXPECT_NE(log.find("Callback[gem, 3]: SetLOState('gate_box', 3001)"), std::string::npos) << log;
    EXPECT_EQ(ErrorLines(log), std::vector<std::string>()) << log;
}

TEST_F(SampleContent, TheStudysBoardGateOpensTheBoardWithItsTilesAndAJewelFallsIn)
{
    constexpr int kFrames = 500;
    RegisterTestHud();
    SetSetting("sample", "scene");
    BoardRun seen;
    g_run.afterFrame = [&](int frame) {
        if (!WalkToTheStudysBoard(seen, frame))
            return;
        if (seen.boardFrame > 0 && seen.dropFrame < 0 && frame >= seen.boardFrame + 2) {
            game::GetGameScript()->DoLuaString("AddSingleJewel(2,2,false)");
            seen.dropFrame = frame;
            return;
        }
        if (seen.dropFrame > 0 && seen.jewelFrame < 0 && frame <= seen.dropFrame + 63) {
            const std::string colour = PaletteName(PixelNow(512, 330));
            if (colour == "red" || colour == "green" || colour == "blue" ||
                IsNear(PixelNow(512, 330), 240, 160, 20)) {
                seen.jewelFrame = frame;
                seen.jewel = colour;
            }
            return;
        }
        if (seen.jewelFrame > 0 && seen.upgradesFrame < 0) {
            game::GetGameScript()->DoLuaString("ShowUpgradesWindow()");
            seen.upgradesFrame = frame;
            auto* board = dynamic_cast<game::JBSurface*>(game::GetMainSurface().get());
            seen.upgradesState = board != nullptr ? board->GetBoardState() : -1;
            seen.bound = board != nullptr && board->IsBound();
            std::shared_ptr<game::DialogueSurface> dialogue =
                game::GetDialogueSurface(game::GameWindow::GetInstance()->GetSurfaceContainer());
            seen.shopShown = dialogue != nullptr && std::dynamic_pointer_cast<game::UpgradesContent>(
                                                        dialogue->GetCurrentContent()) != nullptr;
        }
    };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ho_study"), 0);
    ASSERT_GT(seen.sceneFrame, 0) << Log();
    ASSERT_GT(seen.boardFrame, 0) << "the gate leads to the board\n" << Log();
    EXPECT_EQ(PaletteName(seen.swatch), "green");
    ASSERT_EQ(seen.tiles.size(), 21u);
    for (size_t i = 0; i < seen.tiles.size(); ++i)
        EXPECT_TRUE(IsGrey(seen.tiles[i]))
            << "cell " << i << ": " << seen.tiles[i].r << "," << seen.tiles[i].g << "," << seen.tiles[i].b;
    EXPECT_FALSE(IsGrey(seen.hole)) << "a hole shows no tile";
    ASSERT_GT(seen.jewelFrame, 0) << "a jewel lands within a second\n" << Log();
    EXPECT_EQ(seen.upgradesState, 1);
    EXPECT_TRUE(seen.shopShown) << "the board opens the bonus shop";
    EXPECT_TRUE(seen.bound);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

TEST_F(SampleContent, OnTheStudysBoardAPressSelectsAJewelAndANeighbourSwapsOrBumps)
{
    constexpr int kFrames = 600;
    // The middle cell and its four neighbours, the board's only cells here.
    const game::CellPos kCells[] = {{1, 2}, {2, 1}, {2, 2}, {2, 3}, {3, 2}};
    WriteThePlusBoard(Assets());
    RegisterTestHud();
    SetSetting("sample", "scene");
    BoardRun seen;
    struct
    {
        int fillFrame = -1, selectFrame = -1, swapFrame = -1, settledFrame = -1, holeFrame = -1;
        game::CellPos selected, afterHole{0, 0};
        QL50::TVec2 marker;
        bool markerShown = false, valid = false, bothMoving = false;
        std::string before, after;
        size_t clickLogs = 0, mismatchLogs = 0;
        int scoreBefore = 0, scoreAfter = 0;
    } hand;
    const auto board = [] { return dynamic_cast<game::JBSurface*>(game::GetMainSurface().get()); };
    const auto kinds = [&] {
        std::string text;
        for (const game::CellPos& cell : kCells)
            text += std::to_string(board()->GetCell(cell.x, cell.y)->GetJewelTypeIndex()) + " ";
        return text;
    };
    const auto allIdle = [&] {
        for (const game::CellPos& cell : kCells) {
            const game::GameSet* jewel = board()->GetJewelAt(cell.x, cell.y);
            if (jewel == nullptr || jewel->motion != game::GameSet::kIdle)
                return false;
        }
        return true;
    };
    g_run.afterFrame = [&](int frame) {
        if (!WalkToTheStudysBoard(seen, frame) || board() == nullptr)
            return;
        if (hand.fillFrame < 0) {
            game::GetGameScript()->DoLuaString("JewelStartGameplay() AddSingleJewel(1,2,false) "
                                               "AddSingleJewel(2,1,false) AddSingleJewel(2,2,false) "
                                               "AddSingleJewel(2,3,false) AddSingleJewel(3,2,false)");
            board()->UnlockInput();
            // Unnamed, their plays leave a line in the log.
            game::GetExtendedSoundManager()->ForgetSound("jb_gemclick");
            game::GetExtendedSoundManager()->ForgetSound("jb_mismatch");
            hand.fillFrame = frame;
            return;
        }
        if (hand.selectFrame < 0) {
            if (!allIdle())
                return;
            Click(512, 330);
            hand.selectFrame = frame;
            hand.selected = board()->GetSelectedCell();
            game::VisualItemSet* marker = board()->GetItemManager()->GetSetContaining("_ef_preselect", false);
            hand.marker = marker->GetCenter();
            hand.markerShown = marker->IsEnabled();
            hand.clickLogs = CountOf(Log(), "Unable to find sound 'jb_gemclick'");
            return;
        }
        if (hand.swapFrame < 0) {
            hand.valid =
                board()->GetRules().TestSwap(false, {2, 2}, {2, 3}, 0) == game::SwapVerdict::kAllowed;
            hand.before = kinds();
            hand.scoreBefore = board()->GetBoardScore();
            Click(564, 330);
            hand.swapFrame = frame;
            hand.bothMoving = board()->GetJewelAt(2, 2)->motion == game::GameSet::kMoving &&
                              board()->GetJewelAt(2, 3)->motion == game::GameSet::kMoving;
            return;
        }
        if (hand.settledFrame < 0) {
            if (!allIdle())
                return;
            hand.settledFrame = frame;
            hand.after = kinds();
            hand.scoreAfter = board()->GetBoardScore();
            hand.mismatchLogs = CountOf(Log(), "Unable to find sound 'jb_mismatch'");
            Click(512, 330);
            return;
        }
        if (hand.holeFrame < 0) {
            Click(460, 278);
            hand.holeFrame = frame;
            hand.afterHole = board()->GetSelectedCell();
        }
    };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ho_study"), 0);
    ASSERT_GT(seen.boardFrame, 0) << "the gate leads to the board\n" << Log();
    ASSERT_GT(hand.selectFrame, 0) << "the five jewels land and rest\n" << Log();
    EXPECT_TRUE(game::IsSameCell(hand.selected, game::CellPos{2, 2}));
    EXPECT_TRUE(hand.markerShown);
    EXPECT_NEAR(hand.marker.x, 512.0f, 1.0f);
    EXPECT_NEAR(hand.marker.y, 330.0f, 1.0f);
    EXPECT_EQ(hand.clickLogs, 1u) << "jb_gemclick";
    ASSERT_GT(hand.settledFrame, 0) << "the jewels rest again\n" << Log();
    if (hand.valid) {
        // The line the swap made explodes, scores, and the board refills.
        EXPECT_GT(hand.scoreAfter, hand.scoreBefore);
        EXPECT_EQ(hand.mismatchLogs, 0u);
    } else {
        EXPECT_EQ(hand.after, hand.before) << "the grid is unchanged";
        // The bump's "jb_mismatch" is queued on the HUD's motions, which
        // this test's HUD has none of: it is not played here.
    }
    EXPECT_TRUE(hand.bothMoving) << "both jewels move at the press";
    ASSERT_GT(hand.holeFrame, 0);
    EXPECT_EQ(hand.afterHole.x, -1) << "a press on the hole clears the selection";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

namespace {

// Store 4 as the exit saves it after the journal was seen at its first page:
// the available pages, edith's page, the back button going back, no scene.
// Names are written with their length and closing zero, numbers as 32-bit
// little-endian values.
std::string JournalStoreAtTheFirstPage()
{
    const auto saved = [](const char* name) {
        const uint32_t length = uint32_t(std::strlen(name) + 1);
        return std::string(reinterpret_cast<const char*>(&length), 4) + std::string(name, length);
    };
    const auto number = [](uint32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); };
    return number(1) + saved("study_intro") + number(1) + number(1) + saved("study_intro") + number(1) +
           saved("");
}

} // namespace

TEST_F(SampleContent, TheJournalOpensAtEdithsFirstPageTurnsToTheIndexAndBackAndKeepsItInStoreFour)
{
    constexpr int kFrames = 2600;
    constexpr int kIndexX = 840, kIndexY = 65;
    RegisterTestHud();
    SetSetting("sample", "scene");
    struct
    {
        int openFrame = -1, indexClickFrame = -1, indexFrame = -1, linkClickFrame = -1, backFrame = -1;
        std::string swatch, opened, back;
        bool text = false;
        Pixel picture{};
        size_t links = 0;
        std::string id;
    } seen;
    // Whether a pixel of the rectangle is dark, as the pages' text is.
    const auto hasDarkPixel = [](const TRect& r) {
        const std::vector<uint8_t> pixels = PixelsNow(r.left, r.top, r.right - r.left, r.bottom - r.top);
        for (size_t i = 0; i + 2 < pixels.size(); i += 4)
            if (pixels[i] < 60 && pixels[i + 1] < 60 && pixels[i + 2] < 60)
                return true;
        return false;
    };
    g_run.afterFrame = [&](int frame) {
        const std::shared_ptr<game::JournalSurface> journal = game::GetJournalSurface();
        if (!journal || journal->GetVisibleStatus() != game::ElementVisibility::kShown ||
            !journal->GetDrawers())
            return;
        seen.id = game::GetProfileManager()->GetUserIdentificator(0).c_str();
        const std::string shown = journal->GetShownArticleName().c_str();
        const auto& left = journal->GetDrawers()->left.drawers;
        if (seen.openFrame < 0) {
            seen.openFrame = frame;
            seen.swatch = PaletteName(PixelNow(8, 8));
            seen.opened = shown;
            for (const auto& drawer : left) {
                const TRect r = drawer->GetRect();
                if (drawer->GetType() == game::JournalManager::rtText && r.bottom > r.top)
                    seen.text = seen.text || hasDarkPixel(r);
                if (drawer->GetType() == game::JournalManager::rtImage)
                    seen.picture = PixelNow((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            }
            return;
        }
        if (seen.indexClickFrame < 0 && frame >= seen.openFrame + 3) {
            Click(kIndexX, kIndexY);
            Send(kEventMouseMove, 0, 1000, 700);
            seen.indexClickFrame = frame;
            return;
        }
        if (seen.indexClickFrame > 0 && seen.indexFrame < 0 && shown == "index1") {
            seen.indexFrame = frame;
            for (const auto& drawer : left)
                seen.links += drawer->GetType() == game::JournalManager::rtIndexLink ? 1 : 0;
            return;
        }
        if (seen.indexFrame > 0 && seen.linkClickFrame < 0 && frame >= seen.indexFrame + 2) {
            for (const auto& drawer : left) {
                if (drawer->GetType() != game::JournalManager::rtIndexLink)
                    continue;
                const TRect r = drawer->GetRect();
                Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
                Send(kEventMouseMove, 0, 1000, 700);
                seen.linkClickFrame = frame;
            }
            return;
        }
        if (seen.linkClickFrame > 0 && seen.backFrame < 0 && shown != "index1") {
            seen.backFrame = frame;
            seen.back = shown;
        }
    };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ui_journal"), 0);
    ASSERT_GT(seen.openFrame, 0) << Log();
    EXPECT_EQ(seen.swatch, "red") << "the journal's swatch";
    EXPECT_EQ(seen.opened, "study_intro") << "edith's default page";
    EXPECT_TRUE(seen.text) << "the first text stands on the left page";
    EXPECT_TRUE(IsNear(seen.picture, 30, 160, 90)) << "the study's picture on the left page";
    ASSERT_GT(seen.indexFrame, 0) << "the index after the exchange key";
    EXPECT_EQ(seen.links, 1u);
    ASSERT_GT(seen.linkClickFrame, 0);
    EXPECT_EQ(seen.back, "study_intro");
    // Saved at the exit: the available pages, edith's page, the back button
    // going back, no scene.
    ASSERT_FALSE(seen.id.empty());
    EXPECT_EQ(ReadFile(UserData() + seen.id + "_4.dat"), JournalStoreAtTheFirstPage());
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

TEST_F(SampleContent, TheStudysEntryPlaysItsMusicKeepsTheBarOutAndTheOpenBoxShinesInItsTurn)
{
    constexpr int kFrames = 260;
    RegisterTestHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        int readyFrame = -1, shineFrame = -1;
        // The countdown of the open ways' shine: 150 updates of the ready
        // scene, then 75 again.
        uint32_t readyCountdown = 0, shineCountdown = 0;
        std::string music;
        std::vector<uint32_t> hideDelays;
        uint32_t gate = 0;
        std::vector<QL50::TVec2> shineAt;
        QL50::TVec2 boxCentre;
    } seen;
    g_run.afterFrame = [&](int frame) {
        game::GameWindow* window = game::GameWindow::GetInstance();
        game::PuzzleLogicalSequence* sequence = window != nullptr ? window->GetSequence() : nullptr;
        if (sequence == nullptr || seen.shineFrame > 0)
            return;
        if (seen.readyFrame < 0) {
            if (std::string(sequence->GetShownAreaName().c_str()) != "ho_study" || !sequence->IsSceneReady())
                return;
            seen.readyFrame = frame;
            seen.readyCountdown = sequence->GetInterestCounters()[2];
            if (game::ExtendedSoundManager* sounds = game::GetExtendedSoundManager())
                seen.music = sounds->GetCurrentMusicPackage().c_str();
            if (auto* hud = dynamic_cast<TestHud*>(game::FindCurrentSceneHud()))
                seen.hideDelays = hud->hideDelays;
            // The lock done, as the key would do it: the box opens its way in.
            game::GetGameScript()->DoLuaString("SetLOState('study_lock', 2)");
            seen.gate = sequence->GetCurrentBlock()->FindItem("gate_box")->GetState();
            return;
        }
        auto* scene = dynamic_cast<game::VisualItemSurface*>(
            sequence->GetContainer()->GetSurfaceByType(game::ContainerSlot::kMain, false).get());
        if (scene == nullptr)
            return;
        for (const auto& effect : scene->GetEffectList()->GetEffects()) {
            auto* particles = dynamic_cast<game::ParticlesEffect*>(effect.get());
            if (particles == nullptr ||
                std::string(particles->GetScriptName().c_str()) != "particles/interesting_zoomin.lua")
                continue;
            seen.shineFrame = frame;
            seen.shineCountdown = sequence->GetInterestCounters()[2];
            seen.shineAt.push_back(particles->GetSourcePosition());
            seen.boxCentre = scene->GetItemManager()->GetSet("ho_study_pr_box", false)->GetCenter();
        }
    };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ho_study"), 0);
    ASSERT_GT(seen.readyFrame, 0) << Log();
    const std::string log = Log();
    const std::string entry =
        "WARNING (#LO): Callback[ho_study, 3500]: SetMusicPackage('study'); SetAdvHudStayDuration(600000)";
    EXPECT_NE(log.find(entry), std::string::npos) << log;
    EXPECT_EQ(log.find(entry), log.rfind(entry)) << "once, on entry";
    EXPECT_EQ(seen.music, "study");
    EXPECT_EQ(seen.hideDelays, (std::vector<uint32_t>{600000u})) << "the bar stays out ten minutes";
    EXPECT_EQ(seen.gate, 3000u) << "the box gate is open";
    ASSERT_GT(seen.shineFrame, 0) << "the open way in shines";
    EXPECT_GE(seen.readyCountdown, 140u) << "the countdown runs with the ready scene";
    EXPECT_LE(seen.shineCountdown, 75u) << "first seen right after its 150th update";
    EXPECT_GE(seen.shineCountdown, 65u);
    EXPECT_NE(std::find(seen.shineAt.begin(), seen.shineAt.end(), seen.boxCentre), seen.shineAt.end())
        << "the box shines among the open ways";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

TEST_F(SampleContent, TheGemInTheBoxCountsAHundredJewels)
{
    constexpr int kGemX = 512, kGemY = 334;
    constexpr int kFrames = 300;
    RegisterTestHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        int readyFrame = -1, zoominFrame = -1, clickFrame = -1, foundFrame = -1;
        std::string gemColour;
        unsigned jewels = 0;
    } seen;
    g_run.afterFrame = [&](int frame) {
        game::GameWindow* window = game::GameWindow::GetInstance();
        game::PuzzleLogicalSequence* sequence = window != nullptr ? window->GetSequence() : nullptr;
        if (sequence == nullptr || seen.foundFrame > 0)
            return;
        if (seen.readyFrame < 0) {
            if (std::string(sequence->GetShownAreaName().c_str()) == "ho_study" && sequence->IsSceneReady()) {
                seen.readyFrame = frame;
                game::GetGameScript()->DoLuaString("EnterZoomin('ag_study_box_zoomin')");
            }
            return;
        }
        if (seen.zoominFrame < 0) {
            if (PaletteName(PixelNow(270, 142)) == "pink" && sequence->IsSceneReady())
                seen.zoominFrame = frame;
            return;
        }
        if (seen.clickFrame < 0 && frame >= seen.zoominFrame + 2) {
            seen.gemColour = PaletteName(PixelNow(kGemX, kGemY));
            Click(kGemX, kGemY);
            Send(kEventMouseMove, 0, 900, 700);
            seen.clickFrame = frame;
            return;
        }
        game::LogicalItem* gem = sequence->GetCurrentBlock()->FindItem("gem");
        if (seen.clickFrame > 0 && gem != nullptr && gem->GetState() == 3) {
            seen.foundFrame = frame;
            seen.jewels = game::GetGameStateStore()->Jewels->Peek();
        }
    };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ho_study"), 0);
    ASSERT_GT(seen.zoominFrame, 0) << Log();
    EXPECT_EQ(seen.gemColour, "cyan");
    ASSERT_GT(seen.foundFrame, 0) << Log();
    EXPECT_EQ(seen.jewels, 100u);
    const std::string log = Log();
    EXPECT_NE(log.find("Callback[gem, 1]: AddToJewels(100)"), std::string::npos) << log;
    EXPECT_NE(log.find("Callback[gem, 3]: SetLOState('gate_box', 3001)"), std::string::npos) << log;
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

TEST_F(SampleContent, TheOptionsCreditsRulesAndBonusShopWorkOnTheGameWindowsDialogue)
{
    constexpr int kFrames = 1400;
    RegisterTestHud();
    SetSetting("sample", "scene");
    // A desktop larger than the window, so that the windowed start holds.
    OverrideDesktopSize(1920, 1080);
    const auto is = [](const Pixel& p, int r, int g, int b) { return IsNear(p, r, g, b); };
    struct Seen
    {
        Pixel fullScreenBox{}, muteBox{}, credits{}, rulesSwatch{}, rulesPicture{};
        bool fullScreenChecked = true, muted = false, creditsOnTop = false, optionsBeneath = false;
        float master = -1, music = -1;
        int clicks = -1, dialogOut = -1;
        bool prevAtFirst = true, prevOnSecond = false, pictureOnSecond = true;
        std::string counter;
        bool enabledAt125 = false, disabledAt0 = false;
        unsigned jewels = 1;
        int bonus = -1;
        std::string hand;
        std::string fullScreenStored;
        std::string id;
        bool windowFullScreen = true;
        int end = -1;
    } seen;
    std::shared_ptr<game::UpgradesContent> upgrades;
    std::shared_ptr<game::OptionsContent> options;
    std::shared_ptr<game::RulesContent> rules;
    int playing = 0;
    Script script;
    const auto played = [] { return int(game::GetExtendedSoundManager()->GetPlayingCount()); };
    script.ThenWhen(IsSceneReady, [] { game::OpenOptionsDialogue(); });
    script.ThenWhen(GameDialogueShown, [&] {
        options = std::dynamic_pointer_cast<game::OptionsContent>(GameDialogue()->GetCurrentContent());
        seen.fullScreenBox = PixelNow(314, 256);
        seen.muteBox = PixelNow(314, 306);
        seen.fullScreenChecked = options && options->GetFullScreenBox()->checked;
        Click(314, 306);
        seen.muted = game::GetGamePreferencesStore()->SoundsMuted().Peek();
        seen.master = GetSoundManager()->GetVolume(-1);
        Send(kEventMouseMove, 0, 661, 462);
        Send(kEventLeftDown, 0, 661, 462);
        Send(kEventMouseMove, 0, 440, 462);
        Send(kEventLeftUp, 0, 440, 462);
        seen.music = game::GetGamePreferencesStore()->SoundVolumes().Get()[game::svtMusic];
        playing = played();
        Click(512, 587);
        seen.dialogOut = played() - playing;
    });
    script.ThenWhen(GameDialogueHidden, [] { game::OpenOptionsDialogue(); });
    script.ThenWhen(GameDialogueShown, [&] {
        playing = played();
        Click(692, 544);
        seen.clicks = played() - playing;
        seen.creditsOnTop =
            bool(std::dynamic_pointer_cast<game::CreditsContent>(GameDialogue()->GetCurrentContent()));
        const auto& contents = GameDialogue()->GetContents();
        seen.optionsBeneath = contents.size() >= 2 &&
                              std::dynamic_pointer_cast<game::OptionsContent>(*std::next(contents.begin()));
    });
    script.Then([&](int) {
        seen.credits = PixelNow(280, 212);
        Click(512, 567);
        return true;
    });
    script.ThenWhen(GameDialogueHidden, [] { game::OpenRulesDialogue(); });
    script.ThenWhen(GameDialogueShown, [&] {
        rules = std::dynamic_pointer_cast<game::RulesContent>(GameDialogue()->GetCurrentContent());
        seen.rulesSwatch = PixelNow(280, 192);
        seen.rulesPicture = PixelNow(504, 298);
        const auto prev = rules->GetButtons().GetButton("PrevButton", true);
        seen.prevAtFirst = prev->GetVisibility() == game::ItemButton::kVisible;
        Click(652, 544);
        seen.prevOnSecond = prev->GetVisibility() == game::ItemButton::kVisible;
        seen.pictureOnSecond = rules->GetImageArea()->GetPicture() != nullptr;
        seen.counter = game::GetFirstItemOfSet(rules->GetItemManager(), "txtcounter")->GetText().c_str();
        Click(512, 587);
    });
    // As the jewel board shows its shop.
    script.ThenWhen(GameDialogueHidden, [&] {
        game::GetGameStateStore()->Jewels->Get() = 125;
        upgrades = game::MakeDialogueContent<game::UpgradesContent>();
        const auto dialogue = GameDialogue();
        dialogue->SetContent(upgrades);
        upgrades->UpdatePurchaseButtons();
        upgrades->RefreshTexts();
        game::GameWindow::GetInstance()->GetSurfaceContainer().ActivateSurface(dialogue);
    });
    const auto allPurchases = [&](bool enabled) {
        for (const char* name : {"Bonus1", "Bonus2", "Bonus3", "Bonus4"})
            if (upgrades->GetButtons().GetButton(name, true)->IsEnabled() != enabled)
                return false;
        return true;
    };
    script.ThenWhen(GameDialogueShown, [&] { seen.enabledAt125 = allPurchases(true); });
    auto bought = std::make_shared<int>(0);
    script.Then([&, bought](int) {
        Click(302, 504);
        return ++*bought == 5;
    });
    script.Then([&](int) {
        seen.jewels = game::GetGameStateStore()->Jewels->Peek();
        seen.bonus = game::GetGameStateStore()->JbBonusCounts->Peek()[0];
        seen.disabledAt0 = allPurchases(false);
        seen.hand =
            game::GetFirstItemOfSet(upgrades->GetItemManager(), "txt_hud_jbbonus1")->GetText().c_str();
        Click(512, 587);
        return true;
    });
    script.Then([&](int frame) {
        if (!GameDialogueHidden())
            return false;
        seen.fullScreenStored = StoredFullScreen();
        seen.windowFullScreen = TPlatform::Instance()->IsFullScreen();
        seen.id = game::GetProfileManager()->GetUserIdentificator(0).c_str();
        seen.end = frame;
        return true;
    });
    g_run.afterFrame = [&](int frame) { script.Run(frame); };
    // Frames of a few milliseconds of real time: the dialogs' pictures load on
    // the loader thread in real time, and the case reads them a set number of
    // frames after each opens.
    g_run.afterUpdate = [](int) { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
    EXPECT_EQ(RunInProcess(kFrames, "--start-surface=ho_study"), 0);
    OverrideDesktopSize(0, 0);
    upgrades.reset();
    options.reset();
    rules.reset();
    ASSERT_EQ(script.Done(), script.Count()) << "stopped at step " << script.Done() << "\n" << Log();

    // The options: boxes drawn with the content's faces, mute, music, Close.
    // The middle of a box: the tick's green ink when checked, else paper.
    EXPECT_TRUE(is(seen.fullScreenBox, 246, 236, 212)) << "unchecked: the windowed start";
    EXPECT_TRUE(is(seen.muteBox, 246, 236, 212));
    EXPECT_FALSE(seen.fullScreenChecked);
    EXPECT_TRUE(seen.muted);
    EXPECT_EQ(seen.master, 0.0f);
    EXPECT_EQ(seen.music, 0.0f) << "dragged to the travel's start";
    EXPECT_GE(seen.dialogOut, 1) << "\"dialog_out\"";
    // The credits above the options, and one Close for both.
    EXPECT_GE(seen.clicks, 1) << "\"button_click2\"";
    EXPECT_TRUE(seen.creditsOnTop);
    EXPECT_TRUE(seen.optionsBeneath);
    EXPECT_TRUE(is(seen.credits, 40, 80, 220)) << "the credits' blue swatch";
    // The rules.
    EXPECT_TRUE(is(seen.rulesSwatch, 139, 69, 19)) << "the rules' brown swatch";
    EXPECT_TRUE(is(seen.rulesPicture, 40, 80, 220)) << "the page's picture, the palette's blue";
    EXPECT_FALSE(seen.prevAtFirst);
    EXPECT_TRUE(seen.prevOnSecond);
    EXPECT_FALSE(seen.pictureOnSecond);
    EXPECT_EQ(seen.counter, "2/2");
    // The shop.
    EXPECT_TRUE(seen.enabledAt125);
    EXPECT_EQ(seen.jewels, 0u);
    EXPECT_EQ(seen.bonus, 5);
    EXPECT_TRUE(seen.disabledAt0);
    EXPECT_EQ(seen.hand, "x5");
    // The screen mode held.
    EXPECT_EQ(seen.fullScreenStored, "0");
    EXPECT_FALSE(seen.windowFullScreen);

    // Saved at the exit.
    ASSERT_FALSE(seen.id.empty());
    const std::string preferences = ReadFile(UserData() + seen.id + "_9.dat");
    ASSERT_EQ(preferences.size(), 72u);
    EXPECT_EQ(preferences[10], '\x01') << "muted";
    EXPECT_EQ(preferences.substr(28, 4), std::string(4, '\0')) << "the music's volume 0.0f";
    // The game state: episode, spare count, jewels, coins, hints, then the
    // bonus counts with their number first.
    const std::string state = ReadFile(UserData() + seen.id + "_2.dat");
    ASSERT_GE(state.size(), 28u);
    EXPECT_EQ(state.substr(8, 4), std::string(4, '\0')) << "no jewels left";
    EXPECT_EQ(state.substr(24, 4), std::string("\x05\0\0\0", 4)) << "five of bonus 1";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

TEST_F(SampleContent, AScreenSwitchTheDisplayRefusesIsStoredAsTheDisplayShowsIt)
{
    // The offscreen desktop is no larger than the window, so the windowed
    // start shows full screen; the options ask for windowed again and find
    // it refused.
    RegisterTestHud();
    SetSetting("sample", "scene");
    bool checked = false;
    bool fullScreen = false;
    std::string stored;
    Script script;
    script.ThenWhen(IsSceneReady, [] { game::OpenOptionsDialogue(); });
    script.ThenWhen(GameDialogueShown, [&] {
        const auto options =
            std::dynamic_pointer_cast<game::OptionsContent>(GameDialogue()->GetCurrentContent());
        checked = options && options->GetFullScreenBox()->checked;
        fullScreen = TPlatform::Instance()->IsFullScreen();
        stored = StoredFullScreen();
    });
    g_run.afterFrame = [&](int frame) { script.Run(frame); };
    EXPECT_EQ(RunInProcessOnHandTime(400, "--start-surface=ho_study"), 0);
    ASSERT_EQ(script.Done(), script.Count()) << Log();
    EXPECT_TRUE(fullScreen);
    EXPECT_TRUE(checked) << "the box shows the display";
    EXPECT_EQ(stored, "1") << "not the refused request, which every start would ask for again";
}

TEST_F(SampleContent, TheStudyIsPlayedWithTheRealHudItsCountersHintBarAndJournalButton)
{
    constexpr int kFrames = 3000;
    RegisterRealHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        std::vector<std::string> listed;
        Pixel hudBand{}, hintButton{};
        int cupStatus = -1;
        std::string score;
        size_t stars = 0;
        int hintsAfterHint = -1;
        std::string hintTarget;
        bool keyOnBar = false;
        uint32_t keyCollected = 0, keyRequired = 0;
        bool keyHeld = false, keyAfter = true;
        int hintsAtEnd = -1;
        unsigned jewelsAtEnd = 0;
        std::vector<std::string> gateHintTargets;
        int hintsAfterGateHints = -1;
        QL50::TVec2 starOrigin;
    } seen;
    PlayThrough play;
    play.Add("the study shown with the real HUD", nullptr, [&](game::PuzzleLogicalSequence& s) {
        const auto exactly = [](const Pixel& p, int r, int g, int b) {
            return p.r == r && p.g == g && p.b == b;
        };
        if (std::string(s.GetShownAreaName().c_str()) != "ho_study" || !s.IsSceneReady() ||
            CurrentHud() == nullptr || !exactly(PixelNow(8, 8), 240, 140, 20))
            return false;
        std::shared_ptr<game::SceneHud::HoList> list = CurrentHud()->GetHoList();
        for (const char* name : {"list_cup", "list_quill"})
            if (list && list->FindEntry(name) != nullptr)
                seen.listed.emplace_back(name);
        seen.hudBand = PixelNow(820, 700);
        return true;
    });
    play.Click("cup", 232, 332, "cup", 3, [&](game::PuzzleLogicalSequence&) {
        seen.cupStatus = ListStatus("list_cup");
        seen.score = CurrentHud()->GetSetText("hud_txt_score_value").c_str();
    });
    play.Add(
        "hint", [](auto&) { ClickAndMoveAway(972, 720); },
        [&](game::PuzzleLogicalSequence&) {
            game::HudSurface* hud = CurrentHud();
            if (hud == nullptr || hud->GetHintEffects().empty())
                return false;
            seen.stars = hud->GetHintEffects().size();
            seen.hintsAfterHint = game::GetGameStateStore()->Hints->Peek();
            seen.hintTarget = hud->GetHintTarget() != nullptr ? hud->GetHintTarget()->GetName().c_str() : "";
            return true;
        });
    play.Click("quill", 632, 452, "list_quill", 1000);
    play.Click("key_a", 144, 584, "key_a", 3, [&](game::PuzzleLogicalSequence&) {
        if (auto entry = EdithsEntry("inv_key")) {
            seen.keyOnBar = CurrentHud()->HasInventoryDrawer(entry.get());
            seen.keyCollected = entry->GetCollectedCount();
            seen.keyRequired = entry->GetRequiredCount();
        }
    });
    play.Click("key_b", 904, 584, "inv_key", 1004);
    // The bar hides after its delay once the mouse went away; the mouse over
    // its place brings it back.
    play.Add(
        "the bar shown by the mouse", [](auto&) { Send(kEventMouseMove, 0, 568, 720); },
        [](game::PuzzleLogicalSequence&) {
            return CurrentHud() != nullptr && CurrentHud()->IsAdvHudVisible();
        });
    play.Click("the key in slot 1", 568, 720, "inv_key", 1003, [&](game::PuzzleLogicalSequence&) {
        const auto entry = EdithsEntry("inv_key");
        seen.keyHeld = entry != nullptr && game::GameWindow::GetInstance()->GetHeldItem() == entry;
    });
    play.Click("lock", 510, 260, "study_lock", 2,
               [&](game::PuzzleLogicalSequence&) { seen.keyAfter = EdithsEntry("inv_key") != nullptr; });
    play.Add(
        "journal", [](auto&) { ClickAndMoveAway(884, 720); },
        [](game::PuzzleLogicalSequence& s) {
            const auto exactly = [](const Pixel& p, int r, int g, int b) {
                return p.r == r && p.g == g && p.b == b;
            };
            return std::string(s.GetShownAreaName().c_str()) == "ui_journal" && s.IsSceneReady() &&
                   exactly(PixelNow(8, 8), 220, 40, 40);
        });
    play.Add(
        "the journal's Close", [](auto&) { ClickAndMoveAway(940, 65); }, StudyShownWithAnyHud);
    play.Add(
        "box", [](auto&) { ClickAndMoveAway(510, 360); },
        [](game::PuzzleLogicalSequence& s) {
            const auto exactly = [](const Pixel& p, int r, int g, int b) {
                return p.r == r && p.g == g && p.b == b;
            };
            return s.GetCurrentZoomin() == "ag_study_box_zoomin" &&
                   exactly(PixelNow(270, 142), 240, 120, 180) && exactly(PixelNow(512, 334), 60, 200, 230);
        });
    play.Click("gem", 512, 334, "gem", 3);
    play.Add(
        "the frame's Close", [](auto&) { ClickAndMoveAway(512, 537); },
        [&](game::PuzzleLogicalSequence& s) {
            if (!s.GetCurrentZoomin().IsEmpty() || std::string(s.GetShownAreaName().c_str()) != "ho_study")
                return false;
            seen.hintsAtEnd = game::GetGameStateStore()->Hints->Peek();
            seen.jewelsAtEnd = game::GetGameStateStore()->Jewels->Peek();
            return true;
        });
    // Two hints point at the jigsaw's gate, a passage: they are free, and
    // their stars leave from the hint button.
    play.Add("the study faded in", nullptr, StudyShownWithAnyHud);
    // The study takes hints once it has settled after the close-up.
    play.Add("a moment in the study", nullptr, FramesPass(60));
    for (int i = 0; i < 2; ++i) {
        // The last hint's first star; a new hint's stars may take its place
        // in memory once it is gone.
        auto before = std::make_shared<std::weak_ptr<game::ZdEffect>>();
        play.Add(
            "a hint at the jigsaw's gate",
            [before](auto&) {
                const auto& effects = CurrentHud()->GetHintEffects();
                *before = effects.empty() ? std::weak_ptr<game::ZdEffect>() : effects.front();
                ClickAndMoveAway(972, 720);
            },
            [&, before](game::PuzzleLogicalSequence&) {
                game::HudSurface* hud = CurrentHud();
                if (hud->GetHintEffects().empty() || hud->GetHintEffects().front() == before->lock())
                    return false;
                seen.gateHintTargets.push_back(
                    hud->GetHintTarget() != nullptr ? hud->GetHintTarget()->GetName().c_str() : "");
                seen.hintsAfterGateHints = game::GetGameStateStore()->Hints->Peek();
                const auto* star = dynamic_cast<const game::StarHint*>(hud->GetHintEffects().front().get());
                seen.starOrigin = star != nullptr ? star->GetOrigin() : QL50::TVec2(-1, -1);
                return true;
            });
        play.Add("the stars' flight", nullptr, FramesPass(60));
    }
    g_run.afterFrame = [&](int frame) { play.Frame(frame); };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ho_study"), 0);
    ASSERT_TRUE(play.Finished()) << "stuck at " << play.Stuck() << "\n" << Log();
    EXPECT_EQ(seen.listed, (std::vector<std::string>{"list_cup", "list_quill"}));
    // The band is drawn wood: a dark warm brown, red over green over blue.
    EXPECT_TRUE(seen.hudBand.r > seen.hudBand.g && seen.hudBand.g > seen.hudBand.b && seen.hudBand.r >= 50 &&
                seen.hudBand.r <= 160)
        << "the HUD's wooden band is drawn: " << seen.hudBand.r << "," << seen.hudBand.g << ","
        << seen.hudBand.b;
    EXPECT_EQ(seen.cupStatus, 1) << "the cup's line shows as found";
    EXPECT_EQ(seen.score, "Score: 500");
    EXPECT_EQ(seen.stars, 12u);
    EXPECT_EQ(seen.hintsAfterHint, 2);
    EXPECT_EQ(seen.hintTarget, "ho_study_pr_quill") << "the first listed object still to find";
    EXPECT_TRUE(seen.keyOnBar) << "half a key lies on the bar";
    EXPECT_EQ(seen.keyCollected, 1u);
    EXPECT_EQ(seen.keyRequired, 2u);
    EXPECT_TRUE(seen.keyHeld) << "slot 1's key hangs on the mouse";
    EXPECT_FALSE(seen.keyAfter) << "the lock used the key up";
    EXPECT_EQ(seen.hintsAtEnd, 2);
    EXPECT_EQ(seen.jewelsAtEnd, 100u) << "the gem pays";
    EXPECT_EQ(seen.gateHintTargets, std::vector<std::string>(2, "ho_study_pr_jigsaw"));
    EXPECT_EQ(seen.hintsAfterGateHints, 2) << "a hint at a passage costs nothing";
    EXPECT_EQ(seen.starOrigin.x, 972.0f) << "the stars leave from the hint button";
    EXPECT_EQ(seen.starOrigin.y, 720.0f);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
    const std::string store = ReadFile(UserData() + "default_2.dat");
    EXPECT_FALSE(store.empty()) << "the game state was saved at the exit";
}

// The pause menu's Main menu asks whether to leave: No keeps the pause menu,
// Yes goes to the main menu. The credits open on the game window's dialogue
// and only their Close answers.
TEST_F(SampleContent, ThePauseMenuAsksBeforeLeavingAndTheCreditsCloseOnlyByTheirButton)
{
    constexpr int kFrames = 2400;
    RegisterRealHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        DialogueView question, credits;
        bool creditsAfterPresses = false;
        int creditsClose = -1, yesClick = -1;
        int playing = 0;
    } seen;
    PlayThrough play;
    play.Add("the study shown with the real HUD", nullptr, [](game::PuzzleLogicalSequence& s) {
        return StudyShownWithAnyHud(s) && CurrentHud() != nullptr;
    });
    AddMainMenuThroughPause(play, "the main menu", [&](game::PuzzleLogicalSequence& s) {
        if (!PauseExitQuestionShown(s))
            return false;
        seen.question = ViewPauseDialogue();
        seen.question.probe = PixelNow(320, 292);
        return true;
    });
    play.Add(
        "No", [](auto&) { ClickAndMoveAway(592, 429); },
        [](game::PuzzleLogicalSequence& s) { return PauseDialogueHidden() && PauseMenuInPlace(s); });
    play.Add(
        "Resume", [](auto&) { ClickAndMoveAway(512, 410); },
        [](game::PuzzleLogicalSequence& s) {
            return game::PauseWindow::Instance == nullptr && StudyShownWithAnyHud(s);
        });
    play.Add(
        "the credits", [](auto&) { game::OpenCreditsDialogue(); },
        [&](game::PuzzleLogicalSequence&) {
            if (!GameDialogueShown())
                return false;
            seen.credits = ViewGameDialogue(280, 212);
            return true;
        });
    play.Add(
        "presses on the credits",
        [](auto&) {
            ClickAndMoveAway(512, 300);
            ClickAndMoveAway(300, 212);
        },
        [&](game::PuzzleLogicalSequence&) {
            seen.creditsAfterPresses = GameDialogueShown() && ViewGameDialogue(0, 0).credits;
            return true;
        });
    play.Add(
        "the credits' Close",
        [&](auto&) {
            seen.playing = PlayingSounds();
            ClickAndMoveAway(512, 567);
            seen.creditsClose = PlayingSounds() - seen.playing;
        },
        DialogueHiddenInTheStudy);
    AddMainMenuThroughPause(play, "the main menu again");
    play.Add(
        "Yes",
        [&](auto&) {
            seen.playing = PlayingSounds();
            ClickAndMoveAway(432, 429);
            seen.yesClick = PlayingSounds() - seen.playing;
        },
        [](game::PuzzleLogicalSequence& s) {
            return std::string(s.GetShownAreaName().c_str()) == "ui_menu" && s.IsSceneReady() &&
                   game::PauseWindow::Instance == nullptr;
        });
    g_run.afterFrame = [&](int frame) { play.Frame(frame); };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ho_study"), 0);
    ASSERT_TRUE(play.Finished()) << "stuck at " << play.Stuck() << "\n" << Log();
    // The exit question: its white swatch, the title, no Close.
    EXPECT_TRUE(seen.question.exitQuestion);
    EXPECT_TRUE(IsNear(seen.question.probe, 255, 255, 255)) << "the question's white swatch";
    EXPECT_EQ(seen.question.title, "Leave the game?") << "\"jb@dlg@title\"";
    EXPECT_FALSE(seen.question.closeShown);
    // The credits: the blue swatch, the title, Close the only control.
    EXPECT_TRUE(seen.credits.credits);
    EXPECT_TRUE(IsNear(seen.credits.probe, 40, 80, 220)) << "the credits' blue swatch";
    EXPECT_EQ(seen.credits.title, "Credits") << "\"credits@dlt@title\"";
    EXPECT_TRUE(seen.credits.closeShown);
    EXPECT_TRUE(seen.creditsAfterPresses) << "presses on the credits change nothing";
    EXPECT_GE(seen.creditsClose, 1) << "\"dialog_out\"";
    EXPECT_GE(seen.yesClick, 1) << "\"button_click2\"";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// The jigsaw, opened from its gate in the study: the part scattered bluish,
// a skip shows the finished picture, and the next click ends the puzzle,
// which sets its gate done and returns to the study.
TEST_F(SampleContent, TheStudysJigsawGateOpensTheJigsawWhoseSkipAndClickLeadBack)
{
    constexpr int kFrames = 500;
    constexpr int kGateX = 120, kGateY = 165;
    RegisterTestHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        int sceneFrame = -1, gateFrame = -1, jigsawFrame = -1, skipFrame = -1, clickFrame = -1,
            backFrame = -1;
        Pixel swatch{}, part{};
        float partX = 0, partY = 0;
        int phaseAfterSkip = 0;
        uint32_t gateState = 0;
    } seen;
    g_run.afterFrame = [&](int frame) {
        game::GameWindow* window = game::GameWindow::GetInstance();
        game::PuzzleLogicalSequence* sequence = window != nullptr ? window->GetSequence() : nullptr;
        if (sequence == nullptr)
            return;
        const std::string shown = sequence->GetShownAreaName().c_str();
        const auto is = [](const Pixel& p, int r, int g, int b) { return p.r == r && p.g == g && p.b == b; };
        if (seen.sceneFrame < 0) {
            if (shown == "ho_study" && sequence->IsSceneReady() && is(PixelNow(8, 8), 240, 140, 20))
                seen.sceneFrame = frame;
            return;
        }
        if (seen.gateFrame < 0 && frame >= seen.sceneFrame + 2) {
            Click(kGateX, kGateY);
            Send(kEventMouseMove, 0, 900, 700);
            seen.gateFrame = frame;
            return;
        }
        auto jigsaw = std::dynamic_pointer_cast<game::PuzzleSurface>(game::GetMainSurface());
        if (seen.gateFrame > 0 && seen.jigsawFrame < 0) {
            if (shown == "mg_jigsaw" && jigsaw && PaletteName(PixelNow(8, 8)) == "teal") {
                seen.jigsawFrame = frame;
                seen.swatch = PixelNow(8, 8);
                const QL50::TVec2 p = jigsaw->GetModel().GetParts()[0].GetDisplayPosition();
                seen.partX = p.x;
                seen.partY = p.y;
            }
            return;
        }
        if (seen.jigsawFrame > 0 && seen.skipFrame < 0 && frame >= seen.jigsawFrame + 40 && jigsaw) {
            // Faded in by now: the part's middle is its red under the free parts' tint.
            seen.part = PixelNow(int(seen.partX), int(seen.partY));
            jigsaw->Skip();
            seen.phaseAfterSkip = jigsaw->GetPhase();
            seen.skipFrame = frame;
            return;
        }
        if (seen.skipFrame > 0 && seen.clickFrame < 0 && frame >= seen.skipFrame + 5) {
            Click(512, 600);
            Send(kEventMouseMove, 0, 900, 700);
            seen.clickFrame = frame;
            return;
        }
        if (seen.clickFrame > 0 && seen.backFrame < 0 && shown == "ho_study") {
            seen.backFrame = frame;
            if (game::LogicalItem* gate = sequence->GetCurrentBlock()->FindItem("gate_jigsaw"))
                seen.gateState = gate->GetState();
        }
    };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ho_study"), 0);
    ASSERT_GT(seen.sceneFrame, 0) << Log();
    ASSERT_GT(seen.jigsawFrame, 0) << Log();
    EXPECT_TRUE(seen.partX >= 100 && seen.partX <= 924 && seen.partY >= 100 && seen.partY <= 514)
        << seen.partX << "," << seen.partY;
    // The free part's tint (0.6, 0.6, 1.0) scales red's channels.
    EXPECT_TRUE(IsNear(seen.part, 132, 24, 40)) << seen.part.r << "," << seen.part.g << "," << seen.part.b;
    ASSERT_GT(seen.skipFrame, 0);
    EXPECT_EQ(seen.phaseAfterSkip, game::PuzzleSurface::kSolved);
    ASSERT_GT(seen.backFrame, 0) << Log();
    EXPECT_EQ(seen.gateState, 3001u);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// Spot the difference opened on its own: its counter, its markers, its pay
// and the completion message queued on its motions.
TEST_F(SampleContent, SpotTheDifferenceCountsItsFindsShowsTheirMarkersAndPaysOnce)
{
    constexpr int kFrames = 2600;
    RegisterTestHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        std::string first, second, shown, spawned;
        bool firstMarker = false, secondMarker = false, swatch = false;
        unsigned jewelsBefore = 0, jewelsAfter = 0;
        int completedAt = -1, spawnedAt = -1;
    } seen;
    int frameNow = 0;
    PlayThrough play;
    play.Add("the puzzle shown", nullptr, [&](game::PuzzleLogicalSequence& s) {
        game::DifferencesSurface* puzzle = ShownDifferences(s);
        if (puzzle == nullptr || !Exactly(PixelNow(8, 8), 120, 40, 160))
            return false;
        seen.shown = DifferencesStatus(*puzzle);
        seen.jewelsBefore = game::GetGameStateStore()->Jewels->Peek();
        // The completion message's spawn is written down instead.
        luaL_dostring(game::GetGameLuaState(),
                      "function SpawnParticles(x, y, n, p, a, b) "
                      "spawned = x .. ',' .. y .. ',' .. n .. ',' .. p .. ',' .. a .. ',' .. b end");
        return true;
    });
    play.Add(
        "the first difference", [](auto&) { ClickAndMoveAway(190, 240); },
        [&](game::PuzzleLogicalSequence& s) {
            game::DifferencesSurface* puzzle = ShownDifferences(s);
            if (puzzle == nullptr || puzzle->GetFoundCount() != 1)
                return false;
            seen.first = DifferencesStatus(*puzzle);
            seen.firstMarker = Exactly(PixelNow(160, 210), 220, 40, 40);
            return seen.firstMarker;
        });
    play.Add(
        "the second difference", [](auto&) { ClickAndMoveAway(852, 460); },
        [&](game::PuzzleLogicalSequence& s) {
            game::DifferencesSurface* puzzle = ShownDifferences(s);
            if (puzzle == nullptr || !puzzle->IsCompleted())
                return false;
            seen.second = DifferencesStatus(*puzzle);
            seen.secondMarker = Exactly(PixelNow(822, 430), 220, 40, 40);
            seen.jewelsAfter = game::GetGameStateStore()->Jewels->Peek();
            seen.completedAt = frameNow;
            return seen.secondMarker;
        });
    play.Add("the completion message", nullptr, [&](game::PuzzleLogicalSequence&) {
        lua_State* L = game::GetGameLuaState();
        lua_getglobal(L, "spawned");
        seen.spawned = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        seen.spawnedAt = frameNow;
        return !seen.spawned.empty();
    });
    g_run.afterFrame = [&](int frame) {
        frameNow = frame;
        play.Frame(frame);
    };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=mg_spotdiff"), 0);
    ASSERT_TRUE(play.Finished()) << "stuck at " << play.Stuck() << "\n" << Log();
    EXPECT_EQ(seen.shown, "0/0");
    EXPECT_EQ(seen.first, "1/1");
    EXPECT_TRUE(seen.firstMarker) << "the marker on the side clicked";
    EXPECT_EQ(seen.second, "2/2");
    EXPECT_TRUE(seen.secondMarker);
    EXPECT_EQ(seen.jewelsAfter, seen.jewelsBefore + 25);
    EXPECT_EQ(seen.spawned, "512,307,1,particles/message_puzzlecompleted.lua,4500,4500");
    // A second at 16 ms a frame.
    EXPECT_GE(seen.spawnedAt - seen.completedAt, 60);
    EXPECT_LE(seen.spawnedAt - seen.completedAt, 66);
    const std::string log = Log();
    EXPECT_EQ(ErrorLines(log), std::vector<std::string>()) << log;
}

// Escape pauses the game (the music runs on) behind the pause menu, whose
// options open over it in the pause window's dialogue; their Close leaves
// the menu, whose Resume gives the game its clocks back.
TEST_F(SampleContent, EscapePausesTheStudyBehindThePauseMenuWhoseOptionsOpenInThePauseWindow)
{
    constexpr int kFrames = 2400;
    RegisterRealHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        Pixel menu{};
        bool pausedInMenu = false, musicInMenu = false, runningAfter = false;
        float master = -1, music = -1;
        int closeSounds = -1;
    } seen;
    ResumeCount resumed;
    const auto exactly = [](const Pixel& p, int r, int g, int b) { return p.r == r && p.g == g && p.b == b; };
    PlayThrough play;
    play.Add("the study shown", nullptr, StudyShownWithAnyHud);
    play.Add(
        "Escape",
        [](auto&) {
            Send(kEventKeyDown, 27, 0, 0);
            Send(kEventKeyUp, 27, 0, 0);
        },
        [&](game::PuzzleLogicalSequence&) {
            std::shared_ptr<game::PauseSurface> menu = PauseMenu();
            if (!menu || menu->GetVisibleStatus() != game::ElementVisibility::kShown || !menu->IsActive())
                return false;
            seen.menu = PixelNow(320, 192);
            seen.pausedInMenu = GameClockStands();
            seen.musicInMenu = !game::GetClockManager()->FindClock(game::kMusicClock)->IsPausedByManager();
            return true;
        });
    play.Add(
        "Options", [](auto&) { ClickAndMoveAway(512, 250); },
        [](game::PuzzleLogicalSequence&) {
            return game::PauseWindow::Instance != nullptr &&
                   game::GetTopSurfaceType(game::PauseWindow::Instance->GetSurfaceContainer()) ==
                       game::ContainerSlot::kDialogue &&
                   PauseDialogueShown();
        });
    play.Add(
        "the mute box and the music knob",
        [&](auto&) {
            Click(314, 306);
            seen.master = GetSoundManager()->GetVolume(-1);
            Send(kEventMouseMove, 0, 661, 462);
            Send(kEventLeftDown, 0, 661, 462);
            Send(kEventMouseMove, 0, 440, 462);
            Send(kEventLeftUp, 0, 440, 462);
            seen.music = game::GetGamePreferencesStore()->SoundVolumes().Get()[game::svtMusic];
        },
        [](game::PuzzleLogicalSequence&) { return true; });
    play.Add(
        "the frame's Close",
        [&](auto&) {
            const int playing = PlayingSounds();
            ClickAndMoveAway(512, 587);
            seen.closeSounds = PlayingSounds() - playing;
        },
        [](game::PuzzleLogicalSequence&) {
            std::shared_ptr<game::PauseSurface> menu = PauseMenu();
            return menu && menu->IsActive() && PauseDialogueHidden();
        });
    play.Add(
        "Resume",
        [&](auto&) {
            game::Subscribe(new game::SimpleHandler<ResumeCount>(&resumed, &ResumeCount::Add),
                            game::GetSession()->ResumeEvent);
            ClickAndMoveAway(512, 410);
        },
        [&](game::PuzzleLogicalSequence&) {
            if (game::PauseWindow::Instance != nullptr)
                return false;
            seen.runningAfter = !GameClockStands();
            return true;
        });
    g_run.afterFrame = [&](int frame) { play.Frame(frame); };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ho_study"), 0);
    ASSERT_TRUE(play.Finished()) << "stuck at " << play.Stuck() << "\n" << Log();
    EXPECT_TRUE(exactly(seen.menu, 64, 64, 64)) << "the pause menu's dark swatch";
    EXPECT_TRUE(seen.pausedInMenu);
    EXPECT_TRUE(seen.musicInMenu);
    EXPECT_EQ(seen.master, 0.0f) << "muted";
    EXPECT_EQ(seen.music, 0.0f);
    EXPECT_GE(seen.closeSounds, 1) << "\"dialog_out\"";
    EXPECT_TRUE(seen.runningAfter);
    EXPECT_EQ(resumed.count, 1);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// The sliding atoms, the token placing and the rotating rings, which the
// sample content does not ship: their fixture roots join a copy of it, with a
// map for the atoms to switch to, and each is entered from the study by Lua.
namespace {

// The fixture folder's surfaces, logical items and texts join the copy's:
// its surfaces.lua is appended to the surface list, the logic's table is
// renamed Blocks for its global_lo_additions.lua, which returns it, and its
// strings_rows.xml joins the string table.
void JoinFixtureSurfacesLogicAndTexts(const std::string& assets, const std::string& fixtures)
{
    std::ofstream(assets + "scripts/surfaces.lua", std::ios::app) << "\n"
                                                                  << ReadFile(fixtures + "surfaces.lua");
    std::string logic = ReadFile(assets + "scripts/global_lo_script.lua");
    const size_t table = logic.find("\nreturn blocks\n");
    ASSERT_NE(table, std::string::npos);
    logic.replace(table, 15, "\nlocal Blocks = blocks\n");
    std::ofstream(assets + "scripts/global_lo_script.lua") << logic << "\n"
                                                           << ReadFile(fixtures + "global_lo_additions.lua");
    std::string strings = ReadFile(assets + "strings.xml");
    const size_t end = strings.find("  </Table>");
    ASSERT_NE(end, std::string::npos);
    strings.insert(end, ReadFile(fixtures + "strings_rows.xml"));
    std::ofstream(assets + "strings.xml") << strings;
}

void AddBoardPuzzleFixtures(const std::string& assets)
{
    const std::string fixtures = std::string(VMR4_FIXTURES_DIR) + "/board_puzzles/";
    for (const char* folder : {"minigames", "scenes", "scripts"})
        std::filesystem::copy(fixtures + folder, assets + folder,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
    JoinFixtureSurfacesLogicAndTexts(assets, fixtures);
    for (const char* root : {"minigames/atomix/", "minigames/tokens/", "minigames/rings/", "scenes/map/"}) {
        std::filesystem::create_directories(assets + root + "images");
        std::filesystem::copy_file(assets + "minigames/spotdiff/images/palette.png",
                                   assets + root + "images/palette.png");
    }
}

// The main surface as the class, once its screen shows its swatch.
template <class S> S* ShownPuzzle(game::PuzzleLogicalSequence& sequence, const char* name, const char* swatch)
{
    if (std::string(sequence.GetShownAreaName().c_str()) != name || !sequence.IsSceneReady() ||
        PaletteName(PixelNow(8, 8)) != swatch)
        return nullptr;
    return dynamic_cast<S*>(game::GetMainSurface().get());
}

void RunLua(const char* code)
{
    luaL_dostring(game::GetGameLuaState(), code);
}

} // namespace

TEST_F(SampleContent, AnAtomSlidByClicksBuildsTheMoleculeAndTheGameSwitchesToTheMapThreeSecondsLater)
{
    constexpr int kFrames = 600;
    RegisterRealHud();
    SetSetting("sample", "scene");
    AddBoardPuzzleFixtures(Assets());
    struct Seen
    {
        std::string atom, selectedAtom;
        int solvedAt = -1, mapAt = -1;
        uint32_t jewelsBefore = 0, jewelsAfter = 0;
    } seen;
    int frameNow = 0;
    PlayThrough play;
    play.Add("the study", nullptr, [](game::PuzzleLogicalSequence& s) {
        return std::string(s.GetShownAreaName().c_str()) == "ho_study" && s.IsSceneReady();
    });
    play.Add(
        "the atoms", [](auto&) { RunLua("PrecacheAndSwitchTo('mg_atomix')"); },
        [&](game::PuzzleLogicalSequence& s) {
            if (ShownPuzzle<game::AtomixSurface>(s, "mg_atomix", "teal") == nullptr)
                return false;
            seen.atom = PaletteName(PixelNow(410, 330));
            seen.jewelsBefore = game::GetGameStateStore()->Jewels->Peek();
            return true;
        });
    play.Add(
        "atom 1 selected", [](auto&) { ClickAndMoveAway(410, 330); },
        [&](game::PuzzleLogicalSequence& s) {
            auto* atoms = ShownPuzzle<game::AtomixSurface>(s, "mg_atomix", "teal");
            if (atoms == nullptr || atoms->GetBoard().GetSelected() != game::AtomixBoard::Cell{0, 3})
                return false;
            seen.selectedAtom = PaletteName(PixelNow(410, 330));
            return true;
        });
    play.Add(
        "the slide to atom 0", [](auto&) { ClickAndMoveAway(350, 330); },
        [&](game::PuzzleLogicalSequence& s) {
            auto* atoms = ShownPuzzle<game::AtomixSurface>(s, "mg_atomix", "teal");
            if (atoms == nullptr || !atoms->GetBoard().IsSolved() ||
                PaletteName(PixelNow(350, 330)) != "blue")
                return false;
            seen.solvedAt = frameNow;
            return true;
        });
    play.Add("the map", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (std::string(s.GetShownAreaName().c_str()) != "map" || PaletteName(PixelNow(8, 8)) != "yellow")
            return false;
        seen.mapAt = frameNow;
        seen.jewelsAfter = game::GetGameStateStore()->Jewels->Peek();
        return true;
    });
    g_run.afterFrame = [&](int frame) {
        frameNow = frame;
        play.Frame(frame);
    };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ho_study"), 0);
    ASSERT_TRUE(play.Finished()) << "stuck at " << play.Stuck() << "\n" << Log();
    EXPECT_EQ(seen.atom, "blue");
    // Three seconds at 16 ms a frame, and no jewels for it.
    EXPECT_GE(seen.mapAt - seen.solvedAt, 180);
    EXPECT_LE(seen.mapAt - seen.solvedAt, 200);
    EXPECT_EQ(seen.jewelsAfter, seen.jewelsBefore);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

TEST_F(SampleContent, TokensDraggedOntoTheirCellsCompleteTheBoardAndTheResetQuestionDealsAnew)
{
    constexpr int kFrames = 300;
    RegisterRealHud();
    SetSetting("sample", "scene");
    AddBoardPuzzleFixtures(Assets());
    struct Seen
    {
        std::string tray, placed;
        int toggle = -1, questionSounds = -1;
        bool redealt = false;
    } seen;
    const auto tokens = [](game::PuzzleLogicalSequence& s) {
        return ShownPuzzle<game::TokenSurface>(s, "mg_tokens", "pink");
    };
    PlayThrough play;
    play.Add("the study", nullptr, [](game::PuzzleLogicalSequence& s) {
        return std::string(s.GetShownAreaName().c_str()) == "ho_study" && s.IsSceneReady();
    });
    play.Add(
        "the tokens", [](auto&) { RunLua("PrecacheAndSwitchTo('mg_tokens')"); },
        [&](game::PuzzleLogicalSequence& s) {
            if (tokens(s) == nullptr)
                return false;
            seen.tray = PaletteName(PixelNow(80, 80));
            return true;
        });
    play.Add(
        "the kind taken",
        [](auto&) {
            Send(kEventMouseMove, 0, 80, 80);
            Send(kEventLeftDown, 0, 80, 80);
        },
        [&](game::PuzzleLogicalSequence& s) {
            return tokens(s) != nullptr && tokens(s)->GetSelectedKind() == 0;
        });
    play.Add(
        "the kind dropped on its cells",
        [&](game::PuzzleLogicalSequence& s) {
            game::TokenSurface* board = tokens(s);
            const QL50::TVec2 cell = board->GetBoard().GetTargets(0)[size_t(board->GetSelectedToken())];
            for (int step = 1; step <= 4; ++step)
                Send(kEventMouseMove, 0, 80 + (int(cell.x) - 80) * step / 4,
                     80 + (int(cell.y) - 80) * step / 4);
            Send(kEventLeftUp, 0, int(cell.x), int(cell.y));
            // The cursor goes away from the probes.
            Send(kEventMouseMove, 0, 900, 700);
        },
        [&](game::PuzzleLogicalSequence& s) {
            game::TokenSurface* board = tokens(s);
            if (board == nullptr || !board->IsSolved())
                return false;
            seen.placed = PaletteName(PixelNow(425, 325)) + " " + PaletteName(PixelNow(485, 325));
            seen.toggle = int(StateOf(s, "mg_tokens_toggle"));
            return true;
        });
    play.Add(
        "the reset question",
        [&](auto&) {
            const int playing = PlayingSounds();
            Send(kEventKeyDown, game::MiniGameSurface::kRestartKey, 0, 0);
            Send(kEventKeyUp, game::MiniGameSurface::kRestartKey, 0, 0);
            seen.questionSounds = PlayingSounds() - playing;
        },
        [](auto&) { return GameDialogueShown(); });
    play.Add(
        "No", [](auto&) { ClickAndMoveAway(592, 429); },
        [&](game::PuzzleLogicalSequence& s) {
            game::TokenSurface* board = tokens(s);
            if (board == nullptr || !GameDialogueHidden() || board->IsSolved())
                return false;
            seen.redealt = !board->IsInputLocked() && !board->GetBoard().IsPlaced(0) &&
                           PaletteName(PixelNow(80, 80)) == "red";
            return true;
        });
    g_run.afterFrame = [&](int frame) { play.Frame(frame); };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ho_study"), 0);
    ASSERT_TRUE(play.Finished()) << "stuck at " << play.Stuck() << "\n" << Log();
    EXPECT_EQ(seen.tray, "red");
    EXPECT_EQ(seen.placed, "red red");
    EXPECT_EQ(seen.toggle, 5000);
    EXPECT_EQ(seen.questionSounds, 1) << "\"dialog_in\" once";
    EXPECT_TRUE(seen.redealt);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

TEST_F(SampleContent, TheRingsFinishedByTheSkipKeyCompleteWithoutAReward)
{
    constexpr int kFrames = 300;
    RegisterRealHud();
    SetSetting("sample", "scene");
    AddBoardPuzzleFixtures(Assets());
    struct Seen
    {
        std::string ring;
        uint32_t jewelsBefore = 0, jewelsAfter = 0;
        bool finished = false;
    } seen;
    const auto rings = [](game::PuzzleLogicalSequence& s) {
        return ShownPuzzle<game::RotationalSetSurface>(s, "mg_rings", "cyan");
    };
    PlayThrough play;
    play.Add("the study", nullptr, [](game::PuzzleLogicalSequence& s) {
        return std::string(s.GetShownAreaName().c_str()) == "ho_study" && s.IsSceneReady();
    });
    play.Add(
        "the rings", [](auto&) { RunLua("PrecacheAndSwitchTo('mg_rings')"); },
        [&](game::PuzzleLogicalSequence& s) {
            if (rings(s) == nullptr)
                return false;
            // The outer ring's picture where no item stands.
            seen.ring = PaletteName(PixelNow(512, 234));
            seen.jewelsBefore = game::GetGameStateStore()->Jewels->Peek();
            return true;
        });
    play.Add(
        "the skip", [](auto&) { Send(kEventKeyDown, game::MiniGameSurface::kSkipKey, 0, 0); },
        [&](game::PuzzleLogicalSequence& s) { return rings(s) != nullptr && rings(s)->IsSkipped(); });
    play.Add("the finish", nullptr, [&](game::PuzzleLogicalSequence&) {
        auto finish = game::GetAnimationManager()->GetAnimation("RotationalSetFinish", true);
        if (!finish || !finish->GetSequencer()->IsAtEnd())
            return false;
        seen.finished = true;
        seen.jewelsAfter = game::GetGameStateStore()->Jewels->Peek();
        return true;
    });
    g_run.afterFrame = [&](int frame) { play.Frame(frame); };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ho_study"), 0);
    ASSERT_TRUE(play.Finished()) << "stuck at " << play.Stuck() << "\n" << Log();
    EXPECT_EQ(seen.ring, "blue");
    EXPECT_TRUE(seen.finished);
    EXPECT_EQ(seen.jewelsAfter, seen.jewelsBefore);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// The study played with the real HUD and its guides: the lock with nothing in
// hand shows its balloon, the lamp's click its status line and voice-over,
// which take the balloon away; then the key opens the lock, the journal opens
// and closes, and the box's gem pays.
TEST_F(SampleContent, TheStudysGuidesPointAtTheLockAndSpeakForTheLampOnTheWayToTheGem)
{
    constexpr int kFrames = 3000;
    RegisterRealHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        std::string balloonKey;
        game::ElementVisibility::Visibility balloonAfterLamp = game::ElementVisibility::kShown;
        bool lockEntryAfterLamp = true;
        bool lampEntryActive = false, lampVoicePlaying = false;
        std::string status;
        int balloonsShownAtLockOpen = 0;
        bool lockEntryAtLockOpen = true, lockEntryAtKey = true;
        std::string id;
    } seen;
    PlayThrough play;
    play.Add("the study shown with the real HUD", nullptr, [](game::PuzzleLogicalSequence& s) {
        return StudyShownWithAnyHud(s) && CurrentHud() != nullptr && Guides() != nullptr;
    });
    play.Click("cup", 232, 332, "cup", 3);
    play.Add(
        "hint", [](auto&) { ClickAndMoveAway(972, 720); },
        [](game::PuzzleLogicalSequence&) { return !CurrentHud()->GetHintEffects().empty(); });
    play.Click("quill", 632, 452, "list_quill", 1000);
    play.Click("key_a", 144, 584, "key_a", 3);
    play.Add(
        "the lock with nothing in hand", [](auto&) { ClickAndMoveAway(510, 260); },
        [&](game::PuzzleLogicalSequence&) {
            for (const auto& balloon : LiveBalloons())
                if (balloon->GetVisibility() == game::ElementVisibility::kShown) {
                    seen.balloonKey = balloon->GetTextKey().c_str();
                    return true;
                }
            return false;
        });
    // The key made ends the guide that sends the player after its pieces.
    play.Click("key_b", 904, 584, "inv_key", 1004);
    play.Add("the balloon gone with the key made", nullptr, [&](game::PuzzleLogicalSequence&) {
        for (const auto& balloon : LiveBalloons())
            if (balloon->GetVisibility() == game::ElementVisibility::kShown)
                return false;
        seen.lockEntryAtKey = GuideEntry("ho_study", "sample@tlp@lock")->IsActive();
        return true;
    });
    play.Limit(120);
    play.Click("lamp", 70, 430, "study_lamp", 2001, [&](game::PuzzleLogicalSequence&) {
        const std::vector<std::shared_ptr<game::Balloon>> balloons = LiveBalloons();
        seen.balloonAfterLamp =
            balloons.empty() ? game::ElementVisibility::kHidden : balloons[0]->GetVisibility();
        game::BaseGuideEntry* lock = GuideEntry("ho_study", "sample@tlp@lock");
        seen.lockEntryAfterLamp = lock == nullptr || lock->IsActive();
        if (game::BaseGuideEntry* lamp = GuideEntry("ho_study", "sample@tlp@lamp")) {
            seen.lampEntryActive = lamp->IsActive();
            seen.lampVoicePlaying = lamp->IsVoiceOverPlaying();
        }
    });
    play.Add("the lamp's status line", nullptr, [&](game::PuzzleLogicalSequence&) {
        seen.status = CurrentHud()->GetSetText("hud_txt_status_message").c_str();
        return seen.status == "The lamp hums as it lights the desk.";
    });
    play.Add(
        "the bar shown by the mouse", [](auto&) { Send(kEventMouseMove, 0, 568, 720); },
        [](game::PuzzleLogicalSequence&) { return CurrentHud()->IsAdvHudVisible(); });
    play.Click("the key in slot 1", 568, 720, "inv_key", 1003);
    play.Click("lock", 510, 260, "study_lock", 2, [&](game::PuzzleLogicalSequence&) {
        // One still fading out may be left of the balloon the lamp closed.
        for (const auto& balloon : LiveBalloons())
            seen.balloonsShownAtLockOpen +=
                balloon->GetVisibility() == game::ElementVisibility::kShown ||
                        balloon->GetVisibility() == game::ElementVisibility::kAppearing
                    ? 1
                    : 0;
        seen.lockEntryAtLockOpen = GuideEntry("ho_study", "sample@tlp@lock")->IsActive();
    });
    play.Add(
        "journal", [](auto&) { ClickAndMoveAway(884, 720); },
        [](game::PuzzleLogicalSequence& s) {
            return std::string(s.GetShownAreaName().c_str()) == "ui_journal" && s.IsSceneReady() &&
                   Exactly(PixelNow(8, 8), 220, 40, 40);
        });
    play.Add(
        "the journal's Close", [](auto&) { ClickAndMoveAway(940, 65); }, StudyShownWithAnyHud);
    play.Add(
        "box", [](auto&) { ClickAndMoveAway(510, 360); },
        [](game::PuzzleLogicalSequence& s) {
            return s.GetCurrentZoomin() == "ag_study_box_zoomin" &&
                   Exactly(PixelNow(270, 142), 240, 120, 180) && Exactly(PixelNow(512, 334), 60, 200, 230);
        });
    play.Click("gem", 512, 334, "gem", 3);
    play.Add(
        "the frame's Close", [](auto&) { ClickAndMoveAway(512, 537); },
        [&](game::PuzzleLogicalSequence& s) {
            seen.id = game::GetProfileManager()->GetUserIdentificator(0).c_str();
            return s.GetCurrentZoomin().IsEmpty() && std::string(s.GetShownAreaName().c_str()) == "ho_study";
        });
    g_run.afterFrame = [&](int frame) { play.Frame(frame); };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ho_study"), 0);
    ASSERT_TRUE(play.Finished()) << "stuck at " << play.Stuck() << "\n" << Log();

    EXPECT_EQ(seen.balloonKey, "sample@tlp@lock");
    EXPECT_FALSE(seen.lockEntryAtKey) << "the key made ends the lock's guide";
    EXPECT_NE(seen.balloonAfterLamp, game::ElementVisibility::kShown)
        << "the lamp's line took the balloon away";
    EXPECT_FALSE(seen.lockEntryAfterLamp);
    EXPECT_TRUE(seen.lampEntryActive);
    EXPECT_TRUE(seen.lampVoicePlaying) << "the lamp's voice-over speaks";
    EXPECT_EQ(seen.balloonsShownAtLockOpen, 0) << "the key's placement shows no balloon";
    EXPECT_FALSE(seen.lockEntryAtLockOpen);

    // Saved at the exit.
    ASSERT_FALSE(seen.id.empty());
    const std::string scenes = ReadFile(UserData() + seen.id + "_1.dat");
    const std::map<std::string, uint32_t> expected = {
        {"cup", 3},        {"list_cup", 1000}, {"quill", 3},      {"list_quill", 1000},
        {"key_a", 3},      {"key_b", 3},       {"inv_key", 1000}, {"study_lamp", 2001},
        {"study_lock", 2}, {"gate_box", 3001}, {"gem", 3}};
    std::map<std::string, uint32_t> logged = LoggedStates(scenes);
    for (const auto& [name, state] : expected)
        EXPECT_EQ(logged[name], state) << name << ": " << ::testing::PrintToString(scenes);
    // The game state: episode, spare count, jewels, coins, hints.
    const std::string state = ReadFile(UserData() + seen.id + "_2.dat");
    EXPECT_EQ(NumberAt(state, 8), 100u) << "the gem's jewels";
    EXPECT_EQ(NumberAt(state, 16), 2u) << "one hint used";
    // The journal as its first page left it.
    EXPECT_EQ(ReadFile(UserData() + seen.id + "_4.dat"), JournalStoreAtTheFirstPage());
    const std::string log = Log();
    EXPECT_NE(log.find("Callback[study_lamp, 2000]: SetLOState('study_lamp', 2001)"), std::string::npos)
        << log;
    EXPECT_EQ(ErrorLines(log), std::vector<std::string>()) << log;
}

// The pipe puzzle and the sliding-block puzzle of the test fixtures, added
// to a copy of the content and entered from the study by Lua. A real click
// turns a pipe piece and a real drag moves a block; the rest of the turns and
// drags are played by the surfaces' own tests.
namespace {

std::string BoardFixture(const std::string& file)
{
    return ReadFile(std::string(VMR4_CONTENT_DIR) + "/../tests/fixtures/minigames/" + file);
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

void RunGameLua(const char* code)
{
    luaL_dostring(game::GetGameLuaState(), code);
}

template <class S> S* Shown(game::PuzzleLogicalSequence& sequence, const char* area)
{
    if (std::string(sequence.GetShownAreaName().c_str()) != area || !sequence.IsSceneReady())
        return nullptr;
    return dynamic_cast<S*>(game::GetMainSurface().get());
}

bool BackInTheStudy(game::PuzzleLogicalSequence& sequence)
{
    return std::string(sequence.GetShownAreaName().c_str()) == "ho_study" && sequence.IsSceneReady();
}

} // namespace

TEST_F(SampleContent, ThePipesAndTheSlidingBlocksArePlayedFromTheStudyAndLeadBack)
{
    constexpr int kFrames = 1200;
    RegisterRealHud();
    SetSetting("sample", "scene");
    for (const char* root : {"pipes", "unblock_me"})
        for (const char* file : {"surface_info.lua", "visual_item_surface.lua"})
            WriteFile(Assets() + "minigames/" + root + "/" + file,
                      BoardFixture(std::string(root) + "/" + file));
    for (const char* root : {"pipes", "unblock_me"}) {
        std::filesystem::create_directories(Assets() + "minigames/" + root + "/images");
        std::filesystem::copy_file(Assets() + "minigames/jigsaw/images/palette.png",
                                   Assets() + "minigames/" + root + "/images/palette.png",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    WriteFile(Assets() + "scripts/surfaces/pipe_surface.lua",
              BoardFixture("scripts/surfaces/pipe_surface.lua"));
    std::string blocks = BoardFixture("scripts/surfaces/unblock_me_surface.lua");
    const std::string ended = "lua_on_end = \"unblock_ended = (unblock_ended or 0) + 1\"";
    blocks.replace(blocks.find(ended), ended.size(), "lua_on_end = \"LeaveBackFrom('mg_unblock')\"");
    WriteFile(Assets() + "scripts/surfaces/unblock_me_surface.lua", blocks);
    std::string surfaces = ReadFile(Assets() + "scripts/surfaces.lua");
    surfaces.insert(surfaces.rfind('}'), "  { name = \"mg_pipes\", root = \"minigames/pipes/\" },\n"
                                         "  { name = \"mg_unblock\", root = \"minigames/unblock_me/\" },\n");
    WriteFile(Assets() + "scripts/surfaces.lua", surfaces);
    // Screens the scene logic knows, so the player can be in them.
    std::string logic = ReadFile(Assets() + "scripts/global_lo_script.lua");
    const std::string anchor = "{ item = \"mg_spotdiff\", states = { { state = 3500 } } },";
    logic.insert(logic.find(anchor) + anchor.size(),
                 "\n      { item = \"mg_pipes\", states = { { state = 3500 } } },"
                 "\n      { item = \"mg_unblock\", states = { { state = 3500 } } },");
    WriteFile(Assets() + "scripts/global_lo_script.lua", logic);

    struct Seen
    {
        std::string pieceColour, blockColour;
        int solvedAt = -1, pipesLeftAt = -1;
        int turnedFrom = -1, turns = 0;
        bool skipped = false;
    } seen;
    int frameNow = 0;
    PlayThrough play;
    play.Add("in the study", nullptr, [](game::PuzzleLogicalSequence& s) { return BackInTheStudy(s); });
    play.Add(
        "the pipes shown", [](auto&) { RunGameLua("PrecacheAndSwitchTo('mg_pipes')"); },
        [&](game::PuzzleLogicalSequence& s) {
            game::PipeSurface* pipes = Shown<game::PipeSurface>(s, "mg_pipes");
            if (pipes == nullptr || pipes->GetBoard().GetPieces().empty())
                return false;
            const game::PipePiece* piece = pipes->GetBoard().GetPieces().front();
            seen.pieceColour = PaletteName(PixelNow(piece->px, piece->py));
            return seen.pieceColour != "other";
        });
    // The pieces fade in from nothing: until their drawn alpha reaches the
    // pictures' threshold a press goes through them.
    play.Add("the pieces faded in", nullptr, [&](game::PuzzleLogicalSequence& s) {
        game::PipeSurface* pipes = Shown<game::PipeSurface>(s, "mg_pipes");
        game::Image* image = pipes->GetBoard().GetPieces().front()->set->GetItem(0)->GetImage();
        return image->GetSprite()->GetParams().alpha >= 1.0f;
    });
    // Four clicks take the piece once round, through the turn's last key.
    for (int click = 0; click < 4; ++click)
        play.Add(
            "a click turns a piece a quarter",
            [&](game::PuzzleLogicalSequence& s) {
                const game::PipePiece* piece =
                    Shown<game::PipeSurface>(s, "mg_pipes")->GetBoard().GetPieces().front();
                seen.turnedFrom = piece->shownRotation;
                ClickAndMoveAway(piece->px, piece->py);
            },
            [&](game::PuzzleLogicalSequence& s) {
                const game::PipePiece* piece =
                    Shown<game::PipeSurface>(s, "mg_pipes")->GetBoard().GetPieces().front();
                if (piece->shownRotation != (seen.turnedFrom + 1) % 4 || !piece->settled)
                    return false;
                // Key k of the turn stands at -90k degrees: the item is
                // drawn at a full turn plus k quarters.
                const float drawn = piece->set->GetItem(0)->GetRotation();
                if (std::fabs(drawn - float(M_PI) * (2.0f + 0.5f * float(piece->shownRotation))) > 1e-3f)
                    return false;
                ++seen.turns;
                return true;
            });
    play.Add(
        "the water reaches the outlet",
        [&](game::PuzzleLogicalSequence& s) {
            game::PipeSurface* pipes = Shown<game::PipeSurface>(s, "mg_pipes");
            for (game::PipePiece* piece : pipes->GetBoard().GetPath())
                piece->SetShownRotation(piece->solutionRotation);
            ClickAndMoveAway(920, 600);
        },
        [&](game::PuzzleLogicalSequence& s) {
            game::PipeSurface* pipes = Shown<game::PipeSurface>(s, "mg_pipes");
            if (pipes == nullptr || !pipes->IsSolved())
                return false;
            seen.solvedAt = frameNow;
            return true;
        });
    play.Add("back from the pipes", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (!BackInTheStudy(s))
            return false;
        seen.pipesLeftAt = frameNow;
        return true;
    });
    play.Add(
        "the blocks shown", [](auto&) { RunGameLua("PrecacheAndSwitchTo('mg_unblock')"); },
        [&](game::PuzzleLogicalSequence& s) {
            if (Shown<game::UnblockMeSurface>(s, "mg_unblock") == nullptr)
                return false;
            seen.blockColour = PaletteName(PixelNow(250, 225));
            return seen.blockColour == "red";
        });
    // Block 1 stands in column 3 on rows 0 to 2 of the 50-pixel board at
    // (200, 100); it is dragged three cells down and back up.
    const auto drag = [](const TVec2& from, int dy) {
        Send(kEventMouseMove, 0, int(from.x), int(from.y));
        Send(kEventLeftDown, 0, int(from.x), int(from.y));
        for (int step = 1; step <= 10; ++step)
            Send(kEventMouseMove, 0, int(from.x), int(from.y) + dy * step / 10);
        Send(kEventLeftUp, 0, int(from.x), int(from.y) + dy);
    };
    const auto blockTop = [](game::PuzzleLogicalSequence& s) {
        game::UnblockMeSurface* puzzle = Shown<game::UnblockMeSurface>(s, "mg_unblock");
        const game::SlidingBlock& block = puzzle->GetBoard().GetBlocks()[1];
        int top = 99;
        for (const game::BlockCell& cell : block.cells)
            top = std::min(top, cell.row);
        return top;
    };
    play.Add(
        "a drag moves a block down",
        [&](game::PuzzleLogicalSequence& s) {
            drag(Shown<game::UnblockMeSurface>(s, "mg_unblock")->GetBoard().GetBlocks()[1].centre, 150);
        },
        [&](game::PuzzleLogicalSequence& s) { return blockTop(s) == 3; });
    play.Add(
        "and back up",
        [&](game::PuzzleLogicalSequence& s) {
            drag(Shown<game::UnblockMeSurface>(s, "mg_unblock")->GetBoard().GetBlocks()[1].centre, -150);
        },
        [&](game::PuzzleLogicalSequence& s) { return blockTop(s) == 0; });
    play.Add(
        "the cheat's skip replays the solution",
        [](auto&) {
            Send(kEventKeyDown, 'S', 0, 0);
            Send(kEventKeyUp, 'S', 0, 0);
        },
        [&](game::PuzzleLogicalSequence& s) {
            game::UnblockMeSurface* puzzle = Shown<game::UnblockMeSurface>(s, "mg_unblock");
            seen.skipped = seen.skipped || (puzzle != nullptr && puzzle->IsFinished());
            return seen.skipped;
        });
    play.Add("back from the blocks", nullptr,
             [](game::PuzzleLogicalSequence& s) { return BackInTheStudy(s); });
    g_run.afterFrame = [&](int frame) {
        frameNow = frame;
        play.Frame(frame);
    };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ho_study"), 0);
    ASSERT_TRUE(play.Finished()) << "stuck at " << play.Stuck() << "\n" << Log();
    // The leave is queued 5000 ms after the solution: 313 frames of 16 ms.
    EXPECT_GE(seen.pipesLeftAt - seen.solvedAt, 300);
    EXPECT_EQ(seen.turns, 4);
    const std::string log = Log();
    EXPECT_EQ(ErrorLines(log), std::vector<std::string>()) << log;
}

// A close request asks once whether to quit; No gives the game its clocks
// back, the skip question opened from Lua closes on No, and Yes blacks out
// and ends the program.
TEST_F(SampleContent, ACloseRequestAsksOnceNoPlaysOnAndYesEndsTheGame)
{
    constexpr int kFrames = 1600;
    RegisterTestHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        int questions = 0, afterSecondRequest = 0, skipQuestions = 0;
        bool pausedWhileAsked = false, runningAfterNo = false;
        int yesFrame = -1;
    } seen;
    int frameNow = 0;
    PlayThrough play;
    play.Add("the study shown", nullptr, StudyShown);
    const auto closeRequest = [](auto&) { Send(kEventClose, 0, 0, 0); };
    play.Add("a close request", closeRequest, [&](game::PuzzleLogicalSequence&) {
        seen.questions = ModalsNamed(kReallyExit);
        seen.pausedWhileAsked = GameClockStands();
        return seen.questions > 0;
    });
    // The window is in place after its 300 ms.
    play.Add("a second close request", closeRequest, AfterFrames(30));
    play.Add(
        "No",
        [&](auto&) {
            seen.afterSecondRequest = ModalsNamed(kReallyExit);
            ClickAndMoveAway(582, 429);
        },
        [&](game::PuzzleLogicalSequence&) {
            if (ModalsNamed(kReallyExit) != 0)
                return false;
            seen.runningAfterNo = !GameClockStands();
            return true;
        });
    play.Add(
        "the skip question",
        [](auto&) {
            luaL_dostring(game::GetGameLuaState(),
                          "DisplayDialog { 'scripts/really_skip_minigame.lua', name = 'really_skip' }");
        },
        [&](game::PuzzleLogicalSequence&) { return (seen.skipQuestions = ModalsNamed(kReallySkip)) > 0; });
    play.Add("its No after 300 ms", nullptr, AfterFrames(30));
    play.Add(
        "No closes it", [](auto&) { ClickAndMoveAway(582, 429); },
        [](game::PuzzleLogicalSequence&) { return ModalsNamed(kReallySkip) == 0; });
    AddQuitThroughTheQuestion(play, "another close request", closeRequest, frameNow, seen.yesFrame);
    g_run.afterFrame = [&](int frame) {
        frameNow = frame;
        play.Frame(frame);
    };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ho_study"), 0);
    ASSERT_GT(seen.yesFrame, 0) << "stuck at " << play.Stuck() << "\n" << Log();
    EXPECT_EQ(seen.questions, 1);
    EXPECT_TRUE(seen.pausedWhileAsked);
    EXPECT_EQ(seen.afterSecondRequest, 1) << "no second question";
    EXPECT_TRUE(seen.runningAfterNo) << "No gives the game its clocks back";
    EXPECT_EQ(seen.skipQuestions, 1);
    // The black-out of a second on the game clock ends the program.
    EXPECT_LT(g_run.frames, kFrames) << "the program ended by itself";
    EXPECT_GE(g_run.frames - seen.yesFrame, 50);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// Losing the focus pauses behind the menu with its other fade, and getting it
// back keeps the pause; the menu's Main menu asks in the pause window and
// Yes leaves for the main menu without the pause window.
TEST_F(SampleContent, FocusLossPausesWithTheOtherFadeAndMainMenuAsksInThePauseWindow)
{
    constexpr int kFrames = 2000;
    RegisterRealHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        bool normalFade = true, musicStandsAway = false, pausedAfterFocus = false, questionInPause = false;
    } seen;
    PlayThrough play;
    play.Add("the study shown", nullptr, StudyShownWithAnyHud);
    // Away from the game even the music stands, and with it the menu's fade.
    play.Add(
        "focus lost", [](auto&) { Send(kEventActivate, 0, 0, 0); },
        [&](game::PuzzleLogicalSequence&) {
            if (!PauseMenu())
                return false;
            seen.normalFade = game::PauseWindow::Instance->UsesNormalAppearTransition();
            seen.musicStandsAway = game::GetClockManager()->FindClock(game::kMusicClock)->IsPausedByManager();
            return true;
        });
    play.Add(
        "focus back", [](auto&) { Send(kEventActivate, 1, 0, 0); },
        [&](game::PuzzleLogicalSequence&) {
            std::shared_ptr<game::PauseSurface> menu = PauseMenu();
            if (!menu || menu->GetVisibleStatus() != game::ElementVisibility::kShown || !menu->IsActive())
                return false;
            seen.pausedAfterFocus = GameClockStands();
            return true;
        });
    play.Add(
        "Main menu", [](auto&) { ClickAndMoveAway(512, 490); },
        [&](game::PuzzleLogicalSequence&) {
            if (!PauseDialogueShown())
                return false;
            const auto dialogue =
                game::GetDialogueSurface(game::PauseWindow::Instance->GetSurfaceContainer());
            seen.questionInPause =
                bool(std::dynamic_pointer_cast<game::CommonExitContent>(dialogue->GetCurrentContent()));
            return true;
        });
    play.Add(
        "Yes", [](auto&) { ClickAndMoveAway(432, 429); },
        [](game::PuzzleLogicalSequence& s) {
            return game::PauseWindow::Instance == nullptr &&
                   std::string(s.GetShownAreaName().c_str()) == "ui_menu" && s.IsSceneReady();
        });
    g_run.afterFrame = [&](int frame) { play.Frame(frame); };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ho_study"), 0);
    ASSERT_TRUE(play.Finished()) << "stuck at " << play.Stuck() << "\n" << Log();
    EXPECT_FALSE(seen.normalFade) << "focus loss opens with the other fade";
    EXPECT_TRUE(seen.musicStandsAway);
    EXPECT_TRUE(seen.pausedAfterFocus);
    EXPECT_TRUE(seen.questionInPause);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// The first run at the title screen: no player yet, Play asks for a name and
// starts the story with it; the pause menu's Main menu leads back, Exit asks
// once and Yes ends the program. No tally ran, so no score file is written.
TEST_F(SampleContent, TheTitleScreenMakesTheFirstPlayerAndStartsTheStoryAndItsExitEndsTheGame)
{
    constexpr int kFrames = 2400;
    RegisterRealHud();
    SetSetting("sample", "title");
    g_run.tester = false;
    struct Seen
    {
        bool hudHidden = false, profilesShown = true, cheater = true, profilesAfter = false, version = true;
        bool pausedAway = true;
        int users = -1, questions = 0, afterSecondExit = 0;
        std::string curuser, music, newProfileModal, name, id, text, musicBack;
        int yesFrame = -1;
    } seen;
    int frameNow = 0;
    PlayThrough play;
    play.Add("the title screen", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (!TitleScreenShown(s))
            return false;
        seen.hudHidden = HudHidden();
        seen.profilesShown = ProfilesButtonShown();
        seen.cheater = TitleScreen()->GetItemManager()->GetSet("ui_menu_pr_cheatertext", false)->IsEnabled();
        seen.users = game::GetProfileManager()->GetUserCount();
        seen.curuser =
            game::GetProfileManager()->GetPrefsDB().GetValue("curuser", "absent", TPrefsDB::kGlobals).c_str();
        seen.music = MusicPackage();
        seen.version = TitleScreen()->GetItemManager()->GetSet("txtVersionInfo", false)->IsEnabled();
        return true;
    });
    // The title screen keeps playing while the window is away.
    play.Add(
        "focus lost", [](auto&) { Send(kEventActivate, 0, 0, 0); }, AfterFrames(10));
    play.Add(
        "focus back",
        [&](auto&) {
            seen.pausedAway = game::PauseWindow::Instance != nullptr;
            Send(kEventActivate, 1, 0, 0);
        },
        AfterFrames(10));
    play.Add(
        "Play", [](auto&) { ClickAndMoveAway(512, 268); },
        [&](game::PuzzleLogicalSequence&) {
            TWindow* top = GetWindowManager()->GetTopModal();
            seen.newProfileModal = top != nullptr ? top->GetName().c_str() : "";
            return seen.newProfileModal == "scripts/new_profile_dialog.lua";
        });
    play.Add(
        "the name, then OK",
        [](auto&) {
            TypeText("Tester");
            ClickAndMoveAway(512, 434);
        },
        [&](game::PuzzleLogicalSequence& s) {
            if (!StudyShownWithAnyHud(s))
                return false;
            seen.name = game::GetProfileManager()->GetProfileName(0).c_str();
            seen.id = game::GetProfileManager()->GetUserIdentificator(0).c_str();
            return true;
        });
    AddMainMenuThroughPause(play, "the main menu");
    play.Add(
        "Yes", [](auto&) { ClickAndMoveAway(432, 429); },
        [&](game::PuzzleLogicalSequence& s) {
            if (!TitleScreenShown(s))
                return false;
            seen.musicBack = MusicPackage();
            seen.text = ProfileText();
            seen.profilesAfter = ProfilesButtonShown();
            return true;
        });
    play.Add(
        "Exit", [](auto&) { ClickAndMoveAway(512, 556); },
        [&](game::PuzzleLogicalSequence&) { return (seen.questions = ModalsNamed(kReallyExit)) > 0; });
    play.Add(
        "Exit again", [](auto&) { ClickAndMoveAway(512, 556); }, AfterFrames(30));
    play.Add(
        "Yes",
        [&](auto&) {
            seen.afterSecondExit = ModalsNamed(kReallyExit);
            seen.yesFrame = frameNow;
            ClickAndMoveAway(442, 429);
        },
        [](game::PuzzleLogicalSequence&) { return false; });
    g_run.afterFrame = [&](int frame) {
        frameNow = frame;
        play.Frame(frame);
    };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames), 0);
    ASSERT_GT(seen.yesFrame, 0) << "stuck at " << play.Stuck() << "\n" << Log();
    EXPECT_TRUE(seen.hudHidden);
    EXPECT_FALSE(seen.profilesShown) << "no player yet";
    EXPECT_FALSE(seen.cheater);
    EXPECT_FALSE(seen.version) << "the version text never shows";
    EXPECT_FALSE(seen.pausedAway) << "no pause over the title screen";
    EXPECT_EQ(seen.users, 0);
    EXPECT_EQ(seen.curuser, "-1");
    EXPECT_EQ(seen.music, "main_theme");
    EXPECT_EQ(seen.name, "tester");
    EXPECT_EQ(seen.text, "Player: tester");
    EXPECT_TRUE(seen.profilesAfter);
    EXPECT_EQ(seen.musicBack, "main_theme");
    EXPECT_EQ(seen.questions, 1);
    EXPECT_EQ(seen.afterSecondExit, 1) << "an open question is not opened again";
    EXPECT_LT(g_run.frames, kFrames) << "the program ended by itself";
    for (const char* store : {"_1.dat", "_2.dat", "_9.dat"})
        EXPECT_TRUE(std::filesystem::exists(UserData() + seen.id + store)) << seen.id << store;
    EXPECT_FALSE(std::filesystem::exists(UserData() + "score.dat")) << "no tally, no score file";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// The player's next run: the title screen names the player and Play goes on
// with the story; a finished game asks before it starts again, and Yes
// deletes the stores' files (not the preferences) and starts from scratch.
TEST_F(SampleContent, TheTitleScreenNamesThePlayerAndAFinishedGameAsksBeforeStartingAgain)
{
    constexpr int kFrames = 3000;
    RegisterRealHud();
    SetSetting("sample", "title");
    struct Seen
    {
        std::string text, id;
        bool profilesShown = false, closeShown = true, completedAfter = true, storeBefore = false;
        std::vector<std::string> leftAfterYes;
        bool preferencesKept = false;
        int exitFrame = -1;
    } seen;
    int frameNow = 0;
    PlayThrough play;
    play.Add("the title screen", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (!TitleScreenShown(s))
            return false;
        seen.text = ProfileText();
        seen.profilesShown = ProfilesButtonShown();
        seen.id = game::GetProfileManager()->GetUserIdentificator(0).c_str();
        return true;
    });
    play.Add(
        "Play", [](auto&) { ClickAndMoveAway(512, 268); }, StudyShownWithAnyHud);
    play.Add(
        "the game completed", [](auto&) { RunLua("SetGameCompleted(true)"); }, AfterFrames(1));
    AddMainMenuThroughPause(play, "the main menu");
    play.Add(
        "Yes", [](auto&) { ClickAndMoveAway(432, 429); }, TitleScreenShown);
    play.Add(
        "Play on the finished game",
        [&](auto&) {
            game::GetStorageManager()->SaveAll();
            seen.storeBefore = std::filesystem::exists(UserData() + seen.id + "_2.dat");
            ClickAndMoveAway(512, 268);
        },
        [&](game::PuzzleLogicalSequence& s) {
            if (!ResetQuestionShown(s))
                return false;
            seen.closeShown = ViewGameDialogue(0, 0).closeShown;
            return true;
        });
    play.Add(
        "Yes, start again",
        [&](auto&) {
            ClickAndMoveAway(432, 429);
            for (int store = 0; store <= 8; ++store)
                if (std::filesystem::exists(UserData() + seen.id + "_" + std::to_string(store) + ".dat"))
                    seen.leftAfterYes.push_back(std::to_string(store));
            seen.preferencesKept = std::filesystem::exists(UserData() + seen.id + "_9.dat");
        },
        [&](game::PuzzleLogicalSequence& s) {
            if (!StudyShownWithAnyHud(s))
                return false;
            seen.completedAfter = game::GetGameStateStore()->GameCompleted->Peek();
            return true;
        });
    AddMainMenuThroughPause(play, "the main menu again");
    play.Add(
        "Yes", [](auto&) { ClickAndMoveAway(432, 429); }, TitleScreenShown);
    AddQuitThroughTheQuestion(
        play, "Exit", [](auto&) { ClickAndMoveAway(512, 556); }, frameNow, seen.exitFrame);
    g_run.afterFrame = [&](int frame) {
        frameNow = frame;
        play.Frame(frame);
    };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames), 0);
    ASSERT_GT(seen.exitFrame, 0) << "stuck at " << play.Stuck() << "\n" << Log();
    EXPECT_EQ(seen.text, "Player: tester");
    EXPECT_TRUE(seen.profilesShown);
    EXPECT_FALSE(seen.closeShown) << "the restart question has no Close";
    EXPECT_TRUE(seen.storeBefore);
    EXPECT_EQ(seen.leftAfterYes, std::vector<std::string>()) << "stores 0 to 8 deleted at once";
    EXPECT_TRUE(seen.preferencesKept);
    EXPECT_FALSE(seen.completedAfter);
    EXPECT_LT(g_run.frames, kFrames);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// A game left in its second episode goes on there: the sample has no hub
// for the act, so Play warns once and enters the episode's scene.
TEST_F(SampleContent, PlayInALaterEpisodeWithoutItsHubEntersTheEpisodesScene)
{
    constexpr int kFrames = 2400;
    RegisterRealHud();
    SetSetting("sample", "title");
    PlayThrough first;
    first.Add("the title screen", nullptr, TitleScreenShown);
    first.Add(
        "Play", [](auto&) { ClickAndMoveAway(512, 268); }, StudyShownWithAnyHud);
    first.Add(
        "the episode finished", [](auto&) { RunLua("FinishCurrentEpisodeWithoutDelay()"); },
        [](game::PuzzleLogicalSequence& s) {
            return &game::GetGameFlowManager()->GetCurrentEpisode() ==
                       &game::GetGameFlowManager()->GetEpisode(1) &&
                   s.IsSceneReady();
        });
    int frameNow = 0, yesFrame = -1;
    AddQuitThroughTheQuestion(
        first, "a close request", [](auto&) { Send(kEventClose, 0, 0, 0); }, frameNow, yesFrame);
    g_run.afterFrame = [&](int frame) {
        frameNow = frame;
        first.Frame(frame);
    };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames), 0);
    ASSERT_GT(yesFrame, 0) << "stuck at " << first.Stuck() << "\n" << Log();

    g_run = TestRun();
    EngineServices() = TEngineServices();
    ClearSettings();
    RegisterRealHud();
    SetSetting("sample", "title");
    PlayThrough second;
    second.Add("the title screen", nullptr, TitleScreenShown);
    second.Add(
        "Play", [](auto&) { ClickAndMoveAway(512, 268); }, StudyShownWithAnyHud);
    g_run.afterFrame = [&](int frame) { second.Frame(frame); };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames / 2), 0);
    ASSERT_TRUE(second.Finished()) << "stuck at " << second.Stuck() << "\n" << Log();
    EXPECT_EQ(WarningsWith("hub_act1"), 1) << Log();
}

// Started at the title screen by name: developer mode shows the cheater text.
TEST_F(SampleContent, TheTitleScreenStartedByNameShowsTheCheaterText)
{
    RegisterRealHud();
    SetSetting("sample", "title");
    Pixel marker{};
    PlayThrough play;
    play.Add("the title screen", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (!TitleScreenShown(s))
            return false;
        marker = PixelNow(1012, 12);
        return true;
    });
    g_run.afterFrame = [&](int frame) { play.Frame(frame); };
    EXPECT_EQ(RunInProcessOnHandTime(400, "--start-surface=ui_menu"), 0);
    ASSERT_TRUE(play.Finished()) << Log();
    EXPECT_TRUE(IsNear(marker, 240, 120, 180)) << marker.r << "," << marker.g << "," << marker.b;
}

// Play without a player, the dialog closed and opened again: one new player
// starts the story once, and the menu no longer waits. The logo opens only a
// web address.
TEST_F(SampleContent, OnePlayerMadeAfterTwoPlaysStartsTheStoryOnceAndTheLogoOpensOnlyWebAddresses)
{
    RegisterRealHud();
    SetSetting("sample", "title");
    g_run.tester = false;
    std::vector<std::string> opened;
    game::MainMenuSurface::SetUrlOpener([&](const QL50::str& url) {
        opened.emplace_back(url.c_str());
        return true;
    });
    struct Seen
    {
        size_t createdBefore = 0, createdWaiting = 0, createdAfter = 0;
    } seen;
    const auto created = [] { return game::GetProfileManager()->UserCreated.size(); };
    const auto dialogOpen = [](game::PuzzleLogicalSequence&) {
        return ModalsNamed("scripts/new_profile_dialog.lua") == 1;
    };
    PlayThrough play;
    play.Add("the title screen", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (!TitleScreenShown(s))
            return false;
        seen.createdBefore = created();
        const auto menu = TitleScreen();
        for (const char* url : {"https://example.org/", "", "ftp://example.org/", "http://example.org/a"}) {
            SetSetting("publisherurl", url);
            menu->OnLogoClicked(nullptr);
        }
        return true;
    });
    play.Add(
        "Play", [](auto&) { ClickAndMoveAway(512, 268); }, dialogOpen);
    play.Add(
        "the dialog closed", [](auto&) { GetWindowManager()->PopModal(); },
        [](game::PuzzleLogicalSequence& s) {
            return !ModalsNamed("scripts/new_profile_dialog.lua") && TitleScreenShown(s);
        });
    play.Add(
        "Play again", [](auto&) { ClickAndMoveAway(512, 268); },
        [&](game::PuzzleLogicalSequence& s) {
            if (!dialogOpen(s))
                return false;
            seen.createdWaiting = created();
            return true;
        });
    play.Add(
        "the name, then OK",
        [](auto&) {
            TypeText("Ann");
            ClickAndMoveAway(512, 434);
        },
        [&](game::PuzzleLogicalSequence& s) {
            if (!StudyShownWithAnyHud(s))
                return false;
            seen.createdAfter = created();
            return true;
        });
    g_run.afterFrame = [&](int frame) { play.Frame(frame); };
    EXPECT_EQ(RunInProcessOnHandTime(1200), 0);
    game::MainMenuSurface::SetUrlOpener(nullptr);
    ASSERT_TRUE(play.Finished()) << "stuck at " << play.Stuck() << "\n" << Log();
    EXPECT_EQ(seen.createdWaiting, seen.createdBefore + 1) << "one subscription for two Plays";
    EXPECT_EQ(seen.createdAfter, seen.createdBefore);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/", "http://example.org/a"}));
    EXPECT_EQ(WarningsWith("publisher address"), 1);
    EXPECT_EQ(WarningsWith("not a web address"), 1);
}

// The program itself starts at the title screen and runs its frames cleanly.
TEST_F(SampleContent, TheProgramStartsAtTheTitleScreenAndRunsCleanly)
{
    ExpectCleanRun(120, "");
}

// The title screen's smaller buttons: the cheat region takes its click and
// does nothing, premium before it is unlocked opens nothing, and Exit over a
// cutscene ends the game without asking.
TEST_F(SampleContent, TheTitleScreensCheatRegionLockedPremiumAndExitOverACutscene)
{
    RegisterRealHud();
    SetSetting("sample", "title");
    struct Seen
    {
        bool afterCheatRegion = false, dialogueAfterPremium = true, exitRequested = false;
        int questions = -1;
    } seen;
    PlayThrough play;
    play.Add("the title screen", nullptr, TitleScreenShown);
    play.Add(
        "the cheat region", [](auto&) { ClickAndMoveAway(1012, 756); }, AfterFrames(10));
    play.Add(
        "premium, locked",
        [&](game::PuzzleLogicalSequence& s) {
            seen.afterCheatRegion = TitleScreenShown(s) && !GameDialogueShown();
            TitleScreen()->OnPremiumClicked(nullptr);
        },
        AfterFrames(40));
    play.Add(
        "Exit over a cutscene",
        [&](auto&) {
            seen.dialogueAfterPremium = GameDialogueShown() || !GameDialogueHidden();
            RunLua("PushModal('cutscene_dialog')");
            TitleScreen()->OnExitClicked(nullptr);
            seen.exitRequested = game::ExitRequested();
            seen.questions = ModalsNamed(kReallyExit);
            GetWindowManager()->PopModal();
        },
        AfterFrames(5));
    g_run.afterFrame = [&](int frame) { play.Frame(frame); };
    EXPECT_EQ(RunInProcessOnHandTime(600), 0);
    ASSERT_TRUE(play.Finished()) << "stuck at " << play.Stuck() << "\n" << Log();
    EXPECT_TRUE(seen.afterCheatRegion);
    EXPECT_FALSE(seen.dialogueAfterPremium) << "nothing opens before premium is unlocked";
    EXPECT_TRUE(seen.exitRequested);
    EXPECT_EQ(seen.questions, 0) << "no question over a cutscene";
}

namespace {

// What the start of a game on the study's board showed.
struct StudyBoardStart
{
    int shopState = -1, closeFrame = -1, gameFrame = -1;
    unsigned jewelsInShop = 0, jewelsAfterBuying = 99, bonusCount = 0;
    bool purchasesDisabled = false;
    std::string bonusText;
    unsigned remainingAtStart = 0, timerMode = 0;
};

// From the study with the real HUD, set to the second visit with 125
// jewels: the board's gate, five purchases of the first bonus in the shop at
// the board's first frame, the shop's Close, until the player's turn.
void StartTheStudysBoardWithFiveBonuses(PlayThrough& play, StudyBoardStart& seen)
{
    const auto hud = [] { return CurrentHud(); };
    play.Add("the study shown with the real HUD", nullptr,
             [hud](game::PuzzleLogicalSequence& s) { return StudyShownWithAnyHud(s) && hud() != nullptr; });
    play.Add(
        "the second visit with 125 jewels",
        [](auto&) {
            game::GetGameStateStore()->CurrentEpisode->Get() = 1;
            game::GetGameScript()->DoLuaString("SetLOState('ho_study_v2', 5000) AddToJewels(125)");
        },
        [](auto&) { return true; });
    play.Add(
        "the board's gate", [](auto&) { ClickAndMoveAway(660, 165); },
        [&seen](game::PuzzleLogicalSequence&) {
            game::JBSurface* board = StudyBoard();
            const auto dialogue = GameDialogue();
            if (board == nullptr || std::string(board->GetName().c_str()) != "jb_study" ||
                !GameDialogueShown() ||
                !std::dynamic_pointer_cast<game::UpgradesContent>(dialogue->GetCurrentContent()))
                return false;
            seen.shopState = board->GetBoardState();
            seen.jewelsInShop = game::GetGameStateStore()->Jewels->Get();
            return true;
        });
    for (int i = 0; i < 5; ++i)
        play.Add(
            "a purchase of the first bonus", [](auto&) { ClickAndMoveAway(302, 504); },
            [](auto&) { return true; });
    play.Add("the purchases paid", nullptr, [&seen](auto&) {
        seen.jewelsAfterBuying = game::GetGameStateStore()->Jewels->Get();
        seen.bonusCount = unsigned(game::GetGameStateStore()->JbBonusCounts->Get().at(0));
        if (seen.jewelsAfterBuying != 0)
            return false;
        const auto shop =
            std::dynamic_pointer_cast<game::UpgradesContent>(GameDialogue()->GetCurrentContent());
        seen.purchasesDisabled = shop != nullptr;
        for (int bonus = 1; shop != nullptr && bonus <= game::UpgradesContent::kBonusCount; ++bonus)
            seen.purchasesDisabled =
                seen.purchasesDisabled &&
                !shop->GetButtons().GetButton(("Bonus" + std::to_string(bonus)).c_str(), true)->IsEnabled();
        return true;
    });
    play.Add(
        "the shop's Close", [](auto&) { ClickAndMoveAway(512, 587); },
        [&seen, hud](auto&) {
            if (seen.closeFrame < 0)
                seen.closeFrame = g_frame;
            game::JBSurface* board = StudyBoard();
            if (board == nullptr || board->GetBoardState() != game::BoardState::kAwaitingInput ||
                hud() == nullptr)
                return false;
            seen.gameFrame = g_frame;
            seen.remainingAtStart = hud()->GetRemainingMs();
            seen.timerMode = hud()->GetTimerMode();
            seen.bonusText = hud()->GetSetText("txt_hud_jbbonus1").c_str();
            return true;
        });
}

// The steps played after each frame, which g_frame notes.
void PlayEachFrame(PlayThrough& play)
{
    g_run.afterFrame = [&play](int frame) {
        g_frame = frame;
        play.Frame(frame);
    };
}

void ExpectTheStudysBoardStartedWithFiveBonuses(const StudyBoardStart& seen)
{
    EXPECT_EQ(seen.shopState, game::BoardState::kUpgrades);
    EXPECT_EQ(seen.jewelsInShop, 125u);
    EXPECT_EQ(seen.bonusCount, 5u);
    EXPECT_TRUE(seen.purchasesDisabled) << "no jewels left for any bonus";
    EXPECT_LE(seen.gameFrame - seen.closeFrame, 500) << "the game starts within 8 s of the Close";
    EXPECT_EQ(seen.timerMode, unsigned(game::kTimerJewelBoard));
    EXPECT_LE(seen.remainingAtStart, 180000u);
    EXPECT_GE(seen.remainingAtStart, 179000u) << "the countdown starts at the player's turn";
    EXPECT_EQ(seen.bonusText, "5");
}

} // namespace

// A game on the study's board as the player starts it: the shop at the
// board's first frame, five purchases, Close; "ready", "go" and the
// countdown; a pause hides the jewels without costing time; the developer's
// skip wins the board and leads back to the study.
TEST_F(SampleContent, TheStudysBoardStartsAfterTheShopPausesAndIsSkippedBackToTheStudy)
{
    constexpr int kFrames = 2600;
    RegisterRealHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        StudyBoardStart start;
        unsigned remainingBeforePlay = 0, remainingAtPause = 0, remainingAfterResume = 0, remainingAtSkip = 0;
        std::vector<Pixel> jewelsPaused, jewelsResumed;
        bool pausedFlag = false;
        int scoreBefore = 0, scoreAfter = 0, stateAfter = -1, minigame = -1, gate = -1;
        unsigned jewelsAfterSkip = 99;
    } seen;
    const auto centres = [] {
        std::vector<Pixel> pixels;
        for (const auto& [x, y] : kStudyBoardCells)
            pixels.push_back(PixelNow(x, y));
        return pixels;
    };
    const auto hud = [] { return CurrentHud(); };
    PlayThrough play;
    StartTheStudysBoardWithFiveBonuses(play, seen.start);
    // "go" fades away over a second, then the session stands.
    play.Add(
        "a moment of play", [&](auto&) { seen.remainingBeforePlay = hud()->GetRemainingMs(); },
        FramesPass(90));
    play.Add(
        "the session's pause",
        [&](auto&) {
            FireSimple(game::GetSession()->PauseEvent);
            seen.remainingAtPause = hud()->GetRemainingMs();
        },
        [&](auto&) {
            seen.pausedFlag = StudyBoard()->IsPaused();
            seen.jewelsPaused = centres();
            return true;
        });
    play.Add("a paused second", nullptr, FramesPass(62));
    const auto playOn = FramesPass(20);
    play.Add(
        "the session's resume", [&](auto&) { FireSimple(game::GetSession()->ResumeEvent); },
        [&, playOn](game::PuzzleLogicalSequence& s) {
            if (!playOn(s))
                return false;
            seen.jewelsResumed = centres();
            seen.remainingAfterResume = hud()->GetRemainingMs();
            return true;
        });
    play.Add(
        "the developer's skip",
        [&](auto&) {
            seen.scoreBefore = StudyBoard()->GetBoardScore();
            seen.remainingAtSkip = hud()->GetRemainingMs();
            game::GetSession()->SetCheatMode(true);
            Send(kEventKeyDown, 83, 0, 0);
            Send(kEventKeyUp, 83, 0, 0);
        },
        [&](auto&) {
            game::JBSurface* board = StudyBoard();
            if (board == nullptr || board->GetBoardState() != game::BoardState::kSolved)
                return false;
            seen.stateAfter = board->GetBoardState();
            seen.scoreAfter = board->GetBoardScore();
            seen.minigame = LOState("jb_study_minigame");
            seen.jewelsAfterSkip = game::GetGameStateStore()->Jewels->Get();
            return true;
        });
    play.Add("back in the study", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (!StudyShownWithAnyHud(s))
            return false;
        seen.gate = LOState("gate_board");
        return true;
    });
    PlayEachFrame(play);
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ho_study"), 0);
    ASSERT_TRUE(play.Finished()) << "stuck at " << play.Stuck() << "\n" << Log();
    ExpectTheStudysBoardStartedWithFiveBonuses(seen.start);
    EXPECT_TRUE(seen.pausedFlag);
    ASSERT_EQ(seen.jewelsPaused.size(), kStudyBoardCells.size());
    for (size_t i = 0; i < kStudyBoardCells.size(); ++i) {
        // The cover is grey; allow a little light still fading over it.
        const Pixel& paused = seen.jewelsPaused[i];
        const bool covered =
            std::abs(paused.r - 128) <= 8 && std::abs(paused.g - 128) <= 8 && std::abs(paused.b - 128) <= 8;
        EXPECT_TRUE(covered) << "cell " << i << " hides its jewel: " << seen.jewelsPaused[i].r << ","
                             << seen.jewelsPaused[i].g << "," << seen.jewelsPaused[i].b;
        EXPECT_FALSE(IsGrey(seen.jewelsResumed[i])) << "cell " << i << " shows its jewel again";
    }
    // "go" still stands when the session pauses, and the board's time starts
    // only once it has gone.
    EXPECT_EQ(seen.remainingBeforePlay, seen.remainingAtPause);
    // 20 frames of play after the resume count; the paused second does not,
    // though "go" ends in it.
    EXPECT_GE(seen.remainingAfterResume + 20 * 16 + 50, seen.remainingAtPause);
    EXPECT_LE(seen.remainingAfterResume + 15 * 16, seen.remainingAtPause);
    EXPECT_EQ(seen.stateAfter, game::BoardState::kSolved);
    const int secondsLeft = int(seen.remainingAtSkip / 1000);
    EXPECT_GE(seen.scoreAfter, seen.scoreBefore + 1000 + secondsLeft - 1);
    EXPECT_LE(seen.scoreAfter, seen.scoreBefore + 1000 + secondsLeft);
    EXPECT_EQ(seen.minigame, 5000);
    EXPECT_EQ(seen.jewelsAfterSkip, 0u) << "a skip earns no jewels";
    EXPECT_EQ(seen.gate, 3001);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
    EXPECT_EQ(CountOf(Log(), "FATAL"), 0u);
}

// The second half of the play-through: the first visit played to its end
// with the real HUD, the jigsaw by hand, the journal that opens the second
// visit, and the second visit's code lock and spot the difference.
// Run 2 from the jigsaw gate to the journal: the part turned by double
// clicks and dragged onto its slot, the finishing click back to the study,
// whose emptiness ends the first visit; the second opens in the journal with
// the first visit's list gone from the saved game, and the journal's Close
// leads to the study's second visit.
TEST_F(SampleContent, TheJigsawPlayedByHandEndsTheFirstVisitAndTheJournalOpensTheSecond)
{
    constexpr int kFrames = 4000;
    RegisterRealHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        bool reset = false, skip = false, back = false;
        Pixel part{};
        int turnsNeeded = -1, turnsAfter = -1;
        float partX = 0, partY = 0;
        Pixel finished{};
        std::string cursor;
        bool buttonsAfterSolve = true;
        uint32_t gateJigsaw = 0;
        unsigned jewelsBack = 0;
        int endedAt = -1, journalAt = -1;
        unsigned episode = 99;
        uint32_t timekeeper = 0, visitTwo = 0, codelock = 0, spotdiff = 0, board = 0;
        bool storedList = true;
        std::string store;
        std::vector<std::string> storedAfter;
        Pixel codelockGate{}, spotdiffGate{}, boardGate{};
        std::vector<std::string> hudListBack, storedBack, hudListAfter;
    } seen;
    int frameNow = 0;
    PlayThrough play;
    PlayTheFirstVisitUpToTheJigsaw(play);
    play.Add(
        "jigsaw gate", [](auto&) { ClickAndMoveAway(120, 165); },
        [&](game::PuzzleLogicalSequence& s) {
            game::PuzzleSurface* jigsaw = ShownJigsaw(s);
            if (jigsaw == nullptr || jigsaw->GetModel().GetParts().empty())
                return false;
            seen.reset = HudButtonShown("reset");
            seen.skip = HudButtonShown("skip");
            seen.back = HudButtonShown("back");
            const game::JigsawModel::Part& part = jigsaw->GetModel().GetParts()[0];
            seen.partX = part.GetDisplayPosition().x;
            seen.partY = part.GetDisplayPosition().y;
            seen.part = PixelNow(int(seen.partX), int(seen.partY));
            seen.turnsNeeded = (4 - part.quarterTurns % 4) % 4;
            return true;
        });
    // Each double click turns the part a quarter on; the turn takes its time.
    for (int turn = 1; turn <= 3; ++turn)
        play.Add(
            "turn " + std::to_string(turn),
            [&, turn](auto&) {
                if (turn > seen.turnsNeeded)
                    return;
                const int x = int(seen.partX), y = int(seen.partY);
                Send(kEventMouseMove, 0, x, y);
                Send(kEventLeftDown, 0, x, y);
                Send(kEventLeftUp, 0, x, y);
                Send(kEventLeftDown, 0, x, y);
                Send(kEventLeftUp, 0, x, y);
            },
            [](game::PuzzleLogicalSequence& s) {
                game::PuzzleSurface* jigsaw = ShownJigsaw(s);
                return jigsaw != nullptr && jigsaw->GetModel().GetTurningComponent() == nullptr;
            });
    play.Add(
        "the part taken",
        [&](auto&) {
            Send(kEventMouseMove, 0, int(seen.partX), int(seen.partY));
            Send(kEventLeftDown, 0, int(seen.partX), int(seen.partY));
        },
        [&](game::PuzzleLogicalSequence& s) {
            game::PuzzleSurface* jigsaw = ShownJigsaw(s);
            if (jigsaw == nullptr)
                return false;
            seen.turnsAfter = jigsaw->GetModel().GetParts()[0].quarterTurns % 4;
            return jigsaw->GetModel().GetHeldComponent() != nullptr;
        });
    play.Add(
        "the part dropped on its slot",
        [](auto&) {
            Send(kEventMouseMove, 0, 512, 320);
            Send(kEventLeftUp, 0, 512, 320);
        },
        [&](game::PuzzleLogicalSequence& s) {
            game::PuzzleSurface* jigsaw = ShownJigsaw(s);
            if (jigsaw == nullptr || jigsaw->GetPhase() != game::PuzzleSurface::kSolved)
                return false;
            // Beside the pointer, which stays on the slot.
            seen.finished = PixelNow(470, 370);
            seen.cursor = game::Cursor::GetSecondaryName().c_str();
            return true;
        });
    // The picture fades away over a hundred updates, and the HUD's buttons
    // with it.
    int solvedAt = 0;
    play.Add(
        "the finished picture faded", [&](auto&) { solvedAt = g_run.frames; },
        [&](game::PuzzleLogicalSequence&) {
            if (g_run.frames < solvedAt + 110 || HudButtonShown("skip"))
                return false;
            seen.buttonsAfterSolve = HudButtonShown("reset") || HudButtonShown("back");
            return true;
        });
    play.Add(
        "the finishing click", [](auto&) { ClickAndMoveAway(512, 600); },
        [&](game::PuzzleLogicalSequence& s) {
            if (!StudyShownWithTheRealHud(s))
                return false;
            seen.gateJigsaw = StateOf(s, "gate_jigsaw");
            seen.jewelsBack = game::GetGameStateStore()->Jewels->Peek();
            for (const QL50::str& name : game::GetGameStateStore()->GetAreaItemList("ho_study"))
                seen.storedBack.emplace_back(name.c_str());
            return true;
        });
    play.Add("the first visit's end", nullptr, [&](game::PuzzleLogicalSequence&) {
        if (Log().find("Callback[ho_study, 3500]: Sample_EndVisit1()") == std::string::npos)
            return false;
        seen.endedAt = frameNow;
        return true;
    });
    play.Add("the journal first", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (!JournalShown(s))
            return false;
        seen.journalAt = frameNow;
        game::GameStateStore* store = game::GetGameStateStore();
        seen.episode = store->CurrentEpisode->Peek();
        seen.storedList = store->HasAreaItemList("ho_study");
        seen.timekeeper = StateOf(s, "ho_study_timekeeper");
        seen.visitTwo = StateOf(s, "ho_study_v2");
        seen.codelock = StateOf(s, "gate_codelock");
        seen.spotdiff = StateOf(s, "gate_spotdiff");
        seen.board = StateOf(s, "gate_board");
        const std::string id = game::GetProfileManager()->GetUserIdentificator(0).c_str();
        seen.store = ReadFile(UserData() + id + "_2.dat");
        return true;
    });
    play.Add(
        "the journal's Close", [](auto&) { ClickAndMoveAway(940, 65); }, StudyShownWithTheRealHud);
    play.Add("the second visit's gates", nullptr, [&](game::PuzzleLogicalSequence&) {
        // Corners of the gates, beside the sparkles over their middles; the
        // open pictures fade in.
        seen.codelockGate = PixelNow(855, 125);
        seen.spotdiffGate = PixelNow(325, 125);
        seen.boardGate = PixelNow(605, 125);
        if (PaletteName(seen.codelockGate) != "yellow" || PaletteName(seen.spotdiffGate) != "purple" ||
            PaletteName(seen.boardGate) != "green")
            return false;
        for (const QL50::str& name : game::GetGameStateStore()->GetAreaItemList("ho_study"))
            seen.storedAfter.emplace_back(name.c_str());
        return true;
    });
    // The HUD shows the second visit's list, not the first's nor none.
    play.Add("the second visit's list in the HUD", nullptr, [&](game::PuzzleLogicalSequence&) {
        seen.hudListAfter = HudListNames();
        return !seen.hudListAfter.empty();
    });
    g_run.afterFrame = [&](int frame) {
        frameNow = frame;
        play.Frame(frame);
        // Back from the jigsaw the study's first drawing shows its list
        // again, until the journal covers it.
        if (seen.endedAt >= 0 && seen.journalAt < 0 && seen.hudListBack.empty())
            seen.hudListBack = HudListNames();
    };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ho_study"), 0);
    ASSERT_TRUE(play.Finished()) << "stuck at " << play.Stuck() << "\n" << Log();
    EXPECT_TRUE(seen.reset && seen.skip && seen.back) << "the HUD's mini-game buttons";
    EXPECT_TRUE(seen.partX >= 100 && seen.partX <= 924 && seen.partY >= 100 && seen.partY <= 514)
        << seen.partX << "," << seen.partY;
    EXPECT_TRUE(IsNear(seen.part, 132, 24, 40)) << "red under the free parts' bluish tint";
    EXPECT_EQ(seen.turnsAfter, 0) << "turned upright by " << seen.turnsNeeded << " double clicks";
    EXPECT_TRUE(IsGreen(seen.finished)) << "the finished picture on the slot: " << seen.finished.r << ","
                                        << seen.finished.g << "," << seen.finished.b;
    EXPECT_EQ(seen.cursor, "pick");
    EXPECT_FALSE(seen.buttonsAfterSolve) << "the HUD's mini-game buttons go";
    EXPECT_EQ(seen.gateJigsaw, 3001u);
    EXPECT_EQ(seen.jewelsBack, 100u) << "the gem's hundred; the jigsaw pays none";
    EXPECT_FALSE(seen.storedBack.empty());
    EXPECT_EQ(seen.hudListBack, seen.storedBack) << "the study shows its list again after the jigsaw";
    EXPECT_GE(seen.journalAt - seen.endedAt, 3000 / 16) << "the episode's finish waits its three seconds";
    EXPECT_EQ(seen.episode, 1u);
    EXPECT_EQ(seen.timekeeper, 4002u);
    EXPECT_EQ(seen.visitTwo, 5000u);
    EXPECT_EQ(seen.codelock, 3000u);
    EXPECT_EQ(seen.spotdiff, 3000u);
    EXPECT_EQ(seen.board, 3000u);
    EXPECT_FALSE(seen.storedList) << "the first visit's list is dropped";
    EXPECT_FALSE(seen.store.empty()) << "the game state was saved";
    EXPECT_EQ(seen.store.find("list_cup"), std::string::npos) << "and keeps no list of the study";
    EXPECT_EQ(seen.storedAfter, (std::vector<std::string>{"list_book", "list_candle"}))
        << "the second visit's list";
    EXPECT_EQ(seen.hudListAfter, seen.storedAfter) << "the HUD's list after the journal";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// The jigsaw's skip from the HUD: its question's Yes shows the finished
// picture, and a click returns to the study with the gate done.
TEST_F(SampleContent, TheHudsSkipOnTheJigsawAsksAndYesFinishesIt)
{
    constexpr int kFrames = 1500;
    RegisterRealHud();
    SetSetting("sample", "scene");
    size_t modals = 0;
    int phaseAfterYes = -1;
    uint32_t gate = 0;
    PlayThrough play;
    play.Add("the study shown with the real HUD", nullptr, StudyShownWithTheRealHud);
    play.Add(
        "jigsaw gate", [](auto&) { ClickAndMoveAway(120, 165); },
        [&](game::PuzzleLogicalSequence& s) {
            if (ShownJigsaw(s) == nullptr || !HudButtonShown("skip"))
                return false;
            modals = GetWindowManager()->GetModalStack().size();
            return true;
        });
    play.Add(
        "the HUD's skip", [](auto&) { ClickAndMoveAway(132, 32); },
        [&](game::PuzzleLogicalSequence&) {
            return GetWindowManager()->GetModalStack().size() == modals + 1;
        });
    // The question's panel comes in before its buttons take clicks.
    int askedAt = 0;
    play.Add(
        "the question shown", [&](auto&) { askedAt = g_run.frames; },
        [&](game::PuzzleLogicalSequence&) { return g_run.frames >= askedAt + 40; });
    play.Add(
        "Yes", [](auto&) { ClickAndMoveAway(442, 429); },
        [&](game::PuzzleLogicalSequence& s) {
            game::PuzzleSurface* jigsaw = ShownJigsaw(s);
            if (jigsaw == nullptr || jigsaw->GetPhase() != game::PuzzleSurface::kSolved)
                return false;
            phaseAfterYes = jigsaw->GetPhase();
            return GetWindowManager()->GetModalStack().size() == modals;
        });
    play.Add(
        "the finishing click", [](auto&) { ClickAndMoveAway(512, 600); },
        [&](game::PuzzleLogicalSequence& s) {
            if (!StudyShownWithTheRealHud(s))
                return false;
            gate = StateOf(s, "gate_jigsaw");
            return true;
        });
    g_run.afterFrame = [&](int frame) { play.Frame(frame); };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ho_study"), 0);
    ASSERT_TRUE(play.Finished()) << "stuck at " << play.Stuck() << "\n" << Log();
    EXPECT_EQ(phaseAfterYes, game::PuzzleSurface::kSolved);
    EXPECT_EQ(gate, 3001u);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// Run 2's code lock: the gate of the second visit opens it over the study,
// "64127" lights the stars one by one and gives out the name card, which
// marks the gate done and lies in the bar; Close returns to the study.
TEST_F(SampleContent, TheSecondVisitsCodeLockOpensOnItsCodeAndPutsTheNameCardInTheBar)
{
    constexpr int kFrames = 2400;
    RegisterRealHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        std::vector<std::string> starsBefore;
        std::vector<std::string> lit;
        bool open = false, entry = false, onBar = false;
        uint32_t gate = 0;
        std::map<std::string, uint32_t> characters;
    } seen;
    const auto star = [](int i) { return PaletteName(PixelNow(372 + 70 * (i - 1), 184)); };
    const auto lock = []() { return dynamic_cast<game::CodeSurface*>(GameZoomin().get()); };
    PlayThrough play;
    OpenTheSecondVisitThroughTheJournal(play);
    play.Add(
        "code-lock gate", [](auto&) { ClickAndMoveAway(910, 165); },
        [&](game::PuzzleLogicalSequence& s) {
            if (s.GetCurrentZoomin() != "ag_codelock_zoomin" || lock() == nullptr ||
                !Exactly(PixelNow(320, 142), 240, 210, 40))
                return false;
            for (int i = 1; i <= 5; ++i)
                seen.starsBefore.push_back(star(i));
            return true;
        });
    const std::pair<int, int> digits[] = {{602, 375}, {402, 375}, {402, 285}, {502, 285}, {402, 465}};
    for (int i = 1; i <= 5; ++i) {
        const auto [x, y] = digits[i - 1];
        play.Add(
            "digit " + std::to_string(i), [x, y](auto&) { ClickAndMoveAway(x, y); },
            [&, i](game::PuzzleLogicalSequence&) {
                if (lock() == nullptr || (lock()->GetEntered().Length() != i && !lock()->IsOpen()))
                    return false;
                seen.lit.push_back(star(i));
                return true;
            });
    }
    play.Until("the card given out", nullptr, "finamecardvic1", 1004, [&](game::PuzzleLogicalSequence& s) {
        seen.open = lock() != nullptr && lock()->IsOpen();
        const auto entry = EdithsEntry("finamecardvic1");
        seen.entry = entry != nullptr;
        seen.onBar = entry != nullptr && CurrentHud()->HasInventoryDrawer(entry.get());
        seen.gate = StateOf(s, "gate_codelock");
    });
    play.Add(
        "the frame's Close", [](auto&) { ClickAndMoveAway(512, 597); },
        [&](game::PuzzleLogicalSequence& s) {
            if (!s.GetCurrentZoomin().IsEmpty() || !StudyShownWithTheRealHud(s))
                return false;
            for (const auto& [name, character] : s.GetItemCharacters())
                seen.characters[name.c_str()] = character;
            return true;
        });
    g_run.afterFrame = [&](int frame) { play.Frame(frame); };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ho_study"), 0);
    ASSERT_TRUE(play.Finished()) << "stuck at " << play.Stuck() << "\n" << Log();
    for (const std::string& before : seen.starsBefore)
        EXPECT_NE(before, "yellow") << "every star off";
    EXPECT_EQ(seen.lit, (std::vector<std::string>(5, "yellow"))) << "each press lights its star";
    EXPECT_TRUE(seen.open);
    EXPECT_TRUE(seen.entry) << "the card is in edith's container";
    EXPECT_TRUE(seen.onBar) << "and shows in the bar";
    EXPECT_EQ(seen.gate, 3001u);
    EXPECT_NE(Log().find("Callback[finamecardvic1, 1004]: SetLOState('gate_codelock', 3001)"),
              std::string::npos);
    EXPECT_EQ(seen.characters["finamecardvic1"], 1u) << "the card belongs to edith";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// Run 2's spot the difference, from its gate in the second visit: both
// differences found pay 25 jewels, and the puzzle leads back to the study
// with its gate done.
TEST_F(SampleContent, TheSecondVisitsSpotTheDifferencePaysAndLeadsBackToTheStudy)
{
    constexpr int kFrames = 2400;
    RegisterRealHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        std::string shown, first, second;
        unsigned jewelsBefore = 0, jewelsAfter = 0;
        int completedAt = -1, backAt = -1;
        uint32_t gate = 0;
    } seen;
    int frameNow = 0;
    PlayThrough play;
    OpenTheSecondVisitThroughTheJournal(play);
    play.Add(
        "spot-the-difference gate", [](auto&) { ClickAndMoveAway(380, 165); },
        [&](game::PuzzleLogicalSequence& s) {
            game::DifferencesSurface* puzzle = ShownDifferences(s);
            if (puzzle == nullptr || !Exactly(PixelNow(8, 8), 120, 40, 160))
                return false;
            seen.shown = DifferencesStatus(*puzzle);
            seen.jewelsBefore = game::GetGameStateStore()->Jewels->Peek();
            return true;
        });
    play.Add(
        "the first difference", [](auto&) { ClickAndMoveAway(190, 240); },
        [&](game::PuzzleLogicalSequence& s) {
            game::DifferencesSurface* puzzle = ShownDifferences(s);
            if (puzzle == nullptr || puzzle->GetFoundCount() != 1)
                return false;
            seen.first = DifferencesStatus(*puzzle);
            return true;
        });
    play.Add(
        "the second difference", [](auto&) { ClickAndMoveAway(852, 460); },
        [&](game::PuzzleLogicalSequence& s) {
            game::DifferencesSurface* puzzle = ShownDifferences(s);
            if (puzzle == nullptr || !puzzle->IsCompleted())
                return false;
            seen.second = DifferencesStatus(*puzzle);
            seen.jewelsAfter = game::GetGameStateStore()->Jewels->Peek();
            seen.completedAt = frameNow;
            return true;
        });
    play.Add("back in the study", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (!StudyShownWithTheRealHud(s))
            return false;
        seen.backAt = frameNow;
        seen.gate = StateOf(s, "gate_spotdiff");
        return true;
    });
    g_run.afterFrame = [&](int frame) {
        frameNow = frame;
        play.Frame(frame);
    };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ho_study"), 0);
    ASSERT_TRUE(play.Finished()) << "stuck at " << play.Stuck() << "\n" << Log();
    EXPECT_EQ(seen.shown, "0/0");
    EXPECT_EQ(seen.first, "1/1");
    EXPECT_EQ(seen.second, "2/2");
    EXPECT_EQ(seen.jewelsAfter, seen.jewelsBefore + 25);
    EXPECT_EQ(seen.gate, 3001u);
    // The end script's delayed leave (5.3 s), then the switch's fades.
    EXPECT_LE(seen.backAt - seen.completedAt, 7500 / 16)
        << "back in the study within seven and a half seconds";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// The developers' screens, which the sample content ships (the strategy
// guide and the scene list): only the game window becomes a cheat window.
namespace {

void AddDeveloperScreenFixtures(const std::string& assets)
{
    const std::string fixtures = std::string(VMR4_FIXTURES_DIR) + "/dialogs/";
    std::filesystem::copy_file(fixtures + "cheat_window/game_window.lua",
                               assets + "scripts/window/game_window.lua",
                               std::filesystem::copy_options::overwrite_existing);
}

} // namespace

TEST_F(SampleContent, TheCheatWindowsSceneListShowsEveryScreenAndEntersTheChosenOne)
{
    AddDeveloperScreenFixtures(Assets());
    RegisterRealHud();
    SetSetting("sample", "scene");
    constexpr int kFrames = 900;
    // The study's label: the second column (from x 132, 120 wide), first row
    // (from y 40, 24 high).
    constexpr int kLabelX = 132, kLabelY = 40, kLabelW = 120, kLabelH = 24;
    struct
    {
        int sceneFrame = -1, keyFrame = -1, listFrame = -1, clickFrame = -1, backFrame = -1;
        bool cheatWindow = false;
        Pixel around{}, label{}, back{};
        int darkInLabel = 0;
        std::string hudShown;
    } seen;
    g_run.afterFrame = [&](int frame) {
        game::GameWindow* window = game::GameWindow::GetInstance();
        game::PuzzleLogicalSequence* sequence = window != nullptr ? window->GetSequence() : nullptr;
        if (sequence == nullptr || seen.backFrame > 0)
            return;
        const std::string shown = sequence->GetShownAreaName().c_str();
        if (seen.sceneFrame < 0) {
            if (shown == "ho_study" && sequence->IsSceneReady() && IsNear(PixelNow(8, 8), 240, 140, 20)) {
                seen.sceneFrame = frame;
                seen.cheatWindow = std::string(window->GetClassName()) == "CheatWindow";
                game::GetGameScript()->DoLuaString(
                    "SetTestingWallpaper() SetTestingScreensaver() PreviewTestingScreensaver()");
            }
            return;
        }
        if (seen.keyFrame < 0) {
            Send(kEventKeyDown, 'M', 0, 0);
            Send(kEventKeyUp, 'M', 0, 0);
            seen.keyFrame = frame;
            return;
        }
        if (seen.listFrame < 0) {
            if (shown == "ui_scene_list" && sequence->IsSceneReady() &&
                IsNear(PixelNow(512, 700), 255, 255, 255)) {
                seen.listFrame = frame;
                seen.around = PixelNow(kLabelX + kLabelW / 2, kLabelY + kLabelH + 1);
                seen.label = PixelNow(kLabelX + 2, kLabelY + 2);
                const std::vector<uint8_t> box = PixelsNow(kLabelX, kLabelY, kLabelW, kLabelH);
                for (size_t i = 0; i + 2 < box.size(); i += 3)
                    seen.darkInLabel += box[i] < 60 && box[i + 1] < 60 && box[i + 2] < 60 ? 1 : 0;
            }
            return;
        }
        if (seen.clickFrame < 0) {
            ClickAndMoveAway(kLabelX + 10, kLabelY + kLabelH / 2);
            seen.clickFrame = frame;
            return;
        }
        // The list's first entry is the attic, above the study.
        if (shown == "ho_attic" && sequence->IsSceneReady() && IsNear(PixelNow(8, 8), 139, 69, 19)) {
            seen.backFrame = frame;
            seen.back = PixelNow(8, 8);
        }
    };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ho_study"), 0);
    ASSERT_GT(seen.sceneFrame, 0) << Log();
    EXPECT_TRUE(seen.cheatWindow);
    // The scene functions reach the desktop functions, which find neither
    // the testing wallpaper nor a screensaver beside the game here.
    for (const char* line :
         {"SetDesktopWallpaper: there is no wallpaper ", "SetDesktopScreensaver: there is no screensaver ",
          "StartScreensaver: there is no screensaver "})
        EXPECT_EQ(WarningsWith(line), 1) << line;
    EXPECT_EQ(WarningsWith("/program/Velmor6Screensaver.scr"), 2);
    ASSERT_GT(seen.listFrame, 0) << Log();
    EXPECT_TRUE(IsNear(seen.around, 255, 255, 255)) << "white around the labels";
    EXPECT_FALSE(IsNear(seen.label, 255, 255, 255)) << "the template's face";
    EXPECT_GT(seen.darkInLabel, 10) << "the name in black";
    ASSERT_GT(seen.backFrame, 0) << Log();
    EXPECT_TRUE(IsNear(seen.back, 139, 69, 19)) << "brown, the attic's swatch";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// The title screen's Scores: the high-score page over the title screen, its
// white swatch at the panel's corner, the headings, ten rows on alternating
// backgrounds; Close leads back to the title screen.
TEST_F(SampleContent, TheTitleScreensScoresShowTheHighScorePageAndCloseLeadsBack)
{
    RegisterRealHud();
    SetSetting("sample", "title");
    struct Seen
    {
        std::vector<std::string> headings;
        size_t rows = 0;
        Pixel swatch{}, firstRow{}, secondRow{};
        bool menuAfter = false;
    } seen;
    PlayThrough play;
    play.Add("the title screen", nullptr, TitleScreenShown);
    play.Add(
        "Scores", [](auto&) { ClickAndMoveAway(512, 484); },
        [&](game::PuzzleLogicalSequence&) {
            const auto page =
                GameDialogue()
                    ? std::dynamic_pointer_cast<game::ScoreContent>(GameDialogue()->GetCurrentContent())
                    : nullptr;
            if (!page || !GameDialogueShown())
                return false;
            seen.headings.clear();
            for (const char* name :
                 {"txtScoreColRank", "txtScoreColName", "txtScoreColScore", "txtScoreColLevel"}) {
                game::VisualItem* text = game::GetFirstItemOfSet(page->GetItemManager(), name);
                seen.headings.emplace_back(text != nullptr ? text->GetText().c_str() : "");
            }
            seen.rows = page->GetRows().size();
            // The 500 x 400 panel centred: the place column's left edge at 282,
            // the first row below the headings at 234.
            seen.swatch = PixelNow(270, 192);
            seen.firstRow = PixelNow(284, 260);
            seen.secondRow = PixelNow(284, 290);
            return true;
        });
    play.Add(
        "Close", [](auto&) { ClickAndMoveAway(512, 587); },
        [&](game::PuzzleLogicalSequence& s) {
            if (!GameDialogueHidden() || !TitleScreenShown(s))
                return false;
            seen.menuAfter = true;
            return true;
        });
    g_run.afterFrame = [&](int frame) { play.Frame(frame); };
    EXPECT_EQ(RunInProcessOnHandTime(1200), 0);
    ASSERT_TRUE(play.Finished()) << "stuck at " << play.Stuck() << "\n" << Log();
    EXPECT_EQ(seen.headings, (std::vector<std::string>{"Place", "Name", "Score", "Act"}));
    EXPECT_EQ(seen.rows, 10u);
    EXPECT_TRUE(IsNear(seen.swatch, 255, 255, 255))
        << seen.swatch.r << "," << seen.swatch.g << "," << seen.swatch.b;
    // The rows' two tones of wood (tools/sample_art/dialog_score.svg).
    EXPECT_TRUE(IsNear(seen.firstRow, 106, 63, 34))
        << seen.firstRow.r << "," << seen.firstRow.g << "," << seen.firstRow.b;
    EXPECT_TRUE(IsNear(seen.secondRow, 122, 74, 40))
        << seen.secondRow.r << "," << seen.secondRow.g << "," << seen.secondRow.b;
    EXPECT_TRUE(seen.menuAfter);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// The mechanism puzzle, which the sample content does not ship: its fixture
// joins a copy of it as an area of the study's block, with its targets, its
// door and the two parts the inventory carries, and is entered by Lua.
namespace {

void AddMechanismFixtures(const std::string& assets)
{
    const std::string level = std::string(VMR4_FIXTURES_DIR) + "/mechanical_puzzle/";
    const std::string fixtures = level + "in_game/";
    std::filesystem::copy(fixtures + "minigames", assets + "minigames",
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    std::filesystem::create_directories(assets + "minigames/mech/images");
    std::filesystem::copy_file(assets + "minigames/spotdiff/images/palette.png",
                               assets + "minigames/mech/images/palette.png");
    // The level and its type script are the surface tests' own.
    std::filesystem::copy_file(level + "mechanical_puzzle_surface.lua",
                               assets + "minigames/mech/mechanical_puzzle_surface.lua");
    std::filesystem::copy_file(level + "type_script.lua",
                               assets + "scripts/surfaces/mechanical_puzzle_surface.lua",
                               std::filesystem::copy_options::overwrite_existing);
    JoinFixtureSurfacesLogicAndTexts(assets, fixtures);
    std::string sounds = ReadFile(assets + "scripts/common_sounds.lua");
    const size_t actions = sounds.find("action_sounds = {\n");
    ASSERT_NE(actions, std::string::npos);
    sounds.insert(actions + 18, ReadFile(fixtures + "sound_rows.lua"));
    std::ofstream(assets + "scripts/common_sounds.lua") << sounds;
    for (const char* part : {"gear", "key"})
        std::filesystem::copy_file(assets + "icons/images/icons_pr_inv_key.png",
                                   assets + "icons/images/icons_pr_mech_inv_" + part + ".png");
}

game::MechanicalPuzzleSurface* ShownMechanism(game::PuzzleLogicalSequence& sequence)
{
    return ShownPuzzle<game::MechanicalPuzzleSurface>(sequence, "mech", "yellow");
}

// The puzzle's store 5 files in the user data folder, by name.
std::map<std::string, std::string> MechanismStores(const std::string& userData)
{
    std::map<std::string, std::string> files;
    for (const auto& file : std::filesystem::directory_iterator(userData)) {
        const std::string name = file.path().filename().string();
        if (name.find("_5mech_visit") != std::string::npos)
            files[name] = ReadFile(file.path().string());
    }
    return files;
}

} // namespace

// The gear is carried from the inventory bar to its target by clicks: it
// shows there, its own code starts the mechanism, which fails without the
// key and comes back to rest two seconds later; Lua resets it with the gear
// kept and makes it succeed, once. Store 5 holds the gear after the exit, and
// the next run shows it on its target again without running its code.
TEST_F(SampleContent, AGearCarriedFromTheBarToItsTargetRunsTheMechanismAndIsOnItAgainNextRun)
{
    constexpr int kFrames = 900;
    RegisterRealHud();
    SetSetting("sample", "scene");
    AddMechanismFixtures(Assets());
    struct Seen
    {
        std::string targetBefore, lever, targetAfter, afterReset;
        bool onBar = false, held = false, gearPlaced = false, busy = false;
        uint32_t gearState = 0, target = 0;
        game::MechanicalPuzzleSurface::MechanismStage stageAfterDrop{};
        int placedAt = -1, idleAt = -1, solvedCount = -1;
    } seen;
    int frameNow = 0;
    const auto solved = []() {
        return game::GetStatisticsManager()->GetCurrentActStatistics().GetItemCount(
            game::MechanicalPuzzleSurface::kSolvedMechanismStatistic);
    };
    PlayThrough play;
    play.Add("the study", nullptr, StudyShownWithTheRealHud);
    play.Add(
        "the mechanism with the gear in the bar",
        [](auto&) { RunLua("SetLOState('mech_inv_gear', 1004) PrecacheAndSwitchTo('mech')"); },
        [&](game::PuzzleLogicalSequence& s) {
            const auto entry = EdithsEntry("mech_inv_gear");
            if (ShownMechanism(s) == nullptr || entry == nullptr || CurrentHud() == nullptr)
                return false;
            seen.onBar = CurrentHud()->HasInventoryDrawer(entry.get());
            seen.targetBefore = PaletteName(PixelNow(350, 350));
            seen.lever = PaletteName(PixelNow(550, 350));
            return true;
        });
    // The bar is in; the mouse over its place brings it out over the puzzle.
    play.Add(
        "the bar shown by the mouse", [](auto&) { Send(kEventMouseMove, 0, 568, 720); },
        [](game::PuzzleLogicalSequence&) {
            return CurrentHud() != nullptr && CurrentHud()->IsAdvHudVisible();
        });
    play.Click("the gear in slot 1", 568, 720, "mech_inv_gear", 1003, [&](game::PuzzleLogicalSequence&) {
        const auto entry = EdithsEntry("mech_inv_gear");
        seen.held = entry != nullptr && game::GameWindow::GetInstance()->GetHeldItem() == entry;
    });
    play.Add(
        "the gear on its target", [](auto&) { ClickAndMoveAway(350, 350); },
        [&](game::PuzzleLogicalSequence& s) {
            game::MechanicalPuzzleSurface* puzzle = ShownMechanism(s);
            if (puzzle == nullptr || PaletteName(PixelNow(350, 350)) != "red")
                return false;
            seen.targetAfter = "red";
            seen.gearPlaced = puzzle->IsMechanicalItemPlaced("gear");
            seen.gearState = StateOf(s, "mech_inv_gear");
            seen.target = StateOf(s, "mech_lo_gearplace");
            seen.stageAfterDrop = puzzle->GetStage();
            seen.placedAt = frameNow;
            return true;
        });
    play.Add("the failure's end", nullptr, [&](game::PuzzleLogicalSequence& s) {
        game::MechanicalPuzzleSurface* puzzle = ShownMechanism(s);
        if (puzzle == nullptr || puzzle->GetStage() != game::MechanicalPuzzleSurface::MechanismStage::Idle)
            return false;
        seen.idleAt = frameNow;
        return true;
    });
    play.Add(
        "the reset", [](auto&) { RunLua("MechanismReset()"); },
        [&](game::PuzzleLogicalSequence& s) {
            if (ShownMechanism(s) == nullptr)
                return false;
            seen.afterReset = PaletteName(PixelNow(350, 350));
            return true;
        });
    play.Add(
        "the success, twice", [](auto&) { RunLua("MechanismSucceeded() MechanismSucceeded()"); },
        [&](game::PuzzleLogicalSequence& s) {
            game::MechanicalPuzzleSurface* puzzle = ShownMechanism(s);
            if (puzzle == nullptr || !puzzle->IsBusy())
                return false;
            seen.busy = true;
            seen.solvedCount = solved();
            return true;
        });
    g_run.afterFrame = [&](int frame) {
        frameNow = frame;
        play.Frame(frame);
    };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ho_study"), 0);
    ASSERT_TRUE(play.Finished()) << "stuck at " << play.Stuck() << "\n" << Log();
    EXPECT_TRUE(seen.onBar);
    EXPECT_EQ(seen.targetBefore, "other") << "the target's region is not drawn";
    EXPECT_EQ(seen.lever, "green") << "the lever is in place from the start";
    EXPECT_TRUE(seen.held) << "slot 1's gear hangs on the mouse";
    EXPECT_EQ(seen.targetAfter, "red");
    EXPECT_TRUE(seen.gearPlaced);
    EXPECT_EQ(seen.gearState, 1000u) << "the gear is used up";
    EXPECT_EQ(seen.target, 2u) << "its target is taken";
    EXPECT_EQ(seen.stageAfterDrop, game::MechanicalPuzzleSurface::MechanismStage::Running)
        << "the gear's own code started the mechanism";
    // The failed effect's two seconds at 16 ms a frame.
    EXPECT_GE(seen.idleAt - seen.placedAt, 2000 / 16 - 2);
    EXPECT_LE(seen.idleAt - seen.placedAt, 2000 / 16 + 10);
    EXPECT_EQ(seen.afterReset, "red") << "a reset keeps the saved gear";
    EXPECT_TRUE(seen.busy) << "the success callback ran";
    EXPECT_EQ(seen.solvedCount, 1) << "one solved mechanism counted, though asked twice";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
    const std::map<std::string, std::string> stores = MechanismStores(UserData());
    ASSERT_EQ(stores.size(), 1u) << "one store 5 file for the puzzle's visit";
    // The profile's number, then the store, the surface and the visit.
    const std::string name = stores.begin()->first;
    EXPECT_EQ(name.find_first_not_of("0123456789"), name.find("_5mech_visit1.dat")) << name;
    // One record: "gear" placed (3) on "gearplace"; the lever that is in
    // place from the start is not kept.
    const std::string gear("\x01\0\0\0"
                           "\x05\0\0\0"
                           "gear\0"
                           "\x03\0\0\0"
                           "\x0a\0\0\0"
                           "gearplace\0",
                           31);
    EXPECT_EQ(stores.begin()->second, gear);

    // The next start reads store 5 back when the puzzle opens: the gear is on
    // its target without its code, and not in the bar.
    EngineServices() = TEngineServices();
    ClearSettings();
    g_run = TestRun();
    RegisterRealHud();
    SetSetting("sample", "scene");
    struct SecondRun
    {
        std::string target;
        bool placed = false, inBar = true;
        uint32_t gearState = 0;
        game::MechanicalPuzzleSurface::MechanismStage stage{};
    } two;
    PlayThrough again;
    again.Add("the study", nullptr, StudyShownWithTheRealHud);
    again.Add(
        "the mechanism", [](auto&) { RunLua("PrecacheAndSwitchTo('mech')"); },
        [&](game::PuzzleLogicalSequence& s) {
            game::MechanicalPuzzleSurface* puzzle = ShownMechanism(s);
            if (puzzle == nullptr)
                return false;
            two.target = PaletteName(PixelNow(350, 350));
            two.placed = puzzle->IsMechanicalItemPlaced("gear");
            two.stage = puzzle->GetStage();
            two.gearState = StateOf(s, "mech_inv_gear");
            two.inBar = EdithsEntry("mech_inv_gear") != nullptr;
            return true;
        });
    g_run.afterFrame = [&](int frame) { again.Frame(frame); };
    EXPECT_EQ(RunInProcessOnHandTime(300, "--start-surface=ho_study"), 0);
    ASSERT_TRUE(again.Finished()) << "stuck at " << again.Stuck() << "\n" << Log();
    EXPECT_EQ(two.target, "red") << "the saved gear snaps back onto its target";
    EXPECT_TRUE(two.placed);
    EXPECT_EQ(two.stage, game::MechanicalPuzzleSurface::MechanismStage::Idle) << "without running its code";
    EXPECT_EQ(two.gearState, 1000u);
    EXPECT_FALSE(two.inBar);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// Steps 2.17 to 2.20 of the play-through: five bonuses bought in the shop,
// one of them used on the study's board, whose cell turns gold; then swaps
// until every cell is gold. The win pays 30 jewels, opens the board's gate
// and leads back to the study.
TEST_F(SampleContent, TheStudysBoardIsWonWithABonusAndSwapsAndLeadsBackToTheStudy)
{
    constexpr int kFrames = 9000;
    // A use's explosion, falls, refill and any cascade, at 16 ms a frame.
    constexpr int kTurnFrames = 400;
    RegisterRealHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        StudyBoardStart start;
        unsigned remainingBefore = 0, remainingAfter = 0;
        int longestTurn = -1, turnFrom = -1, backFrame = -1;
        bool selected = false, goldPressed = false, spent = false;
        int minigame = -1, gate = -1, countAtEnd = -1;
        unsigned jewelsAfterWin = 99;
        SwapPlay swaps;
    } seen;
    const auto board = [] { return StudyBoard(); };
    PlayThrough play;
    StartTheStudysBoardWithFiveBonuses(play, seen.start);
    // The board takes presses once "go" has handed it to the player.
    play.Add("the player's turn", nullptr, [board](auto&) { return BoardRestsForThePlayer(*board()); });
    // Three clocks' worth, as an exploding clock adds it, on the HUD's own
    // countdown.
    play.Add(
        "time added",
        [&](auto&) {
            seen.remainingBefore = CurrentHud()->GetRemainingMs();
            game::JBSurface::AddTime(6000);
            seen.remainingAfter = CurrentHud()->GetRemainingMs();
        },
        [](auto&) { return true; });
    play.Add(
        "the HUD's first bonus", [](auto&) { ClickAndMoveAway(812, 36); },
        [&](auto&) {
            seen.selected = game::GetGameStateStore()->SelectedJbBonus->Peek() == 1;
            return seen.selected;
        });
    play.Add(
        "the middle cell",
        [&, board](auto&) {
            ClickAndMoveAway(512, 330);
            seen.goldPressed = board()->GetCell(2, 2)->goldTile;
            seen.spent = game::GetGameStateStore()->SelectedJbBonus->Peek() == 0;
            seen.turnFrom = g_frame;
        },
        [&, board](auto&) {
            if (g_frame < seen.turnFrom + 2 || !BoardRestsForThePlayer(*board()))
                return false;
            seen.longestTurn = g_frame - seen.turnFrom;
            return true;
        });
    SwapUntilTheStudysBoardIsWon(play, seen.swaps, 60);
    play.Add("the win paid", nullptr, [&](auto&) {
        seen.minigame = LOState("jb_study_minigame");
        seen.jewelsAfterWin = game::GetGameStateStore()->Jewels->Get();
        return true;
    });
    play.Add("back in the study", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (!StudyShownWithTheRealHud(s))
            return false;
        seen.backFrame = g_frame;
        seen.gate = LOState("gate_board");
        seen.countAtEnd = game::GetGameStateStore()->JbBonusCounts->Get().at(0);
        return true;
    });
    QuitWhenDone(play);
    PlayEachFrame(play);
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ho_study"), 0);
    ASSERT_TRUE(play.Finished()) << "stuck at " << play.Stuck() << "\n" << Log();
    ExpectTheStudysBoardStartedWithFiveBonuses(seen.start);
    EXPECT_EQ(seen.remainingAfter, seen.remainingBefore + 6000) << "the running countdown grows";
    EXPECT_TRUE(seen.selected) << "the press of the HUD's button selects the bonus";
    EXPECT_TRUE(seen.goldPressed) << "the pressed cell turns gold";
    EXPECT_TRUE(seen.spent) << "the use spends its bonus";
    EXPECT_LE(seen.longestTurn, kTurnFrames) << "the bonus's turn ends with the player's turn";
    EXPECT_GE(seen.swaps.swaps, 3) << "swaps gild the rest";
    EXPECT_EQ(seen.swaps.scoreAtWin, seen.swaps.scoreBeforeWin + 1000 + int(seen.swaps.secondsLeft));
    EXPECT_EQ(seen.minigame, 5000);
    EXPECT_EQ(seen.jewelsAfterWin, 30u) << "the win pays 30 jewels";
    EXPECT_EQ(seen.gate, 3001);
    EXPECT_EQ(seen.countAtEnd, 4 - seen.swaps.bonusUses);
    // The end script's delayed leave (5.3 s), then the switch's fades. The
    // study's pictures load on the loader thread in real time while the frames
    // go on at 16 ms, so on a loaded machine the switch takes more frames: the
    // upper bound only catches a leave that waits on something else.
    EXPECT_GE(seen.backFrame - seen.swaps.wonFrame, 5300 / 16);
    EXPECT_LE(seen.backFrame - seen.swaps.wonFrame, 20000 / 16) << "back in the study soon after the leave";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
    EXPECT_EQ(CountOf(Log(), "FATAL"), 0u);
}
