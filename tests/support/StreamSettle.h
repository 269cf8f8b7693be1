#pragma once
// Frames until the terrain streaming library has read every block the view asked for: three
// frames in a row with nothing pending. Bounded by time, not frames: on a loaded machine a frame
// and a block read each take many times their usual time. The reading thread gets a moment
// between frames while blocks are still pending.
template <class Frame>
void framesUntilStreamed(Frame&& frame, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (int quiet = 0; quiet < 3 && std::chrono::steady_clock::now() < deadline;) {
        frame();
        int load = 0;
        streamGetPendingLoad(load);
        quiet = load == 0 ? quiet + 1 : 0;
        if (load) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
