/*
 * Reads and verifies the data block that follows a program image. Read opens the file, takes the
 * index offset from the fixed-length header, unscrambles the index and has ParseIndex load the
 * settings texts and record the file entries. Find, ReadEntry and CheckFiles then work from those
 * entries and the descriptor that stays open. Offsets in the index count from the start of the
 * file and pass CheckRange before use. Faults in the block's content go through Damaged, which
 * leaves a message and drops what was parsed, so items and entries mean something only after Read
 * returned kRead.
 */
#include "screensaver/data/saver_block.h"

#include "host/digest/digest.h"
#include "screensaver/data/scramble.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace saver {

namespace {

// Item returns a reference, so its empty answer has to be an object that outlives the call.
const std::string kEmpty;
constexpr const char* kAdditionalPrefix = "AddFl";

// Digits only, at most 18 of them so that the value cannot overflow.
bool ParseDecimal(const std::string& text, uint64_t& value)
{
    // Eighteen nines are below 2^63, so a later cast to off_t cannot overflow either. Leading
    // zeros count towards the 18.
    if (text.empty() || text.size() > 18)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + uint64_t(c - '0');
    }
    return true;
}

// The length of the well-formed UTF-8 sequence at text[at], or 0 for a
// byte that starts none (a lone continuation byte, an overlong form, a
// surrogate or a value past U+10FFFF, a sequence cut short).
std::size_t Utf8SequenceAt(const std::string& text, std::size_t at)
{
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xBF; // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 followed by a byte under A0 would be an overlong form, and ED followed by one over 9F
        // a surrogate: ED A0 80 would stand for U+D800.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // F0 needs at least 90 to reach U+10000, and F4 at most 8F to stay within U+10FFFF.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned byte = static_cast<unsigned char>(text[at + i]);
        if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xBF))
            return 0;
    }
    return length;
}

} // namespace

std::string Quoted(const std::string& text)
{
    constexpr std::size_t kShown = 40;
    static const char kHex[] = "0123456789ABCDEF";
    std::string quoted = "\"";
    std::size_t at = 0;
    // The limit is tested only where a character starts, so a two-byte character at index 39 is
    // shown whole and the text shown can run past 40 bytes.
    while (at < text.size() && at < kShown) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        const std::size_t sequence = Utf8SequenceAt(text, at);
        if (sequence > 1) {
            // Text in any language shows as it is.
            quoted.append(text, at, sequence);
            at += sequence;
            continue;
        }
        // A byte that starts no sequence is escaped alone and reading resumes at the next one, so
        // a text ending in the cut sequence E2 82 shows both bytes escaped.
        if (sequence == 0 || c < 32 || c == 127 || c == '\\' || c == '"') {
            quoted += "\\x";
            quoted += kHex[c >> 4];
            quoted += kHex[c & 15];
        } else {
            quoted += char(c);
        }
        ++at;
    }
    if (at < text.size())
        quoted += "...";
    return quoted + "\"";
}

