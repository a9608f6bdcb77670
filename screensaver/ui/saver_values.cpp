/*
 * Supplies item texts by number, stored values as a set of callbacks, captions converted to UTF-8,
 * and the UTF-8 helpers that password entry needs. StoreValues and MemoryValues::Values fill the
 * same callbacks, one over the store functions and the other over in-memory maps, so a caller can
 * work with either. For a caption, CharsetNumber reads the number, and CaptionToUtf8 converts with
 * the code page that CharsetCodePage names for it. UpperCase, CharacterCount and
 * WithoutLastCharacter share Decode and so agree on where a character ends.
 */
#include "screensaver/ui/saver_values.h"

#include "screensaver/data/saver_store.h"

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <cerrno>
#include <cstdlib>

namespace saver {

// The static empty string keeps the reference valid for numbers that have no item, 0 included.
// Other results refer into items and last only as long as its elements do.
const std::string& ItemText(const Items& items, int number)
{
    static const std::string kNone;
    return number > 0 && std::size_t(number) < items.size() ? items[std::size_t(number)] : kNone;
}

SaverValues StoreValues(const std::string& store, const std::string& folderName)
{
    SaverValues values;
    const ViewPath settings = SaverKey(folderName);
    const ViewPath vars = FlashVarsKey(folderName);
    // The lambdas hold copies of the store and key, so they do not depend on this call's arguments
    // staying alive.
    values.read = [store, settings](const std::string& name) { return ReadStoreText(store, settings, name); };
    values.write = [store, settings](const std::string& name, const std::string& value) {
        return WriteStoreText(store, settings, name, value);
    };
    values.readVar = [store, vars](const std::string& name) { return ReadStoreText(store, vars, name); };
    values.writeVar = [store, vars](const std::string& name, const std::string& value) {
        return WriteStoreText(store, vars, name, value);
    };
    values.varNames = [store, vars] { return StoreNames(store, vars); };
    return values;
}

// The callbacks capture this, so the object has to outlive the values it returns.
SaverValues MemoryValues::Values()
{
    SaverValues values;
    values.read = [this](const std::string& name) {
        auto found = settings.find(name);
        return found == settings.end() ? std::string() : found->second;
    };
    values.write = [this](const std::string& name, const std::string& value) {
        if (failWrites)
            return false;
        writes.push_back(name + "=" + value);
        settings[name] = value;
        return true;
    };
    values.readVar = [this](const std::string& name) {
        auto found = vars.find(name);
        return found == vars.end() ? std::string() : found->second;
    };
    values.writeVar = [this](const std::string& name, const std::string& value) {
        if (failWrites)
            return false;
        writes.push_back("var:" + name + "=" + value);
        vars[name] = value;
        return true;
    };
    values.varNames = [this] {
        std::vector<std::string> names;
        for (const auto& entry : vars)
            names.push_back(entry.first);
        return names;
    };
    return values;
}

// Unlisted numbers, 0 included, get CP1252.
const char* CharsetCodePage(int charset)
{
    switch (charset) {
    case 238:
        return "CP1250";
    case 204:
        return "CP1251";
    case 161:
        return "CP1253";
    case 162:
        return "CP1254";
    case 177:
        return "CP1255";
    case 178:
        return "CP1256";
    case 186:
        return "CP1257";
    case 163:
        return "CP1258";
    case 222:
        return "CP874";
    case 128:
        return "CP932";
    case 134:
        return "CP936";
    case 129:
        return "CP949";
    case 136:
        return "CP950";
    default:
        return "CP1252";
    }
}

int CharsetNumber(const Items& items)
{
    const std::string& text = ItemText(items, item::kCharset);
    // Six digits at most keep the number within int; anything else counts as 0 and so leads to
    // CP1252.
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::atoi(text.c_str());
}

std::string CaptionToUtf8(const std::string& bytes, int charset)
{
    if (bytes.empty())
        return {};
    iconv_t converter = iconv_open("UTF-8", CharsetCodePage(charset));
    if (converter == iconv_t(-1))
        converter = iconv_open("UTF-8", "CP1252");
    // With no converter at all the bytes go out unconverted, so the caption is not lost.
    if (converter == iconv_t(-1))
        return bytes;
    std::string out;
    char buffer[256];
    char* in = const_cast<char*>(bytes.data());
    std::size_t left = bytes.size();
    while (left > 0) {
        char* target = buffer;
        std::size_t room = sizeof buffer;
        const std::size_t result = iconv(converter, &in, &left, &target, &room);
        out.append(buffer, std::size_t(target - buffer));
        if (result == std::size_t(-1)) {
            // The buffer is full, not the input bad: iconv has moved in and left on, so the next
            // round continues from there.
            if (errno == E2BIG)
                continue;
            // A byte the code page leaves undefined, or a cut-off sequence.
            out += "\xEF\xBF\xBD";
            // Skipping one byte guarantees progress, so the loop ends; the call with null pointers
            // returns the converter to its initial state before the next byte.
            ++in;
            --left;
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(converter);
    return out;
}

namespace {

// Decodes one code point; a malformed byte counts as itself (Latin-1), so
// nothing is lost.
uint32_t Decode(const std::string& text, std::size_t& i)
{
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length, 0 if it cannot start a sequence. For C3 A9 that is 2, and
    // the value is 0x03 shifted by 6 bits with 0x29 added, 0xE9.
    int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + std::size_t(length) > text.size()) {
        ++i;
        return c;
    }
    uint32_t value = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
            // Moves on by one byte only, so the byte that broke the sequence is decoded afresh.
            ++i;
            return c;
        }
        value = (value << 6) | (next & 0x3F);
    }
    i += std::size_t(length);
    return value;
}

// A malformed byte that Decode returned as itself comes out here as a two-byte character, so text
// can grow.
void Encode(uint32_t value, std::string& out)
{
    if (value < 0x80) {
        out += char(value);
    } else if (value < 0x800) {
        out += char(0xC0 | (value >> 6));
        out += char(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        out += char(0xE0 | (value >> 12));
        out += char(0x80 | ((value >> 6) & 0x3F));
        out += char(0x80 | (value & 0x3F));
    } else {
        out += char(0xF0 | (value >> 18));
        out += char(0x80 | ((value >> 12) & 0x3F));
        out += char(0x80 | ((value >> 6) & 0x3F));
        out += char(0x80 | (value & 0x3F));
    }
}

locale_t UnicodeLocale()
{
    // Made once on first use and then kept. newlocale gives 0 on failure, and UpperCase then
    // changes ASCII letters only.
    static locale_t locale = [] {
        locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
        return made;
    }();
    return locale;
}

} // namespace

std::string UpperCase(const std::string& utf8)
{
    std::string out;
    locale_t locale = UnicodeLocale();
    for (std::size_t i = 0; i < utf8.size();) {
        uint32_t c = Decode(utf8, i);
        if (c < 0x80)
            c = (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
        else if (locale)
            c = uint32_t(towupper_l(wint_t(c), locale));
        Encode(c, out);
    }
    return out;
}

// A malformed byte counts as one character.
std::size_t CharacterCount(const std::string& utf8)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < utf8.size(); ++count)
        Decode(utf8, i);
    return count;
}

// Walks from the front, because last has to be the start of a whole character: "a" followed by C3
// A9 leaves last at 1 and returns "a". Empty text stays empty.
std::string WithoutLastCharacter(const std::string& utf8)
{
    std::size_t last = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        last = i;
        Decode(utf8, i);
    }
    return utf8.substr(0, last);
}

} // namespace saver
