#include "tools/swf_writer/swf_writer.h"

#include "host/movie/movie.h"

#include <gtest/gtest.h>

#include <vector>

namespace swf {
namespace {

// The tag codes of a file, walked by their headers.
std::vector<int> TagCodes(const std::string& file, std::size_t firstTag)
{
    std::vector<int> codes;
    std::size_t at = firstTag;
    while (at + 2 <= file.size()) {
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
    EXPECT_EQ(at, file.size());
    return codes;
}

TEST(SwfWriter, MovieReadsBackWithItsSizeFramesAndTags)
{
    MovieWriter movie(6, 400, 300, 12);
    movie.SetBackground({0, 0, 0});
    const uint16_t box = movie.DefineRectangle(80, 60, {255, 0, 0});
    movie.Place(box, 1, 0, 120);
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
    const std::string file = movie.Finish();

    host::movie::Header header;
    std::string error;
    ASSERT_TRUE(host::movie::ReadHeader(file.data(), file.size(), header, &error)) << error;
    EXPECT_EQ(header.version, 6);
    EXPECT_EQ(header.length, file.size());
    EXPECT_EQ(header.width, 400);
    EXPECT_EQ(header.height, 300);
    EXPECT_DOUBLE_EQ(header.frameRate, 12.0);
    EXPECT_EQ(header.frameCount, 32);

    // The frame rectangle of 400 x 300 pixels takes 8 bytes (14 bits a value).
    const std::vector<int> codes = TagCodes(file, 8 + 8 + 4);
    ASSERT_GE(codes.size(), 6u);
    EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + 5), (std::vector<int>{9, 2, 26, 12, 1}));
    EXPECT_EQ(codes.back(), 0);
}

} // namespace
} // namespace swf
