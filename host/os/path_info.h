#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Paths of the file system and what they name.
namespace host::os {

// The path made absolute against the current directory, with ".", ".." and
// doubled separators removed by text alone; "" for an empty path or when the
// current directory cannot be read.
std::string AbsolutePath(const std::string& path);

// The absolute path with every symbolic link resolved: a stable identity of
// an existing file or folder. A path that does not exist gives its absolute
// path.
std::string CanonicalPath(const std::string& path);

bool PathExists(const std::string& path);
bool IsFolder(const std::string& path);

// The size in bytes of a file; -1 when it does not exist.
int64_t FileSize(const std::string& path);

// Whether the calling process may read, or read and write, the path.
bool CanRead(const std::string& path);
bool CanReadWrite(const std::string& path);

bool RemoveFile(const std::string& path);
// Gives the file the new path in one step, replacing a file that has it:
// a reader sees the old file or the new one, never a part of either. The
// folder is then synced, so that the new name survives a power cut.
bool RenameFile(const std::string& from, const std::string& to);

// Hands what was written to the stream to the system and waits until the
// disk holds it.
bool SyncStream(std::FILE* stream);
// Waits until the disk holds the folder's entries (new names, renames).
bool SyncFolder(const std::string& path);

// Test seam: told of every sync, "file" or "folder <path>", before it is
// made. Null for none.
using SyncObserver = void (*)(const std::string& what);
void SetSyncObserver(SyncObserver observer);

} // namespace host::os
