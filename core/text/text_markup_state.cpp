/*
 * Turns the inline tags of a text into state that a layout can read run by run. ParseTag has
 * ReadTag copy the tag into a normalised string, tests its name by prefix, pulls out quoted
 * attributes and then changes the style flags, the link, the outline or one of two fixed-size
 * stacks. What concerns the line itself, such as a break, its pad or a tab, goes back through
 * reference parameters instead. Slot 0 of the font stack is never written here, so it has to be
 * filled from outside before fonts can inherit from it.
 */
#include "core/text/text_markup_state.h"

#include <algorithm>
#include <cstdlib>

namespace QL50 {

namespace {

// Leading decimal digits, like atoi, without its overflow, within the
// markup's range of numbers.
int ReadNumber(const std::string& value)
{
    // strtoll saturates rather than overflows, so "99999999999" ends as 4096. A value without
    // leading digits gives 0.
    const long long n = std::strtoll(value.c_str(), nullptr, 10);
    return static_cast<int>(
        std::clamp<long long>(n, -TTextMarkupState::kMaxNumber, TTextMarkupState::kMaxNumber));
}

// A hexadecimal colour, with or without its '#'.
unsigned long long ReadHex(const std::string& value)
{
    const char* text = value.c_str();
    if (*text == '#') {
        ++text;
    }
    return std::strtoull(text, nullptr, 16);
}

// Takes the low 24 bits as red, green and blue: "ff0000" gives (255, 0, 0, 255). Short forms are
// not expanded, so "f00" is 0x000f00 and gives (0, 15, 0, 255).
TColor OpaqueColour(unsigned long long v)
{
    return TColor(static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255),
                  static_cast<int>(v & 255), 255);
}

} // namespace

TTextMarkupState::TTextMarkupState()
{
    Reset();
}

void TTextMarkupState::Reset()
{
    // Going back to depth 0 is enough to drop the pushed fonts, as each push overwrites its slot
    // in full.
    fontDepth = 0;
    bold = 0;
    italic = 0;
    underline = 0;
    alignDepth = 0;
    alignStack[0] = kAlignDefault;
    linkId = str();
    linkColour = TColor();
    outlineColour = TColor();
    outlineSize = 0.0f;
    wideOutline = 0;
}

// The normalised form drops blanks outside quotes and lower-cases everything
// outside attribute values, so that tag and attribute names match whatever
// their case, while values (font names above all) keep theirs. A blank ends a
// value even inside quotes: a face written 'My Font' reads as "My font".
int TTextMarkupState::ReadTag(str& text, int index, std::string& normalised)
{
    normalised.clear();
    if (text.CharAt(index) != '<') {
        return 0;
    }
    const int length = text.Length();
    bool inValue = false;
    bool inQuotes = false;
    int count = 0;
    char bytes[4];
    for (int i = index; i < length; ++i) {
        const unsigned c = text.CharAt(i);
        if (c == '=') {
            inValue = true;
        } else if (c == ' ') {
            inValue = false;
        }
        // The quote flag is toggled only after this test, so the quotes themselves are kept for
        // GetAttribute to find.
        if (c != ' ' || inQuotes) {
            const unsigned kept = inValue ? c : ToLowerAscii(c);
            if (kept != 0) {
                normalised.append(bytes, static_cast<size_t>(EncodeUtf8(kept, bytes)));
                // Counts characters, not UTF-8 bytes, against the length limit.
                ++count;
            }
        }
        if (c == '"' || c == '\'') {
            inQuotes = !inQuotes;
        }
        // A '>' ends the tag even inside quotes. The result is an index into the original text, so
        // dropped blanks are included.
        if (c == '>' || count >= kMaxTagLength) {
            return i + 1;
        }
    }
    return 0;
}

bool TTextMarkupState::IsTag(const std::string& normalised, const char* name)
{
    // Position 1 skips the '<'. The string must not be empty, since compare throws when the
    // position lies beyond the end; a successful ReadTag guarantees this.
    return normalised.compare(1, std::string::traits_type::length(name), name) == 0;
}

// The attribute name is found anywhere in the tag, without regard to word
// boundaries; the value runs between the quotes that follow it, double quotes
// preferred over single ones.
bool TTextMarkupState::GetAttribute(const std::string& normalised, const char* name, std::string& value)
{
    const size_t at = normalised.find(name);
    if (at == std::string::npos) {
        return false;
    }
    size_t open = normalised.find('"', at);
    if (open == std::string::npos) {
        open = normalised.find('\'', at);
    }
    if (open == std::string::npos) {
        return false;
    }
    size_t close = normalised.find('"', open + 1);
    if (close == std::string::npos) {
        close = normalised.find('\'', open + 1);
    }
    if (close == std::string::npos) {
        return false;
    }
    // The value is written only on success, and empty quotes count as success with an empty value.
    value.assign(normalised, open + 1, close - open - 1);
    return true;
}

void TTextMarkupState::PushAlignment(int value)
{
    // Slot 0 is the base, which leaves room for 31 pushes.
    if (alignDepth + 1 >= kStackSize) {
        return;
    }
    alignStack[++alignDepth] = value;
}

void TTextMarkupState::PopAlignment()
{
    // A closing tag without an opening one leaves the base entry in force.
    if (alignDepth > 0) {
        --alignDepth;
    }
}

