/*
 * Draws lines, shapes, text and images in software into 24-bit bitmaps in memory, through a device
 * context that holds pen, brush, font, origin and clip. Shapes end in single pixels or row spans,
 * where the origin is added and the clip and its holes are applied. Text is measured, broken into
 * lines and placed, then drawn from a per-font glyph cache filled by FreeType under one shared
 * mutex. A surface context copies rows of a surface into its own bitmap when acquired and writes
 * them back on release or destruction. Window pictures stay in per-handle buffers until the window
 * is forgotten or its size changes.
 */
#include "platform/video/gfx2d.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/dbg.h"
#include "platform/sys.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#include "platform/fs.h"

namespace plat::gfx2d {

namespace {

// Checked against the file's length before reading, so an oversized file is refused without
// allocating memory for it.
constexpr int64_t kMaxFileBytes = 64ll << 20;
// Wider pens draw at this width: each pen dot is a square of width × width pixels.
constexpr int kMaxPenWidth = 16;

// Built from single bytes, low byte first, so neither alignment nor the host's byte order matters:
// 0x34, 0x12 gives 0x1234.
uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
// Writes the low bytes of v, lowest first, to fit pixels of different sizes.
void store(uint8_t* p, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Lets a loader record its reason and fail in one statement. The caller may pass a null why when
// it needs no text.
std::shared_ptr<Bitmap> refuse(std::string* why, const char* text) {
    if (why) *why = text;
    return nullptr;
}

}  // namespace

// Rows are rounded up to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, so
// a stride of 16 for 15 bytes used. Members initialise in declaration order, so _stride must be
// declared before _bits, whose size uses it. Pixels start at zero.
Bitmap::Bitmap(int width, int height, int bitCount)
    : _width(width), _height(height), _bitCount(bitCount), _stride(((width * bitCount + 31) / 32) * 4),
      _bits(size_t(_stride) * size_t(height), 0), _touched(size_t(height > 0 ? height : 0), 1) {}

// Gives 0x00BBGGRR with red in the lowest byte, so pure blue is 0xFF0000. There is no range check
// here: the caller must pass a pixel inside the bitmap.
uint32_t Bitmap::colourAt(int x, int y) const {
    const uint8_t* r = row(y);
    if (_bitCount == 8) {
        const RgbQuad& q = _colours[r[x]];
        return uint32_t(q.red) | uint32_t(q.green) << 8 | uint32_t(q.blue) << 16;
    }
    // A 24-bit pixel lies in memory as blue, green, red, the reverse of the bytes in a colour
    // value.
    const uint8_t* p = r + size_t(x) * 3;
    return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
}

// Pixels outside the bitmap are ignored, which lets plot and stretchBitmap pass coordinates they
// have not clipped. An 8-bit bitmap is left unchanged, since a colour is not a palette index.
void Bitmap::setColourAt(int x, int y, uint32_t colour) {
    if (_bitCount != 24 || x < 0 || y < 0 || x >= _width || y >= _height) return;
    uint8_t* p = row(y) + size_t(x) * 3;
    p[0] = uint8_t(colour >> 16), p[1] = uint8_t(colour >> 8), p[2] = uint8_t(colour);
}

// Reading through colourAt resolves palette indices, so an 8-bit source comes out in its real
// colours.
BitmapPtr toBitmap24(const Bitmap& b) {
    auto out = std::make_shared<Bitmap>(b.width(), b.height(), 24);
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) out->setColourAt(x, y, b.colourAt(x, y));
    return out;
}

// Reads a BMP file: a 14-byte file header, an info header of at least 40 bytes, an optional
// palette, then the pixels. A failed check gives null and a reason, and each part is read after
// its extent has been checked against size.
std::shared_ptr<Bitmap> decodeBitmap(const uint8_t* data, size_t size, std::string* why) {
    if (!data || size < 14 + 40) return refuse(why, "file too short for a bitmap header");
    if (data[0] != 'B' || data[1] != 'M') return refuse(why, "not a bitmap file");
    const uint32_t offBits = u32(data + 10);
    const uint32_t headerSize = u32(data + 14);
    // size is at least 54 here, so the subtraction cannot wrap. Longer headers are accepted and
    // their extra fields ignored.
    if (headerSize < 40 || headerSize > size - 14) return refuse(why, "unsupported bitmap header");
    const int32_t width = int32_t(u32(data + 18));
    const int32_t rawHeight = int32_t(u32(data + 22));
    const uint16_t planes = u16(data + 26);
    const uint16_t bitCount = u16(data + 28);
    const uint32_t compression = u32(data + 30);
    const uint32_t clrUsed = u32(data + 46);
    if (planes != 1) return refuse(why, "bitmap has more than one plane");
    if (bitCount != 8 && bitCount != 24) return refuse(why, "bitmap is neither 8-bit palettised nor 24-bit");
    if (compression != 0) return refuse(why, "compressed bitmaps are not supported");
    // The bounds come before the sign is removed: the lowest 32-bit integer has no positive
    // counterpart, so negating it first would overflow.
    if (width <= 0 || width > kMaxBitmapSide || rawHeight == 0 || rawHeight < -kMaxBitmapSide ||
        rawHeight > kMaxBitmapSide)
        return refuse(why, "bitmap size out of range");
    // A negative height in a BMP means that its rows are stored top first.
    const bool topDown = rawHeight < 0;
    const int height = topDown ? -rawHeight : rawHeight;
    auto bmp = std::make_shared<Bitmap>(width, height, bitCount);
    if (bitCount == 8) {
        // Zero in the header stands for the full 256 entries. A shorter table fills just the first
        // entries of the bitmap's own table.
        const uint32_t colours = clrUsed ? clrUsed : 256;
        if (colours > 256) return refuse(why, "bitmap colour table too large");
        // The colour table follows the info header, whatever that header's length.
        const size_t at = 14 + size_t(headerSize);
        if (at + size_t(colours) * 4 > size) return refuse(why, "bitmap colour table cut short");
        for (uint32_t i = 0; i < colours; ++i) {
            const uint8_t* q = data + at + i * 4;
            bmp->colours()[i] = RgbQuad{q[0], q[1], q[2], q[3]};
        }
    }
    // BMP rows are padded to 4 bytes, as the bitmap's own rows are, so one stride serves both.
    const size_t stride = size_t(bmp->stride());
    // The bytes a row really uses, without padding. At 3 x 2 pixels of 24 bits a row uses 9 bytes
    // in a stride of 12, so the check below needs 12 + 9 = 21 bytes. It compares offBits with size
    // first, or the unsigned subtraction would wrap.
    const size_t rowBytes = (size_t(width) * bitCount + 7) / 8;
    // The last row may lack its padding.
    if (offBits > size || size - offBits < stride * size_t(height - 1) + rowBytes)
        return refuse(why, "bitmap pixels cut short");
    for (int y = 0; y < height; ++y) {
        // For a bottom-up file of 4 rows, row 0 of the bitmap comes from file row 3.
        const int fileRow = topDown ? y : height - 1 - y;
        std::copy_n(data + offBits + stride * size_t(fileRow), rowBytes, bmp->row(y));
    }
    return bmp;
}

// A negative length means the file cannot be opened. why is written on failure and left alone on
// success.
std::shared_ptr<Bitmap> loadBitmapFile(const std::string& path, std::string* why) {
    const int64_t length = plat::fs::fileLength(path);
    if (length < 0) return refuse(why, "cannot open the file");
    if (length > kMaxFileBytes) return refuse(why, "file larger than 64 MB");
    std::string bytes;
    if (!plat::fs::readFile(path, bytes)) return refuse(why, "cannot read the file");
    // Decoding is bounded by the bytes actually read, not by the length asked for earlier, so a
    // file that shrank in between is still checked correctly.
    return decodeBitmap(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), why);
}

std::unique_ptr<DC> DC::createMemoryDC() { return std::unique_ptr<DC>(new DC); }

// The surface is borrowed by plain pointer and must outlive the context. No bitmap is set, so
// methods that draw into one do nothing here; bitBlt is what writes to the surface directly.
std::unique_ptr<DC> DC::forSurface(surf::Surface& surface) {
    std::unique_ptr<DC> dc(new DC);
    dc->_surface = &surface;
    return dc;
}

