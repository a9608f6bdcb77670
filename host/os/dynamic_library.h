#pragma once

#include <string>

namespace host::os {

// A shared library loaded from an absolute path. Libraries are never looked
// up through the system's search path, so a module cannot be planted in a
// folder the program did not name. Symbols are bound at load and kept local
// to the module.
class DynamicLibrary
{
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();

    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Closes any library held before. A relative path is refused. On failure
    // Error() tells why.
    bool Open(const std::string& absolutePath);
    void Close();

    bool IsOpen() const { return m_handle != nullptr; }
    // Null when the library is closed or does not export the name.
    void* Symbol(const char* name) const;
    const std::string& Error() const { return m_error; }

private:
    void* m_handle = nullptr;
    std::string m_error;
};

} // namespace host::os
