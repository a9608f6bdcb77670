/*
 * Converts between bytes and Base64 text by passing 6-bit values through a bit buffer. Base64Value
 * inverts the alphabet table, so the two must stay in step.
 */
#include "core/platform/base64.h"

namespace QL50 {
namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

std::string Base64Encode(const uint8_t* data, size_t length)
{
    std::string text;
    // Each started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    text.reserve((length + 2) / 3 * 4);
    for (size_t i = 0; i < length; i += 3) {
        const size_t count = length - i < 3 ? length - i : 3;
        uint32_t group = uint32_t(data[i]) << 16;
        if (count > 1) {
            group |= uint32_t(data[i + 1]) << 8;
        }
        if (count > 2) {
            group |= data[i + 2];
        }
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        // A group of one byte fills two characters and a group of two fills three; '=' stands in
        // for the rest.
        text += count > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        text += count > 2 ? kAlphabet[group & 63] : '=';
    }
    return text;
}

bool Base64Decode(const char* text, size_t length, std::vector<uint8_t>& out)
{
    out.clear();
    size_t padding = 0;
    // Strips at most two; a third '=' stays in the text and fails as a character outside the
    // alphabet.
    while (padding < 2 && length > 0 && text[length - 1] == '=') {
        --length;
        ++padding;
    }
    // A lone character after the last whole group carries fewer than 8 bits.
    if (length % 4 == 1) {
        return false;
    }
    out.reserve(length / 4 * 3 + 2);
    uint32_t bits = 0;
    int bitCount = 0;
    for (size_t i = 0; i < length; ++i) {
        const int value = Base64Value(text[i]);
        if (value < 0) {
            out.clear();
            return false;
        }
        bits = bits << 6 | uint32_t(value);
        bitCount += 6;
        // Bits already written out may stay above bitCount, as the cast to 8 bits cuts them off.
        // For "Zg", 12 bits arrive, 8 become "f" and the last 4 are dropped.
        if (bitCount >= 8) {
            bitCount -= 8;
            out.push_back(uint8_t(bits >> bitCount));
        }
    }
    return true;
}

} // namespace QL50
