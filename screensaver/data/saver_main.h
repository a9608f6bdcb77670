#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "screensaver/data/saver_cache.h"

// The screensaver program's start: which mode its command line asks for,
// and the windowless work of each mode.
namespace saver {

enum class Switch
{
    kNone,            // no arguments at all
    kUnknown,         // a first argument that matches nothing
    kHelp,            // "--help"
    kLegacyWinOcx,    // "-legacywinocx": the page about updating the player
    kSetAsDefault,    // "-setasdefault"
    kOpenProperties,  // "-openproperties"
    kDetector2,       // "-is_detector2"
    kCompile,         // "-compile": nothing to do
    kCreateTemplate,  // "-is_createtemplate": the build mode
    kDeleteTempFiles, // "-deletetempfiles"
    kDetector,        // "-is_detector"
    kPreview,         // "/p", "p...", "--preview <id>", "-window-id <id>", "--window-id <id>"
    kPassword,        // "/a", "a...", "--password"
    kSettings,        // "/c", "c...", "", "--settings"
    kRun,             // "/s", "s...", "--run", "-root", "--root"
};

struct Arguments
{
    Switch which = Switch::kNone;
    // The second argument as given: the window of "/p", "--preview" and
    // "-window-id".
    std::string second;
    // "-root", "--root": the run movie in the desktop locker's window.
    bool root = false;
};

// The first argument is compared in lower case and matches a switch that it
// begins with; the switches are tried in the order of the enumeration.
Arguments ClassifyArguments(const std::vector<std::string>& arguments);

// The run-mode movie: the entry name and the extension it is extracted with.
struct MovieChoice
{
    std::string entry;
    std::string extension;
};

// With "ResChange" "65536" (no display-mode change), a wide screen (8:5,
// 16:9, 128:75, 683:384) plays "AltSWF1" and a 5:4 screen "AltSWF2" when the
// block has them; everything else plays "MainSWF".
MovieChoice ChooseRunMovie(const std::function<bool(const std::string&)>& hasEntry,
                           const std::string& resChange, int screenWidth, int screenHeight);

// A mode that shows a window, with what it needs from the block.
struct WindowRequest
{
    Switch which = Switch::kNone; // kRun, kSettings, kPassword, kPreview, kDetector
    bool root = false;
    // Whether a usable movie player is there; without one the run and
    // settings modes show their fallback windows.
    bool playerPresent = false;
    // The store's "PlayerOverride" as that was decided on: "present" (the
    // null player, which never starts a movie host), "absent", or "".
    std::string playerOverride;
    // The window of the embedded modes (preview, "-root"); 0 for the root
    // window or none.
    unsigned long window = 0;
    const SaverBlock* block = nullptr;
    std::string store;
    std::string folderName;
    // The extracted movie the mode plays.
    std::string moviePath;
    // The settings picture, when the block has one.
    bool hasPicture = false;
    bool pictureIsBmp = true;
    std::string picture;
};

// What the program needs of the system, so that tests can stand in for it.
struct SaverHost
{
    std::string programPath;
    Environment environment;
    std::ostream* out = nullptr;
    std::ostream* err = nullptr;
    // Opens a web address in the desktop's browser, without a shell.
    std::function<bool(const std::string&)> openUrl;
    // Starts a program (a full path) with no arguments, without a shell and
    // without waiting for it.
    std::function<bool(const std::string&)> startProgram;
    // The screen's size in pixels; 0 by 0 when unknown.
    std::function<void(int&, int&)> screenSize;
    // Whether a movie player exists on this system.
    std::function<bool()> playerAvailable;
    // Shows the mode's window and returns the exit code; without it the
    // window modes end once their files are in place.
    std::function<int(const WindowRequest&)> showWindow;
    // Asks a question with Yes and No (caption, text); without it the
    // question is printed and counts as No.
    std::function<bool(const std::string&, const std::string&)> askYesNo;
};

// The entry for XScreenSaver's "programs" list: the screensaver's title as
// the display name in double quotes (left out when empty), then the command
// as a shell reads it, the path quoted where it has to be, in a form that
// XScreenSaver's settings file and xscreensaver-settings keep as it is.
// Empty when the path cannot be written so (a backslash, a control
// character).
std::string XScreenSaverProgramLine(const std::string& title, const std::string& programPath);

// The page that offers a movie player for download.
std::string PlayerPageUrl();

// Whether a start asks the copies already running to make way for it: every
// start but one that only tells how the program is used (no arguments,
// --help, a first argument it does not know, a preview without its window),
// which touches no running copy, and a "-root" copy in a window another
// program handed over (XScreenSaver's, or its settings' preview's). That
// program starts and ends its copies itself, one in each of its windows at
// once: a copy that ended another would only have it started again, which
// ends this one in turn.
bool AsksRunningCopiesToMakeWay(const std::vector<std::string>& arguments, const Environment& environment);
// A window id as the desktop hands it over: decimal, or hexadecimal after
// "0x"; false for anything else or 0.
bool ParseWindowArgument(const std::string& text, unsigned long& id);

// The system's own: this process's path, environment and streams.
SaverHost ProcessHost(std::ostream& out, std::ostream& err);

// The first executable file of that name in the folders of a PATH text; "".
std::string FindOnPath(const std::string& name, const std::string& path);

// The store's "savers"/"PlayerOverride".
std::string ReadPlayerOverride(const SaverHost& host);
// Whether a usable movie player is there: the override ("present",
// "absent") decides, else the system (which starts a movie host to see).
bool DetectPlayer(const SaverHost& host, const std::string& playerOverride);
bool DetectPlayer(const SaverHost& host);

// The whole start; returns the exit code.
int ScreensaverMain(const std::vector<std::string>& arguments, const SaverHost& host);

} // namespace saver