// Returns the bitmap held before, so a caller can put it back later. Passing null leaves the
// context without a target.
std::shared_ptr<Bitmap> DC::selectBitmap(std::shared_ptr<Bitmap> b) {
    std::swap(_bitmap, b);
    return b;
}

// Returns how many entries were copied, cut at the end of the table: start 250 with count 10 gives
// 6. Zero means that no 8-bit bitmap is selected or an argument is out of range.
int DC::getDIBColorTable(int start, int count, RgbQuad* out) const {
    if (!_bitmap || _bitmap->bitCount() != 8 || !out || start < 0 || start >= 256 || count <= 0) return 0;
    const int n = std::min(count, 256 - start);
    std::copy_n(_bitmap->colours().begin() + start, n, out);
    return n;
}

// Changes the colours of pixels already drawn, since they hold indices into this table. Anyone
// else sharing the bitmap sees the change too.
int DC::setDIBColorTable(int start, int count, const RgbQuad* in) {
    if (!_bitmap || _bitmap->bitCount() != 8 || !in || start < 0 || start >= 256 || count <= 0) return 0;
    const int n = std::min(count, 256 - start);
    std::copy_n(in, n, _bitmap->colours().begin() + start);
    return n;
}

// Copies between contexts in plain device coordinates: origin, clip and holes are not applied.
// True also covers a copy clipped away completely; false means an unsupported operation, a missing
// bitmap, an empty size, a format mismatch or a failed lock.
bool bitBlt(DC& dst, int x, int y, int w, int h, DC& src, int sx, int sy, uint32_t rop) {
    if (rop != SRCCOPY || !src.bitmap() || w <= 0 || h <= 0) return false;
    const Bitmap& from = *src.bitmap();
    // Clip to the source.
    if (sx < 0) x -= sx, w += sx, sx = 0;
    // The target moves by the amount cut from the source: sy = -3, y = 5, h = 10 becomes y = 8, h
    // = 7, sy = 0. sy must be reset last, because the other two use it.
    if (sy < 0) y -= sy, h += sy, sy = 0;
    w = std::min(w, from.width() - sx);
    h = std::min(h, from.height() - sy);
    if (surf::Surface* s = dst.surface()) {
        // Now the target's edges, the other way round: x = -4 moves the source start on by 4 and
        // shortens the width by 4.
        if (x < 0) sx -= x, w += x, x = 0;
        if (y < 0) sy -= y, h += y, y = 0;
        w = std::min(w, s->width() - x);
        h = std::min(h, s->height() - y);
        if (w <= 0 || h <= 0) return true;
        const surf::PixelFormat& f = s->desc().format;
        const bool indexed = (f.flags & surf::DDPF_PALETTEINDEXED8) != 0;
        // An indexed surface receives palette numbers unchanged. Colours are not matched to a
        // palette, so a 24-bit source has no meaning here.
        if (indexed && from.bitCount() != 8) return false;
        surf::LockInfo lk;
        // No return may be added between this lock and the unlock after the loop, or the surface
        // would stay locked.
        if (s->lock(lk, surf::DDLOCK_WAIT) != surf::DD_OK) return false;
        const int bytes = f.bits <= 8 ? 1 : (f.bits <= 16 ? 2 : 4);
        const auto to = surf::Converter::of(f);
        for (int j = 0; j < h; ++j) {
            uint8_t* out = lk.pixels + size_t(y + j) * size_t(lk.pitch) + size_t(x) * bytes;
            const uint8_t* in = from.row(sy + j);
            for (int i = 0; i < w; ++i, out += bytes) {
                if (indexed) {
                    *out = in[sx + i];
                    continue;
                }
                const uint32_t bgr = from.colourAt(sx + i, sy + j);
                // Swaps red and blue for the converter, which takes red in the high byte: red as
                // 0x0000FF becomes 0xFF0000.
                const uint32_t rgb = (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF);
                const uint32_t raw = to->pack(rgb & 0x00FFFFFFu);
                store(out, raw, bytes);
            }
        }
        s->unlock();
        return true;
    }
    Bitmap* to = dst.bitmap();
    if (!to) return false;
    if (x < 0) sx -= x, w += x, x = 0;
    if (y < 0) sy -= y, h += y, y = 0;
    w = std::min(w, to->width() - x);
    h = std::min(h, to->height() - y);
    if (w <= 0 || h <= 0) return true;
    // Between bitmaps too, an 8-bit target takes indices alone, so the source must be 8-bit as
    // well.
    if (to->bitCount() == 8 && from.bitCount() != 8) return false;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            if (to->bitCount() == 8) {
                // The index is copied as it is; the target's own colour table decides how it
                // looks.
                to->row(y + j)[x + i] = from.row(sy + j)[sx + i];
            } else {
                const uint32_t bgr = from.colourAt(sx + i, sy + j);
                uint8_t* p = to->row(y + j) + size_t(x + i) * 3;
                p[0] = uint8_t(bgr >> 16), p[1] = uint8_t(bgr >> 8), p[2] = uint8_t(bgr);
            }
        }
    return true;
}

namespace {

// FreeType's handle and the loaded font files, shared by all fonts. The mutex also guards the
// glyph and width caches inside each FontImpl. If FreeType fails to start, lib stays null and
// fonts are created without a face.
struct Library {
    FT_Library lib = nullptr;
    // FreeType reads a memory face from these bytes for as long as the face lives, without copying
    // them. A std::map leaves its entries in place when others are added, so the pointers stay
    // valid.
    std::map<std::string, std::vector<uint8_t>> files;  // the font files, kept for the faces
    std::mutex mutex;
    Library() {
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    }
};
Library& library() {
    static Library* l = new Library;  // faces may outlive static destruction order
    return *l;
}

// A font beside the program wins over the directory set at build time. The path returned may not
// exist; fontBytes finds that out.
std::string fontFile(bool bold) {
    const char* name = bold ? "LiberationSans-Bold.ttf" : "LiberationSans-Regular.ttf";
    const std::string local = plat::sys::programDir() + "/Fonts/" + name;
    if (plat::fs::exists(local)) return local;
#ifdef VEXA_FONT_DIR
    return std::string(VEXA_FONT_DIR) + "/" + name;
#else
    return local;
#endif
}

// Call with the library's mutex held. The result stays valid because entries are not erased. A
// failed read is not remembered, so the next font created tries the file again.
const std::vector<uint8_t>* fontBytes(const std::string& path) {
    Library& l = library();
    auto it = l.files.find(path);
    if (it != l.files.end()) return &it->second;
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) return nullptr;
    return &(l.files[path] = std::move(bytes));
}

}  // namespace

