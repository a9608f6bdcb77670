/*
 * Keeps text preferences in a store file, with one branch for each installation, the values
 * enciphered and their keys plain. Opening chooses the installation key and makes that
 * installation's globals and users views; reads and writes then turn a user selector into one of
 * these views through ViewOf. The first hold by another process that is met closes the store and
 * empties the lists for the rest of the object's life. The current user's number and values are
 * cached, so code that changes either has to refresh or clear the cache.
 */
#include "core/platform/prefs_db.h"

#include "core/platform/file_index.h"
#include "core/platform/log.h"
#include "core/platform/settings.h"
#include "core/platform/whole_file.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace QL50 {

namespace {

using host::store::Bytes;
using host::store::ViewId;

constexpr char kFileName[] = "user:prefsdb.dat";
// The copy of the database as the last commit left it, beside it.
constexpr char kGoodCopySuffix[] = ".good";
constexpr char kCurrentUserKey[] = "curuser";
constexpr char kLastKey[] = "lastkey";

std::string StdString(const str& text)
{
    return std::string(text.c_str(), size_t(text.ByteLength()));
}

// The text of bytes that carry their own terminating NUL.
str TextUpToNul(const unsigned char* bytes, size_t size)
{
    const auto* text = reinterpret_cast<const char*>(bytes);
    return str(text, unsigned(strnlen(text, size)));
}

// The store works on the file itself, so it needs the file's own path.
std::string StorePath()
{
    const TFileLocation location = ResolvePath(kFileName, false);
    return location.kind == TFileLocation::kDisk ? location.path : std::string();
}

} // namespace

TPrefsDB::TPrefsDB(bool writable) : m_cipher(GetSetting(SettingKey::kEncryptionKey)), m_writable(writable)
{
    if (GetSetting(SettingKey::kEncryptionKey).IsEmpty())
        LogLine("ERROR: No encryption key set before TPrefsDB construction!");
    const std::string path = StorePath();
    // A list deleted from the disk comes back from its good copy too; the
    // log must not call it empty.
    std::error_code error;
    // Asked before Open, because Open may put a file there, and the difference between missing and
    // empty would be lost.
    const bool wasOnDisk = !path.empty() && std::filesystem::exists(path, error);
    if (path.empty() || !m_store.Open(path, path + kGoodCopySuffix)) {
        if (!NoteIfHeld())
            LogLine(StrPrintf("Preferences database %s cannot be opened (%s); preferences will not be kept.",
                              kFileName, path.empty() ? "not a file on disk" : m_store.LastError().c_str()));
        return;
    }
    const std::string aside = m_store.MovedAsidePath();
    const std::string what = !aside.empty() ? "was not readable: it was kept as " + aside + " and"
                             : wasOnDisk    ? std::string("was empty, and")
                                            : std::string("was missing, and");
    switch (m_store.HowFound()) {
    case host::store::Store::Found::kUsable:
    case host::store::Store::Found::kInUse:
        break;
    case host::store::Store::Found::kRestored:
        LogLine(StrPrintf("Preferences database %s %s the last good copy %s%s was put in its place.",
                          kFileName, what.c_str(), kFileName, kGoodCopySuffix));
        break;
    case host::store::Store::Found::kStartedEmpty:
        LogLine(
            StrPrintf("Preferences database %s %s there is no good copy to put in its place: a new one was "
                      "started.",
                      kFileName, what.c_str()));
        break;
    }
    OpenInstallation();
    NoteIfHeld();
}

// Once the hold is noted this returns true at once, so the log line appears only once. The first
// time, it also resets the views, the current user and the cache, so that later calls find nothing
// left to use.
bool TPrefsDB::NoteIfHeld()
{
    if (m_inUse || !m_store.WasHeld())
        return m_inUse;
    // A list read only in part would show players missing or made up, and
    // writing to it would make the next start believe it: whenever the hold
    // is met, the file is not used again this run, so it is waited for once.
    LogLine(StrPrintf("Preferences database %s is held by another process (%s): its players cannot be read "
                      "now, and preferences will not be kept.",
                      kFileName, m_store.LastError().c_str()));
    m_inUse = true;
    m_store.Close();
    // View 0 means no view: ViewOf then gives 0 for every selector, and GetValue and SetValue skip
    // the store.
    m_globals = m_users = 0;
    m_userViews.clear();
    m_currentUser = -1;
    m_cache.clear();
    return true;
}

TPrefsDB::~TPrefsDB()
{
    Commit();
}

