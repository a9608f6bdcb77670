#pragma once

#include <optional>
#include <string>
#include <string_view>

// The scrambled text form of the screensaver's block: every byte of a text
// becomes three decimal digits, the byte plus an offset from a short cycle
// that restarts with every text. It keeps the texts from being read at a
// glance in the file; it hides nothing from anyone who tries.
namespace saver {

std::string ScrambleText(std::string_view text);

// The text back. A trailing group of fewer than three digits is ignored;
// a group that is not three digits, or whose value minus its offset is no
// byte, is damage: "no text".
std::optional<std::string> UnscrambleText(std::string_view scrambled);

} // namespace saver
