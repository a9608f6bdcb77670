// The movie protocol as both ends read it: bytes arriving in pieces become
// lines, lines become fields, and fields become numbers and the place of an
// "embed". Whatever arrives, every line read decodes the same after it is
// written again, and a number or a place is taken only whole.
#include "host/movie/movie_protocol.h"
#include "tests/fuzz/fuzz_support.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace host::movie;
    if (size == 0)
        return 0;
    // The first byte chooses how the rest arrives: in pieces of 1 to 256.
    const size_t piece = size_t(data[0]) + 1;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    LineAssembler lines;
    size_t taken = 0;
    for (size_t at = 0; at < length; at += piece) {
        lines.Append(bytes + at, std::min(piece, length - at));
        for (std::string line; lines.Take(line);) {
            taken += line.size() + 1;
            QL_FUZZ_CHECK(line.find('\n') == std::string::npos);
            std::vector<std::string> fields;
            if (!DecodeLine(line, fields))
                continue;
            QL_FUZZ_CHECK(!fields.empty());
            const std::string written = EncodeLine(fields);
            QL_FUZZ_CHECK(written.find('\n') == written.size() - 1);
            std::vector<std::string> again;
            QL_FUZZ_CHECK(DecodeLine(written.substr(0, written.size() - 1), again) && again == fields);
            for (const std::string& field : fields) {
                int value = 0;
                if (DecodeInteger(field, value)) {
                    // A sign at most, then nothing but digits.
                    const size_t digits = field[0] == '-' || field[0] == '+' ? 1 : 0;
                    QL_FUZZ_CHECK(field.size() > digits &&
                                  field.find_first_not_of("0123456789", digits) == std::string::npos);
                }
            }
            EmbedPlace place;
            if (DecodeEmbed(fields, place))
                QL_FUZZ_CHECK(place.window > 0 && place.width > 0 && place.height > 0);
        }
    }
    // Every byte up to the last line feed was handed out, and no more.
    const std::string all(bytes, length);
    const size_t last = all.rfind('\n');
    QL_FUZZ_CHECK(taken == (last == std::string::npos ? 0 : last + 1));
    return 0;
}
