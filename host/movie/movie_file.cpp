// Reads what a movie file says about itself: its header, and the colour its
// first frame gives the stage. Built into the movie host as well, which has
// nothing else of this layer.
#include "host/movie/movie.h"

#include <zlib.h>

#include <cstring>
#include <vector>

namespace host::movie {
namespace {

// The result is false in every case, so a caller can set the reason and leave in one return
// statement. A null error is accepted, and ReadBackground relies on that.
bool Fail(std::string* error, const char* reason)
{
    if (error)
        *error = reason;
    return false;
}

// Reads bits most significant first, as the frame rectangle stores them.
class BitReader
{
public:
    BitReader(const uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool Read(int count, uint32_t& value)
    {
        value = 0;
        for (int i = 0; i < count; ++i) {
            // Tested before each bit, so a read that runs out stops at the last byte; the value is
            // then partial and must not be used.
            if (m_bit / 8 >= m_size)
                return false;
            // Bit 10, for example, lies in byte 1, and 10 % 8 = 2 makes the shift 5, the third bit
            // from the top.
            const int bit = (m_data[m_bit / 8] >> (7 - m_bit % 8)) & 1;
            value = (value << 1) | uint32_t(bit);
            ++m_bit;
        }
        return true;
    }

    bool ReadSigned(int count, int32_t& value)
    {
        uint32_t raw;
        if (!Read(count, raw))
            return false;
        // Copies the sign bit upwards: with count 5, raw 22 (10110) has bit 4 set and becomes -10.
        // Counts 0 and 32 stay out because the shifts would be undefined for them, and neither
        // needs extending.
        if (count > 0 && count < 32 && (raw & (1u << (count - 1))))
            raw |= ~((1u << count) - 1);
        value = int32_t(raw);
        return true;
    }

    // The byte after the last bit read.
    std::size_t NextByte() const { return (m_bit + 7) / 8; }

private:
    const uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_bit = 0;
};

// The rectangle, frame rate and frame count that follow the first 8 bytes.
bool ReadFrameInfo(const uint8_t* body, std::size_t size, Header& header, std::string* error)
{
    BitReader bits(body, size);
    uint32_t fieldBits;
    int32_t xMin, xMax, yMin, yMax;
    if (!bits.Read(5, fieldBits) || !bits.ReadSigned(int(fieldBits), xMin) ||
        !bits.ReadSigned(int(fieldBits), xMax) || !bits.ReadSigned(int(fieldBits), yMin) ||
        !bits.ReadSigned(int(fieldBits), yMax))
        return Fail(error, "the header ends inside the frame size");
    const std::size_t next = bits.NextByte();
    // The rate and count start on a whole byte: a field width of 15 uses 5 + 60 = 65 bits, so next
    // is 9 and at least 13 bytes are needed.
    if (size < next + 4)
        return Fail(error, "the header ends before the frame rate and count");
    if (xMax < xMin || yMax < yMin)
        return Fail(error, "the frame size is negative");
    // The division drops a remainder: from 0 to 11000 the width is 550, and from 0 to 11010 it is
    // 550 too.
    header.width = int((int64_t(xMax) - xMin) / 20);
    header.height = int((int64_t(yMax) - yMin) / 20);
    // The first byte is the fraction and the second the whole part: 0x80 then 0x18 gives 24.5.
    header.frameRate = body[next + 1] + body[next] / 256.0;
    header.frameCount = body[next + 2] | (body[next + 3] << 8);
    header.hasFrameInfo = true;
    return true;
}

// Inflates as much of the stream as the bytes given hold, up to the room
// of the output.
bool InflateStart(const uint8_t* data, std::size_t size, std::vector<uint8_t>& out)
{
    z_stream stream;
    // inflateInit reads the allocator fields, and zeroed ones make zlib use its own allocation
    // functions, so this has to come first.
    std::memset(&stream, 0, sizeof stream);
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = uInt(size);
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    const int status = inflate(&stream, Z_SYNC_FLUSH);
    // On entry the size of out is the room offered, from here on it is the bytes produced: 64
    // offered with 40 left over leaves 24.
    out.resize(out.size() - stream.avail_out);
    inflateEnd(&stream);
    return status == Z_OK || status == Z_STREAM_END || (status == Z_BUF_ERROR && !out.empty());
}

} // namespace

bool ReadHeader(const void* data, std::size_t size, Header& header, std::string* error)
{
    header = Header();
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (bytes == nullptr || size < 8)
        return Fail(error, "the file is shorter than a movie header");
    if (bytes[1] != 'W' || bytes[2] != 'S')
        return Fail(error, "the file has no movie signature");
    switch (bytes[0]) {
    case 'F':
        header.compression = Compression::kNone;
        break;
    case 'C':
        header.compression = Compression::kZlib;
        break;
    case 'Z':
        header.compression = Compression::kLzma;
        break;
    default:
        return Fail(error, "the file has no movie signature");
    }
    header.version = bytes[3];
    if (header.version == 0)
        return Fail(error, "the movie states version 0");
    header.length =
        uint32_t(bytes[4]) | uint32_t(bytes[5]) << 8 | uint32_t(bytes[6]) << 16 | uint32_t(bytes[7]) << 24;

    const std::size_t limit = size < kHeaderBytes ? size : kHeaderBytes;
    switch (header.compression) {
    case Compression::kNone:
        return ReadFrameInfo(bytes + 8, limit - 8, header, error);
    case Compression::kZlib: {
        // The frame fields take at most 21 bytes once inflated.
        std::vector<uint8_t> body(64);
        if (!InflateStart(bytes + 8, limit - 8, body))
            return Fail(error, "the compressed header does not inflate");
        return ReadFrameInfo(body.data(), body.size(), header, error);
    }
    // This body is not unpacked: the call succeeds with the version and length, but ReadFrameInfo
    // does not run, so the frame fields keep their defaults.
    case Compression::kLzma:
        break;
    }
    return true;
}

bool ReadBackground(const void* data, std::size_t size, uint32_t& rgb)
{
    Header header;
    if (!ReadHeader(data, size, header, nullptr) || !header.hasFrameInfo)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    const std::size_t limit = size < kBackgroundBytes ? size : kBackgroundBytes;
    std::vector<uint8_t> inflated;
    const uint8_t* body = bytes + 8;
    std::size_t bodySize = limit - 8;
    // What ReadHeader inflated was local to it, so the stream is inflated again from its start.
    if (header.compression == Compression::kZlib) {
        inflated.resize(kBackgroundBytes);
        if (!InflateStart(bytes + 8, limit - 8, inflated))
            return false;
        body = inflated.data();
        bodySize = inflated.size();
    }
    // The tags follow the frame rectangle, rate and count; each starts with
    // its code and a short length, or the mark of a long one.
    constexpr unsigned kEnd = 0, kShowFrame = 1, kSetBackgroundColor = 9;
    BitReader bits(body, bodySize);
    uint32_t fieldBits = 0;
    if (!bits.Read(5, fieldBits))
        return false;
    std::size_t at = (5 + 4 * std::size_t(fieldBits) + 7) / 8 + 4;
    while (at + 2 <= bodySize) {
        // Little-endian, with the code in the upper ten bits and the length in the lower six:
        // bytes 0x43 0x02 make 0x0243, which is code 9 with length 3.
        const unsigned codeAndLength = unsigned(body[at]) | unsigned(body[at + 1]) << 8;
        at += 2;
        const unsigned code = codeAndLength >> 6;
        std::size_t length = codeAndLength & 0x3F;
        if (length == 0x3F) {
            if (at + 4 > bodySize)
                return false;
            length = std::size_t(body[at]) | std::size_t(body[at + 1]) << 8 |
                     std::size_t(body[at + 2]) << 16 | std::size_t(body[at + 3]) << 24;
            at += 4;
        }
        // A colour has to come before the first frame is shown, so the search ends there. The
        // length is compared with what is left, not added to at, so a huge one cannot wrap round;
        // at is no larger than bodySize here.
        if (code == kEnd || code == kShowFrame || length > bodySize - at)
            return false;
        if (code == kSetBackgroundColor) {
            if (length < 3)
                return false;
            rgb = uint32_t(body[at]) << 16 | uint32_t(body[at + 1]) << 8 | uint32_t(body[at + 2]);
            return true;
        }
        at += length;
    }
    return false;
}

} // namespace host::movie