void TTextMarkupState::PushFont(const std::string& tag)
{
    if (fontDepth + 1 >= kStackSize) {
        return;
    }
    // Starting from a copy of the current entry lets attributes the tag omits inherit from the
    // enclosing font.
    TTextFontEntry entry = fontStack[fontDepth];
    std::string value;
    if (GetAttribute(tag, "size", value)) {
        entry.size = ReadNumber(value);
    }
    if (GetAttribute(tag, "color", value)) {
        const unsigned long long v = ReadHex(value);
        // The length counts a '#' too: "#ff0000" has seven characters and is opaque, while
        // "ff000080" has eight and ends in its alpha, 128.
        if (value.size() == 8) {
            entry.colour = TColor(static_cast<int>((v >> 24) & 255), static_cast<int>((v >> 16) & 255),
                                  static_cast<int>((v >> 8) & 255), static_cast<int>(v & 255));
        } else {
            entry.colour = OpaqueColour(v);
        }
    }
    if (GetAttribute(tag, "face", value)) {
        entry.face = str(value.c_str());
    }
    fontStack[++fontDepth] = entry;
}

void TTextMarkupState::BeginOutline(const std::string& tag)
{
    std::string value;
    if (GetAttribute(tag, "color", value)) {
        outlineColour = OpaqueColour(ReadHex(value));
    }
    if (GetAttribute(tag, "track", value)) {
        if (value == "wide") {
            wideOutline = 1;
        } else if (value == "narrow") {
            wideOutline = 0;
        }
    } else {
        // Without a track the outline is narrow, but an unknown track value keeps the previous
        // setting. A missing colour likewise keeps the earlier one.
        wideOutline = 0;
    }
    outlineSize = GetAttribute(tag, "size", value) ? static_cast<float>(ReadNumber(value)) : 2.0f;
}

bool TTextMarkupState::ParseTag(str& text, int index, int& tagLength, bool& lineBreak, int& pad, bool& cursor,
                                bool& alignmentChanged, int& tabPosition)
{
    tabPosition = 0;
    std::string tag;
    const int end = ReadTag(text, index, tag);
    if (end == 0) {
        return false;
    }
    // Measured in the original text: <br pad="10"> is 13 long, though its normalised form has 12
    // characters.
    tagLength = end - index;
    std::string value;

    // Tags match by prefix, so the order of the tests matters: "br" before
    // "b", "/p" catches "/pre".
    if (IsTag(tag, "br")) {
        lineBreak = true;
        if (GetAttribute(tag, "pad", value)) {
            pad = ReadNumber(value);
        }
    } else if (IsTag(tag, "/p")) {
        lineBreak = true;
    } else if (IsTag(tag, "a")) {
        if (GetAttribute(tag, "id", value)) {
            linkId = str(value.c_str());
        }
        // The fallback colour is copied now, so a font tag inside the link does not change it.
        linkColour =
            GetAttribute(tag, "color", value) ? OpaqueColour(ReadHex(value)) : GetCurrentFont().colour;
    } else if (IsTag(tag, "/a")) {
        linkId = str();
        linkColour = GetCurrentFont().colour;
    } else if (IsTag(tag, "b")) {
        bold = 1;
    } else if (IsTag(tag, "/b")) {
        bold = 0;
    } else if (IsTag(tag, "i")) {
        italic = 1;
    } else if (IsTag(tag, "/i")) {
        italic = 0;
    } else if (IsTag(tag, "u")) {
        underline = 1;
    } else if (IsTag(tag, "/u")) {
        underline = 0;
    } else if (IsTag(tag, "cursor")) {
        cursor = true;
    } else if (IsTag(tag, "center")) {
        alignmentChanged = true;
        PushAlignment(kAlignCentre);
    } else if (IsTag(tag, "/center")) {
        alignmentChanged = true;
        PopAlignment();
    } else if (IsTag(tag, "left")) {
        alignmentChanged = true;
        PushAlignment(kAlignLeft);
    } else if (IsTag(tag, "/left")) {
        alignmentChanged = true;
        PopAlignment();
    } else if (IsTag(tag, "right")) {
        alignmentChanged = true;
        PushAlignment(kAlignRight);
    } else if (IsTag(tag, "/right")) {
        alignmentChanged = true;
        PopAlignment();
    } else if (IsTag(tag, "font")) {
        PushFont(tag);
    } else if (IsTag(tag, "/font")) {
        if (fontDepth > 0) {
            // Only the depth moves, so the enclosing font is current again with all its values.
            --fontDepth;
        }
    } else if (IsTag(tag, "outline")) {
        BeginOutline(tag);
    } else if (IsTag(tag, "/outline")) {
        // Outlines do not nest: closing one turns outlining off instead of restoring an earlier
        // outline.
        wideOutline = 0;
        outlineSize = 0.0f;
        outlineColour = TColor();
    } else if (IsTag(tag, "tab")) {
        if (GetAttribute(tag, "pos", value)) {
            // Converts pixels to quarter pixels, so pos="50" gives 200. ReadNumber's range keeps
            // the product within 16384 either way.
            tabPosition = ReadNumber(value) * 4;
        }
    }
    // Unknown tags also arrive here, with tagLength set, so the caller can step over them.
    return true;
}

} // namespace QL50
