#pragma once
// Text helpers shared by the library's modules.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tdb {

inline char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Names compare without regard to ASCII letter case and with equal length.
inline bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (foldAscii(a[i]) != foldAscii(b[i])) return false;
    return true;
}

// Splits at sep; separators in a row count as one and those at either end are ignored,
// so no piece is empty.
// The pieces go into out, cleared first (a reader splitting line after line keeps its storage).
inline void splitTokens(std::string_view text, char sep, std::vector<std::string_view>& out) {
    out.clear();
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == sep) ++i;
        if (i >= text.size()) break;
        size_t j = text.find(sep, i);
        if (j == std::string_view::npos) j = text.size();
        out.push_back(text.substr(i, j - i));
        i = j;
    }
}

inline std::vector<std::string_view> splitTokens(std::string_view text, char sep) {
    std::vector<std::string_view> out;
    splitTokens(text, sep, out);
    return out;
}

// The pieces joined with one allocation: a bad file's reports are built by the hundred.
inline std::string join(std::initializer_list<std::string_view> pieces) {
    size_t size = 0;
    for (std::string_view p : pieces) size += p.size();
    std::string out;
    out.reserve(size);
    for (std::string_view p : pieces) out.append(p);
    return out;
}

// "Record%02d" and friends: prefix, the number with at least minDigits digits, suffix. Written
// into the key buffer, for a reader that asks for a key per line of a file; a longer prefix or
// suffix is cut.
struct KeyBuffer {
    char text[64];
};
inline std::string_view numberedKey(KeyBuffer& buffer, std::string_view prefix, int n, int minDigits,
                                    std::string_view suffix = {}) {
    char digits[16];
    size_t d = sizeof digits;
    unsigned u = n < 0 ? 0u - unsigned(n) : unsigned(n);
    do {
        digits[--d] = char('0' + u % 10);
        u /= 10;
    } while (u != 0);
    while (d > 0 && int(sizeof digits - d) < minDigits) digits[--d] = '0';
    size_t at = 0;
    auto put = [&](std::string_view piece) {
        const size_t room = sizeof buffer.text - at;
        const size_t k = piece.size() < room ? piece.size() : room;
        for (size_t i = 0; i < k; ++i) buffer.text[at + i] = piece[i];
        at += k;
    };
    put(prefix);
    if (n < 0) put("-");
    put(std::string_view(digits + d, sizeof digits - d));
    put(suffix);
    return std::string_view(buffer.text, at);
}

inline std::string numberedKey(const char* prefix, int n, int minDigits, const char* suffix = "") {
    KeyBuffer buffer;
    return std::string(numberedKey(buffer, prefix, n, minDigits, suffix));
}

}  // namespace tdb
