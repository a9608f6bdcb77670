/*
 * Turns messages into single text lines and back, and reads numbers out of their fields.
 * EncodeLine separates fields with tabs and ends the line with a newline, escaping those bytes
 * inside a field, so a raw tab or newline is always structure. LineAssembler cuts a byte stream
 * into such lines, which DecodeLine then splits and unescapes.
 */
#include "host/movie/movie_protocol.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace host::movie {
namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

std::string EncodeLine(const std::vector<std::string>& fields)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += '\t';
        for (const char c : fields[i]) {
            // Where char is signed, bytes from 0x80 up would be negative, count as below 0x20 and
            // be escaped; unsigned, UTF-8 text passes unchanged.
            const unsigned char byte = static_cast<unsigned char>(c);
            if (byte == '%' || byte < 0x20 || byte == 0x7f) {
                line += '%';
                line += kDigits[byte >> 4];
                line += kDigits[byte & 15];
            } else {
                line += c;
            }
        }
    }
    line += '\n';
    return line;
}

bool DecodeLine(const std::string& line, std::vector<std::string>& fields)
{
    fields.clear();
    fields.emplace_back();
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '%') {
            // An escape cut off by the end of the line counts as a bad digit. "%41" gives 4 * 16 +
            // 1 = 65, the letter A; "%4" fails.
            const int high = i + 1 < line.size() ? HexValue(line[i + 1]) : -1;
            const int low = i + 2 < line.size() ? HexValue(line[i + 2]) : -1;
            if (high < 0 || low < 0)
                return false;
            fields.back() += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            fields.back() += c;
        }
    }
    return true;
}

bool DecodeInteger(const std::string& field, int& value)
{
    // The whole field, NUL bytes too, must be the number: strtol alone would
    // stop at a NUL or skip leading space.
    if (field.empty() || std::isspace(static_cast<unsigned char>(field[0])))
        return false;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(field.c_str(), &end, 10);
    if (end != field.c_str() + field.size() || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    value = int(parsed);
    return true;
}

void LineAssembler::Append(const char* bytes, std::size_t size)
{
    // What earlier lines took is dropped before the buffer grows.
    if (m_start > 0) {
        m_buffer.erase(0, m_start);
        // m_scanned is at least m_start at all times, so this cannot go below zero.
        m_scanned -= m_start;
        m_start = 0;
    }
    m_buffer.append(bytes, size);
}

bool LineAssembler::Take(std::string& line)
{
    const std::size_t end = m_buffer.find('\n', m_scanned);
    if (end == std::string::npos) {
        // The next search starts behind the bytes already looked at, so a long line that arrives
        // in pieces is not scanned from its beginning each time.
        m_scanned = m_buffer.size();
        return false;
    }
    line.assign(m_buffer, m_start, end - m_start);
    m_start = end + 1;
    m_scanned = m_start;
    return true;
}

void LineAssembler::Clear()
{
    m_buffer.clear();
    m_start = 0;
    m_scanned = 0;
}

bool DecodeEmbed(const std::vector<std::string>& fields, EmbedPlace& place)
{
    // The leading digit is required because strtoull accepts a minus sign and wraps the value
    // round to a huge one.
    if (fields.size() != 6 || fields[1].empty() || !std::isdigit(static_cast<unsigned char>(fields[1][0])))
        return false;
    errno = 0;
    char* end = nullptr;
    // Base 0 takes the notation from the prefix: "0x2a" is 42, and "010" is octal 8.
    const unsigned long long window = std::strtoull(fields[1].c_str(), &end, 0);
    if (end != fields[1].c_str() + fields[1].size() || errno == ERANGE || window == 0 || window > ULONG_MAX)
        return false;
    // Filled apart, so place stays untouched when a later field fails.
    EmbedPlace decoded;
    decoded.window = static_cast<unsigned long>(window);
    if (!DecodeInteger(fields[2], decoded.x) || !DecodeInteger(fields[3], decoded.y) ||
        !DecodeInteger(fields[4], decoded.width) || !DecodeInteger(fields[5], decoded.height) ||
        decoded.width <= 0 || decoded.height <= 0)
        return false;
    place = decoded;
    return true;
}

} // namespace host::movie
