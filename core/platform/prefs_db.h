#pragma once

#include "core/platform/prefs_cipher.h"
#include "core/platform/str.h"
#include "host/store/store.h"

#include <map>
#include <vector>

namespace QL50 {

// Per-installation and per-player preferences in "user:prefsdb.dat": text
// values under text keys, enciphered so that the file cannot be edited by
// hand. Each installation has its globals and its numbered users (player
// profiles). Changes reach the file only at a commit. Main thread only.
class TPrefsDB
{
public:
    // User selectors besides the user numbers 0, 1, ...
    static constexpr int kGlobals = -1;
    static constexpr int kCurrentUser = -2; // the globals when there is none

    explicit TPrefsDB(bool writable);
    // The file, as the file layer names it.
    static const char* FileName();
    ~TPrefsDB(); // commits when writable

    TPrefsDB(const TPrefsDB&) = delete;
    TPrefsDB& operator=(const TPrefsDB&) = delete;

    str GetValue(const str& key, const str& defaultValue = str(), int user = kCurrentUser);
    int GetInt(const str& key, int defaultValue = 0, int user = kCurrentUser);
    // Writing for user n adds empty users up to n. False, with the reason in
    // GetLastError, when the value could not be stored (or, with `commit`,
    // not written to the file).
    bool SetValue(const str& key, const str& value, int user = kCurrentUser, bool commit = false);
    bool SetInt(const str& key, int value, int user = kCurrentUser, bool commit = false);

    // -1 when there is none.
    int GetCurrentUser();
    void SetCurrentUser(int user);
    int GetUserCount();
    // Removes the user, so the later users move down by one, and commits.
    void DeleteUser(int user);
    // Takes back the last user, which was added since the last commit and
    // could not be written: it is forgotten whether or not the store can
    // still change, and nothing is committed.
    void DiscardNewUser(int user);
    // False, with a log line and the reason in GetLastError, when the file
    // could not be written; the changes then stay pending.
    bool Commit();
    // Why the last write that failed did so, in the system's words.
    str GetLastError() const;

    // How the start found the file: the last good copy ("prefsdb.dat.good",
    // beside it) replaces a damaged or empty database; without one the
    // store starts empty.
    host::store::Store::Found HowFound() const { return m_store.HowFound(); }
    // Another process held the file past the wait, at the open or at any
    // later read or write: from then on it has no users and no current user,
    // its values are the defaults, nothing is written and nothing waits.
    bool IsInUse() const { return m_inUse; }

private:
    static constexpr int kUnread = -2;

    void OpenInstallation();
    // After each use of the store: true once the store met another
    // process's hold, which it then notes and closes the file over.
    bool NoteIfHeld();
    str ChooseInstallationKey();
    // The view holding the selector's values, or 0 when there is none; with
    // `create`, missing users up to the one asked for are added.
    host::store::ViewId ViewOf(int user, bool create, int& resolved);
    host::store::Bytes Seal(const str& text);
    str Unseal(const host::store::Bytes& sealed);

    PrefsCipher m_cipher;
    bool m_writable;
    host::store::Store m_store;
    host::store::ViewId m_globals = 0;
    host::store::ViewId m_users = 0;
    std::vector<host::store::ViewId> m_userViews; // the users' views, in their order
    int m_currentUser = kUnread;
    bool m_inUse = false;
    std::map<str, str> m_cache; // the current user's values already read
};

} // namespace QL50
