#pragma once
// The DEM fallback height map: a whole-terrain grid of block-corner heights from one file. It
// gives the terrain its extent and height range and answers the quick height of any point on
// two triangles per block. Row 0 of the file is the northern edge.
#include <cstdint>
#include <string>
#include <vector>

class CLDemFallback {
public:
    // The cell of a point: column, row (north-origin, -1 outside) and north-west corner.
    struct Cell {
        int col = 0;
        int row = -1;
        int originX = 0;
        int originZ = 0;
    };

    // Reads "DEMFallback" of the section of the database list; false with the log line's text.
    bool loadFromSettings(const std::string& ctmDbPath, const std::string& section, int blockSize,
                          std::string& error);
    bool load(const std::string& path, int blockSize, std::string& error);
    // The file's bytes; name is what the error text calls it.
    bool loadBytes(const uint8_t* data, size_t size, const std::string& name, int blockSize, std::string& error);
    void clear();

    bool loaded() const { return !heights_.empty(); }
    int W() const { return w_; }
    int H() const { return h_; }
    int blockSize() const { return blockSize_; }
    float width() const { return float(int64_t(w_) * blockSize_); }
    float height() const { return float(int64_t(h_) * blockSize_); }
    float lowestHeight() const { return lowest_; }
    float highestHeight() const { return highest_; }

    Cell cell(int x, int z) const;
    int16_t sample(int row, int col) const { return heights_[size_t(row) * size_t(w_ + 1) + size_t(col)]; }
    // North-west, north-east, south-west, south-east of a cell inside the map.
    void corners(const Cell& c, float out[4]) const;
    // 0 outside the map or without one.
    float heightAt(float x, float z) const;
    // y above the ground of the map at (x, z).
    bool above(float x, float z, float y) const;

private:
    std::vector<int16_t> heights_;
    int w_ = 0, h_ = 0;
    int blockSize_ = 0;
    float lowest_ = 0.0f, highest_ = 0.0f;
};
