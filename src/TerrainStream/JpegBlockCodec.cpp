/*
 * Decodes square JPEG blocks from memory through libjpeg into 16-, 24- or 32-bit pixels, and
 * encodes such blocks against tables written beforehand. For decoding, init comes first: it
 * creates the decompressor, loads the shared tables and lays out the row buffer. decode then pulls
 * rows into that buffer, or straight into the output for 24-bit, and convert picks a SIMD or plain
 * loop. For encoding, writeTables must succeed before encode, for the same side. Library errors
 * jump back to guarded, which throws a JpegException that the public methods turn into false.
 */
#include "TerrainStream/JpegBlockCodec.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#include <tmmintrin.h>
// Says that the SSSE3 and AVX2 forms are compiled in, not that the processor can run them; that is
// asked at run time. Their target attributes let them build without raising the instruction set of
// the rest of the code.
#define VEXA_SSSE3_BUILT 1
#endif

// ---------------------------------------------------------------------------------------------
// Pixel conversions.

void rgb24To1555(const uint8_t* rgb, uint8_t* dst, int n) {
    for (int i = 0; i < n; ++i, rgb += 3, dst += 2) {
        // Red 255, green 128, blue 8 gives 0x8000 | 31 << 10 | 16 << 5 | 1 = 0xFE01, stored low
        // byte first as 01 FE.
        const unsigned v = 0x8000u | unsigned(rgb[0] >> 3) << 10 | unsigned(rgb[1] >> 3) << 5 | unsigned(rgb[2] >> 3);
        dst[0] = uint8_t(v);
        dst[1] = uint8_t(v >> 8);
    }
}

void rgb24To1555Sse2(const uint8_t* rgb, uint8_t* dst, int n) {
#if defined(__SSE2__)
    // Each 32-bit lane takes one pixel from an unaligned word (R, G, B and the next byte).
    const __m128i five = _mm_set1_epi32(0x1F);
    const __m128i top = _mm_set1_epi16(int16_t(0x8000));
    auto word = [](const uint8_t* p) {
        int32_t w;
        std::memcpy(&w, p, 4);
        return w;
    };
    auto four = [&](const uint8_t* p) {
        // The word at p + 9 also takes the byte after its pixel, so a step's eighth pixel reads
        // one byte past the 24. The mask drops that byte's value, but it must be readable.
        const __m128i v = _mm_set_epi32(word(p + 9), word(p + 6), word(p + 3), word(p));
        const __m128i r = _mm_and_si128(_mm_srli_epi32(v, 3), five);
        const __m128i g = _mm_and_si128(_mm_srli_epi32(v, 11), five);
        const __m128i b = _mm_and_si128(_mm_srli_epi32(v, 19), five);
        // At most 0x7FFF, so the signed pack below keeps every value.
        return _mm_or_si128(_mm_or_si128(_mm_slli_epi32(r, 10), _mm_slli_epi32(g, 5)), b);
    };
    int i = 0;
    for (; i + 8 <= n; i += 8, rgb += 24, dst += 16) {
        // The top bit joins only after the pack, which would clamp a lane of 0x8000 or more to
        // 0x7FFF.
        const __m128i packed = _mm_or_si128(_mm_packs_epi32(four(rgb), four(rgb + 12)), top);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), packed);
    }
    // The pointers have already moved on, so the plain loop takes the 0 to 7 pixels left over.
    rgb24To1555(rgb, dst, n - i);
#else
    rgb24To1555(rgb, dst, n);
#endif
}

