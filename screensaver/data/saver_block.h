#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// The block a finished screensaver carries after its program image: a
// 15-digit header giving where the index starts, the 42 settings texts and
// the embedded files, and the index that locates them. Every offset is
// checked against the block before anything is read through it.
namespace saver {

constexpr int kSettingsItemCount = 42;
constexpr std::size_t kHeaderLength = 15;
constexpr uint64_t kMaxIndexBytes = 16u << 20;
constexpr uint64_t kMaxItemBytes = 64u << 10;
constexpr unsigned kMaxAdditionalFiles = 65536;
// The index's own entry, last in the index: its range is the settings
// items' bytes, and its digest is that of those bytes followed by the index
// text before the entry, so that a change to a setting, an offset, a name
// or a digest anywhere in the block is noticed.
constexpr const char* kIndexEntryName = "Index";

// Settings items by number.
enum Item
{
    kItemScaleMode = 8,
    kItemTitle = 15,
    kItemDetectorMessage = 18,
    kItemRequiredPlayerVersion = 19,
    kItemResChange = 23,
    kItemFolderPrefix = 31,
    kItemPictureType = 42,
};

// One embedded file: its bytes are [start, end) of the program file.
struct FileEntry
{
    std::string name; // "MainSWF", "AddFl3", ...
    uint64_t start = 0;
    uint64_t end = 0;
    std::string digest;   // 32 upper-case hexadecimal digits
    std::string fileName; // additional files: the name to extract under
};

class SaverBlock
{
public:
    enum class Status
    {
        kRead,
        kNoBlock,    // the file ends where its program image ends
        kUnreadable, // the file cannot be opened or read
        kDamaged,    // see Problem()
    };

    SaverBlock() = default;
    ~SaverBlock();
    SaverBlock(const SaverBlock&) = delete;
    SaverBlock& operator=(const SaverBlock&) = delete;

    // Reads the block of the file that starts at blockOffset and checks
    // every entry of its index; the file stays open for the entries' bytes.
    Status Read(const std::string& path, uint64_t blockOffset);

    // What is wrong, for kDamaged and kUnreadable.
    const std::string& Problem() const { return m_problem; }
    const std::string& Path() const { return m_path; }
    int Descriptor() const { return m_descriptor; }

    // Item 1 to 42; "" outside that range.
    const std::string& Item(int number) const;
    // Item 31 followed by item 15: names this screensaver's cache folder and
    // its part of the settings store. Never empty once read.
    std::string FolderName() const;
    // The index once unscrambled.
    const std::string& IndexText() const { return m_index; }

    // The first entry of that name, or null.
    const FileEntry* Find(const std::string& name) const;
    const FileEntry* FindAdditional(unsigned number) const;
    const std::vector<FileEntry>& Entries() const { return m_entries; }

    // Reads an entry's bytes and checks them against its digest.
    bool ReadEntry(const FileEntry& entry, std::string& bytes, std::string& problem) const;

    // Checks every file entry's bytes against its digest, so that a damaged
    // copy is refused before anything is written; false with the first
    // entry that fails.
    bool CheckFiles(std::string& problem) const;

private:
    Status Damaged(std::string what);
    bool ParseIndex(uint64_t blockOffset, uint64_t indexOffset);
    bool CheckIndexDigest(const FileEntry& entry, std::size_t entryStart);
    bool CheckRange(const std::string& what, const std::string& startText, const std::string& endText,
                    uint64_t blockOffset, uint64_t indexOffset, uint64_t& start, uint64_t& end);

    std::string m_path;
    int m_descriptor = -1;
    std::string m_problem;
    std::string m_index;
    std::vector<std::string> m_items;
    std::vector<FileEntry> m_entries;
    std::unordered_map<std::string, std::size_t> m_byName; // the first entry of each name
};

// The digest of the index's own entry: the settings items' bytes followed by
// the index text before the entry.
std::string IndexDigest(const std::string& itemBytes, const std::string& indexBefore);

// The name under which additional file number n is listed.
std::string AdditionalEntryName(unsigned number);

// Whether a name may be used as one file name inside the cache folder: not
// empty, not "." or "..", no "/", "\" or NUL, at most 255 bytes.
bool IsSafeFileName(const std::string& name);

// A text from a damaged block, for its message: in double quotes, its first
// 40 bytes (then "..."), well-formed UTF-8 as it is, and every byte that is
// not text (control bytes, bytes of no UTF-8 character) or is a quote or
// backslash as "\xHH", so that a damaged block puts no raw bytes on a
// terminal.
std::string Quoted(const std::string& text);

// Reads exactly size bytes at offset; false on an error or an early end.
bool ReadFully(int descriptor, uint64_t offset, void* buffer, std::size_t size);

} // namespace saver
