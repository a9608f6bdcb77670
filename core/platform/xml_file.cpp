#include "core/platform/xml_file.h"

#include "core/platform/file.h"

namespace QL50 {

namespace {

bool ParsePadded(TiXmlDocument& document, std::string& padded, TiXmlEncoding encoding)
{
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
