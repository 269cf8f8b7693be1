// The sound unit's costs: mixing a full channel pool, a spoken phrase without gaps, and the
// entity sounds' per-frame update. Every figure stands beside its goal.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCount.h"
#include "BenchGoal.h"
#include "SoundUnit/AircraftEngineSound.h"
#include "SoundUnit/SoundUnit.h"
#include "SoundUnit/SpeechManager.h"
#include "platform/audio.h"
#include "platform/ini.h"
#include "platform/video/profile.h"

namespace {
namespace fs = std::filesystem;

// Appends the low bytes of v, least significant first whatever the host's byte order, as a RIFF
// file wants them: 22050 (0x5622) in four bytes becomes 22 56 00 00.
void put(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += char((v >> (8 * i)) & 0xFF);
}
// A mono PCM wave whose samples are never zero (so a gap in the mix shows).
void writeWave(const std::string& path, uint32_t rate, int bits, double seconds) {
    // The frame count is cut to a whole number: 0.15 s at 11025 Hz gives 1653 frames, not 1653.75.
    const uint32_t n = uint32_t(seconds * rate), bytes = n * uint32_t(bits / 8);
    std::string f = "RIFF";
    // The RIFF size counts what follows it: 4 bytes of WAVE, 24 of the format chunk, 8 of the data
    // header, then the samples.
    put(f, 36 + bytes, 4);
    f += "WAVEfmt ";
    put(f, 16, 4), put(f, 1, 2), put(f, 1, 2), put(f, rate, 4), put(f, rate * uint32_t(bits / 8), 4);
    put(f, uint32_t(bits / 8), 2), put(f, uint32_t(bits), 2);
    f += "data";
    put(f, bytes, 4);
    for (uint32_t i = 0; i < n; ++i) {
        if (bits == 16) put(f, uint32_t(int16_t(i % 2 ? 3000 : -2000)) & 0xFFFF, 2);
        else f += char(i % 2 ? 0xC0 : 0x40);
    }
    FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(f.data(), 1, f.size(), out);
    std::fclose(out);
}

// Members are set up in the order the benchmarks rely on: the folder exists before they write
// waves into it, and the unit is initialised before they load or play anything.
struct Rig {
    fs::path dir;
    std::unique_ptr<SoundUnit> su;
    Rig() {
        plat::profile::set(plat::profile::Profile::Test);
        std::remove("Sounds.ibx");
        plat::ini::clearCache();
        // The process number keeps two runs at once apart. Rigs of one process share the name, so
        // they must not overlap: each destructor empties the folder for the next.
        dir = fs::temp_directory_path() / ("vexa_sound_bench_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        su = std::make_unique<SoundUnit>(100);
        su->init(100, nullptr);
    }
    ~Rig() {
        // The unit goes first, so that it is gone before the files it was given are deleted.
        su.reset();
        std::error_code ec;
        // The overload with an error code reports a failed removal without throwing out of the
        // destructor.
        fs::remove_all(dir, ec);
    }
    std::string path(const std::string& n) const { return (dir / n).string(); }
};

void BM_Mix100Channels(benchmark::State& state) {
    Rig rig;
    writeWave(rig.path("loop.wav"), 22050, 16, 1.0);
    writeWave(rig.path("loop3d.wav"), 22050, 16, 1.0);
    const int flat = rig.su->loadMedia(rig.path("loop.wav"), false, 1);
    const int spatial = rig.su->loadMedia(rig.path("loop3d.wav"), true, 1);
    int playing = 0;
    for (int i = 0; i < 100; ++i) {
        PlaybackParams p;
        p.once = 0;
        // The first 50 channels are spatial and the other 50 flat, so one mix covers both kinds.
        p.threeD = i < 50 ? 1 : 0;
        p.position[0] = float(i * 10), p.position[1] = 50.0f;
        p.velocity[0] = 30.0f;
        p.minDistance = 50.0f, p.maxDistance = 5000.0f;
        playing += rig.su->play(i < 50 ? spatial : flat, &p, nullptr) != 0;
    }
    plat::audio::Device* d = plat::audio::Device::current();
    // Two samples a frame for 221 frames, 220.5 rounded up. It is allocated before the count below
    // is read, so it does not show as a mix's allocation.
    std::vector<int16_t> out(2 * 221);
    const long allocsBefore = allocationCount();
    const auto t0 = std::chrono::steady_clock::now();
    int64_t n = 0;
    for (auto _ : state) {
        d->mix(out.data(), 221);  // 10 ms at 22050 Hz
        benchmark::DoNotOptimize(out.data());
        ++n;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / double(n);
    const double allocs = double(allocationCount() - allocsBefore) / double(n);
    BenchGoals(state)
        .atMost("ms_per_10ms_audio", ms, 0.5, "ms")
        .atMost("allocations_per_mix", allocs, 0.0, "")
        .atLeast("channels_playing", playing, 100, "");
}
BENCHMARK(BM_Mix100Channels);

void BM_PhraseOfTwentyWordsIsGapless(benchmark::State& state) {
    Rig rig;
    fs::create_directories(rig.dir / "snd");
    std::vector<std::string> words;
    for (int i = 0; i < 20; ++i) {
        words.push_back("w" + std::to_string(i));
        // Lengths run from 0.15 to 0.21 s in a cycle of seven, so the words do not all end on the
        // same multiple; the twenty last about 3.57 s together.
        writeWave(rig.path("snd/" + words.back() + ".wav"), 11025, 8, 0.15 + 0.01 * (i % 7));
    }
    std::FILE* props = std::fopen(rig.path("snd/SoundProp.trx").c_str(), "wb");
    std::fclose(props);
    SpeechManager sm(rig.su.get());
    sm.load(rig.path("snd") + "/");
    sm.startMission();
    plat::audio::Device* d = plat::audio::Device::current();
    double gaps = 0;
    for (auto _ : state) {
        // Each pass measures its own recording only; without this the silence between two phrases
        // would count as a gap.
        d->clearRecording();
        sm.playPhrase(words, "", 0);
        d->advance(6000);
        const std::vector<int16_t> mix = d->recorded();
        size_t first = mix.size(), last = 0, silent = 0;
        for (size_t f = 0; 2 * f + 1 < mix.size(); ++f)
            if (mix[2 * f] != 0 || mix[2 * f + 1] != 0) first = std::min(first, f), last = f;
        // Only frames between the first and last sounding ones count, and both channels must be
        // zero. Left samples 0, 0, 5, 0, 7, 0 with a silent right channel give first 2, last 4 and
        // one silent frame.
        for (size_t f = first; f < last; ++f) silent += mix[2 * f] == 0 && mix[2 * f + 1] == 0;
        gaps = double(silent);
        sm.stopSlot(0);
    }
    BenchGoals(state).atMost("silent_frames_between_words", gaps, 0.0, "frames");
}
BENCHMARK(BM_PhraseOfTwentyWordsIsGapless)->Iterations(3);

// 500 flown aircraft; their sound updates of one frame.
struct StillReader : EntitySoundReader {
    int motionType(const CEntity*) const override { return 30; }
    bool hasCockpit(const CEntity*) const override { return true; }
    bool isPlayer(const CEntity*) const override { return false; }
    void engineState(const CEntity*, int& s, float& r) const override { s = 0, r = 0.8f; }
    void kinematics(const CEntity* e, double, float p[3], float v[3]) const override {
        // The address serves only as a number to spread the emitters: 0x1000 gives 4096, and the
        // 58th, 5008, wraps to 8.
        p[0] = float(reinterpret_cast<uintptr_t>(e) % 5000), p[1] = 100.0f, p[2] = 1000.0f;
        v[0] = 200.0f, v[1] = v[2] = 0.0f;
    }
    int soundGroup(const CEntity*) const override { return 28; }
    void cameraBehind(float p[3]) const override { p[0] = p[1] = p[2] = 0.0f; }
    double simTime() const override { return 0.0; }
};

void BM_FiveHundredEmittersUpdate(benchmark::State& state) {
    Rig rig;
    fs::create_directories(rig.dir / "snd");
    writeWave(rig.path("snd/high.wav"), 22050, 16, 1.0);
    std::FILE* props = std::fopen(rig.path("snd/SoundProp.trx").c_str(), "wb");
    const char* line = "SFX_HIGH_ENGINE NONE SFX E Y C Y 0 0 1 1 50 5000 high\n";
    std::fwrite(line, 1, std::strlen(line), props);
    std::fclose(props);
    SpeechManager sm(rig.su.get());
    sm.load(rig.path("snd") + "/");
    // The global points at a local, so it has to be cleared before this function returns, as does
    // the reader set below.
    theSpeechManager = &sm;
    StillReader reader;
    setEntitySoundReader(&reader);
    std::vector<std::unique_ptr<AircraftEngineSound>> emitters;
    for (int i = 0; i < 500; ++i) {
        // These addresses are made up, 16 apart, with no object behind them. The reader above
        // never dereferences them, and a changed reader must not either.
        emitters.push_back(std::make_unique<AircraftEngineSound>(reinterpret_cast<CEntity*>(uintptr_t(0x1000 + 16 * i))));
        emitters.back()->play(0);
    }
    const auto t0 = std::chrono::steady_clock::now();
    int64_t n = 0;
    for (auto _ : state) {
        for (auto& e : emitters) e->update(0.0);
        ++n;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / double(n);
    BenchGoals(state).atMost("ms_per_frame_500_emitters", ms, 0.2, "ms");
    // The emitters are destroyed while the reader and the manager are still set; only then are the
    // two globals cleared.
    emitters.clear();
    setEntitySoundReader(nullptr);
    theSpeechManager = nullptr;
}
BENCHMARK(BM_FiveHundredEmittersUpdate);

}  // namespace
BENCHMARK_MAIN();
