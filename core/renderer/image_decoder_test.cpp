/*
 * Checks the PNG, JPEG and JPEG-2000 readers and writers against pixel values worked out by hand.
 * Source files come from the engine's own writers or, for formats those do not produce, straight
 * from libpng, libjpeg and OpenJPEG; bad files are made by cutting good ones short or patching the
 * sizes in their headers. The Load helpers copy a decoded image into a Decoded and release the
 * reader's buffer, so tests compare plain vectors. Tests of oversized declarations also run the
 * load under an AllocationWatch and then look in the log for the reason of the refusal.
 */
#include "core/renderer/image_decoder.h"

#include "core/platform/file_test_support.h"
#include "core/platform/log.h"
#include "core/renderer/png_file.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <openjpeg.h>
#include <png.h>
#include <string>
#include <thread>
#include <vector>
#include <zlib.h>
#if defined(__SANITIZE_ADDRESS__)
// The address sanitiser's runtime has it; not every compiler ships its header.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace QL50 {
namespace {

// The largest single allocation while a watch is on, through the sanitiser's
// allocator hooks, which see the libraries' mallocs as well as the engine's
// new. Without the sanitiser only the time of a decode is checked.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSeesAllocations = true;
// Atomic because the hooks run on whichever thread allocates, while the watch sets and reads these
// from the test's thread.
std::atomic<bool> g_watching{false};
std::atomic<size_t> g_largest{0};

// Runs inside the allocator, so it must not allocate: that would call it again. With no watch on
// it returns after one load.
void OnAllocation(const volatile void*, size_t size)
{
    if (!g_watching.load(std::memory_order_relaxed))
        return;
    // A failed exchange reloads largest, so the loop ends once this size is stored or another
    // thread has stored one at least as big. With 300 stored and a size of 500, a rival's 800
    // makes the exchange fail, largest becomes 800 and the loop stops.
    size_t largest = g_largest.load(std::memory_order_relaxed);
    while (size > largest && !g_largest.compare_exchange_weak(largest, size)) {
    }
}

// The hooks are installed as a pair. Releases do not matter here, since the watch measures the
// largest single request and not the memory in use.
void OnRelease(const volatile void*)
{
}
#else
constexpr bool kSeesAllocations = false;
#endif

// Watches allocations and time from construction to the end of its scope. The counters are
// globals, so two watches must not overlap: the second would clear the first one's maximum, and
// whichever ended first would stop the watching for both.
struct AllocationWatch
{
    AllocationWatch()
    {
#if defined(__SANITIZE_ADDRESS__)
        // Static, so that the hooks go in once per process however many watches are made; they
        // stay installed and are switched by g_watching.
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnAllocation, OnRelease) != 0;
        EXPECT_TRUE(installed);
        // Cleared before watching starts, so that an earlier watch's maximum does not carry over.
        g_largest = 0;
        g_watching = true;
#endif
        // Taken last, which leaves the installation of the hooks out of the measured time.
        start = std::chrono::steady_clock::now();
    }
    ~AllocationWatch()
    {
#if defined(__SANITIZE_ADDRESS__)
        g_watching = false;
#endif
    }
    size_t Largest() const
    {
#if defined(__SANITIZE_ADDRESS__)
        return g_largest;
#else
        // Zero passes any upper bound, so the size expectations hold trivially in builds without
        // the sanitiser and the time limit does the checking there.
        return 0;
#endif
    }
    double Seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::chrono::steady_clock::time_point start;
};

// The result of one load, holding its own copy of the pixels. hasAlpha starts at -1, which differs
// from both answers the tests expect, 0 and 1; LoadJpeg leaves it there because the JPEG reader
// reports no alpha.
struct Decoded
{
    bool ok = false;
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    int hasAlpha = -1;
};

Decoded LoadPng(const char* path)
{
    Decoded result;
    void* pixels = nullptr;
    result.ok = LoadPngImage(path, &pixels, &result.width, &result.height, &result.hasAlpha);
    if (result.ok)
        result.pixels.assign(static_cast<uint32_t*>(pixels),
                             static_cast<uint32_t*>(pixels) + result.width * result.height);
    // Reached after a failed load as well, then with the null the pointer started with, because
    // LoadPngImage writes it only on success.
    FreePngPixels(pixels);
    return result;
}

Decoded LoadJpeg(const char* path)
{
    Decoded result;
    void* pixels = nullptr;
    result.ok = LoadJpegImage(path, &pixels, &result.width, &result.height);
    if (result.ok)
        result.pixels.assign(static_cast<uint32_t*>(pixels),
                             static_cast<uint32_t*>(pixels) + result.width * result.height);
    // Each format has its own release function, and a buffer must go back to the one that belongs
    // to its reader.
    FreeJpegPixels(pixels);
    return result;
}

