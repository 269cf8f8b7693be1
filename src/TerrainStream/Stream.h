#pragma once
// The top of the streaming library: one global object behind the flat stream* API. It owns
// the database reader and the CTM stream object, checks the argument lists and answers the
// channel queries.
#include <memory>
#include <string>

#include "TerrainStream/BlockRequest.h"
#include "TerrainStream/PivotRecord.h"

class CTM;
class Reader;

class Stream {
public:
    Stream() = default;
    ~Stream();  // shuts down at program end
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    void init(void* directDraw, const void* textureFormat, int imageOption, int reservedArg, int textureMemory,
              bool mipmap, bool streamDEM, bool reduceCache, bool remote, const std::string& serverAddress);
    void shutdown();
    void getNextCTMName(std::string& name);
    void openCTM(const std::string& name);
    void releaseTextures();
    void setTextureMemory(int bytes);
    void enableFallback(int channel, bool enable);
    int createPivot(int priority);
    void releasePivot(int pivotId);
    void beginFrame() {}
    void endFrame();
    void updatePivots(const PivotRecord* pivots, int count);
    void getBlocksData(int channel, int count, BlockRequest* requests, bool readNow);
    int getChannelMaxQuality(int channel, float x, float z);
    float getChannelBaseResolution(int channel);
    void getChannelDimensions(int channel, int& width, int& height);
    int getChannelLowestQuality(int channel);
    int getChannelHighestQuality(int channel);
    bool isChannelOpen(int channel);
    int getPendingLoad();
    void setIniPath(const std::string& directory);

    bool initialised() const { return initialised_; }
    CTM* ctm() { return ctm_.get(); }
    Reader* reader() { return reader_.get(); }

private:
    CTM& live();

    bool initialised_ = false;
    std::unique_ptr<CTM> ctm_;
    std::unique_ptr<Reader> reader_;
};

Stream& theStream();

// Where CTM_DB.ini lies (empty: the working folder) and the stream.ini path (".\stream.ini"
// until the terrain sets a directory). Held whole: no length limit.
const std::string& streamSettingsDirectory();
const std::string& streamIniPath();
