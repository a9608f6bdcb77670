/*
 * Computes MD5 through OpenSSL's EVP interface. An Md5 object keeps one context, started in the
 * constructor and again after each Final, and the free functions feed such an object from memory,
 * a seekable stream or a file descriptor. Md5File only opens and closes the path and leaves the
 * reading to Md5Descriptor. A failed read gives an empty optional instead of a digest of part of
 * the data.
 */
#include "host/digest/digest.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <istream>

namespace host::digest {

namespace {

constexpr std::size_t kBlock = 4096;

} // namespace

struct Md5::Context
{
    EVP_MD_CTX* handle = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(handle); }
};

Md5::Md5() : m_context(std::make_unique<Context>())
{
    EVP_DigestInit_ex(m_context->handle, EVP_md5(), nullptr);
}

Md5::~Md5() = default;

void Md5::Update(const void* bytes, std::size_t count)
{
    if (count)
        EVP_DigestUpdate(m_context->handle, bytes, count);
}

Md5Digest Md5::Final()
{
    Md5Digest digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_context->handle, digest.data(), &length);
    // A finished context takes no further updates, so it is started again for the next message.
    EVP_DigestInit_ex(m_context->handle, EVP_md5(), nullptr);
    return digest;
}

Md5Digest Md5Bytes(const void* bytes, std::size_t count)
{
    Md5 md5;
    md5.Update(bytes, count);
    return md5.Final();
}

std::string Md5DigestToHex(const Md5Digest& digest)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(digest.size() * 2);
    for (unsigned char byte : digest) {
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
    }
    return text;
}

std::optional<Md5Digest> Md5Stream(std::istream& stream)
{
    const std::istream::iostate state = stream.rdstate();
    // tellg reports -1 while a failure flag is set, so the flags are put aside first; -1 after
    // that means the stream has no position to return to.
    stream.clear();
    const std::streampos position = stream.tellg();
    if (position == std::streampos(-1)) {
        stream.setstate(state);
        return std::nullopt;
    }
    stream.seekg(0, std::ios::end);
    const std::streamoff size = stream.tellg();
    stream.seekg(0, std::ios::beg);

    Md5 md5;
    char buffer[kBlock];
    std::streamoff total = 0;
    bool ok = size >= 0;
    while (ok && total < size) {
        stream.read(buffer, std::streamsize(sizeof buffer));
        const std::streamsize got = stream.gcount();
        if (got <= 0)
            break;
        md5.Update(buffer, std::size_t(got));
        total += got;
    }
    ok = ok && total == size;
    // A last block shorter than the buffer sets the end and failure flags, and seekg does not move
    // while the latter is set. The caller's own flags go back only after the position.
    stream.clear();
    stream.seekg(position);
    stream.setstate(state);
    if (!ok)
        return std::nullopt;
    return md5.Final();
}

std::optional<Md5Digest> Md5Descriptor(int descriptor)
{
    Md5 md5;
    char buffer[kBlock];
    off_t offset = 0;
    for (;;) {
        const ssize_t got = pread(descriptor, buffer, sizeof buffer, offset);
        if (got < 0) {
            // A signal interrupted the read before any data came; offset is unchanged, so the same
            // block is asked for again.
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (got == 0)
            break;
        md5.Update(buffer, std::size_t(got));
        offset += got;
    }
    return md5.Final();
}

std::optional<Md5Digest> Md5File(const std::string& path)
{
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    std::optional<Md5Digest> digest = Md5Descriptor(descriptor);
    close(descriptor);
    return digest;
}

} // namespace host::digest
