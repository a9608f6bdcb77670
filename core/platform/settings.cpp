#include "core/platform/settings.h"

#include "core/platform/log.h"
#include "core/platform/prefs_cipher.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>

namespace QL50 {

namespace {

// The lock guards the map and the hook slot only; nothing outside this file
// runs while it is held, because the hook and the cheat check call back in.
struct SettingsTable
{
    std::mutex lock;
    std::map<str, str> values;
    SettingsHook hook;
    std::atomic<uint64_t> version{1};
};

SettingsTable& Table()
{
    static SettingsTable table;
    return table;
}

bool IsCheatInput(const str& key)
{
    return key == SettingKey::kEncryptionKey || key == SettingKey::kCheatCode ||
           key == SettingKey::kComputerId;
}

// Stores under the lock and hands back the hook to run once it is released.
SettingsHook Store(const str& key, const str& value)
{
    SettingsTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    table.values[key] = value;
    table.version.fetch_add(1, std::memory_order_release);
    return table.hook;
}

} // namespace

str GetSetting(const str& key, const str& defaultValue)
{
    SettingsTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.values.find(key);
    return found == table.values.end() ? defaultValue : found->second;
}

bool GetSettingBool(const str& key)
{
    return std::atoi(GetSetting(key).c_str()) != 0;
}

void SetSetting(const str& key, const str& value)
{
    if (key == SettingKey::kCheatMode) {
        LogLine("Setting \"cheatmode\" is derived from the cheat code and cannot be set.");
        return;
    }
    SettingsHook hook = Store(key, value);
    if (IsCheatInput(key))
        OnSettingsChanged();
    if (hook)
        hook(key, value);
}

void OnSettingsChanged()
{
    // Recomputations run one at a time so that a stale result never lands
    // after a fresh one; the hook still runs with no lock held.
    static std::mutex recompute;
    SettingsHook hook;
    str mode;
    {
        std::lock_guard<std::mutex> guard(recompute);
        const str code = GetSetting(SettingKey::kCheatCode);
        const str key = GetSetting(SettingKey::kEncryptionKey);
        const str computer = GetSetting(SettingKey::kComputerId);
        // A code that deciphers to nothing must not match a missing identifier.
        const bool cheat = code.IsNotEmpty() && key.IsNotEmpty() && computer.IsNotEmpty() &&
                           PrefsCipher(key).DecryptString(code) == computer;
        mode = cheat ? "1" : "0";
        hook = Store(SettingKey::kCheatMode, mode);
    }
    if (hook)
        hook(SettingKey::kCheatMode, mode);
}

void ClearSettings()
{
    SettingsTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    table.values.clear();
    table.version.fetch_add(1, std::memory_order_release);
}

uint64_t GetSettingsVersion()
{
    return Table().version.load(std::memory_order_acquire);
}

void SetSettingsHook(SettingsHook hook)
{
    SettingsTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    table.hook = std::move(hook);
}

} // namespace QL50
