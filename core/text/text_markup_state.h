#pragma once

#include "core/platform/color.h"
#include "core/platform/str.h"

#include <cstdint>
#include <string>

namespace QL50 {

// One level of the markup's font stack.
struct TTextFontEntry
{
    // The font name handed to the font cache.
    str face;
    // The line height in pixels.
    int32_t size = 16;
    TColor colour;
};

// The state that the inline tags of a displayed text leave behind: font,
// style, alignment, link and outline. A text graphic owns one, resets it at
// the start of each layout and asks it to read a tag wherever the text holds
// a '<'; the layout reads the current state at the start of each run.
//
// Tags are matched by prefix (a tag written "bold" is the tag "b") and their
// attribute values must be quoted. Unknown tags are swallowed, malformed
// attributes read as absent, and a '<' that no '>' follows is plain text.
class TTextMarkupState
{
public:
    static constexpr int kStackSize = 32;
    // A tag stops after this many normalised characters, '>' or not.
    static constexpr int kMaxTagLength = 128;
    // Every number a tag carries (a font size, a break's pad, a tab
    // position, an outline size) is a count of pixels, taken into
    // -kMaxNumber..kMaxNumber: nothing on a 1024 x 768 screen needs more,
    // and the layout adds such numbers up line after line.
    static constexpr int kMaxNumber = 4096;

    // No alignment override: the graphic's own alignment flags apply.
    static constexpr int kAlignDefault = -1;
    static constexpr int kAlignLeft = 0;
    static constexpr int kAlignCentre = 1;
    static constexpr int kAlignRight = 2;

    TTextMarkupState();

    // Back to the base entries; the font stack keeps its contents.
    void Reset();

    // Reads the tag that starts at the character index, if any, and applies
    // it. tagLength receives the characters from '<' through '>'; the flags
    // are only ever set, never cleared, so the caller clears them when it
    // needs to. tabPosition is in quarter pixels, 0 when the tag sets none.
    // True for every tag, known or not.
    bool ParseTag(str& text, int index, int& tagLength, bool& lineBreak, int& pad, bool& cursor,
                  bool& alignmentChanged, int& tabPosition);

    // The tag at index in its normalised form (see the .cpp); answers the
    // index after the tag, or 0 when no tag starts there.
    static int ReadTag(str& text, int index, std::string& normalised);
    // Whether the normalised tag starts with the name right after its '<'.
    static bool IsTag(const std::string& normalised, const char* name);
    // The quoted value that follows the attribute name; false when absent.
    static bool GetAttribute(const std::string& normalised, const char* name, std::string& value);

    // Pushes beyond the last slot of a stack are ignored.
    void PushAlignment(int value);
    void PopAlignment();

    const TTextFontEntry& GetCurrentFont() const { return fontStack[fontDepth]; }
    int GetCurrentAlignment() const { return alignStack[alignDepth]; }

    TTextFontEntry fontStack[kStackSize];
    int32_t fontDepth = 0;
    uint8_t bold = 0;
    uint8_t italic = 0;
    uint8_t underline = 0;
    int32_t alignStack[kStackSize] = {};
    int32_t alignDepth = 0;
    str linkId;
    TColor linkColour;
    float outlineSize = 0.0f;
    TColor outlineColour;
    int32_t wideOutline = 0;

private:
    void PushFont(const std::string& tag);
    void BeginOutline(const std::string& tag);
};

} // namespace QL50
