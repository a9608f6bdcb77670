#pragma once

#include "core/platform/str.h"
#include "host/os/dynamic_library.h"

#include <memory>

namespace QL50 {

// An optional locale module that orders text by the rules of a language. It
// is a shared library "vnlocale.so" exporting
//     int vnCollate(const char* a, const char* b)
// over NUL-terminated UTF-8, negative, zero or positive as strcmp, callable
// from any thread.
class TDllCollateHandler
{
public:
    using CollateFunction = int (*)(const char*, const char*);

    TDllCollateHandler(std::unique_ptr<host::os::DynamicLibrary> module, CollateFunction function);
    TDllCollateHandler(TDllCollateHandler&& other) noexcept;
    TDllCollateHandler& operator=(TDllCollateHandler&& other) noexcept;
    TDllCollateHandler(const TDllCollateHandler&) = delete;
    TDllCollateHandler& operator=(const TDllCollateHandler&) = delete;
    // Unloads the module.
    virtual ~TDllCollateHandler() = default;

    int Collate(const char* a, const char* b) const;

private:
    std::unique_ptr<host::os::DynamicLibrary> m_module;
    CollateFunction m_function = nullptr;
};

// Looks for the module in the program's folder and then in its "assets/"
// folder; null when there is none or it lacks the export (the module is then
// unloaded again). A missing module is not an error: text is then compared
// byte by byte.
std::unique_ptr<TDllCollateHandler> CreateCollateHandler();
// The same search from another folder, given with a trailing "/".
std::unique_ptr<TDllCollateHandler> CreateCollateHandler(const str& directory);

} // namespace QL50
