#pragma once
// Files the benchmarks' fixtures write before they run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace benchfiles {

// A bottom-up 24-bit picture whose every pixel byte is `fill`.
inline std::string bmp24(int w, int h, char fill) {
    const int stride = (w * 3 + 3) & ~3;
    std::string f(size_t(54 + stride * h), fill);
    f.replace(0, 54, 54, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + size_t(i)] = char(uint8_t(v >> (8 * i)));
    };
    f[0] = 'B', f[1] = 'M';
    put32(2, uint32_t(f.size())), put32(10, 54), put32(14, 40), put32(18, uint32_t(w)), put32(22, uint32_t(h));
    f[26] = 1, f[28] = 24;
    return f;
}

// A fixture that cannot write its files measures nothing: it stops the run.
inline void writeFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

}  // namespace benchfiles
