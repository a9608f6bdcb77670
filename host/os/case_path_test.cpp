/*
 * Checks case folding and path resolution against real files in a temporary folder. The
 * expectations need a file system that tells upper from lower case, since "Data" and "data" must
 * exist side by side.
 */
#include "host/os/case_path.h"

#include "host/os/folder_test_support.h"

#include <gtest/gtest.h>

namespace host::os {
namespace {

using testing::TempFolder;

TEST(HostCasePath, FoldCaseLowersOnlyAsciiLetters)
{
    EXPECT_EQ(FoldCase("Scripts/MainLoop.LUA"), "scripts/mainloop.lua");
    // The two bytes are a capital letter in UTF-8, which must stay as it is.
    EXPECT_EQ(FoldCase("\xC3\x84rger"), "\xC3\x84rger");
}

TEST(HostCasePath, EverySpellingReachesTheNameOnDisk)
{
    TempFolder temp;
    temp.Write("Saves/Slot1.DAT", "1");
    temp.Write("Data/Images/Bg.png", "2");
    // Two folders differ only in case: the first in byte order wins.
    temp.Write("data/other.png", "3");
    struct Case
    {
        const char* asked;
        const char* found;
    };
    // "D" sorts before "d", so "DATA" reaches "Data". As other.png lies only in "data", it counts
    // as missing and keeps the spelling asked for.
    const Case cases[] = {
        {"saves/slot1.dat", "Saves/Slot1.DAT"},
        {"SAVES/SLOT1.dat", "Saves/Slot1.DAT"},
        {"data/images/BG.PNG", "Data/Images/Bg.png"},
        {"DATA/other.png", "Data/other.png"},
        {"saves/New Folder/new.txt", "Saves/New Folder/new.txt"},
        {"missing/Saves/x", "missing/Saves/x"},
        {"saves//slot1.dat", "Saves/Slot1.DAT"},
        {"./saves/../SAVES/slot1.dat", "./Saves/../Saves/Slot1.DAT"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveCase(temp.Path(), c.asked), temp.Path() + "/" + c.found) << c.asked;
}

TEST(HostCasePath, TheBaseIsUsedAsGiven)
{
    TempFolder temp;
    temp.Write("Root/file.txt", "x");
    // No folder "root" exists, so the search fails at once and FILE.TXT stays too.
    EXPECT_EQ(ResolveCase(temp.Path() + "/root", "FILE.TXT"), temp.Path() + "/root/FILE.TXT");
}

TEST(HostCasePath, AnEmptyBaseStartsAtTheCurrentDirectoryOrAtTheRoot)
{
    TempFolder temp;
    temp.Write("Dir/File.txt", "x");
    EXPECT_EQ(ResolveCase("", temp.Path() + "/dir/file.TXT"), temp.Path() + "/Dir/File.txt");
    EXPECT_EQ(ResolveCase("", "no-such-folder/x"), "no-such-folder/x");
}

} // namespace
} // namespace host::os
