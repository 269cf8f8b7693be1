// The remote retriever against the project's block server on loopback: the hello, the band
// records, synchronous reads equal to the file's bytes, request batches, datagrams that stop
// the workers, and servers that go silent, answer short or answer garbage.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "BlockServer.h"
#include "TerrainStream/BlockKey.h"
#include "TerrainStream/BlockRetrieverRemote.h"
#include "TerrainStream/CTM.h"
#include "TerrainStream/CTMQueue.h"
#include "TerrainStream/DEMChannel.h"
#include "TerrainStream/Reader.h"
#include "TerrainStream/Socket.h"
#include "TerrainStream/StreamException.h"
#include "TerrainStreamTestSupport.h"
#include "platform/le.h"

namespace {

// The condition is tested before the clock, so it runs at least once, and then about every
// millisecond. It runs on the test's thread with no lock held; a condition that reads state shared
// with the workers takes the lock itself.
bool within5s(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class RemoteRetrieverTest : public StreamTest {
protected:
    // The base class comes first, since the files below go into its directory. The layer has 12 *
    // 11 = 132 blocks, enough for the 123 keys of the batch test.
    void SetUp() override {
        StreamTest::SetUp();
        // Navaids (band 4, blocks as stored): one layer of 12 x 11 blocks.
        CtmFile f;
        CtmBand b;
        b.index = 4;
        b.resolution = 10.0f;
        b.layers.push_back(makeLayer("L0", 0, 12, 11, 4, 4, 40));
        f.bands = {b};
        dir_.file("t.ctm", ctmBytes(f));
        writeDatabaseList("[CTM0]\nName=T\nFile0=t.ctm\n");
        // The wait is one static value shared by all retrievers, so a test that shortens it would
        // change the next one. It is set here and again in TearDown.
        BlockRetrieverRemote::setWaitSeconds(60);
    }
    void TearDown() override {
        StreamTest::TearDown();
        // The server outlives the base class's tear-down, so it still runs while that takes place.
        // The pointer is null in a test that failed before serve().
        if (server_) server_->stop();
        BlockRetrieverRemote::setWaitSeconds(60);
    }
    void serve(BlockServerOptions o = {}) {
        // Port 0 lets the system pick a free port. The one it picked goes into stream.ini, so
        // serve() has to run before initRemote().
        o.port = 0;
        // Assigning a new server destroys the one before, so a test may call serve() several
        // times.
        server_ = std::make_unique<BlockServer>(o);
        std::string error;
        ASSERT_TRUE(server_->start(error)) << error;
        dir_.file("stream.ini", "[Network]\nPort=" + std::to_string(server_->port()) + "\n");
    }
    // Returns the result instead of asserting it, because some tests expect the start to fail.
    static int initRemote(const char* address = "127.0.0.1") {
        return streamInit(nullptr, nullptr, 0, 0, 0, false, false, false, true, address);
    }
    // The order is fixed: the database is opened on a started stream, and the pivot made last is
    // the one queue() looks up.
    void openRemote() {
        ASSERT_EQ(initRemote(), 0) << streamGetLastError();
        ASSERT_EQ(streamOpenCTM("T"), 0) << streamGetLastError();
        ASSERT_EQ(streamCreatePivot(pivot_, 0), 0);
    }
    CTM& ctm() { return *theStream().ctm(); }
    // The cast holds only after initRemote(); a stream started for local files has another
    // retriever type.
    BlockRetrieverRemote& remote() { return static_cast<BlockRetrieverRemote&>(ctm().retriever()); }
    Cache& cache() { return static_cast<DEMChannel*>(ctm().channel(4))->cache(); }
    // Writes the keys straight into the pivot's list, without a prediction. The count must stay
    // within the layer's 132 blocks, or keys for rows that do not exist are queued.
    void queue(int count) {
        {
            // The worker takes keys from the same list, so the list, its count and the queue's
            // total change together under the lock.
            std::lock_guard<std::recursive_mutex> lock(ctm().lock());
            CTMQueue& q = ctm().queue();
            CTMQueue::LevelList& l = q.table(q.positionOf(pivot_)).channels[4].levels[0];
            // Keys go row by row: i = 122 is column 122 % 12 = 2, row 122 / 12 = 10.
            for (int i = 0; i < count; ++i) l.keys[l.count++] = BlockKey::make(i % 12, i / 12, 0);
            q.addToTotal(count);
            q.restartScan();
        }
        // Called after the lock is released, so the woken worker does not at once wait for it.
        ctm().retriever().notifyQueued();
    }

    std::unique_ptr<BlockServer> server_;
    int pivot_ = -1;
};

TEST_F(RemoteRetrieverTest, OpensOverTheServerAndReadsTheFilesBytes) {
    serve();
    openRemote();
    const BlockServer::Hello h = server_->lastHello();
    // The hello tells the server which UDP port to send blocks to; another number here would mean
    // that no block arrives.
    EXPECT_EQ(h.udpPort, remote().dataPort());
    // stream.ini names only a port, so these are the values sent when the file sets neither.
    EXPECT_EQ(h.speed, 64000);
    EXPECT_EQ(h.delay, 100);
    // The database holds band 4 alone, yet the open takes seven records: absent bands are answered
    // too.
    EXPECT_EQ(server_->bandRecordsSent(), 7);
    EXPECT_TRUE(remote().receiverRunning());
    EXPECT_TRUE(remote().senderRunning());

    // Band facts travel in the band records; an absent band answers from nothing.
    EXPECT_TRUE(remote().isBandPresent(4));
    EXPECT_EQ(remote().getBandLayerCount(4), 1);
    EXPECT_EQ(remote().getLayerWidthInBlocks(4, 0), 12);
    EXPECT_EQ(remote().getLayerHeightInBlocks(4, 0), 11);
    EXPECT_STREQ(remote().getLayerID(4, 0).id, "L0");
    EXPECT_FALSE(remote().isBandPresent(0));
    // Asking for the quality of a layer in an absent band gives -1 and raises nothing.
    EXPECT_EQ(remote().getLayerQuality(0, 0), -1);
    EXPECT_EQ(remote().getBandRecordCount(), 1);
    std::string name;
    remote().getCTMName(name);
    EXPECT_EQ(name, "T");

    // Reads the same database directly from the test's directory, which gives the bytes to compare
    // with.
    Reader local;
    local.openCTM("T");
    // The first block, the last block of the 12 x 11 grid and one inside it.
    for (const auto& [column, row] : {std::pair{0, 0}, std::pair{11, 10}, std::pair{5, 3}}) {
        int32_t want = 0;
        const uint8_t* file = local.readBlock(4, 0, column, row, want);
        // The remote read writes into the caller's buffer, so it is made as large as the band's
        // largest block.
        std::vector<uint8_t> got(size_t(remote().getBandMaxBlockSize(4)));
        int32_t length = 0;
        remote().readBlock(4, 0, column, row, got.data(), length);
        // Must stop the test on a mismatch, since the comparison below reads that many bytes from
        // both buffers.
        ASSERT_EQ(length, want);
        EXPECT_EQ(std::memcmp(got.data(), file, size_t(want)), 0) << column << "," << row;
    }
}

TEST_F(RemoteRetrieverTest, ASteadyQueueGoesOutInFullBatchesAndEveryBlockComesBack) {
    serve();
    openRemote();
    queue(3 * 41);
    ASSERT_TRUE(within5s([&] { return server_->entriesReceived() == 3 * 41; })) << server_->entriesReceived();
    // Exactly 3 sends for 123 keys means 41 keys in each, with no batch sent part full.
    EXPECT_EQ(remote().batchesSent(), 3);
    // A steady flow of requests leaves no pause that needs a keep-alive.
    EXPECT_EQ(server_->keepAlivesReceived(), 0);
    // Every block came back as a datagram; the cache keeps the last it had room for (the queue
    // pops its last key first, so block 0 came last).
    ASSERT_TRUE(within5s([&] { return server_->blocksServed() == 3 * 41 && remote().inFlight() == 0; }))
        << server_->blocksServed() << " served, " << remote().inFlight() << " in flight";
    // Waits again because the block is looked up in the cache, which a worker fills on its own
    // time. The cache lock keeps the look-up apart from that.
    EXPECT_TRUE(within5s([&] {
        std::lock_guard<std::recursive_mutex> lock(cache().lock());
        return cache().slotOf(BlockKey::make(0, 0, 0)) >= 0;
    }));
    // A queued block the cache already holds is not asked for again.
    const int before = server_->entriesReceived();
    {
        std::lock_guard<std::recursive_mutex> lock(ctm().lock());
        CTMQueue& q = ctm().queue();
        CTMQueue::LevelList& l = q.table(q.positionOf(pivot_)).channels[4].levels[0];
        // The key of the block just found in the cache, queued by hand because queue() would do
        // the same only for a count of 1 from the start.
        l.keys[l.count++] = BlockKey::make(0, 0, 0);
        q.addToTotal(1);
        q.restartScan();
    }
    ctm().retriever().notifyQueued();
    // An empty queue shows that the worker has taken the key. The pause after it gives a wrongly
    // sent request time to reach the server before the count is compared.
    EXPECT_TRUE(within5s([&] { return ctm().getPendingCount() == 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(server_->entriesReceived(), before);
}

TEST_F(RemoteRetrieverTest, ADatagramOfTheFullBufferStopsBothWorkers) {
    serve();
    openRemote();
    // 10240 bytes fill the receive buffer completely.
    ASSERT_TRUE(server_->sendDatagram(std::vector<uint8_t>(10240, 0)));
    // Both workers have to end, not only the receiver that gets the datagram.
    EXPECT_TRUE(within5s([&] { return !remote().receiverRunning() && !remote().senderRunning(); }));
    // A re-open on the same connections runs them again.
    ASSERT_EQ(streamOpenCTM("T"), 0) << streamGetLastError();
    // There is no new streamInit() before this: opening alone has to start both workers again.
    EXPECT_TRUE(remote().receiverRunning());
    EXPECT_TRUE(remote().senderRunning());
}

TEST_F(RemoteRetrieverTest, ServersThatFailTheProtocolGiveCleanErrors) {
    {
        BlockServerOptions o;
        o.silentHello = true;
        serve(o);
        // The server never answers the hello, so the client waits its full time; one second keeps
        // the test short.
        BlockRetrieverRemote::setWaitSeconds(1);
        EXPECT_NE(initRemote(), 0);
        EXPECT_TRUE(hasStreamText(streamGetLastError(), "TerrainStream/BlockRetrieverRemote", "Connection timed out.\n"));
        server_->stop();
    }
    {
        // No name look-up: a host name is no address.
        EXPECT_NE(initRemote("localhost"), 0);
        EXPECT_NE(std::string(streamGetLastError()).find("TerrainStream/BlockRetrieverRemote"), std::string::npos);
    }
    {
        BlockServerOptions o;
        // Only answers with code 2 are cut short. Opening still succeeds, and the request for the
        // record count is the one that meets the short answer.
        o.shortAnswerCode = 2;
        serve(o);
        BlockRetrieverRemote::setWaitSeconds(60);
        openRemote();
        // The message is built from the last socket error. A short answer is no socket error, so
        // an old code left there would change the expected "No error".
        Socket::setLastError(0);
        try {
            remote().getBandRecordCount();
            ADD_FAILURE() << "a 3-byte answer was taken";
        } catch (const StreamException& e) {
            EXPECT_TRUE(hasStreamText(e.text(), "TerrainStream/BlockRetrieverRemote", "No error"));
        }
        // The client is shut down before its server, and before the next part starts another
        // stream.
        streamShutdown();
        server_->stop();
    }
    // Fixed seeds repeat the same garbage in each run. The failure may be a timeout or a refused
    // answer depending on the bytes, so only the source of the message is checked.
    for (uint32_t seed : {1u, 2u, 3u}) {
        BlockServerOptions o;
        o.garbage = true;
        o.garbageSeed = seed;
        serve(o);
        // A garbage length can promise bytes that never come, and the client then waits for them.
        BlockRetrieverRemote::setWaitSeconds(1);
        ASSERT_EQ(initRemote(), 0) << streamGetLastError();
        EXPECT_NE(streamOpenCTM("T"), 0) << seed;
        EXPECT_NE(std::string(streamGetLastError()).find("TerrainStream/BlockRetrieverRemote"), std::string::npos)
            << streamGetLastError();
        streamShutdown();
        server_->stop();
    }
}

}  // namespace

namespace {

// A record is ten 4-byte numbers, 40 bytes, and then 88 bytes per layer: a 32-byte name and
// fourteen numbers. count is what the record claims and layersHeld what it contains, so the two
// can disagree. 0x41200000 is the float 10.0.
std::string bandRecord(int32_t count, int layersHeld, int32_t maxBlock = 4096, int32_t dim = 129) {
    std::string r;
    for (int32_t v : {count, 0x41200000, 1, 0, 0, 1, 0, maxBlock, 0, 0}) plat::le::put32(r, uint32_t(v));
    for (int k = 0; k < layersHeld; ++k) {
        r += std::string("L") + char('0' + k % 10) + std::string(30, '\0');
        for (int32_t v : {0, 4096, 4096, 0, k, 4, 4, dim, dim, 1, 7, 7, 7, 7}) plat::le::put32(r, uint32_t(v));
    }
    return r;
}

TEST(RemoteAnswerTest, BandRecordsAreTakenOnlyWhenTheirBytesHoldWhatTheyClaim) {
    // Each refused row breaks one rule. Three claimed layers need 40 + 3 * 88 = 304 bytes where
    // two give 216. The 257 layers are all present, so the count itself is refused. A block of
    // 40000 exceeds the largest answer of 32768.
    const struct {
        const char* what;
        std::string bytes;
        bool ok;
        int32_t layers;
    } table[] = {
        {"empty answer: absent", "", true, 0},
        {"two layers", bandRecord(2, 2), true, 2},
        {"a zero count: absent", bandRecord(0, 0), true, 0},
        {"three claimed, two held", bandRecord(3, 2), false, 0},
        {"257 layers", bandRecord(257, 257), false, 0},
        {"a block larger than any answer", bandRecord(1, 1, 40000), false, 0},
        {"a layer without block dimensions", bandRecord(1, 1, 4096, 0), false, 0},
    };
    for (const auto& c : table) {
        BandTable t;
        EXPECT_EQ(remoteblocks::decodeBandRecord(reinterpret_cast<const uint8_t*>(c.bytes.data()), int(c.bytes.size()), t),
                  c.ok)
            << c.what;
        // A refused record leaves a count of 0, so code that loops over the layers does nothing.
        EXPECT_EQ(t.layerCount, c.layers) << c.what;
    }
    BandTable t;
    const std::string two = bandRecord(2, 2);
    ASSERT_TRUE(remoteblocks::decodeBandRecord(reinterpret_cast<const uint8_t*>(two.data()), int(two.size()), t));
    EXPECT_FLOAT_EQ(t.baseResolution, 10.0f);
    EXPECT_EQ(t.maxBlockSize, 4096);
    EXPECT_STREQ(t.layers[1].id, "L1");
    EXPECT_EQ(t.layers[1].quality, 1);
    EXPECT_EQ(t.layers[1].top, 4096);
    EXPECT_EQ(t.layers[1].bandIndex, 1);
}

TEST(RemoteAnswerTest, AnswerFramesAreReadWholeAndNoFurther) {
    // The result is the payload's length, -1 when the connection closes early, or -2 when the
    // length is outside 0 to 32768. 32768 and 32769 lie on either side of that limit.
    const struct {
        int32_t length;
        int sent;
        int result;
    } table[] = {{3, 3, 3}, {0, 0, 0}, {32768, 32768, 32768}, {32769, 0, -2}, {-1, 0, -2}, {10, 4, -1}};
    for (const auto& c : table) {
        std::string bytes;
        // A frame starts with a 4-byte code and a 4-byte length, both little-endian.
        plat::le::put32(bytes, 28);
        plat::le::put32(bytes, uint32_t(c.length));
        bytes += std::string(size_t(c.sent), 'x');
        bytes += "next answer";
        size_t at = 0;
        size_t limit = 8 + size_t(c.sent);  // what the server sent before it closed or went on
        std::vector<uint8_t> frame(8 + remoteblocks::kPayload);
        // Hands over at most 7 bytes a call, so even the 8-byte header takes two calls and the
        // reader has to collect the parts.
        const int m = remoteblocks::readAnswer(frame.data(), [&](uint8_t* p, int k) {
            // For the case that closes early the bytes end at 8 + 4 = 12, and the next call
            // returns 0, a closed connection. In the other cases the next answer stays available,
            // so reading too far is possible and is noticed.
            const int n = int(std::min({size_t(k), size_t(7), (c.result == -1 ? limit : bytes.size()) - at}));
            std::memcpy(p, bytes.data() + at, size_t(n));
            at += size_t(n);
            return n;
        });
        EXPECT_EQ(m, c.result) << c.length;
        if (m >= 0) {
            // The reader must stop at the end of its own frame; bytes taken from the next one
            // would shift each later answer.
            EXPECT_EQ(at, 8 + size_t(m)) << "read into the next answer";
        }
    }
    const uint8_t text[] = {'a', 'b'};
    EXPECT_EQ(remoteblocks::answerText(text, 2), "ab");  // no zero byte: the payload's end
}

}  // namespace
