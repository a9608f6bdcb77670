/*
 * Expands a key into the cipher's tables once, in the constructor, and then enciphers or deciphers
 * single blocks in place. The schedule uses Encrypt on the very tables it is filling, so the order
 * of its steps is part of the result. After construction the tables are only read.
 */
#include "core/platform/blowfish.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace QL50 {
namespace {

#include "core/platform/blowfish_tables.inc"

uint32_t ReadBigEndian(const uint8_t* bytes)
{
    // The casts come before the shifts so that a high top byte is not shifted into the sign of an
    // int.
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

void WriteBigEndian(uint32_t word, uint8_t* bytes)
{
    bytes[0] = uint8_t(word >> 24);
    bytes[1] = uint8_t(word >> 16);
    bytes[2] = uint8_t(word >> 8);
    bytes[3] = uint8_t(word);
}

} // namespace

TBlowfish::TBlowfish(const uint8_t* key, size_t length)
{
    std::copy(std::begin(kInitialP), std::end(kInitialP), m_p);
    for (int box = 0; box < 4; ++box) {
        std::copy(std::begin(kInitialS[box]), std::end(kInitialS[box]), m_s[box]);
    }

    // An empty key has no byte to read, and the remainder by its length would divide by zero.
    if (length > 0) {
        size_t next = 0;
        // With an 8-byte key, m_p[0] takes bytes 0 to 3, m_p[1] bytes 4 to 7, and m_p[2] starts
        // over at byte 0.
        for (uint32_t& p : m_p) {
            uint32_t word = 0;
            for (int i = 0; i < 4; ++i) {
                word = word << 8 | key[next];
                next = (next + 1) % length;
            }
            p ^= word;
        }
    }

    // Each encipherment of the running block replaces the next two entries,
    // so every table entry depends on the key and on all entries before it.
    uint32_t left = 0;
    uint32_t right = 0;
    for (int i = 0; i < 18; i += 2) {
        Encrypt(left, right);
        m_p[i] = left;
        m_p[i + 1] = right;
    }
    // The block runs on from the P-array without a reset: 9 encipherments there and 4 * 128 here
    // make 521.
    for (auto& box : m_s) {
        for (int i = 0; i < 256; i += 2) {
            Encrypt(left, right);
            box[i] = left;
            box[i + 1] = right;
        }
    }
}

uint32_t TBlowfish::Round(uint32_t x) const
{
    // The sums wrap at 32 bits, which the cipher relies on; the mix of additions and xor must keep
    // this grouping.
    return ((m_s[0][x >> 24] + m_s[1][(x >> 16) & 0xFF]) ^ m_s[2][(x >> 8) & 0xFF]) + m_s[3][x & 0xFF];
}

void TBlowfish::Encrypt(uint32_t& left, uint32_t& right) const
{
    for (int i = 0; i < 16; ++i) {
        left ^= m_p[i];
        right ^= Round(left);
        std::swap(left, right);
    }
    // Undoes the swap of the last round before the two remaining words go in.
    std::swap(left, right);
    right ^= m_p[16];
    left ^= m_p[17];
}

void TBlowfish::Decrypt(uint32_t& left, uint32_t& right) const
{
    // The same rounds with the P-array read backwards, 17 down to 2, which leaves words 1 and 0
    // for the end.
    for (int i = 17; i > 1; --i) {
        left ^= m_p[i];
        right ^= Round(left);
        std::swap(left, right);
    }
    std::swap(left, right);
    right ^= m_p[1];
    left ^= m_p[0];
}

void TBlowfish::EncryptBlock(uint8_t block[8]) const
{
    uint32_t left = ReadBigEndian(block);
    uint32_t right = ReadBigEndian(block + 4);
    Encrypt(left, right);
    WriteBigEndian(left, block);
    WriteBigEndian(right, block + 4);
}

void TBlowfish::DecryptBlock(uint8_t block[8]) const
{
    uint32_t left = ReadBigEndian(block);
    uint32_t right = ReadBigEndian(block + 4);
    Decrypt(left, right);
    WriteBigEndian(left, block);
    WriteBigEndian(right, block + 4);
}

} // namespace QL50
