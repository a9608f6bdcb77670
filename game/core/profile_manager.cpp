#include "game/core/profile_manager.h"

#include "game/core/fatal_error.h"
#include "game/core/lua_functions.h"
#include "game/core/save_failure_notice.h"
#include "game/core/save_file.h"
#include "game/core/score_table_interface.h"
#include "game/core/script_utilities.h"
#include "game/core/session.h"
#include "game/core/storage_manager.h"

#include "core/platform/display_mode.h"
#include "core/platform/file_index.h"
#include "core/platform/format.h"
#include "core/platform/platform.h"
#include "core/platform/prefs_db.h"
#include "core/platform/settings.h"

#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace zandor_interactive {

using namespace QL50;

namespace {

ProfileManager* g_profileManager = nullptr;

const char* const kCreateAndSwitch = "CreateAndSwitchToNewUser";
const char* const kLastSaveError = "GetProfileSaveError";
const char* const kRestoredNotice = "sample@txt@players_restored";
const char* const kLostNotice = "sample@txt@players_lost";
const char* const kNotSavedMessage = "sample@txt@player_not_saved";
const char* const kInUseNotice = "sample@txt@players_in_use";
const char* const kInUseMessage = "sample@txt@player_not_saved_in_use";
const char* const kUntakenNotice = "sample@txt@players_lost_for_good";
const char* const kGoneNotice = "sample@txt@players_gone";
// Beside a profile's save files, its name: a list of players lost with no
// good copy forgets whose the files are, and a player made again under the
// same name takes them up through it.
const char* const kNameRecordSuffix = "_player.txt";
const char* const kNameKey = "name";
const char* const kIdentificatorKey = "useridentificator";
const char* const kDeletedNameKey = "user_name";
const char* const kFullScreenKey = "fullscreen";
const char* const kWindowWidthKey = "windowwidth";
const char* const kWindowHeightKey = "windowheight";
const char* const kDefaultName = "Edith";
const char* const kDefaultIdentificator = "default";

// The logical screen; the host window scales it.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

bool IsOnDisk(const str& fileName)
{
    std::error_code error;
    return std::filesystem::exists(ResolvePath(fileName, false).path, error);
}

void SetScreenMode(bool fullScreen)
{
    if (TPlatform* platform = TPlatform::Instance())
        platform->SetDisplayMode(kScreenWidth, kScreenHeight, fullScreen, false, 0);
}

} // namespace

ProfileManager::ProfileManager()
{
    // A list that is gone opens as a new one, which tells nothing of the
    // players it held; the saves they left tell that there were some.
    const bool listGone = !IsOnDisk(TPrefsDB::FileName());
    m_prefs = std::make_unique<TPrefsDB>(true);
    RegisterLuaFunction(kCreateAndSwitch, this, &ProfileManager::CreateAndSwitchToNewUser);
    RegisterLuaFunction(kLastSaveError, this, &ProfileManager::LastSaveErrorForScripts);
    switch (m_prefs->HowFound()) {
    case host::store::Store::Found::kUsable:
        if (listGone && !NamesOfUntakenSaves().IsEmpty())
            m_startNotice = kGoneNotice;
        break;
    case host::store::Store::Found::kRestored:
        m_startNotice = kRestoredNotice;
        break;
    case host::store::Store::Found::kStartedEmpty:
        m_startNotice = NamesOfUntakenSaves().IsEmpty() ? kUntakenNotice : kLostNotice;
        break;
    case host::store::Store::Found::kInUse:
        break;
    }
    int user = m_prefs->GetCurrentUser();
    const int count = m_prefs->GetUserCount();
    if (user >= count || user < -1) {
        // A database written by another run, or edited: starting without a
        // profile beats failing every start.
        LogWarning("PROFILE", Format("The stored current profile %d does not exist (there are %d); starting "
                                     "without a profile",
                                     user, count));
        user = -1;
    }
    SwitchToUser(user);
    // The start reads the list, and makes the window, before anything is
    // played: a hold met on the way leaves no player, as one met before it.
    if (m_prefs->IsInUse())
        m_inPlay = PlayerInPlay();
}

ProfileManager::~ProfileManager()
{
    UnregisterLuaFunction(kCreateAndSwitch);
    UnregisterLuaFunction(kLastSaveError);
    StoreWindowSize();
    m_prefs->Commit();
}

