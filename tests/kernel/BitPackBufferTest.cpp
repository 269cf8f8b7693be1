/*
 * Pins down the bit layout and the limits of the bit buffer. Writes append fields at a running bit
 * position, low bits first, and after rewind() the reads must ask for the same widths in the same
 * order, since the data carries no field marks. Running past the capacity or the loaded bytes sets
 * the bad flag instead of touching memory beyond them. The static copy functions take explicit bit
 * offsets and are checked against each other at the end.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "kernel/BitPackBuffer.h"

namespace {

TEST(BitPackBuffer, HeaderVector) {
    BitPackBuffer b;
    // The fields stack up from bit 0: 3 + (1 << 5) + (33 << 6) = 0x863, so the first byte is 0x63
    // and the second 0x08.
    b.writeInt5(3).writeBool(1).writeInt6(33);
    EXPECT_EQ(b.position(), 12);
    EXPECT_EQ(b.data()[0], 0x63);
    EXPECT_EQ(b.data()[1], 0x08);
    EXPECT_EQ(b.byteLength(), 2);
    b.rewind();
    uint32_t player, flag, id;
    b.readInt5(player).readBool(flag).readInt6(id);
    EXPECT_EQ(player, 3u);
    EXPECT_EQ(flag, 1u);
    EXPECT_EQ(id, 33u);
    EXPECT_FALSE(b.isBad());
}

TEST(BitPackBuffer, WidthsKeepLowBitsWithoutSignExtension) {
    BitPackBuffer b;
    // 1024 needs eleven bits, so its low ten are all zero and it reads back as 0, while 1023 just
    // fits.
    b.writeInt32(uint32_t(-1)).writeInt10(1023).writeInt10(1024).writeInt15(0x7FFF).writeInt22(0x3FFFFF)
        .writeInt25(12345678).writeInt31(0x7FFFFFFF).writeInt16(0xABCD);
    b.rewind();
    uint32_t v32, a, z, v15, v22, v25, v31, v16;
    b.readInt32(v32).readInt10(a).readInt10(z).readInt15(v15).readInt22(v22).readInt25(v25).readInt31(v31)
        .readInt16(v16);
    EXPECT_EQ(v32, 4294967295u);
    EXPECT_EQ(a, 1023u);
    EXPECT_EQ(z, 0u);
    EXPECT_EQ(v15, 0x7FFFu);
    EXPECT_EQ(v22, 0x3FFFFFu);
    EXPECT_EQ(v25, 12345678u);
    EXPECT_EQ(v31, 0x7FFFFFFFu);
    EXPECT_EQ(v16, 0xABCDu);
    int32_t signedOut;
    b.rewind();
    b.readInt32(signedOut);
    EXPECT_EQ(signedOut, -1);
}

TEST(BitPackBuffer, ByteLengthTable) {
    // Partial bytes round up: 9 bits take 2 bytes. The last row fills the buffer's 1024 bits
    // exactly.
    const struct { int bits, bytes; } rows[] = {{0, 0}, {1, 1}, {8, 1}, {9, 2}, {1024, 128}};
    for (auto& r : rows) {
        BitPackBuffer b;
        for (int i = 0; i < r.bits; ++i) b.writeBool(1);
        EXPECT_EQ(b.byteLength(), r.bytes) << r.bits;
    }
}

TEST(BitPackBuffer, TextRoundTripAndSize) {
    BitPackText t;
    t.length = 3;
    std::memcpy(t.text, "abc", 3);
    BitPackBuffer b;
    b.writeInt5(1).writeString(t);
    // The 16-bit count in front of the characters is in bits, so "abc" adds 16 + 24.
    EXPECT_EQ(b.position(), 5 + 16 + 24);
    b.rewind();
    uint32_t x;
    BitPackText back;
    b.readInt5(x).readString(back);
    EXPECT_FALSE(b.isBad());
    EXPECT_EQ(back.length, 3);
    EXPECT_STREQ(back.text, "abc");
}

TEST(BitPackBuffer, OversizeTextCountIsRefused) {
    // A peer-given bit count of 0xFFFF: far more than the record and the buffer hold.
    uint8_t msg[20] = {0xFF, 0xFF, 'h', 'i'};
    BitPackBuffer b;
    EXPECT_EQ(b.loadBytes(msg, sizeof msg), 20);
    b.rewind();
    BitPackText t;
    b.readString(t);
    EXPECT_TRUE(b.isBad());
    // Of the 20 loaded bytes 2 are the count, so at most 18 characters can be taken; the
    // terminator must stand even after a refusal.
    EXPECT_LE(t.length, 18);
    EXPECT_EQ(t.text[t.length], '\0');
    // Starting from 7 shows that a read on a bad buffer still stores a value.
    uint32_t v = 7;
    b.readInt5(v);  // bad: reads zeros
    EXPECT_EQ(v, 0u);

    // A count within the record but past the received bytes is refused too.
    uint8_t shortMsg[4] = {0x20, 0x03, 'a', 'b'};  // 800 bits
    BitPackBuffer c;
    c.loadBytes(shortMsg, 4);
    c.rewind();
    c.readString(t);
    EXPECT_TRUE(c.isBad());
    // 800 bits would be 100 characters, but after the count just 2 of the 4 bytes are left, so the
    // length is cut to 2.
    EXPECT_EQ(t.length, 2);
}

TEST(BitPackBuffer, WritesAndReadsAreBounded) {
    BitPackBuffer b;
    // 32 times 32 bits fill the buffer exactly, which is still good; the refused bit after that
    // must not move the position.
    for (int i = 0; i < 32; ++i) b.writeInt32(uint32_t(i));
    EXPECT_FALSE(b.isBad());
    EXPECT_EQ(b.position(), 1024);
    b.writeBool(1);  // the 1025th bit
    EXPECT_TRUE(b.isBad());
    EXPECT_EQ(b.position(), 1024);

    BitPackText big;
    // 129 characters are 1032 bits, more than the whole buffer even without the count.
    big.length = 129;
    BitPackBuffer c;
    c.writeString(big);
    EXPECT_TRUE(c.isBad());

    uint8_t two[2] = {0xAA, 0x55};
    BitPackBuffer d;
    d.loadBytes(two, 2);
    d.rewind();
    uint32_t v;
    d.readInt16(v);
    EXPECT_EQ(v, 0x55AAu);
    d.readBool(v);  // past the loaded bytes
    EXPECT_TRUE(d.isBad());
}

// External bytes always come with their size.
template <class B>
concept TakesBytesWithoutSize = requires(B b, uint8_t* p) { b.setData(p); };
// Giving the size parameter a default value would make the one-argument call valid and stop the
// build here.
static_assert(!TakesBytesWithoutSize<BitPackBuffer>);

TEST(BitPackBuffer, ExternalDataAndCopy) {
    uint8_t ext[8] = {};
    BitPackBuffer b;
    b.writeInt6(5);
    b.setData(ext, sizeof ext);
    // Switching storage keeps the bit position, in both directions, so a rewind is needed to write
    // at the start of the new bytes.
    EXPECT_EQ(b.position(), 6);
    b.rewind();
    b.writeInt16(0x1234);
    EXPECT_EQ(ext[0], 0x34);
    EXPECT_EQ(ext[1], 0x12);
    b.setData(nullptr, 0);
    EXPECT_EQ(b.position(), 16);
    EXPECT_EQ(b.data()[0] & 0x3F, 5);  // own storage again

    BitPackBuffer src;
    src.setData(ext, sizeof ext);
    src.writeInt16(0x1234);
    BitPackBuffer copy;
    copy.copyFrom(src);
    EXPECT_EQ(copy.position(), src.position());
    // The copy has storage of its own, so it does not depend on the life of ext.
    EXPECT_NE(copy.data(), ext);
    copy.rewind();
    uint32_t v;
    copy.readInt16(v);
    EXPECT_EQ(v, 0x1234u);
}

TEST(BitPackBuffer, CopyBitsAcrossBytes) {
    const uint8_t src[3] = {0xF0, 0x0F, 0xFF};
    uint8_t dst[3] = {0x01, 0, 0};
    // The arguments after the two pointers are the bit count, the target offset and the source
    // offset: 12 bits go from source bit 4 to target bit 3, leaving the three low target bits
    // alone.
    BitPackBuffer::copyBits(dst, src, 12, 3, 4);  // ORs into the started byte
    uint32_t v;
    BitPackBuffer::readBits(v, dst, 12, 3);
    EXPECT_EQ(v, 0x0FFu);  // bits 4..15 of the source
    EXPECT_EQ(dst[0] & 0x07, 0x01);
}

}  // namespace

namespace {

// The field forms write and read exactly the bits and bytes the byte-wise copy does, whatever
// the offset, the width and what the bytes held before.
TEST(BitPackBuffer, FieldFormsMatchTheByteWiseCopy) {
    for (int position = 0; position < 24; ++position)
        for (int n = 1; n <= 32; ++n)
            for (uint8_t fill : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0xA5)}) {
                SCOPED_TRACE(testing::Message() << "at " << position << ", " << n << " bits over " << int(fill));
                const uint32_t value = 0xDEADBEEFu ^ uint32_t(position * 2654435761u);
                // The furthest field ends at bit 23 + 32 = 55, inside the seventh byte, so the
                // rest of the 12 bytes reveals stray writes.
                uint8_t want[12], got[12];
                std::memset(want, fill, sizeof want);
                std::memset(got, fill, sizeof got);
                const uint8_t v[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
                BitPackBuffer::copyBits(want, v, n, position, 0);
                EXPECT_EQ(BitPackBuffer::writeBits(got, value, n, position), position + n);
                EXPECT_EQ(std::memcmp(want, got, sizeof want), 0);
                // Zeroed because all 32 bits are compared below: bits above the width n must read
                // as 0.
                uint8_t back[4] = {0, 0, 0, 0};
                BitPackBuffer::copyBits(back, want, n, 0, position);
                uint32_t read = 0;
                EXPECT_EQ(BitPackBuffer::readBits(read, want, n, position), position + n);
                EXPECT_EQ(read, uint32_t(back[0]) | uint32_t(back[1]) << 8 | uint32_t(back[2]) << 16 | uint32_t(back[3]) << 24);
            }
}

}  // namespace