#if defined(VEXA_SSSE3_BUILT)
namespace {
// The byte shuffle SSE2 lacks gathers each colour of eight pixels (24 bytes, read as bytes
// 0-15 and 8-23) into 16-bit lanes: five pixels from the first read, three from the second.
// Sixteen bits a pixel: 1-5-5-5 with the top bit set, or 5-6-5.
template <bool k565>
__attribute__((target("ssse3"))) void rgb24To16Shuffled(const uint8_t* rgb, uint8_t* dst, int n) {
    constexpr char Z = char(0x80);  // a lane byte the shuffle clears
    const __m128i rLo = _mm_setr_epi8(0, Z, 3, Z, 6, Z, 9, Z, 12, Z, Z, Z, Z, Z, Z, Z);
    const __m128i gLo = _mm_setr_epi8(1, Z, 4, Z, 7, Z, 10, Z, 13, Z, Z, Z, Z, Z, Z, Z);
    const __m128i bLo = _mm_setr_epi8(2, Z, 5, Z, 8, Z, 11, Z, 14, Z, Z, Z, Z, Z, Z, Z);
    // These indexes count from byte 8: index 7 is byte 15, the red of pixel 5. The first masks
    // clear lanes 5 to 7 and these clear lanes 0 to 4, so an OR joins the two.
    const __m128i rHi = _mm_setr_epi8(Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 7, Z, 10, Z, 13, Z);
    const __m128i gHi = _mm_setr_epi8(Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 8, Z, 11, Z, 14, Z);
    const __m128i bHi = _mm_setr_epi8(Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 9, Z, 12, Z, 15, Z);
    const __m128i top = _mm_set1_epi16(k565 ? 0 : int16_t(0x8000));
    int i = 0;
    for (; i + 8 <= n; i += 8, rgb += 24, dst += 16) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb));
        // Bytes 8 to 23 end exactly with the eighth pixel, so nothing past the step is read.
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb + 8));
        const __m128i r = _mm_or_si128(_mm_shuffle_epi8(lo, rLo), _mm_shuffle_epi8(hi, rHi));
        const __m128i g = _mm_or_si128(_mm_shuffle_epi8(lo, gLo), _mm_shuffle_epi8(hi, gHi));
        const __m128i b = _mm_or_si128(_mm_shuffle_epi8(lo, bLo), _mm_shuffle_epi8(hi, bHi));
        // Shifting down and then up drops the low bits, so a colour cannot spill into the field
        // below it: green 255 in 5-6-5 becomes 63 << 5 = 0x07E0.
        const __m128i rg = k565 ? _mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(r, 3), 11),
                                               _mm_slli_epi16(_mm_srli_epi16(g, 2), 5))
                                : _mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(r, 3), 10),
                                               _mm_slli_epi16(_mm_srli_epi16(g, 3), 5));
        const __m128i v = _mm_or_si128(rg, _mm_or_si128(_mm_srli_epi16(b, 3), top));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), v);
    }
    if (k565)
        rgb24To565(rgb, dst, n - i);
    else
        rgb24To1555(rgb, dst, n - i);
}

// Four pixels a step: R, G, B to B, G, R, 0. The last step's read ends 4 bytes past its
// pixels, so it stops a step short of the end and the plain loop takes the rest.
__attribute__((target("ssse3"))) void rgb24To8888Shuffled(const uint8_t* rgb, uint8_t* dst, int n) {
    constexpr char Z = char(0x80);
    const __m128i order = _mm_setr_epi8(2, 1, 0, Z, 5, 4, 3, Z, 8, 7, 6, Z, 11, 10, 9, Z);
    int i = 0;
    // A step converts 12 bytes but reads 16, which reach into the sixth pixel, hence six must
    // remain. With n = 8 one step runs, and the plain loop takes the other four.
    for (; i + 6 <= n; i += 4, rgb += 12, dst += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_shuffle_epi8(v, order));
    }
    rgb24To8888(rgb, dst, n - i);
}

__attribute__((target("avx2"))) inline __m256i bothHalves(const __m128i m) { return _mm256_broadcastsi128_si256(m); }

// Two 16-byte reads, 24 bytes apart, as the two halves.
__attribute__((target("avx2"))) inline __m256i loadHalves(const uint8_t* p) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 24));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1);
}

