#pragma once

// What the controls' tests share: the offscreen GL fixture, with the
// controls' pictures written as flat colours of sizes the test picks, and the
// shared pictures freed after each test.
#include "game/controls/check_box.h"
#include "game/controls/slider.h"

#include "game/surfaces/surfaces_gl_test_support.h"

#include "core/platform/file_index.h"
#include "host/os/directory.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zandor_interactive::test {

class ControlsTest : public SurfacesGlTest
{
protected:
    void TearDown() override
    {
        CheckBox::ReleaseSharedImages();
        Slider::ReleaseSharedImages();
        SurfacesGlTest::TearDown();
    }

    // A picture file of one colour (0xRRGGBB, opaque) among the assets,
    // where plain names lead.
    void Flat(const std::string& relative, int width, int height, uint32_t rgb)
    {
        const std::string path = Game("assets/" + relative);
        ASSERT_TRUE(host::os::CreateFolders(path.substr(0, path.rfind('/'))));
        // The picture writer takes rooted names only.
        std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0xFF000000u | rgb);
        ASSERT_TRUE(QL50::SavePngImage("user:flat.png", 0, width, height, width * 4, pixels.data())) << path;
        std::filesystem::rename(Game("user/flat.png"), path);
        QL50::BuildFileIndex();
    }

    void CheckBoxPictures(int size)
    {
        const std::string at = "gui/controls/checkbox/images/checkbox_pr_";
        Flat(at + "normal.png", size, size, kUnchecked);
        Flat(at + "normalmo.png", size, size, kUncheckedHover);
        Flat(at + "checked.png", size, size, kChecked);
        Flat(at + "checkedmo.png", size, size, kCheckedHover);
    }

    void SliderPictures(int capWidth, int middleWidth, int railHeight)
    {
        const std::string at = "gui/controls/slider/images/slider_pr_";
        Flat(at + "railleft.png", capWidth, railHeight, kLeftCap);
        Flat(at + "railmiddle.png", middleWidth, railHeight, kMiddle);
        Flat(at + "railright.png", capWidth, railHeight, kRightCap);
        Flat(at + "sliderna.png", 16, 24, kKnob);
        Flat(at + "slidermo.png", 16, 24, kKnobHover);
    }

    static constexpr uint32_t kUnchecked = 0x2020C0;
    static constexpr uint32_t kUncheckedHover = 0x6060F0;
    static constexpr uint32_t kChecked = 0x20A020;
    static constexpr uint32_t kCheckedHover = 0x60E060;
    static constexpr uint32_t kLeftCap = 0x964020;
    static constexpr uint32_t kMiddle = 0x785028;
    static constexpr uint32_t kRightCap = 0xB4783C;
    static constexpr uint32_t kKnob = 0xDCC828;
    static constexpr uint32_t kKnobHover = 0xFAF082;
};

} // namespace zandor_interactive::test
