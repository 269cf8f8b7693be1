// Decoding the sample's 85 ground-image blocks through the block codec into the terrain's
// pixel formats, against plain libjpeg-turbo calls on the same bytes (one decompressor, the
// tables read once, the same decompression settings, RGB out).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "CtmWriter.h"
#include "TerrainDescription.h"
#include "TerrainStream/JpegBlockCodec.h"

namespace {

struct SampleImages {
    SampleImages() {
        TerrainDescription t;
        std::string error;
        CtmFile f;
        if (!loadTerrainDescription(VEXA_SOURCE_DIR "/data/terrain/LasVegas.terrain", t, error) ||
            !buildTerrainCtm(t, f, error)) {
            std::fprintf(stderr, "bench: %s\n", error.c_str());
            std::abort();
        }
        tables = f.jpegTables;
        for (const CtmBand& b : f.bands)
            if (b.index == 0)
                for (const CtmLayer& l : b.layers)
                    for (const std::string& block : l.blocks) {
                        blocks.push_back(block);
                        bytes += int64_t(block.size());
                    }
    }
    std::string tables;
    std::vector<std::string> blocks;
    int64_t bytes = 0;
};

const SampleImages& sample() {
    static const SampleImages s;
    return s;
}

const uint8_t* data(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Arg: 0 = 1-5-5-5, 1 = 5-6-5, 3 = 32-bit.
void BM_CodecDecodeSample(benchmark::State& state) {
    const SampleImages& s = sample();
    JpegBlockCodec codec;
    if (!codec.init(128, data(s.tables), int(s.tables.size()), true, true)) {
        state.SkipWithError("codec init failed");
        return;
    }
    std::vector<uint8_t> out(128 * 128 * 4);
    const int format = int(state.range(0));
    for (auto _ : state) {
        for (const std::string& b : s.blocks) {
            const int n = int(b.size());
            const bool ok = format == 0   ? codec.decode1555(data(b), out.data(), n, 128)
                            : format == 1 ? codec.decode565(data(b), out.data(), n, 128)
                                          : codec.decode8888(data(b), out.data(), n, 128);
            if (!ok) state.SkipWithError("decode failed");
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(s.blocks.size()));
    state.SetBytesProcessed(state.iterations() * s.bytes);
}
BENCHMARK(BM_CodecDecodeSample)->Arg(0)->Arg(1)->Arg(3);

void BM_RawLibjpegDecodeSample(benchmark::State& state) {
    const SampleImages& s = sample();
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, data(s.tables), static_cast<unsigned long>(s.tables.size()));
    jpeg_read_header(&d, FALSE);
    std::vector<uint8_t> rgb(128 * 128 * 3);
    JSAMPROW rows[128];
    for (int i = 0; i < 128; ++i) rows[i] = rgb.data() + i * 128 * 3;
    for (auto _ : state) {
        for (const std::string& b : s.blocks) {
            jpeg_mem_src(&d, data(b), static_cast<unsigned long>(b.size()));
            jpeg_read_header(&d, TRUE);
            d.out_color_space = JCS_RGB;
            d.dct_method = JDCT_IFAST;
            d.do_fancy_upsampling = FALSE;
            d.do_block_smoothing = FALSE;
            jpeg_start_decompress(&d);
            while (d.output_scanline < d.output_height)
                jpeg_read_scanlines(&d, rows + d.output_scanline, d.output_height - d.output_scanline);
            jpeg_finish_decompress(&d);
        }
        benchmark::DoNotOptimize(rgb.data());
    }
    jpeg_destroy_decompress(&d);
    state.SetItemsProcessed(state.iterations() * int64_t(s.blocks.size()));
    state.SetBytesProcessed(state.iterations() * s.bytes);
}
BENCHMARK(BM_RawLibjpegDecodeSample);

// The 1-5-5-5 conversion alone, eight pixels a step and one at a time, over one block.
void BM_Convert1555(benchmark::State& state) {
    std::vector<uint8_t> rgb(128 * 128 * 3 + 2), out(128 * 128 * 2);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 31);
    for (auto _ : state) {
        if (state.range(0))
            rgb24To1555Mmx(rgb.data(), out.data(), 128 * 128);
        else
            rgb24To1555(rgb.data(), out.data(), 128 * 128);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 128 * 128);
}
BENCHMARK(BM_Convert1555)->Arg(0)->Arg(1);

}  // namespace
