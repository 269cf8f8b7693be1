#include "TerrainDescription.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "platform/crt.h"
#include "platform/fs.h"
#include "TerrainStream/JpegBlockCodec.h"
#include "TerrainStream/LzoDecoder.h"
#include "platform/le.h"

namespace {

// A fixed hash of a lattice point into -1..1: the same ground on every build.
double lattice(int64_t i, int64_t j) {
    uint64_t h = uint64_t(i) * 0x9E3779B97F4A7C15ull ^ uint64_t(j) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    return double(h & 0xFFFFF) / double(0xFFFFF) * 2.0 - 1.0;
}

double valueNoise(double x, double z) {
    const double fx = std::floor(x), fz = std::floor(z);
    const int64_t i = int64_t(fx), j = int64_t(fz);
    const double u = x - fx, v = z - fz;
    const double su = u * u * (3 - 2 * u), sv = v * v * (3 - 2 * v);
    const double a = lattice(i, j), b = lattice(i + 1, j), c = lattice(i, j + 1), d = lattice(i + 1, j + 1);
    return (a + (b - a) * su) * (1 - sv) + (c + (d - c) * su) * sv;
}

}  // namespace

double TerrainDescription::height(double x, double z) const {
    double h = baseHeight;
    double hillness = 0.0;
    for (const TerrainHill& hill : hills) {
        const double d = std::hypot(x - hill.x, z - hill.z);
        if (d < hill.radius) {
            const double k = 0.5 * (1.0 + std::cos(M_PI * d / hill.radius));
            h += hill.height * k;
            hillness = std::max(hillness, k);
        }
    }
    if (noise.octaves > 0 && noise.amplitude != 0.0) {
        double sum = 0.0, weight = 1.0, total = 0.0, wl = noise.wavelength;
        for (int o = 0; o < noise.octaves; ++o, weight *= 0.5, wl *= 0.5) {
            sum += weight * valueNoise(x / wl + 17.0 * o, z / wl - 31.0 * o);
            total += weight;
        }
        h += noise.amplitude * (0.3 + 0.7 * hillness) * sum / total;
    }
    h = std::clamp(h, 0.0, maxHeight > 0.0 ? maxHeight : h);
    for (const TerrainPad& pad : pads) {
        const double d = std::hypot(x - pad.x, z - pad.z);
        if (d <= pad.radius) return pad.height;
        if (d < pad.radius + padBlend) {
            const double t = (d - pad.radius) / padBlend;
            h = pad.height + (h - pad.height) * t;
        }
    }
    return h;
}

namespace {

int16_t heightSample(const TerrainDescription& t, double x, double z) {
    return int16_t(std::lround(std::clamp(t.height(x, z), -32768.0, 32767.0)));
}

bool number(std::istringstream& in, double& v) {
    std::string word;
    if (!(in >> word)) return false;
    size_t used = 0;
    v = plat::crt::parseDouble(word.c_str(), &used);
    return used == word.size();
}

bool integer(std::istringstream& in, int32_t& v) {
    double d;
    if (!number(in, d) || d != std::floor(d) || std::fabs(d) > 2147483647.0) return false;
    v = int32_t(d);
    return true;
}

}  // namespace

