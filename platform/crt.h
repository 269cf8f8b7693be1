#pragma once
// C run-time behaviours that must be identical on every machine: the random generator,
// decimal number parsing and the number forms the data files use.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat::crt {

constexpr int kRandMax = 32767;

// The one process-wide generator: state = state*214013 + 2531011, result (state>>16)&0x7FFF.
// Initial state 1.
int rand();
void srand(uint32_t seed);
// srand(wall seconds) on the injectable clock.
void seedSimRandom();
uint32_t randState();  // tests

// [blanks][sign](digits[.[digits]] | .digits)[(e|E)[sign]digits]; decimal only; 0 when no number.
// end (optional) receives the count of characters consumed (0 when no number).
double parseDouble(const char* s, size_t* consumed = nullptr);
// [blanks][sign]digits, accumulated in 64 bits, cast to 32; ok tells whether digits were found
// and nothing but blanks follows them.
int32_t parseInt(const char* s, bool* ok = nullptr);
inline double atof(const char* s) { return parseDouble(s); }
inline int32_t atoi(const char* s) { return parseInt(s); }

// printf into a std::string in the C locale.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// gcvt form: `digits` significant digits, trailing zeros dropped but the point kept
// (1 -> "1.", 0.5 -> "0.5"); exponent form "e+NN" when the rounded exponent is < -1 or > digits-1.
std::string gcvt(double value, int digits);

// 64-bit product rounded half away from zero; a zero divisor or an out-of-range result gives -1.
int32_t mulDiv(int32_t a, int32_t b, int32_t c);

// ASCII-only case folding.
int stricmp(const char* a, const char* b);
int strnicmp(const char* a, const char* b, size_t n);
char toUpper(char c);
char toLower(char c);

// Keys of unordered maps of names that match without regard to ASCII letter case. Both are
// transparent: a lookup hashes the name as spelt, with no folded copy of it.
struct NoCaseHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept;
};
struct NoCaseEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept;
};

}  // namespace plat::crt
