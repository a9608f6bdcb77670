/*
 * Owns one dlopen handle at a time: opening, move assignment and destruction all go through Close,
 * so an earlier handle is released first. The error text outlives a failed Open.
 */
#include "host/os/dynamic_library.h"

#include <dlfcn.h>

#include <utility>

namespace host::os {

DynamicLibrary::~DynamicLibrary()
{
    Close();
}

// Taking the handle out of the source keeps its destructor from closing the library now held here.
DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)), m_error(std::move(other.m_error))
{
}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept
{
    if (this != &other) {
        Close();
        m_handle = std::exchange(other.m_handle, nullptr);
        m_error = std::move(other.m_error);
    }
    return *this;
}

bool DynamicLibrary::Open(const std::string& absolutePath)
{
    Close();
    if (absolutePath.empty() || absolutePath[0] != '/') {
        m_error = "not an absolute path: " + absolutePath;
        return false;
    }
    // RTLD_NOW makes an unresolved function fail here and not at its first call.
    m_handle = dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        // dlerror clears its message when read, so it is called once and kept.
        const char* reason = dlerror();
        m_error = reason ? reason : "cannot load " + absolutePath;
        return false;
    }
    m_error.clear();
    return true;
}

void DynamicLibrary::Close()
{
    if (m_handle) {
        dlclose(m_handle);
        m_handle = nullptr;
    }
}

void* DynamicLibrary::Symbol(const char* name) const
{
    return m_handle ? dlsym(m_handle, name) : nullptr;
}

} // namespace host::os
