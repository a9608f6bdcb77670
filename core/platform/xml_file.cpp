#include "core/platform/xml_file.h"

#include "core/platform/file.h"
#include "core/platform/log.h"

#include <cstring>

namespace QL50 {

namespace {

// Where the text from pos on starts with the marker; false past the end.
bool StartsAt(const std::string& text, std::size_t pos, const char* marker)
{
    return text.compare(pos, std::strlen(marker), marker) == 0;
}

// The position just after the first end marker at or after pos; the end of
// the text when there is none.
std::size_t SkipPast(const std::string& text, std::size_t pos, const char* marker)
{
    const std::size_t found = text.find(marker, pos);
    return found == std::string::npos ? text.size() : found + std::strlen(marker);
}

// The position after the '>' that ends the tag opening at pos, stepping over
// quoted attribute values; also tells whether the tag closes itself.
std::size_t SkipTag(const std::string& text, std::size_t pos, bool& selfClosing)
{
    selfClosing = false;
    char quote = 0;
    for (std::size_t i = pos + 1; i < text.size() && text[i] != '\0'; ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            selfClosing = text[i - 1] == '/';
            return i + 1;
        }
    }
    return text.size();
}

// A DOCTYPE's internal subset holds declarations in brackets, whose '>'s do
// not end it.
std::size_t SkipDeclaration(const std::string& text, std::size_t pos)
{
    int brackets = 0;
    char quote = 0;
    for (std::size_t i = pos + 2; i < text.size() && text[i] != '\0'; ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++brackets;
        } else if (c == ']') {
            --brackets;
        } else if (c == '>' && brackets <= 0) {
            return i + 1;
        }
    }
    return text.size();
}

// TinyXML parses each level of elements one call deeper, so a document nested
// deeply enough would exhaust the stack of the thread that reads it. Its depth
// is measured on the bytes first, the way the parser will see the elements.
bool NestsTooDeep(const std::string& text)
{
    int depth = 0;
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] != '\0') {
        pos = text.find('<', pos);
        if (pos == std::string::npos)
            break;
        if (StartsAt(text, pos, "<!--")) {
            pos = SkipPast(text, pos + 4, "-->");
        } else if (StartsAt(text, pos, "<![CDATA[")) {
            pos = SkipPast(text, pos + 9, "]]>");
        } else if (StartsAt(text, pos, "<?")) {
            pos = SkipPast(text, pos + 2, "?>");
        } else if (StartsAt(text, pos, "<!")) {
            pos = SkipDeclaration(text, pos);
        } else if (StartsAt(text, pos, "</")) {
            --depth;
            pos = SkipPast(text, pos + 2, ">");
        } else {
            bool selfClosing = false;
            pos = SkipTag(text, pos, selfClosing);
            if (!selfClosing && ++depth > kMaxXmlDepth)
                return true;
        }
    }
    return false;
}

bool ParsePadded(TiXmlDocument& document, std::string& padded, TiXmlEncoding encoding)
{
    if (NestsTooDeep(padded)) {
        LogLine(
            StrPrintf("XML document nests elements deeper than %d levels; it is not read.", kMaxXmlDepth));
        document.Clear();
        document.ClearError();
        document.SetError(TiXmlBase::TIXML_ERROR, nullptr, nullptr, encoding);
        return false;
    }
    padded.append(kXmlPadding, '\0');
    document.Parse(padded.c_str(), nullptr, encoding);
    return !document.Error();
}

} // namespace

bool ParseXml(TiXmlDocument& document, const char* text, std::size_t size, TiXmlEncoding encoding)
{
    std::string padded;
    padded.reserve(size + kXmlPadding);
    if (text != nullptr)
        padded.assign(text, size);
    return ParsePadded(document, padded, encoding);
}

bool ReadXmlFile(const str& path, TiXmlDocument& document, TiXmlEncoding encoding)
{
    TFile file;
    if (!file.Open(path, kFileRead))
        return false;
    const unsigned size = file.GetSize();
    std::string content;
    content.reserve(std::size_t(size) + kXmlPadding);
    content.assign(size, '\0');
    content.resize(file.Read(&content[0], size));
    return ParsePadded(document, content, encoding);
}

} // namespace QL50
