#pragma once

#include "core/platform/str.h"

#include <cstddef>
#include <string>
#include <tinyxml.h>

namespace QL50 {

// Every XML reader of the engine parses through these. TinyXML steps over a
// UTF-8 lead byte's whole sequence before it looks at the bytes it passed, so
// a text that ends in a lead byte walks it past the terminating NUL and on
// through whatever follows the buffer. The text is therefore handed over
// with enough NULs after it that any such step still lands on one.
constexpr std::size_t kXmlPadding = 8;

// Documents nesting elements deeper than this are refused unparsed, with a
// log line and the document's error set.
constexpr int kMaxXmlDepth = 1000;

// Parses size bytes of text (up to its first NUL, as TinyXML reads it); false
// when the document has an error.
bool ParseXml(TiXmlDocument& document, const char* text, std::size_t size,
              TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);

// Reads a whole file through the engine's file layer and parses it; false
// when the file does not open or the document has an error.
bool ReadXmlFile(const str& path, TiXmlDocument& document, TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);

} // namespace QL50
