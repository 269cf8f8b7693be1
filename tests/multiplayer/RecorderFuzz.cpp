// Fuzz target: bytes as a ".rec" file, opened by the recorder against a running mission, played
// forward for 300 s and back to 0 in 1 s drains, then stopped. Nothing may crash, the reads stay
// inside the file, and the time each input takes stays bounded.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "SimUnit/SimGameEventHandler.h"
#include "multiplayer/MissionRecorder.h"
#include "tests/support/FuzzFolder.h"
#include "tests/support/RunningMission.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFolder folder("fuzz_rec_open");
    SimGameEventHandler& handler = runningMission();
    MissionRecorder* recorder = handler.missionRecorder();
    if (!recorder) std::abort();
    const std::string path = folder.file("input.rec");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::string mission;
    if (recorder->openRecording(path, mission)) {
        recorder->onMissionStart();
        recorder->play();
        for (int t = 0; t <= 300; ++t) recorder->drainPlayback(double(t));
        recorder->playReverse();
        for (int t = 300; t >= 0; --t) recorder->drainPlayback(double(t));
        RecordingEvent events[4];
        int count = 4;
        recorder->getEvents(events, count);
    }
    recorder->stop();
    return 0;
}
