/*
 * Gives one file interface over disk files, pack entries, memory files and a string buffer. Open
 * resolves the path, picks the TFileData for the kind of location and keeps it in m_data; the
 * other methods forward to it and give a neutral result while it is null. The free functions do
 * the same for callers holding a plain TFile pointer, which may be null.
 */
#include "core/platform/file.h"

#include "core/platform/file_index.h"
#include "core/platform/pack.h"
#include "host/os/directory.h"

#include <cstring>

namespace QL50 {

namespace {

// Tests a range, so the writing modes must stay next to each other, from kFileWrite to
// kFileUpdate.
bool IsWritingMode(int mode)
{
    return mode >= kFileWrite && mode <= kFileUpdate;
}

// For "a/b/c.txt" this creates "a/b". A path without a slash, or whose only slash is the leading
// one, has no folder to make.
void CreateParentFolders(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0)
        host::os::CreateFolders(path.substr(0, slash));
}

std::unique_ptr<TFileData> DataFor(TFileLocation::Kind kind)
{
    switch (kind) {
    case TFileLocation::kDisk:
        return std::make_unique<TDiskFileData>();
    case TFileLocation::kPack:
        return std::make_unique<TFlatFileMap>();
    case TFileLocation::kMemory:
        return std::make_unique<TMemoryFile>();
    case TFileLocation::kNone:
        break;
    }
    return nullptr;
}

} // namespace

TFile::TFile() = default;

TFile::~TFile() = default;

// Closes the previous file first, so the old one is gone even when the new path cannot be opened.
bool TFile::Open(const str& path, int mode)
{
    Close();
    if (std::strcmp(path.c_str(), "buffer:") == 0) {
        // This name stands for no stored file, so it skips path resolution and opens with an empty
        // location.
        m_data = std::make_unique<TStringFileData>();
        return m_data->Open(TFileLocation(), mode);
    }
    const bool writing = IsWritingMode(mode);
    const TFileLocation location = ResolvePath(path, !writing);
    std::unique_ptr<TFileData> data = DataFor(location.kind);
    if (data == nullptr)
        return false;
    // The folders must exist before the open, since creating a disk file does not create its
    // parents.
    if (location.kind == TFileLocation::kDisk && writing)
        CreateParentFolders(location.path);
    if (!data->Open(location, mode))
        return false;
    // Noted after the open succeeded, so that a failed attempt does not enter a file that was
    // never made.
    if (location.kind == TFileLocation::kDisk && writing)
        NoteCreatedFile(path, location);
    m_data = std::move(data);
    return true;
}

void TFile::Close()
{
    m_data.reset();
}

unsigned TFile::Read(void* buffer, unsigned count)
{
    return m_data && buffer ? m_data->Read(buffer, count) : 0;
}

unsigned TFile::Write(const void* buffer, unsigned count)
{
    return m_data && buffer ? m_data->Write(buffer, count) : 0;
}

void TFile::Seek(long offset, int origin)
{
    if (m_data)
        m_data->Seek(offset, origin);
}

long TFile::Tell()
{
    // A closed file gives -1, which cannot be mistaken for position 0.
    return m_data ? static_cast<long>(m_data->Tell()) : -1;
}

unsigned TFile::GetSize()
{
    return m_data ? m_data->GetSize() : 0;
}

void TFile::Unget()
{
    if (m_data)
        m_data->Unget();
}

bool TFile::IsEOF()
{
    // A closed file counts as ended, so a loop reading until the end stops at once.
    return m_data ? m_data->IsEOF() : true;
}

bool TFile::Flush()
{
    return m_data && m_data->Flush();
}

void* TFile::GetBuffer()
{
    return m_data ? m_data->GetBuffer() : nullptr;
}

std::unique_ptr<TFile> TFile::Create(const str& path, int mode)
{
    auto file = std::make_unique<TFile>();
    if (!file->Open(path, mode))
        return nullptr;
    return file;
}

// The caller owns the result and must hand it to FileClose. A null path and a failed open both
// give null.
TFile* FileOpen(const char* path, int mode)
{
    return path == nullptr ? nullptr : TFile::Create(path, mode).release();
}

void FileClose(TFile* file)
{
    delete file;
}

unsigned FileRead(TFile* file, void* buffer, unsigned count)
{
    return file ? file->Read(buffer, count) : 0;
}

unsigned FileWrite(TFile* file, const void* buffer, unsigned count)
{
    return file ? file->Write(buffer, count) : 0;
}

void FileSeek(TFile* file, long offset, int origin)
{
    if (file)
        file->Seek(offset, origin);
}

long FileTell(TFile* file)
{
    return file ? file->Tell() : -1;
}

int FileGetc(TFile* file)
{
    unsigned char byte = 0;
    // The byte is unsigned, so 0xFF comes back as 255 and stays distinct from the -1 of a failed
    // read.
    return FileRead(file, &byte, 1) == 1 ? byte : -1;
}

void FileUngetc(TFile* file)
{
    if (file)
        file->Unget();
}

int FileIsEOF(TFile* file)
{
    return !file || file->IsEOF() ? 1 : 0;
}

int FileIsClosed(TFile* file)
{
    return !file || !file->IsOpen() ? 1 : 0;
}

} // namespace QL50
