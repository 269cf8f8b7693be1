// The socket helper over loopback: chosen ports, waits that time out, the error texts and
// closing twice.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TerrainStream/Socket.h"

namespace {

TEST(SocketTest, BindsAChosenPortAndTimesOutOnSilence) {
    ASSERT_TRUE(socketStartup());
    UdpSocket quiet;
    ASSERT_TRUE(quiet.isValid());
    ASSERT_EQ(quiet.bind(0), 0);
    EXPECT_NE(quiet.localPort(), 0);
    char buf[16];
    // The error is zeroed first so that the text checked below can only come from the receive that
    // waited one second in vain.
    Socket::setLastError(0);
    EXPECT_EQ(quiet.receiveWithin(buf, sizeof buf, 1), -1);
    EXPECT_STREQ(socketLastErrorText(), "Connection timed out.");
}

TEST(SocketTest, ConnectedDatagramsTravelAndAPortOfZeroKeepsThePeer) {
    UdpSocket a, b;
    ASSERT_EQ(a.bind(0, "127.0.0.1"), 0);
    ASSERT_EQ(b.bind(0, "127.0.0.1"), 0);
    ASSERT_EQ(a.connect(b.localPort(), "127.0.0.1"), 0);
    ASSERT_EQ(b.connect(a.localPort(), "127.0.0.1"), 0);
    ASSERT_EQ(a.connect(0, nullptr), 0);  // the peer set before
    EXPECT_EQ(a.sendWithin("block", 5, 1), 5);
    // The datagram carries five bytes and no terminator; the zeroed buffer supplies the one that
    // the string comparison needs.
    char buf[16] = {};
    EXPECT_EQ(b.receiveWithin(buf, sizeof buf, 1), 5);
    EXPECT_STREQ(buf, "block");
}

TEST(SocketTest, ErrorTextsAndClosingTwice) {
    // The last two rows cover codes without a text of their own, one a high number and one
    // negative: both must give the general text rather than null.
    const struct {
        int code;
        const char* text;
    } table[] = {{0, "No error"},
                 {10060, "Connection timed out."},
                 {10061, "Connection refused."},
                 {11004, "Valid name, no data record of requested type."},
                 {10092, "Unknown sockets error."},
                 {-1, "Unknown sockets error."}};
    for (const auto& c : table) EXPECT_STREQ(socketErrorText(c.code), c.text) << c.code;

    TcpSocket s;
    ASSERT_TRUE(s.isValid());
    EXPECT_EQ(s.close(), 0);
    EXPECT_FALSE(s.isValid());
    // Closing a socket that is no longer valid counts as success, so callers need no check before
    // they close.
    EXPECT_EQ(s.close(), 0);
}

TEST(SocketTest, ARefusedConnectionSaysSo) {
    // Binding to port 0 gets a port that was free on this machine. Its number has to be read
    // before the close, while the socket still has a local address, and the connect then meets a
    // port without a listener.
    TcpSocket listener;
    ASSERT_EQ(listener.bind(0, "127.0.0.1"), 0);
    const uint16_t port = listener.localPort();
    listener.close();  // nobody listens there now
    TcpSocket s;
    EXPECT_EQ(s.connect(port, "127.0.0.1"), -1);
    EXPECT_STREQ(socketLastErrorText(), "Connection refused.");
}

}  // namespace