// Sixteen pixels a step: the same shuffles in each 128-bit half, the halves 24 bytes apart.
template <bool k565>
__attribute__((target("avx2"))) void rgb24To16Avx2(const uint8_t* rgb, uint8_t* dst, int n) {
    constexpr char Z = char(0x80);
    // The AVX2 byte shuffle works inside each 128-bit half and cannot move bytes across, so both
    // halves use the same masks and each must be loaded with its own eight pixels.
    const __m256i rLo = bothHalves(_mm_setr_epi8(0, Z, 3, Z, 6, Z, 9, Z, 12, Z, Z, Z, Z, Z, Z, Z));
    const __m256i gLo = bothHalves(_mm_setr_epi8(1, Z, 4, Z, 7, Z, 10, Z, 13, Z, Z, Z, Z, Z, Z, Z));
    const __m256i bLo = bothHalves(_mm_setr_epi8(2, Z, 5, Z, 8, Z, 11, Z, 14, Z, Z, Z, Z, Z, Z, Z));
    const __m256i rHi = bothHalves(_mm_setr_epi8(Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 7, Z, 10, Z, 13, Z));
    const __m256i gHi = bothHalves(_mm_setr_epi8(Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 8, Z, 11, Z, 14, Z));
    const __m256i bHi = bothHalves(_mm_setr_epi8(Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 9, Z, 12, Z, 15, Z));
    const __m256i top = _mm256_set1_epi16(k565 ? 0 : int16_t(0x8000));
    int i = 0;
    for (; i + 16 <= n; i += 16, rgb += 48, dst += 32) {
        const __m256i lo = loadHalves(rgb);
        // Covers bytes 8 to 23 and 32 to 47, so the reads end with the step's 48 bytes.
        const __m256i hi = loadHalves(rgb + 8);
        const __m256i r = _mm256_or_si256(_mm256_shuffle_epi8(lo, rLo), _mm256_shuffle_epi8(hi, rHi));
        const __m256i g = _mm256_or_si256(_mm256_shuffle_epi8(lo, gLo), _mm256_shuffle_epi8(hi, gHi));
        const __m256i b = _mm256_or_si256(_mm256_shuffle_epi8(lo, bLo), _mm256_shuffle_epi8(hi, bHi));
        const __m256i rg = k565 ? _mm256_or_si256(_mm256_slli_epi16(_mm256_srli_epi16(r, 3), 11),
                                                  _mm256_slli_epi16(_mm256_srli_epi16(g, 2), 5))
                                : _mm256_or_si256(_mm256_slli_epi16(_mm256_srli_epi16(r, 3), 10),
                                                  _mm256_slli_epi16(_mm256_srli_epi16(g, 3), 5));
        const __m256i v = _mm256_or_si256(rg, _mm256_or_si256(_mm256_srli_epi16(b, 3), top));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), v);
    }
    // Up to 15 pixels remain: the shuffled form takes eight of them if it can and its plain loop
    // the rest. No check is needed, as a processor with AVX2 also has SSSE3.
    rgb24To16Shuffled<k565>(rgb, dst, n - i);
}

bool processorHasAvx2() {
    // The local static is set on the first call and read afterwards, so the processor is not
    // queried for each block.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

bool processorHasSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

// Passes the answer on so that callers can chain the forms: false means that nothing was written
// and another form must do the whole run.
template <typename F>
bool ifProcessorHas(bool has, F&& form) {
    if (has) form();
    return has;
}
}  // namespace

