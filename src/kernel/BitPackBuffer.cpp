/*
 * Packs and unpacks bit fields over the object's own 128 bytes or over memory handed in by the
 * caller. The checked methods first test a whole field against the area or the readable limit,
 * then let the unchecked static bit routines do the work and take the new position from them.
 * Writing and reading share that one position, so a message is written, rewound and then read.
 */
#include "kernel/BitPackBuffer.h"

#include <algorithm>
#include <cstring>

// Each pass moves the longest run that stays inside one source byte and one target byte. Five bits
// from position 0 to position 6 go as 2 bits into byte 0, then 3 bits into byte 1, which is
// emptied first because the run starts at its bit 0.
void BitPackBuffer::copyBits(uint8_t* dst, const uint8_t* src, int n, int dstPos, int srcPos) {
    while (n > 0) {
        const int dOff = dstPos & 7, sOff = srcPos & 7;
        if (dOff == 0) dst[dstPos >> 3] = 0;
        const int k = std::min({8 - dOff, 8 - sOff, n});
        const unsigned bits = (unsigned(src[srcPos >> 3]) >> sOff) & ((1u << k) - 1u);
        dst[dstPos >> 3] = uint8_t(dst[dstPos >> 3] | (bits << dOff));
        dstPos += k;
        srcPos += k;
        n -= k;
    }
}

// A field of up to 32 bits at once in a 64-bit word, touching the bytes copyBits would: a byte
// the field starts in is emptied first, one it continues in keeps its lower bits.
int BitPackBuffer::writeBits(uint8_t* bytes, uint32_t value, int n, int position) {
    if (n <= 0 || n > 32) {
        const uint8_t v[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
        copyBits(bytes, v, std::min(n, 32), position, 0);
        return position + n;
    }
    // The value 31 in 5 bits at position 6 gives off 6, count 18 >> 3 = 2 and bits 0x7C0: 0xC0 is
    // merged into the first byte and 0x07 replaces the second. A 32-bit field at offset 7 ends at
    // bit 39, hence the 64-bit word.
    const int off = position & 7, count = (off + n + 7) >> 3;
    uint8_t* p = bytes + (position >> 3);
    const uint64_t bits = uint64_t(n == 32 ? value : value & ((1u << n) - 1u)) << off;
    p[0] = uint8_t((off ? p[0] : 0) | uint8_t(bits));
    for (int i = 1; i < count; ++i) p[i] = uint8_t(bits >> (8 * i));
    return position + n;
}

int BitPackBuffer::readBits(uint32_t& value, const uint8_t* bytes, int n, int position) {
    if (n <= 0 || n > 32) {
        uint8_t v[4] = {0, 0, 0, 0};
        copyBits(v, bytes, std::min(n, 32), 0, position);
        value = uint32_t(v[0]) | uint32_t(v[1]) << 8 | uint32_t(v[2]) << 16 | uint32_t(v[3]) << 24;
        return position + n;
    }
    const int off = position & 7, count = (off + n + 7) >> 3;
    const uint8_t* p = bytes + (position >> 3);
    uint64_t word = 0;
    for (int i = 0; i < count; ++i) word |= uint64_t(p[i]) << (8 * i);
    value = uint32_t((word >> off) & ((uint64_t(1) << n) - 1u));
    return position + n;
}

void BitPackBuffer::copyFrom(const BitPackBuffer& other) {
    const int n = std::min(other.capacity_, kBytes);
    std::memcpy(own_, other.data_, size_t(n));
    if (n < kBytes) std::memset(own_ + n, 0, size_t(kBytes - n));
    // The copy uses its own bytes even when the source pointed at external memory, so data beyond
    // 128 bytes is dropped.
    data_ = own_;
    capacity_ = kBytes;
    pos_ = std::min(other.pos_, kBits);
    end_ = std::min(other.end_, n * 8);
    bad_ = other.bad_;
}

void BitPackBuffer::setData(uint8_t* bytes, int size) {
    if (bytes) {
        data_ = bytes;
        capacity_ = std::max(size, 0);
    } else {
        data_ = own_;
        capacity_ = kBytes;
    }
    end_ = capacity_ * 8;
    bad_ = false;
}

int BitPackBuffer::loadBytes(const void* bytes, int count) {
    const int n = std::clamp(count, 0, capacity_);
    if (n > 0) std::memcpy(data_, bytes, size_t(n));
    // The position stays where it was; rewind() is needed to read from the start.
    end_ = n * 8;
    bad_ = false;
    return n;
}

BitPackBuffer& BitPackBuffer::writeInt(uint32_t value, int bits) {
    if (bad_ || bits < 1 || bits > 32 || pos_ + bits > capacity_ * 8) {
        fail();
        return *this;
    }
    pos_ = writeBits(data_, value, bits, pos_);
    // rewind() leaves end_ alone, which is what lets a written message be read back.
    end_ = std::max(end_, pos_);
    return *this;
}

uint32_t BitPackBuffer::readField(int bits) {
    if (bad_ || bits < 1 || bits > 32 || pos_ + bits > end_) {
        fail();
        return 0;
    }
    uint32_t v;
    pos_ = readBits(v, data_, bits, pos_);
    return v;
}

BitPackBuffer& BitPackBuffer::writeString(const BitPackText& t) { return writeString(t.length, t.text); }

BitPackBuffer& BitPackBuffer::writeString(int32_t n, const void* bytes) {
    // Prefix and text are checked together, so a refused string leaves no half record. From
    // position 0, 128 characters need 16 + 1024 = 1040 bits, more than the own 1024; 126 is the
    // most that fits there.
    if (bad_ || n < 0 || n > BitPackText::kCapacity || pos_ + 16 + n * 8 > capacity_ * 8) {
        fail();
        return *this;
    }
    writeInt16(uint32_t(n) * 8u);
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    for (int i = 0; i < n; ++i) pos_ = writeBits(data_, b[i], 8, pos_);
    end_ = std::max(end_, pos_);
    return *this;
}

BitPackBuffer& BitPackBuffer::readString(BitPackText& t) {
    readString(t.text, BitPackText::kCapacity + 1, t.length);
    return *this;
}

BitPackBuffer& BitPackBuffer::readString(char* out, int32_t capacity, int32_t& length) {
    length = 0;
    if (capacity > 0) out[0] = '\0';
    const uint32_t b = readField(16);
    if (bad_ || capacity <= 0) {
        fail();
        return *this;
    }
    const int room = (capacity - 1) * 8;
    const int left = end_ - pos_;
    // With a count of 40 but 30 bits left, 30 are taken, length becomes 3 and the terminator
    // overwrites the 6 odd bits.
    int take = int(b);
    if (take > room || take > left) {
        take = std::min(room, left);
        fail();
    }
    // Whole bytes land in out; a partial last byte is copied but not counted.
    uint8_t* o = reinterpret_cast<uint8_t*>(out);
    if (take > 0) copyBits(o, data_, take, 0, pos_);
    pos_ += take;
    length = take / 8;
    out[length] = '\0';
    return *this;
}
