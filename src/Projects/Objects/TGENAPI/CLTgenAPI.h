#pragma once
// The renderer interface: the one object through which the simulation reaches the 3D
// renderer and its terrain. One instance, created by the main window, in theCLTgenAPI.
// Positions are taken in the simulation's order (east, north); heights are up.
#include <string>

#include "kernel/Vec3.h"

class GraphicObject;

// The renderer's [SystemProfile] of its settings file.
struct SystemProfile {
    int deviceHasAGP = 0, deviceFlags = 0, cpuSpeed = 0, katmaiCPU = 0, systemMemoryMB = 0, rasterSpeed = 0,
        generalRank = 0, doNotFlip = 0;
};

class CLTgenAPI {
public:
    // Fixed day bounds, milliseconds after midnight.
    static constexpr int kSunsetMs = 68400000;
    static constexpr int kSunriseMs = 18000000;
    // Size of the terrain while none is streamed, metres each way.
    static constexpr float kDefaultTerrainExtent = 500000.0f;

    CLTgenAPI();
    virtual ~CLTgenAPI();
    CLTgenAPI(const CLTgenAPI&) = delete;
    CLTgenAPI& operator=(const CLTgenAPI&) = delete;

    // Terrain elevation under the ground point; 0 while the objects layer is down.
    virtual float getTerrainHeight(float x, float y);
    // Terrain height and surface normal under the point; false (outputs untouched) while the
    // objects layer is down.
    virtual bool getTerrainInfo(float x, float y, int mode, float& height, float& nx, float& ny, float& nz);
    // Whether the terrain under the point is of the class; false while the objects layer is down.
    virtual bool getTerrainType(float x, float y, int terrainClass);
    // The terrain's size in metres (x and y run from 0 to these); false (outputs untouched)
    // while the objects layer is down, so callers start from 500,000 x 500,000.
    virtual bool getTerrainExtent(float& width, float& height);
    // Writes sunset and sunrise and answers true; while the objects layer is down it logs
    // and answers false without writing.
    virtual bool getSunsetSunrise(int& sunset, int& sunrise);
    // The extents of a model along its three axes; zero while the objects layer is down or
    // for a model without a renderer frame.
    virtual Vec3 getObjectDimensions(const GraphicObject* object);
    // Vertex count of all primitive groups of the object; with a buffer, every vertex as eight
    // floats (x, y, z first). 0 for an unknown object or with the objects layer down.
    virtual int getObjectVertices(const GraphicObject* object, float* buffer);

    // Loads the terrain database of that name (the mission's "TerrainPtr").
    virtual void openTerrain(const std::string& name);
    const std::string& terrainName() const { return _terrainName; }
    // Copies the renderer's system profile; false when none is known.
    virtual bool getSystemProfile(SystemProfile& out);
    // Drops render events, trails and per-mission render state (a mission finished loading).
    virtual void clearEvents();

    bool objectsLayerUp() const { return _objectsLayerUp; }

protected:
    // Logs the guard line and answers whether the objects layer is up.
    bool checkObjectsLayer() const;

    bool _objectsLayerUp = false;
    std::string _terrainName;
};

extern CLTgenAPI* theCLTgenAPI;