bool rgb24To1555Ssse3(const uint8_t* rgb, uint8_t* dst, int n) {
    return ifProcessorHas(processorHasSsse3(), [&] { rgb24To16Shuffled<false>(rgb, dst, n); });
}
bool rgb24To565Ssse3(const uint8_t* rgb, uint8_t* dst, int n) {
    return ifProcessorHas(processorHasSsse3(), [&] { rgb24To16Shuffled<true>(rgb, dst, n); });
}
bool rgb24To8888Ssse3(const uint8_t* rgb, uint8_t* dst, int n) {
    return ifProcessorHas(processorHasSsse3(), [&] { rgb24To8888Shuffled(rgb, dst, n); });
}
bool rgb24To1555Avx2(const uint8_t* rgb, uint8_t* dst, int n) {
    return ifProcessorHas(processorHasAvx2(), [&] { rgb24To16Avx2<false>(rgb, dst, n); });
}
bool rgb24To565Avx2(const uint8_t* rgb, uint8_t* dst, int n) {
    return ifProcessorHas(processorHasAvx2(), [&] { rgb24To16Avx2<true>(rgb, dst, n); });
}
#else
// Without the x86 forms these report false and write nothing, so the choosers below move on to the
// next form.
bool rgb24To1555Ssse3(const uint8_t*, uint8_t*, int) { return false; }
bool rgb24To565Ssse3(const uint8_t*, uint8_t*, int) { return false; }
bool rgb24To8888Ssse3(const uint8_t*, uint8_t*, int) { return false; }
bool rgb24To1555Avx2(const uint8_t*, uint8_t*, int) { return false; }
bool rgb24To565Avx2(const uint8_t*, uint8_t*, int) { return false; }
#endif

void rgb24To1555Mmx(const uint8_t* rgb, uint8_t* dst, int n) {
    // Widest form first. The SSE2 form needs no answer because it falls back to the plain loop by
    // itself.
    if (!rgb24To1555Avx2(rgb, dst, n) && !rgb24To1555Ssse3(rgb, dst, n)) rgb24To1555Sse2(rgb, dst, n);
}

void rgb24To565Mmx(const uint8_t* rgb, uint8_t* dst, int n) {
    // There is no SSE2 form for 5-6-5, so a processor without SSSE3 gets the plain loop.
    if (!rgb24To565Avx2(rgb, dst, n) && !rgb24To565Ssse3(rgb, dst, n)) rgb24To565(rgb, dst, n);
}

void rgb24To565(const uint8_t* rgb, uint8_t* dst, int n) {
    for (int i = 0; i < n; ++i, rgb += 3, dst += 2) {
        // Green keeps six bits here: 255, 128, 8 gives 31 << 11 | 32 << 5 | 1 = 0xFC01.
        const unsigned v = unsigned(rgb[0] >> 3) << 11 | unsigned(rgb[1] >> 2) << 5 | unsigned(rgb[2] >> 3);
        dst[0] = uint8_t(v);
        dst[1] = uint8_t(v >> 8);
    }
}

