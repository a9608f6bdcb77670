#include "host/window/video.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace host::window;

// A box that cannot open where a display is named (here one nobody serves)
// says why, after trying twice; with no display named, a headless run, it
// says nothing: its text is in the log already.
TEST(MessageBoxTest, ABoxThatDoesNotOpenOnADisplayIsSaidAndTriedOnceMore)
{
    const char* saved = std::getenv("DISPLAY");
    const std::string before = saved != nullptr ? saved : "";
    for (const char* display : {":987654", ""}) {
        SCOPED_TRACE(display);
        setenv("DISPLAY", display, 1);
        testing::internal::CaptureStderr();
        ShowMessageBox("caption", "text");
        const std::string said = testing::internal::GetCapturedStderr();
        std::size_t count = 0;
        for (std::size_t at = said.find("the message box did not open: "); at != std::string::npos;
             at = said.find("the message box did not open: ", at + 1))
            ++count;
        EXPECT_EQ(count, *display != '\0' ? 2u : 0u) << said;
    }
    if (saved != nullptr)
        setenv("DISPLAY", before.c_str(), 1);
    else
        unsetenv("DISPLAY");
}
