/*
 * Checks that the script font.lua decides the family and size a font manager reports for a style.
 * Each test puts its script in place before it creates a manager, then asks by style name. A
 * missing script, a failing one or a nil result gives an empty family and size 0.
 */
#include "game/core/font_manager.h"

#include "game/core/persistence_test_support.h"

#include <gtest/gtest.h>

namespace zandor_interactive {
namespace {

using namespace QL50;

class FontManagerTest : public testing::PersistenceTest
{
};

TEST_F(FontManagerTest, TheScriptDecidesFamilyAndSizeOfEveryStyle)
{
    AddContentFile("fonts/scripts/font.lua", R"lua(
        SIZES = {default = 18, small = 17.9, negative = -3.7}
        function GetFontFamily(style)
            if style == "bold" then return "fonts/bold.mvec" end
            if style == "none" then return nil end
            -- The style arrives as it is, quotes and all.
            if style == 'a"b\\' then return "quoted" end
            return "fonts/default.mvec"
        end
        function GetFontSize(style)
            if style == "none" then return nil end
            if style == "text" then return "twelve" end
            return SIZES[style] or 18
        end
    )lua");
    FontManager fonts;
    struct Case
    {
        const char* style;
        const char* family;
        int size;
    };
    // Sizes lose their fraction towards zero: 17.9 gives 17, and -3.7 gives -3, not -4. A nil or a
    // word such as twelve gives 0. The last row would close a string and run os.exit if the style
    // were pasted into Lua source; passed as a value it is merely a style the script does not
    // know.
    const Case cases[] = {
        {"default", "fonts/default.mvec", 18},
        {"bold", "fonts/default.mvec", 18},
        {"small", "fonts/default.mvec", 17},
        {"negative", "fonts/default.mvec", -3},
        {"none", "", 0},
        {"text", "fonts/default.mvec", 0},
        {"a\"b\\", "quoted", 18},
        {"\"); os.exit(1) --", "fonts/default.mvec", 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        // The bold row holds the default family, which is not what the script returns for bold, so
        // that family is checked after the loop instead.
        if (std::string(c.style) != "bold") {
            EXPECT_STREQ(fonts.GetFontFamily(c.style).c_str(), c.family);
        }
        EXPECT_EQ(fonts.GetFontSize(c.style), c.size);
    }
    EXPECT_STREQ(fonts.GetFontFamily("bold").c_str(), "fonts/bold.mvec");
    // The queries must leave the Lua stack empty, also after nil and text results.
    EXPECT_EQ(lua_gettop(Script().GetState()), 0);
}

TEST_F(FontManagerTest, AMissingOrBrokenScriptIsLoggedAndAnswersNothing)
{
    struct Case
    {
        const char* name;
        const char* script; // null: no file
    };
    const Case cases[] = {
        {"missing", nullptr},
        {"failing", "error('broken fonts')"},
        {"without the functions", "SIZES = {}"},
        {"a function that fails",
         "function GetFontFamily(s) error('no') end function GetFontSize(s) error('no') end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.script != nullptr)
            AddContentFile("fonts/scripts/font.lua", c.script);
        else
            RegisterMemoryFile("fonts/scripts/font.lua", nullptr, 0);
        LogLinesWith("");
        FontManager fonts;
        EXPECT_STREQ(fonts.GetFontFamily("default").c_str(), "");
        EXPECT_EQ(fonts.GetFontSize("default"), 0);
        EXPECT_FALSE(LogLinesWith("").empty()) << "the trouble is logged";
    }
}

TEST_F(FontManagerTest, TheSessionsManagerAnswersTheGamesQuestions)
{
    AddContentFile(
        "fonts/scripts/font.lua",
        "function GetFontFamily(s) return 'fonts/' .. s end function GetFontSize(s) return 21 end");
    // The free functions can be asked without a manager: the family is empty before creation, and
    // the size is 0 after destruction.
    EXPECT_STREQ(GetFontFamily("x").c_str(), "");
    CreateFontManager();
    EXPECT_STREQ(GetFontFamily("x").c_str(), "fonts/x");
    EXPECT_EQ(GetFontSize("x"), 21);
    DestroyFontManager();
    EXPECT_EQ(GetFontManager(), nullptr);
    EXPECT_EQ(GetFontSize("x"), 0);
}

} // namespace
} // namespace zandor_interactive
