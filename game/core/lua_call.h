#pragma once

#include "core/platform/str.h"

#include <lua.hpp>

#include <vector>

// Lua text that the game keeps for later (delayed calls, saved Lua steps of a
// motion) is stored as text, so a save file can carry anything. Such text is
// never handed to the Lua compiler: it is parsed here into one call of a plain
// global name with literal arguments, and only that call is ever made.
//
// The accepted form is `Name(arg, ...)`, with any whitespace and an optional
// trailing ";". An argument is a number (decimal or hexadecimal, optionally
// negative), a string in single or double quotes with Lua's escapes, `true`,
// `false`, `nil`, or the dotted name of a global constant such as
// `Guides.Hud`, looked up when the call runs.
namespace zandor_interactive {

struct LuaCallArgument
{
    enum Kind
    {
        kNil,
        kBoolean,
        kNumber,
        kString,
        // A global looked up by its dotted path when the call runs.
        kConstant,
    };

    Kind kind = kNil;
    bool boolean = false;
    double number = 0.0;
    // The string's value, or the constant's dotted path.
    QL50::str text;
};

class LuaCall
{
public:
    // False, with the reason, for text of any other form; the call is then
    // left empty.
    bool Parse(const QL50::str& code, QL50::str* reason = nullptr);

    const QL50::str& GetName() const { return m_name; }
    const std::vector<LuaCallArgument>& GetArguments() const { return m_arguments; }

    // Whether the global of the name may be called for text that came from a
    // save: a function the program registered, or a Lua function compiled
    // from one of the content's script files. Lua's library functions, the
    // window library's Lua functions and anything compiled from a string are
    // refused.
    static bool IsCallableFromSave(lua_State* L, const QL50::str& name);

    // Pushes the function and its arguments and calls it in protected mode;
    // false, with the reason, when the global is not an allowed function or
    // the call fails. Constants that are functions, threads or userdata are
    // passed as nil: a save must not hand the game's functions around.
    bool Run(lua_State* L, QL50::str* reason = nullptr) const;

private:
    QL50::str m_name;
    std::vector<LuaCallArgument> m_arguments;
};

// Parses the text and, when it has the accepted form and names an allowed
// function, runs it in the game's script. Anything else is dropped with one
// warning of the category that names the text. True when the call ran.
bool RunSavedLuaCall(const QL50::str& code, const QL50::str& category);

// For queuing: true when the text has the accepted form, else one warning of
// the category and false.
bool CheckLuaCallText(const QL50::str& code, const QL50::str& category);

} // namespace zandor_interactive
