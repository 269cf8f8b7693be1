/*
 * Checks the score report client without a network: a recording sender logs each call as text and
 * can make one of them answer 0. The first test looks only at the text of a result line. The
 * second checks the order connect, join, send, disconnect, and what is called when a step fails or
 * the settings give no address.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "multiplayer/ScoreReportClient.h"

namespace {
struct Recorder : ScoreReportClient::Sender {
    std::vector<std::string> calls;
    int answer = 1;
    int failAt = -1;  // the call number that answers 0
    // The call is logged before its answer is chosen, so size() - 1 is its number counted from 0:
    // failAt 1 hits the second call, and -1 hits none.
    int next(const std::string& c) {
        calls.push_back(c);
        return int(calls.size()) - 1 == failAt ? 0 : answer;
    }
    int connect(const char* a, int p) override { return next("connect " + std::string(a) + ":" + std::to_string(p)); }
    int invisibleJoin() override { return next("join"); }
    int sendResults(int, const char* line, int n) override { return next("send " + std::string(line) + "#" + std::to_string(n)); }
    int disconnect() override { return next("disconnect"); }
};

ScoreReportClient::LaunchSettings launch(const char* key, const char* name) {
    ScoreReportClient::LaunchSettings s;
    s.scoreKey = key;
    s.playerName = name;
    s.serverAddress = "127.0.0.1";
    s.serverPort = "4700";
    return s;
}
}  // namespace

TEST(ScoreReport, TheResultLine) {
    ScoreReportClient c;
    c.configure(launch("", "Ace \"Red\", One"));
    ScoreReportClient::Results r;
    r.text = "won, barely";
    r.counters[0] = 7;
    r.counters[1] = 12345;
    r.counters[20] = 9999;
    r.flags[1] = true;
    const std::string line = c.formatResults(r);
    EXPECT_EQ(line.substr(0, 5), "9999,");
    // Quotes and commas in the texts each become one space, which keeps the commas as field
    // separators. The counter 12345 does not fit four digits and comes out as 0000, while 9999 is
    // kept.
    EXPECT_NE(line.find("\"Ace  Red   One\",\"won  barely\",0007,0000,"), std::string::npos) << line;
    EXPECT_EQ(line.substr(line.size() - 16), ",9999,0000,0001\n");
    int commas = 0;
    for (char ch : line) commas += ch == ',';
    // 26 fields have 25 commas between them: the key, the name, the text, 21 counters and two
    // flags.
    EXPECT_EQ(commas, 1 + 1 + 21 + 2);  // every field where it belongs
}

TEST(ScoreReport, CallsInOrderAndAlwaysDisconnects) {
    Recorder rec;
    ScoreReportClient c;
    c.setSender(&rec);
    ScoreReportClient::Results r;
    EXPECT_FALSE(c.sendResults(r));  // not enabled: nothing is called
    EXPECT_TRUE(rec.calls.empty());

    c.configure(launch("42", "Pilot"));
    EXPECT_TRUE(c.sendResults(r));
    ASSERT_EQ(rec.calls.size(), 4u);
    EXPECT_EQ(rec.calls[0], "connect 127.0.0.1:4700");
    EXPECT_EQ(rec.calls[1], "join");
    EXPECT_EQ(rec.calls[2].substr(0, 8), "send 42,");
    EXPECT_EQ(rec.calls[3], "disconnect");
    const std::string line = c.formatResults(r);
    EXPECT_NE(rec.calls[2].find("#" + std::to_string(line.size() + 1)), std::string::npos);  // with its zero

    // An empty log restarts the call numbers, so number 1 is the join again.
    rec.calls.clear();
    rec.failAt = 1;  // the join fails: still disconnected, and false
    EXPECT_FALSE(c.sendResults(r));
    EXPECT_EQ(rec.calls.back(), "disconnect");
    // Connect, join and disconnect: the send is skipped.
    EXPECT_EQ(rec.calls.size(), 3u);

    // no address and no score server setting: nothing is reported
    rec.calls.clear();
    rec.failAt = -1;
    ScoreReportClient::LaunchSettings s = launch("1", "P");
    s.serverAddress.clear();
    c.configure(s);
    EXPECT_FALSE(c.sendResults(r));
    EXPECT_TRUE(rec.calls.empty());
}
