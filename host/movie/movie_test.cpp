/*
 * Tests the reading of movie files, the search for the player's parts, the host's line protocol
 * and the translation of key symbols. The header tests build their movies in memory: FrameFields
 * packs the frame fields, Tag and Join put tags behind them, and Movie adds the eight header bytes
 * in front, compressing the rest for 'C'. The player test works in a temporary folder and changes
 * a process-wide environment variable, which it puts back at its end. The protocol tests call the
 * coders directly, with no host process.
 */
#include "host/movie/movie.h"
#include "host/movie/movie_keys.h"
#include "host/movie/movie_protocol.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The frame fields: the rectangle in twentieths of a pixel with the given
// field width, then the rate (8.8) and the count.
Bytes FrameFields(int bits, int32_t xMax, int32_t yMax, uint16_t rate88, uint16_t frames)
{
    Bytes out;
    uint32_t acc = 0;
    int used = 0;
    // Appends the low `count` bits of the value, highest bit first, and moves each full byte to
    // `out`. A negative value thus goes in as two's complement cut to the field's width.
    auto put = [&](uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            acc = (acc << 1) | ((value >> i) & 1);
            if (++used == 8) {
                out.push_back(uint8_t(acc));
                acc = 0;
                used = 0;
            }
        }
    };
    // Five bits give the width of the four values that follow. With 16 that makes 5 + 4 * 16 = 69
    // bits, so the rectangle takes nine bytes.
    put(uint32_t(bits), 5);
    for (int32_t v : {0, xMax, 0, yMax})
        put(uint32_t(v), bits);
    // The rate starts on a byte boundary, so the last bits move to the top of their byte and zeros
    // fill the rest: 69 bits leave 5 in use, a shift by 3.
    if (used)
        out.push_back(uint8_t(acc << (8 - used)));
    // Low byte first, unlike the bits above. The low byte of the rate is its fraction: 0x1E80 is
    // 30 + 128/256 = 30.5.
    out.push_back(uint8_t(rate88 & 0xFF));
    out.push_back(uint8_t(rate88 >> 8));
    out.push_back(uint8_t(frames & 0xFF));
    out.push_back(uint8_t(frames >> 8));
    return out;
}

// A movie of the given signature around the body. The length is written as passed, low byte first,
// and is not computed from the body, so a test can check that exactly this number is read back.
Bytes Movie(char signature, uint8_t version, const Bytes& fields, uint32_t length = 1000)
{
    Bytes body = fields;
    if (signature == 'C') {
        body.resize(body.size() + 200, 0); // the rest of a movie compresses along
        // compressBound gives the largest size the result can have; compress then stores the real
        // one in packedSize, and the buffer is cut to it. Only the body is packed, since the eight
        // header bytes stay readable in a compressed movie.
        uLongf packedSize = compressBound(uLong(body.size()));
        Bytes packed(packedSize);
        compress(packed.data(), &packedSize, body.data(), uLong(body.size()));
        packed.resize(packedSize);
        body = std::move(packed);
    }
    // The header goes in front of the body: the body appended to a vector
    // of the eight header bytes makes GCC 12 see a copy past their end.
    body.insert(body.begin(), {uint8_t(signature), 'W', 'S', version, uint8_t(length), uint8_t(length >> 8),
                               uint8_t(length >> 16), uint8_t(length >> 24)});
    return body;
}

TEST(MovieHeaderTest, PlainAndCompressedHeadersGiveTheFrameSizeRateAndCount)
{
    const Bytes fields = FrameFields(16, 1024 * 20, 768 * 20, 0x1E80, 240); // 30.5 frames a second
    for (char signature : {'F', 'C'}) {
        // A fresh header for each signature, so that no value read from the plain movie can
        // satisfy the checks on the compressed one.
        host::movie::Header header;
        std::string error;
        const Bytes movie = Movie(signature, 9, fields, 123456);
        ASSERT_TRUE(host::movie::ReadHeader(movie.data(), movie.size(), header, &error))
            << signature << error;
        EXPECT_EQ(header.compression,
                  signature == 'F' ? host::movie::Compression::kNone : host::movie::Compression::kZlib);
        EXPECT_EQ(header.version, 9);
        EXPECT_EQ(header.length, 123456u);
        EXPECT_TRUE(header.hasFrameInfo);
        EXPECT_EQ(header.width, 1024);
        EXPECT_EQ(header.height, 768);
        EXPECT_DOUBLE_EQ(header.frameRate, 30.5);
        EXPECT_EQ(header.frameCount, 240);
    }
}

