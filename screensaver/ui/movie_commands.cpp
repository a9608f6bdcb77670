/*
 * Carries out the commands a movie sends. RunCommands::Handle changes the run's settings, input
 * and player, and passes what it does not know to HandleValueCommand, which reads and writes the
 * kept values. A reload also hands those values to the movie, encoded by StartVariables. Only the
 * result kQuit asks the caller to end the run.
 */
#include "screensaver/ui/movie_commands.h"

namespace saver {

bool IsWebAddress(const std::string& text)
{
    std::string lower;
    for (char c : text.substr(0, 8))
        lower += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    std::size_t hostStart = 0;
    if (lower.compare(0, 7, "http://") == 0)
        hostStart = 7;
    else if (lower.compare(0, 8, "https://") == 0)
        hostStart = 8;
    else
        return false;
    // Read as unsigned, so that UTF-8 bytes from 0x80 up pass; as negative chars they would count
    // as below a space.
    for (unsigned char c : text)
        if (c <= 0x20 || c == 0x7F)
            return false;
    const std::size_t hostEnd = text.find_first_of("/?#", hostStart);
    const std::string host =
        text.substr(hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart);
    return !host.empty() && host[0] != ':' && host[0] != '@';
}

void SplitNameValue(const std::string& argument, std::string& name, std::string& value)
{
    // Only the first colon splits, so "score:12:30" gives the name "score" and the value "12:30".
    const std::size_t colon = argument.find(':');
    if (colon == std::string::npos) {
        name.clear();
        value = argument;
        return;
    }
    name = argument.substr(0, colon);
    value = argument.substr(colon + 1);
}

std::string StartVariables(const SaverValues& values)
{
    static const char kDigits[] = "0123456789ABCDEF";
    auto encode = [](const std::string& text) {
        std::string out;
        for (const char c : text) {
            const unsigned char byte = static_cast<unsigned char>(c);
            if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' || byte == '.' || byte == '~') {
                out += c;
            } else {
                // Every other byte is written as two hex digits, so "&" and "=" inside a name or
                // value cannot split the pairs: "&" becomes "%26".
                out += '%';
                out += kDigits[byte >> 4];
                out += kDigits[byte & 15];
            }
        }
        return out;
    };
    std::string vars;
    if (!values.varNames || !values.readVar)
        return vars;
    for (const std::string& name : values.varNames()) {
        // The unnamed value ("setvalue" without a name) has no variable.
        if (name.empty())
            continue;
        vars += (vars.empty() ? "" : "&") + encode(name) + "=" + encode(values.readVar(name));
    }
    return vars;
}

bool HandleValueCommand(MoviePlayer& player, const SaverValues& values, const std::string& command,
                        const std::string& args)
{
    if (command == "setvalue") {
        std::string name, value;
        SplitNameValue(args, name, value);
        if (values.writeVar)
            values.writeVar(name, value);
        return true;
    }
    if (command == "getvalue") {
        // Without a reader the reply is still sent, with an empty value.
        const std::string value = values.readVar ? values.readVar(args) : std::string();
        player.SetFlashVars(args + "=" + value);
        return true;
    }
    return false;
}

// The scale mode is set again after each load and before playback starts, so a new movie gets the
// mode in force.
void RunCommands::Reload(const std::string& path)
{
    m_player.Stop();
    m_player.Load(path, StartVariables(m_values));
    m_player.SetScaleMode(m_settings.scaleMode);
    m_player.Play();
}

RunCommands::Result RunCommands::Handle(const std::string& command, const std::string& args)
{
    if (command == "quit")
        return Result::kQuit;
    if (command == "restart") {
        // "loadswf" does not change m_moviePath, so a restart goes back to the movie the run began
        // with.
        Reload(m_moviePath);
    } else if (command == "loadswf") {
        // Checked before Reload stops the current movie: a missing file leaves it playing.
        if (m_hooks.fileExists && m_hooks.fileExists(args))
            Reload(args);
    } else if (command == "updatescale") {
        m_player.SetScaleMode(m_settings.scaleMode);
    } else if (command == "mousequit") {
        // Anything but "0" turns it on, an empty argument too. The cursor is shown exactly while
        // the mouse does not quit.
        const bool on = args != "0";
        m_settings.mouseQuit = on;
        m_input.SetMouseQuit(on);
        if (m_hooks.showCursor)
            m_hooks.showCursor(!on);
    } else if (command == "keybquit") {
        m_settings.keybQuit = args != "0";
        m_input.SetKeybQuit(m_settings.keybQuit);
    } else if (command == "scalemode") {
        ParseScaleMode(args, m_settings.scaleMode);
        m_player.SetScaleMode(m_settings.scaleMode);
    } else if (command == "navigatequit") {
        // Only an address that was really opened ends the run; a refused or failed one is logged
        // and the movie goes on.
        if (!IsWebAddress(args)) {
            Log("the movie asked to open \"" + args + "\", which is no web address; the screensaver goes on");
            return Result::kNone;
        }
        if (!m_hooks.openUrl || !m_hooks.openUrl(args)) {
            Log("cannot open " + args + "; the screensaver goes on");
            return Result::kNone;
        }
        return Result::kQuit;
    } else {
        // The result is dropped: a command nobody knows is ignored.
        HandleValueCommand(m_player, m_values, command, args);
    }
    return Result::kNone;
}

} // namespace saver
