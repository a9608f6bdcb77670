#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace QL50 {

// Base64 with the standard alphabet and '=' padding.

std::string Base64Encode(const uint8_t* data, size_t length);

// Decodes text that is Base64 through and through; the closing '=' padding
// may be missing. False, leaving `out` empty, for any character outside the
// alphabet, '=' other than at the end, or a length no whole bytes encode to.
bool Base64Decode(const char* text, size_t length, std::vector<uint8_t>& out);

// The 6-bit value of an alphabet character; -1 for anything else, '=' too.
int Base64Value(char c);

} // namespace QL50