Decoded LoadJp2(const char* path)
{
    Decoded result;
    void* pixels = nullptr;
    result.ok = LoadJpeg2000Image(path, &pixels, &result.width, &result.height, &result.hasAlpha);
    if (result.ok)
        result.pixels.assign(static_cast<uint32_t*>(pixels),
                             static_cast<uint32_t*>(pixels) + result.width * result.height);
    FreeJpeg2000Pixels(pixels);
    return result;
}

class ImageFiles : public testing::FileLayerTest
{
protected:
    // Reads in binary so that the bytes can be cut and patched at exact offsets. A file that
    // cannot be opened gives an empty string, not a failure.
    std::string Bytes(const std::string& relative) const
    {
        std::ifstream in(Game(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void Put(const std::string& relative, const std::string& bytes) const { Write(relative, bytes); }

    // A PNG written with the plain library, for colour types the engine's
    // writer never produces.
    void RawPng(const std::string& relative, int width, int height, int depth, int colourType,
                const std::vector<unsigned char>& data, const std::vector<png_color>& palette = {},
                const std::vector<unsigned char>& transparency = {},
                const png_color_16* transparentGrey = nullptr, int interlace = PNG_INTERLACE_NONE)
    {
        // A failing assertion leaves this helper but not the test that called it; the test then
        // goes on and fails at its load.
        FILE* file = std::fopen(Game(relative).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, file);
        png_set_IHDR(png, info, width, height, depth, colourType, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        if (!palette.empty())
            png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
        // Palette images pass a list of alpha values, one per leading palette entry. Grey images
        // pass the one sample value that is transparent, with an empty list and a count of 0.
        if (!transparency.empty() || transparentGrey)
            png_set_tRNS(png, info, transparency.empty() ? nullptr : transparency.data(),
                         static_cast<int>(transparency.size()), transparentGrey);
        png_write_info(png, info);
        // The row length follows from the data, which must hold exactly height packed rows: 6
        // bytes for a 2 x 1 RGB image at depth 8, 2 bytes for a 1 x 1 grey one at depth 16.
        const size_t rowBytes = data.size() / height;
        // Pointers to the whole picture are needed at once, since an interlaced image is written
        // in seven passes over its rows.
        std::vector<png_bytep> rows;
        for (int row = 0; row < height; ++row)
            rows.push_back(const_cast<png_bytep>(data.data() + row * rowBytes));
        png_set_interlace_handling(png);
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
    }
};

// ---- PNG -------------------------------------------------------------------

TEST_F(ImageFiles, PngColourTypesGiveEnginePixelsAndTheirAlphaFlag)
{
    RawPng("user/rgb.png", 2, 1, 8, PNG_COLOR_TYPE_RGB, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60});
    RawPng("user/rgba.png", 2, 1, 8, PNG_COLOR_TYPE_RGB_ALPHA, {0x10, 0x20, 0x30, 0x80, 1, 2, 3, 0});
    // Entry 0 is red and entry 1 green. The first file below gives an alpha of 0x40 to entry 0
    // alone; entry 1 lies past the end of that list and stays opaque, hence 0x40FF0000 and
    // 0xFF00FF00.
    const std::vector<png_color> palette = {{0xFF, 0, 0}, {0, 0xFF, 0}};
    RawPng("user/pal_trns.png", 2, 1, 8, PNG_COLOR_TYPE_PALETTE, {0, 1}, palette, {0x40});
    RawPng("user/pal.png", 2, 1, 8, PNG_COLOR_TYPE_PALETTE, {0, 1}, palette);
    png_color_16 grey = {};
    // Matches the first sample, 0x22, and not the second, 0x99: the first pixel gets alpha 0 and
    // keeps its grey.
    grey.gray = 0x22;
    RawPng("user/grey_trns.png", 2, 1, 8, PNG_COLOR_TYPE_GRAY, {0x22, 0x99}, {}, {}, &grey);
    // One 16-bit sample, high byte first: 0xABCD is expected to come out as 0xAB in each colour
    // channel.
    RawPng("user/grey16.png", 1, 1, 16, PNG_COLOR_TYPE_GRAY, {0xAB, 0xCD});

    struct Case
    {
        const char* path;
        std::vector<uint32_t> pixels;
        int hasAlpha;
    };
    // Expected pixels read as alpha, red, green, blue from the high byte down, so the file bytes
    // 10 20 30 80 become 0x80102030. The second RGBA pixel shows that colour survives an alpha of
    // 0: it stays 0x00010203 and is not multiplied away.
    const Case cases[] = {
        {"user:rgb.png", {0xFF102030u, 0xFF405060u}, 0},
        {"user:rgba.png", {0x80102030u, 0x00010203u}, 1},
        {"user:pal_trns.png", {0x40FF0000u, 0xFF00FF00u}, 1},
        {"user:pal.png", {0xFFFF0000u, 0xFF00FF00u}, 0},
        // The transparency chunk of a grey image is alpha like any other.
        {"user:grey_trns.png", {0x00222222u, 0xFF999999u}, 1},
        {"user:grey16.png", {0xFFABABABu}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Decoded image = LoadPng(c.path);
        ASSERT_TRUE(image.ok);
        EXPECT_EQ(image.pixels, c.pixels);
        EXPECT_EQ(image.hasAlpha, c.hasAlpha);
    }
}

TEST_F(ImageFiles, InterlacedPngDecodesQuietlyToTheSamePixels)
{
    std::vector<unsigned char> data;
    std::vector<uint32_t> expected;
    // The index ends at 80, so v ends at 240 without wrapping and no two pixels are equal: a row
    // or pass put in the wrong place changes the result.
    for (int i = 0; i < 9 * 9; ++i) {
        const unsigned char v = static_cast<unsigned char>(i * 3);
        data.insert(data.end(), {v, static_cast<unsigned char>(255 - v), 0x40});
        expected.push_back(0xFF000000u | uint32_t(v) << 16 | uint32_t(255 - v) << 8 | 0x40u);
    }
    // Nine is one more than the 8 x 8 pattern Adam7 repeats, so the passes also have to deal with
    // a partly filled block at the right and bottom edges.
    RawPng("user/adam7.png", 9, 9, 8, PNG_COLOR_TYPE_RGB, data, {}, {}, nullptr, PNG_INTERLACE_ADAM7);

    ::testing::internal::CaptureStderr();
    const Decoded image = LoadPng("user:adam7.png");
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(image.pixels, expected);
    // libpng prints its warnings to standard error by default, so an interlaced read that provokes
    // one fails here even if the pixels are right.
    EXPECT_EQ(warnings, "");
}

TEST_F(ImageFiles, PngSaveWritesRowsAtTheirPitchAndReadsBack)
{
    // Two rows of two pixels with one spare pixel of padding per row.
    const uint32_t rows[] = {0x11223344u, 0x80FF0000u, 0xDEADBEEFu, 0x0000FF00u, 0xFF0000FFu, 0xDEADBEEFu};
    // A pitch of 12 bytes is three words, one more than the width. The 0xDEADBEEF words are
    // padding and must be missing from what is read back; a writer that took the width for the
    // pitch would put the first of them into row two.
    ASSERT_TRUE(SavePngImage("user:saved.png", 0.1f, 2, 2, 12, rows));
    const Decoded image = LoadPng("user:saved.png");
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.pixels, (std::vector<uint32_t>{0x11223344u, 0x80FF0000u, 0x0000FF00u, 0xFF0000FFu}));
    EXPECT_EQ(image.hasAlpha, 1);
}

TEST_F(ImageFiles, PngBadInputFailsAndHandsOutNothing)
{
    const uint32_t pixels[16] = {};
    ASSERT_TRUE(SavePngImage("user:good.png", 0, 4, 4, 16, pixels));
    const std::string good = Bytes("user/good.png");
    Put("user/truncated.png", good.substr(0, good.size() / 2));
    Put("user/notpng.png", "GIF89a not a png at all");
    Put("user/empty.png", "");
    // A valid header chunk, CRC included, announcing 20000 x 20000 pixels.
    std::string huge = good.substr(0, 33);
    // The signature takes 8 bytes and the header chunk 25, which makes the 33 copied above. Width
    // sits at offset 16 and height at 20, high byte first; 0x4E20 is 20000, above kMaxImageSide.
    huge[16] = 0, huge[17] = 0, huge[18] = 0x4E, huge[19] = 0x20;
    huge[20] = 0, huge[21] = 0, huge[22] = 0x4E, huge[23] = 0x20;
    // The checksum covers the chunk's type and its 13 data bytes, 17 in all from offset 12, and is
    // stored at offset 29. Without the new value the file could fail for its checksum instead of
    // its size.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(huge.data() + 12), 17);
    for (int i = 0; i < 4; ++i)
        huge[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    Put("user/huge.png", huge + good.substr(33));

    for (const char* path :
         {"user:truncated.png", "user:notpng.png", "user:empty.png", "user:huge.png", "user:missing.png"}) {
        SCOPED_TRACE(path);
        void* buffer = std::malloc(8); // a buffer of an earlier call, released by the reader
        int width = 0, height = 0, channels = 0, alpha = 0;
        // Calls the reader beneath LoadPngImage directly, because LoadPngImage keeps the buffer in
        // a local and would hide what happens to one passed in.
        EXPECT_FALSE(ReadPngFile(path, &buffer, &width, &height, &channels, &alpha));
        EXPECT_EQ(buffer, nullptr);
    }
    EXPECT_FALSE(SavePngImage("user:negative.png", 0, -1, 2, 8, pixels));
}

// A few dozen bytes declaring the largest image allowed: refused from the
// header, before anything the size of the image is allocated.
TEST_F(ImageFiles, PngWhoseSizeItsDataCannotHoldIsRefusedBeforeAllocating)
{
    RawPng("user/small.png", 1, 1, 8, PNG_COLOR_TYPE_GRAY, {0x40});
    std::string bytes = Bytes("user/small.png");
    ASSERT_LT(bytes.size(), 100u);
    // Both sides become exactly kMaxImageSide, so the limit on sides lets them through and the
    // refusal has to come from comparing the declared size with the file's length.
    for (int at : {16, 20})
        bytes[at] = 0, bytes[at + 1] = 0, bytes[at + 2] = 0x40, bytes[at + 3] = 0; // 16384
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + 12), 17);
    for (int i = 0; i < 4; ++i)
        bytes[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    Put("user/bomb.png", bytes);

    SetLogPath(Game("log").c_str());
    {
        AllocationWatch watch;
        EXPECT_FALSE(LoadPng("user:bomb.png").ok);
        // The limit is 1 MiB, a thousandth of the 16384 x 16384 x 4 bytes the pixels would take.
        EXPECT_LT(watch.Largest(), size_t{1} << 20) << "nothing near the image's 1 GiB";
        EXPECT_LT(watch.Seconds(), 2.0);
    }
    SetLogPath(nullptr);
    // The message ties the failure to the size rule; a load that failed for a bad checksum or
    // missing data would not write it.
    EXPECT_NE(Bytes("log/logfile.txt")
                  .find("PNG user:bomb.png declares 16384 x 16384 pixels in " + std::to_string(bytes.size()) +
                        " bytes: refused"),
              std::string::npos);
    if (!kSeesAllocations)
        std::printf("allocations are not watched without the address sanitiser\n");

    // The rule leaves real images alone: a flat 2048 x 2048 grey image packs
    // into a few kilobytes and still loads.
    RawPng("user/flat.png", 2048, 2048, 8, PNG_COLOR_TYPE_GRAY,
           std::vector<unsigned char>(2048 * 2048, 0x40));
    const Decoded flat = LoadPng("user:flat.png");
    EXPECT_TRUE(flat.ok);
    EXPECT_EQ(flat.width, 2048);
}

TEST_F(ImageFiles, PngReadsOnSeveralThreadsAtOnceKeepTheirOwnState)
{
    std::vector<uint32_t> pixels(64 * 64);
    // Multiplying by a large odd constant scatters the colours, so that rows differ and the file
    // stays far longer than the 200 bytes kept for the broken copy. The top byte is forced to
    // opaque.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    ASSERT_TRUE(SavePngImage("user:shared.png", 0, 64, 64, 256, pixels.data()));
    Put("user/broken.png", Bytes("user/shared.png").substr(0, 200));

    std::vector<std::thread> threads;
    // One counter per thread. Separate int elements can be written at the same time without a
    // lock, and they are read after the threads have been joined.
    std::vector<int> good(8, 0);
    // Even threads load the whole file and odd ones the cut one, so successful and failing decodes
    // overlap. A round counts when it ends as its file should, and ten rounds make each counter
    // 10.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 10; ++round) {
                const Decoded image = LoadPng(t % 2 ? "user:broken.png" : "user:shared.png");
                good[t] += (t % 2) ? !image.ok : (image.ok && image.pixels == pixels);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(good, std::vector<int>(8, 10));
}

// ---- JPEG ------------------------------------------------------------------

// A JPEG written with the plain library in the given colour space.
void RawJpeg(const std::string& path, int width, int height, J_COLOR_SPACE input, int components,
             J_COLOR_SPACE stored, const std::vector<unsigned char>& data)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The standard handler ends the process on a fatal error, so the sizes and colour spaces
    // passed in must be ones libjpeg accepts.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = input;
    // The order matters: the defaults are derived from in_color_space, which must be set first,
    // and they choose the stored colour space themselves. RGB input would be stored as YCbCr, so
    // the caller's choice has to come after.
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, stored);
    // Quality 100 keeps the loss small enough for the grey test to allow a difference of 1 per
    // channel.
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    for (int row = 0; row < height; ++row) {
        JSAMPROW line = const_cast<unsigned char*>(data.data() + row * width * components);
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

// Compares the four bytes one by one, alpha included, because JPEG is lossy. With a tolerance of
// 3, 0xFF204080 is near 0xFF234080 but not 0xFF244080.
bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const int x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
        if (std::abs(x - y) > tolerance)
            return false;
    }
    return true;
}

TEST_F(ImageFiles, JpegSaveAndLoadKeepEnginePixelOrderWithOpaqueAlpha)
{
    // The fourth byte is ignored on the way out and 255 on the way in.
    std::vector<uint32_t> pixels(16 * 8, 0x00204080u);
    ASSERT_TRUE(SaveJpegImage("user:solid.jpg", 0.95f, 16, 8, 16 * 4, pixels.data()));
    const Decoded image = LoadJpeg("user:solid.jpg");
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(image.width, 16);
    EXPECT_EQ(image.height, 8);
    for (uint32_t pixel : image.pixels)
        ASSERT_TRUE(Near(pixel, 0xFF204080u, 3)) << std::hex << pixel;
}

TEST_F(ImageFiles, GreyJpegDecodesToEqualChannels)
{
    RawJpeg(Game("user/grey.jpg"), 8, 8, JCS_GRAYSCALE, 1, JCS_GRAYSCALE,
            std::vector<unsigned char>(64, 0x7A));
    const Decoded image = LoadJpeg("user:grey.jpg");
    ASSERT_TRUE(image.ok);
    for (uint32_t pixel : image.pixels)
        ASSERT_TRUE(Near(pixel, 0xFF7A7A7Au, 1)) << std::hex << pixel;
}

TEST_F(ImageFiles, JpegStoredInRgbIsRefusedLikeOtherColourSpaces)
{
    // The bytes are 8 x 8 x 3. The stored space is RGB too, which the library would not choose by
    // default.
    RawJpeg(Game("user/rgb.jpg"), 8, 8, JCS_RGB, 3, JCS_RGB, std::vector<unsigned char>(192, 0x40));
    EXPECT_FALSE(LoadJpeg("user:rgb.jpg").ok);
}

TEST_F(ImageFiles, JpegBadInputFailsCleanly)
{
    std::vector<uint32_t> pixels(64 * 64);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint32_t>(i * 2654435761u);
    ASSERT_TRUE(SaveJpegImage("user:good.jpg", 0.5f, 64, 64, 256, pixels.data()));
    const std::string good = Bytes("user/good.jpg");
    Put("user/empty.jpg", "");
    // The first 40 bytes start like a proper JPEG but end before any image data.
    Put("user/header.jpg", good.substr(0, 40));
    Put("user/garbage.jpg", "\xFF\xD8 this is not a JPEG stream at all");
    std::string huge = good;
    // Finds the baseline frame header. After the two marker bytes come a two-byte length and one
    // byte of precision, so height is at offset 5 and width at 7, high byte first. JPEG headers
    // carry no checksum, so patching is enough.
    const size_t frame = huge.find("\xFF\xC0", 0, 2);
    ASSERT_NE(frame, std::string::npos);
    huge[frame + 5] = 0x4E, huge[frame + 6] = 0x20, huge[frame + 7] = 0x4E, huge[frame + 8] = 0x20;
    Put("user/huge.jpg", huge);
    for (const char* path :
         {"user:empty.jpg", "user:header.jpg", "user:garbage.jpg", "user:huge.jpg", "user:missing.jpg"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(LoadJpeg(path).ok);
    }
    // Data that ends inside the scan still decodes: the missing rest is filled.
    Put("user/cut.jpg", good.substr(0, good.size() - 100));
    EXPECT_TRUE(LoadJpeg("user:cut.jpg").ok);
}

// A small file declaring the largest image allowed: refused from the header,
// before the pixels are allocated or any row of padding is decoded.
TEST_F(ImageFiles, JpegWhosePixelsFarOutnumberItsBytesIsRefusedBeforeAllocating)
{
    RawJpeg(Game("user/small.jpg"), 8, 8, JCS_GRAYSCALE, 1, JCS_GRAYSCALE,
            std::vector<unsigned char>(64, 0x7A));
    std::string bytes = Bytes("user/small.jpg");
    ASSERT_LT(bytes.size(), 1000u);
    const size_t frame = bytes.find("\xFF\xC0", 0, 2);
    ASSERT_NE(frame, std::string::npos);
    // The largest side allowed, so that the plain limit on sides does not catch it first.
    bytes[frame + 5] = 0x40, bytes[frame + 6] = 0, bytes[frame + 7] = 0x40, bytes[frame + 8] = 0; // 16384
    Put("user/bomb.jpg", bytes);

    SetLogPath(Game("log").c_str());
    {
        AllocationWatch watch;
        EXPECT_FALSE(LoadJpeg("user:bomb.jpg").ok);
        // The bound is looser than the PNG test's 1 MiB but still 64 times below the size of the
        // decoded image.
        EXPECT_LT(watch.Largest(), size_t{16} << 20) << "nothing near the image's 1 GiB";
        EXPECT_LT(watch.Seconds(), 2.0);
    }
    SetLogPath(nullptr);
    EXPECT_NE(Bytes("log/logfile.txt").find("JPEG user:bomb.jpg declares 16384 x 16384 pixels in"),
              std::string::npos);

    // One pixel per byte and a half: a noisy image loads as before.
    std::vector<uint32_t> noise(128 * 128);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<uint32_t>(i * 2654435761u);
    ASSERT_TRUE(SaveJpegImage("user:noise.jpg", 0.9f, 128, 128, 512, noise.data()));
    EXPECT_TRUE(LoadJpeg("user:noise.jpg").ok);
}

TEST_F(ImageFiles, JpegSaveReportsFailedWritesAndBadSizes)
{
    // Noise, so that the encoder writes more than the file layer buffers.
    std::vector<uint32_t> pixels(256 * 256);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint32_t>(i * 2654435761u);
    // On Linux this device opens normally and then fails each write for lack of space, so the
    // error shows up only once data leaves the buffer.
    EXPECT_FALSE(SaveJpegImage("::/dev/full", 0.9f, 256, 256, 1024, pixels.data()));
    EXPECT_FALSE(SaveJpegImage("user:negative.jpg", 0.9f, -4, 4, 16, pixels.data()));
    // 20000 is above kMaxImageSide, so the size is refused although the other side is 1.
    EXPECT_FALSE(SaveJpegImage("user:huge.jpg", 0.9f, 20000, 1, 0, pixels.data()));
}

TEST(JpegQuality, IsTheProductWithAHundredTruncated)
{
    // 0.999 is the telling case: its product is about 99.9, which truncates to 99 where rounding
    // would give 100.
    const std::pair<float, int> cases[] = {{0.5f, 50}, {0.999f, 99}, {1.0f, 100}, {0.0f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(JpegQualityPercent(c.first), c.second) << c.first;
}

// ---- JPEG-2000 ---------------------------------------------------------------

struct Component
{
    int precision = 8;
    // The spacing of samples in image pixels: with dx and dy of 2, one sample covers a 2 x 2
    // block.
    int dx = 1;
    int dy = 1;
    bool sign = false;
    std::vector<int> samples; // on the component's own grid
};

// tile: the side of the square tiles the image is cut into; 0 for one tile.
void WriteJp2(const std::string& path, int width, int height, OPJ_COLOR_SPACE space,
              std::vector<Component> comps, OPJ_CODEC_FORMAT format = OPJ_CODEC_JP2, int tile = 0)
{
    std::vector<opj_image_cmptparm_t> parameters(comps.size());
    for (size_t i = 0; i < comps.size(); ++i) {
        opj_image_cmptparm_t& p = parameters[i];
        p = {};
        p.dx = comps[i].dx;
        p.dy = comps[i].dy;
        // Rounds up, so that a last partial step still has its sample: a width of 4 at a spacing
        // of 2 needs 2 samples, a width of 5 needs 3.
        p.w = (width + comps[i].dx - 1) / comps[i].dx;
        p.h = (height + comps[i].dy - 1) / comps[i].dy;
        p.prec = comps[i].precision;
        p.sgnd = comps[i].sign;
    }
    opj_image_t* image = opj_image_create(static_cast<OPJ_UINT32>(comps.size()), parameters.data(), space);
    ASSERT_NE(image, nullptr);
    // Creating the image sets up its components but not its extent, which has to be given here;
    // the origin stays at 0.
    image->x1 = width;
    image->y1 = height;
    for (size_t i = 0; i < comps.size(); ++i) {
        // Checked before the copy, which trusts the count and would otherwise run past the
        // component's storage.
        ASSERT_EQ(comps[i].samples.size(), size_t{image->comps[i].w} * image->comps[i].h);
        std::copy(comps[i].samples.begin(), comps[i].samples.end(), image->comps[i].data);
    }
    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);
    settings.tcp_numlayers = 1;
    settings.tcp_rates[0] = 0; // lossless
    settings.cp_disto_alloc = 1;
    // A single resolution means no wavelet decomposition, which a picture as small as 2 x 1 has no
    // room for.
    settings.numresolution = 1;
    if (tile > 0) {
        settings.tile_size_on = OPJ_TRUE;
        settings.cp_tdx = settings.cp_tdy = tile;
    }
    opj_codec_t* codec = opj_create_compress(format);
    opj_set_error_handler(
        codec, [](const char* m, void*) { std::fprintf(stderr, "opj: %s", m); }, nullptr);
    ASSERT_TRUE(opj_setup_encoder(codec, &settings, image));
    opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE);
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(opj_start_compress(codec, image, stream));
    ASSERT_TRUE(opj_encode(codec, stream));
    ASSERT_TRUE(opj_end_compress(codec, stream));
    // Destroying the stream closes the file, so the bytes are complete when the test reads them
    // back.
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
}

// A full-size unsigned component; tests change the sign or spacing afterwards where they need to.
Component Plane(std::vector<int> samples, int precision = 8)
{
    Component c;
    c.precision = precision;
    c.samples = std::move(samples);
    return c;
}

TEST_F(ImageFiles, Jpeg2000ComponentsMapToEnginePixels)
{
    WriteJp2(Game("user/rgb.jp2"), 2, 1, OPJ_CLRSPC_SRGB,
             {Plane({0x10, 0x40}), Plane({0x20, 0x50}), Plane({0x30, 0x60})});
    WriteJp2(Game("user/rgba.jp2"), 2, 1, OPJ_CLRSPC_SRGB,
             {Plane({0x10, 0x40}), Plane({0x20, 0x50}), Plane({0x30, 0x60}), Plane({0x80, 0x00})});
    WriteJp2(Game("user/rgb.j2k"), 2, 1, OPJ_CLRSPC_SRGB, {Plane({1, 2}), Plane({3, 4}), Plane({5, 6})},
             OPJ_CODEC_J2K);
    WriteJp2(Game("user/grey.jp2"), 2, 1, OPJ_CLRSPC_GRAY, {Plane({0x33, 0xCC})});
    WriteJp2(Game("user/grey_alpha.jp2"), 2, 1, OPJ_CLRSPC_GRAY, {Plane({0x33, 0xCC}), Plane({0x7F, 0xFF})});
    WriteJp2(Game("user/four_bit.jp2"), 2, 1, OPJ_CLRSPC_GRAY, {Plane({0, 15}, 4)});
    // Deeper samples keep their high bits.
    WriteJp2(Game("user/twelve_bit.jp2"), 2, 1, OPJ_CLRSPC_GRAY, {Plane({0xABC, 0x012}, 12)});
    // Signed samples are expected to be moved up by 128, so that -128 becomes black and 127
    // becomes 255.
    Component sign = Plane({-128, 127});
    sign.sign = true;
    WriteJp2(Game("user/signed.jp2"), 2, 1, OPJ_CLRSPC_GRAY, {sign});

    struct Case
    {
        const char* path;
        std::vector<uint32_t> pixels;
        int hasAlpha;
    };
    // Shallow samples are shifted up, not stretched: the 4-bit 15 becomes 0xF0, not 0xFF.
    // Twelve-bit samples lose their low four bits, so 0xABC gives 0xAB and 0x012 gives 0x01. A
    // second component beside grey, or a fourth beside RGB, is alpha.
    const Case cases[] = {
        {"user:rgb.jp2", {0xFF102030u, 0xFF405060u}, 0},
        {"user:rgba.jp2", {0x80102030u, 0x00405060u}, 1},
        {"user:rgb.j2k", {0xFF010305u, 0xFF020406u}, 0},
        {"user:grey.jp2", {0xFF333333u, 0xFFCCCCCCu}, 0},
        {"user:grey_alpha.jp2", {0x7F333333u, 0xFFCCCCCCu}, 1},
        {"user:four_bit.jp2", {0xFF000000u, 0xFFF0F0F0u}, 0},
        {"user:twelve_bit.jp2", {0xFFABABABu, 0xFF010101u}, 0},
        {"user:signed.jp2", {0xFF000000u, 0xFFFFFFFFu}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Decoded image = LoadJp2(c.path);
        ASSERT_TRUE(image.ok);
        EXPECT_EQ(image.width, 2);
        EXPECT_EQ(image.height, 1);
        EXPECT_EQ(image.pixels, c.pixels);
        EXPECT_EQ(image.hasAlpha, c.hasAlpha);
    }
}

TEST_F(ImageFiles, SubsampledJpeg2000ComponentsCoverTheWholeImage)
{
    // 4 x 4 image: red at full size, green and blue on a 2 x 2 grid.
    Component red = Plane(std::vector<int>(16, 0x11));
    Component green = Plane({0x20, 0x21, 0x22, 0x23});
    green.dx = green.dy = 2;
    Component blue = Plane({0x30, 0x31, 0x32, 0x33});
    blue.dx = blue.dy = 2;
    WriteJp2(Game("user/sub.jp2"), 4, 4, OPJ_CLRSPC_SRGB, {red, green, blue});
    const Decoded image = LoadJp2("user:sub.jp2");
    ASSERT_TRUE(image.ok);
    ASSERT_EQ(image.pixels.size(), 16u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // The index of the coarse sample covering this pixel. At x = 3, y = 1 it is 0 * 2 + 1
            // = 1, so green is 0x21, blue 0x31 and the pixel 0xFF112131.
            const uint32_t cell = static_cast<uint32_t>((y / 2) * 2 + x / 2);
            EXPECT_EQ(image.pixels[y * 4 + x], 0xFF112030u + (cell << 8) + cell) << x << "," << y;
        }
}

TEST_F(ImageFiles, Jpeg2000BadInputFailsCleanly)
{
    std::vector<int> samples(32 * 32);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int>(i * 7 % 256);
    WriteJp2(Game("user/good.jp2"), 32, 32, OPJ_CLRSPC_GRAY, {Plane(samples)});
    WriteJp2(Game("user/good.j2k"), 32, 32, OPJ_CLRSPC_GRAY, {Plane(samples)}, OPJ_CODEC_J2K);
    const std::string jp2 = Bytes("user/good.jp2");
    const std::string j2k = Bytes("user/good.j2k");
    Put("user/truncated.jp2", jp2.substr(0, jp2.size() * 2 / 3));
    Put("user/truncated.j2k", j2k.substr(0, j2k.size() / 2));
    // Twelve bytes are the whole signature box: enough to be recognised as JP2, with no image
    // behind it.
    Put("user/signature_only.jp2", jp2.substr(0, 12));
    Put("user/garbage.jp2", "not a JPEG-2000 file");
    // The code stream's size marker announces 20000 x 20000.
    std::string huge = j2k;
    // Confirms that the size marker directly follows the start marker, since the fixed offsets
    // below depend on it: width at 8 and height at 12, each four bytes, high byte first.
    ASSERT_EQ(huge.substr(2, 2), std::string("\xFF\x51", 2));
    // The explicit length is needed because the text begins with zero bytes and would otherwise be
    // taken as empty.
    const std::string side("\x00\x00\x4E\x20", 4);
    huge.replace(8, 4, side);
    huge.replace(12, 4, side);
    Put("user/huge.j2k", huge);
    for (const char* path : {"user:truncated.jp2", "user:truncated.j2k", "user:signature_only.jp2",
                             "user:garbage.jp2", "user:huge.j2k", "user:missing.jp2"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(LoadJp2(path).ok);
    }
}

// The decoder sets up every tile while it reads the header: a few bytes that
// declare tens of thousands of tiles are refused before it does.
TEST_F(ImageFiles, Jpeg2000CutIntoMoreTilesThanAPictureIsRefusedFromItsHeader)
{
    std::vector<int> samples(64 * 64);
    // 251 does not divide evenly into the 16-pixel tiles or 64-pixel rows, so a tile placed
    // wrongly changes the picture.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int>(i % 251);
    // Tiles of 16 cut the 64 x 64 image into 4 x 4. This ordinary tiled file has to load, so the
    // rule cannot simply refuse tiles.
    WriteJp2(Game("user/tiled.jp2"), 64, 64, OPJ_CLRSPC_GRAY, {Plane(samples)}, OPJ_CODEC_JP2, 16);
    const Decoded tiled = LoadJp2("user:tiled.jp2");
    ASSERT_TRUE(tiled.ok);
    ASSERT_EQ(tiled.pixels.size(), samples.size());
    std::vector<uint32_t> grey(samples.size());
    // Multiplying by 0x010101 copies the sample into the three colour bytes; samples stay at or
    // below 250, so nothing carries into the next byte.
    for (size_t i = 0; i < samples.size(); ++i)
        grey[i] = 0xFF000000u + 0x010101u * static_cast<uint32_t>(samples[i]);
    EXPECT_EQ(tiled.pixels, grey);

    // The size marker of the code stream, in the bare stream and in the
    // boxed file alike: 16384 x 8 pixels in tiles of 4 x 1, 32768 tiles.
    const auto declareTiles = [](std::string bytes) {
        const size_t at = bytes.find("\xFF\x4F\xFF\x51", 0, 4);
        // EXPECT and not ASSERT, because the lambda returns a value and a fatal assertion can only
        // return from a void function.
        EXPECT_NE(at, std::string::npos);
        // Six 32-bit fields in the marker's order: width and height, the image's offset, then the
        // tile's width and height. 16384 / 4 gives 4096 tiles across and 8 / 1 gives 8 down.
        const char fields[] = "\x00\x00\x40\x00"
                              "\x00\x00\x00\x08"
                              "\x00\x00\x00\x00"
                              "\x00\x00\x00\x00"
                              "\x00\x00\x00\x04"
                              "\x00\x00\x00\x01";
        // The 24 bytes replace as many, without the literal's closing zero, so the box lengths and
        // later offsets in the JP2 file still hold.
        bytes.replace(at + 8, sizeof fields - 1, fields, sizeof fields - 1);
        return bytes;
    };
    WriteJp2(Game("user/one.j2k"), 8, 8, OPJ_CLRSPC_GRAY, {Plane(std::vector<int>(64, 9))}, OPJ_CODEC_J2K);
    Put("user/tiles.j2k", declareTiles(Bytes("user/one.j2k")));
    Put("user/tiles.jp2", declareTiles(Bytes("user/tiled.jp2")));

    SetLogPath(Game("log").c_str());
    for (const char* path : {"user:tiles.j2k", "user:tiles.jp2"}) {
        SCOPED_TRACE(path);
        // A new watch for each file, so that one file's largest allocation is not charged to the
        // other.
        AllocationWatch watch;
        EXPECT_FALSE(LoadJp2(path).ok);
        EXPECT_LT(watch.Largest(), size_t{1} << 20) << "nothing near the set-up of 32768 tiles";
    }
    SetLogPath(nullptr);
    const std::string log = Bytes("log/logfile.txt");
    for (const char* path : {"user:tiles.j2k", "user:tiles.jp2"})
        EXPECT_NE(log.find(std::string("JPEG-2000 ") + path + " declares 4096 x 8 tiles"), std::string::npos)
            << log;
}

TEST(ImageSizes, AreBoundedAndComputedWithoutWrapping)
{
    size_t bytes = 0;
    EXPECT_TRUE(ImageByteCount(16384, 16384, &bytes));
    EXPECT_EQ(bytes, size_t{16384} * 16384 * 4);
    EXPECT_FALSE(ImageByteCount(16385, 1, &bytes));
    // In 32-bit arithmetic 0x40000001 x 4 wraps to 4, which would pass for a tiny image; the limit
    // on sides refuses it before the product is formed.
    EXPECT_FALSE(ImageByteCount(1, 0x40000001u, &bytes));
    EXPECT_FALSE(ImageByteCount(0, 4, &bytes));
}

} // namespace
} // namespace QL50
