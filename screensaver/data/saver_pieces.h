#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a screensaver-making tool prepares for the build mode: the pieces
// beside the program from which "-is_createtemplate" assembles a finished
// screensaver, or the finished block in one go.
namespace saver {

struct SaverContent
{
    // Settings items 1 to 42, in order.
    std::vector<std::string> items;
    struct NamedFile
    {
        std::string name; // "MainSWF", "AltSWF1", "AltSWF2", "AltPRV", "SetBMP", "SetSWF" or "DTC"
        std::string bytes;
    };
    std::vector<NamedFile> files;
    struct AdditionalFile
    {
        std::string fileName;
        std::string bytes;
    };
    // Numbered from 1 in this order.
    std::vector<AdditionalFile> additional;
};

// Where the build puts the index's own digest (see kIndexEntryName).
constexpr const char* kIndexPlaceholder = "?IDX";

struct SaverPieces
{
    std::string c1;  // the scrambled settings items
    std::string bl1; // the header
    std::string bl2; // the index template, with placeholders for the digests
    struct Piece
    {
        std::string extension; // ".swf", ".add1", ...
        std::string bytes;
    };
    // In the order the build appends them.
    std::vector<Piece> files;
};

// The build piece extension of a named entry ("MainSWF" gives ".swf"); ""
// for a name the build does not know.
std::string PieceExtension(const std::string& entryName);

// The pieces for a program whose image ends at blockOffset. False, with the
// reason, for content the build could not take (not 42 items, an unknown
// or repeated file name, no "MainSWF" or "DTC").
bool ComposePieces(const SaverContent& content, uint64_t blockOffset, SaverPieces& pieces,
                   std::string& problem);

// Puts the index's own digest in place of its placeholder, when the index
// ends with such an entry; items are the settings items' bytes.
void FillIndexDigest(std::string& index, const std::string& items);

// The block the build would append: the pieces put together with the
// digests filled in.
std::string ComposeBlock(const SaverPieces& pieces);

} // namespace saver
