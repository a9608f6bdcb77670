#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host::os {

// A whole file mapped read-only into memory. The bytes stay valid until the
// mapping is released (Unmap, a new Map or destruction), whatever happens to
// the file's name meanwhile.
class MappedFile
{
public:
    MappedFile() = default;
    ~MappedFile();

    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Releases any earlier mapping first. False for a file that is missing,
    // unreadable, not a regular file or empty (an empty file has no bytes to
    // map).
    bool Map(const std::string& path);
    void Unmap();

    const uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }

private:
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

} // namespace host::os
