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

// The banner is checked by order, not only by presence: each search starts at the hit before it,
// so the config line must follow the first rule and a rule must follow the config line. The same
// lines in another order would fail.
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

TEST_F(SampleContent, TheGamesGlobalsAnswerFromTheScriptsWhileTheGameRuns)
{
    // Filled by the callback in frame 10 and read after the run has ended. These locals are
    // captured by reference, which works because the run finishes before the test's scope does.
    std::map<std::string, std::string> answers;
    bool startSurfaceEmpty = false;
    g_run.afterUpdate = [&](int frame) {
        if (frame != 10)
            return;
        // The flag starts out false, so the check after the run fails both when a start surface
        // was taken from the command line and when the callback never reached frame 10.
        startSurfaceEmpty =
            game::GetSession() != nullptr && game::GetSession()->GetStartSurfaceName().IsEmpty();
        lua_State* L = game::GetGameLuaState();
        // SaveBugReport is asked through the same loop, but its answer is not compared. What
        // counts is the file report.txt that it leaves in the user data folder, read once the run
        // is over.
        for (const char* expression : {"ceil(2.5)", "FileExists('scripts/mainloop.lua')",
                                       "FileExists('nothing.lua')", "SaveBugReport('report')"}) {
            // Lua's own tostring is wrapped around the expression because lua_tostring hands back
            // null for a boolean. A script error leaves its message on the stack instead, so that
            // message becomes the answer. Either way one value is there, and popping one keeps the
            // game's Lua stack balanced.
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
    // Must hold for the next check to mean anything: an empty report would count as a prefix of
    // any log.
    EXPECT_FALSE(report.empty());
    // Only the first report.size() characters are compared. The log goes on growing after frame
    // 10, so the report has to be its beginning, not the whole of it.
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
             // Opened for appending, so the content's script stays whole and runs first; the error
             // is raised only by the last line of the chunk.
             std::ofstream(assets + "scripts/mainloop.lua", std::ios::app)
                 << "\nerror('the sample is broken')\n";
         },
         "ERROR: The main script scripts/mainloop.lua failed. The game cannot start."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshProgramFolder();
        // The spoiling comes after the fresh folder and before the start, so the program meets
        // exactly this one change in its content.
        c.spoil(Assets());

        // A failed start ends with 1. The fatal errors in the tests of the persistent script and
        // the sound content end with 3, so the code tells the two ways out apart.
        EXPECT_EQ(RunProgram(""), 1) << ReadFile(m_root + "/output.txt");
        const std::string log = Log();
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_NE(log.find("vnInit returned FALSE: going to immediate shutdown."), std::string::npos) << log;
    }
}

