#pragma once
// Movie sound: the header records, the three codecs (decoding to 16-bit stereo frames), the
// volume conversion and the thread that streams decoded packets into the sound buffer.
#include <cstddef>
#include <cstdint>

namespace video {

class MoviePlayer;

struct MovieAudioFormat {
    int bits = 16;
    int channels = 1;
    int rate = 22050;
    int codec = 0;
};

enum MovieCodec : int { kCodecPcm = 0, kCodecBlockAdpcm = 7, kCodecIma = 10 };

// Reads an audio header payload into fmt (defaults first). Values outside what a movie can
// play (rate 100..100000, 1 or 2 channels) keep the defaults. Always 0: records are bounded by
// the payload, and a list cut short keeps what was read.
int parseAudioHeaderPayload(const uint8_t* payload, size_t n, MovieAudioFormat& fmt);

// One record value: big-endian over len bytes, sign-extended for 1..3 bytes.
int32_t movieRecordValue(const uint8_t* bytes, int len);

struct BlockAdpcmState { int32_t current[2] = {0, 0}, previous[2] = {0, 0}; };
struct ImaState { int32_t predictor[2] = {0, 0}, index[2] = {0, 0}; };

// Each decoder writes interleaved stereo s16 frames into out (room for outFrames) and answers
// the frames written; nothing is read past n bytes.
size_t decodePcmPacket(const uint8_t* p, size_t n, int channels, int16_t* out, size_t outFrames);
size_t decodeBlockAdpcmPacket(const uint8_t* p, size_t n, int channels, BlockAdpcmState& st, int16_t* out,
                              size_t outFrames);
size_t decodeImaPacket(const uint8_t* p, size_t n, ImaState& st, int16_t* out, size_t outFrames);
// The most frames a payload of n bytes can decode to under codec (0 for an unknown codec).
size_t maxPacketFrames(int codec, int channels, size_t n);

// 0..65535 as the sound layer's hundredths of a dB: 0 is silence, 65535 full level.
int32_t movieVolumeToHundredthsDb(int volume);

// Bytes of 16-bit stereo at rate that ms milliseconds take (whole frames).
uint32_t silentBytesForMs(uint32_t ms, int rate);

// The sound thread of a playing movie (runs until stopMovieAudio).
void movieAudioThread(MoviePlayer& player);

}  // namespace video
