/*
 * Finds a shared library, looks up its comparison function and keeps both in one movable object,
 * so the function's code stays loaded as long as the object may call it. The given folder is tried
 * before its assets subfolder. Any failure gives null.
 */
#include "core/platform/collate_handler.h"

#include "host/os/program_location.h"

#include <utility>

namespace QL50 {

TDllCollateHandler::TDllCollateHandler(std::unique_ptr<host::os::DynamicLibrary> module,
                                       CollateFunction function)
    : m_module(std::move(module)), m_function(function)
{
}

// The source is left without module or function, so Collate must not be called on it afterwards:
// it calls the pointer unchecked.
TDllCollateHandler::TDllCollateHandler(TDllCollateHandler&& other) noexcept
    : m_module(std::move(other.m_module)), m_function(std::exchange(other.m_function, nullptr))
{
}

TDllCollateHandler& TDllCollateHandler::operator=(TDllCollateHandler&& other) noexcept
{
    if (this != &other) {
        m_module = std::move(other.m_module);
        m_function = std::exchange(other.m_function, nullptr);
    }
    return *this;
}

int TDllCollateHandler::Collate(const char* a, const char* b) const
{
    return m_function(a, b);
}

std::unique_ptr<TDllCollateHandler> CreateCollateHandler()
{
    return CreateCollateHandler(str(host::os::ProgramDirectory().c_str()));
}

std::unique_ptr<TDllCollateHandler> CreateCollateHandler(const str& directory)
{
    auto module = std::make_unique<host::os::DynamicLibrary>();
    if (!module->Open((directory + "vnlocale.so").c_str()) &&
        !module->Open((directory + "assets/vnlocale.so").c_str())) {
        return nullptr;
    }
    const auto function = reinterpret_cast<TDllCollateHandler::CollateFunction>(module->Symbol("vnCollate"));
    if (!function) {
        // Leaving here destroys the local module object, which is what unloads the library.
        return nullptr;
    }
    return std::make_unique<TDllCollateHandler>(std::move(module), function);
}

} // namespace QL50
