#pragma once
// The movie player: opens a movie into the caller's descriptor, reads chunks ahead into two
// rings, decodes and hands over frames on the playing thread, and paces them by the sound
// thread's clock.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/thread.h"
#include "platform/video/surf.h"
#include "video/MovieAudio.h"
#include "video/MovieBlockDecoder.h"
#include "video/MovieDescriptor.h"
#include "video/MovieFile.h"
#include "video/MovieFrames.h"

namespace plat::audio { class Buffer; class Device; }

namespace video {

struct MovieAudioSlot {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    int32_t stamp = 0;
    int32_t number = 0;
};

struct MovieFrameSlot {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    int32_t stamp = 0;
    int kind = 0;
};

// Result codes of readMovieChunk.
enum MovieChunkResult : int {
    kChunkEnd = -1, kChunkError = -2, kChunkAudioHeader = 0, kChunkFrame = 1, kChunkAudio = 2,
    kChunkDeferred = 3,  // its ring bytes are still queued: the chunk is read again later
    kChunkIgnored = 4,
};

class MoviePlayer {
public:
    static constexpr int kSlots = 24;
    static constexpr uint32_t kFrameRingBytes = 700000;
    static constexpr uint32_t kAudioRingBytes = 300000;
    static constexpr uint32_t kWorkPayloadMax = 32764;

    explicit MoviePlayer(MovieDescriptor& d);
    ~MoviePlayer();

    int readMovieChunk();
    void refillMovieBuffers();
    void preBuffer();
    // Plays to the end and releases the player (it deletes itself).
    static void play(MovieDescriptor& d);

    // Reads the target's size and format, makes the palette of an 8-bit target and the colour
    // tables; false when a movie with pictures has neither memory mode nor a target.
    bool setupMovieVideo();
    void decodeMovieFrame(const MovieFrameSlot& slot);
    // Puts the current frame on the target (nothing in memory mode).
    void showMovieFrame();
    void swapFrameSurfaces();
    void releaseMovieVideo();
    // Empties the next frame slot (what the play loop does after a frame).
    void consumeFrame();
    void copyToSound(uint32_t offset, const uint8_t* data, uint32_t length);

    MovieDescriptor* desc;
    MovieFile ownFile;
    MovieFile* file = nullptr;
    std::vector<uint8_t> frameRing, audioRing, work;
    uint32_t frameWrite = 0, audioWrite = 0;
    MovieAudioFormat format;
    MovieAudioSlot audioSlots[kSlots];
    MovieFrameSlot frameSlots[kSlots];
    // Ring spans of the stored packets and frames, by number mod kSlots (the writer's own copy).
    uint32_t audioSpan[kSlots][2] = {}, frameSpan[kSlots][2] = {};
    std::atomic<int32_t> audioConsumed{0}, audioStored{0}, framesConsumed{0}, framesStored{0}, framesQueued{0},
        audioQueued{0}, timeline{0}, audioTotal{0}, audioClock{0};
    bool endOfFile = false;
    int extraRead = kChunkIgnored;
    int lastRead = 0;
    long firstChunk = 0;

    // Sound.
    std::atomic<bool> soundReady{false};
    uint32_t requestedBufferSize = 32768, soundBufferSize = 32768, writeCursor = 0;
    bool silentTiming = true;
    int soundRate = 22050;  // the rate the sound thread times by, fixed when the buffer is made
    uint32_t silentPosition = 0, silentStartTick = 0;
    uint64_t silentPlayed = 0;
    // A sound buffer whose play cursor stands still this long (a null sink nothing drives) hands
    // the timing to the clock, so the movie still ends.
    static constexpr uint32_t kStalledCursorMs = 500;
    uint32_t lastPlayCursor = 0, cursorMovedTick = 0;
    std::atomic<int32_t> audioRun{0}, audioPasses{0};
    std::thread audioThread;
    bool deviceCreatedHere = false;
    std::unique_ptr<plat::audio::Buffer> streamBuffer;
    int volume = 65535;
    BlockAdpcmState adpcm;
    ImaState ima;

    // Video.
    PaletteDecoder palette;
    MovieBlockDecoder block;
    bool videoReady = false;
    bool loggedBlockKinds = false, loggedOversize = false;
    int targetWidth = 0, targetHeight = 0;
    plat::surf::PaletteEntry ownEntries[256] = {};
    bool shownFrame = false;
    int blockFramesDropped = 0;  // kinds 3 and 4 dropped while the video ran late  // the current frame surface holds a decoded frame
    uint32_t startTick = 0, endTick = 0;

private:
    int parseAudioHeader(uint32_t n);
    int decodeAudioPacket(uint32_t n);
    int storeFrame(uint32_t n, int kind);
    int skipPayload(uint32_t n);
    bool audioSpanFree(uint32_t at, uint32_t len) const;
    bool frameSpanFree(uint32_t at, uint32_t len) const;
    void createMovieSoundBuffer();
    bool ensureFrameSurfaces(int width, int height);
    void playLoop();
    void release();
};

// Opens fileName (or, with kMovieCallerFile, desc.file) and reads ahead; null when the file,
// the player or its rings cannot be had (nothing obtained is kept).
MovieDescriptor* openMovie(const std::string& fileName, void* window, MovieDescriptor* desc);
// 0..65535; applied to the sound buffer now or when it is made.
int setMovieVolume(MovieDescriptor* desc, int volume);
// The worker's priority for the descriptor's value (the platform's thread priority numbers).
plat::thread::Priority moviePriority(int priority);
// Without kMovieWorker plays to the end and answers 1; with it starts the worker and answers 0
// once it runs, -1 when it cannot start or ends first (waiting at most 2 s).
int playMovie(MovieDescriptor* desc);

}  // namespace video