TEST(MovieHeaderTest, LzmaMoviesAreRecognisedWithoutTheirFrameFields)
{
    // The length bytes 0, 1, 0, 0 read low byte first as 256. The four bytes after the header are
    // filler and no real LZMA stream, so the test passes only if the reader does without unpacking
    // them.
    const Bytes movie = {'Z', 'W', 'S', 13, 0, 1, 0, 0, 1, 2, 3, 4};
    host::movie::Header header;
    // The error text is optional: a null pointer is accepted here.
    ASSERT_TRUE(host::movie::ReadHeader(movie.data(), movie.size(), header, nullptr));
    EXPECT_EQ(header.compression, host::movie::Compression::kLzma);
    EXPECT_EQ(header.version, 13);
    EXPECT_EQ(header.length, 256u);
    EXPECT_FALSE(header.hasFrameInfo);
}

TEST(MovieHeaderTest, WhatIsNoMovieHeaderIsRefusedWithAReason)
{
    const Bytes good = Movie('F', 6, FrameFields(16, 200, 200, 0x0C00, 1));
    // Twelve bytes hold the whole eight-byte header but only four of the rectangle's nine, so the
    // data ends inside the frame fields.
    Bytes truncated(good.begin(), good.begin() + 12);
    Bytes damaged = Movie('C', 6, FrameFields(16, 200, 200, 0x0C00, 1));
    // Starting at byte 8 leaves signature, version and length intact, so the refusal has to come
    // from the stream itself: 0xA5 cannot open a zlib stream, whose first byte has 8 in its low
    // four bits for deflate.
    for (size_t i = 8; i < damaged.size(); ++i)
        damaged[i] = 0xA5;
    const struct
    {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"short", {'F', 'W', 'S', 6}},
        {"a picture", {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 0}},
        {"version 0", Movie('F', 0, FrameFields(16, 200, 200, 0x0C00, 1))},
        {"truncated", truncated},
        {"negative size", Movie('F', 6, FrameFields(16, -200, 200, 0x0C00, 1))},
        {"damaged stream", damaged},
    };
    for (const auto& c : cases) {
        host::movie::Header header;
        std::string error;
        // For the empty case data() may be a null pointer, so the reader has to go by the size
        // before it looks at a byte.
        EXPECT_FALSE(host::movie::ReadHeader(c.bytes.data(), c.bytes.size(), header, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

// A tag: its code and length in the short form, or the long one when asked
// or needed, then its body.
Bytes Tag(uint16_t code, const Bytes& body, bool longForm = false)
{
    // The low six bits hold the length, and 0x3F there announces a four-byte length instead. A
    // body of 62 bytes is therefore the longest the short form can carry.
    const bool wide = longForm || body.size() >= 0x3F;
    // Code 9 with three bytes of body gives 9 * 64 + 3 = 0x0243, written low byte first as 0x43,
    // 0x02.
    const uint16_t head = uint16_t(code << 6 | (wide ? 0x3F : body.size()));
    Bytes out = {uint8_t(head), uint8_t(head >> 8)};
    if (wide)
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(uint8_t(body.size() >> shift));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The stage's colour is read from the tags of the first frame, whatever
// comes before it there; a frame shown, an end, bytes that end early or an
// LZMA body give none.
TEST(MovieHeaderTest, TheStagesColourIsReadFromTheFirstFrame)
{
    const Bytes fields = FrameFields(16, 400 * 20, 300 * 20, 0x0C00, 1);
    const Bytes attributes = Tag(69, {0x08, 0, 0, 0});
    const Bytes colour = Tag(9, {0xDC, 0x1E, 0x28});
    // 300 bytes are too many for the short form, so a reader must understand the long length to
    // get past this tag.
    const Bytes longText = Tag(77, Bytes(300, 'x'));
    const Bytes showFrame = Tag(1, {});
    const Bytes whole = Movie('F', 10, Join({fields, attributes, colour}));
    // The fourth case puts the colour behind the tag that shows the frame, where it no longer
    // counts. The sixth drops just the last byte of the colour, which must not give a colour made
    // of two parts.
    const struct
    {
        const char* what;
        Bytes bytes;
        bool found;
    } cases[] = {
        {"plain", whole, true},
        {"compressed", Movie('C', 10, Join({fields, attributes, colour})), true},
        {"after a long tag", Movie('F', 10, Join({fields, longText, Tag(9, {0xDC, 0x1E, 0x28}, true)})),
         true},
        {"after the first frame", Movie('F', 10, Join({fields, attributes, showFrame, colour})), false},
        {"none", Movie('C', 10, Join({fields, attributes})), false},
        {"ending inside it", Bytes(whole.begin(), whole.end() - 1), false},
        {"lzma", {'Z', 'W', 'S', 13, 0, 1, 0, 0, 1, 2, 3, 4}, false},
    };
    for (const auto& c : cases) {
        uint32_t rgb = 0;
        EXPECT_EQ(host::movie::ReadBackground(c.bytes.data(), c.bytes.size(), rgb), c.found) << c.what;
        // The three body bytes 0xDC, 0x1E, 0x28 become one number with the first byte highest;
        // without a colour the result stays 0.
        EXPECT_EQ(rgb, c.found ? 0xDC1E28u : 0u) << c.what;
    }
    Bytes overlong = Movie('F', 10, Join({fields, longText, colour}));
    // The index skips the header, the frame fields and the tag's two head bytes, and so hits the
    // lowest length byte. 300 is 0x012C and becomes 0x01FF = 511, while the whole file has only
    // 332 bytes.
    overlong[8 + fields.size() + 2] = 0xFF; // the long tag's length, far past the file's end
    uint32_t rgb = 0;
    EXPECT_FALSE(host::movie::ReadBackground(overlong.data(), overlong.size(), rgb));
}

// The player is there only when both the host program and Ruffle's folder
// are in the folder the override names.
TEST(MoviePlayerTest, ThePlayerNeedsTheHostAndRuffleBesideIt)
{
    // mkdtemp writes the folder's real name over the six X's, so this must be a writable array and
    // not a pointer to a literal.
    char folderTemplate[] = "/tmp/ql_movie_player_XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const std::string folder = folderTemplate;
    const std::string host = folder + "/movie-host";
    const std::string ruffle = folder + "/ruffle";
    const char* saved = std::getenv("VMR4_MOVIE_HOST_DIR");
    // Copied before setenv, which may invalidate the text getenv points to. Afterwards `saved`
    // serves only to tell an unset variable from an empty one.
    const std::string savedValue = saved ? saved : "";
    setenv("VMR4_MOVIE_HOST_DIR", folder.c_str(), 1);
    const struct
    {
        bool withHost, executable, withRuffle, available;
    } cases[] = {
        {false, false, false, false}, {true, true, false, false},
        {false, false, true, false},  {true, false, true, false}, // a host that cannot run
        {true, true, true, true},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty folder. The script goes before its folder, because rmdir
        // removes only empty ones; calls that find nothing to remove simply fail.
        unlink(host.c_str());
        unlink((ruffle + "/ruffle.js").c_str());
        rmdir(ruffle.c_str());
        if (c.withHost) {
            // The temporary stream closes at the end of the statement, so the file is complete
            // before its mode is set.
            std::ofstream(host) << "#!/bin/sh\n";
            chmod(host.c_str(), c.executable ? 0755 : 0644);
        }
        if (c.withRuffle) {
            mkdir(ruffle.c_str(), 0755);
            // Writing an empty string still creates the file; its content plays no part in this
            // test.
            std::ofstream(ruffle + "/ruffle.js") << "";
        }
        EXPECT_EQ(host::movie::IsPlayerAvailable(), c.available)
            << c.withHost << c.executable << c.withRuffle;
        // The three functions must agree: a player that is available has no missing parts and
        // reports its version, any other reports 0.
        EXPECT_EQ(host::movie::MissingPlayerParts().empty(), c.available);
        EXPECT_EQ(host::movie::PlayerMajorVersion(), c.available ? host::movie::kPlayerVersion : 0);
    }
    // The last case left both parts in place. With them gone, the text must name each by its full
    // path.
    unlink(host.c_str());
    unlink((ruffle + "/ruffle.js").c_str());
    rmdir(ruffle.c_str());
    EXPECT_NE(host::movie::MissingPlayerParts().find(folder + "/movie-host"), std::string::npos);
    EXPECT_NE(host::movie::MissingPlayerParts().find(folder + "/ruffle/"), std::string::npos);
    EXPECT_EQ(host::movie::MissingPlayerClauseIn(folder),
              folder + "/movie-host and " + folder + "/ruffle/ are missing");
    // A message's way of showing paths reaches each part, and only them.
    EXPECT_EQ(
        host::movie::MissingPlayerClauseIn(folder, [](const std::string& path) { return "<" + path + ">"; }),
        "<" + folder + "/movie-host> and <" + folder + "/ruffle/> are missing");
    // Only the host is missing now, which checks the singular "is" and that a folder given with a
    // slash at its end does not get a second one.
    mkdir(ruffle.c_str(), 0755);
    std::ofstream(ruffle + "/ruffle.js") << "";
    EXPECT_EQ(host::movie::MissingPlayerClauseIn(folder + "/"), folder + "/movie-host is missing");
    unlink((ruffle + "/ruffle.js").c_str());
    rmdir(ruffle.c_str());
    rmdir(folder.c_str());
    // Later tests in this process see the same environment, so an unset variable must be unset
    // again and not left empty.
    if (saved)
        setenv("VMR4_MOVIE_HOST_DIR", savedValue.c_str(), 1);
    else
        unsetenv("VMR4_MOVIE_HOST_DIR");
}

TEST(MovieProtocolTest, FieldsSurviveTheLineWhateverTheyHold)
{
    // The cases cover an empty last field, colons and spaces that need no escape, the separators
    // themselves, bytes above 0x7F, and a line made of empty fields only, which must come back as
    // two fields.
    const std::vector<std::vector<std::string>> cases = {
        {"play"},
        {"load", "/tmp/a b/movie.swf", ""},
        {"fscommand", "setvalue", "score:12:30"},
        {"result", "tab\there, line\nfeed, 100% \r\x01\x7f"},
        {"error", "\xC3\xA9t\xC3\xA9"},
        {"", ""},
    };
    for (const auto& fields : cases) {
        const std::string line = host::movie::EncodeLine(fields);
        ASSERT_EQ(line.back(), '\n');
        // One line, whatever the fields hold.
        EXPECT_EQ(line.find_first_of("\n\r"), line.size() - 1);
        std::vector<std::string> back;
        ASSERT_TRUE(host::movie::DecodeLine(line.substr(0, line.size() - 1), back));
        EXPECT_EQ(back, fields);
    }
    // The tab between the fields stays a raw byte, while the one inside a field becomes %09; this
    // is how the decoder tells them apart.
    EXPECT_EQ(host::movie::EncodeLine({"a", "b%c\td"}), "a\tb%25c%09d\n");
    std::vector<std::string> fields;
    // The decoder accepts more than the encoder writes: lower-case digits, and escapes for bytes
    // that need none, such as %41 for "A".
    EXPECT_TRUE(host::movie::DecodeLine("x\t%41%2a", fields));
    EXPECT_EQ(fields, (std::vector<std::string>{"x", "A*"}));
    // In turn: no digit, a single digit, a first digit that is not hexadecimal, and a bad escape
    // with a good field after it.
    for (const char* bad : {"x%", "x%4", "x%G1", "%zz\ty"})
        EXPECT_FALSE(host::movie::DecodeLine(bad, fields)) << bad;
}

TEST(MovieProtocolTest, OnlyWholeNumbersWithinIntsRangeDecodeAsIntegers)
{
    // 2147483647 is the largest int; the list of bad fields below has the number right after it.
    const std::pair<const char*, int> good[] = {{"0", 0}, {"-12", -12}, {"2147483647", 2147483647}};
    for (const auto& [field, expected] : good) {
        // The 7 is none of the expected results, so a value that was never written shows up. For
        // bad fields it must survive, as callers may rely on their old value.
        int value = 7;
        EXPECT_TRUE(host::movie::DecodeInteger(field, value)) << field;
        EXPECT_EQ(value, expected) << field;
    }
    for (const char* bad : {"", "12a", "1.5", " ", "2147483648", "-99999999999999999999"}) {
        int value = 7;
        EXPECT_FALSE(host::movie::DecodeInteger(bad, value)) << bad;
        EXPECT_EQ(value, 7) << bad;
    }
}

TEST(MovieProtocolTest, AFieldIsANumberOnlyWhenAllOfItIs)
{
    using namespace std::string_literals;
    // The s suffix keeps the zero bytes in the strings. As plain C strings the first two would end
    // after "32" and pass as numbers. The blanks matter too, since functions like strtol skip them
    // at the front.
    for (const std::string& bad : {"32\0qnd"s, "32\0"s, "\0"s, " 32"s, "\t-1"s, "32 "s, "0x20"s}) {
        int value = 7;
        EXPECT_FALSE(host::movie::DecodeInteger(bad, value)) << bad;
        EXPECT_EQ(value, 7);
    }
}

TEST(MovieProtocolTest, EmbedTakesAWindowAndAPlaceWithinIntsRange)
{
    using Fields = std::vector<std::string>;
    host::movie::EmbedPlace place;
    ASSERT_TRUE(host::movie::DecodeEmbed({"embed", "0x2a00003", "-5", "7", "640", "480"}, place));
    EXPECT_EQ(place.window, 0x2a00003ul);
    EXPECT_EQ(place.x, -5);
    EXPECT_EQ(place.y, 7);
    EXPECT_EQ(place.width, 640);
    EXPECT_EQ(place.height, 480);
    // The upper limit itself is a valid width, and a window may also be given in decimal.
    ASSERT_TRUE(host::movie::DecodeEmbed({"embed", "12", "0", "0", "2147483647", "1"}, place));
    EXPECT_EQ(place.window, 12ul);
    // 4294967296 is 2 to the 32nd and would turn into 0 if cut to 32 bits, so the range has to be
    // checked before the value is narrowed. The last two cases have one field too few and one too
    // many.
    const Fields bad[] = {
        {"embed", "12", "0", "0", "2147483648", "480"},
        {"embed", "12", "0", "0", "640", "4294967296"},
        {"embed", "12", "2147483648", "0", "640", "480"},
        {"embed", "12", "0", "0", "0", "480"},
        {"embed", "12", "0", "0", "-640", "480"},
        {"embed", "0", "0", "0", "640", "480"},
        {"embed", "-12", "0", "0", "640", "480"},
        {"embed", "12x", "0", "0", "640", "480"},
        {"embed", "99999999999999999999999", "0", "0", "640", "480"},
        {"embed", "12", "0", "0", "640"},
        {"embed", "12", "0", "0", "640", "480", "1"},
    };
    for (const Fields& fields : bad) {
        host::movie::EmbedPlace untouched;
        // The message reads field 4, so a case added to the list needs at least five fields.
        EXPECT_FALSE(host::movie::DecodeEmbed(fields, untouched)) << fields[1] << " " << fields[4];
        EXPECT_EQ(untouched.width, 0);
    }
}

TEST(MovieProtocolTest, LinesComeWholeHoweverTheBytesArrive)
{
    const std::string stream = "play\nvolume\t50\n\nlast without end";
    // Single bytes split every line, pieces of two and five cut at changing places, and the whole
    // stream at once makes one Append complete three lines.
    for (size_t piece : {size_t(1), size_t(2), size_t(5), stream.size()}) {
        host::movie::LineAssembler lines;
        std::vector<std::string> got;
        for (size_t at = 0; at < stream.size(); at += piece) {
            const std::string part = stream.substr(at, piece);
            lines.Append(part.data(), part.size());
            // One Append can complete several lines or none, so lines are taken until Take returns
            // false.
            for (std::string line; lines.Take(line);)
                got.push_back(line);
        }
        // The empty line counts as a line, and the text without a line feed is held back.
        EXPECT_EQ(got, (std::vector<std::string>{"play", "volume\t50", ""})) << piece;
        // A lone line feed releases the held text, which shows that the failed Take calls lost
        // none of it.
        lines.Append("\n", 1);
        std::string line;
        ASSERT_TRUE(lines.Take(line));
        EXPECT_EQ(line, "last without end");
        EXPECT_FALSE(lines.Take(line));
    }
}

} // namespace

namespace {

TEST(MovieKeysTest, KeysymsBecomeThePcVirtualKeys)
{
    // Several symbols may share a key: Return (0xff0d) and the keypad's Enter (0xff8d) both give
    // 0x0D, and the shifted "!" gives the key of "1". F1 to F12 run in step, 0xffbe to 0x70 and
    // 0xffc9 to 0x7B. An unknown symbol gives 0.
    const struct
    {
        unsigned long keysym;
        int key;
    } cases[] = {
        {0x61, 'A'},    {0x5a, 'Z'},    {0x37, '7'},    {0xff1b, 0x1B}, {0xff0d, 0x0D}, {0xff8d, 0x0D},
        {0xffe9, 0x12}, {0xffe3, 0x11}, {0xffeb, 0x5B}, {0xffbe, 0x70}, {0xffc9, 0x7B}, {0xff51, 0x25},
        {0xffb3, 0x63}, {0x2c, 0xBC},   {0x21, '1'},    {0x1234567, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::movie::VirtualKeyFromKeysym(c.keysym), c.key) << std::hex << c.keysym;
}

} // namespace
