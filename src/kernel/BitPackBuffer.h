#pragma once
// Bit-packed message buffer: fields of 1 to 32 bits written one after the other with no
// alignment. Bit position p is bit (p mod 8) of byte p / 8, and a field's least significant
// bit is stored first. Writing at bit 0 of a byte clears that byte first; writing from the
// middle of a byte ORs into it, so a buffer is always written from position 0 upward.
//
// Every access is bounded: a write past the data area, or a read past the bytes that hold
// data (what was written, loaded or pointed at), is refused and marks the buffer bad. A bad
// buffer reads zeros and writes nothing until rewind(), loadBytes() or setData(); callers
// drop a message whose buffer went bad.
#include <concepts>
#include <cstdint>

// Argument of the text field: a byte count and up to 128 characters (kept NUL-terminated).
struct BitPackText {
    static constexpr int kCapacity = 128;
    int32_t length = 0;
    char text[kCapacity + 1] = {};
};

class BitPackBuffer {
public:
    static constexpr int kBytes = 128;
    static constexpr int kBits = kBytes * 8;

    BitPackBuffer() = default;
    BitPackBuffer(const BitPackBuffer& o) { copyFrom(o); }
    BitPackBuffer& operator=(const BitPackBuffer& o) { if (this != &o) copyFrom(o); return *this; }

    // Copies the other buffer's 128 bytes of data into the own bytes and takes its position.
    void copyFrom(const BitPackBuffer& other);
    // External bytes (size bytes long), or the own bytes for null (size then unused). The size
    // has no default: a guessed one would let a smaller buffer be overrun. The position is kept.
    void setData(uint8_t* bytes, int size);
    // Copies min(count, capacity) bytes into the data area; returns that number.
    int loadBytes(const void* bytes, int count);
    // Bytes in use: the position rounded up to whole bytes.
    int byteLength() const { return (pos_ + 7) / 8; }

    int position() const { return pos_; }
    // Position 0 and the bad mark cleared: every message starts here.
    void rewind() { pos_ = 0; bad_ = false; }
    bool isBad() const { return bad_; }
    const uint8_t* data() const { return data_; }
    uint8_t* data() { return data_; }
    int capacityBytes() const { return capacity_; }

    // A field of 1..32 bits: the value's low bits.
    BitPackBuffer& writeInt(uint32_t value, int bits);
    BitPackBuffer& writeBool(uint32_t v) { return writeInt(v, 1); }
    BitPackBuffer& writeInt5(uint32_t v) { return writeInt(v, 5); }
    BitPackBuffer& writeInt6(uint32_t v) { return writeInt(v, 6); }
    BitPackBuffer& writeInt10(uint32_t v) { return writeInt(v, 10); }
    BitPackBuffer& writeInt15(uint32_t v) { return writeInt(v, 15); }
    BitPackBuffer& writeInt16(uint32_t v) { return writeInt(v, 16); }
    BitPackBuffer& writeInt22(uint32_t v) { return writeInt(v, 22); }
    BitPackBuffer& writeInt25(uint32_t v) { return writeInt(v, 25); }
    BitPackBuffer& writeInt31(uint32_t v) { return writeInt(v, 31); }
    BitPackBuffer& writeInt32(uint32_t v) { return writeInt(v, 32); }

    // The unsigned value of the bits (no sign extension); 0 when refused.
    uint32_t readField(int bits);
    template <std::integral T> BitPackBuffer& readInt(T& out, int bits) { out = static_cast<T>(readField(bits)); return *this; }
    template <std::integral T> BitPackBuffer& readBool(T& out) { return readInt(out, 1); }
    template <std::integral T> BitPackBuffer& readInt5(T& out) { return readInt(out, 5); }
    template <std::integral T> BitPackBuffer& readInt6(T& out) { return readInt(out, 6); }
    template <std::integral T> BitPackBuffer& readInt10(T& out) { return readInt(out, 10); }
    template <std::integral T> BitPackBuffer& readInt15(T& out) { return readInt(out, 15); }
    template <std::integral T> BitPackBuffer& readInt16(T& out) { return readInt(out, 16); }
    template <std::integral T> BitPackBuffer& readInt22(T& out) { return readInt(out, 22); }
    template <std::integral T> BitPackBuffer& readInt25(T& out) { return readInt(out, 25); }
    template <std::integral T> BitPackBuffer& readInt31(T& out) { return readInt(out, 31); }
    template <std::integral T> BitPackBuffer& readInt32(T& out) { return readInt(out, 32); }

    // Text: length * 8 as a 16-bit bit count, then the bytes. Lengths outside 0..128 are refused.
    BitPackBuffer& writeString(const BitPackText& text);
    BitPackBuffer& writeString(int32_t byteCount, const void* bytes);
    // Reads the bit count b and b bits of text; length = b / 8, NUL-terminated. A count larger
    // than the record or than the bits left copies what fits and marks the buffer bad.
    BitPackBuffer& readString(BitPackText& text);
    // The same into a caller's buffer of capacity bytes (one kept for the terminator).
    BitPackBuffer& readString(char* out, int32_t capacity, int32_t& length);

    // Generic forms on raw bytes; the caller keeps them within the bytes it owns.
    static int writeBits(uint8_t* bytes, uint32_t value, int n, int position);
    static int readBits(uint32_t& value, const uint8_t* bytes, int n, int position);
    static void copyBits(uint8_t* dst, const uint8_t* src, int n, int dstPos, int srcPos);

private:
    bool fail() { bad_ = true; return false; }

    uint8_t own_[kBytes] = {};
    uint8_t* data_ = own_;
    int capacity_ = kBytes;  // bytes of the data area
    int end_ = 0;            // bits that hold data (readable)
    int pos_ = 0;
    bool bad_ = false;
};
