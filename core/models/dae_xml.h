#pragma once

// Small readers of TinyXML elements that the COLLADA readers share: each
// takes a null element and answers as for an absent one.

#include <tinyxml.h>

#include <cstdint>
#include <string>

namespace QL50::dae_xml {

// A count attribute beyond this is not believed: an array's declared length
// is cut to it.
constexpr int64_t kMaxDeclaredCount = 1 << 24;

inline const char* Text(const TiXmlElement* element)
{
    const char* text = element ? element->GetText() : nullptr;
    return text ? text : "";
}

inline std::string Attribute(const TiXmlElement* element, const char* name)
{
    const char* value = element ? element->Attribute(name) : nullptr;
    return value ? value : "";
}

// The integer attribute, or fallback when it is absent or no number.
inline int IntAttribute(const TiXmlElement* element, const char* name, int fallback)
{
    int value = 0;
    if (!element || element->QueryIntAttribute(name, &value) != TIXML_SUCCESS) {
        return fallback;
    }
    return value;
}

inline const TiXmlElement* Child(const TiXmlElement* element, const char* name)
{
    return element ? element->FirstChildElement(name) : nullptr;
}

} // namespace QL50::dae_xml
