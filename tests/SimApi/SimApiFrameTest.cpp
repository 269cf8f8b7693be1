// The frame's pieces that need no mission: the string-list packing and the event filters.
#include <gtest/gtest.h>

#include "CEntity/EntityId.h"
#include "SimApi/ScriptFrame.h"
#include "SimApi/ScriptObserver.h"

TEST(ScriptFrame, StringListsStopBeforeTheSize) {
    char buffer[16] = {};
    int32_t total = -1;
    // n characters take n + 1 bytes, and the total must stay below the size.
    EXPECT_FALSE(simapi::packStringList({"abcd"}, buffer, 5, total));
    EXPECT_EQ(total, 5);
    EXPECT_TRUE(simapi::packStringList({"abcd"}, buffer, 6, total));
    EXPECT_EQ(total, 5);
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_TRUE(simapi::packStringList({"ab", "", "c"}, buffer, 16, total));
    // The empty string still takes its terminator: 3 + 1 + 2 = 6.
    EXPECT_EQ(total, 6);
    // The length is passed because the expected text contains zero bytes, at which a plain C
    // string would end.
    EXPECT_EQ(std::string(buffer, 6), std::string("ab\0\0c\0", 6));
    EXPECT_TRUE(simapi::packStringList({}, buffer, 1, total));
    EXPECT_EQ(total, 0);
}

TEST(ScriptFrame, TimesATimerTakes) {
    struct Case {
        double seconds;
        bool delay, interval;
    };
    // Zero passes as both. Above zero an interval needs at least 0.01, so 0.005 is good as a delay
    // only. There is no upper limit that 1e300 would exceed.
    const Case cases[] = {{0.0, true, true}, {0.005, true, false}, {0.01, true, true}, {-0.5, false, false},
                          {1e300, true, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(simapi::validDelay(c.seconds), c.delay) << c.seconds;
        EXPECT_EQ(simapi::validInterval(c.seconds), c.interval) << c.seconds;
    }
}

TEST(ScriptFrame, FilterClonesKeepTheirFields) {
    EventFilterHit hit(EntityId(28, 3), 7);
    std::unique_ptr<RegistrationFilter> copy(hit.clone());
    auto* h = dynamic_cast<EventFilterHit*>(copy.get());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->threshold(), 7);
    EXPECT_EQ(h->observed(), EntityId(28, 3));
    simapi::ScriptObserver observer;
    ScriptCallbackHolder holder(&observer);
    // The clone is a new object, but it points to the same observer, which it does not copy. The
    // observer is declared first and so outlives both.
    std::unique_ptr<RegistrationAction> action(holder.clone());
    EXPECT_EQ(dynamic_cast<ScriptCallbackHolder*>(action.get())->observer(), &observer);
}