void ProfileManager::SwitchToUser(int user)
{
    const int count = GetUserCount();
    if (user >= count || user < -1)
        FatalError(
            Format("Can not switch to the profile %d because current num of users is %d", user, count));
    FireSimple(BeforeUserSwitch);
    // While the list is held, the only player is the one in play.
    if (!m_prefs->IsInUse()) {
        m_prefs->SetCurrentUser(user);
        ReadPlayerInPlay(user);
    } else if (user < 0) {
        m_inPlay = PlayerInPlay();
    }
    FireSimple(AfterUserSwitch);
    StoreWindowSize();
    m_prefs->Commit();

    TPlatform* platform = TPlatform::Instance();
    if (platform == nullptr)
        return;
    const bool full = IsFullScreenPreferred();
    if (!IsScreenModeApplied()) {
        // The first switch makes the window.
        SetScreenMode(full);
        SetScreenModeApplied();
        ApplyWindowSize();
    } else if (platform->IsFullScreen() != full) {
        SetScreenMode(full);
        ApplyWindowSize();
    }
}

void ProfileManager::SetWindowSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    // Kept here until the next commit: a change left in the database
    // uncommitted would hold its write lock against another copy of the
    // game for the rest of the run.
    m_windowWidth = width;
    m_windowHeight = height;
}

void ProfileManager::StoreWindowSize()
{
    if (m_windowWidth <= 0)
        return;
    m_prefs->SetInt(kWindowWidthKey, m_windowWidth, TPrefsDB::kGlobals, false);
    m_prefs->SetInt(kWindowHeightKey, m_windowHeight, TPrefsDB::kGlobals, false);
    m_windowWidth = m_windowHeight = 0;
}

void ProfileManager::ApplyWindowSize()
{
    // A size from another desktop, or edited, is fitted by the window;
    // nonsense is left alone.
    const int width =
        m_windowWidth > 0 ? m_windowWidth : m_prefs->GetInt(kWindowWidthKey, 0, TPrefsDB::kGlobals);
    const int height =
        m_windowWidth > 0 ? m_windowHeight : m_prefs->GetInt(kWindowHeightKey, 0, TPrefsDB::kGlobals);
    if (width > 0 && height > 0 && width <= 16384 && height <= 16384)
        SetWindowedSize(width, height);
}

int ProfileManager::CreateAndSwitchToNewUser(const str& name)
{
    if (name.IsEmpty())
        return 1;
    // Scripts may pass any bytes; the name goes into file listings, the
    // high-score table and the screen.
    if (!IsAcceptableProfileName(name)) {
        LogWarning("PROFILE",
                   Format("A profile name of %d bytes that the new-player dialog could not give was "
                          "refused",
                          name.ByteLength()));
        return 3;
    }
    str lower = name;
    lower.ToLower();
    if (ProfileNameExists(lower))
        return 2;
    const int index = m_prefs->GetUserCount();
    str identificator = UntakenSavesOf(lower);
    if (identificator.IsEmpty())
        identificator = MakeIdentificator();
    const bool stored = m_prefs->SetValue(kIdentificatorKey, identificator, index, false) &&
                        m_prefs->SetValue(kNameKey, lower, index, false) && m_prefs->Commit();
    if (!stored) {
        m_lastSaveError = m_prefs->GetLastError();
        LogWarning("PROFILE", Format("The new profile %s could not be saved: %s", lower, m_lastSaveError));
        // The half-made record goes, so that the count of profiles and the
        // current one stay as they were.
        if (m_prefs->GetUserCount() > index)
            m_prefs->DiscardNewUser(index);
        return 4;
    }
    m_lastSaveError = str();
    const std::string record(lower.c_str(), size_t(lower.ByteLength()));
    WriteFailure failure;
    if (!WriteWholeFile(GetUserRoot() + identificator + kNameRecordSuffix,
                        std::vector<uint8_t>(record.begin(), record.end()), &failure))
        LogWarning("PROFILE", Format("The name of the profile %s cannot be kept beside its saves: %s", lower,
                                     failure.why));
    SwitchToUser(index);
    FireSimple(UserCreated);
    return 0;
}

void ProfileManager::ReadPlayerInPlay(int user)
{
    m_inPlay = PlayerInPlay();
    if (user < 0)
        return;
    const str name = m_prefs->GetValue(kNameKey, kDefaultName, user);
    const str identificator = m_prefs->GetValue(kIdentificatorKey, kDefaultIdentificator, user);
    // A hold met on the way leaves no player rather than one made of the
    // defaults, whose saves would be no one's.
    if (!m_prefs->IsInUse())
        m_inPlay = PlayerInPlay{true, name, identificator};
}

