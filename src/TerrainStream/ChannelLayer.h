#pragma once
// One layer of a channel: its level, rectangle in base samples and block grid, and the map
// from a position to the block under it.
#include <climits>
#include <cstdint>

class ChannelLayer {
public:
    enum class Form { DEM, Image };

    // (x, z) in base samples, truncated. DEM layers: (x - left) / block width; image layers
    // count their blocks at 2^level samples per pixel.
    void toBlock(int32_t x, int32_t z, int32_t& column, int32_t& row) const {
        // 64-bit steps: rectangles come from the database and may sit anywhere in 32 bits.
        int64_t u = int64_t(x) - left;
        int64_t v = int64_t(z) - bottom;
        if (form == Form::Image) {
            const int shift = level < 0 ? 0 : (level > 62 ? 62 : level);
            u >>= shift;
            v >>= shift;
        }
        column = clamp32(u / blockWidth);
        row = clamp32(v / blockHeight);
    }
    // Metres to base samples, truncated and held inside 32 bits.
    static int32_t toUnits(float metres, float resolution) {
        const float u = metres / resolution;
        if (!(u > -2147483520.0f)) return u != u ? 0 : INT32_MIN;
        if (u >= 2147483520.0f) return INT32_MAX;
        return int32_t(u);
    }
    // (x, z) in metres.
    bool contains(float x, float z) const {
        const float u = x / resolution;
        const float v = z / resolution;
        return float(left) <= u && u < float(right) && float(bottom) <= v && v < float(top);
    }

    static int32_t clamp32(int64_t v) { return v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : int32_t(v)); }

    Form form = Form::DEM;
    int32_t index = 0;  // the layer's index in the retriever: the low byte of its keys
    float resolution = 0.0f;
    int32_t level = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t blockWidth = 1, blockHeight = 1;
    int32_t band = 0;
    int32_t widthInBlocks = 0, heightInBlocks = 0;
};