// The FreeType side of one font: its face, its metrics, and two caches indexed by character byte.
// One holds advances for measuring, the other rendered glyphs for drawing, so measuring a text
// does not rasterise it. One byte of text is one character, hence 256 entries.
class FontImpl {
public:
    // A character's glyph as drawing and measuring need it, loaded once per font: a face's size
    // never changes, and loading through FreeType per character made long texts slow.
    struct Glyph {
        // loaded means that loading was tried, present that it worked. A character that failed is
        // loaded but not present, and is skipped without another try.
        bool loaded = false, present = false;
        int advance = 0, left = 0, top = 0, width = 0, rows = 0;
        // An offset rather than a pointer, because the pixel store may move when it grows.
        size_t offset = 0;  // of its rows x width pixels in the font's pixel store
        bool on(int row, int col, const std::vector<uint8_t>& pixels) const {
            return pixels[offset + size_t(row) * size_t(width) + size_t(col)] != 0;
        }
    };
    // Every loaded glyph's pixels, 1 where set. Made room for with the font, so that a frame
    // drawing a character for the first time (a new digit of a counter) allocates nothing.
    std::vector<uint8_t> pixels;
    // Null when the font could not be loaded. Widths are then 0, nothing is drawn, and ascent and
    // descent keep their zeros.
    FT_Face face = nullptr;
    int ascent = 0, descent = 0;
    std::array<int, 256> widthAdvance{};
    std::array<bool, 256> widthKnown{};
    std::array<Glyph, 256> glyphs;
    // Both under the library's lock.
    int advanceOf(unsigned char c) {
        if (!widthKnown[c]) {
            // Set before loading, so a failure is remembered too, as -1. FreeType gives advances
            // in 1/64 pixel and adding 32 rounds to the nearest: 600 becomes 632 / 64 = 9.
            widthKnown[c] = true;
            widthAdvance[c] = FT_Load_Char(face, c, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0
                                  ? -1
                                  : int((face->glyph->advance.x + 32) / 64);
        }
        return widthAdvance[c];
    }
    // The reference stays valid while the font lives, as the glyph table has a fixed size. The
    // library's mutex must be held: a load overwrites the face's one glyph slot and may grow the
    // pixel store.
    const Glyph& glyphOf(unsigned char c) {
        Glyph& g = glyphs[c];
        if (g.loaded) return g;
        g.loaded = true;
        if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) return g;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        g.present = true;
        g.advance = int((slot->advance.x + 32) / 64);
        g.left = slot->bitmap_left, g.top = slot->bitmap_top;
        g.width = int(bm.width), g.rows = int(bm.rows);
        // Glyphs lie end to end in the store, so the next one starts at its current size. This
        // must be read before the resize.
        g.offset = pixels.size();
        pixels.resize(g.offset + size_t(g.width) * size_t(g.rows), 0);
        for (unsigned row = 0; row < bm.rows; ++row)
            for (unsigned col = 0; col < bm.width; ++col) {
                // pitch is the distance between rows in bytes, including padding, and it may be
                // negative, hence the signed arithmetic.
                const unsigned char* line = bm.buffer + ptrdiff_t(row) * bm.pitch;
                // A mono bitmap holds 8 pixels to a byte, the leftmost in the highest bit: column
                // 10 is byte 1 under the mask 0x20. Other bitmaps have a byte per pixel and are
                // cut at half intensity.
                pixels[g.offset + size_t(row) * size_t(g.width) + col] = bm.pixel_mode == FT_PIXEL_MODE_MONO
                                                                             ? (line[col >> 3] & (0x80 >> (col & 7))) != 0
                                                                             : line[col] >= 128;
            }
        return g;
    }
    // Releasing a face changes the shared FreeType library, so it needs the lock. The mutex is not
    // recursive: the last reference to a font must not be dropped by a thread that already holds
    // it.
    ~FontImpl() {
        std::lock_guard<std::mutex> lock(library().mutex);
        if (face) FT_Done_Face(face);
    }
};

// --- Fonts -----------------------------------------------------------------------------------

std::shared_ptr<Font> Font::create(int height, int weight, bool italic, const std::string& face, bool underline) {
    // Underlining affects neither the face nor the metrics; drawLine adds the line itself.
    std::shared_ptr<Font> font = create(height, weight, italic, face);
    font->_underline = underline;
    return font;
}

// Picks the bundled regular or bold face; the italic flag and the face name have no effect. A
// positive height is that of the whole cell, a negative one the em size, and 0 means an em of 16
// pixels. A font is returned even if loading fails, one that measures and draws nothing.
std::shared_ptr<Font> Font::create(int height, int weight, bool, const std::string&) {
    std::shared_ptr<Font> font(new Font);
    font->_requested = height;
    font->_weight = weight <= 0 ? 400 : weight;
    font->_impl = std::make_unique<FontImpl>();
    Library& l = library();
    // Covers both the map of font files and the making of the face, which changes the shared
    // FreeType library.
    std::lock_guard<std::mutex> lock(l.mutex);
    const std::vector<uint8_t>* bytes = l.lib ? fontBytes(fontFile(font->_weight >= 600)) : nullptr;
    if (!bytes || FT_New_Memory_Face(l.lib, bytes->data(), FT_Long(bytes->size()), 0, &font->_impl->face) != 0) {
        // Leaves a clear null for the destructor, textWidth and drawLine, which all test the face.
        font->_impl->face = nullptr;
        plat::dbg::debugOut("gfx2d: the bundled font is missing; text is not drawn\n");
        return font;
    }
    FT_Face face = font->_impl->face;
    int em = std::abs(height);
    if (em == 0) em = 16;
    if (height > 0) {
        // A cell height: ascent and descent together make the height.
        const int cell = face->ascender - face->descender;
        // Scales the em so that the cell gets the height asked for. With 1000 units per em and a
        // cell of 1250 units, height 20 gives an em of 20 * 1000 / 1250 = 16 pixels.
        em = std::max(1, int(std::lround(double(height) * face->units_per_EM / std::max(1, cell))));
    }
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(em));
    // Metrics come in 1/64 pixel and are rounded up so that no part of a line is lost: 1000 / 64
    // is 15.6 and gives 16. FreeType's descender is negative below the baseline, so its sign is
    // turned on the next line.
    font->_impl->ascent = int((face->size->metrics.ascender + 63) / 64);
    font->_impl->descent = int((-face->size->metrics.descender + 63) / 64);
    // Room for the printable characters' pixels, each within a cell of the height and the
    // widest advance (bounded: an outsized font grows its store as it draws).
    const size_t cell = size_t(std::max(1, font->height())) * size_t(std::max<long>(1, (face->size->metrics.max_advance + 63) / 64));
    // A height of 18 and a widest advance of 34 make a cell of 612 pixels, so 96 characters
    // reserve 58752 bytes. The cap is 1 MiB.
    font->_impl->pixels.reserve(std::min<size_t>(size_t(96) * cell, size_t(1) << 20));
    return font;
}

Font::~Font() = default;
int Font::height() const { return _impl->ascent + _impl->descent; }
int Font::ascent() const { return _impl->ascent; }

int Font::textWidth(const std::string& text) const { return textWidth(text.data(), text.size()); }

// Adds up the same rounded advances that drawLine steps by, so measured and drawn widths agree. It
// takes the library's mutex itself and must not be called with it held.
int Font::textWidth(const char* text, size_t n) const {
    FT_Face face = _impl->face;
    if (!face) return 0;
    long width = 0;
    std::lock_guard<std::mutex> lock(library().mutex);
    for (size_t i = 0; i < n; ++i) {
        // char may be signed, and byte 0xE9 would then index the table at -23 without this cast.
        const int advance = _impl->advanceOf(static_cast<unsigned char>(text[i]));
        if (advance >= 0) width += advance;
    }
    return int(width);
}

// --- Device contexts -------------------------------------------------------------------------

DC::~DC() = default;

// The context shares ownership, so the bitmap stays alive while it is drawn on, even if its other
// holders let go.
std::unique_ptr<DC> DC::forBitmap(std::shared_ptr<Bitmap> b) {
    std::unique_ptr<DC> dc(new DC);
    dc->_bitmap = std::move(b);
    return dc;
}

// Takes device coordinates, the origin already added. Clip and holes are tested here, the bitmap's
// own edges in setColourAt.
void DC::plot(int dx, int dy, Colour c) {
    if (!_bitmap) return;
    if (_hasClip && (dx < _clip.left || dx >= _clip.right || dy < _clip.top || dy >= _clip.bottom)) return;
    if (inHole(dx, dy)) return;
    _bitmap->setColourAt(dx, dy, c);
}

bool DC::inHole(int dx, int dy) const {
    for (const ui::Rect& h : _holes)
        if (dx >= h.left && dx < h.right && dy >= h.top && dy < h.bottom) return true;
    return false;
}

// The hole is stored in device coordinates, so moving the origin later does not move it. Empty
// rectangles are dropped, as they would only lengthen the search for each pixel.
void DC::excludeClipRect(const ui::Rect& r) {
    const ui::Rect d{r.left + _ox, r.top + _oy, r.right + _ox, r.bottom + _oy};
    if (d.right > d.left && d.bottom > d.top) _holes.push_back(d);
}

void DC::setPixel(int x, int y, Colour c) { plot(x + _ox, y + _oy, c); }

// Takes device coordinates, unlike intersectClipRect, which adds the origin. Null removes the
// clip, and the holes go in either case.
void DC::selectClipRect(const ui::Rect* r) {
    _holes.clear();
    _hasClip = r != nullptr;
    if (r) _clip = *r;
}

