// The game program under faults of its content and of its disk: scripts that
// never return or fail, a second copy, a crash, a damaged player list, a
// disk that takes nothing.

#include "sample_content_fixture.h"

#include "core/platform/directories.h"
#include "core/platform/fatal_exit.h"
#include "core/platform/platform_data.h"
#include "core/widgets/text_window.h"
#include "host/os/read_only_test_support.h"
#include "host/os/single_instance.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>

#include <sys/mount.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

std::size_t Occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class FaultRun : public SampleContent
{
protected:
    void TearDown() override
    {
        for (pid_t pid : m_started) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        SampleContent::TearDown();
    }

    // The built program started as RunProgram starts it, but without
    // waiting; its output goes to the named file under the test's folder.
    pid_t StartProgram(const std::string& arguments, const std::string& output)
    {
        const std::string program = m_root + "/program/VMR4";
        if (!std::filesystem::exists(program))
            std::filesystem::copy_file(VMR4_PROGRAM, program);
        const std::string command = "cd '" + m_root + "/program' && exec env SDL_VIDEODRIVER=offscreen" +
                                    " SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 XDG_DATA_HOME='" +
                                    m_root + "/data' HOME='" + m_root + "/home' XDG_RUNTIME_DIR='" + m_root +
                                    "/run' ./VMR4 " + arguments + " > '" + m_root + "/" + output + "' 2>&1";
        const pid_t pid = fork();
        if (pid == 0) {
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        m_started.push_back(pid);
        return pid;
    }

    // The exit code once the program ends within the time, else -1 (it is
    // then still running).
    int WaitFor(pid_t pid, std::chrono::milliseconds within)
    {
        const Clock::time_point end = Clock::now() + within;
        do {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                m_started.erase(std::remove(m_started.begin(), m_started.end(), pid), m_started.end());
                if (WIFEXITED(status))
                    return WEXITSTATUS(status);
                return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -2;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (Clock::now() < end);
        return -1;
    }

    // Waits until the log holds the text, while the program runs.
    bool LogShows(const std::string& text, pid_t pid)
    {
        const Clock::time_point end = Clock::now() + std::chrono::seconds(120);
        while (Clock::now() < end) {
            if (Log().find(text) != std::string::npos)
                return true;
            if (kill(pid, 0) != 0)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    void PrependToScript(const std::string& name, const std::string& text)
    {
        const std::string path = Assets() + name;
        const std::string original = ReadFile(path);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text << original;
    }

    // RunProgram, with the program copied afresh.
    int RunProgramAgain(const std::string& arguments)
    {
        std::filesystem::remove(m_root + "/program/VMR4");
        return RunProgram(arguments);
    }

    std::vector<pid_t> m_started;
};

TEST_F(FaultRun, AnEndlessContentLoopEndsAtAQuitSignalOrAtTheLimit)
{
    // A script the start runs, and each that the title screen runs while it
    // loads (its surfaces' descriptions and the screen's own tables), whose
    // failure, or what it then leaves undone, would otherwise be fatal; and
    // what the limit's message says of each (the outermost call is the one
    // named).
    const struct
    {
        const char* script;
        const char* overrun;
    } cases[] = {
        {"scripts/mainloop.lua", "The script scripts/mainloop.lua: main chunk did not return within 1 s"},
        {"scripts/functions.lua", "The script scripts/functions.lua: main chunk did not return within 1 s"},
        {"scripts/surfaces/basic_surface.lua",
         "did not return within 1 s (running in main chunk at scripts/surfaces/basic_surface.lua:1)"},
        {"scripts/surfaces/visual_item_surface.lua",
         "did not return within 1 s (running in main chunk at scripts/surfaces/visual_item_surface.lua:1)"},
        {"scripts/surfaces/paralax_surface.lua",
         "did not return within 1 s (running in main chunk at scripts/surfaces/paralax_surface.lua:1)"},
        {"ui/menu/visual_item_surface.lua",
         "did not return within 1 s (running in main chunk at ui/menu/visual_item_surface.lua:1)"},
    };
    for (const auto& c : cases) {
        const char* script = c.script;
        SCOPED_TRACE(script);
        const std::string original = ReadFile(Assets() + script);
        PrependToScript(script, "_ALERT('entering the endless loop') while true do end\n");
        std::filesystem::remove_all(m_root + "/data");
        std::filesystem::remove(m_root + "/output.txt");
        const pid_t pid = StartProgram("options=fatalerrorbox=0", "output.txt");
        ASSERT_TRUE(LogShows("entering the endless loop", pid)) << Log();
        // Well inside the loop, with its hook running.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_EQ(WaitFor(pid, std::chrono::milliseconds(0)), -1) << "the loop ended by itself";
        const Clock::time_point signalled = Clock::now();
        kill(pid, SIGTERM);
        const int code = WaitFor(pid, std::chrono::seconds(30));
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - signalled);
        EXPECT_EQ(code, 0) << ReadFile(m_root + "/output.txt") << Log();
        // Ended by the signal, not by the 10-s limit (whose end is fatal),
        // and without a wait on the way out: about two seconds for the
        // optimised program, several times that for the sanitised one on a
        // machine loaded four times over.
        EXPECT_LT(took.count(), 10000) << Log();
        EXPECT_NE(Log().find("Quit requested by a signal."), std::string::npos) << Log();
        EXPECT_EQ(Log().find("No box is shown"), std::string::npos) << "no fault on the way out\n" << Log();
        // One line says that the quit cut a script short, however many the
        // start-up still runs on its way out; none is reported as failing.
        const std::string quitLog = Log();
        EXPECT_EQ(Occurrences(quitLog, "The quit cut the script "), 1u) << quitLog;
        for (const char* fault :
             {"Failed to run script", "attempt to call", "program is quitting", "cannot start", "ERROR"})
            EXPECT_EQ(quitLog.find(fault), std::string::npos) << fault << "\n" << quitLog;

        // Without a signal the limit ends the run, naming the script.
        std::filesystem::remove_all(m_root + "/data");
        EXPECT_EQ(RunProgramAgain("'options=fatalerrorbox=0&scripttimelimit=1'"), kFatalExitCode)
            << ReadFile(m_root + "/output.txt");
        const std::string log = Log();
        EXPECT_NE(log.find(c.overrun), std::string::npos) << log;
        std::ofstream(Assets() + script, std::ios::binary | std::ios::trunc) << original;
    }
}

TEST_F(FaultRun, AnErrorOfTheMainScriptsWindowFunctionIsLoggedWithItsLineAndEndsTheRun)
{
    std::ofstream(Assets() + "scripts/mainloop.lua", std::ios::binary | std::ios::trunc)
        << "return function()\n  local t = nil\n  print(t.x)\nend\n";
    const pid_t pid = StartProgram("options=fatalerrorbox=0", "output.txt");
    EXPECT_EQ(WaitFor(pid, std::chrono::seconds(120)), kFatalExitCode) << ReadFile(m_root + "/output.txt");
    const std::string log = Log();
    EXPECT_NE(log.find("Lua error: scripts/mainloop.lua:3: attempt to index local 't' (a nil value)"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("The main script scripts/mainloop.lua failed: scripts/mainloop.lua:3:"),
              std::string::npos)
        << log;
}

TEST_F(FaultRun, ASecondCopySaysSoOnItsErrorOutput)
{
    const pid_t first = StartProgram("options=fatalerrorbox=0", "first.txt");
    // The first copy holds its lock before its log exists.
    ASSERT_TRUE(LogShows("Starting game", first)) << Log();
    const std::string firstLog = Log();
    const int code = RunProgramAgain("options=fatalerrorbox=0");
    EXPECT_EQ(code, 0);
    EXPECT_NE(ReadFile(m_root + "/output.txt").find("Another copy of the game is running."),
              std::string::npos)
        << ReadFile(m_root + "/output.txt");
    EXPECT_EQ(Log().substr(0, firstLog.size()), firstLog) << "the first copy's log is left alone";
    EXPECT_FALSE(std::filesystem::exists(UserData() + "logfile.previous.txt"));
    kill(first, SIGTERM);
    EXPECT_EQ(WaitFor(first, std::chrono::seconds(60)), 0);
}

// Started from a desktop, the second copy's box is all the player sees: it
// is named as the game's window, from the content's strings.
TEST_F(FaultRun, ASecondCopysBoxIsNamedAsTheGamesWindow)
{
    static std::vector<std::string> captions;
    captions.clear();
    SetFatalExitHooks([](const str&, const str& caption) { captions.emplace_back(caption.c_str()); },
                      nullptr);
    std::ofstream(m_root + "/program/vmr4") << "";
    host::os::SingleInstanceLock firstCopy;
    ASSERT_EQ(firstCopy.Acquire(SingleInstanceName(GetShortPath((m_root + "/program/vmr4").c_str())).c_str()),
              host::os::SingleInstanceLock::Result::Acquired);
    g_run.oneCopy = true;
    EXPECT_EQ(RunInProcess(3), 0);
    SetFatalExitHooks(nullptr, nullptr);
    EXPECT_EQ(captions, std::vector<std::string>{"The Study"});
}

TEST_F(FaultRun, TheLogOfARunThatWasKilledIsKeptAtTheNextStart)
{
    const pid_t pid = StartProgram("options=fatalerrorbox=0", "output.txt");
    ASSERT_TRUE(LogShows("Starting game", pid)) << Log();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string crashed = Log();
    kill(pid, SIGKILL);
    EXPECT_EQ(WaitFor(pid, std::chrono::seconds(30)), 128 + SIGKILL);

    EXPECT_EQ(RunProgramAgain("options=quitafterframes=3"), 0) << ReadFile(m_root + "/output.txt");
    const std::string previous = ReadFile(UserData() + "logfile.previous.txt");
    EXPECT_EQ(previous.substr(0, crashed.size()), crashed);
    EXPECT_NE(Log().find("Quitting after 3 frames"), std::string::npos) << Log();
    EXPECT_EQ(previous.find("Quitting after 3 frames"), std::string::npos);
}

// The text of the named Text window in the top modal of the dialog's file.
std::string LabelIn(const char* file, const char* name)
{
    TWindowManager* manager = GetWindowManager();
    if (manager == nullptr)
        return "<no window manager>";
    for (TWindow* modal : manager->GetModalStack()) {
        if (std::string(modal->GetName().c_str()) != file)
            continue;
        if (auto* text = dynamic_cast<TText*>(modal->FindChild(name)))
            return text->GetLabel().c_str();
        return "<no text>";
    }
    return "<no dialog>";
}

std::string Names()
{
    std::string names;
    game::ProfileManager* profiles = game::GetProfileManager();
    for (int user = 0; profiles != nullptr && user < profiles->GetUserCount(); ++user)
        names += std::string(profiles->GetProfileName(user).c_str()) + " ";
    return names;
}

constexpr const char* kNotice = "scripts/window/notice_dialog.lua";
constexpr const char* kNewPlayer = "scripts/new_profile_dialog.lua";

class PlayerListRun : public FaultRun
{
protected:
    // A first run that leaves the players ann, bob and cid, none current.
    void MakePlayers()
    {
        g_run.tester = false;
        g_run.afterUpdate = [](int frame) {
            if (frame != 2)
                return;
            for (const char* name : {"ann", "bob", "cid"})
                game::GetProfileManager()->CreateAndSwitchToNewUser(name);
            game::GetProfileManager()->SwitchToUser(-1);
        };
        ASSERT_EQ(RunInProcess(4), 0);
        EngineServices() = TEngineServices();
        ClearSettings();
        g_run = TestRun();
    }

    struct Seen
    {
        std::string names = "<not seen>";
        std::string notice = "<not seen>";
        std::string noticePlace = "<not seen>";
    };

    // A run to the title screen: the players and the notice shown there.
    Seen RunToTheTitleScreen()
    {
        Seen seen;
        RegisterRealHud();
        SetSetting("sample", "title");
        g_run.tester = false;
        PlayThrough play;
        play.Add("the title screen with the notice", nullptr, [&](game::PuzzleLogicalSequence& s) {
            if (!TitleScreenShown(s) || ModalsNamed(kNotice) == 0)
                return false;
            seen.names = Names();
            seen.notice = LabelIn(kNotice, "message");
            seen.noticePlace = TextPlaceOnPanel(kNotice, "message");
            return true;
        });
        play.Add(
            "OK", [](auto&) { ClickAndMoveAway(512, 465); },
            [](game::PuzzleLogicalSequence&) { return ModalsNamed(kNotice) == 0; });
        EXPECT_TRUE(Played(play, 600));
        EngineServices() = TEngineServices();
        ClearSettings();
        g_run = TestRun();
        return seen;
    }

    std::string Database() const { return UserData() + "prefsdb.dat"; }
};

TEST_F(PlayerListRun,
       ADamagedOrDeletedPlayerListComesBackFromItsGoodCopyAndALostOrGoneOneIsToldOnTheTitleScreen)
{
    MakePlayers();
    ASSERT_TRUE(std::filesystem::exists(Database() + ".good"));
    const std::string committed = ReadFile(Database());
    const struct
    {
        const char* name;
        std::string content;
        bool deleted = false; // while its good copy stays
    } cases[] = {
        // Zeroed and bit-flipped files are the store's own tests.
        {"cut", committed.substr(0, committed.size() / 3)},
        {"of no bytes", std::string()},
        {"deleted", std::string(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.deleted)
            std::filesystem::remove(Database());
        else
            std::ofstream(Database(), std::ios::binary | std::ios::trunc) << c.content;
        const Seen seen = RunToTheTitleScreen();
        EXPECT_EQ(seen.names, "ann bob cid ");
        EXPECT_EQ(seen.notice,
                  "The list of players was damaged. It has been restored from its last good copy.");
        EXPECT_EQ(seen.noticePlace, "inside");
    }

    // Without a good copy, damaged or gone from the disk with it: no
    // players, and the title screen says that too, while their saves remain.
    const struct
    {
        const char* name;
        bool gone;
        const char* notice;
    } lost[] = {
        {"damaged", false,
         "The list of players was damaged, and no good copy of it was found: the game starts without "
         "players. "
         "A player made again under the same name takes up their saved games."},
        {"gone", true,
         "The list of players is gone from the disk: the game starts without players. A player made again "
         "under the same name takes up their saved games."},
    };
    for (const auto& c : lost) {
        SCOPED_TRACE(c.name);
        if (c.gone)
            std::filesystem::remove(Database());
        else
            std::ofstream(Database(), std::ios::binary | std::ios::trunc)
                << committed.substr(0, committed.size() / 3);
        std::filesystem::remove(Database() + ".good");
        const Seen seen = RunToTheTitleScreen();
        EXPECT_EQ(seen.names, "");
        EXPECT_EQ(seen.notice, c.notice);
        EXPECT_EQ(seen.noticePlace, "inside") << seen.notice;
        EXPECT_EQ(Log().find("there is no good copy to put in its place") != std::string::npos, !c.gone)
            << Log();
    }
}

// What the new-player dialog showed when "Dan" was typed and OK pressed.
struct NewPlayerSeen
{
    std::string message = "<not seen>";
    std::string names = "<not seen>";
    int current = -2;
    bool stillOpen = false;
    std::string messagePlace = "<not seen>";   // where the why stands on the dialog's panel
    std::string namesAfterRoom = "<not seen>"; // after room was made and OK pressed again
};

class NewPlayerRun : public PlayerListRun
{
protected:
    // A run from the title screen through the new-player dialog, answered
    // with a name and OK, to a while after; given makeRoom, it is called
    // once the dialog said why, and OK is pressed again.
    NewPlayerSeen AskForANewPlayer(const std::function<void()>& makeRoom = nullptr)
    {
        RegisterRealHud();
        SetSetting("sample", "title");
        g_run.tester = false;
        NewPlayerSeen seen;
        PlayThrough play;
        play.Add("the title screen", nullptr,
                 [](game::PuzzleLogicalSequence& s) { return TitleScreenShown(s); });
        play.Add(
            "the new-player dialog",
            [](auto&) { GetWindowManager()->DisplayDialog(kNewPlayer, "", "", "new_profile_dialog"); },
            [](game::PuzzleLogicalSequence&) { return ModalsNamed(kNewPlayer) == 1; });
        play.Add(
            "a name, then OK",
            [](auto&) {
                TypeText("Dan");
                ClickAndMoveAway(452, 434);
            },
            [&](game::PuzzleLogicalSequence&) {
                seen.message = LabelIn(kNewPlayer, "message");
                if (seen.message.empty())
                    return false;
                seen.messagePlace = TextPlaceOnPanel(kNewPlayer, "message");
                seen.names = Names();
                seen.current = game::GetProfileManager()->GetCurrentUser();
                return true;
            });
        play.Add("a while later", nullptr, AfterFrames(30));
        play.Add("still open", nullptr, [&](game::PuzzleLogicalSequence& s) {
            seen.stillOpen = ModalsNamed(kNewPlayer) == 1 && TitleScreenShown(s);
            return true;
        });
        if (makeRoom)
            play.Add(
                "room again, then OK once",
                [&](auto&) {
                    makeRoom();
                    ClickAndMoveAway(452, 434);
                },
                [&](game::PuzzleLogicalSequence&) {
                    if (ModalsNamed(kNewPlayer) != 0)
                        return false;
                    seen.namesAfterRoom = Names();
                    return true;
                });
        EXPECT_TRUE(Played(play, 600));
        EngineServices() = TEngineServices();
        ClearSettings();
        g_run = TestRun();
        return seen;
    }

    // The players a start finds.
    std::string NamesAtTheNextStart()
    {
        std::string names = "<not seen>";
        g_run.tester = false;
        g_run.afterUpdate = [&](int frame) {
            if (frame == 2)
                names = Names();
        };
        EXPECT_EQ(RunInProcess(3), 0);
        EngineServices() = TEngineServices();
        ClearSettings();
        g_run = TestRun();
        return names;
    }
};

TEST_F(NewPlayerRun, ANewPlayerOnAReadOnlyDataFolderKeepsTheDialogOpenWithWhyAndTheOldPlayers)
{
    MakePlayers();
    const std::string folder = UserData();
    if (!host::os::testing::SetReadOnly(Database(), true) || !host::os::testing::SetReadOnly(folder, true))
        GTEST_SKIP() << "this machine lets no test make a folder read-only";
    struct Restore
    {
        std::string database, folder;
        void Now()
        {
            host::os::testing::SetReadOnly(folder, false);
            host::os::testing::SetReadOnly(database, false);
        }
        ~Restore() { Now(); }
    } restore{Database(), folder};

    // The data folder under the home folder, as a player's is: the message
    // names it as the failed save's message does.
    setenv("HOME", m_root.c_str(), 1);
    const NewPlayerSeen seen = AskForANewPlayer();
    EXPECT_EQ(seen.message,
              "The new player cannot be saved in ~/data/Nuvik/Velmorin4_Orrivane, so they cannot be kept.");
    EXPECT_EQ(seen.messagePlace, "inside") << seen.message;
    EXPECT_EQ(seen.names, "ann bob cid ");
    EXPECT_EQ(seen.current, -1);
    EXPECT_TRUE(seen.stillOpen);

    restore.Now();
    EXPECT_EQ(NamesAtTheNextStart(), "ann bob cid ") << "the players of before are all there";
}

// The data folder on a small file system of its own, filled to the last
// byte: the disk is really full, as a player's may be. Mounting needs the
// rights a CI machine's root has; elsewhere the test says it cannot run.
TEST_F(NewPlayerRun, ANewPlayerOnAFullDiskKeepsTheDialogOpenWithWhyAndTheOldPlayers)
{
    MakePlayers();
    const std::string folder = UserData();
    const std::string saved = m_root + "/saved";
    std::filesystem::copy(folder, saved, std::filesystem::copy_options::recursive);
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=512k") != 0)
        GTEST_SKIP() << "no file system may be mounted here (" << std::strerror(errno)
                     << "): the read-only folder case stands for a disk that takes nothing";
    struct Unmount
    {
        std::string folder;
        ~Unmount() { umount2(folder.c_str(), MNT_DETACH); }
    } unmount{folder};
    std::filesystem::copy(saved, folder, std::filesystem::copy_options::recursive);
    const std::string filler = folder + "filler";
    {
        std::ofstream out(filler, std::ios::binary);
        const std::string block(4096, 'x');
        while (out.write(block.data(), std::streamsize(block.size())))
            out.flush();
    }
    const std::string databaseBefore = ReadFile(Database());

    std::string databaseWhenFull;
    const NewPlayerSeen seen = AskForANewPlayer([&] {
        databaseWhenFull = ReadFile(Database());
        std::filesystem::remove(filler);
    });
    const std::string shown = PathForMessages(folder.substr(0, folder.size() - 1).c_str()).c_str();
    EXPECT_EQ(seen.message, "The new player cannot be saved in " + shown + ", so they cannot be kept.");
    EXPECT_EQ(seen.messagePlace, "inside") << seen.message;
    EXPECT_EQ(seen.names, "ann bob cid ");
    EXPECT_EQ(seen.current, -1);
    EXPECT_TRUE(seen.stillOpen);
    EXPECT_EQ(databaseWhenFull, databaseBefore) << "the player list is as it was";
    // With room again, the first OK makes the player, and the next start
    // finds them with the players of before.
    EXPECT_EQ(seen.namesAfterRoom, "ann bob cid dan ");
    EXPECT_EQ(NamesAtTheNextStart(), "ann bob cid dan ");
}

} // namespace
