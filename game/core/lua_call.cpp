/*
 * Reads text that holds a single Lua call with literal or named-constant arguments and runs it
 * without ever compiling that text as Lua. Parser turns the text into a name and an argument list,
 * which LuaCall::Parse stores. PushCall then checks the name against the Lua state and pushes the
 * function and its arguments. LuaCall::Run makes the call itself under lua_pcall, while
 * RunSavedLuaCall hands it to the game script. Parsing needs no Lua state, so text that parses can
 * still be refused when it is run.
 */
#include "game/core/lua_call.h"

#include "game/core/fatal_error.h"
#include "game/core/lua_functions.h"

#include "core/platform/format.h"
#include "core/script/lua_coroutine.h"
#include "core/script/script.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace zandor_interactive {

using namespace QL50;

namespace {

// More arguments than any of the game's functions take; a longer list is not
// something the game wrote.
constexpr size_t kMaxArguments = 32;

// Plain ASCII ranges, so the result does not depend on the locale and a byte above 127 cannot be
// part of a name.
bool IsNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsNameChar(char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The match is exact and case-sensitive, as in Lua: "end" is a keyword, "End" is an ordinary name.
bool IsKeyword(const std::string& word)
{
    static const char* const kKeywords[] = {"and", "break",    "do",     "else", "elseif", "end",   "false",
                                            "for", "function", "if",     "in",   "local",  "nil",   "not",
                                            "or",  "repeat",   "return", "then", "true",   "until", "while"};
    for (const char* keyword : kKeywords)
        if (word == keyword)
            return true;
    return false;
}

// A cursor that moves forward over the text once. It keeps a pointer and does not copy, so the
// text must outlive the parser. A failed parse returns false with the cause in m_error; ReadName
// is the exception and leaves the message to its caller.
class Parser
{
public:
    explicit Parser(const char* text, size_t size) : m_text(text), m_size(size) {}

    // Accepts a name, a bracketed argument list and an optional semicolon, with white space
    // between them. After a failure the name and some arguments may already be filled in, so the
    // caller must discard both.
    bool ParseCall(str& name, std::vector<LuaCallArgument>& arguments)
    {
        SkipSpace();
        std::string word;
        if (!ReadName(word))
            return Error("the text does not start with a function name");
        // ReadName takes any word, so without this "return(1)" would pass as a call of a function
        // named "return".
        if (IsKeyword(word))
            return Error("the function name is a Lua keyword");
        name = str(word.c_str());
        SkipSpace();
        if (!Take('('))
            return Error("a '(' must follow the function name");
        SkipSpace();
        // An empty list is accepted only here. After a comma the loop demands another argument, so
        // "f(1,)" is refused.
        if (!Take(')')) {
            for (;;) {
                // Tested before the next argument is read: 32 arguments pass, and the start of a
                // 33rd fails.
                if (arguments.size() == kMaxArguments)
                    return Error("the call has too many arguments");
                LuaCallArgument argument;
                if (!ParseArgument(argument))
                    return false;
                arguments.push_back(std::move(argument));
                SkipSpace();
                if (Take(')'))
                    break;
                if (!Take(','))
                    return Error("an argument must be followed by ',' or ')'");
                SkipSpace();
            }
        }
        SkipSpace();
        // The result is ignored because the semicolon is optional. Just one is taken, so "f();;"
        // fails the end check below.
        Take(';');
        SkipSpace();
        // Keeps the text to one call: "f() g()" stops here at the "g".
        if (m_position != m_size)
            return Error("text follows the call");
        return true;
    }

    const std::string& GetError() const { return m_error; }

private:
    bool AtEnd() const { return m_position >= m_size; }
    // Past the end this gives '\0', which is neither a digit, a hex digit nor a name character, so
    // loops that test Peek() stop there without a bounds check of their own.
    char Peek(size_t ahead = 0) const
    {
        return m_position + ahead < m_size ? m_text[m_position + ahead] : '\0';
    }

    bool Take(char c)
    {
        if (AtEnd() || m_text[m_position] != c)
            return false;
        ++m_position;
        return true;
    }

    void SkipSpace()
    {
        while (!AtEnd() && IsSpace(m_text[m_position]))
            ++m_position;
    }

    // Returns false so that a caller can record the message and fail in one statement.
    bool Error(const char* message)
    {
        m_error = message;
        return false;
    }

    bool ReadName(std::string& word)
    {
        if (AtEnd() || !IsNameStart(m_text[m_position]))
            return false;
        const size_t start = m_position;
        while (!AtEnd() && IsNameChar(m_text[m_position]))
            ++m_position;
        word.assign(m_text + start, m_position - start);
        return true;
    }

    // The first characters decide the kind. A minus sign counts only directly before a digit or a
    // point and digit, so "- 5" is refused. Expressions and nested calls fail too: in "f(g())" the
    // "g" is read as a constant, and the "(" after it is neither a comma nor a closing bracket.
    bool ParseArgument(LuaCallArgument& argument)
    {
        const char c = Peek();
        if (c == '"' || c == '\'')
            return ParseString(argument);
        if (IsDigit(c) || (c == '.' && IsDigit(Peek(1))) ||
            (c == '-' && (IsDigit(Peek(1)) || (Peek(1) == '.' && IsDigit(Peek(2))))))
            return ParseNumber(argument);
        std::string word;
        if (!ReadName(word))
            return Error("an argument is not a literal or a constant's name");
        // These words and "nil" are in the keyword list as well, so they must be handled before
        // the loop below, which refuses keywords.
        if (word == "true" || word == "false") {
            argument.kind = LuaCallArgument::kBoolean;
            argument.boolean = word == "true";
            return true;
        }
        if (word == "nil") {
            argument.kind = LuaCallArgument::kNil;
            return true;
        }
        // Collects a dotted path such as "A.B" without looking it up; PushConstant does that when
        // the call is made. Each point must have a name directly on both sides, so PushConstant
        // can count on there being no empty parts.
        std::string path;
        for (;;) {
            if (IsKeyword(word))
                return Error("a constant's name holds a Lua keyword");
            path += word;
            if (!Take('.'))
                break;
            path += '.';
            if (!ReadName(word))
                return Error("a '.' in a constant's name must be followed by a name");
        }
        argument.kind = LuaCallArgument::kConstant;
        argument.text = str(path.c_str(), unsigned(path.size()));
        return true;
    }

    // Expects the cursor on a digit, a point or a minus sign, as ParseArgument has checked. The
    // sign is set aside and applied at the end, which lets hexadecimal numbers be negative too:
    // "-0x10" gives -16.
    bool ParseNumber(LuaCallArgument& argument)
    {
        const size_t start = m_position;
        const bool negative = Take('-');
        double value = 0.0;
        if (Peek() == '0' && (Peek(1) == 'x' || Peek(1) == 'X')) {
            m_position += 2;
            if (!IsHexDigit(Peek()))
                return Error("a hexadecimal number has no digits");
            while (IsHexDigit(Peek())) {
                const char d = m_text[m_position++];
                // Setting bit 0x20 turns a capital letter into a small one, so one subtraction
                // serves both cases. "0x1F" goes from 1 to 1 * 16 + 15 = 31. The sum is a double,
                // so a long number loses precision instead of wrapping round.
                value = value * 16 + (IsDigit(d) ? d - '0' : (d | 0x20) - 'a' + 10);
            }
        } else {
            while (IsDigit(Peek()))
                ++m_position;
            // Digits may be missing on one side of the point: "5." and ".5" are both read.
            if (Take('.'))
                while (IsDigit(Peek()))
                    ++m_position;
            if (Peek() == 'e' || Peek() == 'E') {
                ++m_position;
                if (Peek() == '+' || Peek() == '-')
                    ++m_position;
                if (!IsDigit(Peek()))
                    return Error("a number's exponent has no digits");
                while (IsDigit(Peek()))
                    ++m_position;
            }
            // The span holds only digits, one point and an exponent, which
            // strtod reads the same in every locale the game sets.
            const std::string span(m_text + start + (negative ? 1 : 0), m_text + m_position);
            value = std::strtod(span.c_str(), nullptr);
        }
        // Stops "12ab", "0x1G" and "1.2.3", where a valid number ends in the middle of a longer
        // word.
        if (IsNameChar(Peek()) || Peek() == '.')
            return Error("a number runs into other text");
        argument.kind = LuaCallArgument::kNumber;
        argument.number = negative ? -value : value;
        return true;
    }

    // Only the quote that opened the string closes it, so the other kind can stand inside without
    // a backslash.
    bool ParseString(LuaCallArgument& argument)
    {
        const char quote = m_text[m_position++];
        std::string value;
        for (;;) {
            if (AtEnd())
                return Error("a string is not closed");
            char c = m_text[m_position++];
            if (c == quote)
                break;
            // A bare line end is refused, but a backslash directly before '\n' puts that line end
            // into the value, as the switch below shows.
            if (c == '\n' || c == '\r')
                return Error("a string runs over a line end");
            if (c != '\\') {
                value += c;
                continue;
            }
            if (AtEnd())
                return Error("a string is not closed");
            c = m_text[m_position++];
            switch (c) {
            case 'a':
                value += '\a';
                break;
            case 'b':
                value += '\b';
                break;
            case 'f':
                value += '\f';
                break;
            case 'n':
                value += '\n';
                break;
            case 'r':
                value += '\r';
                break;
            case 't':
                value += '\t';
                break;
            case 'v':
                value += '\v';
                break;
            case '\\':
                value += '\\';
                break;
            case '"':
                value += '"';
                break;
            case '\'':
                value += '\'';
                break;
            case '\n':
                value += '\n';
                break;
            default:
                if (!IsDigit(c))
                    return Error("a string holds an unknown escape");
                // A decimal escape takes at most three digits. "\65" gives the byte 65, and
                // "\0659" gives the byte 65 followed by the character '9'.
                int code = c - '0';
                for (int i = 0; i < 2 && IsDigit(Peek()); ++i)
                    code = code * 10 + (m_text[m_position++] - '0');
                // Three digits can reach 999, but the value has to fit one byte, so "\256" is an
                // error.
                if (code > 255)
                    return Error("a string's escaped byte is above 255");
                value += char(code);
            }
        }
        argument.kind = LuaCallArgument::kString;
        // The length is passed because "\0" can put a zero byte inside the value.
        argument.text = str(value.data(), unsigned(value.size()));
        return true;
    }

    const char* m_text;
    size_t m_size;
    size_t m_position = 0;
    std::string m_error;
};

// Leaves exactly one value on the stack, nil when the global does not exist. The raw read skips
// any metamethod on the globals table. Taking a length lets PushConstant pass one part of a path
// without copying it.
void PushRawGlobal(lua_State* L, const char* name, size_t length)
{
    lua_pushlstring(L, name, length);
    lua_rawget(L, LUA_GLOBALSINDEX);
}

// Walks the dotted path from the globals without metamethods, so looking a
// constant up runs no code.
void PushConstant(lua_State* L, const str& path)
{
    const char* text = path.c_str();
    const char* dot = std::strchr(text, '.');
    PushRawGlobal(L, text, dot != nullptr ? size_t(dot - text) : std::strlen(text));
    // Each turn replaces the table on top with the field named by the next part. For "A.B" the
    // first read pushes A, and a single turn puts B in its place.
    while (dot != nullptr) {
        const char* part = dot + 1;
        dot = std::strchr(part, '.');
        // A raw read needs a table, so a path that goes through a missing or plain value ends as
        // nil instead of failing the call.
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_pushnil(L);
            return;
        }
        lua_pushlstring(L, part, dot != nullptr ? size_t(dot - part) : std::strlen(part));
        lua_rawget(L, -2);
        // Removes the parent table from under the field, so that one value remains however long
        // the path is.
        lua_remove(L, -2);
    }
    const int type = lua_type(L, -1);
    // Functions, coroutines and userdata are replaced by nil. A constant can therefore pass on a
    // table, string, number or boolean, but not something to call or an engine object.
    if (type == LUA_TFUNCTION || type == LUA_TTHREAD || type == LUA_TUSERDATA || type == LUA_TLIGHTUSERDATA) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
}

// Content scripts are compiled from files of the asset tree under "@" and
// the asset's name, by RunScript and by dofile alike. Text run as a string is
// named by the text itself, which cannot start with "@" and still compile;
// the engine names its own chunks without it. A file-system path, a rooted
// one or one that climbs out of the asset tree is not the content's.
bool IsContentChunkName(const char* source)
{
    if (source == nullptr || source[0] != '@' || source[1] == '\0')
        return false;
    const char* path = source + 1;
    // The colon test covers drive letters such as "C:", and the first two tests cover paths that
    // start at a root.
    if (path[0] == '/' || path[0] == '\\' || std::strchr(path, ':') != nullptr)
        return false;
    // Checks the path part by part, splitting at both kinds of slash. Only a part that is exactly
    // ".." is refused: "scripts/../x.lua" fails, "scripts/a..b.lua" passes.
    const char* part = path;
    for (;;) {
        const char* end = part;
        while (*end != '\0' && *end != '/' && *end != '\\')
            ++end;
        if (end - part == 2 && part[0] == '.' && part[1] == '.')
            return false;
        if (*end == '\0')
            return true;
        part = end + 1;
    }
}

void SetReason(str* reason, const str& text)
{
    if (reason != nullptr)
        *reason = text;
}

// Pushes the function and the arguments; the number of arguments, or -1 with
// nothing pushed when the function may not be called.
int PushCall(lua_State* L, const LuaCall& call, str* reason)
{
    // Makes room for the arguments, the function and the extra slot PushConstant needs while it
    // holds both a table and a key. lua_checkstack reports a lack of room by its result, so the
    // call can be refused with a reason.
    if (!lua_checkstack(L, int(call.GetArguments().size()) + 4)) {
        SetReason(reason, "the Lua stack cannot take the call");
        return -1;
    }
    // Checked before anything is pushed, which is what lets the -1 result promise an unchanged
    // stack.
    if (!LuaCall::IsCallableFromSave(L, call.GetName())) {
        SetReason(reason, Format("%s is not a function the game or its scripts define", call.GetName()));
        return -1;
    }
    PushRawGlobal(L, call.GetName().c_str(), size_t(call.GetName().ByteLength()));
    for (const LuaCallArgument& argument : call.GetArguments()) {
        switch (argument.kind) {
        case LuaCallArgument::kNil:
            lua_pushnil(L);
            break;
        case LuaCallArgument::kBoolean:
            lua_pushboolean(L, argument.boolean ? 1 : 0);
            break;
        case LuaCallArgument::kNumber:
            lua_pushnumber(L, argument.number);
            break;
        case LuaCallArgument::kString:
            // Pushed with its length, so a zero byte inside the string does not cut it short.
            lua_pushlstring(L, argument.text.c_str(), size_t(argument.text.ByteLength()));
            break;
        case LuaCallArgument::kConstant:
            PushConstant(L, argument.text);
            break;
        }
    }
    return int(call.GetArguments().size());
}

} // namespace

