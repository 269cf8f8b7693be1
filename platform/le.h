/*
 * Encodes integers and floats lowest byte first onto the end of a string, and decodes them from
 * raw bytes, with the same result whatever the host's byte order or alignment. Floats travel as
 * the bits of an integer of their width. The free get functions check no bounds; Reader wraps them
 * with a length check and a sticky failure flag, so a caller may read a run of fields and test
 * ok() once at the end.
 */
#pragma once
// Little-endian field readers and writers for binary formats; never struct overlays.
#include <cstdint>
#include <cstring>
#include <string>

namespace plat::le {

// 0x1234 is appended as 34 12.
inline void put16(std::string& s, uint16_t v) { s.push_back(char(v & 0xFF)); s.push_back(char(v >> 8)); }
inline void put32(std::string& s, uint32_t v) { for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF)); }
inline void put64(std::string& s, uint64_t v) { for (int i = 0; i < 8; ++i) s.push_back(char((v >> (8 * i)) & 0xFF)); }
inline void putF32(std::string& s, float f) { uint32_t v; std::memcpy(&v, &f, 4); put32(s, v); }
inline void putF64(std::string& s, double d) { uint64_t v; std::memcpy(&v, &d, 8); put64(s, v); }

inline uint16_t get16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
// Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more would run into
// the sign bit.
inline uint32_t get32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
inline uint64_t get64(const unsigned char* p) { return uint64_t(get32(p)) | uint64_t(get32(p + 4)) << 32; }
inline float getF32(const unsigned char* p) { uint32_t v = get32(p); float f; std::memcpy(&f, &v, 4); return f; }
inline double getF64(const unsigned char* p) { uint64_t v = get64(p); double d; std::memcpy(&d, &v, 8); return d; }

// Bounded sequential reader: every read past the end fails and marks the reader bad.
class Reader {
public:
    // Borrows the data, which has to outlive the reader.
    Reader(const void* data, size_t size) : p_(static_cast<const unsigned char*>(data)), n_(size) {}
    bool ok() const { return ok_; }
    size_t pos() const { return pos_; }
    size_t remaining() const { return ok_ ? n_ - pos_ : 0; }
    bool skip(size_t k) { if (!need(k)) return false; pos_ += k; return true; }
    bool u8(uint8_t& v) { if (!need(1)) return false; v = p_[pos_++]; return true; }
    bool u16(uint16_t& v) { if (!need(2)) return false; v = get16(p_ + pos_); pos_ += 2; return true; }
    bool u32(uint32_t& v) { if (!need(4)) return false; v = get32(p_ + pos_); pos_ += 4; return true; }
    bool i32(int32_t& v) { uint32_t u; if (!u32(u)) return false; v = int32_t(u); return true; }
    bool f32(float& v) { if (!need(4)) return false; v = getF32(p_ + pos_); pos_ += 4; return true; }
    bool f64(double& v) { if (!need(8)) return false; v = getF64(p_ + pos_); pos_ += 8; return true; }
    bool bytes(void* out, size_t k) { if (!need(k)) return false; std::memcpy(out, p_ + pos_, k); pos_ += k; return true; }
private:
    // pos_ never exceeds n_, so the subtraction cannot wrap, whereas pos_ + k could for a huge k.
    // With 6 bytes, a second u32 fails, and then even a u8 does, though 2 bytes are left.
    bool need(size_t k) { if (!ok_ || n_ - pos_ < k) { ok_ = false; return false; } return true; }
    const unsigned char* p_;
    size_t n_;
    size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace plat::le
