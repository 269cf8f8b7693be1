// Palette frames at 640x480 in memory mode, and IMA sound decoding.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "BenchGoal.h"
#include "WveWriter.h"
#include "video/MovieDescriptor.h"
#include "video/MovieFrames.h"
#include "video/MovieAudio.h"

namespace {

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
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const wvegen::Bytes& p = frames[n % frames.size()];
        bool ok = n % frames.size() == 0 ? video::decodeKeyFrame(pd, p.data(), p.size(), 100)
                                         : video::decodeDeltaFrame(pd, p.data(), p.size());
        if (n % frames.size() == 0) video::buildPaletteTable(pd, d);
        video::convertPaletteImage(pd, d, out.data(), out.size() * 2);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(out.data());
        ++n;
    }
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    BenchGoals(state).atLeast("frames_per_s", s > 0 ? double(n) / s : 0, 300, "fps");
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
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        video::decodeImaPacket(coded.data(), coded.size(), st, out.data(), coded.size());
        benchmark::DoNotOptimize(out.data());
        samples += 2 * coded.size();
    }
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    BenchGoals(state).atLeast("M_samples_per_s", s > 0 ? double(samples) / s / 1e6 : 0, 50, "M/s");
}
BENCHMARK(BM_ImaDecode);

}  // namespace
BENCHMARK_MAIN();
