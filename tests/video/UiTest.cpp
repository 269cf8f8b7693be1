/*
 * Exercises the window and message layer in one process, with no real desktop and with time moved
 * by hand. The fixture makes windows whose shared procedure logs what it is given, and a test then
 * posts, sends, advances the clock or changes a window, pumps the queue with peek or get, and
 * compares the log with what it expects. The queue, the clock and the message box script outlive a
 * test, so the fixture resets them around it. Tests that count messages empty the log after making
 * their windows.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/time.h"
#include "platform/video/profile.h"
#include "platform/video/ui.h"

namespace ui = plat::ui;

class UiTest : public ::testing::Test {
protected:
    // The clock turns virtual before a test sets a timer, so due times depend on advanceVirtualMs
    // alone. The loop then drops messages left in the queue; it ends because peek removes what it
    // returns by default.
    void SetUp() override {
        plat::profile::set(plat::profile::Profile::Test);
        plat::time::useVirtualClock(true);
        ui::Message m;
        while (ui::peek(m)) {
        }
    }
    // Windows must go here, while the fixture lives: their procedure captures this, and destroying
    // a window still sends it a message that lands in seen. A script left set would answer the
    // next test's message boxes.
    void TearDown() override {
        for (ui::Handle w : windows) ui::destroyWindow(w);
        plat::time::useVirtualClock(false);
        ui::setMessageBoxScript(nullptr);
    }
    ui::Handle make(uint32_t style, ui::Rect rect, ui::Handle parent = nullptr) {
        ui::CreateParams p;
        p.style = style;
        p.rect = rect;
        p.parent = parent;
        // The result is the message number plus 1000, so a test can tell that the value returned
        // by dispatch or send came through this procedure.
        p.proc = [this](ui::Handle w, uint32_t msg, uintptr_t wp, intptr_t lp) -> intptr_t {
            seen.push_back({w, msg, wp, lp, 0, {}});
            return intptr_t(msg) + 1000;
        };
        ui::Handle h = ui::createWindow(p);
        windows.push_back(h);
        return h;
    }
    std::vector<ui::Handle> windows;
    std::vector<ui::Message> seen;
};

// Three posts, then three ways to take them. The window filter reaches past the first message to
// b's, and the range filter finds the third but leaves it queued. The two gets therefore return
// wParam 1 and then 3, and the queue is empty.
TEST_F(UiTest, PostedMessagesComeInOrderAndAFilterPicksThroughThem) {
    ui::Handle a = make(ui::WS_CAPTION, {0, 0, 100, 100}), b = make(ui::WS_CAPTION, {0, 0, 100, 100});
    ui::post(a, ui::WM_USER + 1, 1, 0);
    ui::post(b, ui::WM_USER + 2, 2, 0);
    ui::post(a, ui::WM_USER + 3, 3, 0);
    ui::Message m;
    ASSERT_TRUE(ui::peek(m, b, 0, 0, true));
    EXPECT_EQ(m.msg, ui::WM_USER + 2);
    ASSERT_TRUE(ui::peek(m, nullptr, ui::WM_USER + 3, ui::WM_USER + 3, false));
    EXPECT_EQ(m.wParam, 3u);
    ASSERT_TRUE(ui::get(m));
    EXPECT_EQ(m.wParam, 1u);
    EXPECT_EQ(ui::dispatch(m), intptr_t(ui::WM_USER + 1 + 1000));
    ASSERT_TRUE(ui::get(m));
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_FALSE(ui::peek(m));
    // The address of a local is no window handle, so the post must be refused.
    EXPECT_FALSE(ui::post(reinterpret_cast<ui::Handle>(&m), ui::WM_USER, 0, 0));
}

TEST_F(UiTest, ASendFromAnotherThreadRunsOnTheOwnerInsideItsLoop) {
    ui::Handle a = make(ui::WS_CAPTION, {0, 0, 10, 10});
    ui::Message m;
    ui::peek(m);  // this thread owns the queue
    std::atomic<intptr_t> answer{0};
    std::thread other([&] {
        // The send returns only after the owner has run the procedure, so the quit posted next
        // cannot end the loop before the answer exists.
        answer = ui::send(a, ui::WM_USER + 7, 0, 0);
        ui::postQuit(3);
    });
    // The loop has to run before the join: the other thread waits in send for this one, and
    // joining first would leave both waiting.
    const int code = ui::run(nullptr);
    other.join();
    EXPECT_EQ(code, 3);
    EXPECT_EQ(answer.load(), intptr_t(ui::WM_USER + 7 + 1000));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().msg, ui::WM_USER + 7);
}

TEST_F(UiTest, TimersFollowTheVirtualClockWithOneMessagePending) {
    ui::Handle a = make(ui::WS_CAPTION, {0, 0, 10, 10});
    ui::setTimer(a, 9, 50);
    ui::Message m;
    EXPECT_FALSE(ui::peek(m));
    plat::time::advanceVirtualMs(49);
    EXPECT_FALSE(ui::peek(m));
    // The clock now stands at 249 ms, past the period ends at 50, 100, 150 and 200.
    plat::time::advanceVirtualMs(200);  // four periods late: still one message
    ASSERT_TRUE(ui::peek(m));
    EXPECT_EQ(m.msg, ui::WM_TIMER);
    EXPECT_EQ(m.wParam, 9u);
    EXPECT_FALSE(ui::peek(m));
    EXPECT_TRUE(ui::killTimer(a, 9));
    // 100 ms covers a whole period of 50 however the next one is counted, so silence here shows
    // that the timer is gone.
    plat::time::advanceVirtualMs(100);
    EXPECT_FALSE(ui::peek(m));
}

// Both timers fall due at 50 ms. The look must not use up the window's timer, or a loop that looks
// first and gets afterwards would lose the tick. The thread timer's message carries no window, and
// dispatch runs its procedure.
TEST_F(UiTest, ALookWithoutRemovalLeavesADueTimerDueAndThreadTimersRunTheirProcedure) {
    ui::Handle a = make(ui::WS_CAPTION, {0, 0, 10, 10});
    ui::setTimer(a, 3, 50);
    int ran = 0;
    const uintptr_t id = ui::setThreadTimer(50, [&](uintptr_t) { ++ran; });
    plat::time::advanceVirtualMs(50);
    ui::Message m;
    ASSERT_TRUE(ui::peek(m, nullptr, 0, 0, false));  // the loop's look before its get
    ASSERT_TRUE(ui::peek(m));
    EXPECT_EQ(m.window, a);
    ASSERT_TRUE(ui::peek(m));
    EXPECT_EQ(m.window, nullptr);
    ui::dispatch(m);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(ui::killTimer(nullptr, id));
    EXPECT_TRUE(ui::killTimer(a, 3));
}

TEST_F(UiTest, IdleRunsWhileTheQueueIsEmpty) {
    int calls = 0;
    const int code = ui::run([&](int count) {
        // The count is compared before the increment, so the three idle calls must be given 0, 1
        // and 2.
        EXPECT_EQ(count, calls);
        if (++calls == 3) ui::postQuit(-1);
        return true;
    });
    EXPECT_EQ(code, -1);
    EXPECT_EQ(calls, 3);
}

TEST_F(UiTest, GeometryFollowsTheStyleAndTheParent) {
    const uint32_t style = ui::WS_CAPTION | ui::WS_SYSMENU;
    const ui::Rect in = ui::frameInsets(style);
    // The rectangle is the outer one, so the frame insets are added to get a client area of
    // exactly 640 x 480.
    ui::Handle top = make(style, {100, 50, 100 + 640 + in.left + in.right, 50 + 480 + in.top + in.bottom});
    EXPECT_EQ(ui::getClientRect(top), (ui::Rect{0, 0, 640, 480}));
    EXPECT_EQ(ui::clientToScreen(top, {10, 20}).x, 100 + in.left + 10);
    EXPECT_EQ(ui::clientToScreen(top, {10, 20}).y, 50 + in.top + 20);
    ui::Handle child = make(ui::WS_CHILD, {5, 6, 25, 26}, top);
    // A child is placed from its parent's client origin, not from the outer corner: 100, plus the
    // left inset, plus 5.
    EXPECT_EQ(ui::clientToScreen(child, {0, 0}).x, 100 + in.left + 5);
    seen.clear();
    // With the no-move flag the position 0, 0 is ignored, and left stays 100.
    ASSERT_TRUE(ui::setPos(top, nullptr, 0, 0, 800 + in.left + in.right, 600 + in.top + in.bottom,
                           ui::SWP_NOMOVE | ui::SWP_NOZORDER));
    EXPECT_EQ(ui::getWindowRect(top).left, 100);
    EXPECT_EQ(ui::getClientRect(top), (ui::Rect{0, 0, 800, 600}));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().msg, ui::WM_SIZE);
    // The new client size travels in one value, height in the high word and width in the low: 600
    // * 65536 + 800 = 39322400.
    EXPECT_EQ(seen.back().lParam, intptr_t((600 << 16) | 800));
    // A popup has no frame.
    EXPECT_EQ(ui::frameInsets(ui::WS_POPUP), (ui::Rect{0, 0, 0, 0}));
    EXPECT_EQ(ui::screenSize().x, 1024);
    EXPECT_EQ(ui::desktopDepth(), 32);
}

TEST_F(UiTest, DestroyingAWindowTellsItsChildrenAfterIt) {
    ui::Handle top = make(ui::WS_CAPTION, {0, 0, 10, 10});
    ui::Handle child = make(ui::WS_CHILD, {0, 0, 5, 5}, top);
    seen.clear();
    ui::destroyWindow(top);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].window, top);
    EXPECT_EQ(seen[1].window, child);
    EXPECT_FALSE(ui::isWindow(child));
    // Both handles are already gone, so teardown must not destroy them again.
    windows.clear();
}

// A window that loses the mouse to another learns it, whether the capture is released or
// taken; taking it again, or by the same window, tells no one.
TEST_F(UiTest, TheWindowThatLosesTheCaptureIsTold) {
    ui::Handle a = make(ui::WS_CAPTION, {0, 0, 10, 10});
    ui::Handle b = make(ui::WS_CAPTION, {20, 0, 30, 10});
    // Returns the capture changes logged since the last call and empties the log, so each check
    // sees only its own step. A pair holds the window told and the one that took the mouse, 0 when
    // it was released.
    auto changes = [&] {
        std::vector<std::pair<ui::Handle, intptr_t>> out;
        for (const ui::Message& m : seen)
            if (m.msg == ui::WM_CAPTURECHANGED) out.emplace_back(m.window, m.lParam);
        seen.clear();
        return out;
    };
    using Changes = std::vector<std::pair<ui::Handle, intptr_t>>;
    seen.clear();
    EXPECT_EQ(ui::setCapture(a), nullptr);
    EXPECT_EQ(ui::setCapture(a), a);
    EXPECT_EQ(changes(), Changes{});
    EXPECT_EQ(ui::setCapture(b), a);
    EXPECT_EQ(changes(), (Changes{{a, intptr_t(b)}}));
    ui::releaseCapture();
    EXPECT_EQ(changes(), (Changes{{b, 0}}));
    EXPECT_EQ(ui::getCapture(), nullptr);
}

// A control that disables itself while it holds the mouse (a tab pressed that turns its page)
// gives the capture up: a disabled window is sent no mouse input, so the press's release would
// never come and every later click would go to it.
TEST_F(UiTest, DisablingTheWindowThatHoldsTheCaptureReleasesIt) {
    // A popup has no frame, so the click's coordinates below match the children's rectangles
    // directly.
    ui::Handle top = make(ui::WS_POPUP | ui::WS_VISIBLE, {0, 0, 100, 40});
    ui::Handle pressed = make(ui::WS_CHILD | ui::WS_VISIBLE, {0, 0, 40, 20}, top);
    ui::Handle other = make(ui::WS_CHILD | ui::WS_VISIBLE, {50, 0, 90, 20}, top);
    ui::setCapture(pressed);
    ui::enable(other, false);
    EXPECT_EQ(ui::getCapture(), pressed);  // another window's state leaves it
    // Enabled again, because the click at the end has to reach this window.
    ui::enable(other, true);
    seen.clear();
    ui::enable(pressed, false);
    EXPECT_EQ(ui::getCapture(), nullptr);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().msg, ui::WM_CAPTURECHANGED);
    seen.clear();
    // The point is x 60, y 10, inside other (50 to 90 across, 0 to 20 down). It is posted to the
    // parent, and dispatch must pass it to the child under it; a capture still held would send it
    // to pressed instead.
    ui::post(top, ui::WM_LBUTTONDOWN, 1, intptr_t((10 << 16) | 60));
    ui::Message m;
    while (ui::peek(m)) ui::dispatch(m);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].window, other);
    EXPECT_EQ(seen[0].msg, ui::WM_LBUTTONDOWN);
}

TEST_F(UiTest, MessageBoxesWithoutADesktopAnswerTheScript) {
    EXPECT_EQ(ui::messageBox(nullptr, "text", "caption", ui::MB_YESNO), ui::IDYES);
    // The script is given the text, caption and type, and its return value is the box's answer.
    // Only the exact text and type pair gives IDCANCEL, so the check also proves that both arrive.
    ui::setMessageBoxScript([](const std::string& text, const std::string&, uint32_t type) {
        return text == "quit?" && type == ui::MB_OKCANCEL ? ui::IDCANCEL : ui::IDOK;
    });
    EXPECT_EQ(ui::messageBox(nullptr, "quit?", "c", ui::MB_OKCANCEL), ui::IDCANCEL);
}

// Keys become characters as the loop sees them; a held Shift (either side) makes capitals, so a
// player can type a callsign as he means it.
TEST_F(UiTest, TranslatedLettersAreCapitalsWhileShiftIsHeld) {
    ui::Handle w = make(ui::WS_CAPTION, {0, 0, 100, 100});
    // The key goes straight to translate and is never queued itself; only the character made from
    // it is, and take collects those.
    auto key = [&](uint32_t msg, uintptr_t vk) { ui::translate(ui::Message{w, msg, vk, 0, 0, {}}); };
    std::string typed;
    auto take = [&] {
        ui::Message m;
        while (ui::peek(m, w, ui::WM_CHAR, ui::WM_CHAR, true)) typed += char(m.wParam);
    };
    key(ui::WM_KEYDOWN, 'H');
    // 0x10 is the general Shift key and 0xA1 the right one. The S typed between the two holds must
    // come out small, and the digit stays 1 even under Shift.
    key(ui::WM_KEYDOWN, 0x10);
    key(ui::WM_KEYDOWN, 'O');
    key(ui::WM_KEYUP, 0x10);
    key(ui::WM_KEYDOWN, 'S');
    key(ui::WM_KEYDOWN, 0xA1);
    key(ui::WM_KEYDOWN, 'T');
    key(ui::WM_KEYDOWN, '1');
    key(ui::WM_KEYUP, 0xA1);
    take();
    EXPECT_EQ(typed, "hOsT1");
}
