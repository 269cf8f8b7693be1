#pragma once
// The aircraft-data scramble: each byte is XORed with the high byte of a linear
// congruential keystream that starts from a fixed seed at the start of every file.
// Scrambling and unscrambling are the same operation.
#include <cstdint>

class AircraftDataScramble {
public:
    static constexpr uint32_t kSeed = 0x6A09E667u;
    static constexpr uint32_t kMultiplier = 1664525u;
    static constexpr uint32_t kIncrement = 1013904223u;

    uint8_t apply(uint8_t b) {
        state_ = state_ * kMultiplier + kIncrement;
        return uint8_t(b ^ (state_ >> 24));
    }
    void reset() { state_ = kSeed; }

private:
    uint32_t state_ = kSeed;
};
