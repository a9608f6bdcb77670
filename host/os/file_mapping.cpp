/*
 * Maps a file in one step and keeps only the address and size; a null address means nothing is
 * mapped, which makes repeated Unmap calls harmless.
 */
#include "host/os/file_mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host::os {

MappedFile::~MappedFile()
{
    Unmap();
}

bool MappedFile::Map(const std::string& path)
{
    Unmap();
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat status;
    // Starting from MAP_FAILED gives a failed fstat, a folder and an empty file the same way out
    // as a failed mmap, after the descriptor is closed.
    void* view = MAP_FAILED;
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
        view = mmap(nullptr, static_cast<size_t>(status.st_size), PROT_READ, MAP_PRIVATE, descriptor, 0);
    // The mapping keeps the file's bytes without the descriptor.
    close(descriptor);
    if (view == MAP_FAILED)
        return false;
    m_data = static_cast<const uint8_t*>(view);
    m_size = static_cast<size_t>(status.st_size);
    return true;
}

void MappedFile::Unmap()
{
    if (m_data != nullptr)
        munmap(const_cast<uint8_t*>(m_data), m_size);
    m_data = nullptr;
    m_size = 0;
}

} // namespace host::os
