#pragma once

#include "core/platform/str.h"

#include <memory>

namespace QL50 {
class TScript;
}

namespace zandor_interactive {

// Text styles ("default", "collect_entry", ...) get their font family and size
// from the content's font script, so content can change them without code.
// The script runs in a Lua state of its own, with no game globals, and must
// define GetFontFamily(style) and GetFontSize(style).
class FontManager
{
public:
    // Runs the script; a missing or failing one is logged, and the questions
    // then answer "" and 0.
    explicit FontManager(const QL50::str& scriptPath = kScriptPath);
    virtual ~FontManager();
    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;

    static constexpr const char* kScriptPath = "fonts/scripts/font.lua";

    // A file path or "__DEFAULT"; "" when the script gives no text.
    QL50::str GetFontFamily(const QL50::str& style);
    // Truncated toward zero; 0 when the script gives no number.
    int GetFontSize(const QL50::str& style);

private:
    // Calls the script's function with the style as its argument (never as
    // Lua text) and leaves its one result on the stack; false, with nothing
    // left, when the call failed.
    bool Ask(const char* function, const QL50::str& style);

    std::unique_ptr<QL50::TScript> m_script;
};

// The font manager while the session has one, else null.
FontManager* GetFontManager();
void CreateFontManager();
void DestroyFontManager();

// The family of the style through the session's manager; "" without one.
QL50::str GetFontFamily(const QL50::str& style);
int GetFontSize(const QL50::str& style);

} // namespace zandor_interactive
