#pragma once

#include "core/platform/file_data.h"
#include "core/platform/str.h"

#include <memory>

namespace QL50 {

// The handle through which the engine reads and writes every file: a file on
// disk, a pack entry, a registered memory block or a "buffer:". Engine paths
// and their resolution are the file index's (file_index.h). Every operation is
// safe on a closed handle. A handle belongs to one thread at a time.
//
// Modes are TFileMode values; seek origins are TSeekOrigin values (0 from the
// current position, 1 from the start, 2 from the end), not the C library's.
class TFile
{
public:
    TFile();
    ~TFile();

    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;

    // A writing mode creates the missing parent folders of a disk file, each
    // joining an existing folder whatever its letter case. False leaves the
    // handle closed.
    bool Open(const str& path, int mode);
    void Close();

    unsigned Read(void* buffer, unsigned count);
    unsigned Write(const void* buffer, unsigned count);
    void Seek(long offset, int origin);
    // -1 on a closed handle.
    long Tell();
    unsigned GetSize();
    void Unget();
    bool IsEOF();
    // Hands what was written to the system; false when that failed (and on a
    // closed handle), so that a writer can tell a complete file.
    bool Flush();
    bool IsOpen() const { return m_data != nullptr; }
    // The whole content of a "buffer:"; null for every other kind.
    void* GetBuffer();

    // An open handle, or null when the file cannot be opened.
    static std::unique_ptr<TFile> Create(const str& path, int mode);

private:
    std::unique_ptr<TFileData> m_data;
};

// The same operations as C-style entries for the libraries that read and
// write files for the engine. FileOpen gives an owned handle (null on
// failure) that FileClose frees; null handles are accepted everywhere.
// FileSeek takes the engine's origins: a library's SEEK_SET, SEEK_CUR and
// SEEK_END go through SeekOriginFromC first.
TFile* FileOpen(const char* path, int mode);
void FileClose(TFile* file);
unsigned FileRead(TFile* file, void* buffer, unsigned count);
unsigned FileWrite(TFile* file, const void* buffer, unsigned count);
void FileSeek(TFile* file, long offset, int origin);
long FileTell(TFile* file);
// The next byte (0-255), or -1 when none could be read.
int FileGetc(TFile* file);
void FileUngetc(TFile* file);
int FileIsEOF(TFile* file);
int FileIsClosed(TFile* file);

} // namespace QL50
