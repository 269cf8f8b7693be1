// The front end's services. Goals: one credits frame at 800 x 600 (background, slide, the
// visible text) within 4 ms; the facade's mission list of 500 missions, count then fill, within
// 2 ms over the scenario manager's own two calls; asking for the menu theme that is already
// playing within 1 us.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "BenchGoal.h"
#include "SoundUnit/SoundUnit.h"
#include "platform/audio.h"
#include "app/CSimApp.h"
#include "app/SoundParams.h"
#include "app/CreditsWnd.h"
#include "app/ShellFacades.h"
#include "gamedb/ScenarioManager.h"
#include "app/SimSession.h"
#include "mission/MissionLoader.h"
#include "platform/dbg.h"
#include "platform/sys.h"
#include "mission/MissionTestSupport.h"
#include "platform/time.h"
#include "platform/video/profile.h"

namespace fs = std::filesystem;

namespace {

// Builds an uncompressed 8-bit BMP in memory: 54 bytes of headers, a palette of two 4-byte
// entries, then the pixels from offset 62. The colour goes into entry 0 with its top byte first,
// and BMP palettes store blue first, so 0x102030 means blue 0x10, green 0x20, red 0x30. Entry 1
// stays black from the zero fill.
std::vector<uint8_t> bmp8(int w, int h, uint32_t colour) {
    // BMP rows are padded to a multiple of 4 bytes: a width of 325 gives a stride of 328, while
    // 800 stays 800.
    const int stride = (w + 3) & ~3;
    std::vector<uint8_t> b(size_t(54 + 8 + stride * h), 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    put32(2, uint32_t(b.size()));
    put32(10, 54 + 8);
    put32(14, 40), put32(18, uint32_t(w)), put32(22, uint32_t(h));
    b[26] = 1, b[28] = 8;
    // Two palette colours are declared, which must agree with the 8 palette bytes counted in the
    // file size and in the pixel offset.
    put32(46, 2);
    b[54] = uint8_t(colour >> 16), b[55] = uint8_t(colour >> 8), b[56] = uint8_t(colour);
    // A checkerboard of 16-pixel squares: x = 16, y = 0 gives index 1, and x = 16, y = 16 gives
    // index 0 again.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b[size_t(62 + y * stride + x)] = uint8_t((x / 16 + y / 16) & 1);
    return b;
}

void CreditsFrame(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / "vexa_bench_credits";
    fs::create_directories(dir);
    auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // prepare() reads it.
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    write("CreditsBG.bmp", bmp8(800, 600, 0x102030));
    write("Slide1.bmp", bmp8(325, 325, 0xC08040));
    std::ofstream(dir / "credits.ini") << "[Bitmaps]\nQuantity=1\nImage1=Slide1.bmp\n[General]\nFadeLoops=20\nFadeTime=400\n";
    std::string rtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}}\n";
    // Every fifth line is a heading, which makes 12 headings and 48 text lines.
    for (int i = 0; i < 60; ++i) rtf += (i % 5 == 0 ? "\\fs36\\b Heading\\b0\n" : "\\fs24 A line of the credits text\n");
    std::ofstream(dir / "VEXACredits.rtf") << rtf;
    CreditsWnd credits;
    if (!credits.prepare(dir.string())) {
        state.SkipWithError("credits not prepared");
        return;
    }
    uint32_t now = plat::time::tickMs();
    int64_t frames = 0;
    const int64_t t0 = plat::time::highResNs();
    for (auto _ : state) {
        // The credits get a made-up clock that moves 16 ms a frame, so their progress doesn't
        // depend on how fast the loop runs. When frame() returns false they are prepared again and
        // the loop goes on.
        if (!credits.frame(now += 16)) {
            state.PauseTiming();
            credits.prepare(dir.string());
            state.ResumeTiming();
        }
        ++frames;
    }
    const double ms = double(plat::time::highResNs() - t0) * 1e-6 / double(std::max<int64_t>(frames, 1));
    BenchGoals(state).atMost("ms_per_frame", ms, 4.0, "ms");
    fs::remove_all(dir);
}
BENCHMARK(CreditsFrame)->Unit(benchmark::kMillisecond);

