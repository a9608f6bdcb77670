#pragma once

#include "core/platform/file_location.h"
#include "core/platform/str.h"

namespace QL50 {

// The engine's name space of files. An engine path is UTF-8 text:
//
//   "scripts/mainloop.lua"   an asset: a loose file under the asset folder or
//                            an entry of a flat-file pack, found only through
//                            the file index; "assets/" before it is optional
//   "user:saves/slot1.dat"   a file below the user data directory
//   "common:..."             a file below the common data directory
//   "desktop:..."            a file on the desktop
//   "::folder/file.txt"      a plain file-system path, bypassing the index
//   "buffer:"                a new in-memory buffer (TFile only)
//
// Names are matched without regard to letter case: index keys are lower case,
// while locations keep the spelling found on disk. A path below a root can
// never leave it: ".." segments and absolute parts are refused. What follows
// an "assets/" prefix is an asset name only: a root or an absolute path there
// names nothing, and rooted and plain names never resolve through a pack. A
// "\" in a rooted or plain path is a separator.
//
// The index and the exclusion set may be used from any thread; each use holds
// the table's lock. Failures are reported by results alone.

// The longest engine path that resolves; longer ones name nothing (logged).
constexpr unsigned kMaxPathLength = 4096;

// Hands the file layer its three roots; an empty root is absent.
void SetFileRoots(const str& userData, const str& commonData, const str& desktop);

// Where an engine path's bytes are; an empty location when the path names
// nothing (or, with mustExist, nothing that exists and may be opened).
TFileLocation ResolvePath(const str& path, bool mustExist);

// The file-system path of an engine path that names a disk file; "" for pack
// entries, memory files and names that resolve to nothing.
str ResolveDiskPath(const str& path);

bool FileExists(const str& path);
bool FileExists(const char* path);

// Deletes a file below "user:" (and forgets its index entry), or drops a
// memory registration. Pack entries and every other file are refused.
bool FileDelete(const str& path);

// Gives a disk file below "user:" a new name below "user:", replacing a file
// of that name in one step, and moves its index entry along: how a file is
// written whole or not at all. False, changing nothing, for any other file.
bool FileRename(const str& from, const str& to);

// One step of enumerating the index by folder prefix: start with an empty
// name and call again with the previous one until false. Without recursion,
// names in sub-folders are stepped over. The match is a plain text prefix.
bool NextFileInFolder(const str& folder, str& name, bool recursive);

// Registers a caller-owned memory block under a name (null data unregisters
// it). The block must outlive every handle opened on it.
void RegisterMemoryFile(const str& name, const void* data, unsigned size);

// The start-up scan: the exclusion list ("final.txt", or "fieldtest.txt" when
// the setting "fieldtest" is true), the packs and loose files of "assets",
// then, unless the setting "activex" is "1", the user and common data
// directories.
void BuildFileIndex();

// Empties the index, the exclusion set and the pack table (engine exit).
void ClearFileIndex();

// The process's current directory.
str GetWorkingDirectory();

// Whether a plain file-system path exists with the access asked for: mode 4
// readable, 6 readable and writable, 0 only existing; any other mode fails.
bool PathAccessible(const str& path, int mode);

// Enters a disk file that a writing open has just created, so that it is
// found like one that existed before. Only rooted paths are kept.
void NoteCreatedFile(const str& path, const TFileLocation& location);

} // namespace QL50
