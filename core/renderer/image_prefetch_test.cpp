#include "core/renderer/image_prefetch.h"

#include "core/platform/file_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace QL50 {

namespace {

class ImagePrefetch : public QL50::testing::FileLayerTest
{
protected:
    void TearDown() override
    {
        TImagePrefetch::Instance().Finish();
        testing::FileLayerTest::TearDown();
    }

    // A picture of its own for each seed.
    std::vector<uint32_t> Picture(uint32_t seed, int width, int height)
    {
        std::vector<uint32_t> pixels(size_t(width) * height);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = (seed << 24) | static_cast<uint32_t>((i + seed) * 2654435761u >> 8);
        return pixels;
    }
    void Save(const char* file, const std::vector<uint32_t>& pixels, int width, int height)
    {
        ASSERT_TRUE(SavePngImage(file, 0, width, height, width * 4, pixels.data()));
    }
    std::vector<uint32_t> Pixels(const TDecodedImage& image)
    {
        return std::vector<uint32_t>(image.pixels.get(),
                                     image.pixels.get() + size_t(image.width) * image.height);
    }
    std::string List() const
    {
        std::ifstream in(Game("user/startimages.txt"));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void PutList(const std::string& text) const { Write("user/startimages.txt", text); }
};

// A start notes the images it decodes before its first frame; the next start
// decodes those beside it and hands out the same pixels, and a list that
// still holds keeps its file as it is.
TEST_F(ImagePrefetch, TheImagesOfOneStartAreDecodedAheadAtTheNextWithTheSamePixels)
{
    const std::vector<uint32_t> title = Picture(1, 300, 200), buttons = Picture(2, 64, 32);
    Save("user:title.png", title, 300, 200);
    Save("user:buttons.png", buttons, 64, 32);
    Save("user:late.png", buttons, 64, 32);
    const std::string listFile = Game("user/startimages.txt");

    TImagePrefetch& prefetch = TImagePrefetch::Instance();
    prefetch.Start(listFile);
    EXPECT_TRUE(prefetch.Listed().empty()) << "no list yet";
    for (const char* file : {"user:title.png", "user:buttons.png", "user:title.png"}) {
        TDecodedImage image;
        int alpha = -1;
        ASSERT_TRUE(DecodePngFile(file, &image, &alpha));
    }
    prefetch.Finish();
    TDecodedImage late;
    ASSERT_TRUE(DecodePngFile("user:late.png", &late, nullptr));
    EXPECT_EQ(List(), "user:title.png\nuser:buttons.png\n")
        << "once each, in order, none after the first frame";

    prefetch.Start(listFile);
    EXPECT_EQ(prefetch.Listed(), (std::vector<std::string>{"user:title.png", "user:buttons.png"}));
    // The files change under it: what is handed out was decoded from the
    // files as the start found them, which shows it was decoded ahead.
    prefetch.WaitUntilDecoded();
    Save("user:title.png", Picture(3, 300, 200), 300, 200);
    Save("user:buttons.png", Picture(4, 64, 32), 64, 32);
    TDecodedImage image;
    int alpha = -1;
    ASSERT_TRUE(DecodePngFile("user:title.png", &image, &alpha));
    EXPECT_EQ(image.width, 300u);
    EXPECT_TRUE(Pixels(image) == title);
    EXPECT_EQ(alpha, 1);
    ASSERT_TRUE(DecodePngFile("user:buttons.png", &image, &alpha));
    EXPECT_TRUE(Pixels(image) == buttons);
    // Taken once: a second ask decodes the file as it is now.
    ASSERT_TRUE(DecodePngFile("user:title.png", &image, &alpha));
    EXPECT_TRUE(Pixels(image) == Picture(3, 300, 200));
    prefetch.Finish();
    EXPECT_EQ(List(), "user:title.png\nuser:buttons.png\n");
}

// A list naming what is gone, what is no PNG, the same file twice and a line
// too long costs nothing but the failed decodes: each ask decodes for itself,
// and the next list holds only what the start decoded.
TEST_F(ImagePrefetch, AListOfMissingAndBrokenFilesLeavesEachDecodeToItsAsker)
{
    const std::vector<uint32_t> good = Picture(5, 16, 16);
    Save("user:good.png", good, 16, 16);
    Write("user/broken.png", "not a picture");
    PutList("user:gone.png\nuser:broken.png\nuser:broken.png\n" + std::string(5000, 'x') + "\n");

    TImagePrefetch& prefetch = TImagePrefetch::Instance();
    prefetch.Start(Game("user/startimages.txt"));
    EXPECT_EQ(prefetch.Listed(), (std::vector<std::string>{"user:gone.png", "user:broken.png"}));
    TDecodedImage image;
    EXPECT_FALSE(DecodePngFile("user:gone.png", &image, nullptr));
    EXPECT_FALSE(DecodePngFile("user:broken.png", &image, nullptr));
    EXPECT_EQ(image.pixels, nullptr);
    ASSERT_TRUE(DecodePngFile("user:good.png", &image, nullptr));
    EXPECT_TRUE(Pixels(image) == good);
    prefetch.Finish();
    EXPECT_EQ(List(), "user:gone.png\nuser:broken.png\nuser:good.png\n");
}

// Many askers at once, on the files being decoded ahead: each gets the
// pixels, whether it took them from the decode or decoded them itself.
TEST_F(ImagePrefetch, AskersOnSeveralThreadsEachGetThePixels)
{
    std::string list;
    std::vector<std::vector<uint32_t>> pictures;
    for (int i = 0; i < 12; ++i) {
        pictures.push_back(Picture(uint32_t(i + 10), 128, 96));
        const std::string file = "user:p" + std::to_string(i) + ".png";
        Save(file.c_str(), pictures.back(), 128, 96);
        list += file + "\n";
    }
    PutList(list);
    TImagePrefetch& prefetch = TImagePrefetch::Instance();
    prefetch.Start(Game("user/startimages.txt"));
    std::vector<int> right(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 12; ++i) {
                const int which = (i + t * 3) % 12;
                TDecodedImage image;
                const std::string file = "user:p" + std::to_string(which) + ".png";
                right[t] += DecodePngFile(file.c_str(), &image, nullptr) && Pixels(image) == pictures[which];
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    prefetch.Finish();
    EXPECT_EQ(right, std::vector<int>(4, 12));
}

} // namespace

} // namespace QL50
