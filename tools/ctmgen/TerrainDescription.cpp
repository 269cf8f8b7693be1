#include "TerrainDescription.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/crt.h"
#include "platform/fs.h"
#include "TerrainStream/LzoDecoder.h"
#include "platform/le.h"

double TerrainDescription::height(double x, double z) const {
    double h = baseHeight;
    for (const TerrainHill& hill : hills) {
        const double d = std::hypot(x - hill.x, z - hill.z);
        if (d < hill.radius) h += hill.height * 0.5 * (1.0 + std::cos(M_PI * d / hill.radius));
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
                 b.kind == "elevation" && b.index >= 0 && b.index <= 6 && res > 0;
            b.resolution = float(res);
            if (ok) out.bands.push_back(b);
        } else if (key == "layer") {
            TerrainElevationLayer l;
            ok = !out.bands.empty() && bool(in >> l.id) && integer(in, l.quality) && integer(in, l.left) &&
                 integer(in, l.top) && integer(in, l.right) && integer(in, l.bottom) && integer(in, l.blockDim) &&
                 integer(in, l.subBlocks) && l.blockDim > 0 && l.subBlocks > 0 && l.right > l.left &&
                 l.top > l.bottom && (l.right - l.left) % (l.blockDim * l.subBlocks) == 0 &&
                 (l.top - l.bottom) % (l.blockDim * l.subBlocks) == 0;
            if (ok) out.bands.back().layers.push_back(l);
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
            const double h = t.height(west + j * side / 8.0, south + side - i * side / 8.0);
            plat::le::put16(s, uint16_t(int16_t(std::lround(std::clamp(h, -32768.0, 32767.0)))));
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
        for (const TerrainElevationLayer& ld : bd.layers) {
            CtmLayer layer;
            layer.id = ld.id;
            layer.left = ld.left;
            layer.top = ld.top;
            layer.right = ld.right;
            layer.bottom = ld.bottom;
            layer.quality = ld.quality;
            layer.blockDimX = layer.blockDimY = ld.blockDim;
            layer.bandIndex = bd.index;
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
