// The drawn pictures: every SVG source renders, the same bytes each time and
// the bytes committed under content/; every texture a content script names
// is a picture of the size the script gives it.
#include "sample_art.h"

#include <gtest/gtest.h>
#include <png.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>

namespace {

const std::filesystem::path kArt = SAMPLE_ART_DIR;
const std::filesystem::path kContent = SAMPLE_CONTENT_DIR;

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The width and height in a PNG's header, or 0 x 0 for anything else.
std::pair<int, int> PngSize(const std::string& bytes)
{
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    const auto word = [&](size_t at) {
        return int((uint8_t(bytes[at]) << 24) | (uint8_t(bytes[at + 1]) << 16) |
                   (uint8_t(bytes[at + 2]) << 8) | uint8_t(bytes[at + 3]));
    };
    return {word(16), word(20)};
}

TEST(SampleArt, EverySourceRendersToTheSameBytesTwiceAndToTheCommittedPicture)
{
    std::set<std::string> named;
    for (const sample_art::Piece& piece : sample_art::Pieces()) {
        SCOPED_TRACE(std::string(piece.source) + " -> " + piece.target);
        named.insert(piece.source);
        std::string first, second, error;
        ASSERT_TRUE(sample_art::RenderPiece(kArt, piece, first, error)) << error;
        ASSERT_TRUE(sample_art::RenderPiece(kArt, piece, second, error)) << error;
        EXPECT_EQ(first, second) << "rendering twice gives the same bytes";
        EXPECT_EQ(PngSize(first), std::make_pair(piece.width, piece.height));
        EXPECT_TRUE(first == ReadFile(kContent / piece.target))
            << piece.target << " is not what tools/make_sample_content.sh makes of " << piece.source;
    }
    // A source the tool does not render would be a picture nobody can make.
    for (const auto& entry : std::filesystem::directory_iterator(kArt)) {
        if (entry.path().extension() == ".svg") {
            EXPECT_EQ(named.count(entry.path().filename().string()), 1u)
                << entry.path().filename() << " is rendered by no entry of sample_art::Pieces()";
        }
    }
}

// An opaque picture is written without alpha, so the game draws it unblended;
// one see-through pixel keeps the alpha. Both read back as the same pixels.
TEST(SampleArt, OnlyPicturesWithASeeThroughPixelKeepTheirAlpha)
{
    struct Case
    {
        const char* what;
        uint8_t lastAlpha;
        int colourType;
    };
    for (const Case& c : {Case{"opaque", 0xFF, PNG_COLOR_TYPE_RGB},
                          Case{"one pixel half seen through", 0x80, PNG_COLOR_TYPE_RGBA}}) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> rgba = {10, 20, 30, 0xFF, 40, 50, 60, 0xFF, 70, 80, 90, c.lastAlpha};
        std::string png;
        ASSERT_TRUE(sample_art::EncodePng(3, 1, rgba, png));
        ASSERT_GT(png.size(), 26u);
        EXPECT_EQ(int(uint8_t(png[25])), c.colourType);
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
        image.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> back(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr));
        EXPECT_EQ(back, rgba);
    }
}