// With no clip set, the rectangle becomes the clip; otherwise the clip can only shrink. Holes are
// kept.
void DC::intersectClipRect(const ui::Rect& r) {
    const ui::Rect d{r.left + _ox, r.top + _oy, r.right + _ox, r.bottom + _oy};
    if (!_hasClip) {
        _clip = d, _hasClip = true;
        return;
    }
    _clip = ui::Rect{std::max(_clip.left, d.left), std::max(_clip.top, d.top), std::min(_clip.right, d.right),
                     std::min(_clip.bottom, d.bottom)};
    // Rectangles that do not meet give an inverted result: 0..10 with 20..30 has left 20 and right
    // 10. It is folded to an empty clip at 20, which draws nothing, whereas no clip at all would
    // draw everywhere.
    if (_clip.right < _clip.left) _clip.right = _clip.left;
    if (_clip.bottom < _clip.top) _clip.bottom = _clip.top;
}

// Gives the clip in the caller's coordinates by taking the origin off again. False means no clip
// is set and out is the whole bitmap, or empty without one. Holes are not reflected in the box.
bool DC::clipBox(ui::Rect& out) const {
    if (!_hasClip) {
        out = _bitmap ? ui::Rect{-_ox, -_oy, _bitmap->width() - _ox, _bitmap->height() - _oy} : ui::Rect{};
        return false;
    }
    out = ui::Rect{_clip.left - _ox, _clip.top - _oy, _clip.right - _ox, _clip.bottom - _oy};
    return true;
}

void DC::penDot(int x, int y) {
    if (!_hasPen) return;
    // A pen of w pixels covers the point, w / 2 pixels before it and the rest after it on each axis.
    const int w = std::clamp(_pen.width, 1, kMaxPenWidth);
    // A width of 3 covers x - 1 to x + 1, a width of 4 covers x - 2 to x + 1.
    const int lo = -(w / 2);
    for (int j = 0; j < w; ++j)
        for (int i = 0; i < w; ++i) setPixel(x + lo + i, y + lo + j, _pen.colour);
}

// Bresenham's line in integers, for any direction: dy is kept negative and err tells which axis is
// due a step. From (0,0) to (3,1), err starts at 2 and the dots are (0,0), (1,0) and (2,1); the
// end point is added only if last is set.
void DC::segment(int x0, int y0, int x1, int y1, bool last) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        if (x0 == x1 && y0 == y1) {
            if (last) penDot(x0, y0);
            return;
        }
        penDot(x0, y0);
        // Both tests must use the error as it was before either step, so it is captured here; a
        // diagonal step passes both.
        const int e2 = 2 * err;
        if (e2 >= dy) err += dy, x0 += sx;
        if (e2 <= dx) err += dx, y0 += sy;
    }
}

// Leaves out the end point, which the next line draws as its start, so joined lines do not paint
// it twice.
void DC::lineTo(int x, int y) {
    segment(_cx, _cy, x, y, false);
    _cx = x, _cy = y;
}

// Borrows the current position to chain the lines and puts it back afterwards. The last point
// itself is not painted.
void DC::polyline(const ui::Point* points, int count) {
    if (!points || count < 2) return;
    const int keepX = _cx, keepY = _cy;
    moveTo(points[0].x, points[0].y);
    for (int i = 1; i < count; ++i) lineTo(points[i].x, points[i].y);
    _cx = keepX, _cy = keepY;
}

// Fills first and draws the outline over it, so the pen stays whole at the edges. Filling needs a
// brush and three points; two points give just the line there and back.
void DC::polygon(const ui::Point* points, int count) {
    if (!points || count < 2) return;
    if (_hasBrush && count >= 3) {
        int top = points[0].y, bottom = points[0].y;
        for (int i = 1; i < count; ++i) top = std::min(top, points[i].y), bottom = std::max(bottom, points[i].y);
        // One row's edge crossings, kept so that filling allocates only the first time.
        thread_local std::vector<double> xs;
        // Pixel centres on each row; spans between crossing pairs, their right ends excluded.
        for (int y = top; y < bottom; ++y) {
            // Vertices have whole coordinates, so a scan line at half a row never touches one. An
            // edge is thus either crossed or not, and a closed outline gives an even number of
            // crossings.
            const double yc = y + 0.5;
            xs.clear();
            for (int i = 0; i < count; ++i) {
                const ui::Point a = points[i], b = points[(i + 1) % count];
                // Skips edges with both ends on the same side. That includes horizontal ones, so
                // the division below never has a zero divisor.
                if ((a.y <= yc) == (b.y <= yc)) continue;
                xs.push_back(a.x + (yc - a.y) * double(b.x - a.x) / double(b.y - a.y));
            }
            std::sort(xs.begin(), xs.end());
            // Filling between pairs of sorted crossings is the even-odd rule. Crossings at 2.6 and
            // 7.2 give ceil(2.1) = 3 and ceil(6.7) = 7, so pixels 3 to 6 are filled, whose centres
            // 3.5 to 6.5 lie between them.
            for (size_t k = 0; k + 1 < xs.size(); k += 2)
                span(int(std::ceil(xs[k] - 0.5)), int(std::ceil(xs[k + 1] - 0.5)), y, _brush.colour);
        }
    }
    const int keepX = _cx, keepY = _cy;
    for (int i = 0; i < count; ++i) {
        const ui::Point a = points[i], b = points[(i + 1) % count];
        // The index wraps round, so the last edge closes the figure and paints the corner that the
        // edge before it left out.
        segment(a.x, a.y, b.x, b.y, false);
    }
    _cx = keepX, _cy = keepY;
}

namespace {

// The ellipse inscribed in a rectangle whose right and bottom edges are excluded, as pixel
// centres: centre and the two radii, and the same radii less the pen width for the outline.
struct EllipseShape {
    double cx, cy, a, b;
    // A negative shrink enlarges the ellipse. Once a radius is used up nothing is inside, which
    // also keeps the division valid.
    bool inside(double x, double y, double shrink) const {
        const double ra = a - shrink, rb = b - shrink;
        if (ra <= 0 || rb <= 0) return false;
        const double u = (x - cx) / ra, v = (y - cy) / rb;
        return u * u + v * v <= 1.0;
    }
    // Inside the outline: strictly within the ellipse shrunk by the pen.
    bool interior(double x, double y, double pen) const {
        // The half pixel matches the callers' inside(x, y, -0.5), so the ring between the two
        // tests is as wide as the pen.
        const double ra = a - pen + 0.5, rb = b - pen + 0.5;
        if (ra <= 0 || rb <= 0) return false;
        const double u = (x - cx) / ra, v = (y - cy) / rb;
        return u * u + v * v < 1.0;
    }
};

// A rectangle from 0 to 10 covers pixels 0 to 9, so its centre is 4.5 and its radius 5.
EllipseShape shapeOf(const ui::Rect& r) {
    return EllipseShape{(r.left + r.right - 1) / 2.0, (r.top + r.bottom - 1) / 2.0, (r.right - r.left) / 2.0,
                        (r.bottom - r.top) / 2.0};
}

constexpr double kTwoPi = 6.283185307179586;

// Counter-clockwise on screen: y grows downward, so the angle is taken with y negated.
double screenAngle(double dx, double dy) {
    // atan2 gives -pi to pi; negative results are turned into 0 to two pi. A point straight above
    // the centre has dy = -1 and gives pi / 2.
    double a = std::atan2(-dy, dx);
    if (a < 0) a += kTwoPi;
    return a;
}

}  // namespace

// Tests each pixel of the rectangle and gives it either the pen's or the brush's colour, so none
// is painted twice. The outline stays inside the rectangle.
void DC::ellipse(const ui::Rect& r) {
    if (r.right - r.left < 1 || r.bottom - r.top < 1) return;
    const EllipseShape e = shapeOf(r);
    // Zero stands for no pen, and the brush then fills right up to the rim.
    const int w = _hasPen ? std::clamp(_pen.width, 1, kMaxPenWidth) : 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            // Pixels whose centre lies within half a pixel of the rim count as inside.
            if (!e.inside(x, y, -0.5)) continue;
            if (w && !e.interior(x, y, w))
                setPixel(x, y, _pen.colour);
            else if (_hasBrush)
                setPixel(x, y, _brush.colour);
        }
}

