#pragma once

#include "screensaver/ui/movie_player_factory.h"
#include "screensaver/ui/saver_values.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

// The screensaver's windows, one per mode: each runs until the mode ends
// and returns the program's exit code.
namespace saver {

// What the windows need of the system apart from the display, so that tests
// can stand in for it.
struct UiHooks
{
    // Players for the windows' movies.
    MoviePlayerFactory players;
    // A message the user confirms (caption, text).
    std::function<void(const std::string&, const std::string&)> message;
    // A question with Yes and No; true for Yes.
    std::function<bool(const std::string&, const std::string&)> askYesNo;
    // Opens a web address in the desktop's browser.
    std::function<bool(const std::string&)> openUrl;
    // Log lines.
    std::ostream* log = nullptr;
    // A clock in milliseconds.
    std::function<int64_t()> now;
    // The displays to cover, global pixels; empty: the system's.
    struct Display
    {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    std::vector<Display> displays;
    // Pixels per inch of the settings dialog; 0: the display's own.
    double dpi = 0;
    // Stops the run after this many passes of its loop (tests); 0: never.
    int maxPasses = 0;
    // Called on every pass of a window's loop with its number, before the
    // pass takes its events (tests act and look here).
    std::function<void(int)> onPass;
};

// The hooks of the real system: message boxes, the desktop's opener, stderr.
UiHooks SystemHooks(MoviePlayerFactory players);

// What a mode works on.
struct ModeData
{
    Items items;
    std::string store;
    std::string folderName;
    // The movie the mode plays (run, root, preview, settings, detector).
    std::string moviePath;
    // The settings picture's bytes, and whether they are a BMP (else JPEG).
    std::string picture;
    bool pictureIsBmp = true;
    bool hasPicture = false;
    // The window of the embedded modes.
    unsigned long window = 0;
};

// The page that offers a player for download.
std::string PlayerDownloadUrl();

int RunRunForm(const ModeData& data, const UiHooks& hooks);
int RunSettingsDialog(const ModeData& data, const UiHooks& hooks);
int RunPasswordDialog(const ModeData& data, const UiHooks& hooks);
// Plays the preview movie (preview) or the run movie with its commands
// (root) in data.window until that window is unmapped or gone.
int RunEmbedded(const ModeData& data, const UiHooks& hooks, bool root);
int RunFallbackRunForm(const ModeData& data, const UiHooks& hooks);
int RunFallbackSettings(const ModeData& data, const UiHooks& hooks);
// Plays the detector movie and offers the download page when the player it
// reports is older than item 19 asks for.
int RunDetector(const ModeData& data, const UiHooks& hooks);

} // namespace saver
