/*
 * Computes, appends and checks the trailer that marks a file's contents. Data flows from
 * checksum() through trailerFor(), which enciphers the sum behind the two markers, to stampText()
 * for writing and verifyStamp() for comparing. Since checksum() skips a trailer already present,
 * stamped and unstamped forms of the same contents give the same trailer. The free functions share
 * one instance, keyed from the settings when first used.
 */
#include "kernel/FileStamp.h"

#include <cstring>

#include "kernel/PlayerNotice.h"
#include "kernel/SimSettings.h"
#include "platform/crt.h"
#include "platform/fs.h"
#include "platform/log.h"

namespace {
// The built-in stamp constants.
constexpr uint8_t kKey[16] = {0x5A, 0x17, 0xC3, 0x9E, 0x04, 0xB8, 0x6D, 0xF2,
                              0x31, 0x8C, 0xE5, 0x49, 0xA0, 0x7B, 0x12, 0xD6};
constexpr uint8_t kIv[8] = {0x9C, 0x3E, 0x71, 0x0A, 0xD4, 0x58, 0xB2, 0xE7};
constexpr int32_t kModulus = 1000000007;

template <size_t N>
bool parseHex(const std::string& text, std::array<uint8_t, N>& out) {
    // The length must match exactly: 32 digits for a 16-byte array, 16 for an 8-byte one.
    if (text.size() != 2 * N) return false;
    std::array<uint8_t, N> r{};
    for (size_t i = 0; i < 2 * N; ++i) {
        char c = plat::crt::toLower(text[i]);
        int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
        if (v < 0) return false;
        // The first digit of a pair moves up as the second arrives: "5A" gives 0x05, then 0x5A.
        r[i / 2] = uint8_t(r[i / 2] << 4 | v);
    }
    // Written only after the last digit has passed, so a bad text leaves out, and with it the
    // built-in value, untouched.
    out = r;
    return true;
}
}  // namespace

StampKey StampKey::builtIn() {
    StampKey k;
    std::memcpy(k.key.data(), kKey, sizeof kKey);
    std::memcpy(k.iv.data(), kIv, sizeof kIv);
    k.modulus = kModulus;
    return k;
}

StampKey StampKey::fromSettings() {
    // Values are copied at once (shared result buffer) and never written to any log.
    std::string key = readSimSettingString("Stamp", "Key", "", 0);
    std::string iv = readSimSettingString("Stamp", "IV", "", 0);
    std::string mod = readSimSettingString("Stamp", "Modulus", "", 0);
    return fromTexts(key, iv, mod);
}

StampKey StampKey::fromTexts(const std::string& key, const std::string& iv, const std::string& mod) {
    StampKey k = builtIn();
    if (!key.empty() && !parseHex(key, k.key))
        playerNotice("sim.ibx: [Stamp] Key is not 32 hex digits; the built-in value is used");
    if (!iv.empty() && !parseHex(iv, k.iv))
        playerNotice("sim.ibx: [Stamp] IV is not 16 hex digits; the built-in value is used");
    if (!mod.empty()) {
        bool ok = false;
        int32_t m = plat::crt::parseInt(mod.c_str(), &ok);
        // 0 would divide by zero and -1 overflows the signed remainder.
        if (ok && m != 0 && m != -1)
            k.modulus = m;
        else
            playerNotice("sim.ibx: [Stamp] Modulus is not a whole number other than 0 and -1; the built-in value is used");
    }
    return k;
}

// The modulus is checked again because a StampKey can be filled in directly, without fromTexts().
FileStamp::FileStamp(const StampKey& k)
    : cipher_(k.key.data(), k.key.size()), iv_(k.iv), modulus_(k.modulus == 0 || k.modulus == -1 ? kModulus : k.modulus) {}

const FileStamp& FileStamp::instance() {
    static const FileStamp s(StampKey::fromSettings());
    return s;
}

bool FileStamp::hasTrailer(const uint8_t* data, size_t size) {
    // The size test comes first, as size - 6 would wrap for shorter data. With 10 bytes the
    // markers are looked for at offsets 4 and 5.
    return size >= kTrailerSize && data[size - 6] == kMarker0 && data[size - 5] == kMarker1;
}

// Bytes 01 02 03 04 05 have the byte sum 15. Their words are 0x04030201 and, padded with zero
// bytes, 5, which add up to 67305990; that is below the built-in modulus, so the result is
// 67306005.
uint32_t FileStamp::checksum(const uint8_t* data, size_t size) const {
    const size_t n = hasTrailer(data, size) ? size - kTrailerSize : size;
    uint32_t byteSum = 0;
    int32_t wordSum = 0;
    for (size_t off = 0; off < n; ++off) {
        byteSum += data[off];
        if (off % 4 == 0) {
            uint32_t w = 0;
            for (size_t k = 0; k < 4 && off + k < n; ++k) w |= uint32_t(data[off + k]) << (8 * k);
            // Added as unsigned so that overflow wraps instead of being undefined. The remainder
            // below stays signed, so wordSum can be negative; changing that would alter the stamps
            // of existing files.
            wordSum = int32_t(uint32_t(wordSum) + w);
            wordSum %= modulus_;
        }
    }
    return byteSum + uint32_t(wordSum);
}

FileStamp::Trailer FileStamp::trailerFor(const uint8_t* data, size_t size) const {
    const uint32_t c = checksum(data, size);
    // Lowest byte first by shifts, so the trailer does not depend on the machine's byte order.
    const uint8_t plain[4] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)};
    Trailer t{kMarker0, kMarker1};
    cipher_.cfbEncrypt(iv_.data(), plain, t.data() + 2, 4);
    return t;
}

bool FileStamp::computeStamp(const std::string& path, uint8_t out[kTrailerSize]) const {
    std::string data;
    // When the file cannot be read, out is left unwritten.
    if (!plat::fs::readFile(path, data)) return false;
    Trailer t = trailerFor(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    std::memcpy(out, t.data(), kTrailerSize);
    return true;
}

bool FileStamp::stampFile(const std::string& path) const {
    // The file must exist and be writable; it is rewritten whole, through a rename.
    if (!plat::fs::isRegularFile(path) || plat::fs::isReadOnly(path)) return false;
    std::string data;
    if (!plat::fs::readFile(path, data)) return false;
    stampText(data);
    return plat::fs::writeFileAtomic(path, data);
}

void FileStamp::stampText(std::string& data) const {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(data.data());
    Trailer t = trailerFor(p, data.size());
    // The old trailer is removed after the new one is computed, which works because the checksum
    // leaves it out. Stamping twice therefore gives the same text as stamping once.
    if (hasTrailer(p, data.size())) data.resize(data.size() - kTrailerSize);
    data.append(reinterpret_cast<const char*>(t.data()), t.size());
}

bool FileStamp::verifyStamp(const std::string& path) const {
    std::string data;
    if (!plat::fs::readFile(path, data)) return false;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(data.data());
    if (data.size() <= 5 || !hasTrailer(p, data.size())) return false;
    Trailer t = trailerFor(p, data.size());
    // Compares the enciphered bytes directly; nothing is deciphered.
    return std::memcmp(t.data(), p + data.size() - kTrailerSize, kTrailerSize) == 0;
}

bool stampFile(const std::string& path) { return FileStamp::instance().stampFile(path); }
bool verifyStamp(const std::string& path) { return FileStamp::instance().verifyStamp(path); }
void stampText(std::string& data) { FileStamp::instance().stampText(data); }
bool computeStamp(const std::string& path, uint8_t out[FileStamp::kTrailerSize]) {
    return FileStamp::instance().computeStamp(path, out);
}
