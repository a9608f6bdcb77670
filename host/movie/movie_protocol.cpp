#include "host/movie/movie_protocol.h"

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
    if (field.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(field.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    value = int(parsed);
    return true;
}

} // namespace host::movie
