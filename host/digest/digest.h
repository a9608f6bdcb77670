#pragma once

#include <array>
#include <cstddef>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

// MD5 digests of bytes, streams and files, for telling whether a copy still
// matches what it was made from. Not for anything that must resist forgery.
namespace host::digest {

using Md5Digest = std::array<unsigned char, 16>;

// An MD5 computation fed in pieces.
class Md5
{
public:
    Md5();
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;

    void Update(const void* bytes, std::size_t count);
    // The digest of everything fed so far; the object starts afresh after it.
    Md5Digest Final();

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};

Md5Digest Md5Bytes(const void* bytes, std::size_t count);

// The 32-character text form: every byte, first to last, as two upper-case
// hexadecimal digits.
std::string Md5DigestToHex(const Md5Digest& digest);

// The digest of a whole stream wherever it stood, read in 4096-byte blocks;
// the stream is left where it stood, also when reading fails. "No digest"
// when the stream cannot be read to its end.
std::optional<Md5Digest> Md5Stream(std::istream& stream);

// The digest of the whole file behind an open descriptor, read from its
// start with positioned reads, so the descriptor's offset is not moved.
std::optional<Md5Digest> Md5Descriptor(int descriptor);

// The digest of a named file; "no digest" when it cannot be opened or read.
std::optional<Md5Digest> Md5File(const std::string& path);

} // namespace host::digest