bool parseTerrainDescription(const std::string& text, TerrainDescription& out, std::string& error) {
    out = TerrainDescription();
    std::istringstream lines(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(lines, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream in(line);
        std::string key;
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
            ok = number(in, x) && number(in, z) && number(in, r) && number(in, h) && r > 0;
            if (ok && key == "hill") out.hills.push_back({x, z, r, h});
            if (ok && key == "pad") out.pads.push_back({x, z, r, h});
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
            const bool image = !out.bands.empty() && out.bands.back().kind == "image";
            ok = !out.bands.empty() && bool(in >> l.id) && integer(in, l.quality) && integer(in, l.left) &&
                 integer(in, l.top) && integer(in, l.right) && integer(in, l.bottom) && integer(in, l.blockDim) &&
                 (image || integer(in, l.subBlocks)) && l.blockDim > 0 && l.subBlocks > 0 && l.right > l.left &&
                 l.top > l.bottom;
            if (ok && image) {
                // Image layers count 2^quality base samples a pixel.
                l.subBlocks = 1;
                const int64_t unit = int64_t(l.blockDim) << std::clamp(l.quality, 0, 20);
                ok = l.quality >= 0 && l.quality <= 20 && l.blockDim <= 512 && (l.right - l.left) % unit == 0 &&
                     (l.top - l.bottom) % unit == 0;
            } else if (ok) {
                ok = (l.right - l.left) % (l.blockDim * l.subBlocks) == 0 &&
                     (l.top - l.bottom) % (l.blockDim * l.subBlocks) == 0;
            }
            if (ok) out.bands.back().layers.push_back(l);
        } else if (key == "fallback") {
            ok = bool(in >> out.fallbackFile) && integer(in, out.fallbackW) && integer(in, out.fallbackH) &&
                 number(in, out.fallbackBlock) && out.fallbackW > 0 && out.fallbackH > 0 &&
                 int64_t(out.fallbackW + 1) * (out.fallbackH + 1) <= 1 << 24 && out.fallbackBlock > 0;
        } else if (key == "noise") {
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
        if (ok && (in >> extra)) ok = false;
        if (!ok) {
            error = "line " + std::to_string(lineNo) + ": cannot read \"" + line + "\"";
            return false;
        }
    }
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

std::string elevationSubBlock(const TerrainDescription& t, double west, double south, double side) {
    std::string s(1, '\0');
    for (int i = 0; i <= 8; ++i) {
        for (int j = 0; j <= 8; ++j) {
            plat::le::put16(s, uint16_t(heightSample(t, west + j * side / 8.0, south + side - i * side / 8.0)));
        }
    }
    return s;
}

std::string elevationBlock(const TerrainDescription& t, double west, double south, double blockSide, int n) {
    const double side = blockSide / n;
    std::string offsets, data;
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            plat::le::put16(offsets, uint16_t(data.size()));
            data += elevationSubBlock(t, west + c * side, south + r * side, side);
        }
    }
    return offsets + data;
}

namespace {

uint8_t channel(double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

// A small fixed hash of a pixel position: grain that does not change between builds.
double grain(int64_t i, int64_t j) {
    uint64_t h = uint64_t(i) * 0x9E3779B97F4A7C15ull ^ uint64_t(j) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return double(h & 0xFFFF) / 65535.0 - 0.5;
}

// The header fields every layer takes from its description, whatever its band holds.
CtmLayer layerHeader(const TerrainElevationLayer& ld, int bandIndex) {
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
        const double pixel = double(int64_t(1) << ld.quality) * bd.resolution;
        const double side = pixel * ld.blockDim;
        for (int r = 0; r < layer.height; ++r)
            for (int c = 0; c < layer.width; ++c) {
                const std::string rgb = imageBlockPixels(t, ld.left * double(bd.resolution) + c * side,
                                                         ld.bottom * double(bd.resolution) + r * side, pixel,
                                                         ld.blockDim);
                int n = int(buffer.size());
                if (!codec.encode(reinterpret_cast<const uint8_t*>(rgb.data()), buffer.data(), n, ld.blockDim)) {
                    error = std::string("JPEG block: ") + codec.lastMessage();
                    return false;
                }
                layer.blocks.emplace_back(reinterpret_cast<const char*>(buffer.data()), size_t(n));
                band.largestBlock = std::max(band.largestBlock, int32_t(n));
            }
        band.layers.push_back(std::move(layer));
    }
    return true;
}

}  // namespace

