/*
 * Turns the first image of a cursor file into ARGB pixels and keeps what the program has asked of
 * the mouse pointer. loadCursorFile reads the bytes and hands them to decodeCursor, which checks
 * the sizes and offsets before it touches pixels and answers null with a reason otherwise.
 * setCursor and showCursor change one locked State and pass the outcome to the presenter. The wait
 * flag and the clip rectangle are held apart from that State, and changing them does not call the
 * presenter.
 */
#include "platform/video/cursor.h"

#include <atomic>
#include <mutex>

#include "platform/fs.h"

namespace plat::ui {

namespace {

uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

CursorPtr refuse(std::string* why, const char* text) {
    if (why) *why = text;
    return nullptr;
}

struct State {
    std::mutex mutex;
    CursorPtr cursor;
    int count = 0;
    CursorPresenter presenter = nullptr;
    // Runs with the mutex held, so a presenter must not call back into setCursor, showCursor,
    // currentCursor or cursorShown, which would lock it again. The raw pointer is kept alive by
    // State during the call; a later setCursor may release it.
    void present() {
        if (presenter) presenter(cursor.get(), count >= 0);
    }
};
State& state() {
    static State s;
    return s;
}

}  // namespace

CursorPtr decodeCursor(const uint8_t* data, size_t size, std::string* why) {
    if (!data || size < 6 + 16) return refuse(why, "file too short for a cursor header");
    if (u16(data) != 0 || u16(data + 2) != 2) return refuse(why, "not a cursor file");
    const uint16_t count = u16(data + 4);
    if (count == 0) return refuse(why, "cursor file holds no image");
    if (size_t(6) + size_t(count) * 16 > size) return refuse(why, "cursor directory cut short");
    const uint8_t* entry = data + 6;
    // In a cursor's directory entry these two fields hold the hot spot; an icon file uses the same
    // bytes for planes and bit depth.
    const int hotX = u16(entry + 4), hotY = u16(entry + 6);
    const uint32_t bytes = u32(entry + 8), offset = u32(entry + 12);
    // The offset is tested first so that size - offset cannot wrap below zero. The minimum of 40
    // bytes covers the header fields read below.
    if (offset > size || bytes > size - offset || bytes < 40) return refuse(why, "cursor image lies outside the file");
    const uint8_t* img = data + offset;
    const size_t imgSize = bytes;
    if (img[0] == 0x89 && img[1] == 'P') return refuse(why, "compressed cursor images are not supported");
    const uint32_t header = u32(img);
    if (header < 40 || header > imgSize) return refuse(why, "unsupported cursor image header");
    // The stored height counts the colour rows and the mask rows together: a cursor 32 pixels high
    // has 64 here, hence the test for an even number.
    const int32_t width = int32_t(u32(img + 4)), doubled = int32_t(u32(img + 8));
    const uint16_t bits = u16(img + 14);
    const uint32_t compression = u32(img + 16), used = u32(img + 32);
    if (width <= 0 || width > kMaxCursorSide || doubled <= 0 || doubled % 2 || doubled / 2 > kMaxCursorSide)
        return refuse(why, "cursor size out of range");
    if (compression != 0) return refuse(why, "compressed cursor images are not supported");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return refuse(why, "unsupported cursor colour depth");
    const int height = doubled / 2;
    // A count of 0 means a full table, such as 16 colours at 4 bits.
    const uint32_t colours = bits <= 8 ? (used ? used : 1u << bits) : 0;
    if (colours > 256) return refuse(why, "cursor colour table too large");
    const size_t tableAt = header, pixelsAt = tableAt + size_t(colours) * 4;
    // Rows are padded to whole 32-bit words: 9 pixels at 4 bits are 36 bits, so 8 bytes, and their
    // mask row takes 4.
    const size_t xorStride = ((size_t(width) * bits + 31) / 32) * 4, andStride = ((size_t(width) + 31) / 32) * 4;
    if (pixelsAt + xorStride * height + andStride * height > imgSize) return refuse(why, "cursor pixels cut short");
    const uint8_t* xorBits = img + pixelsAt;
    const uint8_t* andBits = xorBits + xorStride * height;
    auto out = std::make_shared<Cursor>();
    out->width = width, out->height = height;
    // A hot spot outside the image is pulled to its last column or row.
    out->hotX = std::min(hotX, width - 1), out->hotY = std::min(hotY, height - 1);
    out->argb.resize(size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom first.
        const uint8_t* xr = xorBits + xorStride * size_t(height - 1 - y);
        const uint8_t* ar = andBits + andStride * size_t(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            uint32_t rgb = 0, alpha = 0xFF;
            if (bits <= 8) {
                const int perByte = 8 / bits;
                // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x
                // = 1 by 0.
                const int shift = (perByte - 1 - x % perByte) * bits;
                const uint32_t index = (xr[x / perByte] >> shift) & ((1u << bits) - 1);
                // An index past a shortened table reads nothing and leaves the pixel black.
                if (index < colours) {
                    const uint8_t* q = img + tableAt + index * 4;
                    rgb = uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
                }
            } else {
                const uint8_t* p = xr + size_t(x) * (bits / 8);
                rgb = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
                if (bits == 32) alpha = p[3];
            }
            const bool masked = (ar[x / 8] >> (7 - x % 8)) & 1;
            // Mask set with black leaves the screen as it is, so the pixel becomes transparent.
            // Mask set with another colour would invert the screen in this format; here it keeps
            // its alpha and shows as that colour.
            if (masked && rgb == 0) alpha = 0;
            out->argb[size_t(y) * width + x] = alpha << 24 | rgb;
        }
    }
    return out;
}

CursorPtr loadCursorFile(const std::string& path, std::string* why) {
    const int64_t length = plat::fs::fileLength(path);
    if (length < 0) return refuse(why, "cannot open the file");
    // Checked before the read, so an oversized file is never loaded into memory.
    if (length > (1 << 20)) return refuse(why, "file larger than 1 MB");
    std::string bytes;
    if (!plat::fs::readFile(path, bytes)) return refuse(why, "cannot read the file");
    return decodeCursor(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), why);
}

