/*
 * Hands out fonts by name, building each on the first request and owning it from then on. GetFont
 * looks in the map and on a miss calls Load, which tries the named file, then the default file,
 * then the bytes linked into the program. The result is stored under the requested name, so two
 * names that fall back each own a separate copy.
 */
#include "core/text/font_cache.h"

#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/platform/whole_file.h"

namespace QL50 {

// Made from the sample font at build time (see core/text/CMakeLists.txt).
extern const unsigned char kBuiltinFontData[];
extern const unsigned kBuiltinFontSize;

namespace {

// A valid font read from the file, or null when the file does not open or is
// refused.
std::unique_ptr<TVectorFont> ReadFontFile(const str& path)
{
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        return nullptr;
    }
    auto font = std::make_unique<TVectorFont>(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    if (!font->IsValid()) {
        LogLine(Format("Font rejected: %s (%s)", path, str(font->GetProblem())));
        return nullptr;
    }
    return font;
}

} // namespace

std::vector<uint8_t> GetBuiltinFontBytes()
{
    return std::vector<uint8_t>(kBuiltinFontData, kBuiltinFontData + kBuiltinFontSize);
}

std::unique_ptr<TVectorFont> TFontCache::Load(const str& name)
{
    if (name != str(kBuiltinName)) {
        if (auto font = ReadFontFile(name)) {
            return font;
        }
        // When the default file was itself the name asked for, it has just failed, so it is not
        // read twice.
        if (name != str(kDefaultFile)) {
            if (auto font = ReadFontFile(str(kDefaultFile))) {
                return font;
            }
        }
    }
    auto font = std::make_unique<TVectorFont>(GetBuiltinFontBytes());
    return font->IsValid() ? std::move(font) : nullptr;
}

TVectorFont* TFontCache::GetFont(const str& name)
{
    const std::string key(name.c_str());
    auto found = m_fonts.find(key);
    if (found != m_fonts.end()) {
        return found->second.get();
    }
    std::unique_ptr<TVectorFont> font = Load(name);
    if (!font) {
        LogLine(Format("Font not found: %s", name));
    }
    TVectorFont* result = font.get();
    // A null result is stored too, so a failed name is neither loaded nor logged again until
    // Clear.
    m_fonts.emplace(key, std::move(font));
    return result;
}

void TFontCache::Clear()
{
    m_fonts.clear();
}

TFontCache& GetFontCache()
{
    static TFontCache cache;
    return cache;
}

} // namespace QL50
