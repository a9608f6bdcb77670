/*
 * Checks the file index against real files in a game folder supplied by the fixture. A typical
 * test writes files, builds the index, then compares what names resolve to, what they read as and
 * what enumeration lists; ReadAll gives "<closed>" for a name that does not open. Settings,
 * exclusion lists, packs and loose assets must be in place before BuildFileIndex, which reads them
 * once. Rooted names also resolve without a scan, so several tests leave it out. Tests that check
 * log messages use a second fixture which sends the log to the game folder.
 */
#include "core/platform/file_index.h"

#include "core/platform/file_test_support.h"
#include "core/platform/pack_writer_for_tests.h"
#include "host/os/path_info.h"

#include "core/platform/log.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

namespace QL50 {
namespace {

using testing::BuildPack;
using testing::WriteBytes;

class FileIndex : public testing::FileLayerTest
{
protected:
    // An asset tree written the way content authors spell their names.
    void WriteMixedCaseAssets()
    {
        // Letter case varies in folders, names and extensions, so a lookup succeeds only if each
        // part of the path is folded.
        Write("assets/Scripts/MainLoop.lua", "main");
        Write("assets/Scripts/Window/Really_Exit.LUA", "exit");
        Write("assets/Images/Bg.PNG", "bg");
        // A twin folder that differs only in case: the first in byte order wins.
        Write("assets/images/extra.png", "extra");
        // "README.txt" comes before "readme.TXT" in byte order, as "R" is below "r", so this is
        // the content expected for readme.txt.
        Write("assets/README.txt", "upper");
        Write("assets/readme.TXT", "lower");
        Write("assets/.SVN/entries", "svn");
        Write("assets/sub/.cvs/entries", "cvs");
    }

