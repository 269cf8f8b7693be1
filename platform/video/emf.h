#pragma once
// Enhanced metafiles: a player of the records a mission's drawn overlay uses, onto a device
// context, with the picture frame mapped onto a destination rectangle, and a writer that makes
// such files. The files are mission data, so every record is checked against its own size and
// the file's before anything is read from it; records the player does not know are skipped.
//
// Played: pens (plain and extended), solid and hollow brushes, fonts, stock objects, select and
// delete; the 32- and 16-bit poly records (Bezier curves flattened); rectangle, ellipse, arc,
// move and line; text colour, background colour and mode, alignment; save and restore; the
// mapping mode, window and viewport extents and origins, and the world transform. Wide-text
// records are narrowed to the low byte of each character.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/video/gfx2d.h"

namespace plat::gfx2d {

namespace emr {
constexpr uint32_t HEADER = 1, POLYBEZIER = 2, POLYGON = 3, POLYLINE = 4, POLYBEZIERTO = 5, POLYLINETO = 6,
                   POLYPOLYLINE = 7, POLYPOLYGON = 8, SETWINDOWEXTEX = 9, SETWINDOWORGEX = 10,
                   SETVIEWPORTEXTEX = 11, SETVIEWPORTORGEX = 12, EOF_ = 14, SETMAPMODE = 17, SETBKMODE = 18,
                   SETTEXTALIGN = 22, SETTEXTCOLOR = 24, SETBKCOLOR = 25, MOVETOEX = 27, SAVEDC = 33,
                   RESTOREDC = 34, SETWORLDTRANSFORM = 35, MODIFYWORLDTRANSFORM = 36, SELECTOBJECT = 37,
                   CREATEPEN = 38, CREATEBRUSHINDIRECT = 39, DELETEOBJECT = 40, ELLIPSE = 42, RECTANGLE = 43,
                   ARC = 45, LINETO = 54, EXTCREATEFONTINDIRECTW = 82, EXTTEXTOUTW = 84, POLYBEZIER16 = 85,
                   POLYGON16 = 86, POLYLINE16 = 87, POLYBEZIERTO16 = 88, POLYLINETO16 = 89, POLYPOLYLINE16 = 90,
                   POLYPOLYGON16 = 91, EXTCREATEPEN = 95;
constexpr uint32_t kSignature = 0x464D4520;  // " EMF"
constexpr uint32_t kStock = 0x80000000u;
// Stock object numbers (below kStock).
constexpr uint32_t WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4,
                   NULL_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8, DEFAULT_GUI_FONT = 17;
constexpr int MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5, MM_TWIPS = 6,
              MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8;
constexpr uint32_t PS_SOLID = 0, PS_NULL = 5, BS_SOLID = 0, BS_NULL = 1;
constexpr uint32_t MWT_IDENTITY = 1, MWT_LEFTMULTIPLY = 2, MWT_RIGHTMULTIPLY = 3, MWT_SET = 4;
constexpr uint32_t TA_UPDATECP = 1, TA_BASELINE = 24, ETO_OPAQUE = 2;
}  // namespace emr

struct EmfHeader {
    ui::Rect bounds;  // reference-device pixels
    ui::Rect frame;   // hundredths of a millimetre
    uint32_t bytes = 0, records = 0;
    uint16_t handles = 0;
    int32_t devicePx[2] = {0, 0}, deviceMm[2] = {0, 0};
};

class EmfPlayer {
public:
    // Takes the file's bytes: false with the reason, and nothing loaded, when they are not an
    // enhanced metafile whose records all lie within it (the walk ends at the end-of-file record).
    bool load(std::string bytes, std::string* why = nullptr);
    void clear();
    bool loaded() const { return !_bytes.empty(); }
    const EmfHeader& header() const { return _header; }
    size_t recordCount() const { return _records.size(); }

    // Plays every record into the DC, the frame onto the rectangle (which may reach far beyond
    // the DC's bitmap: what lies outside is cut before it is drawn). The DC's pen, brush, font
    // and text settings are those it had before. Answers the records drawn or applied; records
    // too short for what they claim and unknown ones are skipped.
    int play(DC& dc, const ui::Rect& dest);

private:
    struct Xform {
        double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
    };
    struct PenSpec {
        Colour colour = 0;
        double width = 0;
        bool null = false;
        bool device = false;  // the width in device pixels, not logical units
    };
    struct BrushSpec {
        Colour colour = 0xFFFFFF;
        bool null = false;
    };
    struct FontSpec {
        int height = 0, weight = 400;
        bool italic = false, underline = false;
    };
    struct Object {
        enum Kind : uint8_t { kNone, kPen, kBrush, kFont } kind = kNone;
        PenSpec pen;
        BrushSpec brush;
        FontSpec font;
    };
    struct State {
        Xform world;
        int mapMode = emr::MM_TEXT;
        double winOrg[2] = {0, 0}, winExt[2] = {1, 1}, vpOrg[2] = {0, 0}, vpExt[2] = {1, 1};
        PenSpec pen;
        bool hasPen = true;
        BrushSpec brush;
        bool hasBrush = true;
        FontSpec font;
        bool hasFont = false;  // else the DC's own font
        Colour textColour = 0, bkColour = 0xFFFFFF;
        int bkMode = OPAQUE;
        uint32_t textAlign = 0;
        double cur[2] = {0, 0};  // current position, logical
    };