TEST(SampleArt, ASourceThatDoesNotRenderIsNamedInTheError)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("sample_art_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const struct
    {
        const char* file;
        const char* text;
        int width, height;
        const char* why;
    } cases[] = {
        {"broken.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'><rect", 8, 8, "not XML"},
        {"empty.svg", "", 8, 8, "empty"},
        {"sized.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='8'/>", 8, 8, "other size"},
        {"missing.svg", nullptr, 8, 8, "no file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const std::filesystem::path path = folder / c.file;
        if (c.text != nullptr)
            std::ofstream(path, std::ios::binary) << c.text;
        std::string png = "left over", error;
        EXPECT_FALSE(sample_art::RenderSvgToPng(path, c.width, c.height, png, error));
        EXPECT_NE(error.find(path.string()), std::string::npos) << error;
        EXPECT_TRUE(png.empty());
    }
    std::string png, error;
    std::ofstream(folder / "fine.svg") << "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='4'>"
                                          "<rect width='8' height='4' fill='#dc2828'/></svg>";
    EXPECT_TRUE(sample_art::RenderSvgToPng(folder / "fine.svg", 8, 4, png, error)) << error;
    EXPECT_EQ(PngSize(png), std::make_pair(8, 4));
    // A piece cut from the source: inside it, and past its edge.
    const sample_art::Piece inside{"fine.svg", "", 4, 4, 4, 0};
    EXPECT_TRUE(sample_art::RenderPiece(folder, inside, png, error)) << error;
    EXPECT_EQ(PngSize(png), std::make_pair(4, 4));
    const sample_art::Piece past{"fine.svg", "", 4, 4, 6, 0};
    error.clear();
    EXPECT_FALSE(sample_art::RenderPiece(folder, past, png, error));
    EXPECT_NE(error.find("fine.svg"), std::string::npos) << error;
    EXPECT_TRUE(png.empty());
    std::filesystem::remove_all(folder);
}

// The curio shop's wallpaper shows its whole wall at both sizes: the top
// shelf's jars, globe and boxes among its pixels, and nothing cut at the
// picture's edges, where only the wall and the floor show.
TEST(SampleArt, TheCurioShopsWallpaperShowsItsShelvesWholeAtEverySize)
{
    struct Colour
    {
        const char* what;
        uint8_t r, g, b;
    };
    const Colour wall{"wall", 0x5a, 0x3a, 0x22}, floor{"floor", 0x2a, 0x18, 0x0c};
    const Colour topShelf[] = {{"the blue jar", 0x3f, 0x7a, 0x8a},
                               {"the globe", 0x2e, 0x5e, 0xa0},
                               {"the red box", 0x7a, 0x2e, 0x24},
                               {"the paper box", 0xe6, 0xd8, 0xa8}};
    for (const char* size : {"1024x768", "1280x1024"}) {
        SCOPED_TRACE(size);
        const std::string bytes = ReadFile(kContent / "public/wallpapers" / size / "curio_shop.png");
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()));
        image.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
        const int width = int(image.width), height = int(image.height);
        const auto is = [&](int x, int y, const Colour& c) {
            const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
            return p[0] == c.r && p[1] == c.g && p[2] == c.b;
        };
        // The wall, the floor, or where the two meet.
        const auto bare = [&](int x, int y) {
            const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
            const uint8_t lows[3] = {floor.r, floor.g, floor.b}, highs[3] = {wall.r, wall.g, wall.b};
            for (int c = 0; c < 3; ++c)
                if (p[c] < lows[c] || p[c] > highs[c])
                    return false;
            return true;
        };
        std::vector<std::string> cut;
        for (int x = 0; x < width; ++x)
            for (int y : {0, height - 1})
                if (!bare(x, y))
                    cut.push_back(std::to_string(x) + "," + std::to_string(y));
        for (int y = 0; y < height; ++y)
            for (int x : {0, width - 1})
                if (!bare(x, y))
                    cut.push_back(std::to_string(x) + "," + std::to_string(y));
        EXPECT_EQ(cut, std::vector<std::string>()) << "something drawn across the edge";
        for (const Colour& c : topShelf) {
            int count = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    count += is(x, y, c) ? 1 : 0;
            EXPECT_GT(count, 1000) << c.what;
        }
    }
}

// Texture entries are "{ image = "<name>.png", width = W, height = H }": the
// picture lies in the images folder beside the script, or in the folder the
// script names with a "directory" key.
TEST(SampleArt, EveryTextureTheContentNamesExistsAtItsSize)
{
    const std::regex texture(
        R"re(image\s*=\s*"([^"]+\.png)"\s*,\s*width\s*=\s*(\d+)\s*,\s*height\s*=\s*(\d+))re");
    const std::regex directory(R"re(directory\s*=\s*"([^"]+)")re");
    int checked = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kContent)) {
        if (entry.path().extension() != ".lua")
            continue;
        const std::string script = ReadFile(entry.path());
        std::vector<std::filesystem::path> folders = {entry.path().parent_path() / "images"};
        for (std::sregex_iterator d(script.begin(), script.end(), directory), end; d != end; ++d)
            folders.push_back(kContent / (*d)[1].str());
        for (std::sregex_iterator t(script.begin(), script.end(), texture), end; t != end; ++t) {
            const std::string name = (*t)[1].str();
            SCOPED_TRACE(entry.path().lexically_relative(kContent).string() + ": " + name);
            const std::pair<int, int> expected(std::stoi((*t)[2].str()), std::stoi((*t)[3].str()));
            std::vector<std::filesystem::path> files;
            for (const auto& folder : folders)
                if (std::filesystem::exists(folder / name)) {
                    files.push_back(folder / name);
                    break;
                }
            // A shared script's textures (the kit's palette and the jewel
            // board's sheet, the attic's cube sheet) are cut by every root
            // that uses it from its own images folder: each copy must have
            // the script's size.
            if (files.empty() && entry.path().parent_path().filename() == "scripts")
                for (const auto& any : std::filesystem::recursive_directory_iterator(kContent))
                    if (any.path().filename() == name)
                        files.push_back(any.path());
            ASSERT_FALSE(files.empty()) << "no such picture";
            for (const auto& file : files)
                EXPECT_EQ(PngSize(ReadFile(file)), expected) << file;
            ++checked;
        }
    }
    EXPECT_GT(checked, 10) << "the scripts' texture entries were found";
}

} // namespace
