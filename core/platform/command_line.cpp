/*
 * Picks switches and settings out of the command line by searching it as one plain string, without
 * splitting it into arguments. The switch readers return the text after a name up to a blank. The
 * options reader instead eats key=value pairs from the front of the remaining text, stores each
 * one and then has the settings' dependent state recomputed.
 */
#include "core/platform/command_line.h"

#include "core/platform/log.h"
#include "core/platform/settings.h"

#include <cstring>
#include <string>

namespace QL50 {

namespace {

constexpr char kOptions[] = "options=";
constexpr char kCheat[] = "--cheat";

// The command line after the first occurrence of the text; false when absent.
bool TextAfter(const str& commandLine, const char* name, std::string& rest)
{
    const char* line = commandLine.c_str();
    const char* found = std::strstr(line, name);
    if (!found)
        return false;
    rest.assign(found + std::strlen(name));
    return true;
}

std::string UpToBlank(const std::string& text)
{
    // Without a blank the search gives npos, and substr then returns the whole text.
    return text.substr(0, text.find_first_of(" \t"));
}

str ToStr(const std::string& text)
{
    return str(text.c_str(), unsigned(text.size()));
}

// Settings that prove the developer lock: whoever can set them can forge it.
bool IsLockKey(const std::string& key)
{
    return key == SettingKey::kEncryptionKey || key == SettingKey::kComputerId;
}

} // namespace

bool HasSwitch(const str& commandLine, const char* name)
{
    return std::strstr(commandLine.c_str(), name) != nullptr;
}

str SwitchValue(const str& commandLine, const char* name)
{
    std::string rest;
    if (!TextAfter(commandLine, name, rest))
        return str();
    return ToStr(UpToBlank(rest));
}

str CheatCodeSwitch(const str& commandLine)
{
    std::string rest;
    if (!TextAfter(commandLine, kCheat, rest) || rest.empty())
        return str();
    // Drops one character whatever it is, so "--cheat=abc" and "--cheat abc" both give "abc",
    // while two blanks give an empty code.
    return ToStr(UpToBlank(rest.substr(1)));
}

void ApplyCommandLineOptions(const str& commandLine)
{
    std::string rest;
    if (!TextAfter(commandLine, kOptions, rest))
        return;
    while (!rest.empty() && rest[0] != ' ') {
        const size_t equals = rest.find('=');
        if (equals == std::string::npos)
            break;
        const std::string key = rest.substr(0, equals);
        rest.erase(0, equals + 1);
        // An "&" anywhere later wins over a nearer blank, so "a=x y&b=2" gives a the value "x y";
        // only the last stretch is split at blanks.
        size_t separator = rest.find('&');
        if (separator == std::string::npos)
            separator = rest.find(' ');
        const std::string value = rest.substr(0, separator);
        rest = separator == std::string::npos ? std::string() : rest.substr(separator + 1);
        if (IsLockKey(key))
            LogLine(StrPrintf("Setting %s cannot be given on the command line.", key.c_str()));
        else
            SetSetting(ToStr(key), ToStr(value));
    }
    // Runs once after all pairs are stored, so their order on the line does not affect the
    // recomputed state.
    OnSettingsChanged();
}

} // namespace QL50
