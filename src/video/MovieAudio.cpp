/*
 * Turns a movie's sound packets into interleaved 16-bit stereo and streams them into a circular
 * sound buffer. parseAudioHeaderPayload yields the format, maxPacketFrames the output room a
 * packet can need, and the decoder for the codec fills it; block ADPCM reloads its history from
 * each packet, while IMA carries its state on, so IMA packets must be decoded in order.
 * movieAudioThread moves queued slots into the free part of the buffer, following the play cursor
 * or, when that stands still, the clock.
 */
#include "video/MovieAudio.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio.h"
#include "platform/log.h"
#include "platform/time.h"
#include "video/MoviePlayer.h"

namespace video {

namespace {

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
int16_t les16(const uint8_t* p) { return int16_t(uint16_t(p[0] | p[1] << 8)); }
int16_t clamp16(int32_t v) { return int16_t(std::clamp(v, -32768, 32767)); }

// Predictor weights in 1/256, for the last sample and the one before it: row 2 takes 460/256 of
// the last sample less 208/256 of the older one.
constexpr int32_t kCoef1[4] = {0, 240, 460, 392};
constexpr int32_t kCoef2[4] = {0, 0, -208, -220};

constexpr int32_t kImaSteps[89] = {
    7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66, 73, 80, 88, 97,
    107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544, 598, 658, 724,
    796, 876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272, 2499, 2749, 3024, 3327, 3660, 4026,
    4428, 4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500,
    20350, 22385, 24623, 27086, 29794, 32767};
constexpr int32_t kImaAdjust[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

// The difference table, row per step index, so a sample costs two lookups.
struct ImaTables {
    int32_t diff[89][16];
    ImaTables() {
        for (int i = 0; i < 89; ++i)
            for (int n = 0; n < 16; ++n) {
                int32_t t = kImaSteps[i];
                // Each part is shifted on its own, so its fraction is lost before the sum. With
                // step 16 (index 8), code 5 gives 2 + 16 + 4 = 22, and code 13, the same with the
                // sign bit, -22.
                int32_t d = (t >> 3) + ((n & 4) ? t : 0) + ((n & 2) ? t >> 1 : 0) + ((n & 1) ? t >> 2 : 0);
                diff[i][n] = (n & 8) ? -d : d;
            }
    }
};
const ImaTables kIma;

// The difference uses the step index as the previous nibble left it; only then does the index
// move. Holding it within 0..88 keeps the next look-up inside the table.
inline int16_t imaStep(int32_t& pred, int32_t& index, int nibble) {
    pred = std::clamp(pred + kIma.diff[index][nibble], -32768, 32767);
    index = std::clamp(index + kImaAdjust[nibble & 7], 0, 88);
    return int16_t(pred);
}

inline int16_t blockStep(int32_t& cur, int32_t& prev, int k, int s, int nibble) {
    int32_t n = int32_t(uint32_t(nibble) << 28);  // the signed code, scaled to the top bits
    // The coded difference is about nibble * 4096 / 2^s: nibble 1 with s = 4 and no prediction
    // gives (65536 + 128) >> 8 = 256. The 128 rounds to nearest.
    int32_t v = (kCoef1[k] * cur + kCoef2[k] * prev + (n >> (s + 8)) + 128) >> 8;
    int16_t out = clamp16(v);
    prev = cur;
    cur = out;
    return out;
}

}  // namespace

// The sign is taken at the value's own width: FF 38 gives -200, and so does FF FF 38. A length of
// 0 gives 0.
int32_t movieRecordValue(const uint8_t* b, int len) {
    uint32_t v = 0;
    for (int i = 0; i < len; ++i) v = v << 8 | b[i];
    if (len == 1) return int8_t(v);
    if (len == 2) return int16_t(v);
    if (len == 3) return int32_t(v << 8) >> 8;
    return int32_t(v);
}

int parseAudioHeaderPayload(const uint8_t* p, size_t n, MovieAudioFormat& fmt) {
    fmt = MovieAudioFormat{};
    size_t i = 4;
    // Records before the 0xFD marker are skipped by their length.
    while (i < n && p[i] != 0xFD) {
        if (i + 1 >= n) return 0;
        i += 2 + p[i + 1];
    }
    if (i >= n) return 0;
    ++i;
    while (i < n && p[i] != 0x8A) {
        if (i + 1 >= n) break;
        uint8_t tag = p[i];
        int len = p[i + 1];
        if (i + 2 + size_t(len) > n) break;
        // Only the first four bytes of a longer record count, but the step below passes its full
        // length. The record 84 02 56 22 sets the rate to 22050.
        int32_t v = movieRecordValue(p + i + 2, std::min(len, 4));
        switch (tag) {
            case 0x81: fmt.bits = v; break;
            case 0x82: if (v >= 1 && v <= 2) fmt.channels = v; break;
            case 0x83: fmt.codec = v; break;
            case 0x84: if (v >= 100 && v <= 100000) fmt.rate = v; break;
            default: break;
        }
        i += 2 + size_t(len);
    }
    return 0;
}

size_t maxPacketFrames(int codec, int channels, size_t n) {
    switch (codec) {
        case kCodecPcm: return n < 4 ? 0 : (n - 4) / (2 * size_t(channels == 2 ? 2 : 1));
        case kCodecBlockAdpcm: return n < 12 ? 0 : (n - 12) / (channels == 2 ? 30 : 15) * 28;
        case kCodecIma: return n;
        default: return 0;
    }
}

size_t decodePcmPacket(const uint8_t* p, size_t n, int channels, int16_t* out, size_t outFrames) {
    if (n < 4) return 0;
    size_t frames = std::min<size_t>({le32(p), maxPacketFrames(kCodecPcm, channels, n), outFrames});
    const uint8_t* s = p + 4;
    if (channels == 2) {
        std::memcpy(out, s, frames * 4);
    } else {
        for (size_t f = 0; f < frames; ++f) out[2 * f] = out[2 * f + 1] = les16(s + 2 * f);
    }
    return frames;
}

size_t decodeBlockAdpcmPacket(const uint8_t* p, size_t n, int channels, BlockAdpcmState& st, int16_t* out,
                              size_t outFrames) {
    if (n < 12) return 0;
    bool stereo = channels == 2;
    // The history comes from the packet header, so what st held before does not matter and each
    // packet decodes on its own.
    st.current[0] = les16(p + 4);
    st.previous[0] = les16(p + 6);
    st.current[1] = les16(p + 8);
    st.previous[1] = les16(p + 10);
    size_t blockBytes = stereo ? 30 : 15;
    size_t blocks = std::min((n - 12) / blockBytes, outFrames / 28);
    const uint8_t* b = p + 12;
    for (size_t k = 0; k < blocks; ++k, b += blockBytes) {
        int16_t* o = out + k * 56;
        if (stereo) {
            // A coefficient index past the table's four takes the first (no prediction).
            int kl = b[0] >> 4, kr = b[0] & 15, sl = b[1] >> 4, sr = b[1] & 15;
            if (kl > 3) kl = 0;
            if (kr > 3) kr = 0;
            for (int j = 0; j < 28; ++j) {
                o[2 * j] = blockStep(st.current[0], st.previous[0], kl, sl, b[2 + j] >> 4);
                o[2 * j + 1] = blockStep(st.current[1], st.previous[1], kr, sr, b[2 + j] & 15);
            }
        } else {
            int kc = b[0] >> 4, sc = b[0] & 15;
            if (kc > 3) kc = 0;
            // Mono packs two successive samples in a byte, high nibble first; in stereo the two
            // nibbles are the left and right of one frame.
            for (int j = 0; j < 14; ++j) {
                int16_t a = blockStep(st.current[0], st.previous[0], kc, sc, b[1 + j] >> 4);
                int16_t c = blockStep(st.current[0], st.previous[0], kc, sc, b[1 + j] & 15);
                o[4 * j] = o[4 * j + 1] = a;
                o[4 * j + 2] = o[4 * j + 3] = c;
            }
        }
    }
    return blocks * 28;
}

size_t decodeImaPacket(const uint8_t* p, size_t n, ImaState& st, int16_t* out, size_t outFrames) {
    size_t frames = std::min(n, outFrames);
    for (size_t i = 0; i < frames; ++i) {
        out[2 * i] = imaStep(st.predictor[0], st.index[0], p[i] >> 4);
        out[2 * i + 1] = imaStep(st.predictor[1], st.index[1], p[i] & 15);
    }
    return frames;
}

int32_t movieVolumeToHundredthsDb(int volume) {
    if (volume <= 0) return plat::audio::kVolumeMin;
    if (volume >= 65535) return 0;
    // 20 * log10 of the amplitude, in hundredths: 32768 gives about -602. Zero is handled above
    // because its logarithm is not finite.
    return std::max<int32_t>(plat::audio::kVolumeMin, int32_t(std::lround(2000.0 * std::log10(volume / 65535.0))));
}

// Multiplied in 64 bits against overflow, and divided before the 4 so that only whole frames
// count: 15 ms at 22050 is 330 frames, 1320 bytes.
uint32_t silentBytesForMs(uint32_t ms, int rate) { return uint32_t(uint64_t(ms) * uint64_t(rate) / 1000) * 4; }

void movieAudioThread(MoviePlayer& pl) {
    plat::time::sleepMs(15);
    pl.silentStartTick = plat::time::tickMs();
    pl.silentPlayed = 0;
    // Storing 0 in audioRun asks the thread to end; the exchange puts 1 back even on the pass that
    // sees the 0.
    while (pl.audioRun.exchange(1) != 0) {
        if (pl.soundReady.load()) {
            uint32_t size = pl.soundBufferSize;
            uint32_t play = 0;
            if (pl.silentTiming) {
                // Silent timing follows the clock: elapsed time at the movie's byte rate.
                uint64_t played = silentBytesForMs(plat::time::tickMs() - pl.silentStartTick, pl.soundRate);
                // After a long stall the step is held to one frame less than a full turn of the
                // buffer; the excess is dropped, because silentPlayed takes the full figure.
                uint32_t adv = uint32_t(std::min<uint64_t>(played - pl.silentPlayed, size - 4));
                pl.silentPlayed = played;
                pl.silentPosition = (pl.silentPosition + adv) % size;
                play = pl.silentPosition;
            } else if (pl.desc->streamBuffer) {
                pl.desc->streamBuffer->getPosition(&play);
                play -= play % 4;
                const uint32_t now = plat::time::tickMs();
                if (play != pl.lastPlayCursor) {
                    pl.lastPlayCursor = play;
                    pl.cursorMovedTick = now;
                } else if (now - pl.cursorMovedTick > MoviePlayer::kStalledCursorMs) {
                    plat::log::warning("movie: the sound device does not play; the movie keeps time by the clock");
                    pl.silentTiming = true;
                    // The clock takes over from where the cursor stood, so the free space does not
                    // jump; nothing in this loop switches back.
                    pl.silentStartTick = now;
                    pl.silentPlayed = 0;
                    pl.silentPosition = play;
                }
            }
            uint32_t write = pl.writeCursor;
            // Free space runs from the write cursor forward to the play cursor: size 1000, write
            // 800, play 200 leaves 400. Equal cursors count as full, not empty.
            uint32_t space = write > play ? play + size - write : play - write;
            int slotIndex = pl.audioConsumed.load() % MoviePlayer::kSlots;
            MovieAudioSlot& slot = pl.audioSlots[slotIndex];
            if (pl.audioQueued.load() > 0 && slot.data) {
                // A queued packet that does not fit yet waits whole for a later pass, and nothing
                // is written meanwhile.
                if (space >= slot.length) {
                    if (!pl.silentTiming) pl.copyToSound(write, slot.data, slot.length);
                    pl.writeCursor = (write + slot.length) % size;
                    int32_t stamp = slot.stamp;
                    slot.data = nullptr;
                    pl.audioConsumed.fetch_add(1);
                    pl.audioClock.store(stamp);
                    pl.audioQueued.fetch_sub(1);
                }
            } else {
                if (!pl.silentTiming && space > 0) pl.copyToSound(write, nullptr, space);
                pl.writeCursor = (write + space) % size;
                pl.audioClock.fetch_add(1);
            }
        }
        pl.audioPasses.fetch_add(1);
        plat::time::sleepMs(15);
    }
}

}  // namespace video
