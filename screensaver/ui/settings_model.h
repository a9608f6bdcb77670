#pragma once

#include "screensaver/ui/movie_player.h"
#include "screensaver/ui/saver_values.h"

#include <string>

// The settings dialog apart from its window: where its controls go, what
// they show, and what the user's clicks and the settings movie's commands
// store.
namespace saver {

// Which of the five standard settings the dialog offers (items 32 to 36).
struct SettingsShown
{
    bool multimonitor = false;
    bool resolution = false;
    bool scaleMode = false;
    bool keyboard = false;
    bool mouse = false;
};
SettingsShown ShownSettings(const Items& items);

// Positions in the dialog's pixels. Tops are -1 for a control not shown.
struct SettingsLayout
{
    int width = 0;
    int height = 0;
    // The movie or the picture, at (0, 0), unscaled.
    MovieRect movie;
    int multimonitorTop = -1;
    int resolutionTop = -1;
    int scaleModeTop = -1;
    int keyboardTop = -1;
    int mouseTop = -1;
    int closeLeft = 0;
    int closeTop = 0;
    // The offset below the movie that the controls took.
    int y = 0;
};

// Rounds to the nearest whole number, ties to even.
int RoundPixels(double value);

// The layout for a movie of w x h pixels (w below 300 counts as 300) at P
// pixels per inch (96 when the display does not say).
SettingsLayout LayoutSettings(int movieWidth, int movieHeight, const SettingsShown& shown, double dpi);

// The movie's size from items 28 (width) and 27 (height); sizes that are no
// number count as 0.
void SettingsMovieSize(const Items& items, int& width, int& height);

// The dialog's credit line: item 16, the tool's name, item 17, a space
// between them but before punctuation ("Made with Brimlet.").
std::string CreditLine(const std::string& before, const std::string& after);

class SettingsModel
{
public:
    SettingsModel(const Items& items, const SaverValues& values) : m_items(items), m_values(values)
    {
        m_shown = ShownSettings(items);
    }

    // Reads the stored values of the shown controls; a value not stored yet
    // is stored from its default first.
    void Activate();

    const SettingsShown& Shown() const { return m_shown; }
    bool Multimonitor() const { return m_multimonitor; }
    bool MouseQuit() const { return m_mouseQuit; }
    bool KeybQuit() const { return m_keybQuit; }
    bool ResolutionChecked() const { return m_resolutionChecked; }
    bool ResolutionEnabled() const { return m_resolutionEnabled; }
    // 0: "1024×768", 1: "800×600".
    int ResolutionEntry() const { return m_resolutionEntry; }
    ScaleMode Scale() const { return m_scale; }

    // The user's clicks; each stores its value at once.
    void ClickMultimonitor();
    void ClickMouseQuit();
    void ClickKeybQuit();
    void ClickResolution();
    void ChooseResolution(int entry);
    void ChooseScale(ScaleMode mode);

    // A command of the settings movie; replies go through the player. False
    // for a command it does not know.
    bool HandleCommand(MoviePlayer& player, const std::string& command, const std::string& args);

private:
    std::string ReadOrStoreDefault(const std::string& name, int defaultItem);
    void Store(const std::string& name, const std::string& value);
    void ShowResolution(const std::string& value);
    void Reply(MoviePlayer& player, const std::string& name, const std::string& stored);

    Items m_items;
    SaverValues m_values;
    SettingsShown m_shown;
    bool m_multimonitor = false;
    bool m_mouseQuit = false;
    bool m_keybQuit = false;
    bool m_resolutionChecked = false;
    bool m_resolutionEnabled = false;
    int m_resolutionEntry = 0;
    ScaleMode m_scale = ScaleMode::kShowAll;
};

} // namespace saver
