/*
 * Pins exact results of the C-runtime functions, debug output and clock in plat, mostly through
 * tables of input and expected output. The random state, the debug sink, the virtual clock and the
 * tick offset outlive a single test, so a test that replaces the sink or switches the clock puts
 * it back before it ends. Virtual time serves where an exact value is needed; where real time
 * passes, the checks are loose bounds.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <unordered_map>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "platform/crt.h"
#include "platform/dbg.h"
#include "platform/time.h"

using namespace plat;

TEST(Crt, RandSequenceAfterSrand1) {
    // Seed 1 steps the state to 1 * 214013 + 2531011 = 2745024, and 2745024 >> 16 gives the first
    // draw, 41. Checking the state as well as the draws catches a change in bits that a draw does
    // not show.
    crt::srand(1);
    std::vector<int> got;
    for (int i = 0; i < 5; ++i) got.push_back(crt::rand());
    EXPECT_EQ(got, (std::vector<int>{41, 18467, 6334, 26500, 19169}));
    crt::srand(1);
    EXPECT_EQ(crt::rand(), 41);
    EXPECT_EQ(crt::randState(), 1u * 214013u + 2531011u);
}

TEST(Crt, SeedSimRandomUsesInjectableWallClock) {
    time::useVirtualClock(true);
    // With the wall clock fixed, the state must equal the seconds themselves, so seeding may
    // neither mix the value nor make a draw.
    time::setVirtualWallSeconds(1234567);
    crt::seedSimRandom();
    EXPECT_EQ(crt::randState(), 1234567u);
    time::useVirtualClock(false);
}

TEST(Crt, ParseDouble) {
    struct Row { const char* in; double value; size_t consumed; };
    // The consumed count includes leading blanks: "  -2.25xyz" uses 2 + 5 = 7 characters. An
    // exponent without digits is given back, so "1e+" uses only the 1, and hexadecimal, "inf" and
    // "nan" are not number forms here: "0x10" stops after its 0.
    const Row rows[] = {
        {"1.5", 1.5, 3},       {"  -2.25xyz", -2.25, 7}, {"5.", 5.0, 2},
        {".5", 0.5, 2},        {"+.5e1", 5.0, 5},         {"1e", 1.0, 1},
        {"1e+", 1.0, 1},       {"2E-2", 0.02, 4},         {".", 0.0, 0},
        {"-", 0.0, 0},         {"", 0.0, 0},              {"abc", 0.0, 0},
        {"0x10", 0.0, 1},      {"inf", 0.0, 0},           {"nan", 0.0, 0},
        {"\t200.000000", 200.0, 11}, {"3.14159274", 3.14159274, 10},
    };
    for (const Row& r : rows) {
        // Starts at a value no row expects, so a parser that leaves the count unset on "" or "abc"
        // fails.
        size_t used = 99;
        EXPECT_DOUBLE_EQ(crt::parseDouble(r.in, &used), r.value) << r.in;
        EXPECT_EQ(used, r.consumed) << r.in;
    }
    // Out of range goes to infinity or to zero instead of being rejected, and a null text reads as
    // 0.
    EXPECT_TRUE(std::isinf(crt::parseDouble("1e999")));
    EXPECT_EQ(crt::parseDouble("1e-999"), 0.0);
    EXPECT_EQ(crt::parseDouble(nullptr), 0.0);
    EXPECT_DOUBLE_EQ(crt::atof("  7.25 "), 7.25);
}

TEST(Crt, ParseInt) {
    struct Row { const char* in; int32_t value; bool ok; };
    // Blanks on either side are accepted, but other trailing text clears ok while the digits read
    // so far still give the value: "12abc" is 12 and false. Overflow is no failure: 4294967295 is
    // all ones in 32 bits and comes out as -1 with ok true.
    const Row rows[] = {
        {"12", 12, true},        {"  -7  ", -7, true},     {"+3", 3, true},
        {"12abc", 12, false},    {"abc", 0, false},        {"", 0, false},
        {"-", 0, false},         {"0x10", 0, false},       {"4294967295", -1, true},
        {"4294967296", 0, true}, {"-2147483648", INT32_MIN, true},
        {"99999999999999999999999", -159383553, true},  // wraps in 64 bits, then 32
    };
    for (const Row& r : rows) {
        // Starts as the opposite of the expected flag, so parseInt has to write it in each row.
        bool ok = !r.ok;
        EXPECT_EQ(crt::parseInt(r.in, &ok), r.value) << r.in;
        EXPECT_EQ(ok, r.ok) << r.in;
    }
    EXPECT_EQ(crt::atoi("  42x"), 42);
}

TEST(Crt, Gcvt) {
    struct Row { double v; int digits; const char* out; };
    // Trailing zeros go but the point stays, as in "1.". Rounding to the asked digits comes before
    // the choice of form: 99999.7 at 5 digits rounds to 100000, which needs 6 digits, so it
    // becomes "1.e+05", while 12345 still fits and stays fixed. Among small values 0.1234567 stays
    // fixed and 0.05 takes the exponent form.
    const Row rows[] = {
        {1.0, 5, "1."},           {12.5, 5, "12.5"},         {0.5, 5, "0.5"},
        {1.23456, 5, "1.2346"},   {0.05, 5, "5.e-02"},       {0.1234567, 5, "0.12346"},
        {12345.0, 5, "12345."},   {123456.0, 5, "1.2346e+05"}, {99999.7, 5, "1.e+05"},
        {9.99996, 5, "10."},      {0.0, 5, "0."},            {-2.5, 5, "-2.5"},
        {-0.004, 5, "-4.e-03"},   {1e100, 5, "1.e+100"},     {float(0.1f), 8, "0.1"},
        {float(3.14159274f), 8, "3.1415927"}, {1234567.0, 8, "1234567."},
        {100.0, 2, "1.e+02"},     {10.0, 2, "10."},
    };
    for (const Row& r : rows) EXPECT_EQ(crt::gcvt(r.v, r.digits), r.out) << r.v << " " << r.digits;
    // The fixed form reads back through the parser.
    EXPECT_DOUBLE_EQ(crt::parseDouble(crt::gcvt(1.2346, 5).c_str()), 1.2346);
}

TEST(Crt, FormatUsesCForms) {
    // 2.25 is exact in binary, so %.1f meets a true tie and rounds to the even digit, 2.2. For
    // %.2g the exponent of 150 reaches the precision, 2, which selects the exponent form.
    EXPECT_EQ(crt::format("%d|%03d|%f|%9.4lf|%.1f|%.2g", 5, 7, 200.0, 3.14159, 2.25, 150.0),
              "5|007|200.000000|   3.1416|2.2|1.5e+02");
    // A result of 1001 characters must come back whole, so no short fixed buffer may limit it.
    std::string big(1000, 'x');
    EXPECT_EQ(crt::format("%s!", big.c_str()), big + "!");
}

TEST(Crt, MulDiv) {
    struct Row { int32_t a, b, c, out; };
    // Halves round away from zero: 3 * 1 / 2 = 1.5 gives 2 and -1.5 gives -2. A zero divisor or a
    // quotient beyond 32 bits gives -1. The product needs 64 bits, as INT32_MAX * INT32_MAX /
    // INT32_MAX must return INT32_MAX.
    const Row rows[] = {
        {10, 96, 72, 13},   {-10, 96, 72, -13},  {3, 1, 2, 2},     {-3, 1, 2, -2},
        {3, -1, 2, -2},     {-3, -1, -2, -2},    {1, 1, 3, 0},     {5, 5, 0, -1},
        {INT32_MAX, 2, 1, -1}, {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
        {INT32_MIN, 1, 1, INT32_MIN},
    };
    for (const Row& r : rows) EXPECT_EQ(crt::mulDiv(r.a, r.b, r.c), r.out) << r.a << "*" << r.b << "/" << r.c;
}

TEST(Crt, AsciiCaseFolding) {
    EXPECT_EQ(crt::stricmp("Menu", "MENU"), 0);
    EXPECT_LT(crt::stricmp("abc", "abd"), 0);
    EXPECT_GT(crt::stricmp("abc", "AB"), 0);
    // The two bytes differ by 0x20, just as ASCII letter pairs do, so folding by that bit without
    // a range check would wrongly make them equal.
    EXPECT_NE(crt::stricmp("\xC9", "\xE9"), 0);  // no code-page folding
    // The first 8 characters are "Resource" in both; the names differ only at the ninth, which the
    // limit leaves out.
    EXPECT_EQ(crt::strnicmp("ResourceX", "RESOURCEy", 8), 0);
    EXPECT_EQ(crt::toUpper('q'), 'Q');
    EXPECT_EQ(crt::toLower('\xC9'), '\xC9');
}

TEST(Crt, NoCaseKeysFindAnySpellingOfAnAsciiName) {
    std::unordered_map<std::string, int, crt::NoCaseHash, crt::NoCaseEqual> names;
    names.emplace("Waypoint", 1);
    // emplace does not overwrite, so an equal key leaves the value 1 in place, and the lookups
    // below expect it.
    names.emplace("WAYPOINT", 2);  // the first spelling stays
    names.emplace("\xC9tat", 3);
    struct Case {
        const char* name;
        int found;  // 0: none
    } cases[] = {{"waypoint", 1}, {"WayPoint", 1}, {"Waypoin", 0}, {"Waypoints", 0}, {"\xC9TAT", 3},
                 {"\xE9tat", 0}, {"", 0}};
    for (const Case& c : cases) {
        // Looks up by string_view without building a std::string, which needs both the hash and
        // the equality to accept that type.
        auto it = names.find(std::string_view(c.name));
        EXPECT_EQ(it == names.end() ? 0 : it->second, c.found) << c.name;
    }
    // Keys that compare equal must hash alike, or a lookup in another spelling could search the
    // wrong bucket.
    EXPECT_EQ(crt::NoCaseHash{}("Path"), crt::NoCaseHash{}("pATH"));
}

TEST(Dbg, SinkDiscardsByDefaultAndCaptures) {
    std::string captured;
    dbg::setSink([&](const char* t) { captured += t; });
    dbg::debugOut("No joystick\n");
    dbg::debugOut(std::string("RenderBridge::x"));
    // An empty sink takes the capture away before the string it refers to goes out of scope; the
    // text sent next must be dropped.
    dbg::setSink({});
    dbg::debugOut("lost\n");
    EXPECT_EQ(captured, "No joystick\nRenderBridge::x");
}

TEST(Time, TickWrapsWithOffset) {
    time::useVirtualClock(true);
    // The offset is cleared first so that base is the bare tick. The virtual clock stands still
    // between calls, so base plus the new offset is exactly 0xFFFFFFFF - 10000, and 12000 ms later
    // the tick has wrapped to 1999.
    time::setTickOffset(0);
    uint32_t base = time::tickMs();
    time::setTickOffset(0xFFFFFFFFu - 10000u - base);  // 10 s before the wrap
    uint32_t before = time::tickMs();
    EXPECT_EQ(before, 0xFFFFFFFFu - 10000u);
    time::advanceVirtualMs(12000);
    uint32_t after = time::tickMs();
    EXPECT_LT(after, before);               // wrapped
    EXPECT_EQ(uint32_t(after - before), 12000u);  // unsigned difference still right
    int64_t ns = time::highResNs();
    time::sleepMs(250);                      // moves the virtual clock, never blocks
    EXPECT_EQ(time::highResNs() - ns, 250 * 1000000);
    time::setVirtualWallSeconds(1000);
    // Advancing the virtual clock carries the wall clock along: 1000 s plus 2000 ms is 1002 s.
    time::advanceVirtualMs(2000);
    EXPECT_EQ(time::wallSeconds(), 1002);
    time::setTickOffset(0);
    time::useVirtualClock(false);
}

TEST(Time, RealClockMoves) {
    uint32_t t0 = time::tickMs();
    int64_t n0 = time::highResNs();
    time::sleepMs(20);
    // One less than the 20 ms slept, since whole-millisecond ticks can lose a part at either end.
    EXPECT_GE(uint32_t(time::tickMs() - t0), 19u);
    EXPECT_GE(time::highResNs() - n0, 19000000);
    std::string a = time::localAsctime();
    EXPECT_EQ(a.size(), 24u) << a;  // "Wed Jun 30 21:49:08 1993"
}

// The machine's speed is timed in the thread's own processor time, so a sleep (or another
// program holding the processor) does not count, while work does.
TEST(Time, ThreadCpuCountsWorkNotWaiting) {
    const uint32_t t0 = time::threadCpuMs();
    time::sleepMs(150);
    EXPECT_LT(uint32_t(time::threadCpuMs() - t0), 50u);
    const uint32_t t1 = time::threadCpuMs();
    // volatile forces each load and store to happen, so the loop cannot be optimised away and does
    // cost processor time.
    volatile uint64_t spin = 0;
    for (int i = 0; i < 100000000; ++i) spin = spin + 1;
    EXPECT_GE(uint32_t(time::threadCpuMs() - t1), 5u);
}

#ifndef NDEBUG
TEST(Crt, DrawOffTheMainThreadIsNoted) {
    std::string captured;
    dbg::setSink([&](const char* t) { captured += t; });
    crt::rand();
    EXPECT_EQ(captured, "");
    // Two draws on the one thread must give a single line. The join comes before the sink is
    // removed, so both draws run while the capture is in place.
    std::thread([] { crt::rand(); crt::rand(); }).join();
    dbg::setSink({});
    EXPECT_EQ(captured, "crt::rand called off the main thread\n");
}
#endif
