#pragma once
// The tile grid's fixed origin, read by the tile terrain and the city cover.
#include <cstdint>

struct TileGridOrigin {
    int32_t cornerA[2] = {0, 0};
    int32_t cornerB[2] = {0, 0};
    int32_t originColumn = 36;
    int32_t originRow = 18;
    int32_t reserved[2] = {0, 0};

    void getCorners(int32_t a[2], int32_t b[2]) const {
        a[0] = cornerA[0];
        a[1] = cornerA[1];
        b[0] = cornerB[0];
        b[1] = cornerB[1];
    }
    void getOrigin(int32_t& column, int32_t& row) const {
        column = originColumn;
        row = originRow;
    }
};

extern const TileGridOrigin theTileGridOrigin;
