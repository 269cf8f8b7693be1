#pragma once
// 2D bitmaps in the manner the renderer's texture loader expects: .bmp files loaded as
// device-independent bitmap sections with their colour table, memory device contexts that
// hold a bitmap, device contexts over a surface, and a plain source copy between them that
// converts palette colours to the surface's format by truncation (so cyan stays exactly
// 0x07FF on 5-6-5 and 0x03FF on 5-5-5). Colours are 0x00BBGGRR.
// Drawing in place of GDI goes into 24-bit bitmaps: brushes, pens, FreeType fonts (the bundled
// Liberation Sans, rendered without antialiasing), text extents, DrawText, rectangles, window
// buffers, surface copies written back at release, and GetDIBits.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/video/surf.h"
#include "platform/video/ui.h"

namespace plat::gfx2d {

constexpr uint32_t SRCCOPY = 0x00CC0020, SRCAND = 0x008800C6, SRCPAINT = 0x00EE0086;

using Colour = uint32_t;
constexpr Colour rgb(int r, int g, int b) { return Colour(r & 0xFF) | Colour(g & 0xFF) << 8 | Colour(b & 0xFF) << 16; }

struct RgbQuad {
    uint8_t blue = 0, green = 0, red = 0, reserved = 0;
    bool operator==(const RgbQuad&) const = default;
};

// A device-independent bitmap section: 8-bit palettised or 24-bit, rows kept top-down,
// each row padded to 4 bytes.
class Bitmap {
public:
    Bitmap(int width, int height, int bitCount);
    int width() const { return _width; }
    int height() const { return _height; }
    int bitCount() const { return _bitCount; }
    int stride() const { return _stride; }
    // Every write goes through the writable row, which marks the row as touched.
    uint8_t* row(int y) {
        if (unsigned(y) < _touched.size()) _touched[size_t(y)] = 1;
        return _bits.data() + size_t(y) * size_t(_stride);
    }
    const uint8_t* row(int y) const { return _bits.data() + size_t(y) * size_t(_stride); }
    // Rows handed out writable since the last clearTouched (all of them at first): a copy kept in
    // step with the picture need only look at those.
    bool touched(int y) const { return unsigned(y) < _touched.size() && _touched[size_t(y)] != 0; }
    void clearTouched() { std::fill(_touched.begin(), _touched.end(), uint8_t(0)); }
    std::array<RgbQuad, 256>& colours() { return _colours; }
    const std::array<RgbQuad, 256>& colours() const { return _colours; }
    // 0x00BBGGRR of the pixel.
    uint32_t colourAt(int x, int y) const;
    // Writes a 24-bit pixel; nothing on an 8-bit bitmap or outside it.
    void setColourAt(int x, int y, uint32_t colour);

private:
    int _width, _height, _bitCount, _stride;
    std::vector<uint8_t> _bits;
    std::vector<uint8_t> _touched;
    std::array<RgbQuad, 256> _colours{};
};

using BitmapPtr = std::shared_ptr<Bitmap>;
// A 24-bit copy (for drawing on a palettised picture).
BitmapPtr toBitmap24(const Bitmap& b);

// Largest side accepted from a file.
constexpr int kMaxBitmapSide = 16384;

// Decodes a .bmp image (bottom-up or top-down, uncompressed, 8 or 24 bits per pixel). Other
// depths, compressed images and malformed or short files give null and the reason in why.
std::shared_ptr<Bitmap> decodeBitmap(const uint8_t* data, size_t size, std::string* why = nullptr);
// The same from a file (through the path resolver); files over 64 MB are refused.
std::shared_ptr<Bitmap> loadBitmapFile(const std::string& path, std::string* why = nullptr);

struct Brush {
    Colour colour = 0;
};
struct Pen {
    Colour colour = 0;
    int width = 1;
    bool insideFrame = false;
};

class FontImpl;
// A font as the Windows argument list makes it: a negative height is the em height in pixels,
// a positive one the cell height. Faces other than the bundled ones map to Liberation Sans.
class Font {
public:
    static std::shared_ptr<Font> create(int height, int weight, bool italic, const std::string& face);
    // The same with a line under the text, one pixel below the baseline.
    static std::shared_ptr<Font> create(int height, int weight, bool italic, const std::string& face, bool underline);
    bool underline() const { return _underline; }
    ~Font();
    int requestedHeight() const { return _requested; }
    int weight() const { return _weight; }
    // Ascent + descent in pixels.
    int height() const;
    int ascent() const;
    int textWidth(const std::string& text) const;
    int textWidth(const char* text, size_t n) const;
    FontImpl* impl() const { return _impl.get(); }

private:
    Font() = default;
    int _requested = 0, _weight = 400;
    bool _underline = false;
    std::unique_ptr<FontImpl> _impl;
};
using FontPtr = std::shared_ptr<Font>;

struct Size {
    int cx = 0, cy = 0;
};

// DrawText flags.
constexpr uint32_t DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8,
                   DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_NOCLIP = 0x100, DT_CALCRECT = 0x400,
                   DT_NOPREFIX = 0x800, DT_EDITCONTROL = 0x2000;
// A line of a broken text: [start, end) of the text, the break (a blank or a line end) excluded.
struct TextLine {
    size_t start = 0, end = 0;
};
class Font;
// How drawText with DT_EDITCONTROL | DT_WORDBREAK breaks a text into lines of the width: at
// "\r\n" and "\n", and after the last blank that keeps a line within the width (a word wider
// than the width stands alone); blanks are kept. Without a font or word breaking only line
// ends break. The edit control breaks its lines with it.
std::vector<TextLine> breakTextLines(const Font* font, const std::string& text, int width, bool wordBreak);
void breakTextLines(const Font* font, const std::string& text, int width, bool wordBreak, std::vector<TextLine>& out);
// Text alignment of textOut.
constexpr uint32_t TA_LEFT = 0, TA_TOP = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_BOTTOM = 8;
constexpr int TRANSPARENT = 1, OPAQUE = 2;

// A device context: a memory context that holds a selected bitmap, or one over a surface.
// The drawing operations draw into the selected 24-bit bitmap at the origin, clipped to it.
class DC {
public:
    virtual ~DC();
    static std::unique_ptr<DC> createMemoryDC();
    // A memory context with the bitmap selected.
    static std::unique_ptr<DC> forBitmap(std::shared_ptr<Bitmap> b);
    // A context drawing into the surface; drawing locks the surface for the time of the call.
    static std::unique_ptr<DC> forSurface(surf::Surface& surface);