// Times the same pair of calls twice, on the manager directly and through the facade, and judges
// only the difference of the two means.
void FacadeMissionList(benchmark::State& state) {
    MissionTree tree;
    std::string list = "MissionID\tName\tMissionFileName\tCampaignPtr\n";
    for (int i = 0; i < 500; ++i)
        list += std::to_string(100 + i) + "\tM" + std::to_string(i) + "\tM1.pms\tSingle Missions\n";
    tree.tables["admin/MissionList"] = list;
    std::string error;
    if (!tree.generate(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The working directory belongs to the whole process, so it is kept here and put back at the
    // end for the benchmarks that follow.
    const std::string oldCwd = plat::sys::workingDir();
    plat::sys::setWorkingDir(tree.run);
    plat::dbg::setSink([](const char*) {});
    auto session = std::make_unique<SimSession>();
    ScenarioManager& sm = theMissionLoader->scenarioManager();
    sm.openDatabases();
    std::vector<MissionListRow> rows(600);
    auto direct = [&] {
        int count = 0;
        sm.getMissionList(nullptr, &count, "Single Missions");
        // On the filling call count goes in as the buffer's capacity, 600 rows for 500 missions.
        count = int(rows.size());
        sm.getMissionList(rows.data(), &count, "Single Missions");
    };
    // One untimed round first keeps any first-call cost out of the direct mean.
    direct();
    const int reps = 20;
    int64_t t0 = plat::time::highResNs();
    for (int i = 0; i < reps; ++i) direct();
    const double directMs = double(plat::time::highResNs() - t0) * 1e-6 / reps;
    int64_t calls = 0;
    t0 = plat::time::highResNs();
    for (auto _ : state) {
        int count = 0;
        getMissionList(nullptr, count, "Single Missions");
        count = int(rows.size());
        getMissionList(rows.data(), count, "Single Missions");
        ++calls;
    }
    const double facadeMs = double(plat::time::highResNs() - t0) * 1e-6 / double(std::max<int64_t>(calls, 1));
    // With a facade mean of 3.0 ms and a direct mean of 1.2 ms this reports 1.8 ms, which meets
    // the goal.
    BenchGoals(state).atMost("ms_over_manager", facadeMs - directMs, 2.0, "ms");
    session.reset();
    plat::dbg::setSink(nullptr);
    plat::sys::setWorkingDir(oldCwd);
    plat::sys::setProgramPathOverride("");
}
BENCHMARK(FacadeMissionList)->Unit(benchmark::kMillisecond);

// The screens ask for their theme on every entry; the playing one must cost nothing.
void MenuMusicPlayingTheme(benchmark::State& state) {
    plat::profile::set(plat::profile::Profile::Test);
    const fs::path dir = fs::temp_directory_path() / "vexa_bench_music";
    fs::create_directories(dir / "Wav");
    {
        // 21 s of 11025 Hz 8-bit mono, past the theme's loop start.
        const uint32_t n = 11025 * 21;
        std::string f = "RIFF";
        auto put = [&](uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) f += char((v >> (8 * i)) & 0xFF);
        };
        // The RIFF size leaves out its own 8-byte chunk header: 36 header bytes plus 231525
        // samples of one byte each.
        put(36 + n, 4);
        f += "WAVEfmt ";
        put(16, 4), put(1, 2), put(1, 2), put(11025, 4), put(11025, 4), put(1, 2), put(8, 2);
        f += "data";
        put(n, 4);
        f.append(n, char(0x60));
        std::ofstream(dir / "Wav" / "Gen.wav", std::ios::binary) << f;
    }
    SoundUnit unit(100);
    unit.init(100, nullptr);
    // The global points at a local object, so it must be cleared before this function returns.
    theSoundUnit = &unit;
    appPaths().dataPath = dir.string();
    const int handle = playMenuMusic(0, 0);
    // The test device mixes only when told: one step makes the stream play.
    if (plat::audio::Device* d = plat::audio::Device::current()) d->advance(100);
    if (handle <= 0 || !unit.isPlaying(handle)) {
        state.SkipWithError("the theme did not start");
    } else {
        int64_t calls = 0;
        const int64_t t0 = plat::time::highResNs();
        for (auto _ : state) {
            // Getting the same handle back is the proof that the theme was left playing; a
            // different one ends the run with an error.
            if (playMenuMusic(0, 0) != handle) {
                state.SkipWithError("the playing theme was started again");
                break;
            }
            ++calls;
        }
        const double us = double(plat::time::highResNs() - t0) * 1e-3 / double(std::max<int64_t>(calls, 1));
        BenchGoals(state).atMost("us_per_call", us, 1.0, "us");
    }
    // This call has to come while theSoundUnit is still set.
    playMenuMusic(6, 0);
    theSoundUnit = nullptr;
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing.
    fs::remove_all(dir, ec);
}
BENCHMARK(MenuMusicPlayingTheme);

}  // namespace

BENCHMARK_MAIN();
