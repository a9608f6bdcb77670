#pragma once

#include "core/platform/file_index.h"
#include "core/platform/str.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// What the fuzz targets share. Each target defines LLVMFuzzerTestOneInput;
// libFuzzer calls it in the fuzzing build, and the corpus replay driver in
// the test build. A target checks what must hold of any input with
// QL_FUZZ_CHECK, which aborts, so that both builds report it as a crash.
namespace QL50::fuzz {

#define QL_FUZZ_CHECK(condition)                                                                             \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", __FILE__, __LINE__, #condition);          \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

// The input served through the file layer under a name for as long as this
// lives, as a loose asset would be.
class TInputFile
{
public:
    TInputFile(const char* name, const uint8_t* data, size_t size)
        : m_name(name), m_bytes(reinterpret_cast<const char*>(data), size)
    {
        // A memory file needs an address even when it is empty.
        RegisterMemoryFile(m_name, m_bytes.data(), static_cast<unsigned>(m_bytes.size()));
    }
    ~TInputFile() { RegisterMemoryFile(m_name, nullptr, 0); }
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;

private:
    str m_name;
    std::string m_bytes;
};

// A name no earlier input of the process used, stem + number + extension:
// the asset manager hands out a container cached under a name it has seen,
// and a target that reused one name would read only its first input.
inline std::string FreshName(const char* stem, const char* extension)
{
    static unsigned long long count = 0;
    return stem + std::to_string(count++) + extension;
}

// The input as text, up to its first NUL, as the engine's C strings see it.
inline std::string InputText(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    return text.substr(0, text.find('\0'));
}

// Whether Lua text could loop, recurse or load more code. Content files the
// game runs in a state of its own, which a target cannot give an instruction
// budget, are fuzzed only without these; the script engine's own fuzzing
// covers what they do.
inline bool MayRunLong(const std::string& text)
{
    for (const char* word :
         {"while", "repeat", "for", "function", "goto", "load", "dofile", "require", "rep"})
        if (text.find(word) != std::string::npos)
            return true;
    return false;
}

// A file of the sample content, as the fuzz targets' seeds come from it.
inline std::string ContentText(const char* name)
{
    std::string path = std::string(VMR4_CONTENT_DIR) + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    QL_FUZZ_CHECK(file != nullptr);
    std::string text;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, got);
    std::fclose(file);
    return text;
}

} // namespace QL50::fuzz
