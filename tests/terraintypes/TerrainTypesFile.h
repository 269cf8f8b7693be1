#pragma once
// Writes terrain type files for the tests and the fuzz target: nodes in pre-order.
#include <cstdint>
#include <cstring>
#include <string>

namespace ttf {

inline void i32(std::string& s, int32_t v) {
    for (int i = 0; i < 4; ++i) s += char(uint32_t(v) >> (8 * i) & 0xFF);
}
inline void f64(std::string& s, double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    for (int i = 0; i < 8; ++i) s += char(u >> (8 * i) & 0xFF);
}
inline std::string header(const char* version = "2.00") {
    std::string s("Terra_TerrainType", 17);
    s += '\0';
    s.append(version, 4);
    s += '\0';
    return s;
}
inline std::string leaf(int32_t valid, int32_t mask) {
    std::string s;
    i32(s, valid), i32(s, mask), i32(s, 0), i32(s, 0);
    return s;
}
// A split a x + b z < c - d: below; the above subtree comes first in the file.
inline std::string split(double a, double b, double c, double d, const std::string& above, const std::string& below) {
    std::string s;
    i32(s, 0), i32(s, 0), i32(s, 1), i32(s, below.empty() ? 0 : 1);
    f64(s, a), f64(s, b), f64(s, c), f64(s, d);
    return s + above + below;
}

}  // namespace ttf
