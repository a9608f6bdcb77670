#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The line protocol between a program and the movie host. One message a
// line: fields separated by tabs, the first naming the message. A field keeps
// any byte: "%", tab, carriage return, line feed and the other control bytes
// travel as "%" and two upper-case hexadecimal digits.
//
// To the host:   embed <xid> <x> <y> <w> <h> | load <path> <flashvars> |
//                preload <path> <flashvars> | play | stop | pause | resume |
//                volume <0-100> | scale <mode> | menu 0|1 | visible 0|1 |
//                call <method> <args>... | quit
// From the host: starting | ready <version> | picture | held |
//                fscommand <command> <args> |
//                playing 0|1 | result <text> | input motion <x> <y> |
//                input button down|up <n> | input wheel <d> |
//                input key down|up <keysym> | error <text>
//
// "starting" comes first, once the host's window system and view are up:
// the host will show what it is given, and takes the commands meanwhile.
// "ready" follows when its player has come up, which takes seconds, and a
// minute and more on a busy machine.
// "preload" loads a movie ahead of its start: held before its first frame,
// silent, and drawn nowhere (whether or not the view is embedded), it runs
// none of its own actions; "held" says that it is ready. The next "play"
// starts it, and only then comes its "picture".
// "input motion" gives the pointer on the desktop (the root window); keys are
// X keysyms. "result" answers the oldest "call" not yet answered.
//
// This file is also compiled into the movie host itself, so it uses nothing
// but the standard library.
namespace host::movie {

// The player version the host reports in "ready" and to the movies.
constexpr int kPlayerVersion = 32;

// The fields as one line, with its line feed.
std::string EncodeLine(const std::vector<std::string>& fields);

// Splits a line (without its line feed; a trailing carriage return is kept
// as a byte of the last field) into its fields. False for a "%" that is not
// followed by two hexadecimal digits.
bool DecodeLine(const std::string& line, std::vector<std::string>& fields);

// A field that is a whole decimal number within int's range (pointer
// positions, buttons, key symbols); false for anything else.
bool DecodeInteger(const std::string& field, int& value);

// The lines of a byte stream, however it arrives in pieces.
class LineAssembler
{
public:
    void Append(const char* bytes, std::size_t size);
    // The next whole line, without its line feed; false while no line is
    // complete.
    bool Take(std::string& line);
    void Clear();

private:
    std::string m_buffer;
    std::size_t m_start = 0;   // where the next line begins
    std::size_t m_scanned = 0; // up to here, no line feed after m_start
};

// Where "embed" puts the view: a window (decimal, or hexadecimal after "0x")
// and a position and a size within int's range, the size above 0.
struct EmbedPlace
{
    unsigned long window = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The fields of an "embed" message; false for any other count or field.
bool DecodeEmbed(const std::vector<std::string>& fields, EmbedPlace& place);

} // namespace host::movie
