#include <gtest/gtest.h>

#include <string>

#include "kernel/DebugLogStream.h"
#include "kernel/IntervalTimer.h"
#include "kernel/PooledAllocation.h"
#include "kernel/StringHelpers.h"
#include "platform/crt.h"

namespace {

struct Pooled : PooledAllocation<Pooled> {
    virtual ~Pooled() = default;
    int value = 1;
};
struct LargerPooled : Pooled {
    char more[64] = {};
};

// Deleted through the base class as the event handler deletes its events: a block of the class's
// size comes back for the next object of the class, never for a larger derived one.
TEST(PooledAllocation, AFreedBlockComesBackForTheClassOnly) {
    Pooled* a = new Pooled;
    void* const block = a;
    delete a;
    auto* big = new LargerPooled;
    EXPECT_NE(static_cast<void*>(big), block);
    big->more[63] = 1;  // past the small block's end, were it given
    delete static_cast<Pooled*>(big);
    Pooled* b = new Pooled;
    EXPECT_EQ(static_cast<void*>(b), block);
    EXPECT_EQ(b->value, 1);
    delete b;
}

TEST(StringHelpers, Table) {
    std::string t = "  a , b ";
    EXPECT_EQ(collapseSpacesAround(t, ','), "a,b");
    EXPECT_EQ(t, "a,b");
    EXPECT_EQ(collapseSpacesCopy("x  =   y", '='), "x=y");
    EXPECT_EQ(collapseSpacesCopy("   ", ','), "");
    EXPECT_EQ(collapseSpacesCopy(" a    b ", ' '), "a b");

    EXPECT_EQ(replaceAll("abb", "ab", "a"), "a");  // the first replacement makes a new match
    EXPECT_EQ(replaceAll("aab", "ab", "b"), "b");
    EXPECT_EQ(replaceAll("x-y-z", "-", "--"), "x--y--z");  // would never end when repeated
    EXPECT_EQ(replaceAll("abc", "", "z"), "abc");
    EXPECT_EQ(replaceAll(std::string(5000, 'a'), "a", ""), "");  // no fixed work buffer

    std::string s = "hello world";
    EXPECT_EQ(replaceFirstInPlace(s, "zz", "y"), nullptr);
    EXPECT_EQ(s, "hello world");
    EXPECT_EQ(replaceFirstInPlace(s, "o", "0"), &s);
    EXPECT_EQ(s, "hell0 world");

    EXPECT_EQ(removeChars("a-b_c", "-_"), "abc");
    EXPECT_EQ(toUpperCopy("Mig29-x"), "MIG29-X");
}

TEST(IntervalTimer, Fixed) {
    IntervalTimer t(4.0f);
    const struct { double at; bool due; } steps[] = {{0, true}, {1, false}, {4, false}, {4.5, true}, {8.5, false},
                                                     {2, true}};  // back in time fires again
    for (auto& s : steps) EXPECT_EQ(t.isDue(s.at), s.due) << s.at;
    IntervalTimer w(4.0f);
    EXPECT_FALSE(w.isWaiting(0));
    EXPECT_TRUE(w.isWaiting(3));
    w.setInterval(1.0f);
    EXPECT_FALSE(w.isWaiting(5));
    EXPECT_DOUBLE_EQ(w.nextTime(), 6.0);
}

TEST(IntervalTimer, RandomStaysWithinBounds) {
    plat::crt::srand(12345);
    IntervalTimer t(2.0f, 6.0f, 1);
    double now = 0;
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(t.isDue(now));
        double ahead = t.nextTime() - now;
        EXPECT_GE(ahead, 2.0);
        EXPECT_LE(ahead, 6.0);
        now = t.nextTime() + 0.001;
    }
    IntervalTimer neg(5.0f, 1.0f, 1);  // minimum above maximum: never negative
    neg.isDue(0);
    EXPECT_GE(neg.nextTime(), 0.0);
}

TEST(DebugLog, BannerAndSink) {
    std::string b = formatDebugSectionBanner(7, 12.5);
    EXPECT_NE(b.find("* DEBUG SECTION #007                               MISSION TIME:   12.5000 *\n"),
              std::string::npos);
    size_t lines = 0;
    for (char c : b) lines += c == '\n';
    EXPECT_EQ(lines, 6u);
    int first = writeDebugSectionBanner(1.0);
    EXPECT_EQ(writeDebugSectionBanner(2.0), first + 1);
    DebugLogStream& s = debugLog() << "x" << 3 << 2.5 << std::string("y") << debugEndl;
    EXPECT_EQ(&s, &debugLog());
}

}  // namespace
