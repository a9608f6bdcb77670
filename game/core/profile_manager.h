#pragma once

#include "game/core/events.h"

#include "core/platform/str.h"

#include <memory>
#include <utility>
#include <vector>

namespace QL50 {
class TPrefsDB;
}

namespace zandor_interactive {

// The player profiles: user records of the preferences database, each with
// a display name and an identificator that names the profile's save files.
// The manager owns the database, creates, switches and deletes profiles and
// announces every switch; the first switch also opens the game's window in
// the stored screen mode.
//
// Database keys: per profile "name" (lower case, "Edith" when absent) and
// "useridentificator" ("default" when absent); install-wide "fullscreen"
// (the setting "defaultfullscreen" when absent, else 1), and "windowwidth"
// and "windowheight", the client size the player last gave the window.
class ProfileManager
{
public:
    // Registers "CreateAndSwitchToNewUser", opens the database and switches
    // to its current profile. A stored current profile that does not exist
    // gives no profile and a warning.
    ProfileManager();
    ~ProfileManager();
    ProfileManager(const ProfileManager&) = delete;
    ProfileManager& operator=(const ProfileManager&) = delete;

    Event BeforeUserSwitch; // the stores save under the old profile
    Event AfterUserSwitch;  // the stores reload for the new one
    Event UserCreated;      // after a new profile was made current

    // -1 means no profile; a profile that does not exist is fatal.
    void SwitchToUser(int user);
    // 0 created and current, 1 empty name, 2 a profile of that name (in any
    // letter case) exists, 3 a name the new-player dialog could not give
    // (see IsAcceptableProfileName), 4 the profile could not be stored (the
    // reason in GetLastSaveError; nothing changed, the other profiles stay).
    int CreateAndSwitchToNewUser(const QL50::str& name);
    // Why the last profile that could not be stored was not, in the
    // system's words; empty when none failed.
    const QL50::str& GetLastSaveError() const { return m_lastSaveError; }

    // What the title screen tells the player once about the player list as
    // this start found it: the string-table label of "restored from its good
    // copy", of "lost, started empty" or of "gone, while saves of its
    // players remain"; empty when the list was sound. The first call takes
    // it. Another program's hold on the list, met at the start or later, is
    // told once too, at the next call after it was met.
    QL50::str TakeStartNotice();
    // Removes the profile's record and its save files, and switches to the
    // one before it, or to the last one when it was the first. The high-score
    // table forgets the profile's entries.
    void DeleteUser(int user);

    // While another program holds the list (past the wait, met at any read
    // or write of it), the player in play since the start, if any, is its
    // only one: number 0, with the name and files it had. The list itself is
    // neither read nor changed any more, so no player is made, switched to
    // or deleted.
    QL50::str GetProfileName(int user);
    QL50::str GetUserIdentificator(int user);
    // Every profile's name, in their order.
    std::vector<QL50::str> GetProfileNames();
    bool ProfileNameExists(const QL50::str& name);
    // Whether the stores may write their files: not while the list is held
    // and no player is in play, whose files they would be.
    bool MayStoresSave();

    // Switches the screen when it shows the other mode, then stores the
    // install-wide "fullscreen" as the screen shows it (the request itself
    // before the window exists).
    void SetFullScreen(bool on);
    // The stored "fullscreen"; without one, the setting "defaultfullscreen"
    // when given, else full screen.
    bool IsFullScreenPreferred();
    // Keeps the windowed window's client size for the next start (written
    // with the database's next commit, at the latest when the game ends).
    void SetWindowSize(int width, int height);

    int GetCurrentUser();
    int GetUserCount();
    QL50::TPrefsDB& GetPrefsDB() { return *m_prefs; }

private:
    // The player switched to, read whole at the switch: the saves name it
    // without asking the list again, so a hold that begins after the start
    // keeps it.
    struct PlayerInPlay
    {
        bool known = false;
        QL50::str name;
        QL50::str identificator;
    };

    void ReadPlayerInPlay(int user);
    // The next identificator no profile and no save file uses yet, from the
    // clock's seconds on.
    QL50::str MakeIdentificator();
    // The name records of save files that no profile of the list takes up
    // (the list was lost): (name, identificator).
    std::vector<std::pair<QL50::str, QL50::str>> UntakenNameRecords();
    // The identificator of untaken saves made under the name, or "".
    QL50::str UntakenSavesOf(const QL50::str& lowerName);
    // Their names, joined for the player; "" when there are none.
    QL50::str NamesOfUntakenSaves();
    // Writes a window size kept since the last commit.
    void StoreWindowSize();
    bool IsScreenModeApplied() const;
    // Gives a windowed window the kept size, when there is one.
    void ApplyWindowSize();
    // "GetProfileSaveError" for the new-player dialog: the localized message
    // that names the folder the player could not be saved in, or "".
    QL50::str LastSaveErrorForScripts();
    void SetScreenModeApplied();

    std::unique_ptr<QL50::TPrefsDB> m_prefs;
    // Used when there is no session to keep the flag.
    bool m_screenModeApplied = false;
    QL50::str m_lastSaveError;
    QL50::str m_startNotice;
    bool m_inUseTold = false;
    PlayerInPlay m_inPlay;
    // A window size not yet written (see SetWindowSize).
    int m_windowWidth = 0;
    int m_windowHeight = 0;
};

// The most characters a profile name has: as many as the new-player
// dialog's field takes.
constexpr int kLongestProfileName = 16;

// Whether the name is one a player could type into the new-player dialog:
// well-formed UTF-8 (no overlong forms, surrogates or bytes beyond the
// code space), no control characters, at most kLongestProfileName
// characters. Empty names are answered apart.
bool IsAcceptableProfileName(const QL50::str& name);

// The profile manager while the session has one, else null.
ProfileManager* GetProfileManager();
void CreateProfileManager();
void DestroyProfileManager();

} // namespace zandor_interactive