str ProfileManager::TakeStartNotice()
{
    str notice = m_startNotice;
    m_startNotice = str();
    // A hold is told once, whenever it was met.
    if (m_prefs->IsInUse() && !m_inUseTold) {
        m_inUseTold = true;
        notice = kInUseNotice;
    }
    return notice;
}

bool ProfileManager::MayStoresSave()
{
    return !m_prefs->IsInUse() || m_inPlay.known;
}

str ProfileManager::LastSaveErrorForScripts()
{
    if (m_lastSaveError.IsEmpty())
        return str();
    if (m_prefs->IsInUse())
        return GetLocalizedText(kInUseMessage);
    // The system's reason is in the log; the player is told where, as the
    // message of a failed save does.
    return GetLocalizedText(kNotSavedMessage, SaveFolderForMessages(TPrefsDB::FileName()), str(), str());
}

bool IsAcceptableProfileName(const str& name)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.c_str());
    const int size = name.ByteLength();
    int characters = 0;
    for (int i = 0; i < size;) {
        const unsigned lead = bytes[i];
        unsigned code;
        int length;
        if (lead < 0x80) {
            code = lead;
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            code = lead & 0x1F;
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            code = lead & 0x0F;
            length = 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            code = lead & 0x07;
            length = 4;
        } else {
            return false; // a continuation byte, C0, C1 or F5..FF
        }
        if (i + length > size)
            return false;
        for (int k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (bytes[i + k] & 0x3F);
        }
        const unsigned shortest = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0;
        if (code < shortest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        if (code < 0x20 || (code >= 0x7F && code <= 0x9F))
            return false;
        if (++characters > kLongestProfileName)
            return false;
        i += length;
    }
    return true;
}

void ProfileManager::DeleteUser(int user)
{
    const int count = m_prefs->GetUserCount();
    if (user < 0 || user >= count) {
        LogWarning("PROFILE", Format("Can not delete the profile %d: there are %d", user, count));
        return;
    }
    GetScoreTableInterface().RemoveEntriesNamed(GetProfileName(user));
    const str identificator = GetUserIdentificator(user);
    // The stores save while the current index still names their profile:
    // once the record goes, that index may belong to another profile.
    if (StorageManager* storage = GetStorageManager())
        storage->SaveAll();
    const int current = m_prefs->GetCurrentUser();
    m_prefs->SetValue(kDeletedNameKey, "", user, true);
    m_prefs->DeleteUser(user);
    // A list held meanwhile may still hold the profile: its files stay, and
    // so does the player in play.
    if (m_prefs->IsInUse())
        return;
    // The current index follows its profile down, or names none when that
    // profile was the one deleted, so nothing saved during the switch below
    // lands in another profile's files.
    if (current == user) {
        m_prefs->SetCurrentUser(-1);
        m_inPlay = PlayerInPlay();
    } else if (current > user) {
        m_prefs->SetCurrentUser(current - 1);
    }
    int next = user - 1;
    if (next < 0)
        next = m_prefs->GetUserCount() - 1;
    SwitchToUser(next);
    // Only now: until the switch the stores could still write them. Files
    // another profile still names (or the ones of no profile) stay.
    bool shared = identificator == kDefaultIdentificator;
    for (int other = 0; other < m_prefs->GetUserCount() && !shared; ++other)
        shared = GetUserIdentificator(other) == identificator;
    if (!shared && !m_prefs->IsInUse())
        DeleteProfileFiles(identificator);
}

str ProfileManager::GetProfileName(int user)
{
    if (user < 0 || user >= GetUserCount())
        return kDefaultName;
    if (m_inPlay.known && user == GetCurrentUser())
        return m_inPlay.name;
    return m_prefs->GetValue(kNameKey, kDefaultName, user);
}

std::vector<str> ProfileManager::GetProfileNames()
{
    const bool held = m_prefs->IsInUse();
    std::vector<str> names;
    for (int user = 0; user < GetUserCount(); ++user)
        names.push_back(GetProfileName(user));
    // Names asked for after a hold met on the way are the defaults: the
    // list is asked again as the hold leaves it.
    if (!held && m_prefs->IsInUse())
        return GetProfileNames();
    return names;
}

str ProfileManager::GetUserIdentificator(int user)
{
    // Without a profile the database would answer from its install-wide
    // values; the files then belong to no profile.
    if (user < 0 || user >= GetUserCount())
        return kDefaultIdentificator;
    if (m_inPlay.known && user == GetCurrentUser())
        return m_inPlay.identificator;
    return m_prefs->GetValue(kIdentificatorKey, kDefaultIdentificator, user);
}

bool ProfileManager::ProfileNameExists(const str& name)
{
    for (const str& known : GetProfileNames())
        if (known == name)
            return true;
    return false;
}