// Draws the part of the outline from the start direction counter-clockwise to the end direction.
// The two points need not lie on the ellipse, as just their angles from the centre count.
void DC::arc(const ui::Rect& r, int xStart, int yStart, int xEnd, int yEnd) {
    if (!_hasPen || r.right - r.left < 1 || r.bottom - r.top < 1) return;
    const EllipseShape e = shapeOf(r);
    const int w = std::clamp(_pen.width, 1, kMaxPenWidth);
    const double a0 = screenAngle(xStart - e.cx, yStart - e.cy);
    double sweep = screenAngle(xEnd - e.cx, yEnd - e.cy) - a0;
    // An end angle before the start goes on through zero: from 300 to 30 degrees is -270, which
    // becomes 90. Equal angles give a full turn, so the whole outline is drawn.
    if (sweep <= 0) sweep += kTwoPi;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            if (!e.inside(x, y, -0.5) || e.interior(x, y, w)) continue;
            // The pixel's angle is counted from the start in the same way: for that arc, a pixel
            // at 10 degrees has -290 + 360 = 70, within the sweep of 90.
            double d = screenAngle(x - e.cx, y - e.cy) - a0;
            if (d < 0) d += kTwoPi;
            if (d <= sweep) setPixel(x, y, _pen.colour);
        }
}

// Reads regardless of clip and holes. The value for a point outside cannot be mistaken for a
// colour, whose top byte is always zero.
Colour DC::getPixel(int x, int y) const {
    x += _ox, y += _oy;
    if (!_bitmap || x < 0 || y < 0 || x >= _bitmap->width() || y >= _bitmap->height()) return 0xFFFFFFFFu;
    return _bitmap->colourAt(x, y);
}

namespace {
// Calls run(from, to) for each run of [x0, x1) on row y that no hole covers.
template <class Holes, class Run>
void eachRunOutside(const Holes& holes, int y, int x0, int x1, Run&& run) {
    // Runs come from left to right and are never empty. For the range 0 to 10 with holes at 3..5
    // and 4..8, it calls run(0, 3), jumps to 5 and then to 8, and calls run(8, 10).
    int x = x0;
    while (x < x1) {
        // Past the holes over this pixel, or up to the next hole that starts in the row.
        int next = x1, past = x;
        for (const ui::Rect& h : holes) {
            // Leaves out holes on other rows and those already passed. What remains either covers
            // x or starts after it, so x moves forward in each round and the loop ends.
            if (y < h.top || y >= h.bottom || h.right <= x) continue;
            if (h.left <= x) past = std::max(past, h.right);
            else next = std::min(next, h.left);
        }
        if (past > x) {
            x = std::min(past, x1);
            continue;
        }
        run(x, next);
        x = next;
    }
}
}  // namespace

// Fills x0 up to but not including x1 on one row, in the caller's coordinates. It writes to memory
// directly, so the clipping to the bitmap here must stay ahead of the loop. It works on 24-bit
// bitmaps alone.
void DC::span(int x0, int x1, int y, Colour c) {
    if (!_bitmap || _bitmap->bitCount() != 24) return;
    x0 += _ox, x1 += _ox, y += _oy;
    if (y < 0 || y >= _bitmap->height()) return;
    x0 = std::max(x0, 0), x1 = std::min(x1, _bitmap->width());
    if (_hasClip) {
        if (y < _clip.top || y >= _clip.bottom) return;
        x0 = std::max(x0, _clip.left), x1 = std::min(x1, _clip.right);
    }
    const uint8_t b = uint8_t(c >> 16), g = uint8_t(c >> 8), r = uint8_t(c);
    uint8_t* row = _bitmap->row(y);
    eachRunOutside(_holes, y, x0, x1, [&](int from, int to) {
        for (uint8_t *p = row + size_t(from) * 3, *end = row + size_t(to) * 3; p < end; p += 3)
            p[0] = b, p[1] = g, p[2] = r;
    });
}

namespace {
int32_t saturated(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v); }
}  // namespace

// Going through span gives it origin, clip and holes. An inverted rectangle draws nothing.
void DC::fillRect(const ui::Rect& r, const Brush& b) {
    for (int y = r.top; y < r.bottom; ++y) span(r.left, r.right, y, b.colour);
}

void DC::rectangle(const ui::Rect& r) {
    const int w = _hasPen ? std::max(1, _pen.width) : 0;
    // A centred pen of width w covers w / 2 outside; an inside-frame pen stays within.
    const int out = _pen.insideFrame ? 0 : w / 2;
    // With a centred pen of width 3, a rectangle from 10 to 20 grows to 9..21 and the brush fills
    // 12..18. With an inside-frame pen the box stays 10..20 and the brush fills 13..17.
    const ui::Rect o{r.left - out, r.top - out, r.right + out, r.bottom + out};
    if (_hasBrush) fillRect(ui::Rect{o.left + w, o.top + w, o.right - w, o.bottom - w}, _brush);
    if (!w) return;
    fillRect(ui::Rect{o.left, o.top, o.right, o.top + w}, Brush{_pen.colour});
    fillRect(ui::Rect{o.left, o.bottom - w, o.right, o.bottom}, Brush{_pen.colour});
    fillRect(ui::Rect{o.left, o.top, o.left + w, o.bottom}, Brush{_pen.colour});
    fillRect(ui::Rect{o.right - w, o.top, o.right, o.bottom}, Brush{_pen.colour});
}

// Measures the text as one line, with line breaks and '&' given no special treatment.
Size DC::textExtent(const std::string& text) const {
    if (!_font) return Size{};
    return Size{_font->textWidth(text), _font->height()};
}

// x and y are the top left of the line's box in the caller's coordinates. width must be the text's
// measured width: it sizes the background and decides whether the line can be seen.
void DC::drawLine(const std::string& text, int x, int y, int width) {
    if (!_font || !_font->impl()->face || !_bitmap) return;
    // A layout read from a file may put its text near the int limits: a line whose box, widened
    // by a line height all round, misses the bitmap is left out before any sum below overflows.
    const int64_t lh = _font->height(), left = int64_t(x) + _ox, top = int64_t(y) + _oy;
    if (top - lh >= _bitmap->height() || top + 2 * lh <= 0 || left - lh >= _bitmap->width() ||
        left + width + lh <= 0)
        return;
    FT_Face face = _font->impl()->face;
    // The background must go down before the glyphs, or it would cover them.
    if (_bkMode == OPAQUE) fillRect(ui::Rect{x, y, x + width, y + _font->height()}, Brush{_bkColour});
    // Held for the whole loop, because glyphOf may load a character and grow the pixel store.
    // Measuring text inside it would deadlock, which is why the width comes from the caller.
    std::lock_guard<std::mutex> lock(library().mutex);
    const int baseline = y + _font->ascent();
    long pen = 0;
    (void)face;
    for (unsigned char c : text) {
        const FontImpl::Glyph& g = _font->impl()->glyphOf(c);
        if (!g.present) continue;
        // top is the glyph's height above the baseline: with the baseline at 14 and top 11, its
        // first row is 3.
        const int gx = x + int(pen) + g.left, gy = baseline - g.top;
        for (int row = 0; row < g.rows; ++row)
            for (int col = 0; col < g.width; ++col)
                if (g.on(row, col, _font->impl()->pixels)) setPixel(gx + col, gy + row, _textColour);
        pen += g.advance;
    }
    if (_font->underline() && pen > 0) span(x, x + int(pen), baseline + 1, _textColour);
}

// Moves the point given to the left edge of the line as the alignment asks. The two horizontal
// bits are compared together, because in GDI TA_CENTER contains the bit of TA_RIGHT.
void DC::textOut(int x, int y, const std::string& text) {
    if (!_font) return;
    const int width = _font->textWidth(text);
    if ((_align & 6) == TA_CENTER) x -= width / 2;
    else if ((_align & 6) == TA_RIGHT) x -= width;
    if (_align & TA_BOTTOM) y -= _font->height();
    drawLine(text, x, y, width);
}

