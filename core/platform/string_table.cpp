/*
 * Loads label and text pairs from spreadsheet-style XML, plain or zlib-packed, and hands the texts
 * out with their percent escapes expanded. A file is read whole, unpacked when it starts with the
 * packed magic, then scanned for rows by plain text search instead of being parsed, so damaged
 * markup gives whatever rows can be found and no error. Rows end up in the one map m_texts, which
 * lookups read without changing it.
 */
#include "core/platform/string_table.h"

#include "core/platform/log.h"
#include "core/platform/settings.h"
#include "core/platform/whole_file.h"
#include "core/platform/xml_file.h"

#include <tinyxml.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace QL50 {

namespace {

constexpr char kMissingText[] = "#####";
constexpr char kPackedMagic[] = "ZXML";
constexpr size_t kPackedHeaderSize = 12;
// Deflate never packs better than about 1032 to 1; a header that claims more
// is lying, and the cap keeps a forged header from asking for gigabytes.
constexpr uint64_t kMaxDeflateRatio = 1032;
constexpr uint64_t kMaxUnpackedSize = 256u << 20;

// The caller must have checked that four bytes exist at the offset. Bytes 01 02 00 00 give 0x0201,
// which is 513, whatever the byte order of the machine.
uint32_t ReadLittleEndian32(const std::string& bytes, size_t offset)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + offset);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Cells decode XML character entities exactly as the XML reader does for
// element text, white space kept.
class TEntityDecoder : public TiXmlBase
{
public:
    static std::string Decode(const std::string& cell)
    {
        // The reader may step past a truncated UTF-8 sequence, so the text
        // ends in enough terminators to stop it there.
        const std::string padded = cell + std::string(kXmlPadding, '\0');
        std::string out;
        ReadText(padded.c_str(), &out, false, "<", false, TIXML_ENCODING_UTF8);
        // A numeric reference to 0 or a cut sequence leaves NULs: the text
        // ends at the first one, as any C text would.
        return out.substr(0, std::strlen(out.c_str()));
    }
};

// The content of the first "<Data" cell at or after `from` within [from, end):
// what lies between its first '>' and the next '<'. False when there is none.
bool NextCell(const std::string& text, size_t& from, size_t end, std::string& cell)
{
    const size_t tag = text.find("<Data", from);
    if (tag == std::string::npos || tag >= end)
        return false;
    const size_t open = text.find('>', tag);
    if (open == std::string::npos || open >= end)
        return false;
    size_t close = text.find('<', open + 1);
    if (close == std::string::npos || close > end)
        close = end;
    cell = TEntityDecoder::Decode(text.substr(open + 1, close - open - 1));
    // Leaves the position on the '<' itself, so that a cell opening right there is still found by
    // the next call.
    from = close;
    return true;
}

bool IsAllDigits(const std::string& text)
{
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// One 'x' per character but spaces, whatever a character's UTF-8 length.
str MaskForStringTest(const std::string& text)
{
    std::string masked;
    // Bytes of the form 10xxxxxx continue a character and add nothing: C3 A9, one accented letter,
    // gives a single 'x'.
    for (unsigned char c : text) {
        if (c == ' ')
            masked += ' ';
        else if ((c & 0xC0) != 0x80)
            masked += 'x';
    }
    return str(masked.c_str(), unsigned(masked.size()));
}

} // namespace

bool StringTable::Load(const str& fileName)
{
    // Cleared before the file is read, so a failed load leaves an empty table, not the old one.
    m_texts.clear();
    return AddFile(fileName);
}

bool StringTable::AddFile(const str& fileName)
{
    std::string content;
    if (!ReadWholeFile(fileName, content))
        return false;
    return AddContent(fileName, content);
}

bool StringTable::AddContent(const str& fileName, const std::string& content)
{
    // Content that does not start with the magic, even an empty file, counts as plain text and
    // cannot fail.
    if (content.compare(0, 4, kPackedMagic) != 0) {
        AddRows(content);
        return true;
    }
    if (content.size() < kPackedHeaderSize) {
        LogLine(StrPrintf("Strings file %s is damaged: its packed header is cut short.", fileName.c_str()));
        return false;
    }
    const uint64_t packedSize = ReadLittleEndian32(content, 4);
    const uint64_t unpackedSize = ReadLittleEndian32(content, 8);
    // The subtraction cannot wrap, as the header check above has passed. Bytes beyond the claimed
    // packed size are ignored.
    if (packedSize > content.size() - kPackedHeaderSize) {
        LogLine(StrPrintf("Strings file %s is damaged: it claims %llu packed bytes but holds %zu.",
                          fileName.c_str(), static_cast<unsigned long long>(packedSize),
                          content.size() - kPackedHeaderSize));
        return false;
    }
    // A claim of 10 packed bytes allows at most 10320 unpacked ones. The 64-bit product cannot
    // overflow, and the check comes before the buffer is allocated.
    if (unpackedSize > kMaxUnpackedSize || unpackedSize > packedSize * kMaxDeflateRatio) {
        LogLine(
            StrPrintf("Strings file %s is damaged: %llu unpacked bytes cannot come from %llu packed bytes.",
                      fileName.c_str(), static_cast<unsigned long long>(unpackedSize),
                      static_cast<unsigned long long>(packedSize)));
        return false;
    }
    std::string unpacked(unpackedSize, '\0');
    uLongf unpackedLength = uLongf(unpackedSize);
    const int result =
        uncompress(reinterpret_cast<Bytef*>(&unpacked[0]), &unpackedLength,
                   reinterpret_cast<const Bytef*>(content.data() + kPackedHeaderSize), uLong(packedSize));
    // A claimed size smaller than the real one fails here because the buffer is too short; a
    // larger one passes, and the resize below trims the buffer to what zlib wrote.
    if (result != Z_OK) {
        LogLine(StrPrintf("Strings file %s is damaged: its packed data does not unpack (zlib %d).",
                          fileName.c_str(), result));
        return false;
    }
    unpacked.resize(unpackedLength);
    AddRows(unpacked);
    return true;
}

