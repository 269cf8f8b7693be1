/*
 * Turns the global stream object's exceptions into result codes. An operation runs as a lambda
 * inside guarded(), which returns 0, or 1 after storing and logging the failure text. Calls with
 * output parameters collect the answer in locals first and copy it out afterwards, so a failed
 * call normally leaves the caller's variables alone; the maximum quality query is the exception.
 */
#include "TerrainStream/StreamApi.h"

#include "TerrainStream/Stream.h"
#include "TerrainStream/StreamException.h"
#include "platform/log.h"

// A const object has internal linkage by default; the extern declaration in the included header is
// what makes this one visible to other files.
const TileGridOrigin theTileGridOrigin;

namespace {
// Replaced by the next failure and not cleared by a success, so it means something only after a
// call has returned 1.
std::string g_lastError;

// Runs one operation; its StreamException becomes the result 1, the last error and a warning in
// the log (the caller goes on without what the operation would have given).
template <typename F>
int guarded(F&& op) {
    // Only StreamException is turned into a result; other exception types pass through to the
    // caller.
    try {
        op();
        return 0;
    } catch (const StreamException& e) {
        g_lastError = e.text();
        plat::log::warning("terrain stream: %s", e.what());
        return 1;
    }
}
}  // namespace

int streamInit(void* directDraw, const void* textureFormat, int imageOption, int reservedArg, int textureMemory,
               bool mipmap, bool streamDEM, bool reduceCache, bool remote, const char* serverAddress) {
    return guarded([&] {
        // A std::string must not be built from a null pointer, so a null address is passed as an
        // empty string.
        theStream().init(directDraw, textureFormat, imageOption, reservedArg, textureMemory, mipmap, streamDEM,
                         reduceCache, remote, serverAddress ? serverAddress : "");
    });
}

int streamShutdown() { return guarded([] { theStream().shutdown(); }); }

int streamGetNextCTMName(std::string& name) {
    std::string next;
    const int rc = guarded([&] { theStream().getNextCTMName(next); });
    if (rc == 0) name = next;
    return rc;
}

int streamOpenCTM(const char* name) { return guarded([&] { theStream().openCTM(name ? name : ""); }); }
int streamReleaseTextures() { return guarded([] { theStream().releaseTextures(); }); }
int streamSetTextureMemory(int bytes) { return guarded([&] { theStream().setTextureMemory(bytes); }); }
int streamEnableFallback(int channelID, bool enable) {
    return guarded([&] { theStream().enableFallback(channelID, enable); });
}

int streamCreatePivot(int& pivotID, int priority) {
    int id = 0;
    const int rc = guarded([&] { id = theStream().createPivot(priority); });
    if (rc == 0) pivotID = id;
    return rc;
}

int streamReleasePivot(int pivotID) { return guarded([&] { theStream().releasePivot(pivotID); }); }
// Succeeds even before streamInit, since it does not touch the stream object.
int streamBeginFrame() { return 0; }
int streamEndFrame() { return guarded([] { theStream().endFrame(); }); }
int streamUpdatePivots(const PivotRecord* pivots, int count) {
    return guarded([&] { theStream().updatePivots(pivots, count); });
}
int streamGetBlocksData(int channelID, int count, BlockRequest* requests, bool readNow) {
    return guarded([&] { theStream().getBlocksData(channelID, count, requests, readNow); });
}

int streamGetChannelMaxQuality(int channelID, float x, float z, int& quality) {
    int q = 0;
    const int rc = guarded([&] { q = theStream().getChannelMaxQuality(channelID, x, z); });
    // Written on failure too: the caller then gets quality 3 rather than an unchanged variable.
    quality = rc == 0 ? q : 3;
    return rc;
}

int streamGetChannelBaseResolution(int channelID, float& metres) {
    float m = 0.0f;
    const int rc = guarded([&] { m = theStream().getChannelBaseResolution(channelID); });
    if (rc == 0) metres = m;
    return rc;
}

int streamSetIniPath(const char* directory) {
    // Needs no guarded() and no earlier streamInit, because it only sets the two path strings.
    theStream().setIniPath(directory ? directory : "");
    return 0;
}

int streamGetPendingLoad(int& load) {
    int l = 0;
    const int rc = guarded([&] { l = theStream().getPendingLoad(); });
    if (rc == 0) load = l;
    return rc;
}

int streamGetChannelDimensions(int channelID, int& width, int& height) {
    int w = 0, h = 0;
    const int rc = guarded([&] { theStream().getChannelDimensions(channelID, w, h); });
    if (rc == 0) {
        width = w;
        height = h;
    }
    return rc;
}

int streamGetChannelLowestQuality(int channelID, int& quality) {
    int q = 0;
    const int rc = guarded([&] { q = theStream().getChannelLowestQuality(channelID); });
    if (rc == 0) quality = q;
    return rc;
}

int streamGetChannelHighestQuality(int channelID, int& quality) {
    int q = 0;
    const int rc = guarded([&] { q = theStream().getChannelHighestQuality(channelID); });
    if (rc == 0) quality = q;
    return rc;
}

// Returns the answer itself, not a result code; before streamInit it is false.
bool streamIsChannelOpen(int channelID) { return theStream().isChannelOpen(channelID); }

// The pointer refers to g_lastError's own buffer, so copy the text if it has to survive a later
// failure.
const char* streamGetLastError() { return g_lastError.c_str(); }
