#pragma once

#include <cstddef>
#include <cstdint>

namespace QL50 {

// The Blowfish block cipher: 64-bit blocks, 16 rounds. The key is taken
// cyclically into the 18 P-array words, so bytes past the 72nd have no effect;
// an empty key leaves the initial tables as they are before the schedule.
class TBlowfish
{
public:
    TBlowfish(const uint8_t* key, size_t length);

    // Blocks are two 32-bit words, read and written big-endian.
    void EncryptBlock(uint8_t block[8]) const;
    void DecryptBlock(uint8_t block[8]) const;

private:
    uint32_t Round(uint32_t x) const;
    void Encrypt(uint32_t& left, uint32_t& right) const;
    void Decrypt(uint32_t& left, uint32_t& right) const;

    uint32_t m_p[18];
    uint32_t m_s[4][256];
};

} // namespace QL50