void StringTable::AddRows(const std::string& text)
{
    size_t row = text.find("<Row");
    while (row != std::string::npos) {
        // A row reaches to the next "<Row" or the end of the text. Its closing tag is not looked
        // for, so an unclosed row cannot take cells from the one after it.
        const size_t next = text.find("<Row", row + 4);
        const size_t end = next == std::string::npos ? text.size() : next;
        size_t at = row;
        std::string label;
        std::string value;
        // A row without cells is skipped, while one with a label alone stores an empty text. Cells
        // after the second are ignored.
        if (NextCell(text, at, end, label)) {
            NextCell(text, at, end, value);
            m_texts[str(label.c_str(), unsigned(label.size()))] = str(value.c_str(), unsigned(value.size()));
        }
        row = next;
    }
}

str StringTable::GetString(const str& label, const str& a1, const str& a2, const str& a3, const str& a4,
                           const str& a5)
{
    const str args[] = {a1, a2, a3, a4, a5};
    const auto found = m_texts.find(label);
    bool ok = found != m_texts.end();
    std::string out;
    if (ok) {
        const std::string text(found->second.c_str(), size_t(found->second.ByteLength()));
        size_t i = 0;
        while (i < text.size()) {
            if (text[i] != '%') {
                out += text[i++];
                continue;
            }
            const size_t close = text.find('%', i + 1);
            if (close != std::string::npos) {
                ok = ExpandEscape(text.substr(i + 1, close - i - 1), args, out) && ok;
                i = close + 1;
                continue;
            }
            LogLine(StrPrintf("Non-matched percent (%%) escape found in string %s, '%s'", label.c_str(),
                              text.c_str()));
            // A trailing '%' stands for itself; any other takes the rest of
            // the text as its name, and the rest is copied as well.
            if (i + 1 == text.size())
                out += '%';
            else
                ok = ExpandEscape(text.substr(i + 1), args, out) && ok;
            // Only the '%' is passed over, so the text after it is copied by the next rounds:
            // "x%B" with B stored as "[b]" gives "x[b]B".
            ++i;
        }
    }
    if (!ok) {
        LogLine(StrPrintf(" ##### : Missing string for label '%s'", label.c_str()));
        return kMissingText;
    }
    // Reached only by a lookup that succeeded, so a missing label neither reads the setting nor is
    // masked.
    if (m_stringTest < 0)
        m_stringTest = GetSettingBool("stringtest") ? 1 : 0;
    if (m_stringTest)
        return MaskForStringTest(out);
    return str(out.c_str(), unsigned(out.size()));
}

bool StringTable::ExpandEscape(const std::string& name, const str* args, std::string& out) const
{
    // An empty name has to be handled first, because IsAllDigits is true for it and it would be
    // refused as number 0.
    if (name.empty()) {
        out += '%';
        return true;
    }
    if (!IsAllDigits(name))
        return AppendStoredText(name, out);
    // More than two digits are refused without conversion, so "0001" fails while "01" still means
    // the first argument.
    const int number = name.size() > 2 ? 0 : std::atoi(name.c_str());
    if (number < 1 || number > 5)
        return false;
    const std::string arg(args[number - 1].c_str(), size_t(args[number - 1].ByteLength()));
    if (arg.empty() || arg[0] != '%') {
        out += arg;
        return true;
    }
    if (arg == "%%") {
        out += '%';
        return true;
    }
    // An argument may name a label itself: "%GREETING%" gives that label's text. The size test
    // keeps a lone '%' from making the length below wrap.
    if (arg.size() >= 2 && arg.back() == '%')
        return AppendStoredText(arg.substr(1, arg.size() - 2), out);
    return false;
}

// The text goes out as stored, its own escapes unexpanded, so labels that name each other cannot
// loop.
bool StringTable::AppendStoredText(const std::string& label, std::string& out) const
{
    const auto found = m_texts.find(str(label.c_str(), unsigned(label.size())));
    if (found == m_texts.end())
        return false;
    out.append(found->second.c_str(), size_t(found->second.ByteLength()));
    return true;
}

void StringTable::CollectFlashLabels(std::vector<str>& out) const
{
    const size_t before = out.size();
    for (const auto& entry : m_texts) {
        if (std::strncmp(entry.first.c_str(), "FLASH_", 6) == 0)
            out.push_back(entry.first);
    }
    // Counts only what this call added, since the caller's vector may already hold entries.
    if (out.size() != before)
        return;
    for (const auto& entry : m_texts) {
        int first = 0;
        int second = 0;
        // One number is enough: "flash01_02" gives 2 and "flash7" gives 1, while "flashy" gives 0
        // and is left out.
        if (std::sscanf(entry.first.c_str(), "flash%2d_%2d", &first, &second) >= 1)
            out.push_back(entry.first);
    }
}

} // namespace QL50