// Gives lines as start and end offsets into text, so nothing is copied, and reuses the caller's
// list. Empty text still gives one empty line, so an edit control has a place for its first
// character.
void breakTextLines(const Font* f, const std::string& text, int width, bool wordBreak, std::vector<TextLine>& out) {
    out.clear();
    auto paragraph = [&](size_t ps, size_t pe) {
        if (!wordBreak || !f) {
            out.push_back(TextLine{ps, pe});
            return;
        }
        size_t lineStart = ps, i = ps;
        for (;;) {
            size_t j = text.find(' ', i);
            // The search may run into a later paragraph, so the word's end is held at this one's.
            if (j == std::string::npos || j > pe) j = pe;
            // A line's first word is not measured: one wider than the width gets a line of its own
            // instead of being split.
            if (i != lineStart) {
                if (f->textWidth(text.data() + lineStart, j - lineStart) > width) {
                    // Ends the line before the blank, which belongs to neither line. If "aa bb cc"
                    // has room for five characters, the lines are 0..5 and 6..8.
                    out.push_back(TextLine{lineStart, i - 1});
                    lineStart = i;
                }
            }
            if (j >= pe) break;
            i = j + 1;
        }
        out.push_back(TextLine{lineStart, pe});
    };
    size_t ps = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') continue;
        // Leaves the '\r' of "\r\n" out of the line. Testing i > ps first avoids reading before
        // the text when it starts with a line break.
        const size_t pe = i > ps && text[i - 1] == '\r' ? i - 1 : i;
        paragraph(ps, pe);
        ps = i + 1;
    }
    paragraph(ps, text.size());
}

std::vector<TextLine> breakTextLines(const Font* f, const std::string& text, int width, bool wordBreak) {
    std::vector<TextLine> out;
    breakTextLines(f, text, width, wordBreak, out);
    return out;
}

int DC::getCharWidth(char c) const { return _font ? _font->textWidth(&c, 1) : 0; }

// Saves clip and holes as a copy on a stack, so saves may nest; each restoreClip undoes the latest
// one. The origin is not part of it.
void DC::saveClip() { _savedClips.push_back(SavedClip{_hasClip, _clip, _holes}); }

bool DC::restoreClip() {
    if (_savedClips.empty()) return false;
    _hasClip = _savedClips.back().has;
    _clip = _savedClips.back().clip;
    _holes = std::move(_savedClips.back().holes);
    _savedClips.pop_back();
    return true;
}

namespace {
// Breaks the text into lines that fit the width after the last blank; "\r\n" and "\n" break too.
std::vector<std::string> breakLines(const Font* f, const std::string& text, int width, bool wordBreak) {
    // Unlike breakTextLines it returns copies of the lines, and it drops each '\r', not just one
    // before a line break.
    std::vector<std::string> out;
    std::string para;
    auto flush = [&](const std::string& p) {
        if (!wordBreak || !f) {
            out.push_back(p);
            return;
        }
        std::string line;
        size_t i = 0;
        // Including the end position adds an empty last word after a trailing blank, so "a " keeps
        // its blank.
        while (i <= p.size()) {
            size_t j = p.find(' ', i);
            if (j == std::string::npos) j = p.size();
            const std::string word = p.substr(i, j - i);
            const std::string trial = line.empty() ? word : line + " " + word;
            if (!line.empty() && f->textWidth(trial) > width) {
                out.push_back(line);
                line = word;
            } else {
                line = trial;
            }
            i = j + 1;
        }
        out.push_back(line);
    };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') continue;
        if (text[i] == '\n') {
            flush(para);
            para.clear();
        } else {
            para += text[i];
        }
    }
    flush(para);
    return out;
}

// Removes the marks for shortcut keys: "&File" becomes "File", "A && B" becomes "A & B", and a
// lone '&' at the end disappears.
std::string stripPrefix(const std::string& s) {
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size()) ++i;
        else if (s[i] == '&') continue;
        r += s[i];
    }
    return r;
}
}  // namespace

// Returns the height of all the lines, even those not drawn. With DT_CALCRECT it draws nothing and
// sets the right and bottom of r from the text instead; the width of r still governs word breaks.
int DC::drawText(const std::string& raw, ui::Rect& r, uint32_t flags) {
    if (!_font) return 0;
    if ((flags & DT_EDITCONTROL) && !(flags & DT_SINGLELINE)) {
        // An edit control's text as it holds it, broken into the kept list: nothing allocated
        // once the list and the line buffer are large enough.
        breakTextLines(_font.get(), raw, r.width(), (flags & DT_WORDBREAK) != 0, _editLines);
        const int lh = _font->height();
        const int total = lh * int(_editLines.size());
        if (flags & DT_CALCRECT) {
            int w = 0;
            for (const TextLine& l : _editLines) w = std::max(w, _font->textWidth(raw.data() + l.start, l.end - l.start));
            // Added in 64 bits and held to the int range, so a rectangle near the limit does not
            // wrap to a negative edge.
            r.right = saturated(int64_t(r.left) + w);
            r.bottom = saturated(int64_t(r.top) + total);
            return total;
        }
        int64_t y = r.top;
        for (const TextLine& l : _editLines) {
            if (y >= r.bottom) break;  // lines below the rectangle are not drawn
            _lineText.assign(raw, l.start, l.end - l.start);
            drawAligned(_lineText, r, flags, y);
            y += lh;
        }
        return total;
    }
    // An edit control's text is drawn as it holds it.
    const std::string text = (flags & (DT_NOPREFIX | DT_EDITCONTROL)) ? raw : stripPrefix(raw);
    const bool single = (flags & DT_SINGLELINE) != 0;
    // A single line is drawn as it is: no list of lines to allocate every frame.
    std::vector<std::string> broken;
    if (!single) broken = breakLines(_font.get(), text, r.width(), (flags & DT_WORDBREAK) != 0);
    // Points at the one line or at the broken ones, so the rest treats both alike. Both strings
    // live until the function returns.
    const std::string* lines = single ? &text : broken.data();
    const int count = single ? 1 : int(broken.size());
    const int lh = _font->height();
    const int total = lh * count;
    if (flags & DT_CALCRECT) {
        int w = 0;
        for (int i = 0; i < count; ++i) w = std::max(w, _font->textWidth(lines[i]));
        r.right = saturated(int64_t(r.left) + w);
        r.bottom = saturated(int64_t(r.top) + total);
        return total;
    }
    // Vertical placement applies to a single line alone. A line taller than the rectangle sticks
    // out evenly when centred: height 10 and line height 16 give (10 - 16) / 2 = -3.
    int64_t y = r.top;
    if (single && (flags & DT_VCENTER)) y = r.top + (int64_t(r.height()) - lh) / 2;
    else if (single && (flags & DT_BOTTOM)) y = int64_t(r.bottom) - lh;
    for (int i = 0; i < count; ++i) {
        drawAligned(lines[i], r, flags, y);
        y += lh;
    }
    return total;
}

// One line of drawText at its row, placed across the rectangle as the flags say; a line whose
// place lies beyond the int range lies beyond any bitmap too.
void DC::drawAligned(const std::string& line, const ui::Rect& r, uint32_t flags, int64_t y) {
    const int64_t w = _font->textWidth(line);
    int64_t x = r.left;
    if (flags & DT_CENTER) x = r.left + (int64_t(r.width()) - w) / 2;
    else if (flags & DT_RIGHT) x = int64_t(r.right) - w;
    if (x != saturated(x) || y != saturated(y)) return;
    drawLine(line, int(x), int(y), int(w));
}

