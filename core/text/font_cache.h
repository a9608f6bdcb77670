#pragma once

#include "core/platform/str.h"
#include "core/text/vector_font.h"

#include <map>
#include <memory>
#include <string>

namespace QL50 {

// The fonts of the run by name. A name is an engine path such as
// "fonts/default.mvec", or "__DEFAULT" for the font built into the program.
// A font that cannot be read or is refused falls back to the default font
// file and then to the built-in font, and the name keeps that fallback for
// the rest of the run. Main thread only.
class TFontCache
{
public:
    static constexpr const char* kBuiltinName = "__DEFAULT";
    static constexpr const char* kDefaultFile = "fonts/default.mvec";

    TFontCache() = default;
    TFontCache(const TFontCache&) = delete;
    TFontCache& operator=(const TFontCache&) = delete;

    // The font of the name, loading it on first use; null only when not even
    // the built-in font could be made (logged as "Font not found: %s").
    TVectorFont* GetFont(const str& name);
    // Deletes every font; pointers handed out before are dangling after it.
    void Clear();

private:
    std::unique_ptr<TVectorFont> Load(const str& name);

    // Keyed by the name's bytes: font names are paths and must not be
    // merged by the collation that orders displayed strings.
    std::map<std::string, std::unique_ptr<TVectorFont>> m_fonts;
};

// The engine's one font cache, alive for the whole run.
TFontCache& GetFontCache();

// A fresh copy of the font built into the program.
std::vector<uint8_t> GetBuiltinFontBytes();

} // namespace QL50