    bool playRecord(DC& dc, uint32_t type, const uint8_t* r, uint32_t size);
    void updateTransform();
    void toDevice(double x, double y, double& dx, double& dy) const;
    void applyPen(DC& dc) const;
    void applyBrush(DC& dc) const;
    const FontPtr& fontFor(const FontSpec& f);
    void selectObject(uint32_t index);
    // The points of a poly record (16- or 32-bit), in device units, into _pts.
    bool readPoints(const uint8_t* r, uint32_t size, uint32_t offset, uint32_t count, bool small);
    void drawPolyline(DC& dc, size_t first, size_t count);
    void drawPolygon(DC& dc, size_t first, size_t count);
    void drawSegment(DC& dc, double x0, double y0, double x1, double y1);
    // Logical ellipse inscribed in the box as device points into _pts (from index first); an arc
    // between two rays when ends is set.
    void ellipsePoints(const double box[4], bool arc, const double* ends);
    bool axisAligned() const { return _t.m12 == 0 && _t.m21 == 0; }
    bool withinGuard(double l, double t, double r, double b) const;
    void flattenBezier(size_t first, size_t count);

    std::string _bytes;
    EmfHeader _header;
    std::vector<uint32_t> _records;  // offsets
    // Per play.
    std::vector<Object> _objects;
    State _s;
    std::vector<State> _saved;
    Xform _t;  // logical to destination, for the current state
    bool _tValid = true;
    size_t _lostSaves = 0;  // saves beyond the bound, restored as nothing
    double _play[4] = {1, 0, 1, 0};  // reference pixels to destination: sx, ox, sy, oy
    double _guard[4] = {0, 0, 0, 0};  // the DC's drawable box, widened by a margin
    FontPtr _dcFont;
    std::vector<double> _pts;           // x, y pairs
    std::vector<double> _clipA, _clipB;  // polygon clipping
    std::vector<ui::Point> _ipts;
    std::vector<double> _curve;
    std::string _text;
    std::map<std::tuple<int, int, bool, bool>, FontPtr> _fonts;
};

// Builds an enhanced metafile record by record. The frame is given in reference-device pixels
// (one pixel a millimetre); coordinates are logical units under the mapping the records set.
class EmfWriter {
public:
    explicit EmfWriter(const ui::Rect& framePx);
    // Any record: its type and its 32-bit parameters after the type and size.
    void record(uint32_t type, std::initializer_list<int32_t> params);
    void record(uint32_t type, const std::vector<int32_t>& params);
    void setMapMode(int mode) { record(emr::SETMAPMODE, {mode}); }
    void setWindowOrg(int x, int y) { record(emr::SETWINDOWORGEX, {x, y}); }
    void setWindowExt(int cx, int cy) { record(emr::SETWINDOWEXTEX, {cx, cy}); }
    void setViewportOrg(int x, int y) { record(emr::SETVIEWPORTORGEX, {x, y}); }
    void setViewportExt(int cx, int cy) { record(emr::SETVIEWPORTEXTEX, {cx, cy}); }
    // m11, m12, m21, m22, dx, dy.
    void setWorldTransform(const float m[6]);
    void modifyWorldTransform(const float m[6], uint32_t mode);
    // Object handles count from 1.
    uint32_t createPen(uint32_t style, int width, Colour colour);
    uint32_t createExtPen(uint32_t style, int width, Colour colour);
    uint32_t createBrush(uint32_t style, Colour colour);
    uint32_t createFont(int height, int weight, bool italic, bool underline, const std::string& face);
    void select(uint32_t handle) { record(emr::SELECTOBJECT, {int32_t(handle)}); }
    void selectStock(uint32_t stock) { select(emr::kStock | stock); }
    void deleteObject(uint32_t handle) { record(emr::DELETEOBJECT, {int32_t(handle)}); }
    void setTextColour(Colour c) { record(emr::SETTEXTCOLOR, {int32_t(c)}); }
    void setBkColour(Colour c) { record(emr::SETBKCOLOR, {int32_t(c)}); }
    void setBkMode(int mode) { record(emr::SETBKMODE, {mode}); }
    void setTextAlign(uint32_t align) { record(emr::SETTEXTALIGN, {int32_t(align)}); }
    void saveDC() { record(emr::SAVEDC, {}); }
    void restoreDC(int relative) { record(emr::RESTOREDC, {relative}); }
    void moveTo(int x, int y) { record(emr::MOVETOEX, {x, y}); }
    void lineTo(int x, int y) { record(emr::LINETO, {x, y}); }
    void rectangle(int l, int t, int r, int b) { record(emr::RECTANGLE, {l, t, r, b}); }
    void ellipse(int l, int t, int r, int b) { record(emr::ELLIPSE, {l, t, r, b}); }
    void arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
        record(emr::ARC, {l, t, r, b, xs, ys, xe, ye});
    }
    // POLYGON, POLYLINE, POLYBEZIER, POLYLINETO, POLYBEZIERTO, or their 16-bit forms.
    void poly(uint32_t type, const std::vector<ui::Point>& points);
    // POLYPOLYGON(16) or POLYPOLYLINE(16).
    void polyPoly(uint32_t type, const std::vector<std::vector<ui::Point>>& shapes);
    void textOutW(int x, int y, const std::u16string& text, uint32_t options = 0, const ui::Rect& rect = {});
    // The file: the header completed and the end-of-file record added.
    std::string finish();

private:
    void put32(uint32_t v);
    void put16(uint16_t v);
    void begin(uint32_t type);
    void end();
    std::string _out;
    size_t _start = 0;
    uint32_t _records = 0, _handles = 1;
};

}  // namespace plat::gfx2d
