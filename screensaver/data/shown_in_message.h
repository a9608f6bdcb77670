#pragma once

#include <string>

namespace saver {

// A path or name as a message of the screensaver or its tools shows it: as
// it stands, or, when it holds a control character (which would move the
// terminal's cursor, or worse), in double quotes with every such byte as
// "\n", "\t", "\r" or "\xhh" and every backslash and quote escaped. Other
// bytes, UTF-8 among them, show as they are.
std::string ShownInMessage(const std::string& text);

} // namespace saver
