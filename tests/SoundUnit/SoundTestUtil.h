#pragma once
// Wave files for the sound tests, written into a folder of the test's own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/video/profile.h"

namespace soundtest {

inline void put16(std::string& s, uint32_t v) { s += char(v & 0xFF), s += char((v >> 8) & 0xFF); }
inline void put32(std::string& s, uint32_t v) { put16(s, v & 0xFFFF), put16(s, v >> 16); }

struct WaveSpec {
    uint16_t tag = 1, channels = 1;
    uint32_t rate = 22050;
    uint16_t bits = 16;
    uint32_t fmtSize = 16;
    int32_t claimedData = -1;  // data chunk size in the header; -1: the bytes given
    int16_t align = -1;        // -1: channels x bits / 8
};

// A RIFF WAVE file in the given format, holding data.
inline std::string waveBytes(const WaveSpec& w, const std::vector<uint8_t>& data) {
    std::string fmt;
    const uint16_t align = w.align >= 0 ? uint16_t(w.align) : uint16_t(w.channels * w.bits / 8);
    put16(fmt, w.tag), put16(fmt, w.channels), put32(fmt, w.rate), put32(fmt, w.rate * align), put16(fmt, align),
        put16(fmt, w.bits);
    if (w.tag != 1 && w.fmtSize >= 18) put16(fmt, uint16_t(w.fmtSize - 18));
    fmt.resize(w.fmtSize, '\0');
    std::string body = "WAVE";
    body += "fmt ";
    put32(body, w.fmtSize);
    body += fmt;
    body += "data";
    put32(body, w.claimedData >= 0 ? uint32_t(w.claimedData) : uint32_t(data.size()));
    body.append(reinterpret_cast<const char*>(data.data()), data.size());
    std::string out = "RIFF";
    put32(out, uint32_t(body.size()));
    return out + body;
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Data bytes: a ramp, so data read back can be told from silence and from other files.
inline std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> d(n);
    for (size_t i = 0; i < n; ++i) d[i] = uint8_t(seed + (i * 7) % 97 + 1);
    return d;
}

class TempFolder {
public:
    TempFolder() {
        char tmpl[] = "/tmp/vexa_sound_XXXXXX";
        dir_ = ::mkdtemp(tmpl) ? tmpl : "/tmp/vexa_sound";
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    std::string wave(const std::string& name, const WaveSpec& w, const std::vector<uint8_t>& data) const {
        const std::string p = path(name);
        writeFile(p, waveBytes(w, data));
        return p;
    }

private:
    std::string dir_;
};

}  // namespace soundtest