namespace {

bool IsDigest(const std::string& text)
{
    if (text.size() != 32)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// Digests are compared as strings, so those from the index are brought to one case first. Changes
// ASCII letters alone, whatever the locale.
std::string UpperCase(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

} // namespace

std::string AdditionalEntryName(unsigned number)
{
    return kAdditionalPrefix + std::to_string(number);
}

bool IsSafeFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.size() > 255)
        return false;
    // The explicit length 3 makes the NUL part of the set; without it the set would end at the
    // backslash.
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// pread takes its own offset and leaves the descriptor's position alone, so the const readers can
// share one descriptor. A short read continues where it stopped, and a size of 0 succeeds without
// touching the file.
bool ReadFully(int descriptor, uint64_t offset, void* buffer, std::size_t size)
{
    char* out = static_cast<char*>(buffer);
    while (size) {
        const ssize_t got = pread(descriptor, out, size, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        offset += uint64_t(got);
        size -= std::size_t(got);
    }
    return true;
}

SaverBlock::~SaverBlock()
{
    if (m_descriptor >= 0)
        close(m_descriptor);
}

// The message is complete and held by value before the members it may have been built from are
// cleared. Path and descriptor stay. ParseIndex works through a reference to m_index, which is
// empty after this call, so its callers have to return at once.
SaverBlock::Status SaverBlock::Damaged(std::string what)
{
    m_problem = std::move(what);
    m_items.clear();
    m_entries.clear();
    m_byName.clear();
    m_index.clear();
    return Status::kDamaged;
}

SaverBlock::Status SaverBlock::Read(const std::string& path, uint64_t blockOffset)
{
    // One object may read several files in turn. The previous descriptor is closed first, and the
    // new one, or -1 after a failed open, takes its place, so the destructor closes no descriptor
    // twice.
    if (m_descriptor >= 0)
        close(m_descriptor);
    m_path = path;
    m_problem.clear();
    m_items.clear();
    m_entries.clear();
    m_byName.clear();
    m_index.clear();
    m_descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (m_descriptor < 0 || fstat(m_descriptor, &info) != 0) {
        m_problem = std::strerror(errno);
        return Status::kUnreadable;
    }
    const uint64_t size = uint64_t(info.st_size);
    // Has to come before the length test, which would report a file with nothing after its image
    // as damaged. A file shorter than blockOffset does fail that test.
    if (size == blockOffset)
        return Status::kNoBlock;
    if (size < blockOffset + kHeaderLength)
        return Damaged("the file ends within the block's header");

    char header[kHeaderLength];
    if (!ReadFully(m_descriptor, blockOffset, header, sizeof header)) {
        m_problem = std::strerror(errno);
        return Status::kUnreadable;
    }
    // The header is a decimal number padded with zeros or spaces.
    std::string digits(header, sizeof header);
    // Spaces are stripped at the two ends only: 146 followed by twelve spaces gives 146, while a
    // space between digits fails in ParseDecimal.
    const std::size_t first = digits.find_first_not_of(' ');
    const std::size_t last = digits.find_last_not_of(' ');
    uint64_t indexOffset = 0;
    if (first == std::string::npos || !ParseDecimal(digits.substr(first, last - first + 1), indexOffset))
        return Damaged("the header " + Quoted(digits) + " is not a decimal number");
    if (indexOffset < blockOffset + kHeaderLength || indexOffset > size)
        return Damaged("the index offset " + std::to_string(indexOffset) + " lies outside the block (" +
                       std::to_string(blockOffset + kHeaderLength) + " to " + std::to_string(size) + ")");
    // Limits the allocation below, whose size is derived from a number in the file.
    if (size - indexOffset > kMaxIndexBytes)
        return Damaged("the index of " + std::to_string(size - indexOffset) + " bytes is larger than 16 MiB");

    std::string scrambled(std::size_t(size - indexOffset), '\0');
    if (!ReadFully(m_descriptor, indexOffset, scrambled.data(), scrambled.size())) {
        m_problem = std::strerror(errno);
        return Status::kUnreadable;
    }
    std::optional<std::string> index = UnscrambleText(scrambled);
    if (!index)
        return Damaged("the index is not scrambled text");
    m_index = std::move(*index);
    // The message was already set through Damaged, so only the status is passed on.
    if (!ParseIndex(blockOffset, indexOffset))
        return Status::kDamaged;
    // Possible only after the index is parsed, because FolderName joins two of the items.
    if (FolderName().empty())
        return Damaged("settings items 31 and 15, which name its folder, are both empty");
    return Status::kRead;
}

bool SaverBlock::CheckRange(const std::string& what, const std::string& startText, const std::string& endText,
                            uint64_t blockOffset, uint64_t indexOffset, uint64_t& start, uint64_t& end)
{
    // Tells the two texts apart by address and not by content, so an empty range such as 146 to
    // 146 still fills both start and end.
    for (const std::string* text : {&startText, &endText}) {
        uint64_t value = 0;
        if (!ParseDecimal(*text, value)) {
            const bool negative = !text->empty() && (*text)[0] == '-';
            Damaged(what + " has " + (text == &startText ? "a start " : "an end ") + Quoted(*text) +
                    " that is " + (negative ? "negative" : "not a decimal number"));
            return false;
        }
        (text == &startText ? start : end) = value;
    }
    const uint64_t low = blockOffset + kHeaderLength;
    // With start at most end, callers can subtract without wrapping; equal values are an empty
    // range and pass. For a block at 128 with its index at 151, ranges within 143 to 151 are
    // accepted.
    if (start < low || start > end || end > indexOffset) {
        Damaged(what + " runs from " + std::to_string(start) + " to " + std::to_string(end) +
                ", outside the block's contents (" + std::to_string(low) + " to " +
                std::to_string(indexOffset) + ")");
        return false;
    }
    return true;
}

bool SaverBlock::ParseIndex(uint64_t blockOffset, uint64_t indexOffset)
{
    const std::string& index = m_index;
    std::size_t position = 0;
    m_items.reserve(kSettingsItemCount);
    // The first 42 entries are settings items by position; the label before the arrow is not
    // looked at. In "S1>143;146|" the marks are at 2, 6 and 10, which yields "143" and "146". A
    // missing mark gives npos, which is handed down to the one test of bar.
    for (int number = 1; number <= kSettingsItemCount; ++number) {
        const std::string what = "settings item " + std::to_string(number);
        const std::size_t arrow = index.find('>', position);
        const std::size_t semicolon = arrow == std::string::npos ? arrow : index.find(';', arrow);
        const std::size_t bar = semicolon == std::string::npos ? semicolon : index.find('|', semicolon);
        if (bar == std::string::npos) {
            Damaged("the index ends before " + what);
            return false;
        }
        uint64_t start = 0, end = 0;
        if (!CheckRange(what, index.substr(arrow + 1, semicolon - arrow - 1),
                        index.substr(semicolon + 1, bar - semicolon - 1), blockOffset, indexOffset, start,
                        end))
            return false;
        // CheckRange lets a range reach up to the index, so the size is limited here before the
        // buffer is allocated.
        if (end - start > kMaxItemBytes) {
            Damaged(what + " of " + std::to_string(end - start) + " bytes is larger than 64 KiB");
            return false;
        }
        std::string scrambled(std::size_t(end - start), '\0');
        if (!ReadFully(m_descriptor, start, scrambled.data(), scrambled.size())) {
            Damaged(what + " cannot be read");
            return false;
        }
        std::optional<std::string> text = UnscrambleText(scrambled);
        if (!text) {
            Damaged(what + " is not scrambled text");
            return false;
        }
        m_items.push_back(std::move(*text));
        position = bar + 1;
    }

    unsigned additional = 0;
    while (position < index.size()) {
        const std::size_t entryStart = position;
        // Finds the closing bar first, so that the other marks are searched within this entry and
        // cannot be borrowed from the next one.
        const std::size_t bar = index.find('|', position);
        if (bar == std::string::npos) {
            Damaged("the index ends within an entry");
            return false;
        }
        const std::string text = index.substr(position, bar - position);
        position = bar + 1;
        const std::size_t arrow = text.find('>');
        const std::size_t semicolon = arrow == std::string::npos ? arrow : text.find(';', arrow);
        const std::size_t angle = semicolon == std::string::npos ? semicolon : text.find('<', semicolon);
        if (angle == std::string::npos) {
            Damaged("the index entry " + Quoted(text) + " is not a file entry");
            return false;
        }
        FileEntry entry;
        entry.name = text.substr(0, arrow);
        const std::string what = "the entry " + Quoted(entry.name);
        if (!CheckRange(what, text.substr(arrow + 1, semicolon - arrow - 1),
                        text.substr(semicolon + 1, angle - semicolon - 1), blockOffset, indexOffset,
                        entry.start, entry.end))
            return false;
        std::string digest = text.substr(angle + 1);
        if (entry.name.compare(0, 5, kAdditionalPrefix) == 0) {
            // Here the digest is followed by a colon and the file name. The split is at the first
            // colon, so the name may hold further ones.
            const std::size_t colon = digest.find(':');
            if (colon == std::string::npos) {
                Damaged(what + " names no file");
                return false;
            }
            entry.fileName = digest.substr(colon + 1);
            digest.resize(colon);
            // Counts the entries listed, duplicates included.
            if (++additional > kMaxAdditionalFiles) {
                Damaged("the index lists more than 65,536 additional files");
                return false;
            }
        }
        if (!IsDigest(digest)) {
            Damaged(what + " has no digest but " + Quoted(digest));
            return false;
        }
        entry.digest = UpperCase(digest);
        if (entry.name == kIndexEntryName) {
            // The digest covers the index text before this entry, so anything after it would go
            // unchecked.
            if (position != index.size()) {
                Damaged("entries follow the index's own entry");
                return false;
            }
            // The entry is not stored, so Find does not know it and CheckFiles does not visit it.
            return CheckIndexDigest(entry, entryStart);
        }
        // Has to run before the push, while size() is the new entry's position and its name has
        // not been moved away. emplace keeps an existing key, so the first of two equal names
        // wins. Positions stay valid when the vector grows, which pointers would not.
        m_byName.emplace(entry.name, m_entries.size());
        m_entries.push_back(std::move(entry));
    }
    // An index that ends without its own entry is accepted.
    return true;
}

bool SaverBlock::CheckIndexDigest(const FileEntry& entry, std::size_t entryStart)
{
    // 42 items of at most 64 KiB make 2,752,512 bytes, the most the allocation below may take.
    if (entry.end - entry.start > uint64_t(kSettingsItemCount) * kMaxItemBytes) {
        Damaged("the index's own entry covers more than the settings items can take");
        return false;
    }
    std::string items(std::size_t(entry.end - entry.start), '\0');
    if (!ReadFully(m_descriptor, entry.start, items.data(), items.size())) {
        Damaged("the settings items cannot be read");
        return false;
    }
    // The item bytes are hashed as they lie in the file, still scrambled, but the index in its
    // unscrambled form, up to where this entry begins. Code that writes a block has to do the
    // same.
    if (IndexDigest(items, m_index.substr(0, entryStart)) != entry.digest) {
        Damaged("the index or the settings items do not match their digest");
        return false;
    }
    return true;
}

bool SaverBlock::CheckFiles(std::string& problem) const
{
    std::vector<char> buffer;
    for (const FileEntry& entry : m_entries) {
        host::digest::Md5 md5;
        // Works in pieces of up to 64 KiB, since a file entry has no size limit of its own:
        // 150,000 bytes take reads of 65,536, 65,536 and 18,928. An empty entry skips the loop and
        // is compared with the digest of no bytes.
        buffer.resize(std::size_t(std::min<uint64_t>(1u << 16, entry.end - entry.start)));
        for (uint64_t offset = entry.start; offset < entry.end;) {
            const std::size_t size = std::size_t(std::min<uint64_t>(buffer.size(), entry.end - offset));
            if (!ReadFully(m_descriptor, offset, buffer.data(), size)) {
                problem = entry.name + " cannot be read";
                return false;
            }
            md5.Update(buffer.data(), size);
            offset += size;
        }
        if (host::digest::Md5DigestToHex(md5.Final()) != entry.digest) {
            problem = entry.name + " does not match its digest";
            return false;
        }
    }
    return true;
}

// Feeding the parts in turn gives the digest of both joined without building that string. Their
// order is part of the result.
std::string IndexDigest(const std::string& itemBytes, const std::string& indexBefore)
{
    host::digest::Md5 md5;
    md5.Update(itemBytes.data(), itemBytes.size());
    md5.Update(indexBefore.data(), indexBefore.size());
    return host::digest::Md5DigestToHex(md5.Final());
}

// m_items is empty before a successful Read and after a failed one, so any number then gives the
// empty string. The reference must not be kept across another Read.
const std::string& SaverBlock::Item(int number) const
{
    if (number < 1 || number > int(m_items.size()))
        return kEmpty;
    return m_items[std::size_t(number - 1)];
}

std::string SaverBlock::FolderName() const
{
    return Item(kItemFolderPrefix) + Item(kItemTitle);
}

// The pointer leads into m_entries, so the next Read makes it invalid.
const FileEntry* SaverBlock::Find(const std::string& name) const
{
    const auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : &m_entries[found->second];
}

const FileEntry* SaverBlock::FindAdditional(unsigned number) const
{
    return Find(AdditionalEntryName(number));
}

// Holds the whole entry in memory, unlike CheckFiles. The entry has to come from this block, since
// its offsets are applied to the open file. Use bytes only after a return of true.
bool SaverBlock::ReadEntry(const FileEntry& entry, std::string& bytes, std::string& problem) const
{
    bytes.assign(std::size_t(entry.end - entry.start), '\0');
    if (!ReadFully(m_descriptor, entry.start, bytes.data(), bytes.size())) {
        problem = entry.name + " cannot be read";
        return false;
    }
    if (host::digest::Md5DigestToHex(host::digest::Md5Bytes(bytes.data(), bytes.size())) != entry.digest) {
        problem = entry.name + " does not match its digest";
        bytes.clear();
        return false;
    }
    return true;
}

} // namespace saver
