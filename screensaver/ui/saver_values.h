#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

// What the windows read of a screensaver: its 42 settings items, and the
// values kept for it in the per-user store.
namespace saver {

// Items 1 to 42 at their numbers; index 0 is unused.
using Items = std::vector<std::string>;
// The item, or "" when there is no such item.
const std::string& ItemText(const Items& items, int number);

// Settings items by number, as the windows use them.
namespace item {
constexpr int kSettingsCaption = 1;
constexpr int kCloseCaption = 2;
constexpr int kPasswordCaption = 3;
constexpr int kSaveCaption = 4;
constexpr int kCancelCaption = 5;
constexpr int kEnableProtectCaption = 6;
constexpr int kPasswordPrompt = 7;
constexpr int kScaleMode = 8;
constexpr int kLoopMovie = 9;
constexpr int kOldPasswordCaption = 10;
constexpr int kNewPasswordCaption = 11;
constexpr int kConfirmPasswordCaption = 12;
constexpr int kMismatchMessage = 14;
constexpr int kTitle = 15;
constexpr int kCreditBefore = 16;
constexpr int kCreditAfter = 17;
constexpr int kDetectorMessage = 18;
constexpr int kRequiredVersion = 19;
constexpr int kMouseQuit = 20;
constexpr int kKeybQuit = 21;
constexpr int kEscapeQuits = 22;
constexpr int kResWidth = 23;
constexpr int kResHeight = 24;
constexpr int kTransparentColor = 25;
constexpr int kNoPlayerMessage = 26;
constexpr int kSettingsHeight = 27;
constexpr int kSettingsWidth = 28;
constexpr int kMultimonitors = 29;
constexpr int kMultimonitorCaption = 30;
constexpr int kShowMouseQuit = 32;
constexpr int kShowKeybQuit = 33;
constexpr int kShowScaleMode = 34;
constexpr int kShowMultimonitor = 35;
constexpr int kShowResolution = 36;
constexpr int kMouseQuitCaption = 37;
constexpr int kKeybQuitCaption = 38;
constexpr int kResolutionCaption = 39;
constexpr int kCharset = 40;
constexpr int kScaleCaption = 41;
constexpr int kPictureType = 42;
} // namespace item

// One screensaver's values in the store: its settings (read and written by
// the dialogs and the run form) and the values its movies keep. Reads give
// "" for "not set"; writes report whether they were stored.
struct SaverValues
{
    std::function<std::string(const std::string& name)> read;
    std::function<bool(const std::string& name, const std::string& value)> write;
    std::function<std::string(const std::string& name)> readVar;
    std::function<bool(const std::string& name, const std::string& value)> writeVar;
    // The names of the values the movies keep.
    std::function<std::vector<std::string>()> varNames;
};

// The values of the screensaver with that folder name in the store file.
SaverValues StoreValues(const std::string& store, const std::string& folderName);

// Values kept in memory, for tests.
struct MemoryValues
{
    std::map<std::string, std::string> settings;
    std::map<std::string, std::string> vars;
    bool failWrites = false;
    // Every write, in order, as "name=value" (variables as "var:name=value").
    std::vector<std::string> writes;

    SaverValues Values();
};

// Item bytes are in the Windows code page of the character set number of
// item 40 (0 and unknown numbers: Western, 1252; 238 Central European, 1250;
// 204 Cyrillic, 1251; and the other code pages of that numbering); returns
// UTF-8. Bytes the code page does not define become U+FFFD.
std::string CaptionToUtf8(const std::string& bytes, int charset);
// The code page's name for iconv ("CP1252", ...).
const char* CharsetCodePage(int charset);
// Item 40 as a number; 0 when it is none.
int CharsetNumber(const Items& items);

// Upper case of UTF-8 text, letter by letter in the C library's Unicode
// tables; what passwords are compared in.
std::string UpperCase(const std::string& utf8);
// The number of characters (code points) of UTF-8 text.
std::size_t CharacterCount(const std::string& utf8);
// The text without its last character.
std::string WithoutLastCharacter(const std::string& utf8);

} // namespace saver
