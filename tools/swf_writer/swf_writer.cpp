/*
 * Builds an SWF movie in memory as a run of tags and hands back the whole file as a string. Each
 * definition, placement, action list and video frame is packed into a payload of its own, and Tag
 * puts a header before it and appends it to one shared buffer. Definitions draw their ids from one
 * counter, and placements refer to those ids, so a character is defined before it is placed.
 * ShowFrame closes what was written since the frame before. Finish comes last, because the file
 * header needs the frame count and the total length.
 */
#include "tools/swf_writer/swf_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>

namespace swf {

namespace {

// Public sizes and positions are in pixels and are multiplied by this on their way into shapes,
// matrices and bounds; bitmap and video sizes stay in pixels.
constexpr int kTwips = 20; // the format counts in twentieths of a pixel

enum TagCode : uint16_t
{
    kEnd = 0,
    kShowFrame = 1,
    kDefineShape = 2,
    kSetBackgroundColor = 9,
    kDoAction = 12,
    kDefineBitsLossless = 20,
    kDefineBitsJpeg2 = 21,
    kPlaceObject2 = 26,
    kRemoveObject2 = 28,
    kDefineVideoStream = 60,
    kVideoFrame = 61,
};

constexpr uint8_t kScreenVideoCodec = 3;

// Codes from 0x80 up carry a 16-bit length and a payload; lower ones are a single byte. Record
// relies on this split.
enum ActionCode : uint8_t
{
    kActionAdd = 0x0A,
    kActionStop = 0x07,
    kActionSetVariable = 0x1D,
    kActionGetVariable = 0x1C,
    kActionStringAdd = 0x21,
    kActionPush = 0x96,
    kActionGetUrl = 0x83,
    kActionGetUrl2 = 0x9A,
};

// Bit fields, most significant bit first, padded to whole bytes.
class Bits
{
public:
    void Unsigned(uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            m_current = uint8_t(m_current << 1 | ((value >> i) & 1));
            if (++m_used == 8)
                Flush();
        }
    }
    // Keeps the low count bits of the two's complement form, so -1 in 3 bits is 111. The value
    // must fit, or its top bits are lost; SignedBits gives a width that does. The count must stay
    // below 32 for the shift to be defined.
    void Signed(int32_t value, int count) { Unsigned(uint32_t(value) & ((1u << count) - 1), count); }

    std::vector<uint8_t> Done()
    {
        // Zero bits fill up the last byte, since the fields that follow a bit record start on a
        // whole byte. Nothing is added when the bits already end on one.
        if (m_used)
            Unsigned(0, 8 - m_used);
        return m_bytes;
    }

private:
    void Flush()
    {
        m_bytes.push_back(m_current);
        m_current = 0;
        m_used = 0;
    }
    std::vector<uint8_t> m_bytes;
    // Bits gathered so far, the newest lowest. Between calls m_used is 0 to 7, as the eighth bit
    // flushes the byte.
    uint8_t m_current = 0;
    int m_used = 0;
};

// Bits that hold a signed value, sign included.
int SignedBits(int32_t value)
{
    // Widens until the value fits the two's complement range: 20 is too large for 5 bits (-16 to
    // 15) and gets 6, while 0 needs just 1.
    int bits = 1;
    while (value < -(1 << (bits - 1)) || value >= (1 << (bits - 1)))
        ++bits;
    return bits;
}

// One width that fits all the values, for records that state a single bit count for several
// fields.
int SignedBits(std::initializer_list<int32_t> values)
{
    int bits = 1;
    for (int32_t value : values)
        bits = std::max(bits, SignedBits(value));
    return bits;
}

void Rect(Bits& bits, int32_t xMin, int32_t xMax, int32_t yMin, int32_t yMax)
{
    const int count = SignedBits({xMin, xMax, yMin, yMax});
    // The count itself has 5 bits, so a field can be at most 31 bits wide.
    bits.Unsigned(uint32_t(count), 5);
    for (int32_t value : {xMin, xMax, yMin, yMax})
        bits.Signed(value, count);
}

// Low byte first, the byte order of the format's whole-byte numbers. Higher bits are dropped, so
// the value must be below 65536.
void U16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value & 0xff));
    out.push_back(uint8_t(value >> 8 & 0xff));
}

