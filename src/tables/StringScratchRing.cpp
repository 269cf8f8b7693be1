/*
 * Copies short texts one after another into a fixed area and puts oversized ones in a deque, whose
 * remaining elements stay in place as its ends change.
 */
#include "tables/StringScratchRing.h"

#include <cstring>

StringScratchRing& StringScratchRing::shared() {
    static StringScratchRing ring;
    return ring;
}

const char* StringScratchRing::copy(std::string_view text) {
    const size_t need = text.size() + 1;
    passed_ += need;
    while (!owned_.empty() && passed_ - owned_.front().bornAt > kSize) owned_.pop_front();
    if (need > kSize) {
        owned_.push_back({std::string(text), passed_});
        return owned_.back().text.c_str();
    }
    // A copy is not split: at position 8190 a need of 6 bytes starts again at 0.
    if (pos_ + need > kSize) pos_ = 0;
    char* out = area_ + pos_;
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    pos_ += need;
    return out;
}
