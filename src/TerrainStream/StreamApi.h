#pragma once
// The streaming library's flat API. Each call runs one operation of the global stream object;
// a failure returns 1 and keeps the failure's text as the last error (a success leaves it).
#include <string>

#include "TerrainStream/BlockRequest.h"
#include "TerrainStream/PivotRecord.h"
#include "TerrainStream/TileGridOrigin.h"

int streamInit(void* directDraw, const void* textureFormat, int imageOption, int reservedArg, int textureMemory,
               bool mipmap, bool streamDEM, bool reduceCache, bool remote, const char* serverAddress);
int streamShutdown();
int streamGetNextCTMName(std::string& name);
int streamOpenCTM(const char* name);
int streamReleaseTextures();
int streamSetTextureMemory(int bytes);
int streamEnableFallback(int channelID, bool enable);
int streamCreatePivot(int& pivotID, int priority);
int streamReleasePivot(int pivotID);
int streamBeginFrame();
int streamEndFrame();
int streamUpdatePivots(const PivotRecord* pivots, int count);
int streamGetBlocksData(int channelID, int count, BlockRequest* requests, bool readNow);
int streamGetChannelMaxQuality(int channelID, float x, float z, int& quality);
int streamGetChannelBaseResolution(int channelID, float& metres);
int streamSetIniPath(const char* directory);
int streamGetPendingLoad(int& load);
int streamGetChannelDimensions(int channelID, int& width, int& height);
int streamGetChannelLowestQuality(int channelID, int& quality);
int streamGetChannelHighestQuality(int channelID, int& quality);
bool streamIsChannelOpen(int channelID);
const char* streamGetLastError();
