/*
 * Runs generated movies through the movie player from the bottom up: single chunks first, then the
 * sound codecs and picture decoders, then whole movies played to their end. The expected results
 * come from the wvegen writer, which builds the chunks and frames and gives the CRCs that decoded
 * pictures are compared with. Chunk tests read through a hand-wired player, while playback tests
 * fill a descriptor, open it and play it, collecting results in the frame callback because the
 * player is gone once the movie is released. A worker movie runs on a thread of its own, so those
 * tests poll the descriptor's state until it reads released before checking the totals.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "WveWriter.h"
#include "platform/audio.h"
#include "platform/time.h"
#include "platform/video/profile.h"
#include <atomic>
#include <thread>
#include "video/MoviePlayer.h"

using namespace video;
using wvegen::Bytes;

namespace {

// A player reading bytes from memory, its rings ready, for the chunk and decoder tests.
struct ChunkReader {
    // Members are initialised in declaration order, so d has to stand before p, which is built
    // from it.
    MovieDescriptor d;
    MovieFile f;
    MoviePlayer p{d};
    Bytes bytes;
    // The file is opened on the member's bytes, not on the argument, which has been moved from by
    // then. Both that pointer and p.file refer to this very object, so a reader must stay where it
    // was built.
    explicit ChunkReader(Bytes b, bool audio = true) : bytes(std::move(b)) {
        f.openMemory(bytes.data(), bytes.size());
        p.frameRing.assign(MoviePlayer::kFrameRingBytes, 0);
        p.audioRing.assign(MoviePlayer::kAudioRingBytes, 0);
        p.work.assign(32768, 0);
        p.file = &f;
        d.hasAudio = audio;
    }
};

Bytes withChunk(const char* tag, const Bytes& payload) {
    Bytes b;
    wvegen::chunk(b, tag, payload);
    return b;
}

// Plays bytes in memory mode on the calling thread; onFrame sees every frame.
struct MemoryPlay {
    MovieDescriptor d;
    MovieFile f;
    std::vector<uint8_t> buf[2];
    // One CRC per shown frame, taken over the decoded palette indices rather than the 16-bit pels.
    // It stays empty in tests that put their own callback in place of the default one.
    std::vector<uint32_t> crcs;
    // Atomic because a worker movie raises it on its own thread while the test reads it.
    std::atomic<int> frames{0};
    Bytes bytes;  // the movie stays alive for a worker thread
    // The capacity is in bytes and holds for each of the two buffers. The default of 2 MiB has
    // room for the largest frames here, 800 x 740 pels of 2 bytes, which is 1184000 bytes.
    MovieDescriptor* open(const Bytes& movie, uint32_t flags = 0, uint32_t capacity = 2 * 1024 * 1024) {
        bytes = movie;
        f.openMemory(bytes.data(), bytes.size());
        d.flags = kMovieMemory | kMovieCallerFile | kMovieCallback | flags;
        d.file = &f;
        for (auto& b : buf) b.assign(capacity, 0);
        d.frameBuffers[0] = buf[0].data();
        d.frameBuffers[1] = buf[1].data();
        d.frameBufferBytes = capacity;
        // The lambda holds this and looks up d.player only when a frame arrives, so it can be set
        // before openMovie has made the player. Returning 0 lets the movie go on; a nonzero result
        // stops it.
        d.frameCallback = [this] {
            ++frames;
            const PaletteDecoder& pd = d.player->palette;
            crcs.push_back(wvegen::crc32(pd.current.data(), pd.current.size()));
            return 0;
        };
        return openMovie("", nullptr, &d);
    }
    int play(const Bytes& movie, uint32_t flags = 0) {
        // -99 differs from the 1, 0 and -1 that the tests expect of playMovie, so a failed open
        // can't pass for a playback result.
        if (!open(movie, flags)) return -99;
        return playMovie(&d);
    }
};

}  // namespace

// Pins the result codes of readMovieChunk: 0 for a sound header, 2 for stored sound data, 4 for
// the SCCl and SCLl group, 1 for a picture, -1 for an end tag and -2 for a chunk passed over. Tags
// are case-sensitive, so schl gives -2 where SCHl gives 0.
TEST(MovieChunks, EverySpellingGivesItsResult) {
    struct Case { const char* tag; bool audio; int result; };
    const Case cases[] = {
        {"SCHl", true, 0}, {"lHCS", true, 0}, {"1SNh", true, 0}, {"SEAD", true, 0},
        {"SCDl", true, 2}, {"1SNd", true, 2}, {"SNDC", true, 2}, {"CDNS", true, 2}, {"SCDl", false, -2},
        {"SCCl", true, 4}, {"lCCS", true, 4}, {"SCLl", true, 4}, {"lLCS", true, 4},
        {"SCEl", true, -1}, {"1SNe", true, -1}, {"SEND", true, -1},
        {"TGVk", true, 1}, {"kVGT", true, 1}, {"TGVf", true, 1}, {"fVGT", true, 1}, {"MQZf", true, 1},
        {"pQGT", true, 1}, {"QZ2f", true, 1}, {"pIQT", true, 1}, {"XXXX", true, -2}, {"schl", true, -2},
    };
    const Bytes pcm = wvegen::pcmPacket({1, 2, 3, 4}, 2);
    for (const Case& c : cases) {
        // The SCDl case without audio still gets a well-formed packet, so its -2 can only come
        // from hasAudio and not from a bad payload.
        Bytes payload = c.result == 0 ? wvegen::audioHeader(2, 22050, 0) : c.result == 2 || !c.audio ? pcm : Bytes(12, 0);
        ChunkReader r(withChunk(c.tag, payload), c.audio);
        // Each case reads a lone chunk with no header before it, so the channel count that matches
        // the stereo packet is set by hand.
        r.p.format.channels = 2;
        EXPECT_EQ(r.p.readMovieChunk(), c.result) << c.tag;
        // Skipped, ignored and stored chunks all leave the file at the next header.
        if (c.result != -1) {
            EXPECT_EQ(r.f.tell(), long(r.bytes.size())) << c.tag;
        }
    }
}

TEST(MovieChunks, AudioHeaderSetsFormatAndBoundsItsRecords) {
    ChunkReader r(withChunk("SCHl", wvegen::audioHeader(2, 44100, 7)));
    ASSERT_EQ(r.p.readMovieChunk(), 0);
    EXPECT_EQ(r.p.format.channels, 2);
    EXPECT_EQ(r.p.format.rate, 44100);
    EXPECT_EQ(r.p.format.codec, 7);
    const uint8_t ffe[2] = {0xFF, 0xFE};
    // Record values are big-endian and signed at their own width: FF FE is -2, and 80 00 01 is
    // -8388608 + 1.
    EXPECT_EQ(movieRecordValue(ffe, 2), -2);
    const uint8_t three[3] = {0x80, 0, 1};
    EXPECT_EQ(movieRecordValue(three, 3), -8388607);
    // A rate or channel count no sound buffer can take keeps the defaults; a record running
    // past the payload ends the list.
    MovieAudioFormat fmt;
    // After the lead bytes and 0xFD come records of tag, length and value. 0x84 asks for a rate of
    // 10 and 0x82 for 5 channels, both refused. 0x83 claims nine bytes with one left, so the codec
    // keeps its 0.
    const uint8_t bad[] = {0, 0, 0, 0, 0xFD, 0x84, 1, 10, 0x82, 1, 5, 0x83, 9, 7};
    parseAudioHeaderPayload(bad, sizeof bad, fmt);
    EXPECT_EQ(fmt.rate, 22050);
    EXPECT_EQ(fmt.channels, 1);
    EXPECT_EQ(fmt.codec, 0);
}

TEST(MovieChunks, FirstTagDecidesWhetherTheMovieHasSound) {
    for (const char* tag : {"SCHl", "lHCS", "SEAD", "1SNh"}) {
        Bytes m = withChunk(tag, wvegen::audioHeader(1, 22050, 0));
        wvegen::chunk(m, "SCEl", {});
        MemoryPlay mp;
        ASSERT_TRUE(mp.open(m));
        // lHCS is the odd one out: readMovieChunk accepts it as a header, yet as the first tag it
        // leaves the movie without sound.
        EXPECT_EQ(mp.d.hasAudio, std::string(tag) != "lHCS") << tag;
        // Playing through to the end tag is what releases the player that open made.
        playMovie(&mp.d);
    }
}

TEST(MovieAudioCodecs, BlockAdpcm) {
    // Room for four blocks of 28 frames, two samples to a frame.
    int16_t out[2 * 28 * 4];
    BlockAdpcmState st;
    // 12 + 30k + r bytes decode k blocks of 28 frames; all zeros from a zero state is silence.
    for (int k = 0; k <= 3; ++k)
        for (int r : {0, 1, 29}) {
            // A stereo block takes 30 bytes, 15 for each channel, after the 12 lead bytes. With r
            // = 29 the next block is one byte short and must not be decoded or counted.
            Bytes p(size_t(12 + 30 * k + r), 0);
            // The buffer starts as sevens so that the zeros checked below must have been written
            // by the decoder.
            std::fill(std::begin(out), std::end(out), int16_t(7));
            EXPECT_EQ(decodeBlockAdpcmPacket(p.data(), p.size(), 2, st, out, 28 * 4), size_t(28 * k));
            for (int i = 0; i < 56 * k; ++i) ASSERT_EQ(out[i], 0);
        }
    // Coefficient index 1 with code 0 decays by 240/256 a sample; an index past the table's
    // four predicts nothing.
    Bytes p(12 + 15, 0);
    // Bytes 4 and 5 hold the previous sample, low byte first, from which the first prediction is
    // made.
    p[4] = uint8_t(10000 & 0xFF);
    p[5] = uint8_t(10000 >> 8);
    p[12] = 0x10;
    ASSERT_EQ(decodeBlockAdpcmPacket(p.data(), p.size(), 1, st, out, 28), 28u);
    // (240 * 10000 + 128) >> 8 is 9375, and the next sample is 8789. That one is read from out[2]
    // because output is interleaved stereo even for a mono packet.
    EXPECT_EQ(out[0], (240 * 10000 + 128) >> 8);
    EXPECT_EQ(out[2], (240 * out[0] + 128) >> 8);
    // The high four bits of the block's first byte pick the coefficients. Index 15 lies outside
    // the table, so the same starting sample of 10000 now gives 0.
    p[12] = 0xF0;
    ASSERT_EQ(decodeBlockAdpcmPacket(p.data(), p.size(), 1, st, out, 28), 28u);
    EXPECT_EQ(out[0], 0);
}

TEST(MovieAudioCodecs, ImaCarriesStateAcrossPacketsAndPcmStaysInItsPayload) {
    std::vector<int16_t> tone;
    // Left is a sine and right a ramp, so state mixed up between the channels would show in the
    // result.
    for (int i = 0; i < 400; ++i) tone.insert(tone.end(), {int16_t(9000 * std::sin(i * 0.07)), int16_t(i * 40)});
    wvegen::ImaEncoder enc;
    Bytes coded = wvegen::imaPacket(enc, tone);
    std::vector<int16_t> whole(800), split(800);
    ImaState a, b;
    ASSERT_EQ(decodeImaPacket(coded.data(), coded.size(), a, whole.data(), 400), 400u);
    // One byte holds one stereo frame, so cutting at byte 123 means 123 frames, or 246 samples.
    // The second call has to go on from the state the first left in b for the halves to equal the
    // whole.
    decodeImaPacket(coded.data(), 123, b, split.data(), 400);
    decodeImaPacket(coded.data() + 123, coded.size() - 123, b, split.data() + 246, 400 - 123);
    EXPECT_EQ(whole, split);
    double err = 0;
    // Index 200 is frame 100; the frames before it are left out while the step is still growing to
    // fit the signal.
    for (size_t i = 200; i < whole.size(); ++i) err = std::max(err, std::fabs(double(whole[i]) - tone[i]));
    EXPECT_LT(err, 1500);  // once the step has adapted, encoder and decoder agree
    // A PCM count beyond the payload decodes what is there; mono goes to both channels.
    Bytes pcm = wvegen::pcmPacket({100, -200, 300}, 1);
    pcm[0] = 200;
    int16_t out[16] = {};
    // There is room for 8 frames, so the count of 3 comes from the payload's end and not from the
    // capacity.
    ASSERT_EQ(decodePcmPacket(pcm.data(), pcm.size(), 1, out, 8), 3u);
    EXPECT_EQ(out[2], -200);
    EXPECT_EQ(out[3], -200);
}

TEST(MovieAudioCodecs, VolumeIsHundredthsOfADecibel) {
    // The scale is 2000 * log10(v / 65535): half level gives -602 and a tenth -2000. Zero has no
    // logarithm and takes the floor of -10000.
    const std::pair<int, int32_t> cases[] = {{0, -10000}, {65535, 0}, {32767, -602}, {6553, -2000}, {1, -9633}};
    for (auto [v, db] : cases) EXPECT_EQ(movieVolumeToHundredthsDb(v), db) << v;
    // Silent timing runs at the movie's byte rate: 1 s of 22050 Hz stereo is 88200 bytes.
    EXPECT_EQ(silentBytesForMs(1000, 22050), 88200u);
    // 15 ms at 44100 Hz is 661.5 frames. It is cut to 661 whole frames of 4 bytes, since half a
    // frame would swap the channels.
    EXPECT_EQ(silentBytesForMs(15, 44100), 2644u);
}

TEST(MovieFrameDecoders, LzCommands) {
    // Puts the stream header before the given commands and returns just the bytes that were
    // produced. In the two-byte copy command the first byte holds length - 3 from bit 2 up and the
    // count of leading literals in its low two bits; the second byte holds distance - 1.
    auto lz = [](Bytes cmds) {
        // The last three header bytes stay zero while the outputs differ in length, so the result
        // is bounded by the commands and the capacity, not by them.
        Bytes s = {0x10, 0xFB, 0, 0, 0};
        s.insert(s.end(), cmds.begin(), cmds.end());
        uint8_t out[64];
        size_t n = lzDecompress(s.data(), s.size(), out, sizeof out);
        return Bytes(out, out + n);
    };
    EXPECT_EQ(lz({0xFC}), Bytes{});
    EXPECT_EQ(lz({0xE0, 1, 2, 3, 4, 0xFC}), (Bytes{1, 2, 3, 4}));
    // One literal, then distance 1 length 5: six equal bytes.
    EXPECT_EQ(lz({uint8_t((5 - 3) << 2 | 1), 0, 9, 0xFC}), Bytes(6, 9));
    // The low two bits of the end command count the literals that follow it: 0xFC has none, 0xFD
    // has one.
    EXPECT_EQ(lz({0xFD, 7}), Bytes{7});
    // A back-reference before the output's start, or past the capacity, is cut off.
    EXPECT_EQ(lz({uint8_t((5 - 3) << 2 | 1), 1, 9, 0xFC}), Bytes{9});
    // Four literals leave 60 bytes of room and the copy asks for more, so the output stops at
    // exactly 64.
    EXPECT_EQ(lz({0xE0, 1, 2, 3, 4, 0xBF, 0, 0}).size(), 64u);
    // The writer's output reads back whole.
    std::mt19937 rng(5);
    Bytes data(20000);
    // Stretches of 350 bytes alternate between long runs and noise of four values, so the data
    // calls for both long copies and literals.
    for (size_t i = 0; i < data.size(); ++i) data[i] = i % 700 < 350 ? uint8_t(i / 97) : uint8_t(rng() % 4);
    Bytes c = wvegen::lzCompress(data.data(), data.size());
    // The 16 spare bytes let a decoder that runs on too far show up as a wrong count.
    Bytes back(data.size() + 16);
    EXPECT_EQ(lzDecompress(c.data(), c.size(), back.data(), back.size()), data.size());
    back.resize(data.size());
    EXPECT_EQ(back, data);
    EXPECT_LT(c.size(), data.size() * 3 / 4);
}

TEST(MovieFrameDecoders, CodedBlocksAndPlacement) {
    // A coded block is four colours and then 2 bits for each of 16 pels, so zero bits pick the
    // first colour throughout and set bits the fourth.
    const uint8_t zero[8] = {10, 11, 12, 13, 0, 0, 0, 0}, ones[8] = {10, 11, 12, 13, 0xFF, 0xFF, 0xFF, 0xFF};
    // Pel 0 sits in the top two bits of the last byte, which is why 0xC0 there changes it alone.
    const uint8_t first[8] = {10, 11, 12, 13, 0, 0, 0, 0xC0};  // pel 0 takes c3
    uint8_t out[16];
    expandCodedBlock(zero, out);
    EXPECT_EQ(Bytes(out, out + 16), Bytes(16, 10));
    expandCodedBlock(ones, out);
    EXPECT_EQ(Bytes(out, out + 16), Bytes(16, 13));
    expandCodedBlock(first, out);
    EXPECT_EQ(out[0], 13);
    EXPECT_EQ(out[1], 10);

    MovieDescriptor d;
    d.frameWidth = 320;
    d.frameHeight = 240;
    d.flags = kMovieCentreX | kMovieCentreY;
    // Centring halves what is left over: (640 - 320) / 2 is 160 and (480 - 240) / 2 is 120.
    MoviePlacement m = placeMovieFrame(d, 640, 480);
    EXPECT_EQ(m.x, 160);
    EXPECT_EQ(m.y, 120);
    d.flags = 0x840183;  // the shell's flags: offsets and destination size
    d.destWidth = 640;
    d.destHeight = 480;
    d.offsetX = 5;
    m = placeMovieFrame(d, 640, 480);
    EXPECT_EQ(m.x, 5);
    EXPECT_EQ(m.width, 640);
    EXPECT_EQ(m.srcWidth, 320);
    // Only the flags change here; the offset and destination size from the step before are still
    // set. Interlace turns 240 rows into 480 source rows.
    d.flags = kMovieInterlace | kMovieDoubleWidth;
    m = placeMovieFrame(d, 640, 480);
    EXPECT_EQ(m.srcHeight, 480);
    EXPECT_EQ(m.width, 640);
}

TEST(MovieFrameDecoders, BadDeltaFramesKeepTheReference) {
    wvegen::SampleMovie sm;
    sm.width = 16;
    sm.height = 8;
    wvegen::PaletteImage a = wvegen::sampleFrame(sm, 0), b = wvegen::sampleFrame(sm, 1);
    PaletteDecoder pd;
    Bytes delta = wvegen::deltaFrame(a, b, {{0, 0}});
    EXPECT_FALSE(decodeDeltaFrame(pd, delta.data(), delta.size()));  // before any key frame
    Bytes key = wvegen::keyFrame(a, wvegen::samplePalette());
    ASSERT_TRUE(decodeKeyFrame(pd, key.data(), key.size(), 100));
    EXPECT_EQ(pd.current, a.pels);
    for (uint16_t B : {0, 33}) {
        Bytes bad = delta;
        // Both values lie outside what byte 6 may hold. The refusal has to come before a pel is
        // touched, because current is also the reference for the next delta frame.
        bad[6] = uint8_t(B);
        EXPECT_FALSE(decodeDeltaFrame(pd, bad.data(), bad.size())) << B;
        EXPECT_EQ(pd.current, a.pels);
    }
    // A vector leading out of the image, and indices past the tables or the payload, leave
    // those blocks as the reference has them.
    Bytes wild = wvegen::deltaFrame(a, a, {{0, 0}});
    wild[12] = 0xFF;  // x = -1 ... the vector's low bits
    wild[13] = 0x01;  // x = 511 - out of the image
    // Only 16 bytes are passed, so whatever the frame holds beyond them counts as past the
    // payload. The frame is still accepted, unlike the ones above.
    ASSERT_TRUE(decodeDeltaFrame(pd, wild.data(), 16));
    EXPECT_EQ(pd.current, a.pels);
    // A good delta still gives b exactly, which shows that the damaged frames left the reference
    // at a.
    ASSERT_TRUE(decodeDeltaFrame(pd, delta.data(), delta.size()));
    EXPECT_EQ(pd.current, b.pels);
    // Sizes off the 4-pel grid or past the limit are refused.
    for (auto [w, h] : {std::pair{0, 8}, {18, 8}, {16, 2052}}) {
        Bytes k = key;
        // Width and height are 16-bit, low byte first: 2052 is 0x0804, stored as 04 08. It is a
        // multiple of 4, so it is refused for its size alone, while 18 is refused for the grid.
        k[0] = uint8_t(w); k[1] = uint8_t(w >> 8); k[2] = uint8_t(h); k[3] = uint8_t(h >> 8);
        EXPECT_FALSE(decodeKeyFrame(pd, k.data(), k.size(), 100)) << w << "x" << h;
    }
}

TEST(MoviePlayback, EveryFrameMatchesTheWriterAndTheBufferHoldsItsPels) {
    for (int codec : {0, 7, 10}) {
        wvegen::SampleMovie sm;
        sm.width = 64;
        sm.height = 48;
        sm.fps = 30;
        sm.seconds = 1;
        sm.codec = codec;
        sm.keyEvery = 7;
        wvegen::Generated g = wvegen::makeSampleMovie(sm);
        MemoryPlay mp;
        ASSERT_EQ(mp.play(g.file), 1);
        EXPECT_EQ(mp.crcs, g.frameCrcs) << codec;
        EXPECT_EQ(mp.d.state.load(), kMovieReleased);
        // The player no longer exists after playback, so whatever a test wants from it has to be
        // taken in the callback.
        EXPECT_EQ(mp.d.player, nullptr);
    }
    // The last frame in 5-6-5 pels: the gradient's colour at a corner, the square's white.
    wvegen::SampleMovie sm;
    sm.width = 64;
    sm.height = 48;
    sm.sound = false;
    sm.seconds = 1;
    wvegen::Generated g = wvegen::makeSampleMovie(sm);
    MemoryPlay mp;
    ASSERT_EQ(mp.play(g.file), 1);
    // After the last frame the buffers were swapped: the newest frame is frameBuffers[1].
    auto* pels = static_cast<const uint16_t*>(mp.d.frameBuffers[1]);
    wvegen::PaletteImage last = wvegen::sampleFrame(sm, sm.fps * sm.seconds - 1);
    // Two opposite corners, then row 24, column 30, which lies inside the square.
    for (size_t i : {size_t(0), last.pels.size() - 1, size_t(24 * 64 + 30)}) {
        const uint8_t* c = &g.palette[3 * last.pels[i]];
        // Red and blue keep their top 5 bits and green its top 6, so white, 255 in each, becomes
        // 0xFFFF.
        EXPECT_EQ(pels[i], uint16_t((c[0] >> 3) << 11 | (c[1] >> 2) << 5 | (c[2] >> 3))) << i;
    }
}

TEST(MoviePlayback, CallbackStopsAfterOneFrameAndTheWorkerRuns) {
    wvegen::SampleMovie sm;
    sm.width = 32;
    sm.height = 16;
    wvegen::Generated g = wvegen::makeSampleMovie(sm);
    MemoryPlay mp;
    ASSERT_TRUE(mp.open(g.file));
    // Replaces the counting callback after open and before play. Its 1 on the first frame ends the
    // movie, and playMovie still returns 1, as for a movie played to its end.
    mp.d.frameCallback = [&] { return ++mp.frames == 1 ? 1 : 0; };
    EXPECT_EQ(playMovie(&mp.d), 1);
    EXPECT_EQ(mp.frames, 1);
    EXPECT_EQ(mp.d.state.load(), kMovieReleased);

    MemoryPlay w;
    sm.seconds = 1;
    ASSERT_TRUE(w.open(wvegen::makeSampleMovie(sm).file, kMovieWorker));
    EXPECT_EQ(playMovie(&w.d), 0);
    // Waits at most about 4 seconds for a one-second movie. The worker uses w's descriptor,
    // buffers and bytes, so w must not go out of scope before the state reads released.
    for (int i = 0; i < 400 && w.d.state.load() != kMovieReleased; ++i) plat::time::sleepMs(10);
    EXPECT_EQ(w.d.state.load(), kMovieReleased);
    EXPECT_EQ(w.frames, sm.fps);
}

TEST(MoviePlayback, SilentClockKeepsTime) {
    // Without a sound device a movie with sound is paced by elapsed time at its byte rate.
    wvegen::SampleMovie sm;
    sm.width = 32;
    sm.height = 16;
    sm.seconds = 3;
    MemoryPlay mp;
    ASSERT_EQ(mp.play(wvegen::makeSampleMovie(sm).file), 1);
    EXPECT_NEAR(mp.d.playTime, 3000, 300);
    // Three seconds at the sample movie's 15 frames a second.
    EXPECT_EQ(mp.frames, 45);
    // A movie without sound is not paced at all.
    sm.sound = false;
    MemoryPlay fast;
    ASSERT_EQ(fast.play(wvegen::makeSampleMovie(sm).file), 1);
    // Half the movie's length is a generous limit for decoding alone and still far from the 3000
    // ms that pacing would take.
    EXPECT_LT(fast.d.playTime, 1500);
    EXPECT_EQ(fast.frames, 45);
}

TEST(MoviePlayback, PauseThenCatchUp) {
    wvegen::SampleMovie sm;
    sm.width = 32;
    sm.height = 16;
    sm.seconds = 2;
    MemoryPlay mp;
    ASSERT_TRUE(mp.open(wvegen::makeSampleMovie(sm).file, kMovieWorker));
    ASSERT_EQ(playMovie(&mp.d), 0);
    plat::time::sleepMs(300);
    mp.d.state.store(kMoviePauseRequest);
    // Gives the worker time to see the request and finish the frame in hand; a count taken at once
    // could still rise by one.
    plat::time::sleepMs(50);
    int before = mp.frames;
    plat::time::sleepMs(500);
    EXPECT_EQ(mp.frames, before);  // nothing is decoded while paused
    mp.d.state.store(kMovieRunning);
    for (int i = 0; i < 500 && mp.d.state.load() != kMovieReleased; ++i) plat::time::sleepMs(10);
    EXPECT_EQ(mp.d.state.load(), kMovieReleased);
    // Two seconds at 15 frames a second: the pause delays frames but loses none.
    EXPECT_EQ(mp.frames, 30);
}

TEST(MovieFaults, BadInputIsRefusedInsideItsBuffers) {
    auto key = [] {
        wvegen::SampleMovie sm;
        sm.width = 16;
        sm.height = 8;
        return wvegen::keyFrame(wvegen::sampleFrame(sm, 0), wvegen::samplePalette());
    };
    Bytes small = withChunk("SCHl", wvegen::audioHeader(1, 22050, 0));
    // A chunk's size counts its own 8 bytes of tag and size, so 4 can't be right and there is no
    // way to find the next header.
    small.insert(small.end(), {'T', 'G', 'V', 'k', 4, 0, 0, 0});  // size below 8
    Bytes past = withChunk("TGVk", key());
    past[4] += 50;  // the payload runs past the file
    Bytes unknown = withChunk("ABCD", Bytes(40, 0xEE));
    Bytes k = key();
    unknown.insert(unknown.end(), {'T', 'G', 'V', 'k'});
    // The size is the payload plus the 8 bytes of tag and size.
    wvegen::put32(unknown, uint32_t(k.size() + 8));
    unknown.insert(unknown.end(), k.begin(), k.end());
    Bytes bigAudio = withChunk("SCHl", wvegen::audioHeader(1, 22050, 0));
    // 20000 mono samples of 2 bytes make 40000 bytes, well over the 32764 limit. The key frame
    // after them shows that reading goes on at the right place.
    wvegen::chunk(bigAudio, "SCDl", wvegen::pcmPacket(std::vector<int16_t>(20000, 5), 1));
    wvegen::chunk(bigAudio, "TGVk", key());
    Bytes bigFrame = withChunk("TGVk", Bytes(700000, 0));
    wvegen::chunk(bigFrame, "TGVk", key());
    Bytes codec = withChunk("SCHl", wvegen::audioHeader(2, 22050, 5));
    wvegen::chunk(codec, "SCDl", Bytes(100, 1));
    wvegen::chunk(codec, "TGVk", key());
    Bytes early = withChunk("TGVf", Bytes(40, 0));
    wvegen::chunk(early, "TGVk", key());
    struct Case { const char* name; Bytes movie; int frames; };
    // The frame count tells the two outcomes apart: a broken size ends the movie with no frames,
    // while a chunk that is merely unusable is passed over and the key frame behind it is shown. A
    // delta frame before a key frame still reaches the callback, hence 2.
    const Case cases[] = {
        {"size below 8", small, 0}, {"payload past the end", past, 0}, {"unknown tag skipped", unknown, 1},
        {"audio over 32764 skipped", bigAudio, 1}, {"frame of 700000 skipped", bigFrame, 1},
        {"unknown codec dropped", codec, 1}, {"delta before key", early, 2},
    };
    for (const Case& c : cases) {
        MemoryPlay mp;
        int good = 0;
        ASSERT_TRUE(mp.open(c.movie)) << c.name;
        mp.d.frameCallback = [&] {
            ++mp.frames;
            good += mp.d.player->palette.haveKey;
            return 0;
        };
        // Even a movie cut short by a bad size returns 1 and is released like one that reached its
        // end.
        EXPECT_EQ(playMovie(&mp.d), 1) << c.name;
        EXPECT_EQ(mp.frames, c.frames) << c.name;
        EXPECT_EQ(mp.d.state.load(), kMovieReleased) << c.name;
    }
}

TEST(MovieFaults, LargeFramesWaitForTheirRingSpace) {
    // Frames of ~600 KB: two never fit the frame ring at once, so each store waits until the
    // frame before it is shown; overwriting a queued frame would show the next one twice.
    const int w = 800, h = 740;
    std::mt19937 rng(9);
    Bytes movie;
    std::vector<uint32_t> want;
    for (int f = 0; f < 4; ++f) {
        wvegen::PaletteImage img{w, h, Bytes(size_t(w) * h)};
        // Random pels don't compress, which keeps each frame near its 592000 raw bytes.
        for (auto& p : img.pels) p = uint8_t(rng());
        Bytes kf = wvegen::keyFrame(img, wvegen::samplePalette());
        // The frames must be too large for two to share the ring, yet below the 700000 bytes at
        // which a frame is skipped.
        ASSERT_GT(kf.size(), 590000u);
        ASSERT_LT(kf.size(), 700000u);
        wvegen::chunk(movie, "TGVk", kf);
        want.push_back(wvegen::crc32(img.pels.data(), img.pels.size()));
    }
    MemoryPlay mp;
    ASSERT_EQ(mp.play(movie), 1);
    EXPECT_EQ(mp.crcs, want);
    // A frame larger than the caller's buffers is decoded but not written into them.
    MemoryPlay tight;
    // A frame needs 1184000 bytes and each buffer has 4096. The callback still runs for all four
    // frames while the buffer keeps its zeros.
    ASSERT_TRUE(tight.open(movie, 0, 4096));
    EXPECT_EQ(playMovie(&tight.d), 1);
    EXPECT_EQ(tight.frames, 4);
    EXPECT_EQ(tight.buf[0], Bytes(4096, 0));
}

TEST(MovieFaults, OpenFailsCleanly) {
    MovieDescriptor d;
    EXPECT_EQ(openMovie("no/such/movie.wve", nullptr, &d), nullptr);
    EXPECT_EQ(d.player, nullptr);
    d.flags = kMovieCallerFile;
    EXPECT_EQ(openMovie("", nullptr, &d), nullptr);  // no caller's file
    // Playing a descriptor whose open failed gives -1, since it has no player.
    EXPECT_EQ(playMovie(&d), -1);
}

namespace {
// The null sink's cursors move only when told: a thread moves them on with the real clock.
struct NullSinkClock {
    plat::audio::Device* dev;
    std::atomic<bool> run{true};
    std::thread t;
    NullSinkClock() {
        plat::profile::set(plat::profile::Profile::Test);
        dev = plat::audio::Device::open();
        // Started last, because the loop uses dev as soon as it runs.
        t = std::thread([this] {
            uint32_t last = plat::time::tickMs();
            while (run.load()) {
                plat::time::sleepMs(5);
                // Whole 20 ms steps: 441 frames exactly at 22050 Hz, so no remainder is carried.
                uint32_t steps = (plat::time::tickMs() - last) / 20;
                if (steps) dev->advance(steps * 20);
                // Moves on by the steps taken and not to the present time, so the rest is kept:
                // after 47 ms two steps are played and 7 ms count towards the next. The unsigned
                // subtraction also stays right when the tick counter wraps.
                last += steps * 20;
            }
        });
    }
    // The thread has to be joined before the device is closed, as it may be in the middle of
    // advancing it.
    ~NullSinkClock() {
        run.store(false);
        t.join();
        plat::audio::Device::close();
    }
};

int peak(const std::vector<int16_t>& s) {
    int p = 0;
    // Widened to int before abs, so that -32768 gives 32768 instead of overflowing 16 bits.
    for (int16_t v : s) p = std::max(p, std::abs(int(v)));
    return p;
}
}  // namespace

TEST(MoviePlayback, SoundOnTheNullSinkPacesAndObeysTheVolume) {
    // Declared before the movies, so the cursors keep moving for as long as one of them plays; a
    // movie with sound on this device would otherwise wait for a cursor that stands still.
    NullSinkClock clock;
    ASSERT_NE(clock.dev, nullptr);
    wvegen::SampleMovie sm;
    sm.width = 32;
    sm.height = 16;
    sm.seconds = 2;
    sm.codec = 0;
    sm.channels = 1;
    Bytes movie = wvegen::makeSampleMovie(sm).file;
    for (int volume : {65535, 0}) {
        // Empties the recording so that the peak measured below belongs to this volume alone.
        clock.dev->clearRecording();
        MemoryPlay mp;
        ASSERT_TRUE(mp.open(movie, kMovieSound));
        setMovieVolume(&mp.d, volume);
        ASSERT_EQ(playMovie(&mp.d), 1);
        EXPECT_NEAR(mp.d.playTime, 2000, 200) << volume;
        EXPECT_EQ(mp.frames, 30);
        int p = peak(clock.dev->recorded());
        if (volume) {
            EXPECT_GT(p, 4000);  // the tone's 8000 at full level
        } else {
            EXPECT_EQ(p, 0);
        }
    }
}

TEST(MoviePlayback, GeneratedStartUpMoviesMatchTheirSidecars) {
    for (const char* name : {"Tolan.wve", "intro.wve"}) {
        std::string path = std::string(VEXA_MOVIES) + "/" + name;
        std::vector<uint32_t> want;
        // The sidecar lists one hexadecimal CRC per frame. If it can't be opened, want stays empty
        // and the check for 45 entries, 3 seconds at 15 frames, fails the test.
        if (std::FILE* f = std::fopen((path + ".crc").c_str(), "r")) {
            unsigned v = 0;
            while (std::fscanf(f, "%x", &v) == 1) want.push_back(v);
            std::fclose(f);
        }
        ASSERT_EQ(want.size(), 45u) << name;
        MovieDescriptor d;
        std::vector<uint32_t> got;
        std::vector<uint8_t> a(320 * 240 * 2), b(320 * 240 * 2);
        // Without kMovieCallerFile, openMovie opens the path itself instead of taking a file from
        // the descriptor.
        d.flags = kMovieMemory | kMovieCallback;
        d.frameBuffers[0] = a.data();
        d.frameBuffers[1] = b.data();
        d.frameBufferBytes = uint32_t(a.size());
        d.frameCallback = [&] {
            const PaletteDecoder& pd = d.player->palette;
            got.push_back(wvegen::crc32(pd.current.data(), pd.current.size()));
            return 0;
        };
        ASSERT_TRUE(openMovie(path, nullptr, &d)) << name;
        EXPECT_TRUE(d.hasAudio);
        ASSERT_EQ(playMovie(&d), 1);
        EXPECT_EQ(got, want) << name;
        EXPECT_EQ(d.frameWidth, 320);
        EXPECT_EQ(d.frameHeight, 240);
        EXPECT_NEAR(d.playTime, 3000, 300) << name;
    }
}
