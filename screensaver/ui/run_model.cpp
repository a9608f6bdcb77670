/*
 * Turns the item block and the stored values into a run's settings, and answers the run's input
 * with either nothing or a quit. Pointer, button, wheel and key input that counts ends in Counted,
 * which quits an unlocked saver and shows the password panel of a locked one. While the panel
 * shows, Key and Text work on the shared m_entry, and an accepted entry on Enter clears the lock.
 * A key's press has to reach Key before its characters reach Text, because m_wakingKey decides
 * whether they are dropped.
 */
#include "screensaver/ui/run_model.h"

#include "host/window/event.h"
#include "host/window/keys.h"

#include <algorithm>
#include <cstdlib>

namespace saver {

namespace {

// Takes digits after an optional minus, at most 11 characters in all. Empty text fails, and so
// does a lone "-", because start stays 0 and the minus is then no digit.
bool IsNumber(const std::string& text)
{
    std::size_t start = text.size() > 1 && text[0] == '-' ? 1 : 0;
    return text.size() > start && text.size() < 12 &&
           text.find_first_not_of("0123456789", start) == std::string::npos;
}

} // namespace

RunSettings LoadRunSettings(const Items& items, const SaverValues& values)
{
    const int charset = CharsetNumber(items);
    RunSettings settings;
    settings.title = CaptionToUtf8(ItemText(items, item::kTitle), charset);
    ParseScaleMode(ItemText(items, item::kScaleMode), settings.scaleMode);
    // Looping needs an exact "1", while the quit switches below stay on for anything but "0", so
    // an empty item leaves them on.
    settings.loopMovie = ItemText(items, item::kLoopMovie) == "1";
    settings.mouseQuit = ItemText(items, item::kMouseQuit) != "0";
    settings.keybQuit = ItemText(items, item::kKeybQuit) != "0";
    settings.escapeQuits = ItemText(items, item::kEscapeQuits) != "0";
    settings.allMonitors = ItemText(items, item::kMultimonitors) == "all";
    const std::string& width = ItemText(items, item::kResWidth);
    const std::string& height = ItemText(items, item::kResHeight);
    if (IsNumber(width) && IsNumber(height) && width != "65536") {
        settings.resWidth = std::atoi(width.c_str());
        settings.resHeight = std::atoi(height.c_str());
        // The two only make sense as a pair: "1024" with "0" gives 0 by 0, no mode change.
        if (settings.resWidth <= 0 || settings.resHeight <= 0)
            settings.resWidth = settings.resHeight = 0;
    }
    const std::string& transparent = ItemText(items, item::kTransparentColor);
    settings.transparentColor = IsNumber(transparent) ? std::atol(transparent.c_str()) : -1;
    settings.passwordPrompt = CaptionToUtf8(ItemText(items, item::kPasswordPrompt), charset);
    settings.enterCaption = CaptionToUtf8(ItemText(items, item::kSaveCaption), charset);
    settings.escapeCaption = CaptionToUtf8(ItemText(items, item::kCancelCaption), charset);

    if (!values.read)
        return settings;
    const std::string mouse = values.read("MouseQuit");
    if (mouse == "0" || mouse == "1")
        settings.mouseQuit = mouse == "1";
    const std::string keyboard = values.read("KeybQuit");
    if (keyboard == "0" || keyboard == "1")
        settings.keybQuit = keyboard == "1";
    ParseScaleMode(values.read("ScaleMode"), settings.scaleMode);
    // Only the width is stored, so the height is filled in here. "65536" cancels the block's own
    // size; an unlisted value such as "640" keeps it.
    const std::string resolution = values.read("ResChange");
    if (resolution == "1024") {
        settings.resWidth = 1024;
        settings.resHeight = 768;
    } else if (resolution == "800") {
        settings.resWidth = 800;
        settings.resHeight = 600;
    } else if (resolution == "65536") {
        settings.resWidth = settings.resHeight = 0;
    }
    const std::string monitors = values.read("Multimonitors");
    if (!monitors.empty())
        settings.allMonitors = monitors == "all";
    return settings;
}

MovieRect RunInput::PanelRect(int width, int height) const
{
    width = std::max(width, kPasswordPanelWidth);
    height = std::max(height, kPasswordPanelHeight);
    return {m_config.displayX + (m_config.displayWidth - width) / 2,
            m_config.displayY + (m_config.displayHeight - height) / 2, width, height};
}

void RunInput::ShowPanel()
{
    m_panelVisible = true;
    m_entry.clear();
    m_entryRed = false;
}

// Callers must not get here while the panel shows, since ShowPanel would wipe a half-typed entry.
RunInput::Result RunInput::Counted()
{
    if (!m_config.locked)
        return Result::kQuit;
    ShowPanel();
    return Result::kNone;
}

RunInput::Result RunInput::Motion(int x, int y)
{
    if (!m_config.mouseQuit || m_panelVisible)
        return Result::kNone;
    // Distance is measured from the start, not the last event, so slow drift adds up; 5 pixels on
    // an axis are ignored and 6 count.
    if (std::abs(x - m_startX) > 5 || std::abs(y - m_startY) > 5)
        return Counted();
    return Result::kNone;
}

RunInput::Result RunInput::ButtonDown(int button)
{
    if (!m_config.mouseQuit || m_panelVisible)
        return Result::kNone;
    if (button == host::window::kButtonLeft || button == host::window::kButtonRight ||
        button == host::window::kButtonMiddle)
        return Counted();
    return Result::kNone;
}

RunInput::Result RunInput::Wheel()
{
    if (!m_config.mouseQuit || m_panelVisible)
        return Result::kNone;
    return Counted();
}

RunInput::Result RunInput::Key(int key, bool down)
{
    namespace vk = host::window::VirtualKey;
    // Runs before the returns below so that releasing Escape also ends its time as the waking key.
    if (down || key == m_wakingKey)
        m_wakingKey = 0;
    // The press that hides the panel is followed by this release, which could otherwise count and
    // show the panel again.
    if (key == vk::kEscape && !down)
        return Result::kNone;
    if (!m_config.keybQuit && !m_panelVisible && (key != vk::kEscape || !m_config.escapeQuits))
        return Result::kNone;
    if (m_panelVisible) {
        // The entry reacts to presses; releases of the keys typed into it
        // are not new input.
        if (!down)
            return Result::kNone;
        if (key == vk::kEnter) {
            // Without a check function no entry is accepted.
            if (m_config.check && m_config.check(UpperCase(m_entry))) {
                m_config.locked = false;
                m_panelVisible = false;
                m_entry.clear();
                return Result::kQuit;
            }
            m_entryRed = true;
            m_entry.clear();
            return Result::kNone;
        }
        if (key == vk::kEscape) {
            if (!m_entry.empty())
                m_entry.clear();
            else
                m_panelVisible = false;
            return Result::kNone;
        }
        if (key == vk::kBackspace && !m_entry.empty()) {
            m_entry = WithoutLastCharacter(m_entry);
            m_entryRed = false;
        }
        return Result::kNone;
    }
    const Result result = Counted();
    if (m_panelVisible && down)
        m_wakingKey = key;
    return result;
}

void RunInput::Text(const std::string& utf8)
{
    if (!m_panelVisible || m_wakingKey != 0)
        return;
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t next = i + 1;
        // Continuation bytes are taken with their lead byte, so the limit does not cut a character
        // in two.
        while (next < utf8.size() && (static_cast<unsigned char>(utf8[next]) & 0xC0) == 0x80)
            ++next;
        if (CharacterCount(m_entry) >= kMaxPasswordLength)
            break;
        m_entry += utf8.substr(i, next - i);
        i = next;
    }
    // Typing turns a red entry white again.
    m_entryRed = false;
}

RunInput::Result RunInput::PeerQuit()
{
    if (!m_config.locked)
        return Result::kQuit;
    // Counted is not used here because a repeated request would then empty the entry being typed.
    if (!m_panelVisible)
        ShowPanel();
    return Result::kNone;
}

} // namespace saver
