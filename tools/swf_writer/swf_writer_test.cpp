/*
 * Builds small movies with MovieWriter and checks the finished bytes. One test has the host's own
 * header reader parse the result, and both walk the tag list with TagCodes and compare the codes
 * with the order of the writer calls. The compressed form is inflated with zlib and compared with
 * the plain form of the same movie.
 */
#include "tools/swf_writer/swf_writer.h"

#include "host/movie/movie.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

namespace swf {
namespace {

// The tag codes of a file, walked by their headers.
std::vector<int> TagCodes(const std::string& file, std::size_t firstTag)
{
    std::vector<int> codes;
    std::size_t at = firstTag;
    while (at + 2 <= file.size()) {
        // A tag header is a little-endian 16-bit value, with the code in the upper ten bits and
        // the length in the lower six. Bytes 43 02 give 0x0243, which is code 9 with 3 bytes of
        // data. A length of 0x3f means that the real one follows in 32 bits.
        const unsigned header = uint8_t(file[at]) | uint8_t(file[at + 1]) << 8;
        at += 2;
        std::size_t length = header & 0x3f;
        if (length == 0x3f) {
            length = uint8_t(file[at]) | uint8_t(file[at + 1]) << 8 | uint8_t(file[at + 2]) << 16 |
                     uint32_t(uint8_t(file[at + 3])) << 24;
            at += 4;
        }
        codes.push_back(int(header >> 6));
        at += length;
        if (codes.back() == 0)
            break;
    }
    // Holds only if the lengths add up exactly and nothing follows the end tag, code 0.
    EXPECT_EQ(at, file.size());
    return codes;
}

TEST(SwfWriter, MovieReadsBackWithItsSizeFramesAndTags)
{
    MovieWriter movie(6, 400, 300, 12);
    movie.SetBackground({0, 0, 0});
    const uint16_t box = movie.DefineRectangle(80, 60, {255, 0, 0});
    movie.Place(box, 1, 0, 120);
    // The order on the stack matters: "visits:" lies beneath the variable's name, so once the name
    // has become a number and 1 is added, StringAdd can join the two. A count of 4 gives
    // "visits:5".
    movie.Do(Actions()
                 .Command("getvalue", "visits")
                 .Push("FSCommand:setvalue")
                 .Push("visits:")
                 .Push("visits")
                 .GetVariable()
                 .Push("1")
                 .Add()
                 .StringAdd()
                 .CommandFromStack());
    movie.ShowFrame();
    for (int x = 10; x < 320; x += 10) {
        movie.Move(1, x, 120);
        movie.ShowFrame();
    }
    // Taken off and put back, faded.
    movie.Remove(1);
    movie.ShowFrame();
    movie.PlaceFaded(box, 1, 10.5, 120.25, 0.5);
    movie.ShowFrame();
    const std::string file = movie.Finish();

    host::movie::Header header;
    std::string error;
    ASSERT_TRUE(host::movie::ReadHeader(file.data(), file.size(), header, &error)) << error;
    EXPECT_EQ(header.version, 6);
    EXPECT_EQ(header.length, file.size());
    EXPECT_EQ(header.width, 400);
    EXPECT_EQ(header.height, 300);
    EXPECT_DOUBLE_EQ(header.frameRate, 12.0);
    // One frame before the loop, 31 in it (x from 10 to 310), one after the removal and one after
    // the faded placing.
    EXPECT_EQ(header.frameCount, 34);

    // The frame rectangle of 400 x 300 pixels takes 8 bytes (14 bits a value).
    const std::vector<int> codes = TagCodes(file, 8 + 8 + 4);
    // Stops the test here if there are too few tags, since the five-element ranges below would
    // otherwise run outside the vector.
    ASSERT_GE(codes.size(), 6u);
    EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + 5), (std::vector<int>{9, 2, 26, 12, 1}));
    EXPECT_EQ(std::vector<int>(codes.end() - 5, codes.end()), (std::vector<int>{28, 1, 26, 1, 0}));
}

// Bitmaps, a video stream and a compressed file: each kind's tags in their
// place, and the compressed file the plain one once inflated.
TEST(SwfWriter, BitmapsVideoAndCompressionKeepTheFileWhole)
{
    // Both files come from the same calls, so they can differ only in how they are finished.
    auto write = [](bool compressed) {
        MovieWriter movie(8, 100, 80, 12);
        const uint16_t jpeg = movie.DefineJpegBitmap("\xff\xd8 not really a picture \xff\xd9");
        const uint16_t lossless = movie.DefineLosslessBitmap(2, 2, std::vector<Rgb>(4, Rgb{1, 2, 3}));
        movie.Place(movie.DefineBitmapRectangle(jpeg, 100, 80), 1, 0, 0);
        movie.Place(movie.DefineBitmapRectangle(lossless, 2, 2), 2, 0, 0);
        const uint16_t video = movie.DefineVideo(2, 100, 80);
        movie.Place(video, 3, 0, 0);
        for (int frame = 0; frame < 2; ++frame) {
            movie.VideoFrame(video, frame, 100, 80, std::vector<Rgb>(100 * 80, Rgb{9, 9, 9}));
            movie.ShowVideoFrame(3, frame);
            movie.ShowFrame();
        }
        return compressed ? movie.FinishCompressed() : movie.Finish();
    };
    const std::string plain = write(false), packed = write(true);
    // The frame rectangle of 100 x 80 pixels takes 7 bytes (12 bits a value).
    EXPECT_EQ(TagCodes(plain, 8 + 7 + 4),
              (std::vector<int>{21, 20, 2, 26, 2, 26, 60, 26, 61, 26, 1, 61, 26, 1, 0}));
    ASSERT_EQ(packed.compare(0, 3, "CWS"), 0);
    // The first eight bytes stay uncompressed, and the length among them counts the inflated file.
    EXPECT_EQ(packed.substr(3, 5), plain.substr(3, 5)) << "version and the plain file's length";
    std::string body(plain.size() - 8, '\0');
    // Goes in as the room in body and comes back as the number of bytes inflated.
    uLongf size = uLongf(body.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(&body[0]), &size,
                         reinterpret_cast<const Bytef*>(packed.data() + 8), uLong(packed.size() - 8)),
              Z_OK);
    EXPECT_EQ(std::string(body.data(), size), plain.substr(8));
}

} // namespace
} // namespace swf
