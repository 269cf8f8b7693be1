/*
 * Runs the reactor and the address helpers against real loopback sockets. The first test takes one
 * connection through connect, accept, receive and close, polling between the steps and counting
 * the reports, so each expected count depends on the steps before it. Its last part closes the
 * listener and connects to the same address again to get a refusal. The second test overrides the
 * machine's own address and puts the setting back to 0.
 */
#include <vector>

#include <gtest/gtest.h>

#include "platform/net.h"
#include "platform/time.h"

namespace n = plat::net;

namespace {
struct Report {
    n::Handle socket;
    int event, error;
};
// Every report of 200 ms of polling, of every watched socket.
std::vector<Report> pollAll(n::Reactor& r) {
    std::vector<Report> out;
    // Many short polls, not one long one: an event repeated on every poll would be counted up to
    // 20 times, so a count of 1 proves that it was reported once.
    for (int i = 0; i < 20; ++i) r.poll(10, [&](n::Handle s, int e, int err) { out.push_back({s, e, err}); });
    return out;
}
int count(const std::vector<Report>& v, n::Handle h, int event) {
    int c = 0;
    for (const Report& r : v) c += r.socket == h && r.event == event;
    return c;
}
}  // namespace

TEST(Reactor, OneReportPerReadinessEdge) {
    n::Handle l = n::open(n::Kind::Tcp);
    n::Address a{0, n::parseDotted("127.0.0.1")};
    ASSERT_EQ(n::bind(l, a), 0);
    ASSERT_EQ(n::listen(l, 5), 0);
    // The bind asked for port 0, so this reads back the port the system chose; both connects below
    // use it.
    n::localAddress(l, a);
    n::setNonBlocking(l, true);
    n::Reactor r;
    r.watch(l, n::kEvAccept | n::kEvClose);

    n::Handle c = n::open(n::Kind::Tcp);
    n::setNonBlocking(c, true);
    EXPECT_EQ(n::connect(c, a), -1);
    EXPECT_EQ(n::lastError(), n::kWouldBlock);
    r.watch(c, n::kEvRead | n::kEvWrite | n::kEvConnect | n::kEvClose);
    std::vector<Report> got = pollAll(r);
    std::vector<Report> mine;
    for (const Report& x : got)
        if (x.socket == c) mine.push_back(x);
    ASSERT_FALSE(mine.empty());
    EXPECT_EQ(mine[0].event, n::kEvConnect);  // first the connect, without an error
    EXPECT_EQ(mine[0].error, 0);
    EXPECT_EQ(count(got, c, n::kEvWrite), 1);  // writable once, not on every poll
    EXPECT_EQ(count(got, l, n::kEvAccept), 1);  // until the accept

    n::Handle s = n::accept(l, nullptr);
    ASSERT_GE(s, 0);
    n::send(s, "abcdef", 6);
    EXPECT_EQ(count(pollAll(r), c, n::kEvRead), 1);  // no second report before a receive
    char b[4];
    EXPECT_EQ(n::receive(c, b, 2), 2);
    EXPECT_EQ(count(pollAll(r), c, n::kEvRead), 1);  // bytes are left: reported again
    // Takes the last four of the six bytes, so that the close is reported without a read beside
    // it.
    EXPECT_EQ(n::receive(c, b, 4), 4);
    n::close(s);
    got = pollAll(r);
    EXPECT_EQ(count(got, c, n::kEvClose), 1);
    EXPECT_EQ(count(got, c, n::kEvRead), 0);
    r.forget(c);
    n::close(c);

    // nobody listens: the connect report carries the refusal
    n::close(l);
    n::Handle d = n::open(n::Kind::Tcp);
    n::setNonBlocking(d, true);
    n::connect(d, a);
    r.watch(d, n::kEvRead | n::kEvWrite | n::kEvConnect | n::kEvClose);
    got = pollAll(r);
    ASSERT_EQ(got.size(), 1u);  // and nothing more from it
    EXPECT_EQ(got[0].event, n::kEvConnect);
    // 10061 is WSAECONNREFUSED.
    EXPECT_EQ(got[0].error, 10061);
    n::close(d);
}

TEST(Net, OwnAddressesAndTheLocalAddress) {
    uint32_t list[3];
    const int found = n::ownAddresses(list, 3);
    EXPECT_GE(found, 1);
    EXPECT_LE(found, 3);
    n::setLocalAddress(n::parseDotted("127.0.0.7"));
    ASSERT_EQ(n::ownAddresses(list, 3), 1);
    EXPECT_EQ(list[0], n::parseDotted("127.0.0.7"));
    n::setLocalAddress(0);
}
