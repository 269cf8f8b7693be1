#pragma once
// The terrain interface the objects layer drives the ground through. Every operation has a
// do-nothing body here; a concrete terrain overrides what it supports, and callers read the
// base answers as empty ones. Positions are renderer coordinates: x east, z north, y up.
#include <cstdint>

class CLTerrain {
public:
    CLTerrain();
    virtual ~CLTerrain();
    CLTerrain(const CLTerrain&) = delete;
    CLTerrain& operator=(const CLTerrain&) = delete;

    virtual bool initTerrain() { return false; }
    virtual bool InitStreamEngine() { return false; }
    virtual bool openCTM(int) { return false; }
    virtual int setCTM(const char*) { return -1; }
    virtual bool releaseDeviceObjects() { return false; }
    virtual bool restoreDeviceObjects() { return false; }
    virtual void applyDetailSettings() {}
    virtual void applyTerrainColor() {}
    virtual int createPivot() { return -1; }
    virtual bool releasePivot(int) { return false; }
    virtual bool beginFrame() { return false; }
    virtual bool endFrame() { return false; }
    virtual bool updatePivot(int) { return false; }
    virtual bool getPendingLoad(float*) { return false; }
    virtual void render() {}
    virtual bool getExtent(float*, float*) { return false; }
    virtual int getCTMIndex() { return -1; }
    virtual float getLowestHeight() { return 0.0f; }
    // The normal outputs may be null.
    virtual bool getHeight(float, float, float*, float*, float*, float*) { return false; }
    // True: the segment is clear; false: it hits the ground at the outputs.
    virtual bool intersectSegment(float, float, float, float, float, float, float*, float*, float*) { return false; }
    // Twice the number of points written; x and y of each go into every second vertex.
    virtual int getHorizonProfile(void*) { return 0; }
    virtual void createMapPivot() {}
    virtual void updateMapParameters(float, float, const int[4], const int[2], float, float) {}
    virtual bool renderMap(unsigned, int) { return false; }
    virtual bool mapToWorld(int, int, float*, float*) { return false; }
    virtual bool worldToMap(float, float, short*, short*) { return false; }
};
