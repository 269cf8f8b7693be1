// The recorder's tracks over a synthetic hour of 16 aircraft (a state record of each every
// 0.3 s). Goals: a record written within 1 us and with 0 allocations; a 60 Hz frame's drain
// within 50 us; the whole hour read forward within 1 s and back within 2 s (a seek's worst
// case); a 1 s step of reverse play within 0.2 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "AllocationCount.h"
#include "BenchGoal.h"
#include "multiplayer/EntityStateMessages.h"
#include "multiplayer/InverseRecord.h"
#include "multiplayer/RecordTrack.h"
#include "multiplayer/RecorderMarkerMessage.h"
#include "tests/support/FuzzFolder.h"

namespace {
constexpr int kAircraft = 16;
constexpr double kHour = 3600.0;
// Seconds between two states of one aircraft. An hour holds about 3600 / 0.3 = 12000 steps, which
// for 16 aircraft makes some 192000 records.
constexpr double kStep = 0.3;

double nowNs() {
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// One folder for all the benchmarks here, made on first use and kept until the program ends,
// because the hour's file is read by more than one of them.
FuzzFolder& folder() {
    static FuzzFolder f("recorder_bench");
    return f;
}

// The aircraft number fills the low ten bits of the id and must stay below 1024 to leave the 28
// above it intact: aircraft 3 gives 28 * 1024 + 3 = 28675. Each aircraft flies along its own line,
// 50 apart, at 100 a second.
EntityStateMessage stateOf(int aircraft, double t) {
    EntityStateMessage m;
    m.setEntityId(uint32_t(28 << 10 | aircraft));
    m.setState(float(100.0 * t), float(aircraft * 50), 3000.0f, 0.1f, 0.0f, 0.0f, t);
    return m;
}

// Applies nothing: the figures are the tracks' own.
int skip(NetMessage&) { return 1; }

// The file is written on the first call, and later calls return the same path. A benchmark that
// calls this before reading its clock keeps the writing out of its figures.
const std::string& hourFile() {
    static const std::string path = [] {
        const std::string p = folder().file("hour.rec");
        RecordTrack writer;
        writer.startRecording(p);
        writer.writeMessage(RecorderMarkerMessage(0), 0.0);
        // Time is the outer loop, so records go into the track in rising time, with the 16
        // aircraft of one step side by side.
        for (double t = kStep; t < kHour; t += kStep)
            for (int a = 0; a < kAircraft; ++a) writer.writeMessage(stateOf(a, t), t);
        writer.writeMessage(RecorderMarkerMessage(1), kHour);
        // Closing comes before the path is handed out, so that a playback track finds every record
        // in the file.
        writer.file().close();
        return p;
    }();
    return path;
}

void BM_RecordWritten(benchmark::State& state) {
    RecordTrack track;
    track.startRecording(folder().file("write.rec"));
    const EntityStateMessage m = stateOf(3, 12.5);
    long allocs = 0;
    double t = 0;
    const double t0 = nowNs();
    for (auto _ : state) {
        const long before = allocationCount();
        // The same message is written each time, so building it is not measured, while the time
        // rises by 0.01 s a record.
        for (int i = 0; i < 1000; ++i) track.writeMessage(m, t += 0.01);
        allocs += allocationCount() - before;
    }
    const double n = double(state.iterations()) * 1000;
    BenchGoals(state)
        .atMost("ns_per_record", (nowNs() - t0) / n, 1000, "ns")
        .atMost("allocs_per_record", double(allocs) / n, 0, "allocations");
}
BENCHMARK(BM_RecordWritten);

void BM_FrameDrain(benchmark::State& state) {
    // The applier is shared by all tracks. It is set before any record is applied and taken out
    // again at the end, so it does not stay behind for other benchmarks.
    InverseRecordMap::setApplier(&skip);
    RecordTrack track;
    track.startPlayback(hourFile());
    double t = 0;
    long frames = 0, records = 0;
    const double t0 = nowNs();
    for (auto _ : state) {
        t += 1.0 / 60.0;
        // After 3600 * 60 = 216000 frames the hour is used up. The track is then opened anew and
        // the time starts from 0, or later frames would find nothing to read.
        if (t > kHour) {
            state.PauseTiming();
            track.shutDown();
            track.startPlayback(hourFile());
            t = 0;
            state.ResumeTiming();
        }
        // Reads until no record is due by this time. A step of 0.3 s spans 18 frames, so most
        // frames read none and some all 16, an average of about 0.89.
        while (NetMessage* m = track.readDue(t)) {
            track.applyRead(*m);
            ++records;
        }
        ++frames;
    }
    InverseRecordMap::setApplier(nullptr);
    state.counters["records_per_frame"] = double(records) / double(frames);
    BenchGoals(state).atMost("us_per_frame", (nowNs() - t0) / 1000.0 / double(frames), 50, "us");
}
BENCHMARK(BM_FrameDrain);

void BM_HourSeek(benchmark::State& state) {
    InverseRecordMap::setApplier(&skip);
    double forward = 0, back = 0, step = 0;
    long runs = 0;
    for (auto _ : state) {
        RecordTrack track;
        track.startPlayback(hourFile());
        double t0 = nowNs();
        while (NetMessage* m = track.readDue(kHour)) track.applyRead(*m);
        forward += nowNs() - t0;
        track.resume();
        // The forward read has reached the end of the hour, so turning round here makes the track
        // run back over everything. From now on the times asked for must fall: 1800, 1799, then 0.
        track.setDirection(RecordTrack::Backward);
        t0 = nowNs();
        while (NetMessage* m = track.readDue(kHour / 2)) track.applyRead(*m);
        // A 1 s step of reverse play from the middle of the hour.
        const double s0 = nowNs();
        while (NetMessage* m = track.readDue(kHour / 2 - 1.0)) track.applyRead(*m);
        // One second holds about 16 / 0.3 = 53 records. This time is also part of the backward
        // total, whose clock started earlier.
        step += nowNs() - s0;
        while (NetMessage* m = track.readDue(0.0)) track.applyRead(*m);
        back += nowNs() - t0;
        ++runs;
    }
    InverseRecordMap::setApplier(nullptr);
    BenchGoals(state)
        .atMost("s_forward_hour", forward / 1e9 / double(runs), 1.0, "s")
        .atMost("s_back_hour", back / 1e9 / double(runs), 2.0, "s")
        .atMost("ms_reverse_step", step / 1e6 / double(runs), 0.2, "ms");
}
BENCHMARK(BM_HourSeek)->Unit(benchmark::kMillisecond)->Iterations(2);
}  // namespace
