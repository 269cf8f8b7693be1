/*
 * Turns the text description of a sample terrain into the bands, layers and blocks of a CTM file,
 * and into a separate fallback height map. Parsing checks each line as it is read, so the builders
 * can divide layer extents into whole blocks without checking again. Building walks the bands in
 * order: elevation blocks are sampled from the terrain's height function and optionally packed,
 * while image blocks are coloured and JPEG-encoded by a few threads. Layer edges are counted in
 * base samples and become metres when multiplied by the band's resolution. Failures come back as
 * false with a reason in the error string, and the output may then be half filled.
 */
#include "TerrainDescription.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/crt.h"
#include "platform/fs.h"
#include "TerrainStream/JpegBlockCodec.h"
#include "TerrainStream/LzoDecoder.h"
#include "platform/le.h"

namespace {

// Heights are stored as whole metres. Clamping before the cast keeps the value inside 16 bits:
// 40000 becomes 32767 rather than wrapping to a negative height. Halves round away from zero, so
// 12.5 gives 13.
int16_t heightSample(const TerrainDescription& t, double x, double z) {
    return int16_t(std::lround(std::clamp(t.height(x, z), -32768.0, 32767.0)));
}

// The parser must consume the whole word, so a number with letters stuck to its end is refused
// instead of being cut short.
bool number(std::istringstream& in, double& v) {
    std::string word;
    if (!(in >> word)) return false;
    size_t used = 0;
    v = plat::crt::parseDouble(word.c_str(), &used);
    return used == word.size();
}

// Reads through a double and accepts it when it has no fraction and fits in 32 bits. NaN fails the
// comparison with its own floor, and infinity fails the range check, so the cast below is defined.
// On failure v keeps its old value.
bool integer(std::istringstream& in, int32_t& v) {
    double d;
    if (!number(in, d) || d != std::floor(d) || std::fabs(d) > 2147483647.0) return false;
    v = int32_t(d);
    return true;
}

}  // namespace