bool LuaCall::Parse(const str& code, str* reason)
{
    // Cleared first and filled only on success, so a failed parse leaves neither the previous call
    // nor half of the new one in the object.
    m_name = str();
    m_arguments.clear();
    Parser parser(code.c_str(), size_t(code.ByteLength()));
    str name;
    std::vector<LuaCallArgument> arguments;
    if (!parser.ParseCall(name, arguments)) {
        SetReason(reason, str(parser.GetError().c_str()));
        return false;
    }
    m_name = name;
    m_arguments = std::move(arguments);
    return true;
}

// Leaves the stack as it found it on every path. A registered function passes at once, any other C
// function is refused, and a Lua function is judged by the chunk it was compiled from.
bool LuaCall::IsCallableFromSave(lua_State* L, const str& name)
{
    PushRawGlobal(L, name.c_str(), size_t(name.ByteLength()));
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    // Has to come before the C function test, which would otherwise refuse registered functions
    // written in C.
    if (IsRegisteredLuaFunction(name)) {
        lua_pop(L, 1);
        return true;
    }
    if (lua_iscfunction(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    // Only a function compiled from one of the content's script files may be
    // named: the window library, the engine's built-in helpers and any text
    // run as a string belong to the engine, and some of them read files or
    // take over the screen.
    lua_Debug info;
    // The ">" makes lua_getinfo take the function off the stack, so no lua_pop follows here as on
    // the other paths. The "S" fills in the source name.
    lua_getinfo(L, ">S", &info);
    return IsContentChunkName(info.source);
}

// Discards whatever the function returns and restores the stack height. An error in Lua comes back
// as false with its message in reason.
bool LuaCall::Run(lua_State* L, str* reason) const
{
    const int top = lua_gettop(L);
    const int count = PushCall(L, *this, reason);
    if (count < 0)
        return false;
    bool ran;
    {
        // The call is the engine's like any other: the script watchdog
        // sees it.
        TLuaCallScope scope(L);
        ran = lua_pcall(L, count, 0, 0) == 0;
    }
    // The message lies on top of the stack and has to be read before lua_settop drops it.
    if (!ran)
        SetReason(reason, GetLuaString(L, -1));
    lua_settop(L, top);
    return ran;
}

// False means that the text was dropped with a warning or that the script reported a failure. The
// text is parsed before the script is looked up, so malformed text is reported as such even when
// there is no game script.
bool RunSavedLuaCall(const str& code, const str& category)
{
    LuaCall call;
    str reason;
    if (!call.Parse(code, &reason)) {
        LogWarning(category, Format("Saved Lua code \"%s\" is dropped: %s", code, reason));
        return false;
    }
    TScript* script = GetGameScript();
    if (script == nullptr) {
        LogWarning(category, Format("Saved Lua code \"%s\" is dropped: there is no game script", code));
        return false;
    }
    lua_State* L = script->GetState();
    const int top = lua_gettop(L);
    const int count = PushCall(L, call, &reason);
    if (count < 0) {
        LogWarning(category, Format("Saved Lua code \"%s\" is dropped: %s", code, reason));
        return false;
    }
    // Through the script, so that an error is reported as for any other Lua
    // the game runs, and a waiting coroutine is respected.
    const bool ran = script->RunFunction(count, 1) == 0;
    // Brings the stack back to its height from before PushCall, whatever RunFunction left on it.
    lua_settop(L, top);
    return ran;
}

// Checks the form only. "Foo(1)" passes even if no Foo exists, because whether a function may be
// called is decided when the call is run.
bool CheckLuaCallText(const str& code, const str& category)
{
    LuaCall call;
    str reason;
    if (call.Parse(code, &reason))
        return true;
    LogWarning(category, Format("Lua code \"%s\" is refused: %s", code, reason));
    return false;
}

} // namespace zandor_interactive