void setCursor(CursorPtr cursor) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.cursor = std::move(cursor);
    s.present();
}

CursorPtr currentCursor() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.cursor;
}

int showCursor(bool show) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The count starts at 0, so a single hide gives -1 and hides the cursor; after two hides it
    // takes two shows to bring it back.
    s.count += show ? 1 : -1;
    s.present();
    return s.count;
}

void setCursorPresenter(CursorPresenter presenter) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The new presenter is not called here; it first hears of the state at the next setCursor or
    // showCursor.
    s.presenter = presenter;
}

bool cursorShown() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.count >= 0;
}

namespace {
std::atomic<bool> waitShown{false};
}

void setWaitCursor(bool on) { waitShown = on; }
bool waitCursor() { return waitShown; }

CursorPtr systemCursor(int id) {
    if (id != IDC_IBEAM) return nullptr;
    // A black bar with serifs, white-edged so it shows on dark and light text areas.
    static const CursorPtr beam = [] {
        auto c = std::make_shared<Cursor>();
        c->width = 9, c->height = 16, c->hotX = 4, c->hotY = 8;
        c->argb.assign(size_t(c->width * c->height), 0);
        auto put = [&](int x, int y, uint32_t v) { c->argb[size_t(y * c->width + x)] = v; };
        // White goes down first, one pixel wider on each side than the black drawn after it:
        // columns 3 to 5 around the bar at 4, and 1 to 7 around the serifs at 2 to 6.
        for (int y = 0; y < 16; ++y) {
            const bool serif = y == 0 || y == 15;
            for (int x = serif ? 1 : 3; x <= (serif ? 7 : 5); ++x) put(x, y, 0xFFFFFFFFu);
        }
        for (int y = 0; y < 16; ++y) put(4, y, 0xFF000000u);
        for (int x = 2; x <= 6; ++x) put(x, 0, 0xFF000000u), put(x, 15, 0xFF000000u);
        return CursorPtr(c);
    }();
    return beam;
}

namespace {
std::mutex clipMutex;
bool clipOn = false;
Rect clipRect;
}  // namespace

void clipCursor(const Rect* rect) {
    std::lock_guard<std::mutex> lock(clipMutex);
    clipOn = rect != nullptr;
    // The rectangle is copied, so the caller's need not outlive the call.
    if (rect) clipRect = *rect;
}

bool cursorClip(Rect& out) {
    std::lock_guard<std::mutex> lock(clipMutex);
    // Without a confinement, out is left untouched.
    if (clipOn) out = clipRect;
    return clipOn;
}

}  // namespace plat::ui
