// The local retriever's reading thread: priorities from the pending load, dropped requests,
// cached blocks renewed instead of read, and draining the queue.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "TerrainStream/BlockRetrieverLocal.h"
#include "TerrainStream/CTM.h"
#include "TerrainStream/CTMQueue.h"
#include "TerrainStream/DEMChannel.h"
#include "TerrainStream/StreamException.h"
#include "TerrainStreamTestSupport.h"

namespace {

using plat::thread::Priority;

bool within5s(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class ReadingThreadTest : public StreamTest {
protected:
    // Navaids (band 4, blocks as stored), 10 m a unit: `layers` layers of 3 x 3 blocks.
    void open(int layers) {
        CtmFile f;
        CtmBand b;
        b.index = 4;
        b.resolution = 10.0f;
        for (int i = 0; i < layers; ++i) b.layers.push_back(makeLayer("L" + std::to_string(i), layers - 1 - i, 3, 3, 4, 4, 20));
        f.bands = {b};
        dir_.file("t.ctm", ctmBytes(f));
        writeDatabaseList("[CTM0]\nName=T\nFile0=t.ctm\n");
        ASSERT_EQ(initLocal(), 0) << streamGetLastError();
        ASSERT_EQ(streamOpenCTM("T"), 0) << streamGetLastError();
        ASSERT_EQ(streamCreatePivot(pivot_, 0), 0);
    }
    CTM& ctm() { return *theStream().ctm(); }
    BlockRetrieverLocal& retriever() { return static_cast<BlockRetrieverLocal&>(ctm().retriever()); }
    Cache& cache() { return static_cast<DEMChannel*>(ctm().channel(4))->cache(); }
    // Writes keys into the pivot's list of channel 4 as a prediction would.
    void queue(std::initializer_list<uint64_t> keys) {
        {
            std::lock_guard<std::recursive_mutex> lock(ctm().lock());
            CTMQueue& q = ctm().queue();
            CTMQueue::LevelList& l = q.table(q.positionOf(pivot_)).channels[4].levels[0];
            for (uint64_t k : keys) l.keys[l.count++] = k;
            q.addToTotal(int32_t(keys.size()));
            q.restartScan();
        }
        ctm().retriever().notifyQueued();
    }
    int pivot_ = -1;
};

TEST_F(ReadingThreadTest, PriorityFollowsTheWeightedLoadAndIsSetOnlyWhenItChanges) {
    const struct {
        int load;
        Priority p;
    } table[] = {{0, Priority::Lowest},      {4, Priority::Lowest},      {5, Priority::BelowNormal},
                 {19, Priority::BelowNormal}, {20, Priority::Normal},     {49, Priority::Normal},
                 {50, Priority::AboveNormal}, {79, Priority::AboveNormal}, {80, Priority::Highest}};
    for (const auto& c : table) EXPECT_EQ(BlockRetrieverLocal::priorityForLoad(c.load), c.p) << c.load;

    open(1);
    retriever().stopThread();
    BlockRetrieverLocal r(*theStream().reader(), ctm());  // no thread of its own
    auto setLoad = [&](int imageKeys) {
        std::lock_guard<std::recursive_mutex> lock(ctm().lock());
        ctm().queue().table(0).channels[0].levels[0].count = imageKeys;
    };
    setLoad(4);
    r.adjustPriority();
    EXPECT_EQ(r.priorityChanges(), 1) << "the first call always sets";
    EXPECT_EQ(r.threadPriority(), Priority::Lowest);
    r.adjustPriority();
    EXPECT_EQ(r.priorityChanges(), 1);
    setLoad(5);
    r.adjustPriority();
    EXPECT_EQ(r.threadPriority(), Priority::BelowNormal);
    setLoad(80);
    r.adjustPriority();
    EXPECT_EQ(r.threadPriority(), Priority::Highest);
    EXPECT_EQ(r.priorityChanges(), 3);
    setLoad(0);
}

TEST_F(ReadingThreadTest, ARequestForAMissingLayerIsDroppedAndTheThreadGoesOn) {
    open(5);
    const uint64_t good = BlockKey::make(1, 2, 0), bad = BlockKey::make(0, 0, 5);
    queue({good, bad});  // the last written is popped first
    EXPECT_TRUE(within5s([&] { return cache().slotOf(good) >= 0; }));
    EXPECT_EQ(ctm().getPendingCount(), 0);
    int32_t length = 0;
    try {
        ctm().retriever().readBlock(4, BlockKey::low(bad), BlockKey::high(bad), nullptr, length);
        ADD_FAILURE() << "a synchronous read of a missing layer must raise";
    } catch (const StreamException& e) {
        EXPECT_TRUE(hasStreamText(e.text(), "TerrainStream/inlines/Reader", "readBlock failed- layer does not exist"));
    }
}

TEST_F(ReadingThreadTest, ACachedBlockIsRenewedNotReadAgain) {
    open(1);
    BlockRequest r;
    r.x = 50, r.z = 50;
    ASSERT_EQ(streamGetBlocksData(4, 1, &r, true), 0) << streamGetLastError();
    const uint64_t key = BlockKey::make(1, 1, 0);
    const int slot = cache().slotOf(key);
    ASSERT_GE(slot, 0);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(streamEndFrame(), 0);  // the cache is at frame 3
    const int renewed = cache().newLife() + 3;
    queue({key});
    EXPECT_TRUE(within5s([&] {
        std::lock_guard<std::recursive_mutex> lock(cache().lock());
        return cache().entry(slot).stamp == renewed;
    }));
    EXPECT_EQ(cache().lastSlot(), slot) << "no slot was taken for it";
    EXPECT_EQ(cache().slotOf(key), slot);
}

TEST_F(ReadingThreadTest, DrainQueueReturnsWithEveryRequestTaken) {
    open(1);
    BlockRequest r;
    ASSERT_EQ(streamGetBlocksData(4, 1, &r, false), 0);
    PivotRecord p;
    p.pivotID = pivot_;
    p.x = 60, p.z = 60;
    ASSERT_EQ(streamUpdatePivots(&p, 1), 0);
    ctm().retriever().drainQueue();
    EXPECT_EQ(ctm().getPendingCount(), 0);
    EXPECT_EQ(retriever().threadPriority(), Priority::Lowest) << "back to the lowest";
    EXPECT_TRUE(within5s([&] {
        for (int c = 0; c < 3; ++c)
            for (int row = 0; row < 3; ++row)
                if (cache().slotOf(BlockKey::make(c, row, 0)) < 0) return false;
        return true;
    }));
    // Reopening waits for the thread between reads; the same thread serves the new database.
    ASSERT_EQ(streamOpenCTM("T"), 0) << streamGetLastError();
    EXPECT_TRUE(retriever().threadRunning());
    EXPECT_EQ(cache().slotOf(BlockKey::make(0, 0, 0)), -1) << "loading flushed the cache";
}

// Processor seconds spent so far by every thread of the process but the main one: the
// kernel's count of each thread's time on a processor.
double otherThreadsCpuSeconds() {
    namespace fs = std::filesystem;
    const std::string self = fs::read_symlink("/proc/self").filename().string();
    double seconds = 0;
    for (const fs::directory_entry& task : fs::directory_iterator("/proc/self/task")) {
        if (task.path().filename().string() == self) continue;
        std::ifstream in(task.path() / "schedstat");
        double ns = 0;
        if (in >> ns) seconds += ns * 1e-9;
    }
    return seconds;
}

// With nothing queued the thread sleeps on its queue's event: a poll every millisecond spent
// about 23 ms of processor time a second; the bound of 5 catches that with room for a loaded
// machine's scheduling, and the thread still wakes for the next key.
TEST_F(ReadingThreadTest, AnIdleThreadSpendsNothingAndWakesForTheNextKey) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer's own thread runs beside it";
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    GTEST_SKIP() << "ThreadSanitizer's own thread runs beside it";
#endif
#endif
    open(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // its start has settled
    const double before = otherThreadsCpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double cpu = otherThreadsCpuSeconds() - before;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    EXPECT_LT(cpu / wall, 0.005) << cpu << " CPU-s in " << wall << " s";
    const uint64_t key = BlockKey::make(2, 2, 0);
    queue({key});
    EXPECT_TRUE(within5s([&] { return cache().slotOf(key) >= 0; }));
}

}  // namespace
