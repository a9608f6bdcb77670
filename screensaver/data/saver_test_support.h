#pragma once

// Small screensaver files made in tests, fuzz targets and benchmarks.

#include "screensaver/data/saver_pieces.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace saver::testing {

// The smallest program image the block reader accepts: a 64-bit ELF header
// whose section header table (one empty entry) ends the image at 128 bytes.
inline std::string TinyElf()
{
    std::string elf(128, '\0');
    const unsigned char ident[] = {0x7f, 'E', 'L', 'F', 2, 1, 1};
    for (std::size_t i = 0; i < sizeof ident; ++i)
        elf[i] = char(ident[i]);
    elf[16] = 2;  // an executable
    elf[18] = 62; // x86-64
    elf[20] = 1;
    elf[40] = 64; // section header table at 64
    elf[52] = 64; // header size
    elf[58] = 64; // section header entry size
    elf[60] = 1;  // one section header
    return elf;
}

inline constexpr uint64_t kTinyElfSize = 128;

// Settings items "item 1" to "item 42", with a folder name of "Test " +
// "Saver" and "ResChange" 65536.
inline std::vector<std::string> TestItems()
{
    std::vector<std::string> items;
    for (int i = 1; i <= 42; ++i)
        items.push_back("item " + std::to_string(i));
    items[14] = "Saver";
    items[30] = "Test ";
    items[22] = "65536";
    return items;
}

inline SaverContent TestContent()
{
    SaverContent content;
    content.items = TestItems();
    content.files = {{"MainSWF", "main movie"},
                     {"AltSWF1", "wide movie"},
                     {"SetSWF", "settings movie"},
                     {"DTC", "detector movie"}};
    content.additional = {{"readme.txt", "read me"}, {"notes.txt", "notes"}};
    return content;
}

// The block for content after the tiny program image; "" when the content
// cannot be composed.
inline std::string TestBlock(const SaverContent& content, uint64_t blockOffset = kTinyElfSize)
{
    SaverPieces pieces;
    std::string problem;
    if (!ComposePieces(content, blockOffset, pieces, problem))
        return {};
    return ComposeBlock(pieces);
}

inline bool WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    return bool(out.write(bytes.data(), std::streamsize(bytes.size())));
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    std::string bytes(std::size_t(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    return bytes;
}

} // namespace saver::testing
