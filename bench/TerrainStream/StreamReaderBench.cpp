// Block reads of the sample terrain through the reader (sector windows, cached offset tables)
// against plain pread of the same byte ranges, and the time to open the sample CTM.
#include <benchmark/benchmark.h>

#include "BenchGoal.h"
#include "BuiltSample.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "CtmWriter.h"
#include "TerrainDescription.h"
#include "TerrainStream/BlockKey.h"
#include "TerrainStream/Reader.h"
#include "TerrainStream/Stream.h"
#include "TerrainStream/StreamApi.h"
#include "platform/fs.h"
#include "platform/le.h"

namespace {

// The sample database in a temporary folder, made once.
struct Sample {
    Sample() {
        char tmpl[] = "/tmp/stream_bench_XXXXXX";
        dir = ::mkdtemp(tmpl) ? tmpl : "/tmp";
        std::string error;
        if (!writeCtm(builtSample().file, dir + "/LasVegas.ctm", error)) {
            std::fprintf(stderr, "bench: %s\n", error.c_str());
            std::abort();
        }
        std::ofstream(dir + "/CTM_DB.ini") << "[CTM0]\nName=LasVegas\nFile0=" << dir << "/LasVegas.ctm\n";
        streamSetIniPath((dir + "/").c_str());
    }
    ~Sample() { std::filesystem::remove_all(dir); }
    std::string dir;
};

Sample& sample() {
    static Sample s;
    return s;
}

// Arg 1: O_DIRECT where the file system takes it (every window read goes to the device);
// arg 0: buffered, the same path as raw pread below.
void BM_ReaderBlocks(benchmark::State& state) {
    sample();
    plat::fs::setUnbufferedDirectAllowed(state.range(0) != 0);
    Reader r;
    r.openCTM("LasVegas");
    const int w = r.getLayerWidthInBlocks(1, 0), h = r.getLayerHeightInBlocks(1, 0);
    int64_t bytes = 0, blocks = 0;
    for (auto _ : state) {
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col) {
                int32_t len = 0;
                benchmark::DoNotOptimize(r.readBlock(1, 0, col, row, len));
                bytes += len;
                ++blocks;
            }
    }
    plat::fs::setUnbufferedDirectAllowed(true);
    state.SetBytesProcessed(bytes);
    state.counters["time_per_block"] = benchmark::Counter(double(blocks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // A goal a block, whatever the sample's size: 2300 and 107 us for its first 64.
    BenchGoals(state).counterAtMost("time_per_block", state.range(0) ? 36 : 1.7, "us");
}
BENCHMARK(BM_ReaderBlocks)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_RawPreadBlocks(benchmark::State& state) {
    sample();
    Reader r;
    r.openCTM("LasVegas");
    const LayerRecord& l = r.getLayerID(1, 0);
    const int n = l.widthInBlocks * l.heightInBlocks;
    const int fd = ::open((sample().dir + "/LasVegas.ctm").c_str(), O_RDONLY);
    std::vector<uint8_t> table(size_t(n + 1) * 4);
    if (::pread(fd, table.data(), table.size(), off_t(l.tablePos)) != ssize_t(table.size())) std::abort();
    std::vector<uint8_t> buf(size_t(r.getBandMaxBlockSize(1)));
    int64_t bytes = 0, blocks = 0;
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            const uint32_t a = plat::le::get32(&table[size_t(i) * 4]), b = plat::le::get32(&table[size_t(i + 1) * 4]);
            benchmark::DoNotOptimize(::pread(fd, buf.data(), b - a, off_t(l.dataBase + a)));
            bytes += b - a;
            ++blocks;
        }
    }
    ::close(fd);
    state.SetBytesProcessed(bytes);
    state.counters["time_per_block"] = benchmark::Counter(double(blocks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    BenchGoals(state).counterAtMost("time_per_block", 1.45, "us");
}
BENCHMARK(BM_RawPreadBlocks)->Unit(benchmark::kMicrosecond);

void BM_OpenSample(benchmark::State& state) {
    sample();
    Reader r;
    for (auto _ : state) r.openCTM("LasVegas");
    BenchGoals(state).timeAtMost(156, "us");
}
BENCHMARK(BM_OpenSample)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