    // Feeds each name back in until the call fails. The index is sorted, so callers can compare
    // the result with an exact list.
    static std::vector<std::string> Enumerate(const char* folder, bool recursive)
    {
        std::vector<std::string> names;
        str name;
        while (NextFileInFolder(folder, name, recursive))
            names.push_back(name.c_str());
        return names;
    }
};

TEST_F(FileIndex, AssetNamesResolveWhateverCaseIsAsked)
{
    WriteMixedCaseAssets();
    BuildFileIndex();
    struct Case
    {
        const char* asked;
        const char* content;
    };
    // "Assets\\Images/BG.png" passes because the prefix may end in either slash; the separators
    // after it have to match the key. "scripts" is closed because only files are entered, not
    // folders. The .svn and .cvs entries are closed because the scan does not descend into those
    // folders.
    const Case cases[] = {
        {"scripts/mainloop.lua", "main"}, {"SCRIPTS/MAINLOOP.LUA", "main"},
        {"Scripts/mainLoop.Lua", "main"}, {"scripts/window/really_exit.lua", "exit"},
        {"assets/images/bg.png", "bg"},   {"Assets\\Images/BG.png", "bg"},
        {"readme.txt", "upper"},          {"images/extra.png", "<closed>"},
        {".svn/entries", "<closed>"},     {"sub/.cvs/entries", "<closed>"},
        {"scripts", "<closed>"},          {"missing.lua", "<closed>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadAll(c.asked), c.content) << c.asked;
    EXPECT_TRUE(FileExists("Scripts/MainLoop.lua"));
    EXPECT_FALSE(FileExists("images/extra.png"));
    // The const char* overload answers null by itself, before a str is made from it.
    EXPECT_FALSE(FileExists(static_cast<const char*>(nullptr)));
}

TEST_F(FileIndex, LocationsKeepTheSpellingFoundOnDisk)
{
    WriteMixedCaseAssets();
    BuildFileIndex();
    // The asset folder is resolved relative to the current directory, so the result starts with
    // "assets/" and not with the game folder. A rooted file would carry its root's path.
    EXPECT_STREQ(ResolveDiskPath("scripts/mainloop.lua").c_str(), "assets/Scripts/MainLoop.lua");
    EXPECT_STREQ(ResolveDiskPath("IMAGES/BG.PNG").c_str(), "assets/Images/Bg.PNG");
}

TEST_F(FileIndex, TheDiskPathAccessorRefusesPackAndMemoryFiles)
{
    WriteBytes(Game("assets/data.vnp"), BuildPack({{"packed.txt", "p"}}));
    // Static, because the index keeps the address and the block has to outlive every handle opened
    // on it.
    static const char block[] = "m";
    // Registered before the build on purpose: the scan adds to the index and leaves this entry in
    // place.
    RegisterMemoryFile("memory.bin", block, 1);
    Write("user/Saved.dat", "s");
    BuildFileIndex();
    EXPECT_EQ(ResolvePath("packed.txt", true).kind, TFileLocation::kPack);
    EXPECT_STREQ(ResolveDiskPath("packed.txt").c_str(), "");
    EXPECT_STREQ(ResolveDiskPath("memory.bin").c_str(), "");
    EXPECT_STREQ(ResolveDiskPath("missing").c_str(), "");
    EXPECT_STREQ(ResolveDiskPath("user:saved.dat").c_str(), Game("user/Saved.dat").c_str());
}

// A location states its kind explicitly, so no spelling of a name can turn a scanned file into a
// memory block or a pack entry.
TEST_F(FileIndex, ANameThatLooksLikeAMemoryLocationIsStillADiskFile)
{
    Write("assets/&4096,64", "disk bytes");
    Write("assets/@0:0,4", "disk too");
    BuildFileIndex();
    EXPECT_EQ(ResolvePath("&4096,64", true).kind, TFileLocation::kDisk);
    EXPECT_EQ(ReadAll("&4096,64"), "disk bytes");
    EXPECT_EQ(ReadAll("@0:0,4"), "disk too");
}

TEST_F(FileIndex, ExcludedLooseFilesAreHiddenButPackEntriesOfTheNameRemain)
{
    WriteBytes(Game("assets/content.vnp"), BuildPack({{"Shared.txt", "from pack"}}));
    Write("assets/shared.txt", "loose");
    Write("assets/Hidden/secret.txt", "secret");
    Write("assets/visible.txt", "visible");
    // Mixed runs of white space separate three names here: shared.txt, hidden and visible.txt. The
    // second is a folder, whose whole content goes with it.
    Write("final.txt", "SHARED.txt\r\n\thidden  visible.txt");
    BuildFileIndex();
    // The scan skipped the loose file, so it did not replace the pack's entry, and lookup returns
    // an indexed entry before it considers the exclusions.
    EXPECT_EQ(ReadAll("shared.txt"), "from pack");
    EXPECT_EQ(ReadAll("hidden/secret.txt"), "<closed>");
    EXPECT_EQ(ReadAll("visible.txt"), "<closed>");
}

TEST_F(FileIndex, TheExclusionListFollowsItsRules)
{
    Write("assets/a.txt", "a");
    Write("assets/b.txt", "b");
    struct Case
    {
        const char* listFile;
        std::string list;
        bool fieldtest;
        const char* aContent;
        const char* bContent;
    };
    // In turn: "-*" cancels a.txt but not the later b.txt; 11 bytes of names and 100000 spaces
    // pass the size limit, so the list is ignored; the setting "fieldtest" selects the other list;
    // and with that setting on, final.txt is not read.
    const Case cases[] = {
        {"final.txt", "a.txt -* b.txt", false, "a", "<closed>"},
        {"final.txt", "a.txt\nb.txt" + std::string(100000, ' '), false, "a", "b"},
        {"fieldtest.txt", "b.txt", true, "a", "<closed>"},
        {"final.txt", "b.txt", true, "a", "b"},
    };
    for (const Case& c : cases) {
        // Building adds to the existing tables, so without this the exclusions of one case would
        // carry over into the next.
        ClearFileIndex();
        SetSetting("fieldtest", c.fieldtest ? "1" : "0");
        Write(c.listFile, c.list);
        BuildFileIndex();
        EXPECT_EQ(ReadAll("a.txt"), c.aContent) << c.listFile << " " << c.list.size();
        EXPECT_EQ(ReadAll("b.txt"), c.bContent) << c.listFile << " " << c.list.size();
        // Without the removal the fourth case would still read the third one's fieldtest.txt, and
        // b.txt would stay hidden.
        host::os::RemoveFile(Game(c.listFile));
    }
}

TEST_F(FileIndex, ExcludedNamesDoNotResolveUnderTheRoots)
{
    Write("user/cheats.lua", "cheat");
    Write("final.txt", "user:cheats.lua");
    // Leaves the user folder unscanned, so the check made during resolution is what hides the
    // file.
    SetSetting("activex", "1");
    BuildFileIndex();
    EXPECT_FALSE(FileExists("user:cheats.lua"));
    // Exclusion hides only existing files from lookup; asked without mustExist, the name still has
    // a location.
    EXPECT_FALSE(ResolvePath("user:cheats.lua", false).IsEmpty());
}

TEST_F(FileIndex, DataFoldersAreScannedUnlessEmbedded)
{
    Write("user/Profiles/One.dat", "1");
    Write("common/shared.dat", "2");
    BuildFileIndex();
    EXPECT_EQ(Enumerate("user:", true), (std::vector<std::string>{"user:profiles/one.dat"}));
    EXPECT_EQ(Enumerate("common:", true), (std::vector<std::string>{"common:shared.dat"}));

    ClearFileIndex();
    SetSetting("activex", "1");
    BuildFileIndex();
    // Has to come before the read below: resolving the name enters it into the index, after which
    // enumeration finds it without any scan.
    EXPECT_TRUE(Enumerate("user:", true).empty());
    EXPECT_EQ(ReadAll("user:profiles/one.dat"), "1");
    EXPECT_EQ(Enumerate("user:", true), (std::vector<std::string>{"user:profiles/one.dat"}));
}

TEST_F(FileIndex, EnumerationWalksAFolderWithOrWithoutItsSubFolders)
{
    Write("assets/scripts/a.lua", "");
    Write("assets/scripts/B.lua", "");
    Write("assets/scripts/window/w.lua", "");
    Write("assets/scriptsx.lua", "");
    Write("assets/top.vnmod", "");
    BuildFileIndex();
    // The folder is a plain text prefix, so "Scripts" without a slash also matches scriptsx.lua.
    // It comes last because "/" sorts before "x". The next call adds the slash, which leaves it
    // out.
    EXPECT_EQ(Enumerate("Scripts", false),
              (std::vector<std::string>{"scripts/a.lua", "scripts/b.lua", "scriptsx.lua"}));
    EXPECT_EQ(Enumerate("scripts/", true),
              (std::vector<std::string>{"scripts/a.lua", "scripts/b.lua", "scripts/window/w.lua"}));
    EXPECT_EQ(Enumerate("", false), (std::vector<std::string>{"scriptsx.lua", "top.vnmod"}));
    str name = "unchanged";
    // A failed step must leave the caller's name as it was.
    EXPECT_FALSE(NextFileInFolder("nothing/", name, true));
    EXPECT_STREQ(name.c_str(), "unchanged");
}

TEST_F(FileIndex, WritingBelowARootJoinsExistingFoldersWhateverTheirCase)
{
    Write("user/Saves/old.dat", "old");
    // The existing folder "Saves" is joined despite the asked "saves", while the new file takes
    // the spelling asked for. The next path also uses a backslash, which acts as a separator in
    // rooted names.
    EXPECT_TRUE(WriteFile("user:saves/Slot1.dat", "one"));
    EXPECT_TRUE(WriteFile("USER:SAVES\\deep/er/slot2.dat", "two"));
    EXPECT_TRUE(host::os::PathExists(Game("user/Saves/Slot1.dat")));
    EXPECT_TRUE(host::os::PathExists(Game("user/Saves/deep/er/slot2.dat")));
    // Where the file system tells letter case apart, this would be a second folder beside "Saves".
    EXPECT_FALSE(host::os::PathExists(Game("user/saves")));
    EXPECT_EQ(ReadAll("user:SAVES/SLOT1.DAT"), "one");
    EXPECT_EQ(ReadAll("user:saves/DEEP/ER/slot2.dat"), "two");
    EXPECT_TRUE(WriteFile("common:New/x.txt", "c"));
    EXPECT_TRUE(WriteFile("desktop:Shortcut.txt", "d"));
    EXPECT_EQ(ReadAll("common:new/X.TXT"), "c");
    EXPECT_EQ(ReadAll("desktop:shortcut.txt"), "d");
}

TEST_F(FileIndex, PathsBelowARootCannotLeaveIt)
{
    Write("outside.txt", "outside");
    Write("user/inside.txt", "inside");
    // A ".." segment is refused wherever it stands, after a folder or behind a backslash, and so
    // is a rest that starts with a slash. Each path is tried by resolving, reading, writing and
    // deleting, as these reach the resolver by different routes.
    const char* paths[] = {
        "user:../outside.txt",    "user:sub/../../outside.txt", "user:..",         "common:..\\outside.txt",
        "desktop:../outside.txt", "user:/etc/passwd",           "USER:sub/..\\..", "common:/tmp/x",
    };
    for (const char* path : paths) {
        EXPECT_TRUE(ResolvePath(path, false).IsEmpty()) << path;
        EXPECT_EQ(ReadAll(path), "<closed>") << path;
        EXPECT_FALSE(WriteFile(path, "overwritten")) << path;
        EXPECT_FALSE(FileDelete(path)) << path;
    }
    // Shows that the file outside does exist and can be read, so the refusals above come from the
    // path rules. The "./" below passes because only ".." is refused.
    EXPECT_EQ(ReadAll("::outside.txt"), "outside");
    EXPECT_EQ(ReadAll("user:./inside.txt"), "inside");
}

// Logs into the game folder for as long as it lives.
class FileIndexLog : public FileIndex
{
protected:
    void SetUp() override
    {
        FileIndex::SetUp();
        SetLogPath(Game("log").c_str());
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the log lets go of the game folder before the base
        // fixture is torn down.
        SetLogPath(nullptr);
        FileIndex::TearDown();
    }
    std::string LogText() const
    {
        std::ifstream file(Game("log/logfile.txt"));
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    static int Count(const std::string& text, const std::string& needle)
    {
        int count = 0;
        // The search resumes one character after each match, so overlapping matches count too.
        for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
            ++count;
        return count;
    }
};

TEST_F(FileIndexLog, AssetPrefixesAreSteppedOverUpToTheLengthLimit)
{
    Write("assets/a.txt", "a");
    BuildFileIndex();
    std::string prefixes;
    // Adds a prefix only while its 7 bytes and the 5 of "a.txt" still fit. It stops at 584
    // prefixes, 4088 bytes, so the whole name has 4093 of the 4096 allowed. The two spellings
    // alternate so that both kinds of slash are stepped over.
    while (prefixes.size() + 7 + 5 <= kMaxPathLength)
        prefixes += (prefixes.size() / 7) % 2 ? "ASSETS\\" : "assets/";
    EXPECT_EQ(ReadAll((prefixes + "a.txt").c_str()), "a");

    // Longer names are refused outright, however they are made up; before
    // the limit, 63 KB of prefixes ran the resolver off its stack.
    std::string overlong;
    while (overlong.size() < 64 * 1024)
        overlong += "assets/";
    // Beside the long run of prefixes stand a plain name one byte over the limit and a rooted one
    // of 4101 bytes: the check counts the whole path, root included.
    for (const std::string& name : {overlong + "a.txt", std::string(kMaxPathLength + 1, 'x'),
                                    "user:" + std::string(kMaxPathLength, 'u')}) {
        EXPECT_TRUE(ResolvePath(name.c_str(), false).IsEmpty());
        EXPECT_EQ(ReadAll(name.c_str()), "<closed>");
    }
    // At least three, not exactly: each name is both resolved and read, and the read may log
    // again.
    EXPECT_GE(Count(LogText(), "longer than any the engine opens"), 3);
}

TEST_F(FileIndexLog, WhatFollowsTheAssetPrefixIsNeverRootedOrAbsolute)
{
    // The file outside, the user file and the asset all exist with different contents, so a name
    // that slipped through would read as one of them.
    Write("outside.txt", "outside");
    Write("user/x", "user file");
    Write("assets/x", "asset");
    BuildFileIndex();
    const std::string absolute = Game("outside.txt");
    // The remainder is checked after each prefix, which the doubled "assets/assets/::" needs: its
    // first remainder is harmless and only the second is a plain path.
    const std::string names[] = {
        "assets/::" + absolute,
        "assets/" + absolute,
        "assets/user:x",
        "ASSETS\\USER:x",
        "assets/common:x",
        "assets/desktop:x",
        "assets/assets/::" + absolute,
        "assets/\\x",
    };
    for (const std::string& name : names) {
        EXPECT_TRUE(ResolvePath(name.c_str(), false).IsEmpty()) << name;
        EXPECT_EQ(ReadAll(name.c_str()), "<closed>") << name;
    }
    EXPECT_EQ(ReadAll("assets/x"), "asset");
    EXPECT_EQ(ReadAll("user:x"), "user file");
    EXPECT_EQ(ReadAll(("::" + absolute).c_str()), "outside");
}

TEST_F(FileIndexLog, PackEntriesNamedOutsideTheAssetsAreLeftOut)
{
    Write("outside.txt", "outside");
    Write("user/prefsdb.dat", "preferences");
    Write("user/x.txt", "user x");
    const std::string absolute = Game("outside.txt");
    // The first eight names are rooted, plain, absolute, climbing out with "..", or rooted behind
    // "assets/". Only "Images/ok.txt" is an asset name and stays usable, which shows that the pack
    // as a whole is not rejected.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"user:prefsdb.dat", "shadow"}, {"::" + absolute, "shadow"},
        {"user:../../x.txt", "shadow"}, {"../x.txt", "shadow"},
        {"/x.txt", "shadow"},           {"C:\\x.txt", "shadow"},
        {"a/../../x.txt", "shadow"},    {"assets/user:x.txt", "shadow"},
        {"Images/ok.txt", "packed"},
    };
    WriteBytes(Game("assets/hostile.vnp"), BuildPack(entries));
    BuildFileIndex();

    EXPECT_EQ(ReadAll("images/ok.txt"), "packed");
    EXPECT_EQ(ReadAll("user:prefsdb.dat"), "preferences");
    EXPECT_EQ(ReadAll(("::" + absolute).c_str()), "outside");
    EXPECT_EQ(ReadAll("user:x.txt"), "user x");
    // Only the pack's content is ruled out here; how each name fails is left open.
    for (const char* name : {"../x.txt", "/x.txt", "c:\\x.txt", "a/../../x.txt", "user:../../x.txt"})
        EXPECT_NE(ReadAll(name), "shadow") << name;
    EXPECT_EQ(ResolvePath("user:prefsdb.dat", true).kind, TFileLocation::kDisk);
    // One message gives the number for the whole pack, hence a single match with the count 8.
    EXPECT_EQ(Count(LogText(), "8 entries are named outside the assets"), 1);
}

TEST_F(FileIndex, OnlyUserFilesAndMemoryRegistrationsCanBeDeleted)
{
    Write("user/Gone.dat", "x");
    Write("common/kept.dat", "x");
    Write("assets/asset.txt", "x");
    WriteBytes(Game("assets/p.vnp"), BuildPack({{"packed.txt", "p"}}));
    static const char block[] = "m";
    RegisterMemoryFile("mem.bin", block, 1);
    BuildFileIndex();

    // The lower-case name removes "Gone.dat", because the location keeps the spelling on disk. The
    // second deletion further down fails because nothing resolves any more.
    EXPECT_TRUE(FileDelete("user:gone.dat"));
    EXPECT_FALSE(host::os::PathExists(Game("user/Gone.dat")));
    EXPECT_FALSE(FileExists("user:gone.dat"));
    EXPECT_FALSE(FileDelete("user:gone.dat"));
    EXPECT_FALSE(FileDelete("common:kept.dat"));
    EXPECT_FALSE(FileDelete("asset.txt"));
    EXPECT_FALSE(FileDelete("packed.txt"));
    EXPECT_TRUE(host::os::PathExists(Game("common/kept.dat")));
    // Drops only the registration, under any letter case; the block itself stays with its owner.
    EXPECT_TRUE(FileDelete("MEM.bin"));
    EXPECT_FALSE(FileExists("mem.bin"));
}

TEST_F(FileIndex, ARenameBelowUserReplacesTheTargetAndMovesTheIndexEntry)
{
    Write("user/Slot.dat", "old");
    Write("common/other.dat", "x");
    BuildFileIndex();
    // Written after the build, so the temporary name gets its index entry from the writing open.
    // The rename has to take that entry away again.
    ASSERT_TRUE(WriteFile("user:slot.dat.tmp", "new"));

    ASSERT_TRUE(FileRename("user:slot.dat.tmp", "user:SLOT.dat"));
    EXPECT_EQ(ReadAll("user:slot.dat"), "new");
    EXPECT_FALSE(FileExists("user:slot.dat.tmp"));
    // Exactly one name: the temporary entry is gone and the target was not entered twice under
    // another spelling.
    EXPECT_EQ(Enumerate("user:", false), std::vector<std::string>{"user:slot.dat"});
    // The file kept the spelling it had on disk.
    EXPECT_TRUE(host::os::PathExists(Game("user/Slot.dat")));

    ASSERT_TRUE(WriteFile("user:fresh.tmp", "made"));
    EXPECT_TRUE(FileRename("user:fresh.tmp", "user:fresh.dat"));
    EXPECT_EQ(ReadAll("user:fresh.dat"), "made");

    // In turn: a source that does not exist, a source outside "user:", a target outside it, and a
    // target that tries to climb out of it. The last read shows that the refused calls left the
    // source alone.
    EXPECT_FALSE(FileRename("user:missing.dat", "user:slot.dat"));
    EXPECT_FALSE(FileRename("common:other.dat", "user:other.dat"));
    EXPECT_FALSE(FileRename("user:slot.dat", "common:slot.dat"));
    EXPECT_FALSE(FileRename("user:slot.dat", "user:../outside.dat"));
    EXPECT_EQ(ReadAll("user:slot.dat"), "new");
}

TEST_F(FileIndex, AFailedOpenLeavesNoNameBehind)
{
    // Update mode opens existing files only, so the open fails after the name has already resolved
    // to a location. That location must not stay in the index.
    EXPECT_FALSE(WriteFile("user:never.dat", "x", kFileUpdate));
    EXPECT_FALSE(FileExists("user:never.dat"));
    EXPECT_TRUE(WriteFile("user:made.dat", "x"));
    EXPECT_TRUE(FileExists("user:made.dat"));
    // With the user folder unscanned, the name enumerated below can only come from the index entry
    // made when the file was written.
    SetSetting("activex", "1");
    BuildFileIndex();
    str name;
    ASSERT_TRUE(NextFileInFolder("user:", name, false));
    EXPECT_STREQ(name.c_str(), "user:made.dat");
}

TEST_F(FileIndex, ARootThatIsAbsentResolvesNothing)
{
    SetFileRoots(Game("user").c_str(), str(), str());
    EXPECT_TRUE(ResolvePath("common:x.txt", false).IsEmpty());
    EXPECT_TRUE(ResolvePath("desktop:x.txt", false).IsEmpty());
    // The file does not exist either; a root that is set is enough when mustExist is false.
    EXPECT_FALSE(ResolvePath("user:x.txt", false).IsEmpty());
}

TEST_F(FileIndex, MemoryRegistrationsComeAndGo)
{
    static const char block[] = "abc";
    RegisterMemoryFile("Cursor.PNG", block, 3);
    EXPECT_EQ(ReadAll("cursor.png"), "abc");
    // Registering and unregistering fold the name alike, so the spelling need not match the first
    // call.
    RegisterMemoryFile("cursor.png", nullptr, 0);
    EXPECT_EQ(ReadAll("cursor.png"), "<closed>");
}

TEST_F(FileIndex, AMissingAssetFolderLeavesAnEmptyIndex)
{
    BuildFileIndex();
    // The empty prefix matches the whole index, so this also shows that the empty user and common
    // folders added nothing.
    EXPECT_TRUE(Enumerate("", true).empty());
}

TEST_F(FileIndex, LinkedFoldersDoNotMakeTheScanEndless)
{
    Write("assets/loop/file.txt", "x");
    // The link leads from assets/loop back to assets. Its canonical path has been visited by then,
    // so the scan returns there and enters nothing below "loop/back".
    std::filesystem::create_directory_symlink(Game("assets"), Game("assets/loop/back"));
    BuildFileIndex();
    EXPECT_EQ(ReadAll("loop/file.txt"), "x");
}

TEST_F(FileIndex, PathAccessibilityFollowsTheAccessAskedFor)
{
    Write("plain.txt", "x");
    EXPECT_TRUE(PathAccessible("plain.txt", 4));
    EXPECT_TRUE(PathAccessible("plain.txt", 6));
    EXPECT_TRUE(PathAccessible("plain.txt", 0));
    EXPECT_FALSE(PathAccessible("missing.txt", 4));
    // The file exists, but mode 1 is not among the modes handled, so the answer is false.
    EXPECT_FALSE(PathAccessible("plain.txt", 1));
    // Compared in canonical form, as the game folder's path may itself run through links.
    EXPECT_STREQ(GetWorkingDirectory().c_str(), host::os::CanonicalPath(Game("")).c_str());
}

} // namespace
} // namespace QL50