void ProfileManager::SetFullScreen(bool on)
{
    TPlatform* platform = TPlatform::Instance();
    bool stored = on;
    // Before the first switch there is no window to change: the request is
    // what the first switch will ask for. After it, the display's real state
    // is kept, so that a switch the display refused is not asked for again
    // at every start and every visit of the options. The switch is the
    // platform's, as Alt+Enter's: a window the desktop cannot hold is refused
    // there without remaking the device and every picture on it.
    if (platform != nullptr && IsScreenModeApplied()) {
        platform->SetFullScreen(on);
        stored = platform->IsFullScreen();
        // Back in a window (here or by Alt+Enter), the window has the size
        // the player gave it.
        if (!stored)
            ApplyWindowSize();
    }
    m_prefs->SetInt(kFullScreenKey, stored ? 1 : 0, TPrefsDB::kGlobals, true);
}

bool ProfileManager::IsFullScreenPreferred()
{
    str given = GetSetting("defaultfullscreen");
    const int byDefault = given.IsEmpty() ? 1 : given.ToInt();
    return m_prefs->GetInt(kFullScreenKey, byDefault, TPrefsDB::kGlobals) == 1;
}

int ProfileManager::GetCurrentUser()
{
    if (m_prefs->IsInUse())
        return m_inPlay.known ? 0 : -1;
    return m_prefs->GetCurrentUser();
}

int ProfileManager::GetUserCount()
{
    if (m_prefs->IsInUse())
        return m_inPlay.known ? 1 : 0;
    return m_prefs->GetUserCount();
}

str ProfileManager::MakeIdentificator()
{
    // The clock's seconds alone would give two profiles made in one second
    // the same files; so would a number whose files a deleted profile left.
    const int count = m_prefs->GetUserCount();
    for (int64_t candidate = int64_t(int32_t(std::time(nullptr)));; ++candidate) {
        const str text = Format("%d", int(int32_t(uint32_t(candidate))));
        bool used = false;
        for (int user = 0; user < count && !used; ++user)
            used = m_prefs->GetValue(kIdentificatorKey, kDefaultIdentificator, user) == text;
        str file;
        if (!used && !NextFileInFolder(GetUserRoot() + text + "_", file, false))
            return text;
    }
}

std::vector<std::pair<str, str>> ProfileManager::UntakenNameRecords()
{
    // Records whose identificator a profile of the list uses are taken.
    std::vector<std::pair<str, str>> untaken;
    const str root = GetUserRoot();
    const int suffixLength = int(std::strlen(kNameRecordSuffix));
    for (str file; NextFileInFolder(root, file, false);) {
        const int stemLength = file.ByteLength() - root.ByteLength() - suffixLength;
        if (stemLength <= 0 ||
            std::strcmp(file.c_str() + root.ByteLength() + stemLength, kNameRecordSuffix) != 0)
            continue;
        const str identificator(file.c_str() + root.ByteLength(), unsigned(stemLength));
        bool taken = false;
        for (int user = 0; user < m_prefs->GetUserCount() && !taken; ++user)
            taken = GetUserIdentificator(user) == identificator;
        std::vector<uint8_t> bytes;
        if (taken || !ReadWholeFile(file, bytes) || bytes.empty())
            continue;
        str name(reinterpret_cast<const char*>(bytes.data()), unsigned(bytes.size()));
        if (IsAcceptableProfileName(name))
            untaken.emplace_back(name, identificator);
    }
    return untaken;
}

str ProfileManager::UntakenSavesOf(const str& lowerName)
{
    for (const auto& [name, identificator] : UntakenNameRecords())
        if (name == lowerName)
            return identificator;
    return str();
}

str ProfileManager::NamesOfUntakenSaves()
{
    str names;
    for (const auto& record : UntakenNameRecords())
        names += (names.IsEmpty() ? str() : str(", ")) + record.first;
    return names;
}

bool ProfileManager::IsScreenModeApplied() const
{
    const Session* session = GetSession();
    return session != nullptr ? session->IsScreenModeApplied() : m_screenModeApplied;
}

void ProfileManager::SetScreenModeApplied()
{
    if (Session* session = GetSession())
        session->SetScreenModeApplied(true);
    m_screenModeApplied = true;
}

ProfileManager* GetProfileManager()
{
    return g_profileManager;
}

void CreateProfileManager()
{
    DestroyProfileManager();
    g_profileManager = new ProfileManager();
}

void DestroyProfileManager()
{
    delete g_profileManager;
    g_profileManager = nullptr;
}

} // namespace zandor_interactive
