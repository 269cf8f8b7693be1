/*
 * Plays a movie by moving chunks from its file into two rings, one of raw frames and one of
 * decoded sound, and by draining the frames onto the target in step with the sound clock.
 * openMovie pre-fills the rings and prepares the video; playMovie then runs the play loop on the
 * calling thread or on a worker, while a second thread runs the sound. Caller and player talk
 * through the descriptor's state, exchanged atomically so that neither loses the other's message.
 * The player ends by deleting itself, after which the state reads released.
 */
#include "video/MoviePlayer.h"

#include <algorithm>
#include <cstring>

#include "platform/audio.h"
#include "platform/log.h"
#include "platform/thread.h"
#include "platform/time.h"

namespace video {

namespace {

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Compares four bytes without a terminator, so each name must have at least four characters.
bool tagIs(const uint8_t* t, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (std::memcmp(t, n, 4) == 0) return true;
    return false;
}

// Whether [a, a+al) and [b, b+bl) share a byte.
bool overlaps(uint32_t a, uint32_t al, uint32_t b, uint32_t bl) { return al && bl && a < b + bl && b < a + al; }

}  // namespace

MoviePlayer::MoviePlayer(MovieDescriptor& d) : desc(&d) {}

// Destroying a thread object that is still joinable ends the program, so the thread is told to
// stop and then waited for. The flag goes first, or the join would wait on a thread that was never
// told.
MoviePlayer::~MoviePlayer() {
    if (audioThread.joinable()) {
        audioRun.store(0);
        audioThread.join();
    }
}

// A payload skipped whole also answers kChunkError. preBuffer and refillMovieBuffers do not end
// the movie on that code, so it works as "nothing stored, go on to the next chunk".
int MoviePlayer::skipPayload(uint32_t n) {
    long got = file->skip(long(n));
    if (got < 0) return kChunkError;
    if (got < long(n)) {
        endOfFile = true;
        return kChunkEnd;
    }
    return kChunkError;
}

// Reads one chunk, stores what it carries and answers what it was. After kChunkDeferred the file
// stands at the same header again, so a later call retries that chunk.
int MoviePlayer::readMovieChunk() {
    uint8_t hdr[8];
    long got = file->read(hdr, 8);
    if (got == 0) {
        endOfFile = true;
        return kChunkEnd;
    }
    if (got < 8) return kChunkError;
    // The size counts the header too: a chunk of 20 bytes has 12 bytes of payload.
    uint32_t size = le32(hdr + 4);
    // A size that cannot hold its own header, or a payload past the file's end, leaves nothing
    // to read on from: the movie ends here.
    if (size < 8 || long(size - 8) > file->size() - file->tell()) {
        plat::log::warning("movie: chunk of %u bytes at %ld does not fit in the file; the movie ends here", size,
                           file->tell() - 8);
        endOfFile = true;
        return kChunkEnd;
    }
    uint32_t n = size - 8;
    if (tagIs(hdr, {"SCHl", "lHCS", "1SNh"})) {
        // kWorkPayloadMax limits what is read into the work buffer; a larger chunk is passed over.
        if (n > kWorkPayloadMax) return skipPayload(n);
        return parseAudioHeader(n);
    }
    if (tagIs(hdr, {"SEAD"})) {
        if (n > kWorkPayloadMax) return skipPayload(n);
        long r = file->skip(long(n));
        if (r < 0) return kChunkError;
        if (r == 0) {
            endOfFile = true;
            return kChunkEnd;
        }
        // The payload of this header is not parsed; the format is fixed at 22050 Hz with the IMA
        // codec.
        format = MovieAudioFormat{16, 2, 22050, kCodecIma};
        return kChunkAudioHeader;
    }
    if (tagIs(hdr, {"SCDl", "1SNd", "SNDC", "CDNS"})) {
        // refillMovieBuffers can clear hasAudio during play, and from then on sound packets are
        // skipped here.
        if (!desc->hasAudio || n > kWorkPayloadMax) return skipPayload(n);
        return decodeAudioPacket(n);
    }
    if (tagIs(hdr, {"SCCl", "lCCS", "SCLl", "lLCS"})) {
        long r = file->skip(long(n));
        if (r < 0) return kChunkError;
        if (r < long(n) || n == 0) {
            if (r == 0 && n) { endOfFile = true; return kChunkEnd; }
        }
        return kChunkIgnored;
    }
    if (tagIs(hdr, {"SCEl", "1SNe", "SEND"})) return kChunkEnd;
    // Kinds 1 and 2 are the palette key and delta frames; 3 and 4 go to the block decoder. Most
    // tags are listed in both byte orders.
    int kind = tagIs(hdr, {"TGVk", "kVGT"}) ? 1 : tagIs(hdr, {"TGVf", "fVGT"}) ? 2 : tagIs(hdr, {"MQZf", "pQGT"}) ? 3
             : tagIs(hdr, {"QZ2f", "pIQT"}) ? 4 : 0;
    // Frames are stored in one piece, so one as large as the ring could never be placed and would
    // be deferred for good.
    if (kind == 0 || n >= kFrameRingBytes) return skipPayload(n);
    return storeFrame(n, kind);
}

int MoviePlayer::parseAudioHeader(uint32_t n) {
    long got = file->read(work.data(), long(n));
    if (got < 0) return kChunkError;
    if (got == 0 && n) {
        endOfFile = true;
        return kChunkEnd;
    }
    parseAudioHeaderPayload(work.data(), size_t(got), format);
    return kChunkAudioHeader;
}

// Checks the range against the packets stored but not yet consumed. The counters keep rising and
// are reduced modulo kSlots to find a slot, so consumed 30 and stored 33 means packets 30, 31 and
// 32 still own their bytes.
bool MoviePlayer::audioSpanFree(uint32_t at, uint32_t len) const {
    for (int32_t i = audioConsumed.load(); i < audioStored.load(); ++i) {
        const uint32_t* s = audioSpan[i % kSlots];
        if (overlaps(at, len, s[0], s[1])) return false;
    }
    return true;
}

// The same test for the frame ring; a frame gives up its bytes when consumeFrame raises
// framesConsumed.
bool MoviePlayer::frameSpanFree(uint32_t at, uint32_t len) const {
    for (int32_t i = framesConsumed.load(); i < framesStored.load(); ++i) {
        const uint32_t* s = frameSpan[i % kSlots];
        if (overlaps(at, len, s[0], s[1])) return false;
    }
    return true;
}

int MoviePlayer::decodeAudioPacket(uint32_t n) {
    // The decoded length is not known before decoding, so room for the largest possible result is
    // claimed: 4 bytes per stereo 16-bit frame, or 4000 bytes for 1000 frames.
    size_t maxFrames = maxPacketFrames(format.codec, format.channels, n);
    uint32_t reserve = uint32_t(maxFrames * 4);
    // A packet is not split over the ring's end; if its reserve would reach the end, it starts
    // again at 0.
    uint32_t at = audioWrite + reserve >= kAudioRingBytes ? 0 : audioWrite;
    if (audioQueued.load() >= kSlots || !audioSpanFree(at, reserve)) {
        // Just the 8 header bytes have been read so far, so stepping back over them puts the whole
        // chunk back.
        file->seekRelative(-8);
        return kChunkDeferred;
    }
    long got = file->read(work.data(), long(n));
    if (got < 0) return kChunkError;
    if (got == 0 && n) {
        endOfFile = true;
        return kChunkEnd;
    }
    auto* out = reinterpret_cast<int16_t*>(audioRing.data() + at);
    size_t frames = 0;
    switch (format.codec) {
        case kCodecPcm: frames = decodePcmPacket(work.data(), size_t(got), format.channels, out, maxFrames); break;
        case kCodecBlockAdpcm:
            frames = decodeBlockAdpcmPacket(work.data(), size_t(got), format.channels, adpcm, out, maxFrames);
            break;
        case kCodecIma: frames = decodeImaPacket(work.data(), size_t(got), ima, out, maxFrames); break;
        default: break;  // an unknown codec's packet is dropped
    }
    // An empty or dropped packet takes no slot and leaves the ring and the counters as they were.
    if (frames == 0) return kChunkAudio;
    // extraRead still holds the result of an earlier second read, since refillMovieBuffers assigns
    // it after this call returns. If that was sound as well, the movie counts as sound only, and
    // packets move the timeline on because no frames do.
    if (extraRead == kChunkAudio) desc->audioOnly = true;
    if (desc->audioOnly) timeline.fetch_add(1);
    int32_t number = audioStored.load();
    MovieAudioSlot& slot = audioSlots[number % kSlots];
    slot.data = audioRing.data() + at;
    slot.length = uint32_t(frames * 4);
    slot.stamp = timeline.load();
    slot.number = audioTotal.load();
    // The span records the bytes really decoded, not the reserve, so the next packet follows
    // directly. Lengths are multiples of 4, which keeps the offsets on whole sample frames.
    audioSpan[number % kSlots][0] = at;
    audioSpan[number % kSlots][1] = slot.length;
    audioWrite = at + slot.length;
    // The counters rise after the slot and its span are filled, so a thread that goes by them
    // finds a complete entry.
    audioStored.fetch_add(1);
    audioTotal.fetch_add(1);
    audioQueued.fetch_add(1);
    return kChunkAudio;
}

// Keeps the frame undecoded; decoding waits until playLoop reaches it. The slot points straight
// into the ring, so those bytes must stay untouched until consumeFrame.
int MoviePlayer::storeFrame(uint32_t n, int kind) {
    uint32_t at = frameWrite + n >= kFrameRingBytes ? 0 : frameWrite;
    if (framesQueued.load() >= kSlots || !frameSpanFree(at, n)) {
        file->seekRelative(-8);
        return kChunkDeferred;
    }
    long got = file->read(frameRing.data() + at, long(n));
    if (got < 0) return kChunkError;
    if (got == 0 && n) {
        endOfFile = true;
        return kChunkEnd;
    }
    int32_t number = framesStored.load();
    MovieFrameSlot& slot = frameSlots[number % kSlots];
    slot.data = frameRing.data() + at;
    slot.length = uint32_t(got);
    slot.kind = kind;
    // The frame takes the timeline's old value and moves it on: a frame stamped 5 leaves 6, which
    // the next sound packet is stamped with unless the movie is sound only.
    slot.stamp = timeline.fetch_add(1);
    frameSpan[number % kSlots][0] = at;
    frameSpan[number % kSlots][1] = uint32_t(got);
    frameWrite = at + uint32_t(got);
    framesStored.fetch_add(1);
    framesQueued.fetch_add(1);
    return kChunkFrame;
}

// Fills the rings before play starts. Nothing is consumed yet, so a deferred chunk has to end the
// loop: it would be deferred again on each try.
void MoviePlayer::preBuffer() {
    if (desc->hasAudio) {
        while (audioQueued.load() < 21) {
            int r = readMovieChunk();
            if (r == kChunkEnd || r == kChunkDeferred) break;
            r = readMovieChunk();
            if (r == kChunkEnd || r == kChunkDeferred) break;
        }
    } else {
        while (framesQueued.load() < 20) {
            int r = readMovieChunk();
            if (r == kChunkEnd || r == kChunkDeferred) break;
        }
    }
}

// Tops up the rings by one or two chunks per pass of playLoop. Once either read has met the end,
// no further read is made.
void MoviePlayer::refillMovieBuffers() {
    if (extraRead == kChunkEnd || lastRead == kChunkEnd || audioQueued.load() >= 22 || framesQueued.load() >= 22) return;
    lastRead = readMovieChunk();
    if (lastRead == kChunkEnd) return;
    // Frames and sound alternate in the file, so a frame is followed by a second read to fetch the
    // sound that goes with it.
    if (lastRead == kChunkFrame && desc->hasAudio) {
        extraRead = readMovieChunk();
        // Two frames in a row: the sound no longer leads, so the video stops waiting for it.
        if (extraRead == kChunkFrame) desc->hasAudio = false;
    } else if (lastRead == kChunkAudio && !(desc->audioOnly && audioQueued.load() >= 22)) {
        extraRead = readMovieChunk();
    }
}

// Writes length bytes at offset into the looping sound buffer, or silence when data is null. A
// range that crosses the end comes back from lock in two parts: 2000 bytes at offset 32000 of a
// 32768-byte buffer split into 768 and 1232.
void MoviePlayer::copyToSound(uint32_t offset, const uint8_t* data, uint32_t length) {
    if (!streamBuffer) return;
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t l1 = 0, l2 = 0;
    if (streamBuffer->lock(offset, length, &p1, &l1, &p2, &l2) != plat::audio::kOk) return;
    if (data) {
        std::memcpy(p1, data, l1);
        if (p2) std::memcpy(p2, data + l1, l2);
    } else {
        std::memset(p1, 0, l1);
        if (p2) std::memset(p2, 0, l2);
    }
    streamBuffer->unlock(p1, l1, p2, l2);
}

void MoviePlayer::createMovieSoundBuffer() {
    plat::audio::Device* dev = desc->directSound;
    writeCursor = 0;
    silentPosition = 0;
    soundRate = format.rate;
    if (dev) {
        int32_t rc = 0;
        auto buf = dev->createBuffer(plat::audio::pcm(uint32_t(format.rate), 2, 16), requestedBufferSize,
                                     plat::audio::kPrecisePosition | plat::audio::kCtrlVolume | plat::audio::kCtrlPan |
                                         plat::audio::kCtrlFrequency,
                                     &rc);
        // If any of these steps fails, the buffer is dropped and the movie goes on with silent
        // timing instead of stopping.
        if (buf && buf->setFrequency(uint32_t(format.rate)) == plat::audio::kOk && buf->play(true) == plat::audio::kOk) {
            buf->setVolume(movieVolumeToHundredthsDb(volume));
            // Trimmed to whole 4-byte frames, so that wrapping at the end cannot swap the left and
            // right samples.
            soundBufferSize = buf->size() - buf->size() % 4;
            streamBuffer = std::move(buf);
            // The descriptor gets a borrowed pointer; the player owns the buffer, and release
            // clears the pointer before freeing it.
            desc->streamBuffer = streamBuffer.get();
            silentTiming = false;
            lastPlayCursor = 0;
            cursorMovedTick = plat::time::tickMs();
            soundReady.store(true);
            return;
        }
    }
    silentTiming = true;
    // A nominal size for the timing without a device; at 22050 Hz stereo 16-bit it stands for
    // about 0.37 seconds.
    soundBufferSize = 32768;
    // Set last, once the sizes and cursors above are in place for whoever waits on this flag.
    soundReady.store(true);
}

// Retires the oldest frame. The null data marks its slot as empty for playLoop, and the raised
// counter frees its ring bytes for storeFrame.
void MoviePlayer::consumeFrame() {
    frameSlots[framesConsumed.load() % kSlots].data = nullptr;
    framesConsumed.fetch_add(1);
    framesQueued.fetch_sub(1);
    swapFrameSurfaces();
}

// Entry 0 is the one drawn into and entry 1 the reference for the block decoder. The frame
// callback runs before this swap, so during the callback a newly decoded image is in entry 0.
void MoviePlayer::swapFrameSurfaces() {
    if (desc->flags & kMovieMemory) std::swap(desc->frameBuffers[0], desc->frameBuffers[1]);
    else std::swap(desc->frameSurfaces[0], desc->frameSurfaces[1]);
}

namespace {
// Bit count and lowest bit of a colour mask.
void maskBits(uint32_t mask, int& bits, int& shift) {
    bits = 0;
    shift = 0;
    // Without this check a zero mask would keep the first loop running forever. A mask of 0x07E0
    // gives shift 5 and 6 bits.
    if (!mask) return;
    while (!(mask & 1)) mask >>= 1, ++shift;
    while (mask & 1) mask >>= 1, ++bits;
}
}  // namespace

bool MoviePlayer::setupMovieVideo() {
    MovieDescriptor& d = *desc;
    // videoReady stays false for a sound-only movie, which makes decodeMovieFrame and
    // releaseMovieVideo do nothing.
    if (d.audioOnly) return true;
    d.frameSurfaces[0].reset();
    d.frameSurfaces[1].reset();
    if (!(d.flags & kMovieBrightness)) d.brightness = 100;
    if (!(d.flags & kMovieMemory)) {
        plat::surf::Surface* t = d.targetSurface;
        if (!t) {
            plat::log::warning("movie: no target surface to show the movie on; not played");
            return false;
        }
        targetWidth = t->width();
        targetHeight = t->height();
        const plat::surf::PixelFormat& f = t->desc().format;
        if (f.bits == 8 || (f.flags & plat::surf::DDPF_PALETTEINDEXED8)) {
            d.bitsPerPel = 8;
            if (!(d.flags & kMovieCallerPalette)) {
                std::fill(std::begin(ownEntries), std::end(ownEntries), plat::surf::PaletteEntry{});
                d.paletteEntries = ownEntries;
                plat::surf::DirectDraw* dd = d.directDraw ? d.directDraw : t->owner();
                if (dd) dd->createPalette(ownEntries, 256, d.palette);
                else d.palette = std::make_shared<plat::surf::Palette>();
            }
            if (d.palette) t->setPalette(d.palette);
        } else if (f.bits == 16) {
            maskBits(f.rMask, d.redBits, d.redShift);
            maskBits(f.gMask, d.greenBits, d.greenShift);
            maskBits(f.bMask, d.blueBits, d.blueShift);
            d.colourMask = f.rMask | f.gMask | f.bMask;
            // The sum tells the two 16-bit layouts apart: 15 for 5-5-5 and 16 for 5-6-5.
            // ensureFrameSurfaces picks its surface format by it.
            d.bitsPerPel = d.redBits + d.greenBits + d.blueBits;
        } else {
            // Frames keep 16-bit pels; the blit converts them to the deeper target.
            d.redBits = 5, d.greenBits = 6, d.blueBits = 5, d.redShift = 11, d.greenShift = 5, d.blueShift = 0;
            d.colourMask = 0xFFFF;
            d.bitsPerPel = 16;
        }
    }
    // Built last because the tables depend on the pel format settled above; in memory mode that
    // format is the one the caller put in the descriptor.
    buildMovieColourTables(block.tables, d);
    videoReady = true;
    return true;
}

// Makes the pair of frame surfaces, or keeps the present pair if the size still matches. Doubled
// width is part of the surface, while doubled lines are left to showMovieFrame.
bool MoviePlayer::ensureFrameSurfaces(int w, int h) {
    MovieDescriptor& d = *desc;
    const int width = (d.flags & kMovieDoubleWidth) ? 2 * w : w;
    if (d.frameSurfaces[0] && d.frameSurfaces[1] && d.frameSurfaces[0]->width() == width &&
        d.frameSurfaces[0]->height() == h)
        return true;
    plat::surf::DirectDraw* dd = d.directDraw ? d.directDraw : (d.targetSurface ? d.targetSurface->owner() : nullptr);
    if (!dd) return false;
    plat::surf::SurfaceDesc sd;
    sd.width = width;
    sd.height = h;
    sd.caps = plat::surf::DDSCAPS_OFFSCREENPLAIN;
    if (d.flags & (kMovieDestWidth | kMovieDestHeight)) sd.caps |= plat::surf::DDSCAPS_SYSTEMMEMORY;
    sd.formatGiven = true;
    if (d.bitsPerPel == 8) sd.format = plat::surf::formatPalette8();
    else if (d.bitsPerPel == 15) sd.format = plat::surf::format555();
    else sd.format = plat::surf::format565();
    std::shared_ptr<plat::surf::Surface> a, b;
    if (dd->createSurface(sd, a) != plat::surf::DD_OK || dd->createSurface(sd, b) != plat::surf::DD_OK) {
        plat::log::warning("movie: cannot make the %dx%d frame surfaces", width, h);
        return false;
    }
    // Both surfaces exist before either is handed over, so a failure above leaves the old pair in
    // place.
    d.frameSurfaces[0] = std::move(a);
    d.frameSurfaces[1] = std::move(b);
    // The new surfaces hold no picture yet; showMovieFrame draws nothing until a decode succeeds.
    shownFrame = false;
    return true;
}

// Decodes one stored frame into entry 0 of the surfaces or caller buffers. Palette kinds first
// update the decoder's own 8-bit image and are then converted; block kinds decode straight into
// the target, with entry 1 as reference. A refused frame returns early and the picture stays as it
// was.
void MoviePlayer::decodeMovieFrame(const MovieFrameSlot& slot) {
    MovieDescriptor& d = *desc;
    if (!videoReady) return;
    const bool memory = d.flags & kMovieMemory;
    const bool doubled = d.flags & kMovieDoubleWidth;
    BlockFrameHeader bh;
    if (slot.kind == 1) {
        if (!decodeKeyFrame(palette, slot.data, slot.length, d.brightness)) return;
        d.frameWidth = palette.width;
        d.frameHeight = palette.height;
        // A key frame brings new colours, so the pel table is rebuilt. An 8-bit target takes the
        // indices themselves and needs no table.
        if (d.bitsPerPel != 8) buildPaletteTable(palette, d);
    } else if (slot.kind == 2) {
        if (!decodeDeltaFrame(palette, slot.data, slot.length)) return;
    } else {
        if (d.bitsPerPel == 8) {
            if (!loggedBlockKinds) plat::log::warning("movie: block-transform frames are not shown on an 8-bit target; dropped");
            loggedBlockKinds = true;
            return;
        }
        if (!readBlockFrameHeader(slot.kind, slot.data, slot.length, bh)) return;
        d.frameWidth = bh.width;
        d.frameHeight = bh.height;
    }
    const int w = d.frameWidth, h = d.frameHeight;
    if (w <= 0 || h <= 0) return;
    // A row of 320 pels takes 320 bytes at 8 bits, 640 at 16 bits, and twice that when doubled.
    const int pelBytes = (d.bitsPerPel == 8 ? 1 : 2) * (doubled ? 2 : 1);
    uint8_t *cur = nullptr, *prev = nullptr;
    int pitch = w * pelBytes;
    size_t cap = 0;
    plat::surf::LockInfo lc, lp;
    if (memory) {
        cur = static_cast<uint8_t*>(d.frameBuffers[0]);
        prev = static_cast<uint8_t*>(d.frameBuffers[1]);
        cap = d.frameBufferBytes;
        if (!cur || size_t(pitch) * size_t(h) > cap) {
            if (!loggedOversize)
                plat::log::warning("movie: a %dx%d frame does not fit in the caller's %u-byte buffers; dropped", w, h,
                                   d.frameBufferBytes);
            loggedOversize = true;
            return;
        }
    } else {
        if (!ensureFrameSurfaces(w, h)) return;
        if (d.frameSurfaces[0]->lock(lc, plat::surf::DDLOCK_WAIT) != plat::surf::DD_OK) return;
        if (d.frameSurfaces[1]->lock(lp, plat::surf::DDLOCK_WAIT | plat::surf::DDLOCK_READONLY) != plat::surf::DD_OK) {
            // The first lock has to be given back here, or the surface would stay locked for later
            // frames.
            d.frameSurfaces[0]->unlock();
            return;
        }
        cur = lc.pixels;
        prev = lp.pixels;
        pitch = lc.pitch;
        cap = size_t(lc.pitch) * size_t(h);
    }
    bool ok;
    if (slot.kind <= 2) ok = convertPaletteImage(palette, d, cur, cap, pitch);
    else ok = block.decode(slot.kind, slot.data, slot.length, cur, prev, pitch, doubled);
    if (!memory) {
        d.frameSurfaces[1]->unlock();
        d.frameSurfaces[0]->unlock();
    }
    if (ok) shownFrame = true;
}

// Copies the last decoded surface to the target. In memory mode it does nothing, as the caller
// shows the buffers.
void MoviePlayer::showMovieFrame() {
    MovieDescriptor& d = *desc;
    if ((d.flags & kMovieMemory) || !d.targetSurface || !d.frameSurfaces[0] || !shownFrame) return;
    plat::surf::Surface* target = d.targetSurface;
    plat::surf::Surface* src = d.frameSurfaces[0].get();
    if (d.bitsPerPel == 8 && d.palette) {
        for (int i = 0; i < 256; ++i) {
            plat::surf::PaletteEntry e{palette.colours[i][0], palette.colours[i][1], palette.colours[i][2], 0};
            if (d.paletteEntries) d.paletteEntries[i] = e;
            // The palette object is updated before the copy, so the indices appear in the colours
            // of the frame they belong to.
            d.palette->entries[size_t(i)] = e;
        }
    }
    const MoviePlacement m = placeMovieFrame(d, targetWidth, targetHeight);
    const int srcWidth = src->width();
    using plat::surf::DDBLT_WAIT;
    if (d.flags & kMovieInterlace) {
        // Every other line of the doubled height; the lines between stay as they were.
        for (int i = 0; i < m.srcHeight; i += 2) {
            const plat::ui::Rect dr{m.x, m.y + i, m.x + m.width, m.y + i + 1}, sr{0, i / 2, srcWidth, i / 2 + 1};
            target->blt(&dr, src, &sr, DDBLT_WAIT);
        }
    } else if (d.flags & kMovieDoubleLines) {
        for (int j = 0; j < d.frameHeight; ++j) {
            const plat::ui::Rect sr{0, j, srcWidth, j + 1};
            const plat::ui::Rect a{m.x, m.y + 2 * j, m.x + m.width, m.y + 2 * j + 1};
            const plat::ui::Rect b{m.x, m.y + 2 * j + 1, m.x + m.width, m.y + 2 * j + 2};
            target->blt(&a, src, &sr, DDBLT_WAIT);
            target->blt(&b, src, &sr, DDBLT_WAIT);
        }
    } else {
        const plat::ui::Rect dr{m.x, m.y, m.x + m.width, m.y + m.height}, sr{0, 0, srcWidth, d.frameHeight};
        target->blt(&dr, src, &sr, DDBLT_WAIT);
    }
}

void MoviePlayer::releaseMovieVideo() {
    MovieDescriptor& d = *desc;
    if (!videoReady) return;
    d.frameSurfaces[0].reset();
    d.frameSurfaces[1].reset();
    if (!(d.flags & kMovieCallerPalette)) {
        // The palette is taken off the target only if it is still the movie's own; one set by
        // someone else in the meantime stays.
        if (d.palette && d.targetSurface && d.targetSurface->palette() == d.palette) d.targetSurface->setPalette(nullptr);
        d.palette.reset();
        d.paletteEntries = nullptr;
    }
    videoReady = false;
}

// Runs the movie from start to finish. Each pass takes the caller's request, refills the rings,
// handles at most one frame and then waits for the sound to catch up.
void MoviePlayer::playLoop() {
    MovieDescriptor& d = *desc;
    // Raised before the thread starts, so the thread cannot find the flag still at 0.
    audioRun.store(1);
    try {
        audioThread = std::thread([this] { movieAudioThread(*this); });
    } catch (...) {
        plat::log::error("movie: cannot start the sound thread; the movie is not played");
        d.state.store(kMovieFinished);
        return;
    }
    d.drift = 0;
    startTick = plat::time::tickMs();
    d.state.store(kMovieStarted);
    for (;;) {
        plat::time::sleepMs(0);
        // Takes the request and answers "running" in one step; with a separate load and store, a
        // request written between them would be lost. playMovie waits for this answer.
        int32_t was = d.state.exchange(kMovieRunning);
        if (was == kMoviePauseRequest) {
            // The pause request is put back and kept in place until the caller writes something
            // else, which then becomes the state acted on below.
            d.state.store(kMoviePauseRequest);
            while ((was = d.state.exchange(kMoviePauseRequest)) == kMoviePauseRequest) plat::time::sleepMs(20);
            d.state.store(was);
        }
        if (was == kMovieStopRequest) break;
        if (was != kMovieRunning && was != kMovieStarted && was != kMovieOpened) continue;
        refillMovieBuffers();
        // The buffer needs the rate from the sound header, so it is made here, after the first
        // chunks have been read.
        if (d.hasAudio && !soundReady.load()) {
            createMovieSoundBuffer();
            audioClock.store(0);
        }
        int32_t index = framesConsumed.load() % kSlots;
        MovieFrameSlot& slot = frameSlots[index];
        if (framesQueued.load() > 0 && slot.data) {
            bool stop = false;
            // Drift is how many frames the picture lags behind the sound. Up to one frame is
            // tolerated; beyond that, palette frames are decoded but not shown, and block frames
            // are dropped.
            if (d.drift <= 1) {
                decodeMovieFrame(slot);
                showMovieFrame();
            } else if (slot.kind <= 2) {
                decodeMovieFrame(slot);  // each depends on the one before
            } else {
                ++blockFramesDropped;
            }
            if ((d.flags & kMovieCallback) && d.frameCallback && d.frameCallback() != 0) stop = true;
            consumeFrame();
            if (stop) {
                // Leaving the loop here misses the increment below, so the frame is counted now.
                ++d.frameClock;
                break;
            }
        }
        ++d.frameClock;
        // The end of the file does not end the movie at once: frames and sound already queued are
        // played out first.
        bool ended = endOfFile || lastRead == kChunkEnd || extraRead == kChunkEnd;
        if (ended && framesQueued.load() == 0 && (!d.hasAudio || audioQueued.load() == 0)) break;
        if (!d.hasAudio) continue;
        // Waits until the sound clock is 5 ahead of the frame clock: at frame 10 it waits for 15.
        // The limit of 102 rounds, about 0.3 seconds of sleep, keeps a stalled sound clock from
        // freezing the picture.
        for (int round = 0; round < 102 && d.frameClock > audioClock.load() - 5; ++round) {
            plat::time::sleepMs(0);
            plat::time::sleepMs(3);
        }
        // With the sound clock at 18 and the frame clock at 10, drift is 3, so the next frame is
        // not shown.
        d.drift = std::max(0, audioClock.load() - 5 - d.frameClock);
    }
    endTick = plat::time::tickMs();
    // The sound thread works on this player, so it has to be gone before play releases and deletes
    // it.
    audioRun.store(0);
    if (audioThread.joinable()) audioThread.join();
    d.state.store(kMovieFinished);
}

void MoviePlayer::release() {
    MovieDescriptor& d = *desc;
    d.playTime = int(endTick - startTick);
    releaseMovieVideo();
    if (streamBuffer) streamBuffer->stop();
    d.streamBuffer = nullptr;
    streamBuffer.reset();
    // Closes the sound device only if openMovie opened it; one that was already there is left
    // running.
    if (deviceCreatedHere) {
        plat::audio::Device::close();
        d.directSound = nullptr;
    }
    d.player = nullptr;
}

// Plays, cleans up and deletes the player. The released state is written last, so a caller who
// sees it knows the player is gone; the descriptor itself must live until then.
void MoviePlayer::play(MovieDescriptor& d) {
    MoviePlayer* self = d.player;
    self->playLoop();
    self->release();
    delete self;
    d.state.store(kMovieReleased);
}

// Opens the movie and gets it ready to play, or answers null. The unique_ptr owns the player until
// the end, so each early return frees it.
MovieDescriptor* openMovie(const std::string& fileName, void* window, MovieDescriptor* desc) {
    if (!desc) return nullptr;
    std::unique_ptr<MoviePlayer> pl;
    try {
        pl = std::make_unique<MoviePlayer>(*desc);
        pl->frameRing.assign(MoviePlayer::kFrameRingBytes, 0);
        pl->audioRing.assign(MoviePlayer::kAudioRingBytes, 0);
        pl->work.assign(32768, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    desc->window = window;
    desc->frameClock = 0;
    if (desc->flags & kMovieCallerFile) {
        if (!desc->file || !desc->file->isOpen()) return nullptr;
        pl->file = desc->file;
    } else {
        if (!pl->ownFile.open(fileName)) {
            plat::log::warning("movie: cannot open %s", fileName.c_str());
            return nullptr;
        }
        pl->file = &pl->ownFile;
    }
    uint8_t first[4] = {};
    long got = pl->file->read(first, 4);
    // The first four bytes are just peeked at; going back lets preBuffer read the chunk with its
    // header intact.
    if (got > 0) pl->file->seekRelative(-got);
    pl->firstChunk = pl->file->tell();
    // The movie counts as having sound when its first chunk is a sound header.
    desc->hasAudio = got == 4 && tagIs(first, {"SEAD", "SCHl", "1SNh"});
    desc->audioOnly = false;
    pl->preBuffer();
    // Decided after the pre-read and before setupMovieVideo, which needs no target surface for a
    // movie without frames.
    desc->audioOnly = pl->framesStored.load() == 0;
    if (!pl->setupMovieVideo()) return nullptr;
    if (desc->flags & kMovieSound) {
        if (!desc->directSound) {
            desc->directSound = plat::audio::Device::current();
            if (!desc->directSound) {
                desc->directSound = plat::audio::Device::open();
                pl->deviceCreatedHere = desc->directSound != nullptr;
            }
        }
        if ((desc->flags & kMovieSizingBuffer) && desc->sizingBuffer) pl->requestedBufferSize = desc->sizingBuffer->size();
    } else {
        desc->directSound = nullptr;
    }
    // From here the descriptor holds the player, and MoviePlayer::play deletes it.
    desc->player = pl.release();
    desc->state.store(kMovieOpened);
    return desc;
}

int setMovieVolume(MovieDescriptor* desc, int volume) {
    if (!desc || !desc->player) return 0;
    // Kept as well as applied, because createMovieSoundBuffer sets it on a buffer made later.
    desc->player->volume = std::clamp(volume, 0, 65535);
    if (desc->player->streamBuffer) desc->player->streamBuffer->setVolume(movieVolumeToHundredthsDb(volume));
    return 0;
}

plat::thread::Priority moviePriority(int p) {
    using plat::thread::Priority;
    if (p >= 15) return Priority::TimeCritical;
    if (p <= -15 || p == -2) return Priority::Lowest;
    if (p == -1) return Priority::BelowNormal;
    if (p == 1) return Priority::AboveNormal;
    if (p == 2) return Priority::Highest;
    // Values without a case of their own go to the end of their sign: 7 gives Highest and -5 gives
    // Lowest.
    return p < 0 ? Priority::Lowest : p > 0 ? Priority::Highest : Priority::Normal;
}

// Without the worker flag this returns 1 after the whole movie has played and the player is
// deleted. With it, 0 means the worker is running and -1 that it did not start or has already
// ended.
int playMovie(MovieDescriptor* desc) {
    if (!desc || !desc->player) return -1;
    if (!(desc->flags & kMovieWorker)) {
        MoviePlayer::play(*desc);
        return 1;
    }
    {
        plat::thread::Thread worker;
        if (!worker.start([desc] { MoviePlayer::play(*desc); }, true)) return -1;
        if ((desc->flags & kMoviePriority) == kMoviePriority) worker.setPriority(moviePriority(desc->priority));
        // Resumed after the priority is set, so the worker does not begin at the wrong one.
        worker.resume();
        worker.detach();
    }
    // The worker answers by writing "running"; one that has already ended answers "finished" or
    // "released", and one that never answers is asked to stop.
    for (int waited = 0; waited < 2000; waited += 20) {
        // Each poll writes "started" and looks at what it replaced; playLoop accepts that value
        // and answers "running" on its next pass. At 20 ms a poll, the worker has about 2 seconds
        // to answer.
        int32_t was = desc->state.exchange(kMovieStarted);
        if (was == kMovieRunning) {
            desc->state.store(kMovieRunning);
            return 0;
        }
        if (was == kMovieFinished || was == kMovieReleased) {
            // The exchange has overwritten the final state, so it is put back for the caller to
            // see.
            desc->state.store(was);
            return -1;
        }
        plat::time::sleepMs(20);
    }
    desc->state.store(kMovieStopRequest);
    return -1;
}

}  // namespace video
