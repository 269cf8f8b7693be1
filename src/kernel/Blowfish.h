#pragma once
// The Blowfish block cipher (64-bit blocks, standard initial tables) with a 64-bit
// cipher-feedback mode. Used for the file stamp; encryption only.
#include <cstddef>
#include <cstdint>

class Blowfish {
public:
    // Keys of 1 to 56 bytes; the schedule is computed here once.
    Blowfish(const uint8_t* key, size_t keyLength);

    void encrypt(uint32_t& left, uint32_t& right) const;
    // One block, big-endian halves.
    void encryptBlock(uint8_t block[8]) const;
    // 64-bit CFB from the given IV over n bytes.
    void cfbEncrypt(const uint8_t iv[8], const uint8_t* in, uint8_t* out, size_t n) const;

private:
    uint32_t f(uint32_t x) const;
    uint32_t p_[18];
    uint32_t s_[4][256];
};