void TPrefsDB::OpenInstallation()
{
    // The key is chosen before "lastkey" is written below, since an empty install.txt makes the
    // choice read the previous one.
    const std::string key = StdString(ChooseInstallationKey());
    const ViewId metaglobals = m_store.MakeView(host::store::kRootView, "metaglobals");
    Bytes lastKey(key.begin(), key.end());
    lastKey.push_back(0);
    m_store.Put(metaglobals, kLastKey, lastKey);

    const ViewId installs = m_store.MakeView(host::store::kRootView, "install");
    // Looked up before MakeView, which would hide that the installation is new. A new one is
    // committed at once.
    const bool known = m_store.FindView(installs, key) != 0;
    const ViewId install = m_store.MakeView(installs, key);
    m_globals = m_store.MakeView(install, "globals");
    m_users = m_store.MakeView(install, "users");
    m_userViews = m_store.Items(m_users);
    if (!known && !m_store.WasHeld())
        Commit();
}

// An install.txt with text names the installation, an empty one keeps the last used, and without
// the file the "installkey" setting decides. Text is lowered before it is enciphered, so
// "Retail-Copy" and "retail-copy" give one key.
str TPrefsDB::ChooseInstallationKey()
{
    std::string content;
    if (ReadWholeFile("install.txt", content)) {
        if (content.empty()) {
            Bytes lastKey;
            const ViewId metaglobals = m_store.FindView(host::store::kRootView, "metaglobals");
            // The stored key is already enciphered, so it is returned as it stands.
            if (metaglobals && m_store.Get(metaglobals, kLastKey, lastKey) && !lastKey.empty())
                return TextUpToNul(lastKey.data(), lastKey.size());
            return "unknown";
        }
        str text(content.c_str(), unsigned(content.size()));
        return m_cipher.EncryptString(text.ToLower());
    }
    str installKey = GetSetting("installkey");
    installKey.ToLower();
    return m_cipher.EncryptString(installKey.IsEmpty() ? str("unknown") : installKey);
}

Bytes TPrefsDB::Seal(const str& text)
{
    const auto* plain = reinterpret_cast<const uint8_t*>(text.c_str());
    const int length = text.ByteLength() + 1; // with its NUL
    // The first call, without an output buffer, returns the size to allocate; the second enciphers
    // and returns 0 on success, and LastLength gives the bytes to keep. A text of 16 characters
    // goes in as 17 bytes and comes out as 24. A failure gives empty bytes.
    Bytes sealed(size_t(m_cipher.Encrypt(plain, length, nullptr, 0, false)));
    if (m_cipher.Encrypt(plain, length, sealed.data(), int(sealed.size()), false) != 0)
        sealed.clear();
    else
        sealed.resize(size_t(m_cipher.LastLength()));
    return sealed;
}

str TPrefsDB::Unseal(const Bytes& sealed)
{
    if (sealed.empty())
        return str();
    // Two calls as in Seal, first for the size and then for the work. A failure gives empty text,
    // not the default that was passed to GetValue.
    Bytes plain(size_t(m_cipher.Decrypt(sealed.data(), int(sealed.size()), nullptr, 0, false)));
    if (plain.empty() ||
        m_cipher.Decrypt(sealed.data(), int(sealed.size()), plain.data(), int(plain.size()), false))
        return str();
    return TextUpToNul(plain.data(), size_t(m_cipher.LastLength()));
}

// Reports in resolved the number the selector stood for, so that callers can tell whether the
// cache applies. Negative numbers other than the two selectors have no view.
ViewId TPrefsDB::ViewOf(int user, bool create, int& resolved)
{
    resolved = user;
    if (user == kCurrentUser) {
        resolved = GetCurrentUser();
        if (resolved < 0)
            resolved = kGlobals;
    }
    if (resolved == kGlobals)
        return m_globals;
    if (resolved < 0 || !m_users)
        return 0;
    // With no users yet, a write for user 2 adds views 0, 1 and 2. If AddItem fails, the users
    // added before it stay.
    while (create && int(m_userViews.size()) <= resolved) {
        const ViewId added = m_store.AddItem(m_users);
        if (!added)
            return 0;
        m_userViews.push_back(added);
    }
    return size_t(resolved) < m_userViews.size() ? m_userViews[size_t(resolved)] : 0;
}