TEST_F(SampleContent, TheWindowShowsItsPicturesButtonAndTextsWhereItsDescriptionPutsThem)
{
    // The captured frame is also the last one: the run is 40 frames long, so the content has had
    // the whole run to load and settle.
    g_run.capture = {40};
    EXPECT_EQ(RunInProcess(40), 0);
    ASSERT_EQ(g_run.frames, 40) << "the setting quitafterframes ends the run after that many frames";
    const Frame& frame = g_run.captured[40];
    ASSERT_FALSE(frame.Empty());
    Keep(frame, "sample");

    // Two points near opposite corners, lower left and upper right, where neither picture nor text
    // should reach.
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
    // The band from y 150 to 220 spans the full width of 1024 and lies between the title's box,
    // which ends at 134, and the body's, which begins at 230. The limit of 120 is lower than for
    // the letters, so even a dim stray pixel counts; a title wrapped onto another line would show
    // up here.
    EXPECT_EQ(frame.CountBright(0, 150, 1024, 220, 120), 0);
    // The animation's bright yellow dot.
    int yellow = 0;
    // Scans a box of 64 x 64 pixels for red and green high with blue low. More than 20 hits out of
    // 4096 are enough, so the check does not depend on the exact size of the dot or its place
    // within the box.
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
    // Each capture lies on the far side of an input: 30 before the click sent in frame 31, 45
    // after it and before the key in frame 46, 60 after the key. That leaves 14 frames for the
    // script's reaction to reach the screen.
    g_run.capture = {30, 45, 60};
    g_run.afterUpdate = [&](int frame) {
        if (frame == 31)
            Click(centreX, centreY);
        if (frame == 46) {
            // The whole sequence of one keystroke is sent, down, character and up, as the platform
            // would send it. It must still count as one press of the button.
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
    // The box covers the status line only. It is compared with the earlier frame instead of a
    // known text, so the wording in the content can change freely.
    EXPECT_FALSE(clicked.SameBox(before, 440, 560, 960, 600)) << "the status line tells of the change";
    // Orange again shows that the key worked: had it done nothing, the picture would still be the
    // teal one that the click brought.
    EXPECT_TRUE(IsOrange(pressed.At(kEmblemCentreX, kEmblemCentreY)));
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

TEST_F(SampleContent, AMissingPictureDrawsNothingAndTheGameRunsOn)
{
    // Removed before the run, so the picture is already gone when the content is loaded.
    std::filesystem::remove(Assets() + "images/emblem.png");
    g_run.capture = {40};
    EXPECT_EQ(RunInProcess(40), 0);
    EXPECT_EQ(g_run.frames, 40);
    const Frame& frame = g_run.captured[40];
    ASSERT_FALSE(frame.Empty());
    // The background shows through where the picture's centre would be. The button and the title
    // are then checked as well, since one missing file must not take the rest of the window with
    // it.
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
    // Both ways of ending go through the game's event callback: a click at the centre of the quit
    // button, which sits at x 720 in the same row as the change button, and the platform's close
    // event.
    const Case cases[] = {
        {"the quit button", [] { Click(720 + kButtonWidth / 2, kChangeButtonY + kButtonHeight / 2); }},
        {"a close request", [] { Send(kEventClose, 0, 0, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new record for each case, so that the frame count and callback of the case before do
        // not carry over.
        g_run = TestRun();
        g_run.afterUpdate = [&](int frame) {
            if (frame == 10)
                c.act();
        };
        // The 200 frames are only a ceiling. A run that ignored the request would reach it, so
        // ending before frame 40 shows that the act in frame 10 was the cause, with some 30 frames
        // allowed for the game to wind down.
        EXPECT_EQ(RunInProcess(200), 0);
        EXPECT_GE(g_run.frames, 10);
        EXPECT_LT(g_run.frames, 40);
        // The engine's services and the settings are global to the process and outlive a run. They
        // are reset so that the next run starts as a new process would.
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
        // The named sounds are tried once, in frame 10, and apart from the music. A sound manager
        // still missing then would leave the map empty, which the comparison at the end also
        // rejects.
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
        // Once a track is noted the callback does nothing more, so the values kept are those of
        // the first frame with music. Until then the package name is read anew in each frame,
        // including the one in which the music starts.
        if (sound == nullptr || !track.empty())
            return;
        package = sound->GetCurrentMusicPackage().c_str();
        std::shared_ptr<game::ExtendedSoundInstance> music = sound->GetMusicInstance();
        if (music && music->IsPlaying()) {
            track = music->GetSound()->GetName().c_str();
            // Read in the same callback that first sees the track playing, so it can be later than
            // the real start by no more than the step between two frames.
            startedAt = game::GetClockManager()->FindClock(game::kMusicClock)->GetTime();
            enginePlaying = GetSoundManager() != nullptr ? GetSoundManager()->GetPlayingCount() : 0;
        }
    };
    EXPECT_EQ(RunInProcessOnHandTime(60), 0);
    EXPECT_EQ(package, "menu");
    EXPECT_EQ(track, "music/menu.ogg?group=1");
    // The value stays 0 if the music never starts, so this check fails then too.
    EXPECT_GE(startedAt, 500u);
    EXPECT_GE(enginePlaying, 1u) << "the engine plays the track";
    // Comparing whole maps demands exactly these six names, each true. A name that was never tried
    // fails as surely as one that did not play.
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
    // The second run uses the same user data folder, so it finds the profile that the first one
    // made. The differing answer, 2 instead of 0, together with a user count still at 1, shows
    // that no second profile was added.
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
        // Ten minutes either way. On the second run the identificator still dates from the first,
        // so the allowance has to cover the time between the two as well.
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
    // The flags begin with the opposite of what is expected, so a callback that never runs cannot
    // pass for a success.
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
        // Read one frame after the event was sent. The fallback "absent" tells a preference that
        // was never written from one that holds some other value.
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
    // Still true from the first run. Without this reset the last check would pass even if the
    // second run never set it.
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
    // The three scripts fail at different depths: the first does not execute, the second runs but
    // leaves out the table, the third has the table without its ManagerMap. Each must end with a
    // message of its own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshProgramFolder();
        // Replaces the content's script entirely. The stream is a temporary, closed at the end of
        // the statement, so the text is on disk before the program starts.
        std::ofstream(Assets() + "scripts/persistents.lua") << c.script << "\n";

        EXPECT_EQ(RunProgram("options=fatalerrorbox=0"), 3) << ReadFile(m_root + "/output.txt");
        std::string log = Log();
        // The newlines at the end are stripped first, or the search for the last line would find
        // an empty one. If no newline is left, rfind gives npos, and adding one wraps to 0, so the
        // whole log is taken as the last line.
        while (!log.empty() && log.back() == '\n')
            log.pop_back();
        const std::string last = log.substr(log.rfind('\n') + 1);
        // The message has to be in the last line of the log, which is how the test sees that the
        // game stopped there and logged nothing further.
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
        // The master volume is read before the muting in this frame and again in frame 6, so the
        // engine has one frame to take over the change.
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
        // The lengths are given explicitly because the pieces contain zero bytes, at which a
        // string made from the bare literal would end. They add up to 10 + 1 + 5 + 7 * 8 = 72, the
        // size checked below.
        std::string bytes("\0\0\x01\0\0\0\0\0\0\0", 10);
        bytes += muted ? '\x01' : '\0';
        bytes += std::string("\0\x07\0\0\0", 5);
        for (char kind = 0; kind < 7; ++kind)
            bytes += std::string(1, kind) + std::string("\0\0\0\x9A\x99\x59\x3F", 7);
        return bytes;
    };
    const std::string before = ReadFile(user + "default_9.dat");
    EXPECT_EQ(before.size(), 72u) << "written by the save before the first profile switch";
    // The two files differ in the muted byte alone. The muting in frame 5 went to the player's own
    // file and left the default one as it was before the switch.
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
            // Nothing in this run mutes the sound, so both values come from the profile's file,
            // and by frame 2 they must have reached the engine.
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
             // The script runs without an error but only sets a global. It has no return
             // statement, so the caller receives nothing in place of the table.
             std::ofstream(assets + "scripts/common_sounds.lua") << "sounds = {}\n";
         },
         "The sound configuration scripts/common_sounds.lua returned no table"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshProgramFolder();
        c.spoil(Assets());

        EXPECT_EQ(RunProgram("options=fatalerrorbox=0"), 3) << ReadFile(m_root + "/output.txt");
        // Looked for anywhere in the log, unlike the persistent script's message, which must stand
        // in its last line.
        EXPECT_NE(Log().find(c.message), std::string::npos) << Log();
    }

    // A file that does not decode plays nothing, and the game goes on.
    std::filesystem::remove_all(m_root + "/data");
    std::ofstream(Assets() + "sounds/chime.ogg", std::ios::binary | std::ios::trunc) << "no sound at all";
    // The last case above replaced this script, so the content's own is copied back. The chime is
    // then the only thing broken.
    std::ofstream(Assets() + "scripts/common_sounds.lua", std::ios::trunc)
        << ReadFile(std::string(VMR4_CONTENT_DIR) + "/scripts/common_sounds.lua");
    bool chimePlays = true;
    bool clickPlays = false;
    g_run.afterUpdate = [&](int frame) {
        if (frame != 5)
            return;
        const auto chime = game::PlaySoundFromDatabase("dialog_in", 1.0f, false, 0, 0);
        // A null handle counts as playing here and fails the check. What is wanted is an instance
        // that comes back but stays silent, so callers get something to hold even for a file that
        // does not decode.
        chimePlays = chime == nullptr || chime->IsPlaying();
        // A sound with an intact file must still play, which shows that the damage is confined to
        // the one sound.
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
    // Gives -1 for a file that does not exist, so that a missing store differs from an empty one
    // and file_size is not asked about a missing file, for which it would throw.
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
        // Starting from episode 0, the three finishes lead to 1, 2 and 2. The Lua function is the
        // one without a delay, so the new episode can be read straight after the call.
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
    // No episode reached here has the number 99, so a callback that never ran shows up in the
    // checks below.
    unsigned resumed = 99;
    unsigned restarted = 99;
    long storeTwoAfterRestart = 0;
    long preferencesAfterRestart = 0;
    g_run.afterUpdate = [&](int frame) {
        if (frame != 3)
            return;
        // The order matters: the resumed episode is read before the deletion puts it back to 0.
        // The file sizes are taken inside the run because the stores are written again when it
        // ends, and the files would then say nothing about the deletion.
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
    // The restart reaches the state in memory too, not just the files: the same run, without a new
    // start, reads episode 0.
    EXPECT_EQ(restarted, 0u);
}

TEST_F(SampleContent, ACheckBoxAndASliderDrawTheContentsFacesAndFollowTheMouse)
{
    // Kept outside the callbacks so that both draw and update can use them, and so that their
    // rectangles and state can still be read after the run.
    std::unique_ptr<game::CheckBox> box;
    std::unique_ptr<game::Slider> slider;
    g_run.afterUpdate = [&](int frame) {
        if (frame == 2) {
            // Right and bottom are given as 0 and the box takes its size from its face, ending at
            // 624, 324. The slider is given its width, 500 to 760, and only its height comes from
            // the content.
            box = std::make_unique<game::CheckBox>("mute_sounds", TRect(600, 300, 0, 0));
            slider = std::make_unique<game::Slider>("music_volume", TRect(500, 400, 760, 0));
            // The knob travels from 505 to 755, that is 5 pixels in from either end, so half way
            // is 505 + 0.5 * 250 = 630.
            slider->SetValue(0.5f); // the knob's centre at 630
        } else if (frame == 10) {
            box->OnMouseMove(TPoint(610, 310));
            slider->OnMouseMove(TPoint(630, 408));
        } else if (frame == 20) {
            box->OnMouseDown(TPoint(610, 310));
        }
    };
    g_run.afterDraw = [&] {
        // The controls exist only from frame 2 on. They are made in the same step, so testing the
        // box is enough for both.
        if (box) {
            box->Draw();
            slider->Draw();
        }
    };
    // Each capture falls between two steps: 5 after the controls are made, 15 after the mouse
    // moves onto them in frame 10, 25 after the press in frame 20.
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
    // The same point, 610, 316, is read in all three frames. It lies on the tick, so it shows
    // paper, then lit paper, and green only once the box is checked.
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
    // Asked after the run has ended, so this sees what the session's tear-down left behind.
    EXPECT_EQ(game::GetAnimationManager(), nullptr) << "deleted in its tear-down";
    ASSERT_FALSE(id.empty());
    EXPECT_FALSE(std::filesystem::exists(data + id + "_3.dat"))
        << "no animation state changed, nothing saved";

    // The player's animation states, cut off inside their first record.
    const std::string file = id + "_3.dat";
    // Written only now because the file's name contains the identificator, which the first run had
    // to make. The length of 9 is given since the bytes include zeros.
    std::ofstream(data + file, std::ios::binary) << std::string("\x01\x00\x00\x00\x02\x00\x00\x00\x61", 9);
    EngineServices() = TEngineServices();
    ClearSettings();
    g_run = TestRun();
    EXPECT_EQ(RunInProcess(5), 0);
    const std::string log = Log();
    // Exactly one warning that names the file, and no error line: the damage is reported once and
    // the run still ends with 0.
    EXPECT_EQ(WarningsWith(file), 1) << log;
    EXPECT_EQ(ErrorLines(log), std::vector<std::string>()) << log;
}

TEST_F(SampleContent, InventoryEntriesTakeTheirIconsAndTooltipsFromTheContent)
{
    // The content is first run by the program itself in a child process, then in-process, where
    // the callback can look at the objects.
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
        // The entry is made from its name alone, so its icon and tooltip have to be looked up in
        // the content's definitions.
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
    // The table is reached through a global instance, so a pointer left behind here would carry
    // over into the next run in the same process.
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
    // The value's four bytes as they lie in memory, so the files built here have the byte order of
    // the machine running the test.
    auto u32 = [](uint32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); };
    // The length counts the closing zero, which is written too. So "D7" becomes the number 3 and
    // three bytes, 7 in all, and "pipes" takes 4 + 6 = 10.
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
        // Called for its effect, not its result: it marks the states so that SaveAll really writes
        // them. Otherwise the bytes read back could simply be those the test put there.
        game::GetGameMotionManager()->GetStates();
        game::GetStorageManager()->SaveAll();
        saved = read(file);
        // A manager of the test's own stands in for the screen. Its key has to match the one in
        // the file and is set before the load, as it selects which parked chain is taken.
        game::MotionManager screen;
        screen.SetKey("pipes");
        screen.SetPersistent(true);
        screen.LoadMotionStates();
        // The names are strung together, so one motion too many would change the result. Only the
        // delay may be running; L7 must hang on it as a follower and not run beside it.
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
    // Offset 18: 4 bytes for the first number, 10 for the text "pipes" and 4 for the next number.
    // There the kind of the first motion begins, and its low byte changes from 2 to 6.
    damaged[4 + 10 + 4] = 6;
    std::ofstream(data + file, std::ios::binary) << damaged;
    // Put there by hand: no good copy of the save before stands beside it.
    std::filesystem::remove(data + file + ".good");
    EngineServices() = TEngineServices();
    ClearSettings();
    g_run = TestRun();
    EXPECT_EQ(RunInProcess(5), 0);
    const std::string log = Log();
    EXPECT_EQ(WarningsWith(""), 1) << log;
    EXPECT_EQ(ErrorLines(log), std::vector<std::string>()) << log;
}

TEST_F(SampleContent, TheGameCursorDrawsItsArrowAtTheMouseAndThePickOnItsCorner)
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
    // The early frames are fixed. The later ones are added while the game runs, from the update
    // callback, which comes before that frame's draw and so can still ask for the current frame.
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
        // Looks from the frame after the pick was set, and only until the first success. If the
        // transition is found finished in frame 30, grown is 31, the pick is cleared in 32 and set
        // again in 33 with the system pointer chosen.
        if (frame > 16 && grown == 0 && transitionDone()) {
            grown = frame + 1;
            grownAt = musicTime();
            g_run.capture.insert(grown);
        }
        if (grown != 0 && frame == grown + 1) {
            game::Cursor::SetSecondaryCursor("", true);
            // The current frame, not the next: the draw that follows this very call must already
            // be without the pick, as the call asks for no transition.
            cleared = frame;
            g_run.capture.insert(cleared);
        }
        if (cleared != 0 && frame == cleared + 1) {
            game::SetUsesSystemCursor(true);
            game::Cursor::SetSecondaryCursor("pick", false);
        }
        // Begins one frame after the pick was set for the second time, so that its own transition
        // is the one measured.
        if (cleared != 0 && frame > cleared + 1 && systemPointer == 0 && transitionDone()) {
            systemPointer = frame + 1;
            g_run.capture.insert(systemPointer);
        }
        if (systemPointer != 0 && frame == systemPointer + 1)
            shownWithFlag = TPlatform::Instance()->GetData()->cursorVisible;
    };
    // The 400 frames are an upper limit for both transitions. If either did not finish, its frame
    // number would still be 0, which the assertions below stop at before any picture is looked up
    // by it.
    EXPECT_EQ(RunInProcessOnHandTime(400), 0);
    EXPECT_TRUE(hiddenAtStart) << "the game draws its own pointer";
    ASSERT_NE(grown, 0) << "the pick grew in within the run";
    ASSERT_NE(systemPointer, 0);
    // The first reading is taken right after the call and the second in the first frame that sees
    // the timer at its end, so the difference can exceed the transition's length but not fall
    // short of it.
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
    // The box is wider on every side than the one that had to differ above, so no remnant at the
    // arrow's edges is missed.
    EXPECT_TRUE(left.SameBox(before, 590, 390, 660, 460)) << "nothing after the mouse left";

    const Frame& withPick = g_run.captured[grown];
    Keep(withPick, "cursor_pick");
    // The pick's mark, an open hand (tools/sample_art/cursor_marks.svg):
    // cream palm, umber outline; on the arrow's lower right corner, so that
    // the two read as one pointer.
    EXPECT_TRUE(near(withPick.At(618, 428), 251, 243, 220)) << "the hand's palm at the secondary's place";
    EXPECT_TRUE(near(withPick.At(628, 428), 43, 26, 16)) << "its outline";
    EXPECT_TRUE(withPick.SameBox(before, 640, 414, 670, 460)) << "no second pointer beside the arrow";
    const Frame& clearedFrame = g_run.captured[cleared];
    // The arrow is still drawn in this frame, so only a part of the hand's place is compared, one
    // that the arrow does not cover.
    EXPECT_TRUE(clearedFrame.SameBox(before, 619, 429, 636, 438)) << "gone in the frame after the call";
    const Frame& flagged = g_run.captured[systemPointer];
    Keep(flagged, "cursor_system_pointer");
    EXPECT_TRUE(near(flagged.At(618, 428), 251, 243, 220));
    // Covers the arrow's tip and the area around it but stops short of the pick, which the game
    // goes on drawing beside the system pointer, as the check before this one shows.
    EXPECT_TRUE(flagged.SameBox(before, 590, 390, 609, 411)) << "no arrow with the system pointer";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
    EXPECT_EQ(WarningsWith("CURSOR"), 0) << Log();
}
