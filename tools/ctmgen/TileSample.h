#pragma once
// The sample tile terrain: the nine emulated GBlock files (.wtm) around one GBlock and its
// navaid table, from a short text description. Ground is ocean west of a coast column and
// land east of it, crossed by a road grid and a railway, with villages (an urban core) and
// woods as patches; columns and rows count LBlocks from the centre GBlock's south-west corner.
#include <cstdint>
#include <string>
#include <vector>

struct TileDescription {
    struct Spot {
        int col = 0, row = 0, radius = 0;
    };
    struct Navaid {
        int32_t x = 0, z = 0;
        int16_t height = 0;
        uint8_t kind = 0;
        uint32_t frequency = 0;
        std::string name;
    };
    std::string prefix;  // files "<prefix>_%02d_%02d.wtm"
    std::string navaidsFile;
    int gx = 36, gz = 18;
    int coast = 40;       // LBlock column: ocean west of it
    int landHeight = 20;  // metres
    int roadEvery = 8;    // LBlocks between roads, each way
    int railRow = 70;
    std::vector<Spot> villages, woods;
    std::vector<Navaid> navaids;
    // The fallback height map of streamed tile databases: blocks of an LBlock a side from
    // LBlock (112, 16) of GBlock (12, 25), a ridge rising from base to top metres eastward.
    std::string fallbackFile;
    int fallbackW = 0, fallbackH = 0;
    int fallbackBase = 0, fallbackTop = 0;
};

bool loadTileDescription(const std::string& path, TileDescription& t, std::string& error);
// The bytes of the GBlock (gx + dx, gz + dz)'s .wtm file.
std::string buildWtm(const TileDescription& t, int dx, int dz);
// A count, then 37-byte records.
std::string buildNavaids(const TileDescription& t);
// The DEMFallback file: its byte count, W and H, then (W + 1) x (H + 1) int16 heights from the north.
std::string buildTileFallback(const TileDescription& t);
