/*
 * Checks that the BMP and JPEG decoders accept small well-formed pictures and refuse headers whose
 * sides are out of proportion to the file. The helpers build valid files in memory, then overwrite
 * the declared sides or cut the bytes short, leaving the pixel data as it was. One test decodes
 * good files, one runs a table of bad headers through the decoders, and the last calls
 * PictureSizeAllowed directly at its limits.
 */
#include "host/canvas/canvas.h"
#include "host/canvas/picture_size.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

namespace host::canvas {
namespace {

// Writes the low bytes of value, least significant first, as BMP fields are stored: 54 in four
// bytes becomes 36 00 00 00 in hex. The string must already reach at + size.
void PutLittle(std::string& bytes, size_t at, uint32_t value, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xff);
}

// A 24-bit BMP of 2 x 2 pixels (rows bottom first, each padded to 4 bytes),
// with the sides its header declares set afterwards.
std::string Bmp()
{
    std::string bytes(54 + 16, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    PutLittle(bytes, 2, uint32_t(bytes.size()), 4);
    PutLittle(bytes, 10, 54, 4);
    PutLittle(bytes, 14, 40, 4);
    PutLittle(bytes, 18, 2, 4);
    PutLittle(bytes, 22, 2, 4);
    PutLittle(bytes, 26, 1, 2);
    PutLittle(bytes, 28, 24, 2);
    // Bottom row red, red; top row blue, blue (stored blue, green, red).
    const unsigned char rows[16] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0};
    for (size_t i = 0; i < sizeof rows; ++i)
        bytes[54 + i] = char(rows[i]);
    return bytes;
}

// A grey JPEG of 8 x 8 pixels, made by the library the decoder uses.
std::string Jpeg()
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = 8;
    info.image_height = 8;
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    unsigned char row[8] = {128, 128, 128, 128, 128, 128, 128, 128};
    while (info.next_scanline < 8) {
        JSAMPROW rows[] = {row};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The library allocated the buffer with malloc and set its size on finishing, so the bytes are
    // copied out before it is freed here.
    std::string bytes(reinterpret_cast<const char*>(out), size);
    std::free(out);
    return bytes;
}

// The JPEG with the sides of its frame header replaced.
std::string JpegDeclaring(uint16_t width, uint16_t height)
{
    std::string bytes = Jpeg();
    const size_t frame = bytes.find("\xff\xc0");
    EXPECT_NE(frame, std::string::npos);
    // After the two marker bytes come a two-byte length and a one-byte precision, which puts the
    // height at offset 5 and the width at 7, both high byte first: 16385 is stored as 40 01 in
    // hex.
    bytes[frame + 5] = char(height >> 8);
    bytes[frame + 6] = char(height & 0xff);
    bytes[frame + 7] = char(width >> 8);
    bytes[frame + 8] = char(width & 0xff);
    return bytes;
}

// Only the header fields change; the pixel rows stay those of 2 x 2. A keep of 70 leaves the whole
// file, while 25 drops the last byte of the height, which occupies bytes 22 to 25.
std::string BmpDeclaring(int32_t width, int32_t height, size_t keep)
{
    std::string bytes = Bmp();
    PutLittle(bytes, 18, uint32_t(width), 4);
    PutLittle(bytes, 22, uint32_t(height), 4);
    return bytes.substr(0, keep);
}

// The old form: a 12-byte header of 16-bit sides, cut after `keep` bytes.
std::string CoreBmpDeclaring(uint16_t width, uint16_t height, size_t keep)
{
    std::string bytes(26, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    PutLittle(bytes, 2, uint32_t(keep), 4);
    PutLittle(bytes, 10, 26, 4);
    PutLittle(bytes, 14, 12, 4);
    PutLittle(bytes, 18, width, 2);
    PutLittle(bytes, 20, height, 2);
    PutLittle(bytes, 22, 1, 2);
    PutLittle(bytes, 24, 8, 2);
    // Bytes 18 to 21 hold the sides, so 25 bytes keep both whole and 21 cut the height in half.
    return bytes.substr(0, keep);
}

TEST(Picture, PicturesOfTheirOwnSizeDecode)
{
    Picture picture;
    std::string error;
    ASSERT_TRUE(DecodeJpeg(Jpeg(), picture, &error)) << error;
    EXPECT_EQ(picture.width, 8);
    EXPECT_EQ(picture.height, 8);
    ASSERT_EQ(picture.rgba.size(), 8u * 8u * 4u);
    EXPECT_NEAR(picture.rgba[0], 128, 2);
    EXPECT_EQ(picture.rgba[3], 255);

    ASSERT_TRUE(DecodeBmp(Bmp(), picture, &error)) << error;
    ASSERT_EQ(picture.width, 2);
    ASSERT_EQ(picture.height, 2);
    // Top row first.
    EXPECT_EQ(picture.rgba[0], 0);
    EXPECT_EQ(picture.rgba[2], 255);
    // A row takes 2 x 4 = 8 bytes, so index 8 is the first pixel of the bottom row.
    EXPECT_EQ(picture.rgba[8 + 0], 255);
    EXPECT_EQ(picture.rgba[8 + 2], 0);

    // Rows stored top first (a negative height) are as welcome.
    ASSERT_TRUE(DecodeBmp(BmpDeclaring(2, -2, 70), picture, &error)) << error;
    EXPECT_EQ(picture.height, 2);
    EXPECT_EQ(picture.rgba[0], 255);
}

// Each of these would have the decoder allocate by its header first:
// hundreds of megabytes or more from a few bytes.
TEST(Picture, HeadersThatDeclareMorePixelsThanTheBytesCanHoldAreRefusedBeforeDecoding)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        bool bmp;
        std::string reason;
    };
    // The reason tells the rules apart: a case passes only when it is refused for the expected
    // one. INT32_MIN has no positive counterpart in 32 bits, so it also exercises how the sign of
    // a width is handled.
    const Case cases[] = {
        {"a JPEG of the largest side", JpegDeclaring(16384, 16384), false, "16384 x 16384 pixels in only"},
        {"a JPEG one wider than the largest side", JpegDeclaring(16385, 8), false,
         "more than 16384 on a side"},
        {"a BMP of 70 bytes", BmpDeclaring(16384, 16384, 70), true, "16384 x 16384 pixels in only 70 bytes"},
        {"a BMP with rows top first", BmpDeclaring(16384, -16384, 70), true, "16384 x 16384 pixels in only"},
        {"a BMP wider than the largest side", BmpDeclaring(100000, 1, 70), true, "more than 16384 on a side"},
        {"a BMP of the widest negative width", BmpDeclaring(INT32_MIN, 2, 70), true,
         "more than 16384 on a side"},
        {"a BMP of no pixels", BmpDeclaring(0, 2, 70), true, "declares 0 x 2 pixels"},
        {"a BMP of the old header in 25 bytes", CoreBmpDeclaring(65488, 65535, 25), true,
         "65488 x 65535 pixels, more than 16384 on a side"},
        {"a BMP of the old header cut in its sides", CoreBmpDeclaring(65488, 65535, 21), true,
         "ends after 21 bytes, before its size"},
        {"a BMP cut in its sides", BmpDeclaring(16384, 16384, 25), true,
         "ends after 25 bytes, before its size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Picture picture;
        std::string error;
        EXPECT_FALSE(c.bmp ? DecodeBmp(c.bytes, picture, &error) : DecodeJpeg(c.bytes, picture, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_TRUE(picture.rgba.empty());
    }
}

TEST(Picture, TheBoundsFollowTheBytes)
{
    std::string error;
    // 1000 bytes allow exactly 1000 x 1000 = 1,000,000 pixels; one more row exceeds that.
    EXPECT_TRUE(PictureSizeAllowed(1000, 1000, 1000, &error));
    EXPECT_FALSE(PictureSizeAllowed(1000, 1001, 1000, &error));
    // 16384 x 16384 is 268,435,456 pixels; dividing by 1000 drops the remainder, so one byte is
    // added to cover it.
    EXPECT_TRUE(PictureSizeAllowed(16384, 16384, 16384u * 16384u / 1000u + 1u, &error));
    // The huge byte count leaves only the side limit to refuse this.
    EXPECT_FALSE(PictureSizeAllowed(16384, 16385, size_t(1) << 40, &error));
}

} // namespace
} // namespace host::canvas
