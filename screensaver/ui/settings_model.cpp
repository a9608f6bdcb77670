/*
 * Holds the settings dialog's logic without a window: the geometry, the state of the controls and
 * the texts kept in the store. Activate loads the state from the store, or from the items where
 * nothing is stored. After that, clicks and movie commands change the state and write the matching
 * text at once, so there is no save step and no undo. Movie commands double as queries, answered
 * by setting a variable in the player.
 */
#include "screensaver/ui/settings_model.h"

#include "screensaver/ui/movie_commands.h"

#include <cmath>
#include <cstdlib>

namespace saver {

// The item must be exactly "1"; an empty or missing item, or other text, hides the control.
SettingsShown ShownSettings(const Items& items)
{
    SettingsShown shown;
    shown.mouse = ItemText(items, item::kShowMouseQuit) == "1";
    shown.keyboard = ItemText(items, item::kShowKeybQuit) == "1";
    shown.scaleMode = ItemText(items, item::kShowScaleMode) == "1";
    shown.multimonitor = ItemText(items, item::kShowMultimonitor) == "1";
    shown.resolution = ItemText(items, item::kShowResolution) == "1";
    return shown;
}

int RoundPixels(double value)
{
    // Follows the current floating-point rounding mode, which is ties to even unless changed. At
    // 120 dpi, 18 pixels are 22.5 and give 22, while 14 are 17.5 and give 18.
    return int(std::nearbyint(value));
}

SettingsLayout LayoutSettings(int w, int h, const SettingsShown& shown, double dpi)
{
    const double p = dpi > 0 ? dpi : 96.0;
    auto r = [p](double pixels) { return RoundPixels(pixels * p / 96.0); };
    SettingsLayout layout;
    // Starts one 24 pixel step above 16, because the other controls step down before they take
    // their place. The first one shown thus lands at 16 at 96 dpi, whichever it is: 16 directly
    // for multimonitor, or -8 + 24 for another.
    int y = shown.multimonitor ? r(16) : r(-8);
    if (shown.multimonitor)
        layout.multimonitorTop = h + y;
    if (shown.resolution) {
        y += r(24);
        layout.resolutionTop = h + y;
        // Resolution and scale mode take a second step after their own, which leaves space below
        // them.
        y += r(24);
    }
    if (shown.scaleMode) {
        y += r(24);
        layout.scaleModeTop = h + y;
        y += r(24);
    }
    if (shown.keyboard) {
        y += r(24);
        layout.keyboardTop = h + y;
    }
    if (shown.mouse) {
        y += r(24);
        layout.mouseTop = h + y;
    }
    // Still the starting value, so no control was shown; the space is then the same as for a
    // single row.
    if (y == r(-8))
        y = r(16);
    if (w < 300)
        w = 300;
    layout.y = y;
    // With a 300 x 200 movie, the mouse row alone and 96 dpi, y is 16, the height 296, the width
    // 306, and Close sits at 204, 232.
    layout.height = y + r(h + 80);
    layout.width = r(w + 6);
    layout.movie = {0, 0, w, h};
    layout.closeLeft = r(w - 96);
    layout.closeTop = y + r(h + 16);
    return layout;
}

void SettingsMovieSize(const Items& items, int& width, int& height)
{
    auto number = [](const std::string& text) {
        // Digits only and five at most, so atoi gets no sign and cannot overflow: "640" gives 640,
        // "-5" and "100000" give 0.
        if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
            return 0;
        return std::atoi(text.c_str());
    };
    width = number(ItemText(items, item::kSettingsWidth));
    height = number(ItemText(items, item::kSettingsHeight));
}

// An empty stored value counts as not set. The default is returned even when it could not be
// written.
std::string SettingsModel::ReadOrStoreDefault(const std::string& name, int defaultItem)
{
    std::string value = m_values.read ? m_values.read(name) : std::string();
    if (value.empty()) {
        value = ItemText(m_items, defaultItem);
        Store(name, value);
    }
    return value;
}

void SettingsModel::Store(const std::string& name, const std::string& value)
{
    // The result is ignored: if the write fails, the dialog goes on showing the new value.
    if (m_values.write)
        m_values.write(name, value);
}

void SettingsModel::ShowResolution(const std::string& value)
{
    // "65536" is the text stored for an unchecked box. Other text checks it, and just "800" picks
    // the second entry; "1024" and unknown values pick the first.
    if (value == "65536") {
        m_resolutionChecked = false;
        m_resolutionEnabled = false;
        m_resolutionEntry = 0;
    } else {
        m_resolutionChecked = true;
        m_resolutionEnabled = true;
        m_resolutionEntry = value == "800" ? 1 : 0;
    }
}

// Controls that are not shown are neither read nor given a default in the store; they keep their
// initial values here.
void SettingsModel::Activate()
{
    if (m_shown.resolution)
        ShowResolution(ReadOrStoreDefault("ResChange", item::kResWidth));
    if (m_shown.multimonitor)
        m_multimonitor = ReadOrStoreDefault("Multimonitors", item::kMultimonitors) == "all";
    if (m_shown.scaleMode) {
        const std::string scale = ReadOrStoreDefault("ScaleMode", item::kScaleMode);
        // Unknown text shows as show all, but the stored text is left as it is.
        m_scale = scale == "exactfit"  ? ScaleMode::kExactFit
                  : scale == "noscale" ? ScaleMode::kNoScale
                                       : ScaleMode::kShowAll;
    }
    if (m_shown.mouse)
        m_mouseQuit = ReadOrStoreDefault("MouseQuit", item::kMouseQuit) == "1";
    if (m_shown.keyboard)
        m_keybQuit = ReadOrStoreDefault("KeybQuit", item::kKeybQuit) == "1";
}

void SettingsModel::ClickMultimonitor()
{
    m_multimonitor = !m_multimonitor;
    Store("Multimonitors", m_multimonitor ? "all" : "primary");
}

void SettingsModel::ClickMouseQuit()
{
    m_mouseQuit = !m_mouseQuit;
    Store("MouseQuit", m_mouseQuit ? "1" : "0");
}

void SettingsModel::ClickKeybQuit()
{
    m_keybQuit = !m_keybQuit;
    Store("KeybQuit", m_keybQuit ? "1" : "0");
}

void SettingsModel::ClickResolution()
{
    // The entry outlives unchecking: with 800 chosen, one click stores "65536" and the next stores
    // "800" again. ShowResolution, in contrast, resets the entry to 0 for "65536".
    m_resolutionChecked = !m_resolutionChecked;
    m_resolutionEnabled = m_resolutionChecked;
    if (m_resolutionChecked)
        Store("ResChange", m_resolutionEntry == 1 ? "800" : "1024");
    else
        Store("ResChange", "65536");
}

void SettingsModel::ChooseResolution(int entry)
{
    if (!m_resolutionEnabled)
        return;
    m_resolutionEntry = entry == 1 ? 1 : 0;
    Store("ResChange", m_resolutionEntry == 1 ? "800" : "1024");
}

void SettingsModel::ChooseScale(ScaleMode mode)
{
    m_scale = mode;
    Store("ScaleMode", ScaleModeName(mode));
}

void SettingsModel::Reply(MoviePlayer& player, const std::string& name, const std::string& stored)
{
    // The movie chooses the variable's name. If it asks with "q" and "1" is stored, it receives
    // "q=1"; a value not set gives "q=".
    player.SetFlashVars(name + "=" + stored);
}

// For the four named settings, an argument that is a valid value is stored, and other text is
// taken as the name of the variable to answer in. "mousequit" with "1" sets the value; with "q" it
// asks for it. Whether the control is shown makes no difference.
bool SettingsModel::HandleCommand(MoviePlayer& player, const std::string& command, const std::string& args)
{
    auto read = [this](const std::string& name) {
        return m_values.read ? m_values.read(name) : std::string();
    };
    if (command == "mousequit" || command == "keybquit") {
        const bool mouse = command == "mousequit";
        const char* name = mouse ? "MouseQuit" : "KeybQuit";
        if (args == "0" || args == "1") {
            Store(name, args);
            (mouse ? m_mouseQuit : m_keybQuit) = args != "0";
        } else {
            Reply(player, args, read(name));
        }
        return true;
    }
    if (command == "multimonitor") {
        if (args == "all" || args == "primary") {
            Store("Multimonitors", args);
            m_multimonitor = args == "all";
        } else {
            Reply(player, args, read("Multimonitors"));
        }
        return true;
    }
    if (command == "scalemode") {
        ScaleMode mode;
        if (ParseScaleMode(args, mode)) {
            Store("ScaleMode", args);
            m_scale = mode;
        } else {
            Reply(player, args, read("ScaleMode"));
        }
        return true;
    }
    if (command == "reschange") {
        if (args == "1024" || args == "800" || args == "65536") {
            Store("ResChange", args);
            // Updates the check box and combo along with the store, so the next redraw agrees with
            // what the movie set.
            ShowResolution(args);
        } else {
            Reply(player, args, read("ResChange"));
        }
        return true;
    }
    if (command == "getsaversetting") {
        // Here the argument is both the setting to read and the variable that receives it.
        Reply(player, args, read(args));
        return true;
    }
    return HandleValueCommand(player, m_values, command, args);
}

std::string CreditLine(const std::string& before, const std::string& after)
{
    std::string line = before.empty() ? "Brimlet" : before + " Brimlet";
    // The test for empty text must come first, as after[0] is looked at next. That one byte
    // decides: "." joins directly, "for you" gets a space.
    if (!after.empty())
        line += (std::string(".,;:!?)").find(after[0]) != std::string::npos ? "" : " ") + after;
    return line;
}

} // namespace saver
