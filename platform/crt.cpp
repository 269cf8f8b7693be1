/*
 * Gives the program a random generator, number parsing and number printing that do not vary with
 * the machine or its locale settings. The generator is a single state shared by the whole process;
 * rand, srand and randState take one mutex around it, so the sequence depends only on the seed and
 * the order of draws. The parsers accept their grammar by hand and report how much of it matched.
 * The name comparisons and the hash for unordered maps rest on one ASCII folding, toLower, so that
 * they agree with each other.
 */
#include "platform/crt.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/dbg.h"
#include "platform/time.h"

namespace plat::crt {

namespace {
std::mutex g_randMutex;
uint32_t g_randState = 1;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

#ifndef NDEBUG
namespace {
// The draw order decides stars, clouds and debris: a draw off the main thread is worth a note.
const std::thread::id g_mainThread = std::this_thread::get_id();
// Notes each offending thread once, through the thread_local flag; the draw itself still goes
// ahead. The main thread is the one that ran this file's static initialisers.
void noteOffMainThread() {
    thread_local bool noted = false;
    if (noted || std::this_thread::get_id() == g_mainThread) return;
    noted = true;
    plat::dbg::debugOut("crt::rand called off the main thread\n");
}
}  // namespace
#endif

int rand() {
#ifndef NDEBUG
    noteOffMainThread();
#endif
    std::lock_guard<std::mutex> lock(g_randMutex);
    // Unsigned arithmetic wraps modulo 2^32, which the sequence relies on. From state 1 the new
    // state is 2745024, and the result is 2745024 >> 16 = 41.
    g_randState = g_randState * 214013u + 2531011u;
    return int((g_randState >> 16) & 0x7FFF);
}

void srand(uint32_t seed) {
    std::lock_guard<std::mutex> lock(g_randMutex);
    g_randState = seed;
}

void seedSimRandom() { srand(uint32_t(plat::time::wallSeconds())); }

uint32_t randState() {
    std::lock_guard<std::mutex> lock(g_randMutex);
    return g_randState;
}

double parseDouble(const char* s, size_t* consumed) {
    if (consumed) *consumed = 0;
    if (!s) return 0.0;
    const char* p = s;
    while (isBlank(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // The number is rebuilt without sign and with a canonical exponent so that from_chars
    // (locale-free, correctly rounded) sees exactly what the grammar accepted.
    std::string text;
    const char* intStart = p;
    while (isDigit(*p)) text.push_back(*p++);
    size_t intDigits = size_t(p - intStart);
    size_t fracDigits = 0;
    if (*p == '.') {
        const char* q = p + 1;
        while (isDigit(*q)) ++q;
        fracDigits = size_t(q - p - 1);
        // A lone point is no number: consumed stays 0 even when blanks or a sign came before it.
        if (intDigits == 0 && fracDigits == 0) return 0.0;
        text.append(p, q);
        p = q;
    }
    if (intDigits == 0 && fracDigits == 0) return 0.0;
    if (*p == 'e' || *p == 'E') {
        // The exponent counts only when a digit follows it. "2e+x" gives 2 with one character
        // consumed, and the "e+x" is left to the caller.
        const char* q = p + 1;
        if (*q == '+' || *q == '-') ++q;
        if (isDigit(*q)) {
            while (isDigit(*q)) ++q;
            text.append(p, q);
            p = q;
        }
    }
    if (consumed) *consumed = size_t(p - s);
    double v = 0.0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Decide overflow against underflow from the decimal magnitude, as strtod would.
        long long exp10 = 0;
        size_t epos = text.find_first_of("eE");
        if (epos != std::string::npos) {
            const char* e = text.c_str() + epos + 1;
            bool eneg = *e == '-';
            if (*e == '+' || *e == '-') ++e;
            for (; isDigit(*e) && exp10 < 100000; ++e) exp10 = exp10 * 10 + (*e - '0');
            if (eneg) exp10 = -exp10;
        }
        v = exp10 > 0 ? HUGE_VAL : 0.0;
    }
    // The sign goes on last, so "-0" gives negative zero.
    return negative ? -v : v;
}

int32_t parseInt(const char* s, bool* ok) {
    if (ok) *ok = false;
    if (!s) return 0;
    const char* p = s;
    while (isBlank(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (!isDigit(*p)) return 0;
    uint64_t acc = 0;  // unsigned so that overlong inputs wrap instead of overflowing
    while (isDigit(*p)) acc = acc * 10 + uint64_t(*p++ - '0');
    // Negation modulo 2^64 keeps the low 32 bits right, and those are what is returned:
    // "4294967295" gives -1, "-5" gives -5.
    if (negative) acc = 0 - acc;
    while (isBlank(*p)) ++p;
    // "12 " is ok; "12a" is not, though 12 is still returned.
    if (ok) *ok = *p == '\0';
    return int32_t(uint32_t(acc));
}

std::string format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    // The first vsnprintf uses up ap, so a second pass over a long text needs its own copy.
    va_copy(ap2, ap);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    std::string out;
    if (n < 0) {
        va_end(ap2);
        return out;
    }
    if (size_t(n) < sizeof small) {
        out.assign(small, size_t(n));
    } else {
        // One extra byte takes the terminator and is cut off again below.
        out.resize(size_t(n) + 1);
        std::vsnprintf(out.data(), out.size(), fmt, ap2);
        out.resize(size_t(n));
    }
    va_end(ap2);
    return out;
}

std::string gcvt(double value, int digits) {
    if (digits < 1) digits = 1;
    if (digits > 17) digits = 17;
    if (!std::isfinite(value)) return format("%g", value);
    // The magnitude is taken from the rounded value so that 9.99996 with 5 digits
    // becomes "10." and not a sixth digit.
    std::string e = format("%.*e", digits - 1, value);
    size_t epos = e.find('e');
    int m = std::atoi(e.c_str() + epos + 1);
    std::string out;
    std::string exponent;
    if (m < -1 || m > digits - 1) {
        out = e.substr(0, epos);
        int em = m < 0 ? -m : m;
        exponent = format("e%c%02d", m < 0 ? '-' : '+', em);
    } else {
        // Leaves `digits` significant digits: 123.456 with 5 digits has m = 2, so two decimals,
        // "123.46".
        out = format("%.*f", digits - m - 1, value);
    }
    size_t dot = out.find('.');
    if (dot == std::string::npos) {
        // Without a point there are no decimals to trim: 100 with 3 digits must become "100.", not
        // lose its zeros.
        out.push_back('.');
    } else {
        size_t last = out.find_last_not_of('0');
        out.resize(last + 1);
    }
    return out + exponent;
}

int32_t mulDiv(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return -1;
    int64_t p = int64_t(a) * int64_t(b);
    int64_t q = p / c;
    int64_t r = p % c;
    int64_t ar = r < 0 ? -r : r;
    int64_t ac = c < 0 ? -int64_t(c) : int64_t(c);
    // The quotient was cut towards zero, so a remainder of at least half the divisor moves it one
    // step away: 5 * 1 / 2 is 2 remainder 1 and becomes 3, -5 * 1 / 2 becomes -3.
    if (2 * ar >= ac) q += ((p < 0) != (c < 0)) ? -1 : 1;
    if (q < INT32_MIN || q > INT32_MAX) return -1;
    return int32_t(q);
}

char toUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
char toLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

int stricmp(const char* a, const char* b) {
    for (;; ++a, ++b) {
        int ca = (unsigned char)toLower(*a);
        int cb = (unsigned char)toLower(*b);
        // Equal zero bytes end both strings; a shorter string meets its zero first and sorts
        // lower.
        if (ca != cb || ca == 0) return ca - cb;
    }
}

int strnicmp(const char* a, const char* b, size_t n) {
    for (; n > 0; --n, ++a, ++b) {
        int ca = (unsigned char)toLower(*a);
        int cb = (unsigned char)toLower(*b);
        if (ca != cb || ca == 0) return ca - cb;
    }
    return 0;
}

// Must fold exactly as NoCaseEqual does, or equal names would land in different buckets.
size_t NoCaseHash::operator()(std::string_view s) const noexcept {
    uint64_t h = 1469598103934665603ull;  // FNV-1a over the folded bytes
    for (char c : s) h = (h ^ uint8_t(toLower(c))) * 1099511628211ull;
    return size_t(h);
}

bool NoCaseEqual::operator()(std::string_view a, std::string_view b) const noexcept {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (toLower(a[i]) != toLower(b[i])) return false;
    return true;
}

}  // namespace plat::crt
