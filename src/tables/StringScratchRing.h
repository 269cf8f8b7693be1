#pragma once
// The 8192-byte circular character area through which the tables layer, the mission loader
// and the model registry hand C strings to the tables library. A copy stays intact until
// the ring has wrapped round to it again; a string too long for the ring gets storage of
// its own with the same lifetime (it lives until another ring's worth of text has passed).
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

class StringScratchRing {
public:
    static constexpr size_t kSize = 8192;

    // The one ring of the program (main thread only).
    static StringScratchRing& shared();

    // Copies the text and its terminator; returns the copy.
    const char* copy(std::string_view text);
    const char* copy(const char* text) { return copy(std::string_view(text ? text : "")); }

    size_t position() const { return pos_; }
    size_t ownedCount() const { return owned_.size(); }

private:
    struct Owned {
        std::string text;
        uint64_t bornAt;  // bytes passed through the ring when it was made
    };

    char area_[kSize] = {};
    size_t pos_ = 0;
    uint64_t passed_ = 0;
    std::deque<Owned> owned_;
};