// Copies pixels unscaled, translating a palette if needed. The origin is added, but clip and holes
// are not consulted; blit is the one that honours them.
void DC::drawBitmap(int x, int y, int w, int h, const Bitmap& src, int sx, int sy) {
    if (!_bitmap || _bitmap->bitCount() != 24 || (src.bitCount() != 24 && src.bitCount() != 8)) return;
    Bitmap& dst = *_bitmap;
    // Offsets i, j of the rectangle that lie inside both the source and the target, worked out
    // once (in 64 bits: the numbers may come from a file), then copied a row at a time.
    const int64_t dx = int64_t(x) + _ox, dy = int64_t(y) + _oy;
    // With dx = -5, w = 20, a source of 20 columns from sx = 0 and a target 12 wide, i0 is 5 and
    // i1 is min(20, 20, 17) = 17, so 12 pixels are copied to column 0 onwards.
    const int64_t i0 = std::max<int64_t>({0, -int64_t(sx), -dx});
    const int64_t i1 = std::min<int64_t>({w, int64_t(src.width()) - sx, int64_t(dst.width()) - dx});
    const int64_t j0 = std::max<int64_t>({0, -int64_t(sy), -dy});
    const int64_t j1 = std::min<int64_t>({h, int64_t(src.height()) - sy, int64_t(dst.height()) - dy});
    if (i0 >= i1 || j0 >= j1) return;
    const size_t n = size_t(i1 - i0);
    for (int64_t j = j0; j < j1; ++j) {
        uint8_t* d = dst.row(int(dy + j)) + size_t(dx + i0) * 3;
        const uint8_t* s = src.row(int(sy + j));
        if (src.bitCount() == 24) {
            std::memmove(d, s + size_t(sx + i0) * 3, n * 3);
            continue;
        }
        for (size_t i = 0; i < n; ++i, d += 3) {
            const RgbQuad& q = src.colours()[s[size_t(sx + i0) + i]];
            d[0] = q.blue, d[1] = q.green, d[2] = q.red;
        }
    }
}

void setDIBitsToDevice(DC& dc, int x, int y, int w, int h, const Bitmap& bits) {
    dc.drawBitmap(x, y, std::min(w, bits.width()), std::min(h, bits.height()), bits, 0, 0);
}

// Scales by taking one source pixel for each target pixel, without blending. Parts that fall
// outside either bitmap are skipped; clip and holes are not consulted.
void DC::stretchBitmap(int x, int y, int w, int h, const Bitmap& src, int sx, int sy, int sw, int sh) {
    if (!_bitmap || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            // Widening 2 columns to 4 reads 0, 0, 1, 1; narrowing 8 to 4 reads 0, 2, 4, 6.
            const int xx = sx + i * sw / w, yy = sy + j * sh / h;
            if (xx < 0 || yy < 0 || xx >= src.width() || yy >= src.height()) continue;
            _bitmap->setColourAt(x + i + _ox, y + j + _oy, src.colourAt(xx, yy));
        }
}

void DC::blit(int x, int y, int w, int h, const Bitmap& src, int sx, int sy, uint32_t rop) {
    if (!_bitmap || _bitmap->bitCount() != 24 || w <= 0 || h <= 0) return;
    Bitmap& dst = *_bitmap;
    // Device rectangle, clipped to the target, the clip and the source.
    int dx0 = x + _ox, dy0 = y + _oy, dx1 = dx0 + w, dy1 = dy0 + h;
    int lo = 0, to = 0, ro = dst.width(), bo = dst.height();
    if (_hasClip) lo = std::max(lo, _clip.left), to = std::max(to, _clip.top), ro = std::min(ro, _clip.right), bo = std::min(bo, _clip.bottom);
    // Source column 0 lands at dx0 - sx on the target: with dx0 = 10 and sx = -3 nothing can be
    // copied left of 13. The next line limits the right and bottom in the same way.
    lo = std::max(lo, dx0 - sx), to = std::max(to, dy0 - sy);
    ro = std::min(ro, dx0 - sx + src.width()), bo = std::min(bo, dy0 - sy + src.height());
    dx0 = std::max(dx0, lo), dy0 = std::max(dy0, to), dx1 = std::min(dx1, ro), dy1 = std::min(dy1, bo);
    if (dx0 >= dx1 || dy0 >= dy1) return;
    // Added to a device column or row, these give the source's: for sx = 5 drawn at 20, offX is
    // -15 and column 20 reads 5. They use the unclipped start, so clipping does not shift the
    // picture.
    const int offX = sx - (x + _ox), offY = sy - (y + _oy);
    const bool palette = src.bitCount() != 24;
    // A run of pixels outside every hole, copied or combined a row at a time.
    auto run = [&](uint8_t* d, const uint8_t* srow, int from, int to) {
        const size_t n = size_t(to - from);
        if (palette) {
            const RgbQuad* pal = src.colours().data();
            const uint8_t* p = srow + (from + offX);
            for (size_t i = 0; i < n; ++i, d += 3) {
                const RgbQuad& q = pal[p[i]];
                // SRCAND with a mask keeps the target where the mask is white and clears it where
                // it is black; SRCPAINT can then add a picture on the cleared part. Other
                // operations copy.
                if (rop == SRCAND) d[0] &= q.blue, d[1] &= q.green, d[2] &= q.red;
                else if (rop == SRCPAINT) d[0] |= q.blue, d[1] |= q.green, d[2] |= q.red;
                else d[0] = q.blue, d[1] = q.green, d[2] = q.red;
            }
            return;
        }
        const uint8_t* p = srow + size_t(from + offX) * 3;
        if (rop == SRCAND) {
            for (size_t i = 0; i < n * 3; ++i) d[i] &= p[i];
        } else if (rop == SRCPAINT) {
            for (size_t i = 0; i < n * 3; ++i) d[i] |= p[i];
        } else {
            std::memmove(d, p, n * 3);  // a blit within one bitmap may overlap
        }
    };
    // Within one bitmap, rows go from the side the copy moves away from, so none is read after
    // it was written.
    const bool upward = &src == &dst && offY < 0;
    for (int i = 0; i < dy1 - dy0; ++i) {
        const int yy = upward ? dy1 - 1 - i : dy0 + i;
        uint8_t* drow = dst.row(yy);
        const uint8_t* srow = src.row(yy + offY);
        eachRunOutside(_holes, yy, dx0, dx1, [&](int from, int to) { run(drow + size_t(from) * 3, srow, from, to); });
    }
}

// Sides below 1 are raised to 1, so the context always has a bitmap to draw on.
std::unique_ptr<DC> createMemoryDC(int width, int height) {
    return DC::forBitmap(std::make_shared<Bitmap>(std::max(1, width), std::max(1, height), 24));
}

namespace {
std::map<ui::Handle, std::shared_ptr<Bitmap>>& buffers() {
    static std::map<ui::Handle, std::shared_ptr<Bitmap>> m;
    return m;
}
}  // namespace

// The picture of a window's client area, made on first use. A change of size replaces it with a
// blank one, and what was drawn is not carried over; a context on the old bitmap goes on drawing
// there, unseen by later callers.
std::shared_ptr<Bitmap> windowBuffer(ui::Handle w) {
    if (!ui::isWindow(w)) return nullptr;
    const ui::Rect c = ui::getClientRect(w);
    std::shared_ptr<Bitmap>& b = buffers()[w];
    if (!b || b->width() != std::max(1, c.width()) || b->height() != std::max(1, c.height()))
        b = std::make_shared<Bitmap>(std::max(1, c.width()), std::max(1, c.height()), 24);
    return b;
}

// Never creates a buffer, so asking does not alter the map. An entry whose window is gone counts
// as none.
std::shared_ptr<Bitmap> existingWindowBuffer(ui::Handle w) {
    auto it = buffers().find(w);
    return it == buffers().end() || !ui::isWindow(w) ? nullptr : it->second;
}

std::unique_ptr<DC> getWindowDC(ui::Handle w) {
    std::shared_ptr<Bitmap> b = windowBuffer(w);
    // What is drawn through the context shows at the loop's next presentation.
    if (b) ui::gdiChanged();
    return b ? DC::forBitmap(b) : nullptr;
}

namespace {
// Kept apart from the client-area buffers, as these have the size of the whole window.
std::map<ui::Handle, std::shared_ptr<Bitmap>>& wholeBuffers() {
    static std::map<ui::Handle, std::shared_ptr<Bitmap>> m;
    return m;
}
}  // namespace

