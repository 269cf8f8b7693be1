// Wave files and media: formats, damaged headers, rewinds and multi-part streams.
#include <gtest/gtest.h>

#include "SoundTestUtil.h"
#include "SoundUnit/Media.h"
#include "SoundUnit/WaveReader.h"
#include "platform/audio.h"

using namespace soundtest;

namespace {
// Writes wave files into a temporary folder, reads them back and compares the result with the
// generated bytes. The reader is driven first through a table: each row gives a header, a data
// length and the expected results, and a row ends at the first step that is expected to fail. The
// media tests then load such files whole or as a stream and check where reading starts, how much
// arrives and how several parts join up.
struct Case {
    const char* what;
    WaveSpec spec;
    size_t dataBytes;
    int32_t openResult;
    int32_t dataResult;
    uint32_t dataSize;
};
}  // namespace

TEST(WaveReader, HeadersAndFormatsAreCheckedAgainstTheFile) {
    TempFolder dir;
    WaveSpec mono;
    WaveSpec fmt14;
    fmt14.fmtSize = 14;
    WaveSpec adpcm;
    // Tag 2 passes open; the refusal, -101, comes only from startDataRead.
    adpcm.tag = 2, adpcm.fmtSize = 20;
    WaveSpec three;
    three.channels = 3;
    WaveSpec alignZero;
    alignZero.align = 0;
    WaveSpec bits12;
    bits12.bits = 12;
    WaveSpec rateZero;
    rateZero.rate = 0;
    WaveSpec shortData;
    shortData.claimedData = 100000;
    // The header stays at its defaults. The odd part is the row's 1001 bytes: with 2-byte samples
    // only 1000 of them count.
    WaveSpec oddData;
    const Case cases[] = {
        {"1 s of 22050 Hz 16-bit mono", mono, 44100, 0, 0, 44100},
        {"fmt chunk of 14 bytes", fmt14, 100, 0xE101, 0xE100, 0},
        {"format tag 2 opens, its data is refused", adpcm, 100, 0, -101, 0},
        {"three channels", three, 120, 0xE101, 0xE100, 0},
        {"block alignment 0", alignZero, 100, 0xE101, 0xE100, 0},
        {"12 bits", bits12, 100, 0xE101, 0xE100, 0},
        {"rate 0", rateZero, 100, 0xE101, 0xE100, 0},
        {"data chunk claims more than the file holds", shortData, 1000, 0, 0, 1000},
        {"a trailing half sample is dropped", oddData, 1001, 0, 0, 1000},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string file = dir.wave("w" + std::to_string(n++) + ".wav", c.spec, pattern(c.dataBytes, 3));
        WaveReader r;
        EXPECT_EQ(r.open(file), c.openResult) << c.what;
        // A refused open must leave the reader Closed, so nothing further is asked of it.
        if (c.openResult != 0) {
            EXPECT_EQ(r.state(), WaveReader::State::Closed) << c.what;
            continue;
        }
        EXPECT_EQ(r.startDataRead(0), c.dataResult) << c.what;
        if (c.dataResult != 0) {
            EXPECT_EQ(r.state(), WaveReader::State::Closed) << c.what;
            continue;
        }
        EXPECT_EQ(r.dataSize(), c.dataSize) << c.what;
        // The 16 spare bytes let a read that runs past the data show up as a count larger than
        // dataSize.
        std::vector<uint8_t> got(c.dataSize + 16);
        uint32_t n2 = 0;
        EXPECT_EQ(r.read(got.data(), uint32_t(got.size()), &n2), 0) << c.what;
        EXPECT_EQ(n2, c.dataSize) << c.what;
        const auto want = pattern(c.dataBytes, 3);
        EXPECT_TRUE(std::equal(want.begin(), want.begin() + c.dataSize, got.begin())) << c.what;
    }
    WaveReader missing;
    EXPECT_EQ(missing.open(dir.path("none.wav")), 0xE100);
    writeFile(dir.path("text.wav"), "RIFX....WAVEfmt ");
    // The same reader is used again after its failed open. A missing file gives 0xE100, a file
    // with the wrong first bytes 0xE101.
    EXPECT_EQ(missing.open(dir.path("text.wav")), 0xE101);
}

TEST(Media, MemoryMediaKeepsTheBytesPresent) {
    TempFolder dir;
    WaveSpec w;
    w.claimedData = 50000;
    const std::string file = dir.wave("short.wav", w, pattern(3000, 1));
    Media m;
    ASSERT_TRUE(m.load(file, Media::kMemory, false, false));
    EXPECT_EQ(m.size(), 3000u);
    std::vector<uint8_t> out(4000);
    EXPECT_EQ(m.read(out.data(), 4000), 3000u);
}

TEST(Media, RewindSkipsWholeEightByteSteps) {
    TempFolder dir;
    WaveSpec stereo;
    stereo.channels = 2;
    const auto data = pattern(88200 * 2, 9);
    const std::string file = dir.wave("stereo.wav", stereo, data);
    Media m;
    ASSERT_TRUE(m.load(file, Media::kStream, false, false));
    // 22050 Hz * 2 channels * 2 bytes is 88200 bytes a second, so 0.5 s is byte 44100. Rounded
    // down to a multiple of 8 that is 5512 * 8 = 44096.
    ASSERT_TRUE(m.rewind(0.5f));  // 44100 bytes, read from 44096
    std::vector<uint8_t> out(64);
    ASSERT_EQ(m.read(out.data(), 64), 64u);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin() + 44096));
    EXPECT_FALSE(Media().rewind(1.0f));  // nothing loaded
}

TEST(Media, MultiPartStreamPassesOverAMissingPartWithoutAGap) {
    TempFolder dir;
    WaveSpec w;
    w.rate = 11025, w.bits = 8;
    const auto a = pattern(1000, 10), c = pattern(700, 50);
    Media m(100);
    ASSERT_TRUE(m.load(dir.wave("a.wav", w, a), Media::kStream, false, true));
    // The missing part still loads as true and is counted, so partCount is 3 although only two
    // files exist.
    ASSERT_TRUE(m.load(dir.path("missing.wav"), Media::kStream, false, true));
    ASSERT_TRUE(m.load(dir.wave("c.wav", w, c), Media::kStream, false, true));
    EXPECT_EQ(m.partCount(), 3);
    std::vector<uint8_t> out(2000, 0);
    // Of the 2000 bytes asked for, 1000 + 700 arrive, and c's first byte follows a's last
    // directly.
    EXPECT_EQ(m.readStream(out.data(), 2000), 1700u);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), out.begin()));
    EXPECT_TRUE(std::equal(c.begin(), c.end(), out.begin() + 1000));
    EXPECT_EQ(m.size(), 1700u);
    // Back to the start of the first part.
    ASSERT_TRUE(m.rewind(0.0f));
    EXPECT_EQ(m.readStream(out.data(), 10), 10u);
    EXPECT_EQ(out[0], a[0]);
}
