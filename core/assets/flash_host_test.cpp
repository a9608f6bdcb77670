/*
 * Checks how the Flash host prepares a movie on a machine where no Flash player is installed. One
 * test writes a small spreadsheet, loads it into a string table and compares the variable string
 * built from it. The others add movie files or write one to disk, then check which path a name
 * resolves to and which names are refused. Since Start fails in every case here, the log lines
 * tell one reason for failure from another.
 */
#include "core/assets/flash_host.h"

#include "core/platform/file_index.h"
#include "core/platform/string_table.h"
#include "core/script/script_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace QL50 {
namespace {

// Cell text goes in unescaped, so a caller must pass it already valid for XML: "Stone &amp; Sea"
// is read back as "Stone & Sea" and then encoded as Stone%20%26%20Sea.
std::string Sheet(const std::vector<std::pair<std::string, std::string>>& rows)
{
    std::string text = "<?xml version=\"1.0\"?>\n<Workbook><Worksheet ss:Name=\"Strings\"><Table>\n";
    for (const auto& row : rows) {
        text += "<Row><Cell><Data ss:Type=\"String\">" + row.first +
                "</Data></Cell><Cell><Data ss:Type=\"String\">" + row.second + "</Data></Cell></Row>\n";
    }
    return text + "</Table></Worksheet></Workbook>\n";
}

class FlashHostTest : public ScriptTestBase
{
};

TEST_F(FlashHostTest, FlashVarsCarryTheMovieLabelsEncoded)
{
    // Rows named FLASH_ lose that prefix and shut out the flash01_ row beside them; without any,
    // flash01_ rows are passed under their full names. Encoding goes byte by byte, so the two
    // UTF-8 bytes C3 A9 give %C3%A9.
    const struct
    {
        std::vector<std::pair<std::string, std::string>> rows;
        const char* expected;
    } cases[] = {
        {{{"FLASH_title", "Stone &amp; Sea"}, {"OTHER", "x"}, {"FLASH_level", "3/4"}, {"flash01_01", "n"}},
         "level=3%2F4&title=Stone%20%26%20Sea"}, // in the table's order
        {{{"flash01_01", "a b"}, {"flash01_02", "\xC3\xA9"}}, "flash01_01=a%20b&flash01_02=%C3%A9"},
        {{{"OTHER", "x"}}, ""},
    };
    for (const auto& c : cases) {
        const std::string content = Sheet(c.rows);
        AddFile("strings_flash.xml", content);
        StringTable strings;
        ASSERT_TRUE(strings.Load("strings_flash.xml"));
        EXPECT_EQ(std::string(TFlashHost::BuildFlashVars(strings).c_str()), c.expected);
    }
}

TEST_F(FlashHostTest, WithoutAPlayerNothingStartsAndVariablesAreEmpty)
{
    // The explicit length keeps the zero bytes, at which a plain C string would end.
    AddFile("assets/movies/intro.swf", std::string("CWS\x0a\x10\0\0\0", 8) + "not inflatable");
    TFlashHost host("movies/intro.swf");
    EXPECT_FALSE(TFlashHost::IsFlashInstalled());
    EXPECT_EQ(std::string(host.FindMovieFile().c_str()), "assets/movies/intro.swf");
    EXPECT_FALSE(host.Start(false, true, true));
    EXPECT_FALSE(host.IsStarted());
    EXPECT_TRUE(Logged("assets/movies/intro.swf is not a movie"));
    // Without a window of the X server the host is never started, and the
    // log says so.
    AddFile("assets/movies/real.swf", std::string("FWS\x06\x20\0\0\0\x08\0\0\0\0\0\x1e\x01\0", 17));
    TFlashHost real("movies/real.swf");
    EXPECT_FALSE(real.Start(false, false, true));
    EXPECT_TRUE(Logged("no movie player is available to play assets/movies/real.swf"));
    EXPECT_TRUE(Logged("no X11 window to show it in"));
    EXPECT_EQ(real.GetHostProcess(), 0);
    EXPECT_FALSE(host.IsPlaying());
    EXPECT_TRUE(host.IsReady());
    EXPECT_EQ(host.GetFlashMajorVersion(), 0);
    host.SetVariable("score", "5");
    EXPECT_TRUE(host.GetVariable("score").IsEmpty());
    EXPECT_FALSE(host.LoadMovie(false, false));
    host.Stop();
    host.Stop(); // and again
}

TEST_F(FlashHostTest, AMovieIsLookedForUnderTheAssetsFolderThenByItsOwnPath)
{
    AddFile("movies/menu.swf", "FWS");
    const std::string own = (std::filesystem::temp_directory_path() / "ql_flash_host_own.swf").string();
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is looked up.
    std::ofstream(own) << "FWS";
    const std::string ownPath = "::" + own;
    const struct
    {
        std::string name;
        std::string file;
    } cases[] = {
        {"movies/menu.swf", "assets/movies/menu.swf"},
        {ownPath, ownPath},
        {"missing.swf", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::string(TFlashHost(c.name.c_str()).FindMovieFile().c_str()), c.file) << c.name;
    }
    std::filesystem::remove(own);
}

TEST_F(FlashHostTest, ANameThatLeavesItsFolderIsRefusedBeforeThePlayerSeesIt)
{
    // Two dots count only as a whole path part, so a..b.swf passes. Slash, backslash and colon all
    // separate parts, and movies\..\x.swf is refused although it would end up back inside the
    // folder.
    const struct
    {
        const char* name;
        bool acceptable;
    } cases[] = {
        {"movies/epilogue.swf", true}, {"::/tmp/movie.swf", true}, {"/tmp/movie.swf", true},
        {"movies/a..b.swf", true},     {"../x.swf", false},        {"movies/../../x.swf", false},
        {"movies\\..\\x.swf", false},  {"user:../x.swf", false},   {"..", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TFlashHost::IsAcceptableMovieName(c.name), c.acceptable) << c.name;
    AddFile("x.swf", "FWS");
    TFlashHost host("../x.swf");
    EXPECT_FALSE(host.Start(false, false, true));
    // Start would return false without a player anyway; only this line shows that the name was the
    // cause.
    EXPECT_TRUE(Logged("TFlashHost: the movie name ../x.swf leaves its folder; refused"));
}

} // namespace
} // namespace QL50
