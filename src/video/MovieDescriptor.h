#pragma once
// The caller-owned record of one movie: option bits in, the player's findings out.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace plat::audio { class Device; class Buffer; }
namespace plat::surf { class DirectDraw; class Surface; class Palette; struct PaletteEntry; }

namespace video {

class MoviePlayer;
class MovieFile;

enum MovieFlags : uint32_t {
    kMovieOffsetX = 0x1,
    kMovieOffsetY = 0x2,
    kMovieCentreX = 0x4,
    kMovieCentreY = 0x8,
    kMovieDoubleLines = 0x10,
    kMovieInterlace = 0x20,
    kMovieDoubleWidth = 0x40,
    kMovieDestWidth = 0x80,
    kMovieDestHeight = 0x100,
    kMovieMemory = 0x800,
    kMovieWorker = 0x10000,
    kMoviePriority = 0x30000,
    kMovieCallback = 0x40000,
    kMovieCallerFile = 0x80000,
    kMovieBrightness = 0x100000,
    kMovieSizingBuffer = 0x400000,
    kMovieSound = 0x800000,
    kMovieCallerPalette = 0x4000000,
};

// The state word's values.
enum MovieState : int32_t {
    kMovieOpened = 0, kMovieStarted = 1, kMovieRunning = 2, kMoviePauseRequest = 3,
    kMovieStopRequest = 4, kMovieFinished = 5, kMovieReleased = 6,
};

struct MovieDescriptor {
    uint32_t flags = 0;
    MoviePlayer* player = nullptr;
    void* window = nullptr;
    // Surface mode: the caller's display and target; frames are decoded into the two frame
    // surfaces (16-bit, or 8-bit for a palettised target) and blitted onto the target.
    plat::surf::DirectDraw* directDraw = nullptr;  // null: the target's own
    plat::surf::Surface* targetSurface = nullptr;
    std::shared_ptr<plat::surf::Palette> palette;          // 8-bit targets; the caller's with 0x4000000
    plat::surf::PaletteEntry* paletteEntries = nullptr;    // 256 of them; the caller's with 0x4000000
    std::shared_ptr<plat::surf::Surface> frameSurfaces[2];  // current, previous
    // Memory mode: the current and the previous frame in 16-bit pels (32-bit pairs under 0x40),
    // each frameBufferBytes long; a frame that does not fit is dropped.
    void* frameBuffers[2] = {nullptr, nullptr};
    uint32_t frameBufferBytes = 0;
    // The frame's pel format (the caller's in memory mode). A target deeper than 16 bits gets
    // 5-6-5 frame surfaces, converted by the blit.
    int redBits = 5, greenBits = 6, blueBits = 5, redShift = 11, greenShift = 5, blueShift = 0;
    uint32_t colourMask = 0;
    int bitsPerPel = 16;
    plat::audio::Device* directSound = nullptr;
    plat::audio::Buffer* sizingBuffer = nullptr;
    plat::audio::Buffer* streamBuffer = nullptr;
    int frameHeight = 0, frameWidth = 0;
    int offsetX = 0, offsetY = 0;
    int destWidth = 0, destHeight = 0;
    int brightness = 100;
    bool hasAudio = false;
    bool audioOnly = false;
    int playTime = 0;
    int frameClock = 0;
    int drift = 0;
    std::atomic<int32_t> state{0};
    MovieFile* file = nullptr;  // the caller's with kMovieCallerFile
    int priority = 0;  // the worker's with both bits of 0x30000: -2 lowest ... 2 highest, 15 time-critical
    std::function<int()> frameCallback;
};

}  // namespace video
