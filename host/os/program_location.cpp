#include "host/os/program_location.h"

#include <unistd.h>

#include <vector>

namespace host::os {

std::string ProgramPath()
{
    // readlink does not say whether it cut the path short, so the buffer
    // grows until the answer fits with room to spare.
    for (size_t size = 256; size <= 65536; size *= 2) {
        std::vector<char> buffer(size);
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return std::string();
        }
        if (static_cast<size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<size_t>(length));
        }
    }
    return std::string();
}

std::string ProgramDirectory()
{
    const std::string path = ProgramPath();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace host::os