    // Selects the bitmap; answers the one selected before (null at first).
    std::shared_ptr<Bitmap> selectBitmap(std::shared_ptr<Bitmap> b);
    Bitmap* bitmap() const { return _bitmap.get(); }
    surf::Surface* surface() const { return _surface; }
    // The colour table of the selected 8-bit bitmap; the number of entries copied.
    int getDIBColorTable(int start, int count, RgbQuad* out) const;
    int setDIBColorTable(int start, int count, const RgbQuad* in);

    std::shared_ptr<Bitmap> selectedBitmap() const { return _bitmap; }
    void setOrigin(int x, int y) { _ox = x, _oy = y; }
    void selectFont(FontPtr f) { _font = std::move(f); }
    const FontPtr& font() const { return _font; }
    void selectPen(const Pen* p) { _pen = p ? *p : Pen{}, _hasPen = p != nullptr; }
    void selectBrush(const Brush* b) { _brush = b ? *b : Brush{}, _hasBrush = b != nullptr; }
    void setTextColour(Colour c) { _textColour = c; }
    void setBkColour(Colour c) { _bkColour = c; }
    void setBkMode(int mode) { _bkMode = mode; }
    void setTextAlign(uint32_t a) { _align = a; }
    // What is selected and set (null: no pen, a hollow brush).
    const Pen* pen() const { return _hasPen ? &_pen : nullptr; }
    const Brush* brush() const { return _hasBrush ? &_brush : nullptr; }
    Colour textColour() const { return _textColour; }
    Colour bkColour() const { return _bkColour; }
    int bkMode() const { return _bkMode; }
    uint32_t textAlign() const { return _align; }

    // Clip region: a rectangle in device units (origin not applied); null clears it.
    // Every drawing operation but the bitmap copies keeps inside it.
    void selectClipRect(const ui::Rect* r);
    // Narrows the clip to the rectangle (given in logical units, as the drawing calls).
    void intersectClipRect(const ui::Rect& r);
    // Takes the rectangle (logical units) out of the clip: the clip becomes a region, the
    // clip rectangle less every rectangle excluded since it was selected.
    void excludeClipRect(const ui::Rect& r);
    // The clip in logical units; false (the whole bitmap) when none is set.
    bool clipBox(ui::Rect& out) const;

