// Reads a movie chunk by chunk from memory. fuzz_wve_chunks checks the reader and the sound
// decoders; fuzz_wve_frames also decodes every frame into memory-mode buffers.
#include <cstdint>
#include <vector>

#include "video/MoviePlayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace video;
    MovieDescriptor d;
    d.flags = kMovieMemory;
    std::vector<uint8_t> a(256 * 1024), b(256 * 1024);
    d.frameBuffers[0] = a.data();
    d.frameBuffers[1] = b.data();
    d.frameBufferBytes = uint32_t(a.size());
    MovieFile f;
    f.openMemory(data, size);
    MoviePlayer p(d);
    p.frameRing.assign(MoviePlayer::kFrameRingBytes, 0);
    p.audioRing.assign(MoviePlayer::kAudioRingBytes, 0);
    p.work.assign(32768, 0);
    p.file = &f;
    d.hasAudio = size >= 4 && data[0] == 'S';
    p.setupMovieVideo();
    for (int i = 0; i < 4096; ++i) {
        int r = p.readMovieChunk();
        if (r == kChunkEnd) break;
        while (p.framesQueued.load() > 0) {
#ifdef WVE_FUZZ_FRAMES
            p.decodeMovieFrame(p.frameSlots[p.framesConsumed.load() % MoviePlayer::kSlots]);
#endif
            p.consumeFrame();
        }
        // Stands in for the sound thread.
        while (p.audioQueued.load() > 0) {
            p.audioSlots[p.audioConsumed.load() % MoviePlayer::kSlots].data = nullptr;
            p.audioConsumed.fetch_add(1);
            p.audioQueued.fetch_sub(1);
        }
    }
    return 0;
}
