#pragma once

#include "screensaver/ui/movie_player.h"
#include "screensaver/ui/saver_values.h"

#include <functional>
#include <string>

// What the full-screen run form decides, apart from its windows: its
// settings, and how it answers the mouse, the keyboard and a request to
// make way for another copy.
namespace saver {

struct RunSettings
{
    std::string title;
    ScaleMode scaleMode = ScaleMode::kShowAll;
    bool loopMovie = false;
    bool mouseQuit = true;
    bool keybQuit = true;
    bool escapeQuits = true;
    bool allMonitors = false;
    // The display mode to switch to; 0 for none.
    int resWidth = 0;
    int resHeight = 0;
    // A colour to make transparent; negative for none.
    long transparentColor = -1;
    std::string passwordPrompt;
    std::string enterCaption;
    std::string escapeCaption;
};

// The block's defaults, replaced by the stored "MouseQuit" and "KeybQuit"
// ("0" or "1"), "ScaleMode" ("showall", "exactfit", "noscale"), "ResChange"
// ("1024", "800", "65536") and any non-empty "Multimonitors"; stored values
// outside those sets are ignored. Captions come out in UTF-8.
RunSettings LoadRunSettings(const Items& items, const SaverValues& values);

// Whether the display changes to the stored mode: only to a smaller one,
// in both directions.
inline bool ShouldChangeMode(int resWidth, int resHeight, int displayWidth, int displayHeight)
{
    return resWidth > 0 && resHeight > 0 && resWidth < displayWidth && resHeight < displayHeight;
}

// The password panel of the run form, at its smallest: it grows to hold its
// prompt.
constexpr int kPasswordPanelWidth = 177;
constexpr int kPasswordPanelHeight = 113;
// The longest password that is taken.
constexpr std::size_t kMaxPasswordLength = 128;

// How the run form answers input. Pointer positions are global desktop
// pixels; the panel is centred on the primary display.
class RunInput
{
public:
    struct Config
    {
        bool mouseQuit = true;
        bool keybQuit = true;
        bool escapeQuits = true;
        // Whether a password locks the screensaver, and how an entry (in
        // upper case) is checked.
        bool locked = false;
        std::function<bool(const std::string& upperCaseEntry)> check;
        // The primary display, global pixels.
        int displayX = 0;
        int displayY = 0;
        int displayWidth = 0;
        int displayHeight = 0;
    };

    enum class Result
    {
        kNone,
        kQuit,
    };

    explicit RunInput(Config config) : m_config(std::move(config)) {}

    // The pointer's position when the screensaver started.
    void Start(int pointerX, int pointerY)
    {
        m_startX = pointerX;
        m_startY = pointerY;
    }

    Result Motion(int x, int y);
    Result ButtonDown(int button);
    Result Wheel();
    // Every key transition, presses and releases.
    Result Key(int virtualKey, bool down);
    // Characters typed, UTF-8; they go to the panel's entry when it shows.
    void Text(const std::string& utf8);
    // Another copy asks this one to make way: a locked screensaver asks for
    // its password instead of ending.
    Result PeerQuit();

    void SetMouseQuit(bool on) { m_config.mouseQuit = on; }
    void SetKeybQuit(bool on) { m_config.keybQuit = on; }
    bool MouseQuit() const { return m_config.mouseQuit; }
    bool KeybQuit() const { return m_config.keybQuit; }

    bool PanelVisible() const { return m_panelVisible; }
    // A panel of that size (at least the smallest) centred on the primary
    // display, in global pixels.
    MovieRect PanelRect(int width = kPasswordPanelWidth, int height = kPasswordPanelHeight) const;
    const std::string& Entry() const { return m_entry; }
    bool EntryRed() const { return m_entryRed; }

private:
    Result Counted();
    void ShowPanel();

    Config m_config;
    // The key that showed the panel while it is held: what it types is no
    // part of the password.
    int m_wakingKey = 0;
    int m_startX = 0;
    int m_startY = 0;
    bool m_panelVisible = false;
    std::string m_entry;
    bool m_entryRed = false;
};

} // namespace saver
