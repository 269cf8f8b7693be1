#pragma once
// The image blocks' JPEG codec over libjpeg. Blocks are abbreviated datastreams: the database
// holds its quantisation and Huffman tables once, as a table-only datastream that init reads
// into the decompressor; each block then decodes with those tables. The library's errors end
// the call with false (JpegException inside), never the program.
#include <cstddef>
#include <cstdint>
#include <vector>

struct JpegException {
    char text[100];
};

// RGB24 (bytes R, G, B) to the terrain's pixel formats, n pixels, values stored little-endian.
// Conversions truncate.
void rgb24To1555(const uint8_t* rgb, uint8_t* dst, int n);
void rgb24To565(const uint8_t* rgb, uint8_t* dst, int n);
void rgb24To8888(const uint8_t* rgb, uint8_t* dst, int n);
// Several pixels per step, the same bits as the plain forms: AVX2 where the processor has it
// (chosen once, at the first call), else SSSE3, else SSE2 where the build has it (1-5-5-5) or
// the plain form. Read up to one byte past the last pixel.
void rgb24To1555Mmx(const uint8_t* rgb, uint8_t* dst, int n);
void rgb24To565Mmx(const uint8_t* rgb, uint8_t* dst, int n);
// The forms themselves; those that return false convert nothing on a processor without the
// instructions.
void rgb24To1555Sse2(const uint8_t* rgb, uint8_t* dst, int n);
bool rgb24To1555Ssse3(const uint8_t* rgb, uint8_t* dst, int n);
bool rgb24To1555Avx2(const uint8_t* rgb, uint8_t* dst, int n);
bool rgb24To565Ssse3(const uint8_t* rgb, uint8_t* dst, int n);
bool rgb24To565Avx2(const uint8_t* rgb, uint8_t* dst, int n);
bool rgb24To8888Ssse3(const uint8_t* rgb, uint8_t* dst, int n);

class JpegBlockCodec {
public:
    static constexpr int kMaxRows = 512;

    JpegBlockCodec();
    ~JpegBlockCodec();
    JpegBlockCodec(const JpegBlockCodec&) = delete;
    JpegBlockCodec& operator=(const JpegBlockCodec&) = delete;

    // Loads the tables; false when the library refuses them or blockDim is outside 1..512.
    bool init(int blockDim, const uint8_t* tables, int tablesSize, bool mmx, bool sse);
    void release();
    bool initialised() const { return decompressor_ != nullptr; }

    // One block of exactly blockDim x blockDim pixels into dst (rows back to back).
    bool decodeRgb24(const uint8_t* src, uint8_t* dst, int size, int blockDim);
    bool decode1555(const uint8_t* src, uint8_t* dst, int size, int blockDim);
    bool decode565(const uint8_t* src, uint8_t* dst, int size, int blockDim);
    bool decode8888(const uint8_t* src, uint8_t* dst, int size, int blockDim);

    // Encoding, for the tools that write databases: a table-only datastream for size x size RGB
    // blocks at the quality, then abbreviated block datastreams with those tables. bytes: the
    // buffer's capacity in, the written count out.
    bool writeTables(int size, uint8_t* out, int& bytes, int quality);
    bool encode(const uint8_t* rgb, uint8_t* out, int& bytes, int size);

    // The library's text of the last failure.
    const char* lastMessage() const;
    bool mmx() const { return mmx_; }

private:
    enum class Format { Rgb24, X1555, X565, X8888 };
    bool decode(const uint8_t* src, uint8_t* dst, int size, int blockDim, Format f);
    static size_t bytesPerPixel(Format f);
    // Decoded RGB rows (back to back) to the format; nothing for RGB24, decoded in place.
    void convert(Format f, const uint8_t* rgb, uint8_t* dst, int pixels) const;

    struct Decompressor;
    struct Compressor;
    Decompressor* decompressor_ = nullptr;
    Compressor* compressor_ = nullptr;
    bool mmx_ = false, sse_ = false;
    int blockDim_ = 0;
    static constexpr size_t kRowSkew = 32;  // room to place the rows off the library's alignment
    std::vector<uint8_t> rgb_;             // blockDim^2 x 3 + 2, after up to kRowSkew bytes
    uint8_t* rgbRows_[kMaxRows] = {};      // rows into rgb_
    uint8_t* directRows_[kMaxRows] = {};   // rows into a caller's buffer
};
