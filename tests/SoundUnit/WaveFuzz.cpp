// Fuzz target: bytes as a wave file. The reader and a memory media take it; every size they
// report must fit the bytes given, and every read must stay inside what was reported.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "SoundUnit/Media.h"
#include "SoundUnit/WaveReader.h"
#include "tests/support/FuzzFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One folder per process: runs side by side must not read each other's input.
    static const FuzzFolder folder("vexa_fuzz_wave");
    static const std::string path = folder.file("in.wav");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    WaveReader r;
    if (r.open(path) == 0 && r.startDataRead(size & 0xFFF) == 0) {
        const plat::audio::Format& fm = r.format();
        if (fm.channels < 1 || fm.channels > 2 || fm.rate == 0 || fm.align != fm.channels * fm.bits / 8) std::abort();
        if (r.dataSize() > size || r.dataSize() % fm.align) std::abort();
        std::vector<uint8_t> buf(512);
        uint32_t got = 0, total = 0;
        while (r.read(buf.data(), uint32_t(buf.size()), &got) == 0 && got > 0) total += got;
        if (total > r.dataSize()) std::abort();
    }
    Media m;
    if (m.load(path, Media::kMemory, false, false) && m.size() > size) std::abort();
    Media s;
    if (s.load(path, Media::kStream, false, false)) {
        std::vector<uint8_t> buf(4096);
        if (s.readStream(buf.data(), uint32_t(buf.size())) > s.size()) std::abort();
        s.rewind(0.25f);
    }
    return 0;
}
