// The remote retriever against the project's block server on loopback: blocks streamed through
// the request queue, a synchronous block read, and what the two workers cost while idle.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchGoal.h"
#include "BlockServer.h"
#include "CtmWriter.h"
#include "TerrainStream/BlockKey.h"
#include "TerrainStream/BlockRetrieverRemote.h"
#include "TerrainStream/CTM.h"
#include "TerrainStream/CTMQueue.h"
#include "TerrainStream/Stream.h"
#include "TerrainStream/StreamApi.h"

namespace {

constexpr int kSide = 40;          // blocks a side of the one navaid layer
constexpr size_t kBlockBytes = 2600;

// A database of 40 x 40 blocks of 2.6 KB, its block server and a remote stream open on it.
struct Remote {
    Remote() {
        char tmpl[] = "/tmp/remote_bench_XXXXXX";
        dir = ::mkdtemp(tmpl) ? tmpl : "/tmp";
        CtmFile f;
        CtmBand b;
        b.index = 4;
        b.resolution = 10.0f;
        CtmLayer l;
        l.id = "L0";
        l.width = l.height = kSide;
        l.blockDimX = l.blockDimY = 4;
        l.bandIndex = 4;
        l.right = l.top = kSide * 16;
        for (int i = 0; i < kSide * kSide; ++i) l.blocks.emplace_back(kBlockBytes, char('a' + i % 26));
        b.layers.push_back(l);
        f.bands = {b};
        std::string error;
        if (!writeCtm(f, dir + "/r.ctm", error)) {
            std::fprintf(stderr, "bench: %s\n", error.c_str());
            std::abort();
        }
        std::ofstream(dir + "/CTM_DB.ini") << "[CTM0]\nName=R\nFile0=" << dir << "/r.ctm\n";
        streamSetIniPath((dir + "/").c_str());
        BlockServerOptions o;
        o.port = 0;
        server = std::make_unique<BlockServer>(o);
        if (!server->start(error)) {
            std::fprintf(stderr, "bench: %s\n", error.c_str());
            std::abort();
        }
        std::ofstream(dir + "/stream.ini") << "[Network]\nPort=" << server->port() << "\n"
                                           << "[NavAids Channel]\nCache=64\n";
        if (streamInit(nullptr, nullptr, 0, 0, 0, false, false, false, true, "127.0.0.1") != 0 ||
            streamOpenCTM("R") != 0 || streamCreatePivot(pivot, 0) != 0) {
            std::fprintf(stderr, "bench: %s\n", streamGetLastError());
            std::abort();
        }
    }
    ~Remote() {
        streamShutdown();
        server->stop();
        std::filesystem::remove_all(dir);
    }
    CTM& ctm() { return *theStream().ctm(); }
    BlockRetrieverRemote& retriever() { return static_cast<BlockRetrieverRemote&>(ctm().retriever()); }
    // Queues `count` keys from `first` on, as a prediction would.
    void queue(int first, int count) {
        {
            std::lock_guard<std::recursive_mutex> lock(ctm().lock());
            CTMQueue& q = ctm().queue();
            CTMQueue::LevelList& l = q.table(q.positionOf(pivot)).channels[4].levels[0];
            for (int i = 0; i < count; ++i) {
                const int k = (first + i) % (kSide * kSide);
                l.keys[l.count++] = BlockKey::make(k % kSide, k / kSide, 0);
            }
            q.addToTotal(count);
            q.restartScan();
        }
        ctm().retriever().notifyQueued();
    }

    std::string dir;
    std::unique_ptr<BlockServer> server;
    int pivot = -1;
};

Remote& remote() {
    static Remote r;
    return r;
}

double cpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_RemoteStreamedBlocks(benchmark::State& state) {
    Remote& r = remote();
    // Across runs of the benchmark too: a key whose block the cache still holds is not sent.
    static int next = 0;
    int64_t blocks = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // One full batch of 41 keys, each its own block, then until every datagram is in: a
        // batch's blocks fit the datagram socket's buffer however the threads are scheduled.
        const int64_t before = r.server->blocksServed();
        r.queue(next, 41);
        next += 41;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while ((r.server->blocksServed() < before + 41 || r.retriever().inFlight() > 0) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        blocks += 41;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    BenchGoals(state).atLeast("blocks_per_s", double(blocks) / seconds, 2000.0, "blocks/s");
}
BENCHMARK(BM_RemoteStreamedBlocks)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RemoteSynchronousRead(benchmark::State& state) {
    Remote& r = remote();
    std::vector<uint8_t> dst(kBlockBytes);
    int k = 0;
    const auto begin = std::chrono::steady_clock::now();
    int64_t reads = 0;
    for (auto _ : state) {
        int32_t length = 0;
        r.retriever().readBlock(4, 0, k % kSide, (k / kSide) % kSide, dst.data(), length);
        benchmark::DoNotOptimize(length);
        ++k;
        ++reads;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    BenchGoals(state).atMost("ms_per_read", ms / double(reads), 1.0, "ms");
}
BENCHMARK(BM_RemoteSynchronousRead)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RemoteIdleWorkers(benchmark::State& state) {
    Remote& r = remote();
    double share = 0;
    for (auto _ : state) {
        // Nothing queued: the sender waits on the queue's event, the receiver in its receive.
        while (r.retriever().inFlight() > 0) std::this_thread::yield();
        const double cpu = cpuSeconds();
        const auto begin = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        share = 100.0 * (cpuSeconds() - cpu) / wall;
    }
    BenchGoals(state).atMost("idle_cpu_percent", share, 1.0, "%");
}
BENCHMARK(BM_RemoteIdleWorkers)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