void rgb24To8888(const uint8_t* rgb, uint8_t* dst, int n) {
    for (int i = 0; i < n; ++i, rgb += 3, dst += 4) {
        // Blue comes first and the fourth byte is 0, as in the shuffled form, which hands its
        // remaining pixels to this loop; the two must agree.
        dst[0] = rgb[2];
        dst[1] = rgb[1];
        dst[2] = rgb[0];
        dst[3] = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Library glue. libjpeg is C: its error exit must not unwind through the library's frames, so
// it jumps back to the guarded call, which raises JpegException on our side of the boundary.

namespace {

// pub must stay the first member: the library knows only that part, and the callbacks cast its
// address back to the whole struct.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

extern "C" void SJPG_error_exit(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    // The library does not expect error_exit to return. The jump lands in the guarded call now
    // running, whose frame must still be alive.
    std::longjmp(e->jump, 1);
}

// Warnings of damaged blocks are not the player's business; the last text is kept.
extern "C" void SJPG_output_message(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
}

const JOCTET kEndOfImage[2] = {0xFF, 0xD9};

struct MemorySource {
    jpeg_source_mgr pub;
};

// Nothing to prepare, since point sets the data pointer and the count before each header is read.
extern "C" void memInit(j_decompress_ptr) {}
// Only called when the block's bytes are used up: an end-of-image marker ends a cut block.
extern "C" boolean memFill(j_decompress_ptr cinfo) {
    cinfo->src->next_input_byte = kEndOfImage;
    cinfo->src->bytes_in_buffer = 2;
    // TRUE says that bytes are ready. The library may ask again and gets the same marker each
    // time, so a cut block never suspends the decoder.
    return TRUE;
}
extern "C" void memSkip(j_decompress_ptr cinfo, long n) {
    if (n <= 0) return;
    jpeg_source_mgr* s = cinfo->src;
    // A skip is held to what is left: 500 asked with 120 remaining moves 120, and the next read
    // goes to memFill.
    const size_t k = size_t(n) < s->bytes_in_buffer ? size_t(n) : s->bytes_in_buffer;
    s->next_input_byte += k;
    s->bytes_in_buffer -= k;
}
extern "C" void memTerm(j_decompress_ptr) {}

// pub comes first here too, because memDestTerm casts the library's pointer back to this struct.
struct MemoryDestination {
    jpeg_destination_mgr pub;
    size_t capacity = 0;
    size_t written = 0;
};

extern "C" void memDestInit(j_compress_ptr) {}
// A datastream larger than the buffer is a library error, not a suspension.
extern "C" boolean memDestEmpty(j_compress_ptr) { return FALSE; }
extern "C" void memDestTerm(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    // What was used is the capacity less the room left: 4096 given with 3500 free means 596
    // written. This runs when the library closes the datastream; until then written keeps the 0
    // set by point.
    d->written = d->capacity - d->pub.free_in_buffer;
}

void setupErrors(ErrorManager& e) {
    // This fills the whole table, so the two replacements must follow it; the standard error exit
    // would end the process.
    jpeg_std_error(&e.pub);
    e.pub.error_exit = SJPG_error_exit;
    e.pub.output_message = SJPG_output_message;
    e.message[0] = '\0';
}

}  // namespace

// d holds pointers to err and src in the same object, so it lives on the heap and must not be
// copied or moved once set up.
struct JpegBlockCodec::Decompressor {
    jpeg_decompress_struct d;
    ErrorManager err;
    MemorySource src;

    void point(const uint8_t* data, size_t size) {
        src.pub.next_input_byte = data;
        src.pub.bytes_in_buffer = size;
    }
};

struct JpegBlockCodec::Compressor {
    jpeg_compress_struct c;
    ErrorManager err;
    MemoryDestination dst;
    // The side the tables were written for; 0 until writeTables succeeds, which makes encode
    // refuse any real side.
    int size = 0;

    void point(uint8_t* out, size_t capacity) {
        dst.pub.next_output_byte = out;
        dst.pub.free_in_buffer = capacity;
        dst.capacity = capacity;
        dst.written = 0;
    }
};

namespace {

// Runs a step that may reach the error exit; a jump back resets the object and raises. Only
// trivially destructible state may live in the step, since the jump skips its frames.
template <typename F>
bool guarded(ErrorManager& e, j_common_ptr c, F&& step) {
    // setjmp gives 0 on the way in and a nonzero value after a jump. jpeg_abort then puts the
    // object back to idle but keeps its tables, so the next block can use it.
    if (setjmp(e.jump)) {
        jpeg_abort(c);
        JpegException x;
        // The exception carries a fixed text; the library's own message stays in the error
        // manager, where lastMessage finds it.
        std::snprintf(x.text, sizeof x.text, "%s", "SJPG_error_exit");
        throw x;
    }
    return step();
}

}  // namespace

JpegBlockCodec::JpegBlockCodec() = default;

JpegBlockCodec::~JpegBlockCodec() {
    // release covers the decoding side alone, since init also calls it; the compressor lasts until
    // here.
    release();
    if (compressor_) {
        jpeg_destroy_compress(&compressor_->c);
        delete compressor_;
    }
}

void JpegBlockCodec::release() {
    if (decompressor_) {
        jpeg_destroy_decompress(&decompressor_->d);
        delete decompressor_;
        decompressor_ = nullptr;
    }
    // The swap gives the memory back, which clear would not. The pointers in rgbRows_ are stale
    // from here on, but decode refuses to run without a decompressor.
    std::vector<uint8_t>().swap(rgb_);
    blockDim_ = 0;
}

const char* JpegBlockCodec::lastMessage() const {
    // The text is reset only when an error manager is set up, so it can belong to an earlier
    // block. The pointer leads into the codec's own object and does not outlive it.
    if (decompressor_ && decompressor_->err.message[0]) return decompressor_->err.message;
    return compressor_ ? compressor_->err.message : "";
}

bool JpegBlockCodec::init(int blockDim, const uint8_t* tables, int tablesSize, bool mmx, bool sse) {
    // Drops the earlier state even when the arguments turn out bad, so after a failed init the
    // codec refuses to decode.
    release();
    if (blockDim < 1 || blockDim > kMaxRows || tablesSize < 0 || (tablesSize > 0 && !tables)) return false;
    decompressor_ = new Decompressor;
    Decompressor& z = *decompressor_;
    setupErrors(z.err);
    z.d.err = &z.err.pub;
    bool ok = false;
    try {
        ok = guarded(z.err, reinterpret_cast<j_common_ptr>(&z.d), [&] {
            jpeg_create_decompress(&z.d);
            z.src.pub.init_source = memInit;
            z.src.pub.fill_input_buffer = memFill;
            z.src.pub.skip_input_data = memSkip;
            z.src.pub.resync_to_restart = jpeg_resync_to_restart;
            z.src.pub.term_source = memTerm;
            z.d.src = &z.src.pub;
            // Without tables every block carries its own.
            if (tablesSize == 0) return true;
            z.point(tables, size_t(tablesSize));
            // FALSE accepts a datastream that holds tables and no image. They stay in the
            // decompressor and serve later blocks that leave theirs out.
            jpeg_read_header(&z.d, FALSE);
            return true;
        });
    } catch (const JpegException&) {
        ok = false;
    }
    if (!ok) {
        release();
        return false;
    }
    mmx_ = mmx;
    sse_ = sse;
    try {
        // A 128 side takes 49152 bytes of pixels. The extra room allows for the shifted start and
        // for the SSE2 form, which can read one byte past the last pixel.
        rgb_.assign(size_t(blockDim) * size_t(blockDim) * 3 + 2 + kRowSkew, 0);
    } catch (const std::bad_alloc&) {
        release();
        return false;
    }
    blockDim_ = blockDim;
    // The library's SIMD colour output streams past the cache (non-temporal stores) into rows
    // aligned to its vector width; these rows are read straight back by the conversion, so
    // they start 8 bytes past a 32-byte boundary, where it stores through the cache. Streamed,
    // a 128-pixel block took about 35 us more, half again the library's own decode.
    const size_t skew = size_t(8 - reinterpret_cast<uintptr_t>(rgb_.data())) & 31;
    // A buffer 16 bytes past a 32-byte boundary gets a skew of (8 - 16) & 31 = 24, which puts the
    // first row at 40, 8 past the next boundary. At a side of 128 a row is 384 bytes, a multiple
    // of 32, so each row keeps that offset. Rows touch, so several can be converted as one run.
    for (int i = 0; i < blockDim; ++i) rgbRows_[i] = rgb_.data() + skew + size_t(i) * size_t(blockDim) * 3;
    return true;
}

bool JpegBlockCodec::decodeRgb24(const uint8_t* src, uint8_t* dst, int size, int blockDim) {
    return decode(src, dst, size, blockDim, Format::Rgb24);
}
bool JpegBlockCodec::decode1555(const uint8_t* src, uint8_t* dst, int size, int blockDim) {
    return decode(src, dst, size, blockDim, Format::X1555);
}
bool JpegBlockCodec::decode565(const uint8_t* src, uint8_t* dst, int size, int blockDim) {
    return decode(src, dst, size, blockDim, Format::X565);
}
bool JpegBlockCodec::decode8888(const uint8_t* src, uint8_t* dst, int size, int blockDim) {
    return decode(src, dst, size, blockDim, Format::X8888);
}

bool JpegBlockCodec::decode(const uint8_t* src, uint8_t* dst, int size, int blockDim, Format f) {
    if (!decompressor_ || blockDim != blockDim_ || !src || !dst || size <= 0) return false;
    if (sse_) __builtin_prefetch(src);
    Decompressor& z = *decompressor_;
    const unsigned dim = unsigned(blockDim);
    JSAMPARRAY rows = rgbRows_;
    if (f == Format::Rgb24) {
        // 24-bit output needs no conversion, so the library writes its rows straight into dst.
        for (unsigned i = 0; i < dim; ++i) directRows_[i] = dst + size_t(i) * dim * 3;
        rows = directRows_;
    }
    bool ok = false;
    try {
        ok = guarded(z.err, reinterpret_cast<j_common_ptr>(&z.d), [&] {
            z.point(src, size_t(size));
            // TRUE demands an image, so a datastream with tables alone is an error here.
            jpeg_read_header(&z.d, TRUE);
            // A block of another size would overrun the slot.
            if (z.d.image_width != dim || z.d.image_height != dim) {
                jpeg_abort_decompress(&z.d);
                return false;
            }
            // These settings go after jpeg_read_header, which fills in defaults, and before
            // jpeg_start_decompress, which acts on them. The fast DCT, plain upsampling and no
            // smoothing trade some exactness for speed.
            z.d.out_color_space = JCS_RGB;
            z.d.dct_method = JDCT_IFAST;
            z.d.do_fancy_upsampling = FALSE;
            z.d.do_block_smoothing = FALSE;
            jpeg_start_decompress(&z.d);
            // The conversion loops step three bytes a pixel and the row pointers are laid out for
            // this side, so any other output shape is refused.
            if (z.d.output_components != 3 || z.d.output_width != dim || z.d.output_height != dim) {
                jpeg_abort_decompress(&z.d);
                return false;
            }
            // Each call's rows are converted while they are still in the first-level cache.
            while (z.d.output_scanline < dim) {
                // Taken before the call, which moves output_scanline on by the rows it delivers,
                // often fewer than asked for.
                const JDIMENSION first = z.d.output_scanline;
                const JDIMENSION n = jpeg_read_scanlines(&z.d, rows + first, dim - first);
                if (n == 0) break;
                // With first = 16 in a 128 block, 1555 output starts at 16 * 128 * 2 = 4096 bytes.
                convert(f, rows[first], dst + size_t(first) * dim * bytesPerPixel(f), int(n * dim));
            }
            if (z.d.output_scanline < dim) {
                // Puts the decompressor back to idle, without which the next block's header could
                // not be read.
                jpeg_abort_decompress(&z.d);
                return false;
            }
            jpeg_finish_decompress(&z.d);
            return true;
        });
    } catch (const JpegException&) {
        ok = false;
    }
    return ok;
}

size_t JpegBlockCodec::bytesPerPixel(Format f) {
    switch (f) {
    case Format::Rgb24: return 3;
    case Format::X8888: return 4;
    default: return 2;
    }
}

void JpegBlockCodec::convert(Format f, const uint8_t* rgb, uint8_t* dst, int pixels) const {
    switch (f) {
    // The rows already lie in dst, since decode pointed the library there.
    case Format::Rgb24: break;
    case Format::X1555:
        if (mmx_)
            rgb24To1555Mmx(rgb, dst, pixels);
        else
            rgb24To1555(rgb, dst, pixels);
        break;
    case Format::X565:
        if (mmx_)
            rgb24To565Mmx(rgb, dst, pixels);
        else
            rgb24To565(rgb, dst, pixels);
        break;
    case Format::X8888:
        // The shuffled form writes nothing when it returns false, so the plain loop then does the
        // whole run.
        if (!mmx_ || !rgb24To8888Ssse3(rgb, dst, pixels)) rgb24To8888(rgb, dst, pixels);
        break;
    }
}

bool JpegBlockCodec::writeTables(int size, uint8_t* out, int& bytes, int quality) {
    // bytes goes in as the capacity of out and comes back as the length of the tables; on failure
    // it is left alone.
    if (size < 1 || size > kMaxRows || !out || bytes <= 0) return false;
    // The compressor is created on the first call and reused, so tables can be written again for
    // another side or quality.
    if (!compressor_) {
        compressor_ = new Compressor;
        setupErrors(compressor_->err);
        compressor_->c.err = &compressor_->err.pub;
        try {
            guarded(compressor_->err, reinterpret_cast<j_common_ptr>(&compressor_->c), [&] {
                jpeg_create_compress(&compressor_->c);
                return true;
            });
        } catch (const JpegException&) {
            delete compressor_;
            compressor_ = nullptr;
            return false;
        }
        MemoryDestination& d = compressor_->dst;
        d.pub.init_destination = memDestInit;
        d.pub.empty_output_buffer = memDestEmpty;
        d.pub.term_destination = memDestTerm;
        compressor_->c.dest = &d.pub;
    }
    Compressor& z = *compressor_;
    // Cleared first, so that a failure below leaves encode refusing until tables are written
    // again.
    z.size = 0;
    try {
        guarded(z.err, reinterpret_cast<j_common_ptr>(&z.c), [&] {
            z.c.image_width = JDIMENSION(size);
            z.c.image_height = JDIMENSION(size);
            z.c.input_components = 3;
            z.c.in_color_space = JCS_RGB;
            // Needs the input colour space and overwrites other settings, so the quality, DCT and
            // marker choices must follow it.
            jpeg_set_defaults(&z.c);
            jpeg_set_quality(&z.c, quality, TRUE);
            z.c.dct_method = JDCT_IFAST;
            // With neither marker present, libjpeg takes three components numbered 1, 2, 3 as
            // YCbCr, which is what the defaults write for RGB input. The settings stay in the
            // object for encode.
            z.c.write_JFIF_header = FALSE;
            z.c.write_Adobe_marker = FALSE;
            z.point(out, size_t(bytes));
            // Also marks the tables as sent, which is why the blocks from encode can leave them
            // out.
            jpeg_write_tables(&z.c);
            return true;
        });
    } catch (const JpegException&) {
        return false;
    }
    z.size = size;
    bytes = int(z.dst.written);
    return true;
}

bool JpegBlockCodec::encode(const uint8_t* rgb, uint8_t* out, int& bytes, int size) {
    if (!compressor_ || compressor_->size != size || !rgb || !out || bytes <= 0) return false;
    Compressor& z = *compressor_;
    // The library's row type is not const, but compression only reads the rows. The 24-bit decode
    // uses the same pointer array, so the two must not run at once on one codec.
    for (int i = 0; i < size; ++i) directRows_[i] = const_cast<uint8_t*>(rgb) + size_t(i) * size_t(size) * 3;
    bool ok = false;
    try {
        ok = guarded(z.err, reinterpret_cast<j_common_ptr>(&z.c), [&] {
            z.point(out, size_t(bytes));
            // FALSE leaves out tables already sent, so a decoder needs the output of writeTables
            // before it can read these blocks.
            jpeg_start_compress(&z.c, FALSE);
            while (z.c.next_scanline < JDIMENSION(size)) {
                const JDIMENSION n =
                    jpeg_write_scanlines(&z.c, directRows_ + z.c.next_scanline, JDIMENSION(size) - z.c.next_scanline);
                // A full output buffer can show as no rows taken; without this exit the loop would
                // not end.
                if (n == 0) {
                    jpeg_abort_compress(&z.c);
                    return false;
                }
            }
            jpeg_finish_compress(&z.c);
            return true;
        });
    } catch (const JpegException&) {
        ok = false;
    }
    // jpeg_finish_compress has closed the datastream by now, so written is set. After a failure
    // the caller's capacity stays as it was.
    if (ok) bytes = int(z.dst.written);
    return ok;
}
