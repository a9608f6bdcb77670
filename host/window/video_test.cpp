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

// A box takes the width of its longest line: the text is broken at blanks,
// a path longer than a line is broken where it reaches the limit, a
// character's bytes stay together, and the text's own line breaks stay.
TEST(MessageBoxTest, TheTextIsWrappedToLinesThatFitTheScreen)
{
    const struct
    {
        const char* text;
        const char* wrapped;
    } cases[] = {
        {"short", "short"},
        {"one two three four", "one two\nthree four"},
        {"one two\nthree", "one two\nthree"},
        {"a /very/long/path/name here", "a\n/very/long\n/path/name\nhere"},
        {"\xc3\xa9t\xc3\xa9 \xc3\xa9t\xc3\xa9 \xc3\xa9t\xc3\xa9",
         "\xc3\xa9t\xc3\xa9 \xc3\xa9t\xc3\xa9\n\xc3\xa9t\xc3\xa9"},
        {"", ""},
        {"ten chars!", "ten chars!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WrapForBox(c.text, 10), c.wrapped);
    }
}
