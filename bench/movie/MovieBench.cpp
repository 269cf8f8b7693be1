// Palette and kind 4 frames at 640x480 in memory mode, a kind 4 macroblock, and IMA sound decoding.
#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>

#include "AllocationCount.h"
#include "BenchGoal.h"
#include "WveWriter.h"
#include "video/MovieBlockDecoder.h"
#include "video/MovieDescriptor.h"
#include "video/MovieFrames.h"
#include "video/MovieAudio.h"

namespace {

// The goals are for one core: the figures count this thread's own time, so that other work on a
// shared machine does not show as a slow decoder.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// One key frame then deltas of the moving square, each decoded and converted to 5-6-5 pels.
void BM_PaletteFrames640x480(benchmark::State& state) {
    wvegen::SampleMovie sm;
    sm.width = 640;
    sm.height = 480;
    std::vector<wvegen::Bytes> frames;
    wvegen::PaletteImage prev;
    for (int f = 0; f < 16; ++f) {
        wvegen::PaletteImage img = wvegen::sampleFrame(sm, f);
        frames.push_back(f == 0 ? wvegen::keyFrame(img, wvegen::samplePalette())
                                : wvegen::deltaFrame(prev, img, {{0, 0}, {-4, 0}, {4, 0}}));
        prev = std::move(img);
    }
    video::MovieDescriptor d;
    std::vector<uint16_t> out(640 * 480);
    video::PaletteDecoder pd;
    size_t n = 0;
    long allocs = 0;
    const double t0 = threadSeconds();
    for (auto _ : state) {
        const long before = allocationCount();
        const wvegen::Bytes& p = frames[n % frames.size()];
        bool ok = n % frames.size() == 0 ? video::decodeKeyFrame(pd, p.data(), p.size(), 100)
                                         : video::decodeDeltaFrame(pd, p.data(), p.size());
        if (n % frames.size() == 0) video::buildPaletteTable(pd, d);
        video::convertPaletteImage(pd, d, out.data(), out.size() * 2);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(out.data());
        if (n >= frames.size()) allocs += allocationCount() - before;  // after the first round of frames
        ++n;
    }
    const double s = threadSeconds() - t0;
    const double later = n > frames.size() ? double(n - frames.size()) : 1;
    BenchGoals(state)
        .atLeast("frames_per_s", s > 0 ? double(n) / s : 0, 300, "fps")
        .atMost("allocs_per_frame", double(allocs) / later, 0, "allocations");
}
BENCHMARK(BM_PaletteFrames640x480);

void BM_ImaDecode(benchmark::State& state) {
    std::vector<int16_t> tone;
    for (int i = 0; i < 8192; ++i) tone.insert(tone.end(), {int16_t(8000 * std::sin(i * 0.05)), int16_t(i)});
    wvegen::ImaEncoder enc;
    wvegen::Bytes coded = wvegen::imaPacket(enc, tone);
    std::vector<int16_t> out(tone.size());
    video::ImaState st;
    size_t samples = 0;
    const double t0 = threadSeconds();
    for (auto _ : state) {
        video::decodeImaPacket(coded.data(), coded.size(), st, out.data(), coded.size());
        benchmark::DoNotOptimize(out.data());
        samples += 2 * coded.size();
    }
    const double s = threadSeconds() - t0;
    BenchGoals(state).atLeast("M_samples_per_s", s > 0 ? double(samples) / s / 1e6 : 0, 50, "M/s");
}
BENCHMARK(BM_ImaDecode);

// Kind 4 frames at 640x480 into 5-6-5 pels: a coded first frame, then frames whose still
// background is copied from the previous one, through the precise colour tables.
void BM_Kind4Frames640x480(benchmark::State& state) {
    wvegen::BlockMovie m;
    m.width = 640;
    m.height = 480;
    m.fps = 8;
    m.seconds = 1;
    m.codec = -1;
    const wvegen::GeneratedBlocks g = wvegen::makeBlockMovie(m);
    video::MovieDescriptor d;
    video::MovieBlockDecoder dec;
    video::buildMovieColourTables(dec.tables, d);
    std::vector<uint8_t> cur(640 * 480 * 2), prev(cur.size());
    size_t n = 0;
    long allocs = 0;
    const double t0 = threadSeconds();
    for (auto _ : state) {
        const long before = allocationCount();
        const wvegen::Bytes& p = g.framePayloads[n % g.framePayloads.size()];
        std::swap(cur, prev);
        dec.decode(4, p.data(), p.size(), cur.data(), prev.data(), 640 * 2, false);
        benchmark::DoNotOptimize(cur.data());
        if (n > 0) allocs += allocationCount() - before;
        ++n;
    }
    const double s = threadSeconds() - t0;
    BenchGoals(state)
        .atLeast("frames_per_s", s > 0 ? double(n) / s : 0, 120, "fps")
        .atMost("allocs_per_frame", n > 1 ? double(allocs) / double(n - 1) : 0, 0, "allocations");
}
BENCHMARK(BM_Kind4Frames640x480);

// One coded kind 4 macroblock (no copies): six blocks' codes, transforms and conversion.
void BM_Kind4Macroblock(benchmark::State& state) {
    wvegen::BlockMovie m;
    m.width = 640;
    m.height = 480;
    m.fps = 1;
    m.seconds = 1;
    m.codec = -1;
    m.copies = false;
    const wvegen::GeneratedBlocks g = wvegen::makeBlockMovie(m);
    video::MovieDescriptor d;
    video::MovieBlockDecoder dec;
    video::buildMovieColourTables(dec.tables, d);
    std::vector<uint8_t> cur(640 * 480 * 2), prev(cur.size());
    size_t n = 0;
    const double t0 = threadSeconds();
    for (auto _ : state) {
        dec.decode(4, g.framePayloads[0].data(), g.framePayloads[0].size(), cur.data(), prev.data(), 640 * 2, false);
        benchmark::DoNotOptimize(cur.data());
        ++n;
    }
    const double s = threadSeconds() - t0;
    const double macroblocks = double(n) * (640 / 16) * (480 / 16);
    BenchGoals(state).atMost("us_per_macroblock", macroblocks > 0 ? s * 1e6 / macroblocks : 0, 2, "us");
}
BENCHMARK(BM_Kind4Macroblock);

}  // namespace
BENCHMARK_MAIN();
