#pragma once
// Turns a block into a cache slot's contents as it enters the slot. The base copies and counts
// the bytes against a per-frame limit.
#include <cstdint>

class PrepAction {
public:
    explicit PrepAction(int limit) : limit_(limit) {}
    virtual ~PrepAction() = default;
    // Returns the prepared size; dst holds capacity bytes.
    virtual int32_t prepare(uint8_t* dst, uint32_t capacity, const uint8_t* src, int32_t size);

    int bytesThisFrame() const { return bytesThisFrame_; }
    void clearFrame() { bytesThisFrame_ = 0; }
    int limit() const { return limit_; }

protected:
    int bytesThisFrame_ = 0;
    int limit_;
};
