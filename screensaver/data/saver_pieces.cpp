/*
 * Turns a screensaver's settings items and files into the block that follows the program image: a
 * header, the scrambled items, the raw files, then the scrambled index. ComposePieces lays
 * everything out and writes the offsets into the index, leaving placeholders for the digests.
 * ComposeBlock joins the pieces and swaps the placeholders for digests, the index's own one last.
 * Because the index stands after all it points at, digests longer than their placeholders move no
 * offset already written.
 */
#include "screensaver/data/saver_pieces.h"

#include "host/digest/digest.h"
#include "screensaver/data/saver_block.h"
#include "screensaver/data/scramble.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace saver {

namespace {

struct Known
{
    const char* name;
    const char* extension;
    int order; // where the build appends it
};

// SetBMP and SetSWF share place 4, so content can hold one of them but not both. Place 5 is left
// free for the further files.
const Known kKnown[] = {
    {"MainSWF", ".swf", 0}, {"AltSWF1", ".alt1", 1}, {"AltSWF2", ".alt2", 2}, {"AltPRV", ".prv", 3},
    {"SetBMP", ".bmp", 4},  {"SetSWF", ".sws", 4},   {"DTC", ".dtc", 6},
};
constexpr int kAdditionalOrder = 5;

// ".swf" gives "?SWF" and ".add1" gives "?ADD1": the dot is dropped and only a to z are raised.
// ComposePieces writes this mark and ComposeBlock searches for it, so both must take it from here.
std::string Placeholder(const std::string& extension)
{
    std::string text = "?";
    for (std::size_t i = 1; i < extension.size(); ++i)
        text += char(extension[i] >= 'a' && extension[i] <= 'z' ? extension[i] - 'a' + 'A' : extension[i]);
    return text;
}

} // namespace

std::string PieceExtension(const std::string& entryName)
{
    for (const Known& known : kKnown)
        if (entryName == known.name)
            return known.extension;
    return {};
}

bool ComposePieces(const SaverContent& content, uint64_t blockOffset, SaverPieces& pieces,
                   std::string& problem)
{
    // Every refusal below comes before the first piece is filled, so a false return leaves pieces
    // empty.
    pieces = SaverPieces{};
    if (content.items.size() != std::size_t(kSettingsItemCount)) {
        problem = "there are " + std::to_string(content.items.size()) + " settings items, not 42";
        return false;
    }
    // The files in the build's order, each with its index entry's text up
    // to its end offset and what follows the offset.
    struct Placed
    {
        int order;
        std::string entryName;
        std::string extension;
        std::string tail;
        const std::string* bytes;
    };
    std::vector<Placed> placed;
    std::map<int, std::string> taken;
    for (const SaverContent::NamedFile& file : content.files) {
        const Known* known = nullptr;
        for (const Known& candidate : kKnown)
            if (file.name == candidate.name)
                known = &candidate;
        if (!known) {
            problem = "the build knows no file named \"" + file.name + "\"";
            return false;
        }
        // emplace refuses a place already held, which catches a name given twice as well as SetBMP
        // together with SetSWF.
        if (!taken.emplace(known->order, file.name).second) {
            problem = "\"" + file.name + "\" and \"" + taken[known->order] + "\" take the same place";
            return false;
        }
        placed.push_back(
            {known->order, file.name, known->extension, "<" + Placeholder(known->extension), &file.bytes});
    }
    if (!taken.count(0) || !taken.count(6)) {
        problem = "the build needs \"MainSWF\" and \"DTC\"";
        return false;
    }
    for (std::size_t i = 0; i < content.additional.size(); ++i) {
        // The index ends each entry at "|": a name holding one would end it
        // early, and the block read back as damaged.
        if (content.additional[i].fileName.find('|') != std::string::npos) {
            problem = "the further file name \"" + content.additional[i].fileName + "\" holds \"|\"";
            return false;
        }
        const std::string number = std::to_string(i + 1);
        placed.push_back({kAdditionalOrder, AdditionalEntryName(unsigned(i + 1)), ".add" + number,
                          "<?ADD" + number + ":" + content.additional[i].fileName,
                          &content.additional[i].bytes});
    }
    // Only the further files can share a place, so the stable sort keeps ".add1" before ".add2",
    // all of them ahead of DTC.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.order < b.order; });

    // Offsets include the program image, and each end is the next start: a two-character item
    // scrambles to six digits, so the following one starts six later.
    uint64_t position = blockOffset + kHeaderLength;
    std::string index;
    for (int i = 0; i < kSettingsItemCount; ++i) {
        const std::string scrambled = ScrambleText(content.items[std::size_t(i)]);
        index += "Item" + std::to_string(i + 1) + ">" + std::to_string(position) + ";" +
                 std::to_string(position + scrambled.size()) + "|";
        pieces.c1 += scrambled;
        position += scrambled.size();
    }
    for (const Placed& file : placed) {
        index += file.entryName + ">" + std::to_string(position) + ";" +
                 std::to_string(position + file.bytes->size()) + file.tail + "|";
        pieces.files.push_back({file.extension, *file.bytes});
        position += file.bytes->size();
    }
    // position has moved past the files by now, so the start of the items is worked out again for
    // the entry that spans them all.
    const uint64_t itemsStart = blockOffset + kHeaderLength;
    index += std::string(kIndexEntryName) + ">" + std::to_string(itemsStart) + ";" +
             std::to_string(itemsStart + pieces.c1.size()) + "<" + kIndexPlaceholder + "|";
    char header[kHeaderLength + 1];
    // position is now the end of the last file, which is where the scrambled index begins.
    std::snprintf(header, sizeof header, "%015llu", static_cast<unsigned long long>(position));
    pieces.bl1 = header;
    pieces.bl2 = index;
    return true;
}

void FillIndexDigest(std::string& index, const std::string& items)
{
    // The leading bar makes the entry's name match as a whole, not as the tail of a longer one.
    const std::size_t bar = index.rfind(std::string("|") + kIndexEntryName + ">");
    if (bar == std::string::npos)
        return;
    const std::size_t angle = index.find('<', bar);
    const std::string placeholder = kIndexPlaceholder;
    if (angle == std::string::npos || index.size() < angle + 1 + placeholder.size())
        return;
    // The length check above keeps this loop inside the string. Either letter case is accepted;
    // other text, such as a digest already filled in, is left alone.
    for (std::size_t i = 0; i < placeholder.size(); ++i) {
        const char c = index[angle + 1 + i];
        if ((c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c) != placeholder[i])
            return;
    }
    // The digest covers the index up to and including the bar before this entry, so the files'
    // digests must be in place first.
    index.replace(angle + 1, placeholder.size(), IndexDigest(items, index.substr(0, bar + 1)));
}

std::string ComposeBlock(const SaverPieces& pieces)
{
    std::string block = pieces.bl1 + pieces.c1;
    std::string index = pieces.bl2;
    for (const SaverPieces::Piece& piece : pieces.files) {
        block += piece.bytes;
        const std::string placeholder = Placeholder(piece.extension);
        // The character after the mark is part of the search: the colon tells "?ADD1" from
        // "?ADD10".
        const std::size_t at =
            index.find(placeholder + (piece.extension.compare(0, 4, ".add") == 0 ? ":" : "|"));
        if (at != std::string::npos)
            index.replace(
                at, placeholder.size(),
                host::digest::Md5DigestToHex(host::digest::Md5Bytes(piece.bytes.data(), piece.bytes.size())));
    }
    FillIndexDigest(index, pieces.c1);
    return block + ScrambleText(index);
}

} // namespace saver
