/*
 * Lays out and decodes the session's handshake frames at fixed byte offsets. A builder fills the
 * caller's buffer from offset 4 on, behind the header, and answers the length to send; a reader
 * first compares the given length with its own limits and with the header's length, then copies
 * the fields out. Both sides spell out the same offsets, so a field moved in one must move in the
 * other. Nothing is kept between calls.
 */
#include "CommTnet/SessionHandshake.h"

#include <algorithm>
#include <cstring>

namespace SessionHandshake {
namespace {
// Copies at most field - 1 characters and writes no terminator, so the zero behind the text must
// already be in the buffer. A null text leaves the field as it was.
void putText(uint8_t* p, const char* t, int field) {
    if (!t) return;
    const size_t n = std::min(std::strlen(t), size_t(field - 1));
    std::memcpy(p, t, n);
}
// Takes the whole field, then forces its last byte to zero: a name that fills all 30 bytes loses
// its last character instead of staying open.
void getText(const uint8_t* p, char* out, int field) {
    std::memcpy(out, p, size_t(field));
    out[field - 1] = 0;
}
// The minimum is tested first, which keeps the header read inside the received bytes.
bool typed(const uint8_t* f, int length, int type, int minimum) {
    return length >= minimum && NetFrameHeader::read(f).type == type && NetFrameHeader::read(f).length == length;
}
}  // namespace

int refusal(uint8_t* f, uint32_t code) {
    const int n = NetFrameHeader::start(f, 11);
    le::put32(f + 4, code);
    return n;
}

int bare(uint8_t* f, int type) { return NetFrameHeader::start(f, type); }

int joinRequest(uint8_t* f, const JoinRequest& r) {
    const int n = NetFrameHeader::start(f, 29);
    le::put16(f + 4, 2);
    r.address.write(f + 8);
    le::put32(f + 22, r.state);
    f[26] = 1;
    putText(f + 27, r.game, 7);
    putText(f + 34, r.key, kNameField);
    putText(f + 64, r.name, kNameField);
    return n;
}

int joinAccepted(uint8_t* f, const JoinAccepted& a) {
    const int n = NetFrameHeader::start(f, 28);
    le::put16(f + 4, 2);
    le::put32(f + 8, a.inPlay ? 1 : 0);
    le::put16(f + 12, uint32_t(a.hostIndex));
    putText(f + 14, a.name, kNameField);
    return n;
}

int options(uint8_t* f, uint32_t mask, uint32_t values) {
    const int n = NetFrameHeader::start(f, 30);
    le::put32(f + 4, mask);
    le::put32(f + 8, values);
    return n;
}

int playerList(uint8_t* f, int type, const PlayerList& list) {
    const int count = std::clamp(list.count, 0, kMaxPlayers);
    // An entry takes 48 bytes: address at 0, state at 14, name at 18 to 47. Three players give 152
    // bytes, and the clamp to 16 limits the frame to 776. The clear supplies the zeros that
    // putText leaves out.
    const int n = 8 + 48 * count;
    std::memset(f, 0, size_t(n));
    NetFrameHeader{uint16_t(type), uint16_t(n)}.write(f);
    le::put16(f + 4, uint32_t(count));
    le::put16(f + 6, uint32_t(list.hostIndex));
    for (int i = 0; i < count; ++i) {
        uint8_t* e = f + 8 + 48 * i;
        list.entries[i].address.write(e);
        le::put32(e + 14, list.entries[i].state);
        putText(e + 18, list.entries[i].name, kNameField);
    }
    return n;
}

int playerFrame(uint8_t* f, int type, const PlayerEntry& e) {
    const int n = NetFrameHeader::start(f, type);
    le::put16(f + 4, 2);
    le::put16(f + 8, uint32_t(e.index));
    e.address.write(f + 10);
    le::put32(f + 24, e.state);
    putText(f + 28, e.name, kNameField);
    return n;
}

int text(uint8_t* f, int type, const char* t) {
    // The terminator is part of the frame: "hello" gives 4 + 5 + 1 = 10 bytes, a null text 5. The
    // cut at 511 keeps the frame within the 516 bytes that readText accepts.
    const size_t len = t ? std::min(std::strlen(t), size_t(511)) : 0;
    if (t) std::memcpy(f + 4, t, len);
    f[4 + len] = 0;
    const int n = int(4 + len + 1);
    NetFrameHeader{uint16_t(type), uint16_t(n)}.write(f);
    return n;
}

int probe(uint8_t* f, int type, uint32_t flags) {
    const int n = NetFrameHeader::start(f, type);
    le::put32(f + 8, flags);
    return n;
}

int description(uint8_t* f, const uint8_t block[492], bool inPlay, const char* longText) {
    const size_t len = longText ? std::min(std::strlen(longText), size_t(320)) : 0;
    // The long text starts at 252, so a count from 253 leaves one zero byte behind it. The cut at
    // 320 characters limits the frame to 573 bytes.
    const int n = int(253 + len);
    std::memset(f, 0, size_t(n));
    NetFrameHeader{38, uint16_t(n)}.write(f);
    le::put16(f + 4, 2);
    f[8] = 1;
    f[9] = block ? block[0] : 1;
    f[10] = inPlay ? 1 : 0;
    f[11] = block ? block[1] : 0;
    if (block) {
        // Bytes 2 to 81 and 82 to 161 of the block are copied as they are, then the second field
        // gets a forced end at offset 171. readDescription takes its short text from that second
        // field.
        std::memcpy(f + 12, block + 2, 80);
        std::memcpy(f + 92, block + 82, 80);
        f[92 + 79] = 0;
    }
    if (longText) std::memcpy(f + 252, longText, len);
    return n;
}

bool readJoinRequest(const uint8_t* f, int length, JoinRequest& out) {
    if (!typed(f, length, 29, 124)) return false;
    out = JoinRequest{};
    out.protocol = le::u16(f + 4);
    out.address = NetAddress::read(f + 8);
    out.state = le::u32(f + 22);
    getText(f + 27, out.game, 7);
    getText(f + 34, out.key, kNameField);
    getText(f + 64, out.name, kNameField);
    return true;
}

bool readJoinAccepted(const uint8_t* f, int length, JoinAccepted& out) {
    if (!typed(f, length, 28, 74)) return false;
    out = JoinAccepted{};
    out.inPlay = (le::u32(f + 8) & 1) != 0;
    out.hostIndex = le::u16(f + 12);
    getText(f + 14, out.name, kNameField);
    // An index of 16 or more is refused after out was filled, so out counts only when the answer
    // is true.
    return out.hostIndex < kMaxPlayers;
}

bool readPlayerList(const uint8_t* f, int length, PlayerList& out) {
    if (length < 8) return false;
    const NetFrameHeader h = NetFrameHeader::read(f);
    if ((h.type != 31 && h.type != 35) || h.length != length) return false;
    out = PlayerList{};
    out.count = le::u16(f + 4);
    out.hostIndex = le::u16(f + 6);
    // The count is checked before it bounds the loop over the 16 entries, and the length must
    // match it exactly: 2 players need 104 bytes.
    if (out.count > kMaxPlayers || length != 8 + 48 * out.count || out.hostIndex >= kMaxPlayers) return false;
    for (int i = 0; i < out.count; ++i) {
        const uint8_t* e = f + 8 + 48 * i;
        // The entries carry no index; their place in the list gives it.
        out.entries[i].index = i;
        out.entries[i].address = NetAddress::read(e);
        out.entries[i].state = le::u32(e + 14);
        getText(e + 18, out.entries[i].name, kNameField);
    }
    return true;
}

bool readPlayerFrame(const uint8_t* f, int length, PlayerEntry& out) {
    if (length < 88) return false;
    const NetFrameHeader h = NetFrameHeader::read(f);
    // Accepts 32, 33, 34 and 36; 35 lies in that range but is a list, with another layout.
    if (h.type < 32 || h.type > 36 || h.type == 35 || h.length != length) return false;
    out = PlayerEntry{};
    out.index = le::u16(f + 8);
    out.address = NetAddress::read(f + 10);
    out.state = le::u32(f + 24);
    getText(f + 28, out.name, kNameField);
    return out.index < kMaxPlayers;
}

bool readText(const uint8_t* f, int length, std::string& out) {
    if (length < 5 || length > 4 + 512 || NetFrameHeader::read(f).length != length) return false;
    const uint8_t* t = f + 4;
    // A text without a zero runs to the end of the frame, so the search is bounded by the payload.
    // The type is not checked here; the caller has to know it.
    const void* end = std::memchr(t, 0, size_t(length - 4));
    out.assign(reinterpret_cast<const char*>(t), end ? size_t(static_cast<const uint8_t*>(end) - t) : size_t(length - 4));
    return true;
}

bool readRefusal(const uint8_t* f, int length, uint32_t& code) {
    if (!typed(f, length, 11, 8)) return false;
    code = le::u32(f + 4);
    return true;
}

bool readOptions(const uint8_t* f, int length, uint32_t& mask, uint32_t& values) {
    if (!typed(f, length, 30, 12)) return false;
    mask = le::u32(f + 4);
    values = le::u32(f + 8);
    return true;
}

bool readDescription(const uint8_t* f, int length, std::string& shortText, std::string& longText) {
    if (length < 253 || NetFrameHeader::read(f).type != 38 || NetFrameHeader::read(f).length != length) return false;
    char s[81];
    getText(f + 92, s, 80);
    shortText = s;
    const uint8_t* t = f + 252;
    const int n = length - 252;
    const void* end = std::memchr(t, 0, size_t(n));
    longText.assign(reinterpret_cast<const char*>(t), end ? size_t(static_cast<const uint8_t*>(end) - t) : size_t(n));
    return true;
}

}  // namespace SessionHandshake
