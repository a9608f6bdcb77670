#pragma once

#include "core/platform/str.h"

#include <cstdint>
#include <functional>

namespace QL50 {

// The process-wide table of engine settings: named text values read by every
// subsystem. Safe to call from any thread.

// Keys the engine itself reads or computes.
namespace SettingKey {
constexpr const char* kCheatCode = "cheatcode";
constexpr const char* kCheatMode = "cheatmode";
constexpr const char* kComputerId = "computerid";
constexpr const char* kEncryptionKey = "encryptionkey";
} // namespace SettingKey

// The value, or the default when the key is absent; never inserts.
str GetSetting(const str& key, const str& defaultValue = str());

// True when the value's leading decimal digits form a non-zero number.
bool GetSettingBool(const str& key);

// Changes whenever a setting is stored or the table is emptied: code that
// reads a setting on every call of something frequent keeps what it read
// until this changes.
uint64_t GetSettingsVersion();

// Stores the value. A change of the cipher key, the cheat code or the computer
// identifier recomputes the cheat state; the platform's settings hook then sees
// the pair. "cheatmode" is derived only: writes to it are refused.
void SetSetting(const str& key, const str& value);

// Recomputes "cheatmode": "1" when "cheatcode" deciphers with "encryptionkey"
// to "computerid", else "0".
void OnSettingsChanged();

// The game's first start-up step: registers the calling thread as the main
// thread, records the program's directories and stores every child element of
// "::assets/settings.xml" under its name. A missing or malformed file changes
// nothing and is not reported.
void LoadSettingsXml();
// Stores the child elements of the root of an XML settings file.
void ReadSettingsXml(const str& path);

// Empties the whole table (the engine's exit work).
void ClearSettings();

// Told of every stored pair once the table's lock is released, so it may set
// settings itself. The platform installs its hook while it exists.
using SettingsHook = std::function<void(const str& key, const str& value)>;
void SetSettingsHook(SettingsHook hook);

} // namespace QL50
