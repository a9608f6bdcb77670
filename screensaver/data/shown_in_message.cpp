/*
 * Makes text fit for a one-line message: text without control characters passes unchanged, quotes
 * and backslashes included, and other text is quoted and escaped.
 */
#include "screensaver/data/shown_in_message.h"

namespace saver {

namespace {

// The cast keeps bytes above 0x7f, as in UTF-8 letters, from comparing as negative and counting as
// controls.
bool IsControl(char c)
{
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
}

} // namespace

std::string ShownInMessage(const std::string& text)
{
    bool plain = true;
    for (char c : text)
        plain = plain && !IsControl(c);
    if (plain)
        return text;
    static const char kHex[] = "0123456789abcdef";
    std::string shown = "\"";
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"')
            shown += std::string("\\") + c;
        else if (c == '\n')
            shown += "\\n";
        else if (c == '\t')
            shown += "\\t";
        else if (c == '\r')
            shown += "\\r";
        else if (IsControl(c))
            shown += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 15];
        else
            shown += c;
    }
    return shown + "\"";
}

} // namespace saver