std::shared_ptr<Bitmap> wholeWindowBuffer(ui::Handle w) {
    if (!ui::isWindow(w)) return nullptr;
    const ui::Rect r = ui::getWindowRect(w);
    std::shared_ptr<Bitmap>& b = wholeBuffers()[w];
    if (!b || b->width() != std::max(1, r.width()) || b->height() != std::max(1, r.height()))
        b = std::make_shared<Bitmap>(std::max(1, r.width()), std::max(1, r.height()), 24);
    // Reported on each request, because the caller may draw straight into the bitmap; windowBuffer
    // leaves this to getWindowDC.
    ui::gdiChanged();
    return b;
}

std::unique_ptr<DC> getWholeWindowDC(ui::Handle w) {
    std::shared_ptr<Bitmap> b = wholeWindowBuffer(w);
    return b ? DC::forBitmap(b) : nullptr;
}

std::shared_ptr<Bitmap> existingWholeWindowBuffer(ui::Handle w) {
    auto it = wholeBuffers().find(w);
    return it == wholeBuffers().end() || !ui::isWindow(w) ? nullptr : it->second;
}

// Drops both pictures, so a later window given the same handle does not start with an old one.
// Contexts still open keep their bitmap through shared ownership.
void forgetWindow(ui::Handle w) {
    buffers().erase(w);
    wholeBuffers().erase(w);
}

// Takes a copy of the whole surface, which stays unlocked while the copy is drawn on. The surface
// is held by pointer and must outlive this object, since the destructor writes to it.
SurfaceDC::SurfaceDC(surf::Surface& s) : _target(&s), _top(0), _bottom(s.height()) {
    _bitmap = std::make_shared<Bitmap>(std::max(1, s.width()), std::max(1, s.height()), 24);
    readPixels();
}

// Copies just the rows from top up to bottom. The origin is moved so that callers keep using the
// surface's coordinates: with top = 100, y = 130 lands in row 30 of the bitmap.
SurfaceDC::SurfaceDC(surf::Surface& s, int top, int bottom)
    : _target(&s), _top(std::clamp(top, 0, s.height())), _bottom(std::clamp(bottom, _top, s.height())), _rows(true) {
    _bitmap = std::make_shared<Bitmap>(std::max(1, s.width()), std::max(1, _bottom - _top), 24);
    _oy = -_top;
    readPixels();
}

// Surface rows are addressed by their number in the whole surface, bitmap rows by their distance
// from _top. If the lock fails the bitmap is left as it was.
bool SurfaceDC::readPixels() {
    surf::Surface& s = *_target;
    surf::LockInfo li;
    if (s.lockRows(li, surf::DDLOCK_WAIT | surf::DDLOCK_READONLY, _top, _bottom) != 0) return false;
    const surf::PixelFormat& f = s.desc().format;
    const auto from = surf::Converter::of(f);
    const int bpp = surf::bytesPerPixel(f);
    const int width = std::min(s.width(), _bitmap->width());
    for (int y = _top; y < std::min(_bottom, _top + _bitmap->height()); ++y)
        from->unpackRowBgr(li.pixels + ptrdiff_t(y) * li.pitch, bpp, _bitmap->row(y - _top), width);
    s.unlock();
    return true;
}

bool SurfaceDC::acquire() { return acquire(_rows ? _top : 0, _rows ? _bottom : _target->height()); }

// Opens the object again for another band of rows. Pending drawing is written back first, while
// _top, _bottom and the bitmap still describe it.
bool SurfaceDC::acquire(int top, int bottom) {
    if (!_released) release();
    _top = std::clamp(top, 0, _target->height());
    _bottom = std::clamp(bottom, _top, _target->height());
    const int w = std::max(1, _target->width()), h = std::max(1, _bottom - _top);
    // A band of the same size reuses the bitmap, so repeated use allocates nothing here.
    if (!_bitmap || _bitmap->width() != w || _bitmap->height() != h) _bitmap = std::make_shared<Bitmap>(w, h, 24);
    _ox = 0, _oy = -_top;
    _font = nullptr;
    // Drawing state starts afresh with a default pen, a white brush and black text on opaque
    // white, so nothing carries over from the previous use.
    _pen = Pen{}, _hasPen = true;
    _brush = Brush{0xFFFFFF}, _hasBrush = true;
    _textColour = 0, _bkColour = 0xFFFFFF, _bkMode = OPAQUE, _align = TA_LEFT;
    _hasClip = false;
    _holes.clear();
    _cx = _cy = 0;
    // On failure _released stays true, so a later release does not write pixels that were never
    // read from the surface.
    if (!readPixels()) return false;
    _released = false;
    return true;
}

SurfaceDC::~SurfaceDC() { release(); }

// Writes the bitmap back to the surface. A second call does nothing and succeeds, so the
// destructor may follow an explicit release.
bool SurfaceDC::release() {
    if (_released) return true;
    // Set before the lock is tried, so a failed write is reported once and not repeated by the
    // destructor.
    _released = true;
    surf::LockInfo li;
    if (_target->lockRows(li, surf::DDLOCK_WAIT | surf::DDLOCK_WRITEONLY, _top, _bottom) != 0) return false;
    const surf::PixelFormat& f = _target->desc().format;
    const auto to = surf::Converter::of(f);
    const int bpp = surf::bytesPerPixel(f);
    const int width = std::min(_target->width(), _bitmap->width());
    // The surface's height is taken again here, so the loop stays within both the surface and the
    // bitmap.
    for (int y = _top; y < std::min({_bottom, _target->height(), _top + _bitmap->height()}); ++y)
        to->packRowBgr(_bitmap->row(y - _top), li.pixels + ptrdiff_t(y) * li.pitch, bpp, width);
    _target->unlock();
    return true;
}

std::unique_ptr<SurfaceDC> getSurfaceDC(surf::Surface& s) {
    surf::LockInfo li;
    // The constructor cannot report a failed lock, so one is tried first, and null tells the
    // caller that the surface cannot be drawn on now.
    if (s.width() <= 0 || s.height() <= 0 || s.lock(li, surf::DDLOCK_WAIT | surf::DDLOCK_READONLY) != 0) return nullptr;
    s.unlock();
    return std::make_unique<SurfaceDC>(s);
}

std::unique_ptr<SurfaceDC> getSurfaceDC(surf::Surface& s, int top, int bottom) {
    // Cut to the surface before the check, so a band lying wholly outside gives null instead of an
    // empty context.
    top = std::max(0, top), bottom = std::min(bottom, s.height());
    surf::LockInfo li;
    if (s.width() <= 0 || bottom <= top || s.lockRows(li, surf::DDLOCK_WAIT | surf::DDLOCK_READONLY, top, bottom) != 0)
        return nullptr;
    s.unlock();
    return std::make_unique<SurfaceDC>(s, top, bottom);
}

namespace {
void put16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
void put32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); }
}  // namespace


// Gives a 40-byte header and the pixels, as a DIB is held in memory, without the file header that
// decodeBitmap expects. At 5 x 2 pixels a row takes 16 bytes and the whole 40 + 32 = 72.
std::vector<uint8_t> getDIBits24(const Bitmap& b) {
    const size_t row = ((24 * size_t(b.width()) + 31) / 32) * 4;
    std::vector<uint8_t> out(40 + row * size_t(b.height()), 0);
    // Header fields not written here stay zero from the vector, among them the compression, where
    // zero means uncompressed.
    put32(&out[0], 40);
    put32(&out[4], uint32_t(b.width()));
    put32(&out[8], uint32_t(b.height()));
    put16(&out[12], 1);
    put16(&out[14], 24);
    put32(&out[20], uint32_t(row * size_t(b.height())));
    for (int y = 0; y < b.height(); ++y) {
        // The height is written as positive, which means bottom row first, so row 0 of the bitmap
        // goes last.
        uint8_t* dst = &out[40 + row * size_t(b.height() - 1 - y)];
        for (int x = 0; x < b.width(); ++x) {
            const uint32_t c = b.colourAt(x, y);
            dst[x * 3] = uint8_t(c >> 16), dst[x * 3 + 1] = uint8_t(c >> 8), dst[x * 3 + 2] = uint8_t(c);
        }
    }
    return out;
}

}  // namespace plat::gfx2d
