// The stream's caches and reading thread on the sample terrain: DEM preparation against raw
// LZO decompression of the same blocks, cache hits through getBlocksData, the time from a
// 50 km pivot jump until every predicted block is resident (cold and warm), and the reading
// thread's processor time while idle.
#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchGoal.h"
#include "BuiltSample.h"
#include "CtmWriter.h"
#include "TerrainDescription.h"
#include "TerrainStream/BlockKey.h"
#include "TerrainStream/CTM.h"
#include "TerrainStream/DEMChannel.h"
#include "TerrainStream/DEMprepAction.h"
#include "TerrainStream/Stream.h"
#include "TerrainStream/StreamApi.h"

namespace {

constexpr uint32_t kSlot = 2640;  // the sample's largest decompressed elevation block

struct Sample {
    Sample() {
        char tmpl[] = "/tmp/stream_cache_bench_XXXXXX";
        dir = ::mkdtemp(tmpl) ? tmpl : "/tmp";
        std::string error;
        const CtmFile& f = builtSample().file;
        t = builtSample().description;
        if (!writeCtm(f, dir + "/LasVegas.ctm", error)) {
            std::fprintf(stderr, "bench: %s\n", error.c_str());
            std::abort();
        }
        std::ofstream(dir + "/CTM_DB.ini") << "[CTM0]\nName=LasVegas\nFile0=" << dir << "/LasVegas.ctm\n";
        // Every elevation block as the file stores it (LZO1X-1).
        for (const CtmBand& b : f.bands)
            for (const CtmLayer& l : b.index == 1 ? b.layers : std::vector<CtmLayer>())
                for (const std::string& packed : l.blocks) stored.emplace_back(packed.begin(), packed.end());
    }
    ~Sample() { std::filesystem::remove_all(dir); }
    std::string dir;
    TerrainDescription t;
    std::vector<std::vector<uint8_t>> stored;
};

Sample& sample() {
    static Sample s;
    return s;
}

// The sample opened through the API, elevations streaming, one pivot.
struct OpenStream {
    OpenStream() {
        streamSetIniPath((sample().dir + "/").c_str());
        if (streamInit(nullptr, nullptr, 0, 0, 0, false, true, false, false, "") != 0 ||
            streamOpenCTM("LasVegas") != 0 || streamCreatePivot(pivot, 0) != 0) {
            std::fprintf(stderr, "bench: %s\n", streamGetLastError());
            std::abort();
        }
    }
    ~OpenStream() { streamShutdown(); }
    // The keys the elevation cache holds.
    std::vector<uint64_t> residentKeys() {
        std::lock_guard<std::recursive_mutex> hold(cache().lock());
        std::vector<uint64_t> keys;
        for (int i = 0; i < cache().slotCount(); ++i)
            if (cache().entry(i).key != BlockKey::kNone) keys.push_back(cache().entry(i).key);
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    Cache& cache() { return static_cast<DEMChannel*>(theStream().ctm()->channel(1))->cache(); }
    // The elevation blocks (4096 m) round the pivot's block, two on every side.
    bool allResident(float x, float z) {
        const int col = int(x) / 4096, row = int(z) / 4096;
        for (int c = col - 2; c <= col + 2; ++c)
            for (int r = row - 2; r <= row + 2; ++r)
                if (cache().slotOf(BlockKey::make(c, r, 0)) < 0) return false;
        return true;
    }
    // One frame at (x, z): ask for level 0 there, move the pivot, end the frame.
    void frame(float x, float z) {
        BlockRequest r;
        r.x = x, r.z = z;
        streamGetBlocksData(1, 1, &r, false);
        PivotRecord p;
        p.pivotID = pivot;
        p.x = x, p.z = z;
        streamUpdatePivots(&p, 1);
        streamEndFrame();
    }
    int pivot = -1;
};

void BM_DemPrepareSampleBlocks(benchmark::State& state) {
    Sample& s = sample();
    DEMprepAction a(1, 30000, 4);
    a.setCompression(1);
    std::vector<uint8_t> slot(kSlot);
    int64_t bytes = 0;
    for (auto _ : state) {
        for (const std::vector<uint8_t>& b : s.stored) bytes += a.prepare(slot.data(), kSlot, b.data(), int32_t(b.size()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(bytes);
    // The goal is a byte's, as the work is: the sample's blocks grew five times with its finer
    // imagery, and a goal a block stated for the old ones no longer said anything. Preparing is
    // unpacking and a pass over the grid, so it stays near the bare unpacking below (2.5 us a kB).
    state.counters["time_per_block"] = benchmark::Counter(double(state.iterations()) * double(s.stored.size()),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["time_per_kB"] = benchmark::Counter(double(bytes) / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    BenchGoals(state).counterAtMost("time_per_kB", 3.0, "us");
}
BENCHMARK(BM_DemPrepareSampleBlocks)->Unit(benchmark::kMicrosecond);

void BM_RawLzoSampleBlocks(benchmark::State& state) {
    Sample& s = sample();
    std::vector<uint8_t> slot(kSlot);
    int64_t bytes = 0;
    for (auto _ : state) {
        for (const std::vector<uint8_t>& b : s.stored) {
            lzo_uint n = kSlot;
            lzo1x_decompress_safe(b.data(), b.size(), slot.data(), &n, nullptr);
            bytes += int64_t(n);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(bytes);
    // A kB of unpacked elevations: the library's own speed on these blocks (1.5 to 1.8 us a kB,
    // 550 to 620 MB/s, on one processor of a busy machine); the goal catches it halved.
    state.counters["time_per_block"] = benchmark::Counter(double(state.iterations()) * double(s.stored.size()),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["time_per_kB"] = benchmark::Counter(double(bytes) / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    BenchGoals(state).counterAtMost("time_per_kB", 2.5, "us");
}
BENCHMARK(BM_RawLzoSampleBlocks)->Unit(benchmark::kMicrosecond);

// Batches of 3,000 requests over the whole sample, every block resident.
void BM_GetBlocksDataHits(benchmark::State& state) {
    OpenStream s;
    std::vector<BlockRequest> batch(3000);
    std::srand(7);
    for (BlockRequest& r : batch) {
        r.x = float(std::rand() % 262144);
        r.z = float(std::rand() % 262144);
        r.quality = 0;
    }
    streamGetBlocksData(1, int(batch.size()), batch.data(), true);  // reads every block once
    for (auto _ : state) {
        for (BlockRequest& r : batch) r.quality = 0;
        streamGetBlocksData(1, int(batch.size()), batch.data(), false);
        benchmark::DoNotOptimize(batch.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(batch.size()));
    BenchGoals(state).timeAtMost(270, "us");
}
BENCHMARK(BM_GetBlocksDataHits)->Unit(benchmark::kMicrosecond);

// Arg 1: cold (the cache flushed by reopening); arg 0: warm (the blocks of the last jump's
// return still held where the cache kept them).
void BM_PivotJumpUntilResident(benchmark::State& state) {
    OpenStream s;
    const bool cold = state.range(0) != 0;
    float x = 110000;
    s.frame(x, 115000);
    while (!s.allResident(x, 115000)) s.frame(x, 115000);
    int64_t read = 0;
    double wall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (cold) streamOpenCTM("LasVegas");
        const std::vector<uint64_t> before = s.residentKeys();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        x = x > 130000 ? 110000 : 160000;  // 50 km east or back
        s.frame(x, 115000);
        while (!s.allResident(x, 115000) || theStream().ctm()->getPendingCount() > 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            s.frame(x, 115000);
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        const std::vector<uint64_t> after = s.residentKeys();
        std::vector<uint64_t> fresh;
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(fresh));
        read += int64_t(fresh.size());
        state.ResumeTiming();
    }
    // The jump's work is the blocks it reads, each read from the file, unpacked and prepared by
    // the reading thread (about 5 us of processor a block, above), so the goal is a block's: the
    // wall time to its being resident, the waits between the frames included (0.055 to 0.07 ms
    // on a busy machine). The warm jump reads too: the cache holds what the pivot's prediction
    // asks for round one place (about 90 of the 170 blocks a cold jump reads), not round both.
    state.counters["blocks_read"] = benchmark::Counter(double(read), benchmark::Counter::kAvgIterations);
    BenchGoals(state).atMost("ms_per_block", read > 0 ? wall * 1e3 / double(read) : 0.0, 0.15, "ms");
}
BENCHMARK(BM_PivotJumpUntilResident)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

double cpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Processor time of the process's other threads per wall second while the main thread sleeps
// and nothing is queued: what the idle reading thread costs. The main thread's own waking and
// timing is taken out, as on a busy machine it alone came to about 0.002.
void BM_IdleReadingThreadCpu(benchmark::State& state) {
    OpenStream s;
    const double p0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID), m0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const auto w0 = std::chrono::steady_clock::now();
    for (auto _ : state) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double m1 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID), p1 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    const double cpu = std::max(0.0, (p1 - p0) - (m1 - m0));
    BenchGoals(state).atMost("cpu_per_wall_s", wall > 0 ? cpu / wall : 0, 0.001, "CPU-s/s");
}
BENCHMARK(BM_IdleReadingThreadCpu)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
