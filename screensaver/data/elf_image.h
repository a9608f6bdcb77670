#pragma once

#include <cstdint>
#include <string>

namespace saver {

// Where a program file's own image ends: the furthest end of its ELF
// header, its program and section header tables, its segments and its
// sections with file content. Bytes after that end belong to no part of the
// program, which is where a finished screensaver carries its block. 0 when
// the file is no readable ELF file (32- or 64-bit, either byte order) or
// when its headers point past its end.
uint64_t ElfImageEnd(const std::string& path);
uint64_t ElfImageEndOfDescriptor(int descriptor);

} // namespace saver
