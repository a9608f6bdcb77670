/*
 * Converts bytes to groups of three decimal digits and back, adding or subtracting an offset
 * chosen by the byte's place in the text. Both directions share one offset table, so changing it
 * makes text scrambled earlier unreadable.
 */
#include "screensaver/data/scramble.h"

namespace saver {

namespace {

constexpr int kOffsets[] = {7, 3, 11, 5, 2, 13, 1, 9};
constexpr std::size_t kCycle = sizeof kOffsets / sizeof kOffsets[0];

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

std::string ScrambleText(std::string_view text)
{
    std::string scrambled;
    scrambled.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The cast keeps bytes above 127 from going negative. The sum runs from 1 to 268, so three
        // digits always suffice: "a" in first place is 97 + 7, written "104".
        const int value = static_cast<unsigned char>(text[i]) + kOffsets[i % kCycle];
        scrambled += char('0' + value / 100);
        scrambled += char('0' + value / 10 % 10);
        scrambled += char('0' + value % 10);
    }
    return scrambled;
}

std::optional<std::string> UnscrambleText(std::string_view scrambled)
{
    std::string text;
    const std::size_t groups = scrambled.size() / 3;
    text.reserve(groups);
    for (std::size_t i = 0; i < groups; ++i) {
        const char* group = scrambled.data() + i * 3;
        if (!IsDigit(group[0]) || !IsDigit(group[1]) || !IsDigit(group[2]))
            return std::nullopt;
        const int value =
            (group[0] - '0') * 100 + (group[1] - '0') * 10 + (group[2] - '0') - kOffsets[i % kCycle];
        if (value < 0 || value > 255)
            return std::nullopt;
        text += char(value);
    }
    return text;
}

} // namespace saver