// Line order is free with one exception: a layer belongs to the last band read before it. Reading
// stops at the first bad line, leaving in out what was read up to there.
bool parseTerrainDescription(const std::string& text, TerrainDescription& out, std::string& error) {
    out = TerrainDescription();
    std::istringstream lines(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(lines, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t hash = line.find('#');
        // The rest of the line is dropped before it is split into words, so a name or path cannot
        // contain this character. The error message below shows the line without it.
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream in(line);
        std::string key;
        // Blank and comment-only lines are skipped here, after being counted, so reported line
        // numbers match the text.
        if (!(in >> key)) continue;
        bool ok = true;
        if (key == "name") {
            ok = bool(in >> out.name);
        } else if (key == "file") {
            ok = bool(in >> out.file);
        } else if (key == "version") {
            ok = bool(in >> out.version) && (out.version == "02.00" || out.version == "01.10");
        } else if (key == "base") {
            ok = number(in, out.baseHeight);
        } else if (key == "max") {
            ok = number(in, out.maxHeight);
        } else if (key == "blend") {
            ok = number(in, out.padBlend);
        } else if (key == "hill" || key == "pad") {
            double x, z, r, h;
            // The chain stops at the first number that cannot be read. The variables after it then
            // stay unset, which is why they are used only when ok holds.
            ok = number(in, x) && number(in, z) && number(in, r) && number(in, h) && r > 0;
            if (ok && key == "hill") out.hills.push_back({x, z, r, h});
            if (ok && key == "pad") out.pads.push_back({x, z, r, h});
        } else if (key == "lake") {
            double x, z, r, h;
            ok = number(in, x) && number(in, z) && number(in, r) && number(in, h) && r > 0;
            if (ok) out.lakes.push_back({x, z, r, h});
        } else if (key == "road" || key == "track" || key == "runway" || key == "taxiway") {
            TerrainStrip strip;
            strip.kind = key == "road"     ? TerrainStrip::Road
                         : key == "track"  ? TerrainStrip::Track
                         : key == "runway" ? TerrainStrip::Runway
                                           : TerrainStrip::Taxiway;
            // A strip whose ends coincide is refused because the colouring divides by the strip's
            // length to get its direction.
            ok = number(in, strip.x0) && number(in, strip.z0) && number(in, strip.x1) && number(in, strip.z1) &&
                 number(in, strip.width) && strip.width > 0 && (strip.x0 != strip.x1 || strip.z0 != strip.z1);
            if (ok) out.strips.push_back(strip);
        } else if (key == "apron") {
            TerrainApron a;
            // The corners must come in order, south-west first, since the painting takes half of
            // x1 - x0 and z1 - z0 as half-widths.
            ok = number(in, a.x0) && number(in, a.z0) && number(in, a.x1) && number(in, a.z1) && a.x1 > a.x0 &&
                 a.z1 > a.z0;
            if (ok) out.aprons.push_back(a);
        } else if (key == "fields") {
            TerrainArea a;
            ok = number(in, a.x) && number(in, a.z) && number(in, a.radius) && a.radius > 0;
            if (ok) out.fields.push_back(a);
        } else if (key == "band") {
            TerrainBandDesc b;
            double res = 0;
            ok = integer(in, b.index) && bool(in >> b.kind) && number(in, res) && integer(in, b.compression) &&
                 (b.kind == "elevation" || (b.kind == "image" && b.compression == 0)) && b.index >= 0 &&
                 b.index <= 6 && res > 0;
            b.resolution = float(res);
            if (ok) out.bands.push_back(b);
        } else if (key == "layer") {
            TerrainElevationLayer l;
            // The band above decides the layer's syntax: an image layer has no sub-block count, so
            // its line is one number shorter than an elevation layer's.
            const bool image = !out.bands.empty() && out.bands.back().kind == "image";
            ok = !out.bands.empty() && bool(in >> l.id) && integer(in, l.quality) && integer(in, l.left) &&
                 integer(in, l.top) && integer(in, l.right) && integer(in, l.bottom) && integer(in, l.blockDim) &&
                 (image || integer(in, l.subBlocks)) && l.blockDim > 0 && l.subBlocks > 0 && l.right > l.left &&
                 l.top > l.bottom;
            if (ok && image) {
                // Image layers count 2^quality base samples a pixel.
                l.subBlocks = 1;
                // Base samples along one block side: a blockDim of 256 at quality 2 gives 1024, so
                // a layer 4096 samples wide has 4 blocks. The quality is clamped here because its
                // range is checked just below, and shifting by a negative or too large count is
                // undefined.
                const int64_t unit = int64_t(l.blockDim) << std::clamp(l.quality, 0, 20);
                // The drawing places image blocks on one grid from the terrain's corner, so a layer's
                // edges lie on its own block lines.
                ok = l.quality >= 0 && l.quality <= 20 && l.blockDim <= 512 && (l.right - l.left) % unit == 0 &&
                     (l.top - l.bottom) % unit == 0 && l.left % unit == 0 && l.bottom % unit == 0;
            } else if (ok) {
                // An elevation block covers blockDim * subBlocks base samples a side, 8 * 4 = 32
                // with the defaults, and the layer must hold a whole number of them. Quality plays
                // no part in this size, unlike in image layers.
                ok = (l.right - l.left) % (l.blockDim * l.subBlocks) == 0 &&
                     (l.top - l.bottom) % (l.blockDim * l.subBlocks) == 0;
            }
            if (ok) out.bands.back().layers.push_back(l);
        } else if (key == "fallback") {
            ok = bool(in >> out.fallbackFile) && integer(in, out.fallbackW) && integer(in, out.fallbackH) &&
                 number(in, out.fallbackBlock) && out.fallbackW > 0 && out.fallbackH > 0 &&
                 int64_t(out.fallbackW + 1) * (out.fallbackH + 1) <= 1 << 24 && out.fallbackBlock > 0;
        } else if (key == "noise") {
            // The height function divides by the wavelength, so it must be above zero. Each octave
            // halves it and adds another noise lookup per height.
            ok = number(in, out.noise.amplitude) && number(in, out.noise.wavelength) && integer(in, out.noise.octaves) &&
                 out.noise.wavelength > 0 && out.noise.octaves >= 0 && out.noise.octaves <= 12;
        } else if (key == "jpegquality") {
            int32_t q = 0;
            ok = integer(in, q) && q >= 1 && q <= 100;
            out.jpegQuality = q;
        } else {
            ok = false;
        }
        std::string extra;
        // Left-over words make the line invalid, which catches a sub-block count given to an image
        // layer or a name with a space in it.
        if (ok && (in >> extra)) ok = false;
        if (!ok) {
            error = "line " + std::to_string(lineNo) + ": cannot read \"" + line + "\"";
            return false;
        }
    }
    // These can be checked only at the end, since the lines may come in any order.
    if (out.name.empty() || out.file.empty() || out.bands.empty()) {
        error = "a terrain needs a name, a file and at least one band";
        return false;
    }
    return true;
}

bool loadTerrainDescription(const std::string& path, TerrainDescription& out, std::string& error) {
    std::string text;
    if (!plat::fs::readFile(path, text)) {
        error = "cannot read " + path;
        return false;
    }
    if (!parseTerrainDescription(text, out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// The result is 1 + 81 * 2 = 163 bytes. Nine samples span eight intervals, so both edges are
// included and neighbouring sub-blocks repeat the heights of their shared edge. Row i = 0 lies at
// south + side, the northern edge.
std::string elevationSubBlock(const TerrainDescription& t, double west, double south, double side) {
    std::string s(1, '\0');
    for (int i = 0; i <= 8; ++i) {
        for (int j = 0; j <= 8; ++j) {
            plat::le::put16(s, uint16_t(heightSample(t, west + j * side / 8.0, south + side - i * side / 8.0)));
        }
    }
    return s;
}

// For n = 4 the table takes 32 bytes and the data 16 * 163 = 2608, together 2640. Offsets fit in
// 16 bits up to n = 20, where the last one is 399 * 163 = 65037.
std::string elevationBlock(const TerrainDescription& t, double west, double south, double blockSide, int n) {
    const double side = blockSide / n;
    std::string offsets, data;
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            // Taken before the sub-block is appended, so it marks where that one starts: 0, 163,
            // 326 and so on.
            plat::le::put16(offsets, uint16_t(data.size()));
            data += elevationSubBlock(t, west + c * side, south + r * side, side);
        }
    }
    return offsets + data;
}

namespace {

// The header fields every layer takes from its description, whatever its band holds.
CtmLayer layerHeader(const TerrainElevationLayer& ld, int bandIndex) {
    // Width, height and blocks are left to the caller, because the size of a block in base samples
    // depends on the kind of band.
    CtmLayer layer;
    layer.id = ld.id;
    layer.left = ld.left;
    layer.top = ld.top;
    layer.right = ld.right;
    layer.bottom = ld.bottom;
    layer.quality = ld.quality;
    layer.blockDimX = layer.blockDimY = ld.blockDim;
    layer.bandIndex = bandIndex;
    return layer;
}

bool buildImageBand(const TerrainDescription& t, const TerrainBandDesc& bd, CtmBand& band, CtmFile& out,
                    std::string& error) {
    JpegBlockCodec codec;
    std::vector<uint8_t> buffer(65536);
    // Zero means that no tables have been written yet. The first layer then fixes the block size
    // for the layers after it.
    int tablesDim = 0;
    for (const TerrainElevationLayer& ld : bd.layers) {
        CtmLayer layer = layerHeader(ld, bd.index);
        const int64_t unit = int64_t(ld.blockDim) << ld.quality;
        layer.width = int32_t((ld.right - ld.left) / unit);
        layer.height = int32_t((ld.top - ld.bottom) / unit);
        // One table-only datastream for the band: every block is written with those tables.
        if (tablesDim == 0) {
            int tableBytes = int(buffer.size());
            if (!codec.writeTables(ld.blockDim, buffer.data(), tableBytes, t.jpegQuality)) {
                error = std::string("JPEG tables: ") + codec.lastMessage();
                return false;
            }
            out.jpegTables.assign(reinterpret_cast<const char*>(buffer.data()), size_t(tableBytes));
            tablesDim = ld.blockDim;
        } else if (tablesDim != ld.blockDim) {
            error = "the image layers of a band need one block size";
            return false;
        }
        // Metres per pixel: quality 3 at resolution 1 gives 8 m, and a block of 256 pixels is then
        // 2048 m wide.
        const double pixel = double(int64_t(1) << ld.quality) * bd.resolution;
        const double side = pixel * ld.blockDim;
        // The blocks are independent: a few threads share them, each with its own encoder
        // holding the band's tables, so the file is the same whatever their number.
        const int count = layer.width * layer.height;
        // All elements exist before the threads start and the vector is not resized while they
        // run. Each index is handed to one thread, so the blocks are written without a lock.
        layer.blocks.assign(size_t(count), std::string());
        std::atomic<int> next{0};
        std::atomic<bool> failed{false};
        std::mutex errorLock;
        auto work = [&] {
            JpegBlockCodec own;
            std::vector<uint8_t> buf(65536);
            int tableBytes = int(buf.size());
            // The bytes written here are discarded. The call gives this thread's encoder the same
            // tables as the ones stored in the file, which its blocks rely on.
            if (!own.writeTables(ld.blockDim, buf.data(), tableBytes, t.jpegQuality)) {
                std::lock_guard<std::mutex> lock(errorLock);
                error = std::string("JPEG tables: ") + own.lastMessage();
                failed = true;
                return;
            }
            // The shared counter hands out block numbers, so a thread with quick blocks simply
            // takes more of them. After a failure elsewhere, a thread finishes its current block
            // and stops.
            for (int k = next++; k < count && !failed; k = next++) {
                // Blocks run row by row from the south-west corner: with a width of 4, k = 5 is
                // row 1, column 1.
                const int r = k / layer.width, c = k % layer.width;
                const std::string rgb = imageBlockPixels(t, ld.left * double(bd.resolution) + c * side,
                                                         ld.bottom * double(bd.resolution) + r * side, pixel,
                                                         ld.blockDim);
                // Goes in as the room in the buffer and comes back as the length of the encoded
                // block.
                int n = int(buf.size());
                if (!own.encode(reinterpret_cast<const uint8_t*>(rgb.data()), buf.data(), n, ld.blockDim)) {
                    std::lock_guard<std::mutex> lock(errorLock);
                    error = std::string("JPEG block: ") + own.lastMessage();
                    failed = true;
                    return;
                }
                layer.blocks[size_t(k)].assign(reinterpret_cast<const char*>(buf.data()), size_t(n));
            }
        };
        // hardware_concurrency may return 0 when the number is unknown, and the clamp turns that
        // into one thread.
        const int threads = std::clamp(int(std::thread::hardware_concurrency()), 1, 4);
        std::vector<std::thread> pool;
        // Starts at 1 because the calling thread works too: 4 threads but 2 blocks start just one
        // extra thread.
        for (int i = 1; i < std::min(threads, count); ++i) pool.emplace_back(work);
        work();
        // The workers hold references to this loop's local variables, so they must all end before
        // the results are read or those variables go out of scope.
        for (std::thread& th : pool) th.join();
        if (failed) return false;
        for (const std::string& b : layer.blocks) band.largestBlock = std::max(band.largestBlock, int32_t(b.size()));
        band.layers.push_back(std::move(layer));
    }
    return true;
}

}  // namespace

std::string fallbackHeightMap(const TerrainDescription& t) {
    std::string out;
    // Samples lie on block corners, one more than the blocks each way: 2 x 1 blocks make 3 * 2 = 6
    // samples, and the byte count written is 12.
    const uint32_t count = uint32_t(t.fallbackW + 1) * uint32_t(t.fallbackH + 1);
    plat::le::put32(out, count * 2);
    plat::le::put32(out, uint32_t(t.fallbackW));
    plat::le::put32(out, uint32_t(t.fallbackH));
    // Row 0 is the northern edge, at z = fallbackH * fallbackBlock, and the last row lies at z =
    // 0.
    for (int r = 0; r <= t.fallbackH; ++r)
        for (int c = 0; c <= t.fallbackW; ++c)
            plat::le::put16(out, uint16_t(heightSample(t, c * t.fallbackBlock, (t.fallbackH - r) * t.fallbackBlock)));
    return out;
}

bool buildTerrainCtm(const TerrainDescription& t, CtmFile& out, std::string& error) {
    out = CtmFile();
    out.version = t.version;
    if (t.bands.size() > 4) {
        error = "more than 4 bands";
        return false;
    }
    for (const TerrainBandDesc& bd : t.bands) {
        CtmBand band;
        band.index = bd.index;
        band.resolution = bd.resolution;
        band.compression = bd.compression;
        if (bd.kind == "image") {
            if (!buildImageBand(t, bd, band, out, error)) return false;
            out.bands.push_back(std::move(band));
            continue;
        }
        for (const TerrainElevationLayer& ld : bd.layers) {
            CtmLayer layer = layerHeader(ld, bd.index);
            // With 8 samples and 4 sub-blocks this is 32 base samples, which at a resolution of
            // 1024 makes a block 32768 m wide. The divisions below are exact because the parser
            // refuses layers that do not divide evenly.
            const int32_t unitsPerBlock = ld.blockDim * ld.subBlocks;
            layer.width = (ld.right - ld.left) / unitsPerBlock;
            layer.height = (ld.top - ld.bottom) / unitsPerBlock;
            const double blockSide = double(unitsPerBlock) * bd.resolution;
            // Rows go from south to north and columns from west to east, so appending puts block
            // (r, c) at index r * width + c, the same order as in image layers.
            for (int r = 0; r < layer.height; ++r)
                for (int c = 0; c < layer.width; ++c) {
                    std::string block = elevationBlock(t, ld.left * double(bd.resolution) + c * blockSide,
                                                       ld.bottom * double(bd.resolution) + r * blockSide, blockSide,
                                                       ld.subBlocks);
                    // A compressed band names its largest decompressed block: the readers'
                    // slots are that large.
                    band.largestBlock = std::max(band.largestBlock, int32_t(block.size()));
                    if (bd.compression == 1) {
                        // Packed data can be longer than its input, so the buffer gets the
                        // worst-case size first and is cut to the real length n afterwards.
                        std::string packed(LzoDecoder::compressBound(block.size()), '\0');
                        size_t n = 0;
                        if (!LzoDecoder::compress(reinterpret_cast<const uint8_t*>(block.data()), block.size(),
                                                  reinterpret_cast<uint8_t*>(packed.data()), n)) {
                            error = "LZO compression failed";
                            return false;
                        }
                        packed.resize(n);
                        block = std::move(packed);
                    }
                    layer.blocks.push_back(std::move(block));
                }
            band.layers.push_back(std::move(layer));
        }
        out.bands.push_back(std::move(band));
    }
    return true;
}
