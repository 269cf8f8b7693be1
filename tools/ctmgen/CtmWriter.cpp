/*
 * Builds a terrain file in memory and writes it to disk. The header has a fixed size, with slots
 * for four bands of 256 layers each, and starts out zeroed. Each layer's offset table and blocks
 * are then appended behind it, and the layer's header entry is patched with the position where
 * they landed. Both supported versions share this path and differ only in field positions and in
 * two extra layer fields.
 */
#include "CtmWriter.h"

#include <algorithm>
#include <cstring>

#include "platform/fs.h"
#include "platform/le.h"

namespace {

// Overwrites four bytes in place, lowest byte first, so the string must already reach past them:
// 0x01020304 is stored as 04 03 02 01.
void set32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}
// Stores the float's bit pattern, not a converted integer: 1.0 becomes 00 00 80 3F.
void setF32(std::string& s, size_t at, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    set32(s, at, v);
}

}  // namespace

// On failure out may hold a partly built file, so callers must drop it, as writeCtm() does.
bool buildCtm(const CtmFile& file, std::string& out, std::string& error) {
    const bool v2 = file.version == "02.00";
    if (!v2 && file.version != "01.10") {
        error = "unknown version " + file.version;
        return false;
    }
    if (file.bands.size() > 4) {
        error = "more than 4 bands";
        return false;
    }
    if (file.jpegTables.size() > 4096) {
        error = "JPEG tables longer than 4096 bytes";
        return false;
    }
    const uint32_t headerSize = v2 ? kCtmHeader0200 : kCtmHeader0110;
    const size_t bandCountAt = v2 ? 19 : 20, bandsAt = v2 ? 23 : 24;
    // The positions depend on each other: in 02.00, 23 + 4 * 27804 = 111239, where the JPEG length
    // follows the last band record.
    const size_t recordSize = v2 ? 27804 : 17564, entrySize = v2 ? 108 : 68;
    const size_t jpegLengthAt = v2 ? 111239 : 70280, jpegAt = v2 ? 111243 : 70284;

    out.assign(headerSize, '\0');
    std::memcpy(&out[0], "Terra - Strm", 12);
    // Byte 12 stays zero and ends the signature before the version.
    std::memcpy(&out[13], file.version.c_str(), 5);
    set32(out, bandCountAt, uint32_t(file.bands.size()));
    set32(out, jpegLengthAt, uint32_t(file.jpegTables.size()));
    if (!file.jpegTables.empty()) std::memcpy(&out[jpegAt], file.jpegTables.data(), file.jpegTables.size());

    for (size_t b = 0; b < file.bands.size(); ++b) {
        const CtmBand& band = file.bands[b];
        if (band.layers.size() > 256) {
            error = "more than 256 layers in a band";
            return false;
        }
        const size_t rec = bandsAt + b * recordSize;
        size_t largest = 0;
        for (size_t l = 0; l < band.layers.size(); ++l) {
            const CtmLayer& layer = band.layers[l];
            if (layer.width < 0 || layer.height < 0 ||
                layer.blocks.size() != size_t(layer.width) * size_t(layer.height)) {
                error = "layer " + layer.id + ": " + std::to_string(layer.blocks.size()) + " blocks for a " +
                        std::to_string(layer.width) + " x " + std::to_string(layer.height) + " grid";
                return false;
            }
            // The offset table sits where the file ends now; the blocks follow it.
            const uint64_t tablePos = out.size();
            if (tablePos > 0xFFFFFFFFull) {
                error = "file larger than 4 GiB";
                return false;
            }
            std::string table;
            uint32_t offset = 0;
            // The leading zero gives one offset more than there are blocks, so block i runs from
            // entry i to entry i + 1. Blocks of 3, 0 and 5 bytes give 0, 3, 3, 8, counted from the
            // end of the table.
            plat::le::put32(table, 0);
            for (const std::string& block : layer.blocks) {
                offset += uint32_t(block.size());
                plat::le::put32(table, offset);
                largest = std::max(largest, block.size());
            }
            out += table;
            for (const std::string& block : layer.blocks) out += block;

            // A position, not a pointer, because appending may move the buffer.
            const size_t e = rec + 28 + l * entrySize;
            // Cut at 31 characters so that the 32-byte field keeps a closing zero.
            std::memcpy(&out[e], layer.id.data(), std::min<size_t>(layer.id.size(), 31));
            set32(out, e + 32, uint32_t(layer.left));
            set32(out, e + 36, uint32_t(layer.top));
            set32(out, e + 40, uint32_t(layer.right));
            set32(out, e + 44, uint32_t(layer.bottom));
            set32(out, e + 48, uint32_t(layer.quality));
            set32(out, e + 52, uint32_t(layer.blockDimX));
            if (v2) {
                set32(out, e + 56, uint32_t(layer.blockDimY));
                set32(out, e + 60, uint32_t(layer.bandIndex));
                set32(out, e + 64, uint32_t(layer.width));
                set32(out, e + 68, uint32_t(layer.height));
                set32(out, e + 72, uint32_t(tablePos));
            } else {
                set32(out, e + 56, uint32_t(layer.width));
                set32(out, e + 60, uint32_t(layer.height));
                set32(out, e + 64, uint32_t(tablePos));
            }
        }
        set32(out, rec + 0, uint32_t(band.index));
        set32(out, rec + 4, uint32_t(band.layers.size()));
        setF32(out, rec + 8, band.resolution);
        // The caller's value is a lower bound: 500 with a 700-byte block gives 700, and a negative
        // one counts as 0.
        set32(out, rec + 12, uint32_t(std::max(size_t(std::max(band.largestBlock, 0)), largest)));
        set32(out, rec + 16, uint32_t(band.compression));
        set32(out, rec + 20, uint32_t(band.imageMode));
        set32(out, rec + 24, uint32_t(band.reserved));
    }
    return true;
}

bool writeCtm(const CtmFile& file, const std::string& path, std::string& error) {
    std::string bytes;
    if (!buildCtm(file, bytes, error)) return false;
    const std::string resolved = plat::fs::resolve(path);
    const size_t slash = resolved.find_last_of('/');
    // A file directly under the root needs no folder made.
    if (slash != std::string::npos && slash > 0) plat::fs::makeDirs(resolved.substr(0, slash));
    if (!plat::fs::writeFileAtomic(resolved, bytes)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