    // Lines with the selected pen (solid, 1 or 2 px); lineTo skips its last point.
    void moveTo(int x, int y) { _cx = x, _cy = y; }
    ui::Point currentPosition() const { return ui::Point{_cx, _cy}; }
    void lineTo(int x, int y);
    void polyline(const ui::Point* points, int count);
    // Filled with the brush (alternate rule), then outlined and closed with the pen.
    void polygon(const ui::Point* points, int count);
    // The ellipse inscribed in the rectangle, right and bottom edges excluded: filled with the
    // brush, outlined with the pen.
    void ellipse(const ui::Rect& r);
    // The outline of that ellipse counter-clockwise from the ray through the start point to
    // the ray through the end point (equal rays: the whole ellipse).
    void arc(const ui::Rect& r, int xStart, int yStart, int xEnd, int yEnd);

    void setPixel(int x, int y, Colour c);
    // 0xFFFFFFFF outside the bitmap.
    Colour getPixel(int x, int y) const;
    // Excludes the right and bottom edges.
    void fillRect(const ui::Rect& r, const Brush& b);
    // Outline with the pen (inside the frame for an inside-frame pen), filled with the brush
    // when one is selected.
    void rectangle(const ui::Rect& r);
    void textOut(int x, int y, const std::string& text);
    Size textExtent(const std::string& text) const;
    // The advance of one character in the selected font (0 without one).
    int getCharWidth(char c) const;
    // SaveDC/RestoreDC of the clip: restoring answers false when nothing was saved.
    void saveClip();
    bool restoreClip();
    // Returns the text's height; with DT_CALCRECT only measures, setting the rectangle's size.
    int drawText(const std::string& text, ui::Rect& r, uint32_t flags);
    // Copies w x h of the bitmap at (sx, sy) to (x, y), clipped to both; stretched (nearest).
    void drawBitmap(int x, int y, int w, int h, const Bitmap& src, int sx, int sy);
    void stretchBitmap(int x, int y, int w, int h, const Bitmap& src, int sx, int sy, int sw, int sh);
    // BitBlt from a bitmap: SRCCOPY, SRCAND (mask) or SRCPAINT (image over the mask), clipped to
    // both bitmaps and to the clip rectangle.
    void blit(int x, int y, int w, int h, const Bitmap& src, int sx, int sy, uint32_t rop);

protected:
    DC() = default;
    void span(int x0, int x1, int y, Colour c);
    // width: the text's width in the font, which the caller has measured to place the line.
    void drawLine(const std::string& text, int x, int y, int width);
    void drawAligned(const std::string& line, const ui::Rect& r, uint32_t flags, int64_t y);
    // One pixel in device units, through the clip.
    void plot(int dx, int dy, Colour c);
    bool inHole(int dx, int dy) const;
    // A pen dot centred on the logical point.
    void penDot(int x, int y);
    void segment(int x0, int y0, int x1, int y1, bool last);

    std::shared_ptr<Bitmap> _bitmap;
    surf::Surface* _surface = nullptr;
    int _ox = 0, _oy = 0;
    FontPtr _font;
    Pen _pen;
    bool _hasPen = true;
    Brush _brush{0xFFFFFF};
    bool _hasBrush = true;
    Colour _textColour = 0, _bkColour = 0xFFFFFF;
    int _bkMode = OPAQUE;
    uint32_t _align = TA_LEFT;
    bool _hasClip = false;
    ui::Rect _clip;
    // Rectangles excluded from the clip, in device units. A context lives for a paint and has
    // none or one or two: up to four are kept without allocating.
    class Holes {
    public:
        const ui::Rect* begin() const { return _many.empty() ? _few.data() : _many.data(); }
        const ui::Rect* end() const { return begin() + _n; }
        bool empty() const { return _n == 0; }
        void clear() { _n = 0, _many.clear(); }
        void push_back(const ui::Rect& r) {
            if (_many.empty() && _n < _few.size()) {
                _few[_n++] = r;
                return;
            }
            if (_many.empty()) _many.assign(_few.begin(), _few.end());
            _many.push_back(r);
            ++_n;
        }

