#pragma once
// Frames until the terrain streaming library has read every block the view asked for: three
// frames in a row with nothing pending, at most `maxFrames` frames. The reading thread gets a
// moment between frames while blocks are still pending.
#include <chrono>
#include <thread>

#include "TerrainStream/StreamApi.h"

template <class Frame>
void framesUntilStreamed(Frame&& frame, int maxFrames = 400) {
    for (int i = 0, quiet = 0; i < maxFrames && quiet < 3; ++i) {
        frame();
        int load = 0;
        streamGetPendingLoad(load);
        quiet = load == 0 ? quiet + 1 : 0;
        if (load) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
