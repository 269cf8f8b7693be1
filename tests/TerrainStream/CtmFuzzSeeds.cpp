// Writes the CTM reader fuzz seeds: small ctmgen files of both versions, in sparse form.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "CtmSparseForm.h"
#include "CtmWriter.h"
#include "TerrainDescription.h"
#include "TerrainStream/JpegBlockCodec.h"
#include "TerrainStream/LzoDecoder.h"
#include "platform/le.h"

namespace {
// Builds the starting inputs for several fuzz targets and writes them below the folder given as
// the one argument. CTM files made of invented layers go into that folder itself; the elevation,
// JPEG, terrain and remote seeds go into sibling folders next to it. The terrain description
// loaded after the CTM seeds feeds the elevation, JPEG and terrain seeds, so it has to load first.
// A build or load that fails prints its error and ends the run with 1, leaving the seeds already
// written in place.
CtmLayer layer(const std::string& id, int quality, int w, int h, int dim, int band) {
    CtmLayer l;
    l.id = id;
    l.quality = quality;
    l.width = w;
    l.height = h;
    l.blockDimX = l.blockDimY = dim;
    l.bandIndex = band;
    l.right = w * dim * 4;
    l.top = h * dim * 4;
    // Each block gets its own length and letter, so a mix-up between blocks shows: a 2 x 2 layer
    // holds 20 'a', 21 'b', 22 'c' and 23 'd'.
    for (int i = 0; i < w * h; ++i) l.blocks.push_back(std::string(size_t(20 + i), char('a' + i)));
    return l;
}
// The tables the sample's image blocks are written with.
std::string sampleTables() {
    JpegBlockCodec codec;
    std::vector<uint8_t> buf(4096);
    // n goes in as the room in the buffer and comes back as the bytes written, which is why the
    // string is cut at n.
    int n = int(buf.size());
    if (!codec.writeTables(128, buf.data(), n, 75)) return std::string();
    return std::string(buf.begin(), buf.begin() + n);
}

void writeSeed(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::filesystem::create_directories(argv[1]);
    for (const char* version : {"02.00", "01.10"}) {
        CtmFile f;
        f.version = version;
        CtmBand dem;
        dem.index = 1;
        dem.resolution = 1024.0f;
        // The last argument repeats dem.index, as the image layer below repeats index 0. The fine
        // layer is 2 * 8 * 4 = 64 units wide, the coarse one 32.
        dem.layers = {layer("coarse", 3, 1, 1, 8, 1), layer("fine", 0, 2, 2, 8, 1)};
        CtmBand image;
        image.index = 0;
        image.resolution = 8.0f;
        image.layers = {layer("image", 5, 2, 1, 128, 0)};
        f.bands = {dem, image};
        f.jpegTables = sampleTables();
        std::string bytes, error;
        if (!buildCtm(f, bytes, error)) {
            std::fprintf(stderr, "ctm_fuzz_seeds: %s\n", error.c_str());
            return 1;
        }
        // The second character tells the versions apart: '2' in 02.00, '1' in 01.10.
        const std::string name = std::string(argv[1]) + (version[1] == '2' ? "/v0200.seed" : "/v0110.seed");
        // The seed is the sparse form, not the CTM file: the reader's fuzz target turns it back
        // with sparseWrite, so a plain file here would be taken for chunk headers.
        std::ofstream(name, std::ios::binary) << sparseEncode(bytes);
    }
    // DEM preparation seeds: a sample elevation block as stored and LZO-compressed.
    if (argc == 2) {
        TerrainDescription t;
        std::string error;
        if (!loadTerrainDescription(VEXA_SOURCE_DIR "/data/terrain/LasVegas.terrain", t, error)) {
            std::fprintf(stderr, "ctm_fuzz_seeds: %s\n", error.c_str());
            return 1;
        }
        const std::string block = elevationBlock(t, 106496, 114688, 4096, 4);
        std::string dem = std::string(argv[1]) + "/../dem_corpus";
        std::filesystem::create_directories(dem);
        std::ofstream(dem + "/plain.seed", std::ios::binary) << block;
        // Sized for the worst case, as compressed data can be longer than its source. Only the n
        // bytes really produced are written below.
        std::vector<uint8_t> packed(LzoDecoder::compressBound(block.size()));
        size_t n = 0;
        LzoDecoder::compress(reinterpret_cast<const uint8_t*>(block.data()), block.size(), packed.data(), n);
        std::ofstream(dem + "/lzo.seed", std::ios::binary).write(reinterpret_cast<const char*>(packed.data()), std::streamsize(n));

        // JPEG block seeds: selector byte 0 (the sample's tables), then a block of the sample;
        // selector 1 with the tables in front (u16 length).
        // The coarsest and the finest image layers are enough, and quick to build.
        for (TerrainBandDesc& b : t.bands)
            if (b.kind == "image" && b.layers.size() > 2) b.layers.erase(b.layers.begin() + 1, b.layers.end() - 1);
        CtmFile sample;
        if (!buildTerrainCtm(t, sample, error)) {
            std::fprintf(stderr, "ctm_fuzz_seeds: %s\n", error.c_str());
            return 1;
        }
        const std::string jpeg = std::string(argv[1]) + "/../jpeg_corpus";
        std::filesystem::create_directories(jpeg);
        for (const CtmBand& b : sample.bands) {
            if (b.index != 0) continue;
            const std::string& coarse = b.layers.front().blocks.front();
            // The index is not checked, so the last image layer needs at least 28 blocks. A change
            // to the terrain description or to the layers kept above must respect that.
            const std::string& fine = b.layers.back().blocks[27];
            // The zero byte needs the count form of the constructor; a "\0" literal would give an
            // empty string and the seed would lose its selector.
            writeSeed(jpeg + "/coarse.seed", std::string(1, '\0') + coarse);
            writeSeed(jpeg + "/fine.seed", std::string(1, '\0') + fine);
            std::string own(1, '\1');
            // Low byte first: a table size of 600 (0x0258) becomes 0x58, 0x02. Two bytes hold
            // sizes up to 65535.
            own += char(sample.jpegTables.size() & 0xFF);
            own += char(sample.jpegTables.size() >> 8);
            writeSeed(jpeg + "/tables.seed", own + sample.jpegTables + fine);
        }
        // Terrain data seeds: u16 length, a DEMFallback file, then one elevation sub-block.
        const std::string terrain = std::string(argv[1]) + "/../terrain_corpus";
        std::filesystem::create_directories(terrain);
        // Works on a copy, because t itself is still needed unchanged for the elevation sub-block
        // below.
        TerrainDescription small = t;
        small.fallbackW = small.fallbackH = 4;
        small.fallbackBlock = 65536;
        const std::string map = fallbackHeightMap(small);
        // The length and the map open both terrain seeds; only the sub-block after them differs.
        std::string head;
        head += char(map.size() & 0xFF);
        head += char(map.size() >> 8);
        writeSeed(terrain + "/grid.seed", head + map + elevationSubBlock(t, 109568, 114688, 1024));
        // An irregular mesh: 9 corner-and-centre vertices at level 6, fans and lists below.
        std::string mesh(22, '\0');
        mesh[0] = 4;
        const uint8_t counts[6] = {4, 5, 5, 9, 9, 9}, tris[6] = {0, 0, 0, 8, 8, 8};
        // The counts land in bytes 1 to 6 and the triangle counts in 8 to 13. Byte 7 and bytes 14
        // to 21 stay zero.
        for (int m = 0; m < 6; ++m) mesh[size_t(1 + m)] = char(counts[m]), mesh[size_t(8 + m)] = char(tris[m]);
        const uint8_t numbers[9] = {0, 8, 72, 80, 40, 4, 36, 44, 76};
        // Three bytes per vertex, so the nine vertices fill bytes 22 to 48 and the triangles start
        // at 49. The largest middle byte is 100 + 80 = 180, which still fits.
        for (int i = 0; i < 9; ++i) {
            mesh += char(numbers[i]);
            mesh += char(100 + 10 * i);
            mesh += char(2);
        }
        // These are positions in the vertex list above, not the numbers stored there. Each
        // triangle starts at vertex 4 and ends where the next one begins (0-5, 5-1, 1-7 and so on
        // to 6-0), so the fan closes. Its 24 bytes make the mesh 73 bytes long.
        const uint8_t list[8][3] = {{4, 0, 5}, {4, 5, 1}, {4, 1, 7}, {4, 7, 3}, {4, 3, 8}, {4, 8, 2}, {4, 2, 6}, {4, 6, 0}};
        for (const auto& tri : list)
            for (uint8_t v : tri) mesh += char(v);
        writeSeed(terrain + "/mesh.seed", head + map + mesh);
    }
    {
        // Block-server answers: a chunk-size byte, then answer frames (code, length, payload):
        // a band record of two layers, a text and an integer; and a block datagram.
        const std::string remote = std::string(argv[1]) + "/../remote_corpus";
        std::filesystem::create_directories(remote);
        // The length counts the payload alone, without the 8 bytes of code and length: the integer
        // answer has length 4 and takes 12 bytes.
        auto frame = [](int32_t code, const std::string& payload) {
            std::string f;
            plat::le::put32(f, uint32_t(code));
            plat::le::put32(f, uint32_t(payload.size()));
            return f + payload;
        };
        std::string band;
        for (uint32_t v : {2u, 0x41200000u, 1u, 0u, 0u, 1u, 0u, 4096u, 0u, 0u}) plat::le::put32(band, v);
        for (int k = 0; k < 2; ++k) {
            std::string id = "Layer" + std::to_string(k);
            // Pads the id with zeros to 32 bytes, so the fields after it start at a fixed place.
            // With its 14 words a layer takes 88 bytes, and the whole band record 40 + 2 * 88 =
            // 216.
            id.resize(32, '\0');
            band += id;
            for (int32_t v : {0, 4096, 4096, 0, 1 - k, 4 << k, 4 << k, 129, 129, 1, 0, 0, 0, 0})
                plat::le::put32(band, uint32_t(v));
        }
        std::string count;
        plat::le::put32(count, 1);
        // The explicit length 2 keeps the closing zero of the text in the payload.
        writeSeed(remote + "/answers.seed", std::string(1, '\x05') + frame(20, band) + frame(1, std::string("T\0", 2)) +
                                                frame(2, count));
        std::string datagram;
        for (uint32_t v : {4u, 0u, 0x00000100u, 0u}) plat::le::put32(datagram, v);
        writeSeed(remote + "/datagram.seed", std::string(1, '\0') + datagram + std::string(40, 'b'));
    }
    return 0;
}