    private:
        std::array<ui::Rect, 4> _few{};
        std::vector<ui::Rect> _many;  // all of them, once there are more than four
        size_t _n = 0;
    };
    Holes _holes;
    struct SavedClip {
        bool has;
        ui::Rect clip;
        Holes holes;
    };
    std::vector<SavedClip> _savedClips;
    std::vector<TextLine> _editLines;  // kept from one edit-control drawText to the next
    std::string _lineText;
    int _cx = 0, _cy = 0;
};

// Copies w x h of a device-independent bitmap (8-bit through its colour table, or 24-bit) from
// its top-left corner to (x, y), as SetDIBitsToDevice does; the copy is clipped to the
// context's bitmap and not to the clip rectangle.
void setDIBitsToDevice(DC& dc, int x, int y, int w, int h, const Bitmap& bits);

// A memory context with a 24-bit bitmap of its own.
std::unique_ptr<DC> createMemoryDC(int width, int height);

// The drawing buffer of a window (24-bit, its client size), kept per window; a window DC draws
// into it, and the message loop shows the buffers composed (ui::presentGdi).
std::shared_ptr<Bitmap> windowBuffer(ui::Handle w);
// The buffer when the window was ever drawn into, else null.
std::shared_ptr<Bitmap> existingWindowBuffer(ui::Handle w);
std::unique_ptr<DC> getWindowDC(ui::Handle w);
// The whole window's picture (GetWindowDC): its window size with the top-left at (0, 0); the
// client area's own buffer shows over it, so what is drawn here shows in the non-client area.
std::unique_ptr<DC> getWholeWindowDC(ui::Handle w);
std::shared_ptr<Bitmap> wholeWindowBuffer(ui::Handle w);
std::shared_ptr<Bitmap> existingWholeWindowBuffer(ui::Handle w);
void forgetWindow(ui::Handle w);
// The picture of a window and its visible descendants: each window's buffer at its place, later
// siblings over earlier ones, clipped to the parents; a window never drawn into shows what lies
// under it, and nothing drawn is black. Null for an unknown window.
BitmapPtr composeWindow(ui::Handle top);

// A DC on a copy of a display surface: its pixels are read at creation, drawn on as a 24-bit
// bitmap and written back at release.
class SurfaceDC : public DC {
public:
    explicit SurfaceDC(surf::Surface& s);
    // Over the rows top to bottom (exclusive) of the surface only: the bitmap holds those rows
    // and the drawing keeps the surface's coordinates (the origin is set for it).
    SurfaceDC(surf::Surface& s, int top, int bottom);
    ~SurfaceDC() override;
    // Writes the pixels back; false when the surface cannot be locked.
    bool release();
    // Takes the surface again after a release: its pixels read anew into the bitmap kept (a
    // new one only when the surface changed size) and the drawing state back at its defaults,
    // so that one DC kept per surface serves each redraw without allocating. False when the
    // surface cannot be locked.
    bool acquire();
    // The same over other rows of the surface (a band DC).
    bool acquire(int top, int bottom);
    surf::Surface* target() const { return _target; }
    int rowTop() const { return _top; }
    int rowBottom() const { return _bottom; }

private:
    bool readPixels();

    surf::Surface* _target;
    int _top = 0, _bottom = 0;
    bool _rows = false;
    bool _released = false;
};
// Null when the surface cannot be locked.
std::unique_ptr<SurfaceDC> getSurfaceDC(surf::Surface& s);
// Over the rows top to bottom only, limited to the surface; null when no row is left or the
// surface cannot be locked.
std::unique_ptr<SurfaceDC> getSurfaceDC(surf::Surface& s, int top, int bottom);

// The bitmap as a packed bottom-up 24-bit DIB: the 40-byte information header then the rows
// (blue, green, red; each padded to 4 bytes).
std::vector<uint8_t> getDIBits24(const Bitmap& b);

// Copies a w x h block from (sx, sy) of the source to (x, y) of the target, clipped to both.
// Only SRCCOPY. Into an 8-bit palettised surface an 8-bit bitmap's indices are copied as they
// are; into other surfaces every colour is packed to the surface's format, alpha bits clear.
bool bitBlt(DC& dst, int x, int y, int w, int h, DC& src, int sx, int sy, uint32_t rop);

}  // namespace plat::gfx2d
