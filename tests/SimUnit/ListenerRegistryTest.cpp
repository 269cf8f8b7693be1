/*
 * Checks how the listener registry runs registrations when an event record is dispatched, and how
 * the shell notifier passes codes to its receiver. A registration joins an event kind with an
 * action and an optional filter. The test actions and filters write to one shared list, so its
 * content and order show what ran, and the fixture empties it before each registry test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SimUnit/ShellNotifier.h"
#include "SimUnit/SimListenerRegistry.h"
#include "SimUnit/GameEventRecord.h"
#include "SimUnit/SimRegistration.h"
#include "app/ShellNotificationReceiver.h"

namespace {

// Shared by all notes and gates, because the objects that run may be clones and not the ones a
// test created.
std::vector<std::string> calls;

class Note : public RegistrationAction {
public:
    explicit Note(std::string text, SimListenerRegistry* clearOnRun = nullptr) : _text(std::move(text)), _clear(clearOnRun) {}
    void run(const GameEventRecord&) override {
        // Recorded before clearAll, which drops the registration this action belongs to.
        calls.push_back(_text);
        if (_clear) _clear->clearAll();
    }
    RegistrationAction* clone() const override { return new Note(*this); }

private:
    std::string _text;
    SimListenerRegistry* _clear;
};

class Gate : public RegistrationFilter {
public:
    explicit Gate(bool open) : _open(open) {}
    bool accept(const GameEventRecord&) override { return _open; }
    // Leaves a mark ahead of the action's own text. A gate that refuses the event must not leave
    // one.
    void beforeAction(const GameEventRecord&) override { calls.push_back("pre"); }
    RegistrationFilter* clone() const override { return new Gate(*this); }

private:
    bool _open;
};

// Without a filter the action runs for each dispatched record of its kind.
SimRegistration listener(int kind, const std::string& text, RegistrationFilter* filter = nullptr) {
    SimRegistration r(kind);
    r.setAction(new Note(text));
    r.setFilter(filter);
    return r;
}

class ListenerRegistry : public ::testing::Test {
protected:
    void SetUp() override { calls.clear(); }
    SimListenerRegistry registry;
    GameEventRecord frame{7, nullptr, "Frame Event", nullptr};
};

TEST_F(ListenerRegistry, RunsInOrderAddedAndKeepsOneCopyPerId) {
    SimRegistration a = listener(7, "a");
    SimRegistration b = listener(7, "b");
    EXPECT_EQ(b.id(), a.id() + 1);
    EXPECT_EQ(registry.addListener(a), a.id());
    EXPECT_EQ(registry.addListener(b), b.id());
    // Adding the same id again returns that id as before but makes no second entry, so dispatch
    // runs a once and the count stays 2.
    EXPECT_EQ(registry.addListener(a), a.id());
    // A copy keeps the id and does not draw a new one, which is what lets the registry recognise
    // it.
    SimRegistration a5 = a;
    EXPECT_EQ(a5.id(), a.id());
    registry.dispatch(frame);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(registry.listenerCount(7), 2u);
}

TEST_F(ListenerRegistry, RefusalsFiltersAndRemoval) {
    SimRegistration noAction(7);
    // Refused for lack of an action; the next one has an action, but its kind of 31 is out of
    // range.
    EXPECT_EQ(registry.addListener(noAction), -1);
    SimRegistration outOfRange = listener(31, "x");
    EXPECT_EQ(registry.addListener(outOfRange), -1);
    SimRegistration closed = listener(7, "closed", new Gate(false));
    SimRegistration open = listener(7, "open", new Gate(true));
    SimRegistration gone = listener(7, "gone");
    registry.addListener(closed);
    registry.addListener(open);
    registry.addListener(gone);
    EXPECT_EQ(registry.removeListener(gone.id()), 0);
    // Adding the removed id again does not re-enable it, whatever order the ids went in.
    EXPECT_EQ(registry.addListener(gone), gone.id());
    SimRegistration older = listener(7, "older");
    SimRegistration newer = listener(7, "newer");
    registry.addListener(older);
    registry.addListener(newer);
    // The higher id goes first and one removal is repeated, so the record of removed ids must not
    // depend on ascending or unique entries.
    registry.removeListener(newer.id());
    registry.removeListener(older.id());
    registry.removeListener(older.id());
    EXPECT_EQ(registry.addListener(older), older.id());
    EXPECT_EQ(registry.addListener(newer), newer.id());
    registry.dispatch(frame);
    // No listener has kind 12, so this dispatch must add nothing.
    GameEventRecord nobody(12, nullptr);
    registry.dispatch(nobody);
    // The closed gate gives neither its mark nor its action, and the three removed listeners stay
    // silent although adding them again returned their ids.
    EXPECT_EQ(calls, (std::vector<std::string>{"pre", "open"}));
}

// An action that ends the mission clears every list while the dispatch still walks one.
TEST_F(ListenerRegistry, ClearingDuringDispatchIsSafe) {
    SimRegistration ender(7);
    ender.setAction(new Note("ender", &registry));
    registry.addListener(ender);
    // Stands behind the ender in the same list, so it must not run once the list is cleared in
    // mid-walk.
    registry.addListener(listener(7, "after"));
    registry.dispatch(frame);
    EXPECT_EQ(calls, (std::vector<std::string>{"ender"}));
    EXPECT_EQ(registry.totalCount(), 0u);
}

class CountingReceiver : public ShellNotificationReceiver {
public:
    bool notify(int code, void* argument) override {
        codes.push_back(code);
        // The argument is read as an int, so a test must pass a pointer to one or null.
        if (argument) lastArgument = *static_cast<int*>(argument);
        return true;
    }
    std::vector<int> codes;
    int lastArgument = 0;
};

TEST(ShellNotifierTest, DropsWithoutReceiverAndLatestReceiverWins) {
    ShellNotifier notifier;
    int percent = 40;
    EXPECT_FALSE(notifier.notify(5, &percent));
    CountingReceiver first, second;
    notifier.setReceiver(&first);
    // Replaces the first receiver instead of joining it, so the first gets no codes.
    notifier.setReceiver(&second);
    EXPECT_TRUE(notifier.notify(5, &percent));
    EXPECT_TRUE(first.codes.empty());
    EXPECT_EQ(second.codes, std::vector<int>{5});
    EXPECT_EQ(second.lastArgument, 40);
    // The base class has answers of its own: code 29 gives true and 27 false.
    ShellNotificationReceiver plain;
    notifier.setReceiver(&plain);
    EXPECT_TRUE(notifier.notify(29, nullptr));
    EXPECT_FALSE(notifier.notify(27, nullptr));
}

}  // namespace
