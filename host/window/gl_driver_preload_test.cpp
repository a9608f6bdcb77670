#include "host/window/gl_driver_preload.h"

#include "tests/private_x_server.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using namespace host::window;

namespace {

// Sets an environment variable for the scope, or unsets it for nullptr.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const char* value) : m_name(name)
    {
        if (const char* before = std::getenv(name))
            m_before = before;
        Set(value);
    }
    ~ScopedVariable() { Set(m_before ? m_before->c_str() : nullptr); }

private:
    void Set(const char* value)
    {
        if (value)
            setenv(m_name, value, 1);
        else
            unsetenv(m_name);
    }

    const char* m_name;
    std::optional<std::string> m_before;
};

} // namespace

// The driver is loaded only where SDL's video will be X11's, on a display
// that is served; elsewhere the start goes on without it. A finish lets go of
// the preload: a second one has nothing to wait for.
TEST(GlDriverPreloadTest, ADriverAnswersOnlyOnAServedX11Display)
{
    test::PrivateXServer server;
    ASSERT_FALSE(server.Display().empty());
    const struct
    {
        std::string display;
        const char* videoDriver;
        bool answered;
    } cases[] = {
        {server.Display(), nullptr, true},
        {server.Display(), "x11", true},
        {server.Display(), "offscreen", false},
        {server.Display(), "dummy", false},
        {":987654", nullptr, false},
        {"", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display + " " + (c.videoDriver ? c.videoDriver : "(no driver named)"));
        const ScopedVariable display("DISPLAY", c.display.c_str());
        const ScopedVariable videoDriver("SDL_VIDEODRIVER", c.videoDriver);
        StartGlDriverPreload();
        StartGlDriverPreload();
        EXPECT_EQ(FinishGlDriverPreload(), c.answered);
        EXPECT_FALSE(FinishGlDriverPreload());
    }
}