void U32(std::vector<uint8_t>& out, uint32_t value)
{
    U16(out, value & 0xffff);
    U16(out, value >> 16);
}

// The zero byte ends the text for the reader, so a zero inside the text would cut it short.
void Text(std::vector<uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& bytes)
{
    // compressBound gives room for the worst case; compress2 then sets size to the length really
    // used, and the buffer is cut to it. An empty result means that zlib failed, as even empty
    // input packs to a few bytes.
    uLongf size = compressBound(uLong(bytes.size()));
    std::vector<uint8_t> packed(size);
    if (compress2(packed.data(), &size, bytes.data(), uLong(bytes.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    packed.resize(size);
    return packed;
}

// A shape's outline: four straight edges round a w by h rectangle (twips)
// from the origin, filled with fill style 1.
std::vector<uint8_t> RectangleRecords(int32_t w, int32_t h)
{
    Bits shape;
    shape.Unsigned(1, 4); // fill style index bits
    shape.Unsigned(0, 4); // line style index bits
    // Pick the fill and move to the origin.
    shape.Unsigned(0, 1);
    shape.Unsigned(0b00011, 5); // fill style 0 and a move follow
    shape.Unsigned(1, 5);
    shape.Signed(0, 1);
    shape.Signed(0, 1);
    shape.Unsigned(1, 1); // fill style 0 is the first style
    // Four straight edges round the rectangle, each horizontal or vertical.
    const struct
    {
        bool vertical;
        int32_t delta;
    } edges[] = {{false, w}, {true, h}, {false, -w}, {true, -h}};
    // The deltas add up to zero, so the outline closes where it began.
    for (const auto& edge : edges) {
        const int bits = std::max(2, SignedBits(edge.delta));
        shape.Unsigned(1, 1); // edge
        shape.Unsigned(1, 1); // straight
        // The width is stored less 2 in 4 bits, hence the minimum of 2 above and a limit of 17. An
        // edge of 100 pixels is 2000 twips, which takes 12 bits and stores 10. A side may be at
        // most 65535 twips, or 3276 whole pixels.
        shape.Unsigned(uint32_t(bits - 2), 4);
        shape.Unsigned(0, 1); // not a general line
        shape.Unsigned(edge.vertical ? 1 : 0, 1);
        shape.Signed(edge.delta, bits);
    }
    shape.Unsigned(0, 6); // end of shape
    return shape.Done();
}

} // namespace

void Actions::Record(uint8_t code, const std::vector<uint8_t>& payload)
{
    m_bytes.push_back(code);
    // For a code below 0x80 the payload is not written at all. The length covers the payload
    // alone, without the code and the length itself.
    if (code >= 0x80) {
        U16(m_bytes, uint32_t(payload.size()));
        Append(m_bytes, payload);
    }
}

Actions& Actions::Command(const std::string& command, const std::string& argument)
{
    std::vector<uint8_t> payload;
    // The player hands an address with this prefix to its host as a command, with the target text
    // as the argument. Command("quit", "") has a payload of 15 + 1 = 16 bytes.
    Text(payload, "FSCommand:" + command);
    Text(payload, argument);
    Record(kActionGetUrl, payload);
    return *this;
}

Actions& Actions::GetUrl(const std::string& url, const std::string& target)
{
    std::vector<uint8_t> payload;
    Text(payload, url);
    Text(payload, target);
    Record(kActionGetUrl, payload);
    return *this;
}

Actions& Actions::CommandFromStack()
{
    // Both texts come from the stack, and no prefix is added here: the command must be pushed with
    // its "FSCommand:" already in front.
    Record(kActionGetUrl2, {0});
    return *this;
}

Actions& Actions::Push(const std::string& text)
{
    std::vector<uint8_t> payload{0}; // a string
    Text(payload, text);
    Record(kActionPush, payload);
    return *this;
}

Actions& Actions::GetVariable()
{
    Record(kActionGetVariable, {});
    return *this;
}

Actions& Actions::SetVariable()
{
    Record(kActionSetVariable, {});
    return *this;
}

Actions& Actions::Add()
{
    Record(kActionAdd, {});
    return *this;
}

Actions& Actions::StringAdd()
{
    Record(kActionStringAdd, {});
    return *this;
}

Actions& Actions::Stop()
{
    Record(kActionStop, {});
    return *this;
}

MovieWriter::MovieWriter(int version, int width, int height, double framesPerSecond)
    : m_version(version), m_width(width), m_height(height), m_rate(framesPerSecond)
{
}

void MovieWriter::Tag(uint16_t code, const std::vector<uint8_t>& payload)
{
    // The code takes the upper ten bits and the length the lower six. A shape (code 2) of 10 bytes
    // gets 2 << 6 | 10 = 138. The length 0x3f is a marker that a 32-bit length follows, so a
    // payload of exactly 63 bytes already needs the long form.
    if (payload.size() < 0x3f) {
        U16(m_tags, uint32_t(code) << 6 | uint32_t(payload.size()));
    } else {
        U16(m_tags, uint32_t(code) << 6 | 0x3f);
        U32(m_tags, uint32_t(payload.size()));
    }
    Append(m_tags, payload);
}

void MovieWriter::SetBackground(Rgb colour)
{
    Tag(kSetBackgroundColor, {colour.r, colour.g, colour.b});
}

uint16_t MovieWriter::DefineRectangle(int width, int height, Rgb fill)
{
    // A solid fill.
    return DefineFilledRectangle(width, height, {0x00, fill.r, fill.g, fill.b});
}

// The bounds are padded to a whole byte before the style bytes follow. fillStyle must be one
// complete style, its type byte first, since the style count is fixed at 1.
uint16_t MovieWriter::DefineFilledRectangle(int width, int height, const std::vector<uint8_t>& fillStyle)
{
    const uint16_t id = m_nextCharacter++;
    const int32_t w = width * kTwips, h = height * kTwips;
    std::vector<uint8_t> payload;
    U16(payload, id);
    Bits bounds;
    Rect(bounds, 0, w, 0, h);
    Append(payload, bounds.Done());
    payload.push_back(1); // one fill style
    Append(payload, fillStyle);
    payload.push_back(0); // no line styles
    Append(payload, RectangleRecords(w, h));
    Tag(kDefineShape, payload);
    return id;
}

uint16_t MovieWriter::DefineJpegBitmap(const std::string& jpeg)
{
    const uint16_t id = m_nextCharacter++;
    std::vector<uint8_t> payload;
    U16(payload, id);
    payload.insert(payload.end(), jpeg.begin(), jpeg.end());
    Tag(kDefineBitsJpeg2, payload);
    return id;
}

uint16_t MovieWriter::DefineLosslessBitmap(int width, int height, const std::vector<Rgb>& pixels)
{
    const uint16_t id = m_nextCharacter++;
    std::vector<uint8_t> payload;
    U16(payload, id);
    payload.push_back(5); // 32-bit pixels, the first byte unused
    U16(payload, uint32_t(width));
    U16(payload, uint32_t(height));
    std::vector<uint8_t> rows;
    rows.reserve(pixels.size() * 4);
    // Four bytes a pixel keep each row a multiple of 32 bits, so rows need no padding. The pixels
    // must number width times height, which is not checked here.
    for (const Rgb& pixel : pixels)
        Append(rows, {0xff, pixel.r, pixel.g, pixel.b});
    Append(payload, Deflate(rows));
    Tag(kDefineBitsLossless, payload);
    return id;
}

// Returns the id of the new shape, not of the bitmap; the shape is what gets placed.
uint16_t MovieWriter::DefineBitmapRectangle(uint16_t bitmap, int width, int height)
{
    // A clipped bitmap fill, the bitmap's pixels scaled to twips.
    std::vector<uint8_t> fill{0x41};
    U16(fill, bitmap);
    Bits matrix;
    // 20.0 in 16.16 fixed point, 1310720, which takes 22 bits with its sign. Without the scale
    // each bitmap pixel would cover one twip, a twentieth of its size.
    const int32_t scale = kTwips << 16;
    const int scaleBits = SignedBits(scale);
    matrix.Unsigned(1, 1); // scale
    matrix.Unsigned(uint32_t(scaleBits), 5);
    matrix.Signed(scale, scaleBits);
    matrix.Signed(scale, scaleBits);
    matrix.Unsigned(0, 1); // no rotation
    matrix.Unsigned(0, 5); // no translation
    Append(fill, matrix.Done());
    return DefineFilledRectangle(width, height, fill);
}

uint16_t MovieWriter::DefineVideo(int frames, int width, int height)
{
    const uint16_t id = m_nextCharacter++;
    std::vector<uint8_t> payload;
    U16(payload, id);
    U16(payload, uint32_t(frames));
    U16(payload, uint32_t(width));
    U16(payload, uint32_t(height));
    payload.push_back(0); // no deblocking, no smoothing
    payload.push_back(kScreenVideoCodec);
    Tag(kDefineVideoStream, payload);
    return id;
}

void MovieWriter::VideoFrame(uint16_t video, int frame, int width, int height, const std::vector<Rgb>& pixels)
{
    // Screen video: the picture in blocks of 64 by 64 pixels from the
    // bottom left, each block's rows from the bottom, in BGR, deflated.
    constexpr int kBlock = 64;
    std::vector<uint8_t> payload;
    U16(payload, video);
    U16(payload, uint32_t(frame));
    Bits header;
    // The block size is stored in units of 16 less one, so 64 becomes 3. Width and height have 12
    // bits each and so end at 4095.
    header.Unsigned(kBlock / 16 - 1, 4);
    header.Unsigned(uint32_t(width), 12);
    header.Unsigned(kBlock / 16 - 1, 4);
    header.Unsigned(uint32_t(height), 12);
    Append(payload, header.Done());
    // Blocks at the top and right edges may be smaller. With a height of 100 the first pass takes
    // rows 99 to 36 and the second rows 35 to 0; a width of 150 gives columns of 64, 64 and 22.
    for (int top = height; top > 0; top -= kBlock) {
        const int blockHeight = std::min(kBlock, top);
        for (int left = 0; left < width; left += kBlock) {
            const int blockWidth = std::min(kBlock, width - left);
            std::vector<uint8_t> block;
            for (int row = top - 1; row >= top - blockHeight; --row)
                for (int x = left; x < left + blockWidth; ++x) {
                    const Rgb& pixel = pixels[std::size_t(row) * std::size_t(width) + std::size_t(x)];
                    Append(block, {pixel.b, pixel.g, pixel.r});
                }
            const std::vector<uint8_t> packed = Deflate(block);
            // This length is high byte first, unlike those written by U16. A full block is 12288
            // bytes before packing, so the length fits 16 bits.
            payload.push_back(uint8_t(packed.size() >> 8));
            payload.push_back(uint8_t(packed.size() & 0xff));
            Append(payload, packed);
        }
    }
    Tag(kVideoFrame, payload);
}

void MovieWriter::ShowVideoFrame(uint16_t depth, int ratio)
{
    // The depth must already hold the placed video. The ratio alone changes, so its position
    // stays.
    std::vector<uint8_t> payload{0x01 | 0x10}; // a move with a ratio
    U16(payload, depth);
    U16(payload, uint32_t(ratio));
    Tag(kPlaceObject2, payload);
}

// Flags: 0x01 changes what is on the depth, 0x02 names a character, 0x04 gives a matrix, 0x08 a
// colour transform. The matrix is written in every case, so callers must pass 0x04. The fields
// have to follow in this order.
void MovieWriter::PlaceObject(uint8_t flags, uint16_t character, uint16_t depth, int32_t x, int32_t y,
                              int alpha)
{
    if (alpha >= 0)
        flags |= 0x08;
    std::vector<uint8_t> payload{flags};
    U16(payload, depth);
    if (flags & 0x02)
        U16(payload, character);
    Bits matrix;
    matrix.Unsigned(0, 1); // no scale
    matrix.Unsigned(0, 1); // no rotation
    const int bits = SignedBits({x, y});
    matrix.Unsigned(uint32_t(bits), 5);
    matrix.Signed(x, bits);
    matrix.Signed(y, bits);
    Append(payload, matrix.Done());
    if (alpha >= 0) {
        // Multiplication terms only, in 8.8 fixed point: the colours kept,
        // the opacity scaled.
        const int32_t terms[] = {256, 256, 256, alpha};
        // 256 stands for 1.0 and needs 10 bits signed; counting it in keeps the width right for
        // the colour terms when alpha is small.
        const int termBits = SignedBits({256, alpha});
        Bits transform;
        transform.Unsigned(0, 1); // no addition terms
        transform.Unsigned(1, 1); // multiplication terms
        transform.Unsigned(uint32_t(termBits), 4);
        for (int32_t term : terms)
            transform.Signed(term, termBits);
        Append(payload, transform.Done());
    }
    Tag(kPlaceObject2, payload);
}

void MovieWriter::Place(uint16_t character, uint16_t depth, int x, int y)
{
    PlaceObject(0x02 | 0x04, character, depth, x * kTwips, y * kTwips);
}

void MovieWriter::Move(uint16_t depth, double x, double y)
{
    // Rounds to the nearest twip: 10.26 pixels are 205.2 twips and become 205. The character 0 is
    // not written, as flag 0x02 is off.
    PlaceObject(0x01 | 0x04, 0, depth, int32_t(std::lround(x * kTwips)), int32_t(std::lround(y * kTwips)));
}

void MovieWriter::MoveFaded(uint16_t depth, double x, double y, double opacity)
{
    // The clamp also keeps alpha from going negative, which PlaceObject takes as no transform:
    // -0.5 would give -128 and leave the opacity untouched instead of hiding the object.
    const double clamped = opacity < 0 ? 0 : opacity > 1 ? 1 : opacity;
    PlaceObject(0x01 | 0x04, 0, depth, int32_t(std::lround(x * kTwips)), int32_t(std::lround(y * kTwips)),
                int(std::lround(clamped * 256)));
}

void MovieWriter::PlaceFaded(uint16_t character, uint16_t depth, double x, double y, double opacity)
{
    const double clamped = opacity < 0 ? 0 : opacity > 1 ? 1 : opacity;
    PlaceObject(0x02 | 0x04, character, depth, int32_t(std::lround(x * kTwips)),
                int32_t(std::lround(y * kTwips)), int(std::lround(clamped * 256)));
}

void MovieWriter::Remove(uint16_t depth)
{
    std::vector<uint8_t> payload;
    U16(payload, depth);
    Tag(kRemoveObject2, payload);
}

void MovieWriter::Do(const Actions& actions)
{
    std::vector<uint8_t> payload = actions.Bytes();
    // A zero code ends the action list. It goes on a copy, so the same Actions can be extended or
    // used for another frame.
    payload.push_back(0);
    Tag(kDoAction, payload);
}

void MovieWriter::ShowFrame()
{
    Tag(kShowFrame, {});
    // Finish writes this count into the header, so frames must be closed here and not by a bare
    // tag.
    ++m_frames;
}

std::string MovieWriter::FinishCompressed()
{
    const std::string plain = Finish();
    // The first 8 bytes, signature, version and length, stay uncompressed. The length remains that
    // of the plain file, as the format asks; the first letter tells the player to inflate the
    // rest.
    const std::vector<uint8_t> body(plain.begin() + 8, plain.end());
    std::vector<uint8_t> file(plain.begin(), plain.begin() + 8);
    file[0] = 'C';
    Append(file, Deflate(body));
    return std::string(file.begin(), file.end());
}

std::string MovieWriter::Finish()
{
    Tag(kEnd, {});
    std::vector<uint8_t> body;
    Bits frame;
    Rect(frame, 0, m_width * kTwips, 0, m_height * kTwips);
    Append(body, frame.Done());
    // Frames per second in 8.8 fixed point: 12 becomes 3072 and 29.97 becomes 7672.
    U16(body, uint32_t(std::lround(m_rate * 256)) & 0xffff);
    U16(body, m_frames);
    Append(body, m_tags);

    std::vector<uint8_t> file{'F', 'W', 'S', uint8_t(m_version)};
    // The length counts the whole file, including the 8 bytes up to the end of this field.
    U32(file, uint32_t(8 + body.size()));
    Append(file, body);
    // The tags are gone after this while the frame count stays, so a second call would not give
    // the same movie. Call either Finish or FinishCompressed, once.
    m_tags.clear();
    return std::string(file.begin(), file.end());
}

} // namespace swf