str TPrefsDB::GetValue(const str& key, const str& defaultValue, int user)
{
    int resolved = 0;
    // Comes before the cache test, because resolving kCurrentUser may read the number, which sets
    // m_currentUser and clears the cache.
    const ViewId view = ViewOf(user, false, resolved);
    const bool cached = resolved >= 0 && resolved == m_currentUser && key != kCurrentUserKey;
    if (cached) {
        const auto found = m_cache.find(key);
        if (found != m_cache.end() && found->second.IsNotEmpty())
            return found->second;
    }
    Bytes sealed;
    const bool found = view && m_store.Get(view, StdString(key), sealed);
    if (NoteIfHeld() || !found)
        return defaultValue;
    const str value = Unseal(sealed);
    if (cached)
        m_cache[key] = value;
    return value;
}

int TPrefsDB::GetInt(const str& key, int defaultValue, int user)
{
    // The default travels as text: 3 becomes "3" and comes back as 3. A stored value without a
    // leading number gives 0, not the default.
    return std::atoi(GetValue(key, StrPrintf("%d", defaultValue), user).c_str());
}

bool TPrefsDB::SetValue(const str& key, const str& value, int user, bool commit)
{
    int resolved = 0;
    const ViewId view = ViewOf(user, true, resolved);
    const bool put = view && m_store.Put(view, StdString(key), Seal(value));
    if (NoteIfHeld() || !put)
        return false;
    if (resolved == kGlobals) {
        // Only a write of "curuser" itself makes it read again: the file is
        // not asked again for what nothing here changed.
        if (key == kCurrentUserKey)
            m_currentUser = kUnread;
    } else if (resolved == m_currentUser) {
        // Done only after the store took the value, so a failed put adds nothing to the cache.
        m_cache[key] = value;
    }
    return !commit || Commit();
}

bool TPrefsDB::SetInt(const str& key, int value, int user, bool commit)
{
    return SetValue(key, StrPrintf("%d", value), user, commit);
}

int TPrefsDB::GetCurrentUser()
{
    if (m_currentUser == kUnread) {
        // Asks for kGlobals, since resolving kCurrentUser would call this method again.
        const int user = GetInt(kCurrentUserKey, -1, kGlobals);
        // -2 is also kUnread, so a stored -2 kept as it is would cause a new read at every call.
        m_currentUser = user == -2 ? -1 : user;
        m_cache.clear();
    }
    return m_currentUser;
}

void TPrefsDB::SetCurrentUser(int user)
{
    if (user == -2)
        user = -1;
    // Storing "curuser" marks the number unread; the assignment below fills it in again and spares
    // a read.
    SetInt(kCurrentUserKey, user, kGlobals, false);
    if (m_inUse)
        return; // a held file leaves no current user
    m_currentUser = user;
    m_cache.clear();
}

int TPrefsDB::GetUserCount()
{
    return int(m_userViews.size());
}

void TPrefsDB::DeleteUser(int user)
{
    if (user < 0 || user >= GetUserCount())
        return;
    // The list entry goes only once the store has removed the view, so the two stay in step.
    // Deleting user 0 of three turns the old 1 and 2 into 0 and 1.
    const bool removed = m_store.RemoveView(m_userViews[size_t(user)]);
    if (NoteIfHeld() || !removed)
        return;
    m_userViews.erase(m_userViews.begin() + user);
    // The current user's number may now belong to another user.
    m_cache.clear();
    Commit();
}

void TPrefsDB::DiscardNewUser(int user)
{
    // Only the last user qualifies, so no other user's number changes. The result of RemoveView is
    // ignored: the entry leaves the list either way.
    if (user < 0 || user != GetUserCount() - 1)
        return;
    m_store.RemoveView(m_userViews[size_t(user)]);
    if (NoteIfHeld())
        return; // the list is gone already
    m_userViews.pop_back();
    m_cache.clear();
}

bool TPrefsDB::Commit()
{
    if (!m_writable || !m_store.IsOpen())
        return false;
    // A failed commit leaves the file as it was, with the changes still pending.
    if (m_store.Commit())
        return true;
    if (NoteIfHeld())
        return false;
    LogLine(StrPrintf("Preferences database %s could not be written: %s", kFileName,
                      m_store.LastError().c_str()));
    return false;
}

const char* TPrefsDB::FileName()
{
    return kFileName;
}

str TPrefsDB::GetLastError() const
{
    // Checked before IsOpen, because noting a hold closes the store and the general message would
    // hide the cause.
    if (m_inUse)
        return "the preferences database is held by another process";
    if (!m_store.IsOpen())
        return "the preferences database could not be opened";
    const std::string& error = m_store.LastError();
    // Every failure has its reason; one the store did not give is the
    // list's own.
    if (error.empty())
        return "the preferences database has no list of players";
    return str(error.c_str(), unsigned(error.size()));
}

} // namespace QL50
