#pragma once
// Writes CTM terrain files (versions "02.00" and "01.10"): header with band records and layer
// entries, then per layer its block offset table (W*H+1 never-decreasing entries) and blocks.
// Fields the reader never reads are zero.
#include <cstdint>
#include <string>
#include <vector>

struct CtmLayer {
    std::string id;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t quality = 0;
    int32_t blockDimX = 1, blockDimY = 1;  // 01.10 keeps blockDimX only
    int32_t bandIndex = 0;
    int32_t width = 0, height = 0;  // in blocks
    std::vector<std::string> blocks;  // row by row, width * height of them
};

struct CtmBand {
    int32_t index = 0;
    float resolution = 1.0f;
    int32_t compression = 0, imageMode = 0, reserved = 0;
    // The band's largest block; 0 takes the largest stored block. A compressed band names the
    // largest decompressed size here, because the readers size their slots by it.
    int32_t largestBlock = 0;
    std::vector<CtmLayer> layers;
};

struct CtmFile {
    std::string version = "02.00";
    std::vector<CtmBand> bands;  // at most 4
    std::string jpegTables;      // at most 4096 bytes
};

// The whole file; false with a reason when the description cannot be written.
bool buildCtm(const CtmFile& file, std::string& out, std::string& error);
// Atomic write (temporary file, then rename), making the folders on the way.
bool writeCtm(const CtmFile& file, const std::string& path, std::string& error);

// Header sizes of the two versions.
constexpr uint32_t kCtmHeader0200 = 115467;
constexpr uint32_t kCtmHeader0110 = 74380;
