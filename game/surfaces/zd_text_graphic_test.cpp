/*
 * Checks which layers each text style draws, that an unknown style ends in a fatal error, and that
 * a Lua text table yields a shadowed label. The style tests replace the virtual DrawText with a
 * recorder, so positions, alphas and colours are compared as strings and no glyphs are needed.
 * They draw without a target, which takes the path through the picture cache.
 */
#include "game/surfaces/zd_text_graphic.h"

#include "game/core/game_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

// Records the layers instead of drawing them.
class RecordingText : public ZdTextGraphic
{
public:
    // SetStyle accepts any int, which lets a test pass a style outside the enum.
    RecordingText(int style, const QL50::TColor& colour) : ZdTextGraphic("Text", 0, 0, 0, "", 10, colour)
    {
        SetStyle(style);
    }

    std::vector<std::string> layers;

protected:
    void DrawText(const QL50::TVec2& position, int, float, float alpha,
                  const std::shared_ptr<QL50::TTexture>&) override
    {
        char text[96];
        const QL50::TColor& c = GetColor();
        // Rounding to a few digits keeps float noise out of the comparison: 0.19 * 0.5 is recorded
        // as 0.095.
        std::snprintf(text, sizeof text, "(%g,%g) a%.3g rgb(%.2g,%.2g,%.2g) %.3g", position.x, position.y,
                      alpha, c.r, c.g, c.b, c.a);
        layers.push_back(text);
    }
};

TEST(ZdTextGraphic, EachStyleDrawsItsLayersAndGivesTheColourBack)
{
    const QL50::TColor own(1.0f, 0.5f, 0.0f, 0.5f);
    struct Case
    {
        int style;
        std::vector<std::string> layers;
    };
    // Layers are listed in drawing order. With the default spread of 1, the engraved edges of a
    // text at (10,20) fall on (11,21) and (9,19), and the dark one gets 0.42 * 0.5 = 0.21.
    const Case cases[] = {
        {ZdTextGraphic::kPlain, {"(10,20) a1 rgb(1,0.5,0) 0.5"}},
        {ZdTextGraphic::kShadowed, {"(11,21) a0.45 rgb(0,0,0) 0.9", "(10,20) a1 rgb(1,0.5,0) 0.5"}},
        {ZdTextGraphic::kEngraved,
         {"(11,21) a0.095 rgb(1,1,1) 0.19", "(9,19) a0.21 rgb(0.1,0.1,0.1) 0.42",
          "(10,20) a1 rgb(1,0.5,0) 0.5"}},
    };
    for (const Case& c : cases) {
        // A new label for each case, so no recorded layers carry over.
        RecordingText text(c.style, own);
        text.Draw(QL50::TVec2(10, 20), -1, 1.0f, 1.0f, nullptr);
        EXPECT_EQ(text.layers, c.layers) << c.style;
        EXPECT_EQ(text.GetColor().a, 0.5f) << "the text keeps its own colour";
    }
}

TEST(ZdTextGraphic, AnUnknownStyleIsFatal)
{
    // With these hooks the fatal error arrives as an exception the test can catch; they are
    // cleared again at the end.
    QL50::SetFatalExitHooks(&test::RecordFatalBox, &test::ThrowFatalExit);
    RecordingText text(3, QL50::TColor(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_THROW(text.Draw(QL50::TVec2(0, 0), -1, 1.0f, 1.0f, nullptr), test::FatalErrorRaised);
    EXPECT_EQ(test::LastFatalMessage(), "Unknown style");
    EXPECT_TRUE(text.layers.empty());
    QL50::SetFatalExitHooks(nullptr, nullptr);
}

} // namespace
} // namespace zandor_interactive

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/core/table_readers.h"
#include "game/surfaces/surfaces_installer.h"

namespace zandor_interactive {
namespace {

TEST(ZdTextGraphic, TextTablesMakeShadowedGameText)
{
    InstallGameSurfaceReaders();
    QL50::TScript script;
    script.DoLuaString("label = {text = 'Hello', x = 1, y = 2, width = 30, height = 40}");
    std::unique_ptr<QL50::TLuaTable> table = script.GetGlobalTable("label");
    // An assertion, since the table is dereferenced below.
    ASSERT_TRUE(table);
    QL50::TRect rect;
    std::unique_ptr<QL50::TTextGraphic> graphic = CreateTextGraphicFromTable(*table, rect);
    auto* game = dynamic_cast<ZdTextGraphic*>(graphic.get());
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->GetStyle(), ZdTextGraphic::kShadowed);
    // The table gives a size, the rectangle holds edges: 1 + 30 = 31 and 2 + 40 = 42.
    EXPECT_EQ(rect, QL50::TRect(1, 2, 31, 42));
}

} // namespace
} // namespace zandor_interactive
