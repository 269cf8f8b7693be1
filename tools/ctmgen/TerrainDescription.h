#pragma once
// A sample terrain as data/terrain/*.terrain describes it: one height function (base height,
// smooth hills, flat pads) and the bands of the CTM file made from it.
#include <cstdint>
#include <string>
#include <vector>

#include "CtmWriter.h"

struct TerrainHill {
    double x, z, radius, height;
};
struct TerrainPad {
    double x, z, radius, height;
};

// A straight strip painted on the ground images: a road, a runway or a taxiway.
struct TerrainStrip {
    enum Kind { Road, Track, Runway, Taxiway } kind = Road;
    double x0, z0, x1, z1, width;
};
// An axis-aligned paved area (aprons), from (x0, z0) to (x1, z1).
struct TerrainApron {
    double x0, z0, x1, z1;
};
// A round area of farmland on the flat ground: a patchwork of parcels and irrigated circles.
struct TerrainArea {
    double x, z, radius;
};

// Rough ground on top of the hills: value noise of a few octaves, stronger on high ground.
struct TerrainNoise {
    double amplitude = 0.0, wavelength = 1.0;
    int octaves = 0;
};

struct TerrainElevationLayer {
    std::string id;
    int32_t quality = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // base samples
    int32_t blockDim = 8;                              // samples per stored block side
    int32_t subBlocks = 4;                             // sub-blocks per block side
};

struct TerrainBandDesc {
    int32_t index = 1;
    std::string kind;  // "elevation" or "image"
    float resolution = 1024.0f;
    int32_t compression = 0;
    std::vector<TerrainElevationLayer> layers;
};

struct TerrainDescription {
    std::string name;
    std::string file;  // as CTM_DB.ini lists it
    std::string version = "02.00";
    double baseHeight = 0.0;
    double maxHeight = 0.0;  // heights stay within 0..maxHeight (0: no ceiling)
    double padBlend = 3000.0;
    std::vector<TerrainHill> hills;
    std::vector<TerrainPad> pads;
    // Lakes are flat like pads and drawn as water.
    std::vector<TerrainPad> lakes;
    std::vector<TerrainStrip> strips;
    std::vector<TerrainApron> aprons;
    std::vector<TerrainArea> fields;
    TerrainNoise noise;
    std::vector<TerrainBandDesc> bands;
    // The DEM fallback height map: block corners of fallbackW x fallbackH blocks of
    // fallbackBlock metres (no file when the path is empty).
    std::string fallbackFile;
    int32_t fallbackW = 0, fallbackH = 0;
    double fallbackBlock = 0.0;
    int jpegQuality = 75;

    // Metres above sea level at (x east, z north), in metres from the south-west corner.
    double height(double x, double z) const;
};

bool parseTerrainDescription(const std::string& text, TerrainDescription& out, std::string& error);
bool loadTerrainDescription(const std::string& path, TerrainDescription& out, std::string& error);

// One elevation sub-block: kind byte 0, then 9 x 9 int16 heights row-major from the north-west
// corner, spaced side / 8 metres.
std::string elevationSubBlock(const TerrainDescription& t, double west, double south, double side);
// One elevation block: 16-bit offsets of its n x n sub-blocks (relative to the end of the
// offset table), then the sub-blocks, k = row * n + column with rows from the south.
std::string elevationBlock(const TerrainDescription& t, double west, double south, double blockSide, int n);

// One image block: dim x dim RGB pixels, row 0 the northern edge, each pixel side metres wide,
// coloured by height and lit by the slope.
std::string imageBlockPixels(const TerrainDescription& t, double west, double south, double pixel, int dim);
// The ground colour (R, G, B) at a point, for the pixels of every image level.
void groundColour(const TerrainDescription& t, double x, double z, double pixel, uint8_t rgb[3]);

// The DEM fallback file: byteCount, W, H, then (W + 1)(H + 1) int16 heights, north row first.
std::string fallbackHeightMap(const TerrainDescription& t);

// The CTM file the description makes.
bool buildTerrainCtm(const TerrainDescription& t, CtmFile& out, std::string& error);
