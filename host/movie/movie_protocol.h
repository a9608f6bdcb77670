#pragma once

#include <string>
#include <vector>

// The line protocol between a program and the movie host. One message a
// line: fields separated by tabs, the first naming the message. A field keeps
// any byte: "%", tab, carriage return, line feed and the other control bytes
// travel as "%" and two upper-case hexadecimal digits.
//
// To the host:   embed <xid> <x> <y> <w> <h> | load <path> <flashvars> | play |
//                stop | pause | resume | volume <0-100> | scale <mode> |
//                menu 0|1 | visible 0|1 | call <method> <args>... | quit
// From the host: ready <version> | picture | fscommand <command> <args> |
//                playing 0|1 | result <text> | input motion <x> <y> |
//                input button down|up <n> | input wheel <d> |
//                input key down|up <keysym> | error <text>
//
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

} // namespace host::movie