void groundColour(const TerrainDescription& t, double x, double z, double pixel, uint8_t rgb[3]) {
    struct Stop {
        double h, r, g, b;
    };
    // Desert basin, brown foothills, grey rock, snow on the highest tops.
    static const Stop ramp[] = {{0, 196, 176, 130},    {700, 204, 184, 138},  {1000, 184, 156, 112},
                                {1400, 150, 122, 92},  {1800, 128, 118, 108}, {1950, 236, 236, 240}};
    const double h = t.height(x, z);
    double r = ramp[0].r, g = ramp[0].g, b = ramp[0].b;
    for (size_t i = 1; i < sizeof ramp / sizeof ramp[0]; ++i) {
        if (h <= ramp[i].h) {
            const double f = (h - ramp[i - 1].h) / (ramp[i].h - ramp[i - 1].h);
            r = ramp[i - 1].r + (ramp[i].r - ramp[i - 1].r) * std::clamp(f, 0.0, 1.0);
            g = ramp[i - 1].g + (ramp[i].g - ramp[i - 1].g) * std::clamp(f, 0.0, 1.0);
            b = ramp[i - 1].b + (ramp[i].b - ramp[i - 1].b) * std::clamp(f, 0.0, 1.0);
            break;
        }
        r = ramp[i].r, g = ramp[i].g, b = ramp[i].b;
    }
    for (const TerrainPad& pad : t.pads) {
        // The bases' flat ground: pale hard-packed ground.
        const double d = std::hypot(x - pad.x, z - pad.z);
        if (d <= pad.radius) r = 188, g = 180, b = 156;
    }
    // Light from the north-west, above the horizon; slopes at the pixel's scale.
    const double e = std::max(pixel, 64.0);
    const double dx = (t.height(x + e, z) - t.height(x - e, z)) / (2 * e);
    const double dz = (t.height(x, z + e) - t.height(x, z - e)) / (2 * e);
    const double nx = -dx, ny = 1.0, nz = -dz, nl = std::sqrt(nx * nx + ny * ny + nz * nz);
    const double lx = -0.5, ly = 0.75, lz = 0.45, ll = std::sqrt(lx * lx + ly * ly + lz * lz);
    const double lambert = (nx * lx + ny * ly + nz * lz) / (nl * ll);
    const double flat = ly / ll;
    const double shade = std::clamp(1.0 + 7.0 * (lambert - flat), 0.35, 1.4);
    const double n = 1.0 + 0.06 * grain(int64_t(std::floor(x / pixel)), int64_t(std::floor(z / pixel)));
    rgb[0] = channel(r * shade * n);
    rgb[1] = channel(g * shade * n);
    rgb[2] = channel(b * shade * n);
}

std::string imageBlockPixels(const TerrainDescription& t, double west, double south, double pixel, int dim) {
    std::string out(size_t(dim) * size_t(dim) * 3, '\0');
    for (int i = 0; i < dim; ++i) {
        const double z = south + (dim - i - 0.5) * pixel;
        for (int j = 0; j < dim; ++j) {
            uint8_t rgb[3];
            groundColour(t, west + (j + 0.5) * pixel, z, pixel, rgb);
            std::memcpy(&out[(size_t(i) * size_t(dim) + size_t(j)) * 3], rgb, 3);
        }
    }
    return out;
}

std::string fallbackHeightMap(const TerrainDescription& t) {
    std::string out;
    const uint32_t count = uint32_t(t.fallbackW + 1) * uint32_t(t.fallbackH + 1);
    plat::le::put32(out, count * 2);
    plat::le::put32(out, uint32_t(t.fallbackW));
    plat::le::put32(out, uint32_t(t.fallbackH));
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
            const int32_t unitsPerBlock = ld.blockDim * ld.subBlocks;
            layer.width = (ld.right - ld.left) / unitsPerBlock;
            layer.height = (ld.top - ld.bottom) / unitsPerBlock;
            const double blockSide = double(unitsPerBlock) * bd.resolution;
            for (int r = 0; r < layer.height; ++r)
                for (int c = 0; c < layer.width; ++c) {
                    std::string block = elevationBlock(t, ld.left * double(bd.resolution) + c * blockSide,
                                                       ld.bottom * double(bd.resolution) + r * blockSide, blockSide,
                                                       ld.subBlocks);
                    // A compressed band names its largest decompressed block: the readers'
                    // slots are that large.
                    band.largestBlock = std::max(band.largestBlock, int32_t(block.size()));
                    if (bd.compression == 1) {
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
