/*
 * Builds and tears down the reader and CTM pair behind one program-wide object, and forwards the
 * streaming calls to the CTM. init() has to come first: live() raises while there is no CTM, and
 * shutdown() returns the object to that state, after which init() may run again. The ini path and
 * settings directory live outside the object as file-level strings, so they can be set before
 * init() and outlast shutdown().
 */
#include "TerrainStream/Stream.h"

#include <new>

#include "TerrainStream/CTM.h"
#include "TerrainStream/Reader.h"
#include "TerrainStream/StreamException.h"

namespace {
constexpr const char* kStreamSource = "TerrainStream/Stream";

std::string g_settingsDirectory;
std::string g_streamIniPath = ".\\stream.ini";
}  // namespace

const std::string& streamSettingsDirectory() { return g_settingsDirectory; }
const std::string& streamIniPath() { return g_streamIniPath; }

// Built on the first call and destroyed at program end, when the destructor runs shutdown().
Stream& theStream() {
    static Stream stream;
    return stream;
}

// Members are destroyed in reverse order of declaration, which would free reader_ before ctm_;
// shutdown() releases them the other way round first.
Stream::~Stream() { shutdown(); }

void Stream::init(void* directDraw, const void* textureFormat, int imageOption, int, int textureMemory, bool mipmap,
                  bool streamDEM, bool reduceCache, bool remote, const std::string& serverAddress) {
    // A second init without a shutdown between is ignored, even with different arguments.
    if (initialised_) return;
    std::unique_ptr<Reader> reader;
    if (remote) {
        streamDEM = false;  // elevations are not streamed from a block server
    } else {
        reader.reset(new (std::nothrow) Reader);
        if (!reader) STREAM_RAISE("failed to allocate memory");
    }
    // In remote mode reader is null here. Both objects stay in locals until they exist, so a raise
    // frees them and leaves the stream uninitialised.
    std::unique_ptr<CTM> ctm(new (std::nothrow) CTM(directDraw, textureFormat, imageOption, textureMemory, mipmap,
                                                    reader.get(), serverAddress, streamDEM, reduceCache));
    if (!ctm) STREAM_RAISE("failed to allocate memory");
    reader_ = std::move(reader);
    ctm_ = std::move(ctm);
    initialised_ = true;
}

void Stream::shutdown() {
    if (!initialised_) return;
    ctm_.reset();  // stops the retriever's threads, which read through the reader
    reader_.reset();
    initialised_ = false;
}

// Calls before streamInit fail instead of reaching a missing object.
CTM& Stream::live() {
    if (!ctm_) STREAM_RAISE("stream not initialized");
    return *ctm_;
}

void Stream::getNextCTMName(std::string& name) { live().getNextCTMName(name); }
void Stream::openCTM(const std::string& name) { live().openCTM(name); }
void Stream::releaseTextures() { live().releaseTextures(); }
void Stream::setTextureMemory(int bytes) { live().setTextureMemory(bytes); }
void Stream::enableFallback(int channel, bool enable) { live().enableFallback(channel, enable); }
int Stream::createPivot(int priority) { return live().createPivot(priority); }
void Stream::releasePivot(int pivotId) { live().releasePivot(pivotId); }
void Stream::endFrame() { live().endFrame(); }

void Stream::updatePivots(const PivotRecord* pivots, int count) {
    // The arguments are checked before live(), so a null list raises even with a count of 0.
    if (count < 0) STREAM_RAISE("updatePivots failed - number of pivots < 0");
    if (!pivots) STREAM_RAISE("updatePivots failed - pivot list is NULL");
    live().updatePivots(pivots, count);
}

void Stream::getBlocksData(int channel, int count, BlockRequest* requests, bool readNow) {
    if (count < 0) STREAM_RAISE("getBlocksData failed - number of blocks < 0");
    if (!requests) STREAM_RAISE("getBlocksData failed - block requests list is NULL");
    live().getBlocksData(channel, count, requests, readNow);
}

int Stream::getChannelMaxQuality(int channel, float x, float z) { return live().getChannelMaxQuality(channel, x, z); }
float Stream::getChannelBaseResolution(int channel) { return live().getChannelBaseResolution(channel); }
void Stream::getChannelDimensions(int channel, int& width, int& height) {
    live().getChannelDimensions(channel, width, height);
}
int Stream::getChannelLowestQuality(int channel) { return live().getChannelLowestQuality(channel); }
int Stream::getChannelHighestQuality(int channel) { return live().getChannelHighestQuality(channel); }
// Before init this answers false instead of raising, unlike the queries that go through live().
bool Stream::isChannelOpen(int channel) { return ctm_ && ctm_->isChannelOpen(channel); }
int Stream::getPendingLoad() { return live().getPendingLoad(); }

void Stream::setIniPath(const std::string& directory) {
    g_settingsDirectory = directory;
    // The directory is joined as given, so it has to bring its own trailing separator: "data\"
    // gives "data\.\stream.ini".
    g_streamIniPath = directory + ".\\stream.ini";
}
