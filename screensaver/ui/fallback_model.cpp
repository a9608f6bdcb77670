/*
 * Makes the fallback forms' decisions from plain numbers: sizes, pointer positions and times come
 * from the caller, so no window or clock is needed. A movie's report and the fail-safe both end in
 * DetectorModel::Command, where the first one wins.
 */
#include "screensaver/ui/fallback_model.h"

#include "host/window/event.h"

#include <cstdlib>

namespace saver {

MovieRect JumpingPanel::Jump(int formWidth, int formHeight)
{
    auto pick = [this](int room) {
        // The distribution needs a range that is not empty. A form 800 wide leaves room 487 and so
        // gives 0 to 486.
        if (room <= 0)
            return 0;
        return std::uniform_int_distribution<int>(0, room - 1)(m_random);
    };
    const int top = pick(formHeight - kFallbackPanelHeight);
    const int left = pick(formWidth - kFallbackPanelWidth);
    return {left, top, kFallbackPanelWidth, kFallbackPanelHeight};
}

bool FallbackMotionEnds(int startX, int startY, int x, int y)
{
    return std::abs(x - startX) > 5 || std::abs(y - startY) > 5;
}

bool FallbackButtonEnds(int button)
{
    return button == host::window::kButtonLeft || button == host::window::kButtonRight ||
           button == host::window::kButtonMiddle;
}

int ReportedMajorVersion(const std::string& command)
{
    // The first four characters are skipped, not compared.
    if (command.size() < 4)
        return 0;
    int version = 0;
    for (std::size_t i = 4; i < command.size() && command[i] >= '0' && command[i] <= '9'; ++i) {
        version = version * 10 + (command[i] - '0');
        // Far beyond any real version; kept from growing past an int.
        if (version > 99999) {
            version = 99999;
            break;
        }
    }
    return version;
}

bool DetectorModel::Command(const std::string& command)
{
    // A report after the first, or after the fail-safe, changes nothing.
    if (m_done)
        return true;
    m_installed = ReportedMajorVersion(command);
    m_done = true;
    return true;
}

bool DetectorModel::Tick(int64_t now)
{
    if (!m_done && now - m_start >= kDetectorFailsafeMilliseconds)
        return Command("WIN 0,0,0,0");
    return m_done;
}

} // namespace saver
