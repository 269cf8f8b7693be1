/*
 * Loads, plays and writes Windows enhanced metafiles. Loading checks the header and the chain of
 * record sizes and keeps an index of record offsets; playing walks that index and turns records
 * into calls on a DC, using a state of its own for pen, brush, font, mapping and saves. Points go
 * through _t into device coordinates in _pts, are cut to a guard box and then rounded. _t is
 * derived, so a record that changes the mapping must call updateTransform before the next shape.
 * The writer lays fields at the offsets playRecord reads, one begin/end pair per record, and
 * finish fills in the header totals.
 */
#include "platform/video/emf.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat::gfx2d {

namespace {

// The header fields load reads end at byte 88: the last one, the device height in millimetres,
// sits at offset 84.
constexpr uint32_t kHeaderSize = 88;
// Bounds the memory a file with endless SAVEDC records can claim. Saves past this are still
// counted, in _lostSaves, so that later restores find the right level.
constexpr size_t kMaxSaved = 256;
constexpr size_t kMaxFonts = 32;
// Drawing reaches this far past the DC's drawable box before it is cut: more than a pen's
// half width, so the cut edges never show.
constexpr double kGuardMargin = 8;
// Caps the font height either way from zero, and also sets how far above or below the guard box a
// text may start before it is skipped.
constexpr int kMaxFontPx = 200;
// Characters of one text drawn at most (its width then stays far inside an int).
constexpr uint32_t kMaxTextChars = 4096;
constexpr double kPi = 3.14159265358979323846;

// Assembled byte by byte, so neither the host's byte order nor the alignment of p matters. The
// caller must have checked that four bytes are there.
uint32_t rd32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
int32_t rds32(const uint8_t* p) { return int32_t(rd32(p)); }
// The cast through uint16_t and then int16_t restores the sign: bytes FF FF give -1, not 65535.
int16_t rds16(const uint8_t* p) { return int16_t(uint16_t(p[0] | p[1] << 8)); }
float rdf(const uint8_t* p) {
    const uint32_t bits = rd32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

bool finite(double v) { return std::isfinite(v); }

// The clamp comes first because lround has no defined result for a value outside long, which is 32
// bits on Windows. A limit of 1e9 also leaves room below the int maximum of about 2.1e9 for small
// offsets added later.
int toInt(double v) { return int(std::lround(std::clamp(v, -1.0e9, 1.0e9))); }

// A missing or negative device size falls back to one pixel a millimetre, so the result is
// positive and callers can scale by it without a check.
double pxPerMm(int32_t px, int32_t mm) { return px > 0 && mm > 0 ? double(px) / double(mm) : 1.0; }

}  // namespace

// --- Loading ------------------------------------------------------------------------------------

void EmfPlayer::clear() {
    _bytes.clear();
    _records.clear();
    _header = EmfHeader{};
}

// Takes the bytes over only after the checks have passed. On failure the player is left empty,
// with the previous picture gone too, and play then returns 0. The text in why is written only on
// failure.
bool EmfPlayer::load(std::string bytes, std::string* why) {
    clear();
    auto fail = [&](const std::string& reason) {
        if (why) *why = reason;
        _records.clear();
        return false;
    };
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t n = bytes.size();
    if (n < kHeaderSize) return fail("shorter than a metafile header");
    const uint32_t headerSize = rd32(b + 4);
    if (rd32(b) != emr::HEADER || headerSize < kHeaderSize || headerSize > n || headerSize % 4)
        return fail("no metafile header");
    if (rd32(b + 40) != emr::kSignature) return fail("no metafile signature");
    EmfHeader h;
    h.bounds = ui::Rect{rds32(b + 8), rds32(b + 12), rds32(b + 16), rds32(b + 20)};
    h.frame = ui::Rect{rds32(b + 24), rds32(b + 28), rds32(b + 32), rds32(b + 36)};
    h.bytes = rd32(b + 48);
    h.records = rd32(b + 52);
    h.handles = uint16_t(b[56] | b[57] << 8);
    h.devicePx[0] = rds32(b + 72), h.devicePx[1] = rds32(b + 76);
    h.deviceMm[0] = rds32(b + 80), h.deviceMm[1] = rds32(b + 84);
    // Walks the chain by the sizes the records claim. Each must be at least 8, a multiple of 4 and
    // no larger than what is left, so off advances on every turn and playRecord can trust size as
    // the limit of its reads. An end record stops the walk; a file that simply runs out is
    // accepted, and a tail shorter than 8 bytes is ignored.
    for (size_t off = 0; off + 8 <= n;) {
        const uint32_t type = rd32(b + off), size = rd32(b + off + 4);
        if (size < 8 || size % 4 || size > n - off)
            return fail("record " + std::to_string(_records.size()) + " at byte " + std::to_string(off) + " claims " +
                        std::to_string(size) + " bytes");
        _records.push_back(uint32_t(off));
        if (type == emr::EOF_) break;
        off += size;
    }
    // The frame in reference pixels; a file without one uses its bounds.
    const double kx = pxPerMm(h.devicePx[0], h.deviceMm[0]) / 100.0, ky = pxPerMm(h.devicePx[1], h.deviceMm[1]) / 100.0;
    // Widths are taken in double because right minus left can overflow an int32. The 1e-6 floor is
    // the one play applies, so a frame accepted here is the one play uses, and play never divides
    // by a size near zero.
    const bool frameOk = double(h.frame.right) - h.frame.left > 0 && double(h.frame.bottom) - h.frame.top > 0 &&
                         (double(h.frame.right) - h.frame.left) * kx >= 1e-6 && (double(h.frame.bottom) - h.frame.top) * ky >= 1e-6;
    const bool boundsOk = double(h.bounds.right) - h.bounds.left > 0 && double(h.bounds.bottom) - h.bounds.top > 0;
    if (!frameOk && !boundsOk) return fail("the picture has no frame");
    _header = h;
    _bytes = std::move(bytes);
    return true;
}

// --- Playing ------------------------------------------------------------------------------------

int EmfPlayer::play(DC& dc, const ui::Rect& dest) {
    // Also the case after a failed load, since _bytes is filled only on success.
    if (_bytes.empty()) return 0;
    // The DC as it was, to hand back.
    const Pen* pen0 = dc.pen();
    const bool hadPen = pen0 != nullptr;
    // Pen and brush are kept by value, so the restore at the end does not depend on what the DC's
    // pointers refer to by then.
    const Pen keepPen = hadPen ? *pen0 : Pen{};
    const Brush* brush0 = dc.brush();
    const bool hadBrush = brush0 != nullptr;
    const Brush keepBrush = hadBrush ? *brush0 : Brush{};
    _dcFont = dc.font();
    const Colour keepText = dc.textColour(), keepBk = dc.bkColour();
    const int keepMode = dc.bkMode();
    const uint32_t keepAlign = dc.textAlign();
    const ui::Point keepCur = dc.currentPosition();

    // The frame onto the destination.
    const EmfHeader& h = _header;
    // The frame is in hundredths of a millimetre, hence the division by 100. A device of 1920
    // pixels over 480 mm has 4 pixels a millimetre, or 0.04 a unit, so a frame 2500 units wide
    // covers 100 reference pixels.
    const double kx = pxPerMm(h.devicePx[0], h.deviceMm[0]) / 100.0, ky = pxPerMm(h.devicePx[1], h.deviceMm[1]) / 100.0;
    double fx0 = h.frame.left * kx, fy0 = h.frame.top * ky;
    double fw = (double(h.frame.right) - h.frame.left) * kx, fh = (double(h.frame.bottom) - h.frame.top) * ky;
    // The bounds are already in device pixels and need no scaling. load has made sure they have a
    // size whenever the frame does not.
    if (!(fw >= 1e-6 && fh >= 1e-6)) {
        fx0 = h.bounds.left, fy0 = h.bounds.top;
        fw = double(h.bounds.right) - h.bounds.left, fh = double(h.bounds.bottom) - h.bounds.top;
    }
    // _play holds scale and offset for x, then scale and offset for y. With a frame from 0 to 100
    // and a destination starting at 10 and 200 wide, the scale is 2 and the offset 10, so
    // reference x 50 lands on 110.
    _play[0] = dest.width() / fw, _play[1] = dest.left - fx0 * _play[0];
    _play[2] = dest.height() / fh, _play[3] = dest.top - fy0 * _play[2];
    ui::Rect box;
    dc.clipBox(box);
    _guard[0] = box.left - kGuardMargin, _guard[1] = box.top - kGuardMargin;
    _guard[2] = box.right + kGuardMargin, _guard[3] = box.bottom + kGuardMargin;

    // One slot for each handle the header declares, emptied at each play so nothing carries over
    // from the last one. Slot 0 is never filled: the create records refuse index 0.
    _objects.assign(h.handles, Object{});
    _s = State{};
    // The DC's own pen is already in device pixels, so it is marked as device and applyPen does
    // not scale it.
    if (hadPen) _s.pen = PenSpec{keepPen.colour, double(keepPen.width), false, true};
    _s.hasPen = hadPen;
    if (hadBrush) _s.brush = BrushSpec{keepBrush.colour, false};
    _s.hasBrush = hadBrush;
    _s.textColour = keepText, _s.bkColour = keepBk, _s.bkMode = keepMode, _s.textAlign = keepAlign;
    _saved.clear();
    _lostSaves = 0;
    // _t still belongs to an earlier play, if there was one; the new state, _play and _header have
    // to be in place before this call.
    updateTransform();

    int played = 0;
    const auto* b = reinterpret_cast<const uint8_t*>(_bytes.data());
    // Record 0 is the header, which load has already read. A record that playRecord refuses is
    // left out of the count, but playing goes on with the next one.
    for (size_t i = 1; i < _records.size(); ++i) {
        const uint8_t* r = b + _records[i];
        const uint32_t type = rd32(r), size = rd32(r + 4);
        if (type == emr::EOF_) break;
        if (playRecord(dc, type, r, size)) ++played;
    }

    // Puts the DC back as it was found, including having no pen or brush at all.
    if (hadPen) dc.selectPen(&keepPen);
    else dc.selectPen(nullptr);
    if (hadBrush) dc.selectBrush(&keepBrush);
    else dc.selectBrush(nullptr);
    dc.selectFont(_dcFont);
    // Lets go of the DC's font, so the player holds no reference to it between plays.
    _dcFont.reset();
    dc.setTextColour(keepText);
    dc.setBkColour(keepBk);
    dc.setBkMode(keepMode);
    dc.setTextAlign(keepAlign);
    dc.moveTo(keepCur.x, keepCur.y);
    return played;
}

// Folds four steps into _t: the world transform, then minus the window origin times the scale,
// plus the viewport origin, and last the placement in the destination. The window extents are
// divisors and must not be zero, which is why the extent records refuse zero.
void EmfPlayer::updateTransform() {
    const State& s = _s;
    double sx = s.vpExt[0] / s.winExt[0], sy = s.vpExt[1] / s.winExt[1];
    if (s.mapMode == emr::MM_ISOTROPIC) {
        // Isotropic mapping uses the smaller scale on both axes and keeps each sign, so a y axis
        // that points up stays so. A window of 100 by 100 on a viewport of 200 by 300 gives 2 on
        // both axes.
        const double m = std::min(std::fabs(sx), std::fabs(sy));
        sx = std::copysign(m, sx), sy = std::copysign(m, sy);
    }
    const Xform& w = s.world;
    const double psx = _play[0], pox = _play[1], psy = _play[2], poy = _play[3];
    _t.m11 = psx * sx * w.m11;
    _t.m21 = psx * sx * w.m21;
    _t.dx = psx * (sx * (w.dx - s.winOrg[0]) + s.vpOrg[0]) + pox;
    _t.m12 = psy * sy * w.m12;
    _t.m22 = psy * sy * w.m22;
    _t.dy = psy * (sy * (w.dy - s.winOrg[1]) + s.vpOrg[1]) + poy;
    // Large but finite inputs can still overflow when multiplied. The drawing records check this
    // flag and do nothing while it is false, which keeps infinities and NaN out of the clipping.
    _tValid = finite(_t.m11) && finite(_t.m12) && finite(_t.m21) && finite(_t.m22) && finite(_t.dx) && finite(_t.dy);
}

void EmfPlayer::toDevice(double x, double y, double& dx, double& dy) const {
    dx = _t.m11 * x + _t.m21 * y + _t.dx;
    dy = _t.m12 * x + _t.m22 * y + _t.dy;
}

bool EmfPlayer::withinGuard(double l, double t, double r, double b) const {
    return l >= _guard[0] && t >= _guard[1] && r <= _guard[2] && b <= _guard[3];
}

// Selects the state's pen into the DC just before a shape is drawn. SELECTOBJECT and RESTOREDC
// change only _s, so a shape drawn without this call would use the pen of an earlier one.
void EmfPlayer::applyPen(DC& dc) const {
    if (!_s.hasPen || _s.pen.null) return dc.selectPen(nullptr);
    double w = _s.pen.width;
    // The root of the determinant is the mean scale over both axes, and it holds under rotation
    // too. A logical width of 5 at half size becomes 2.5 and is rounded to 3.
    if (!_s.pen.device) w *= std::sqrt(std::fabs(_t.m11 * _t.m22 - _t.m12 * _t.m21));
    Pen p;
    p.colour = _s.pen.colour;
    // Capped at 8 before rounding so that lround stays in range, then held to 1 to 3 pixels. A
    // logical width of 0 thus draws one pixel wide, and the width stays well inside kGuardMargin.
    p.width = finite(w) ? std::clamp(int(std::lround(std::min(w, 8.0))), 1, 3) : 1;
    dc.selectPen(&p);
}

void EmfPlayer::applyBrush(DC& dc) const {
    if (!_s.hasBrush || _s.brush.null) return dc.selectBrush(nullptr);
    const Brush br{_s.brush.colour};
    dc.selectBrush(&br);
}

// Returns a reference into the cache. It holds until a later call clears the cache, so use it
// before asking for another font.
const FontPtr& EmfPlayer::fontFor(const FontSpec& f) {
    // The height follows the vertical scale.
    const double scale = std::hypot(_t.m21, _t.m22);
    double px = f.height * scale;
    if (!finite(px)) px = 0;
    int h = int(std::lround(std::clamp(px, double(-kMaxFontPx), double(kMaxFontPx))));
    // A tiny but real height must not round to 0, which in a Windows logical font asks for a
    // default size. The sign is kept because a negative height there means character height and a
    // positive one cell height.
    if (h == 0 && f.height != 0) h = f.height < 0 ? -1 : 1;
    const auto key = std::make_tuple(h, f.weight, f.italic, f.underline);
    auto it = _fonts.find(key);
    if (it != _fonts.end()) return it->second;
    // The whole cache goes at once when it is full; fonts still in use are simply created again on
    // the next request.
    if (_fonts.size() >= kMaxFonts) _fonts.clear();
    return _fonts[key] = Font::create(h, f.weight, f.italic, "Arial", f.underline);
}

void EmfPlayer::selectObject(uint32_t index) {
    // Stock objects carry the kStock bit and need no slot in _objects. Their pens are one device
    // pixel wide whatever the scale. A stock number not listed here changes nothing.
    if (index & emr::kStock) {
        switch (index & ~emr::kStock) {
            case emr::WHITE_BRUSH: _s.brush = {0xFFFFFF, false}, _s.hasBrush = true; break;
            case emr::LTGRAY_BRUSH: _s.brush = {0xC0C0C0, false}, _s.hasBrush = true; break;
            case emr::GRAY_BRUSH: _s.brush = {0x808080, false}, _s.hasBrush = true; break;
            case emr::DKGRAY_BRUSH: _s.brush = {0x404040, false}, _s.hasBrush = true; break;
            case emr::BLACK_BRUSH: _s.brush = {0, false}, _s.hasBrush = true; break;
            case emr::NULL_BRUSH: _s.hasBrush = false; break;
            case emr::WHITE_PEN: _s.pen = {0xFFFFFF, 1, false, true}, _s.hasPen = true; break;
            case emr::BLACK_PEN: _s.pen = {0, 1, false, true}, _s.hasPen = true; break;
            case emr::NULL_PEN: _s.hasPen = false; break;
            case 10: case 11: case 12: case 13: case 14: case 16: case emr::DEFAULT_GUI_FONT:
                _s.font = FontSpec{-11, 400, false, false}, _s.hasFont = true;
                break;
            default: break;
        }
        return;
    }
    if (index == 0 || index >= _objects.size()) return;
    // The object's values are copied into the state, so deleting or replacing the slot later does
    // not change what is selected. An index out of range or an empty slot leaves the selection as
    // it was.
    const Object& o = _objects[index];
    switch (o.kind) {
        case Object::kPen: _s.pen = o.pen, _s.hasPen = true; break;
        case Object::kBrush: _s.brush = o.brush, _s.hasBrush = true; break;
        case Object::kFont: _s.font = o.font, _s.hasFont = true; break;
        case Object::kNone: break;
    }
}

// Fills _pts with x and y in turn, already in device coordinates. The caller must have checked
// _tValid. Returns false without touching _pts if the points do not fit in the record.
bool EmfPlayer::readPoints(const uint8_t* r, uint32_t size, uint32_t offset, uint32_t count, bool small) {
    const uint64_t each = small ? 4 : 8;
    // Done in 64 bits because the product can wrap in 32: 0x20000000 points of 8 bytes would come
    // out as 0. Passing this check also limits the resize below to what the record really holds.
    if (uint64_t(offset) + uint64_t(count) * each > size) return false;
    _pts.resize(size_t(count) * 2);
    const uint8_t* p = r + offset;
    for (uint32_t i = 0; i < count; ++i, p += each) {
        const double x = small ? rds16(p) : rds32(p), y = small ? rds16(p + 2) : rds32(p + 4);
        toDevice(x, y, _pts[2 * i], _pts[2 * i + 1]);
    }
    return true;
}

// Draws the part of the segment inside the guard box, or nothing. t0 and t1 are the fractions of
// the segment where it enters and leaves. With the left limit at -8, a segment from x -108 to 92
// enters at t = -100 / -200 = 0.5, which is x -8.
void EmfPlayer::drawSegment(DC& dc, double x0, double y0, double x1, double y1) {
    // Liang-Barsky against the guard box.
    double t0 = 0, t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - _guard[0], _guard[2] - x0, y0 - _guard[1], _guard[3] - y0};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this side, so there is no crossing to compute and the
        // division below would be by zero. It is either wholly outside or not limited by this
        // side.
        if (p[i] == 0) {
            if (q[i] < 0) return;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return;
    }
    dc.moveTo(toInt(x0 + t0 * dx), toInt(y0 + t0 * dy));
    dc.lineTo(toInt(x0 + t1 * dx), toInt(y0 + t1 * dy));
}

// Each segment is clipped by itself, so a line that leaves the guard box and comes back is drawn
// in separate pieces. Fewer than two points draw nothing.
void EmfPlayer::drawPolyline(DC& dc, size_t first, size_t count) {
    for (size_t i = 1; i < count; ++i) {
        const size_t a = 2 * (first + i - 1), b = 2 * (first + i);
        drawSegment(dc, _pts[a], _pts[a + 1], _pts[b], _pts[b + 1]);
    }
}

void EmfPlayer::drawPolygon(DC& dc, size_t first, size_t count) {
    if (count < 2) return;
    // Sutherland-Hodgman against the guard box, one edge at a time.
    _clipA.assign(_pts.begin() + ptrdiff_t(2 * first), _pts.begin() + ptrdiff_t(2 * (first + count)));
    for (int edge = 0; edge < 4 && !_clipA.empty(); ++edge) {
        const int axis = edge & 1;  // 0 x, 1 y
        const bool low = edge < 2;
        // The edges come in the order left, top, right, bottom, matching _guard[0] to _guard[3].
        // Each pass takes the result of the one before.
        const double limit = _guard[low ? axis : 2 + axis];
        auto inside = [&](double x, double y) {
            const double v = axis ? y : x;
            return low ? v >= limit : v <= limit;
        };
        _clipB.clear();
        const size_t n = _clipA.size() / 2;
        for (size_t i = 0; i < n; ++i) {
            const double ax = _clipA[2 * i], ay = _clipA[2 * i + 1];
            const size_t j = (i + 1) % n;
            const double bx = _clipA[2 * j], by = _clipA[2 * j + 1];
            const bool ain = inside(ax, ay), bin = inside(bx, by);
            if (ain) _clipB.push_back(ax), _clipB.push_back(ay);
            if (ain != bin) {
                const double av = axis ? ay : ax, bv = axis ? by : bx;
                // The two ends lie on different sides of the limit, so bv - av cannot be zero.
                // With the limit at -8 and ends at -28 and 12, t is 20 / 40 = 0.5.
                const double t = (limit - av) / (bv - av);
                _clipB.push_back(ax + t * (bx - ax));
                _clipB.push_back(ay + t * (by - ay));
            }
        }
        _clipA.swap(_clipB);
    }
    const size_t n = _clipA.size() / 2;
    // A polygon wholly outside the guard box has no points left here.
    if (n < 2) return;
    _ipts.resize(n);
    for (size_t i = 0; i < n; ++i) _ipts[i] = ui::Point{toInt(_clipA[2 * i]), toInt(_clipA[2 * i + 1])};
    dc.polygon(_ipts.data(), int(n));
}

// Fills _pts with device points along an ellipse given in logical units. A full ellipse gets n
// points and relies on drawPolygon to close it; an arc gets n + 1 so that both of its ends are
// included. ends may be null when arc is false.
void EmfPlayer::ellipsePoints(const double box[4], bool arc, const double* ends) {
    const double cx = (box[0] + box[2]) / 2, cy = (box[1] + box[3]) / 2;
    const double a = std::fabs(box[2] - box[0]) / 2, b = std::fabs(box[3] - box[1]) / 2;
    // Enough points for a smooth rim on the device, within bounds.
    const double scale = std::sqrt(std::fabs(_t.m11 * _t.m22 - _t.m12 * _t.m21));
    const double rim = 2 * kPi * std::max(a, b) * (finite(scale) ? scale : 1);
    // About one point for every six device pixels of rim: a circle of radius 50 has a rim of 314
    // and gets 52 points, while a radius of 10 falls to the minimum of 16.
    const int n = int(std::clamp(rim / 6, 16.0, 256.0));
    double start = 0, sweep = 2 * kPi;
    const bool flipped = _t.m11 * _t.m22 - _t.m12 * _t.m21 < 0;
    // An ellipse without width or height would make the divisions below fail, so it keeps the full
    // sweep.
    if (arc && a > 0 && b > 0) {
        // Dividing by the half axes turns each end into an angle on the unit circle that cos and
        // sin below expect. Only the direction from the centre counts; the ends need not lie on
        // the rim.
        const double ts = std::atan2((ends[1] - cy) / b, (ends[0] - cx) / a);
        const double te = std::atan2((ends[3] - cy) / b, (ends[2] - cx) / a);
        // Counter-clockwise on the device: a falling angle unless the mapping mirrors.
        double d = flipped ? te - ts : ts - te;
        while (d <= 0) d += 2 * kPi;
        while (d > 2 * kPi) d -= 2 * kPi;
        // With y pointing down and no mirroring, a start at the right (0) and an end at the top
        // (-pi/2) give d = pi/2 and a sweep of -pi/2, the short way over the top. Equal ends give
        // d = 0, which is raised to a full turn.
        start = ts, sweep = flipped ? d : -d;
    }
    const int points = arc ? n + 1 : n;
    _pts.resize(size_t(points) * 2);
    for (int i = 0; i < points; ++i) {
        const double t = start + sweep * i / n;
        toDevice(cx + a * std::cos(t), cy + b * std::sin(t), _pts[2 * size_t(i)], _pts[2 * size_t(i) + 1]);
    }
}

void EmfPlayer::flattenBezier(size_t first, size_t count) {
    // _pts holds the control points: a start, then three per curve. The curve replaces them,
    // eight segments a piece.
    _curve.clear();
    if (count == 0) return;
    _curve.push_back(_pts[2 * first]), _curve.push_back(_pts[2 * first + 1]);
    // Neighbouring curves share a point: the end of one is the start of the next, which is why k
    // starts at 1. Four control points give 9 points and seven give 17; leftover points that make
    // no whole curve are dropped. Working on device points is sound because an affine mapping of a
    // Bezier curve is the curve of its mapped control points.
    for (size_t i = 0; i + 3 < count; i += 3) {
        const double* p = &_pts[2 * (first + i)];
        for (int k = 1; k <= 8; ++k) {
            const double t = k / 8.0, u = 1 - t;
            const double c0 = u * u * u, c1 = 3 * u * u * t, c2 = 3 * u * t * t, c3 = t * t * t;
            _curve.push_back(c0 * p[0] + c1 * p[2] + c2 * p[4] + c3 * p[6]);
            _curve.push_back(c0 * p[1] + c1 * p[3] + c2 * p[5] + c3 * p[7]);
        }
    }
    // This replaces the whole of _pts, not just the range from first, so the caller has to take
    // the new count from _pts.
    _pts.swap(_curve);
}

// Plays one record and tells whether it was accepted. An unknown type, a record too short for its
// fields or a value out of range gives false. Each case must compare size with the last byte it
// reads before reading, since load has checked only that the record as a whole lies in the buffer.
bool EmfPlayer::playRecord(DC& dc, uint32_t type, const uint8_t* r, uint32_t size) {
    State& s = _s;
    switch (type) {
        case emr::SETMAPMODE: {
            if (size < 12) return false;
            const int mode = rds32(r + 8);
            if (mode < emr::MM_TEXT || mode > emr::MM_ANISOTROPIC) return false;
            s.mapMode = mode;
            // The fixed modes set both extents; the scalable ones keep what there is.
            if (mode != emr::MM_ISOTROPIC && mode != emr::MM_ANISOTROPIC) {
                // Millimetres per logical unit, indexed by mode. The first two entries are never
                // used, because MM_TEXT takes a plain 1.
                static constexpr double kMm[7] = {0, 0, 0.1, 0.01, 0.254, 0.0254, 25.4 / 1440};
                const double mx = mode == emr::MM_TEXT ? 1 : kMm[mode] * pxPerMm(_header.devicePx[0], _header.deviceMm[0]);
                // Negative because y grows upwards in the metric and English modes. At 4 pixels a
                // millimetre, 100 units of 0.1 mm go 40 pixels right in x but 40 pixels up in y.
                const double my = mode == emr::MM_TEXT ? 1 : -kMm[mode] * pxPerMm(_header.devicePx[1], _header.deviceMm[1]);
                s.winExt[0] = s.winExt[1] = 1;
                s.vpExt[0] = mx, s.vpExt[1] = my;
            }
            updateTransform();
            return true;
        }
        case emr::SETWINDOWEXTEX:
        case emr::SETVIEWPORTEXTEX: {
            if (size < 16) return false;
            const int32_t cx = rds32(r + 8), cy = rds32(r + 12);
            if (cx == 0 || cy == 0) return false;
            // The fixed modes own their extents, so the record is accepted but has no effect, as
            // in GDI.
            if (s.mapMode != emr::MM_ISOTROPIC && s.mapMode != emr::MM_ANISOTROPIC) return true;
            double* ext = type == emr::SETWINDOWEXTEX ? s.winExt : s.vpExt;
            ext[0] = cx, ext[1] = cy;
            updateTransform();
            return true;
        }
        case emr::SETWINDOWORGEX:
        case emr::SETVIEWPORTORGEX: {
            if (size < 16) return false;
            double* org = type == emr::SETWINDOWORGEX ? s.winOrg : s.vpOrg;
            org[0] = rds32(r + 8), org[1] = rds32(r + 12);
            updateTransform();
            return true;
        }
        case emr::SETWORLDTRANSFORM:
        case emr::MODIFYWORLDTRANSFORM: {
            // The modifying record has one more field, the mode at offset 32.
            if (size < (type == emr::SETWORLDTRANSFORM ? 32u : 36u)) return false;
            Xform x{rdf(r + 8), rdf(r + 12), rdf(r + 16), rdf(r + 20), rdf(r + 24), rdf(r + 28)};
            if (!finite(x.m11) || !finite(x.m12) || !finite(x.m21) || !finite(x.m22) || !finite(x.dx) || !finite(x.dy))
                return false;
            const uint32_t mode = type == emr::SETWORLDTRANSFORM ? emr::MWT_SET : rd32(r + 32);
            // Row vectors: a then b.
            auto compose = [](const Xform& a, const Xform& b) {
                return Xform{a.m11 * b.m11 + a.m12 * b.m21, a.m11 * b.m12 + a.m12 * b.m22,
                             a.m21 * b.m11 + a.m22 * b.m21, a.m21 * b.m12 + a.m22 * b.m22,
                             a.dx * b.m11 + a.dy * b.m21 + b.dx, a.dx * b.m12 + a.dy * b.m22 + b.dy};
            };
            switch (mode) {
                case emr::MWT_IDENTITY: s.world = Xform{}; break;
                // Left means the new transform acts on a point first, right means it acts last.
                // With a world that doubles and a new shift of 10, x 0 goes to 20 on the left and
                // to 10 on the right.
                case emr::MWT_LEFTMULTIPLY: s.world = compose(x, s.world); break;
                case emr::MWT_RIGHTMULTIPLY: s.world = compose(s.world, x); break;
                case emr::MWT_SET: s.world = x; break;
                default: return false;
            }
            updateTransform();
            return true;
        }
        case emr::SETBKMODE: {
            if (size < 12) return false;
            const int mode = rds32(r + 8);
            if (mode != TRANSPARENT && mode != OPAQUE) return false;
            s.bkMode = mode;
            return true;
        }
        case emr::SETTEXTALIGN:
            if (size < 12) return false;
            // Text settings are only noted in the state here and reach the DC when a text is
            // drawn.
            s.textAlign = rd32(r + 8);
            return true;
        case emr::SETTEXTCOLOR:
        case emr::SETBKCOLOR:
            if (size < 12) return false;
            (type == emr::SETTEXTCOLOR ? s.textColour : s.bkColour) = rd32(r + 8) & 0xFFFFFF;
            return true;
        case emr::SAVEDC:
            // Copies the whole state, the current position and selected objects included. The
            // object table is not part of it, so objects created after a save outlive the restore.
            if (_saved.size() < kMaxSaved) _saved.push_back(s);
            else ++_lostSaves;
            return true;
        case emr::RESTOREDC: {
            if (size < 12) return false;
            const int32_t rel = rds32(r + 8);
            const size_t depth = _saved.size() + _lostSaves;
            // Relative (-n) or the level a save answered (1 for the first).
            const int64_t target = rel < 0 ? int64_t(depth) + rel : int64_t(rel) - 1;
            if (rel == 0 || target < 0 || target >= int64_t(depth)) return false;
            while (_saved.size() + _lostSaves > size_t(target) + 1) {
                // Lost saves are the newest ones, so they are taken off first.
                if (_lostSaves) --_lostSaves;
                else _saved.pop_back();
            }
            // The wanted level was counted but its state was not kept, so the current state stays
            // and only the depth goes down.
            if (_lostSaves) --_lostSaves;
            else {
                _s = _saved.back();
                _saved.pop_back();
            }
            // The mapping came back with the state, but _t is not part of it.
            updateTransform();
            return true;
        }
        case emr::SELECTOBJECT:
            if (size < 12) return false;
            selectObject(rd32(r + 8));
            return true;
        case emr::DELETEOBJECT: {
            if (size < 12) return false;
            const uint32_t ih = rd32(r + 8);
            if (ih == 0 || ih >= _objects.size()) return false;
            _objects[ih] = Object{};
            return true;
        }
        case emr::CREATEPEN: {
            if (size < 28) return false;
            const uint32_t ih = rd32(r + 8);
            if (ih == 0 || ih >= _objects.size()) return false;
            Object& o = _objects[ih];
            o = Object{};
            o.kind = Object::kPen;
            // The width is in logical units and is scaled in applyPen. A style other than null is
            // drawn as a solid line.
            o.pen = PenSpec{rd32(r + 24) & 0xFFFFFF, double(std::max(0, rds32(r + 16))), (rd32(r + 12) & 0xF) == emr::PS_NULL, false};
            return true;
        }
        case emr::EXTCREATEPEN: {
            if (size < 52) return false;
            const uint32_t ih = rd32(r + 8);
            if (ih == 0 || ih >= _objects.size()) return false;
            const uint32_t style = rd32(r + 28);
            // A geometric pen has its width in logical units; other kinds are drawn one device
            // pixel wide, whatever width the record gives.
            const bool geometric = (style & 0x000F0000) == 0x00010000;
            Object& o = _objects[ih];
            o = Object{};
            o.kind = Object::kPen;
            o.pen = PenSpec{rd32(r + 40) & 0xFFFFFF, geometric ? double(rd32(r + 32) & 0x7FFFFFFF) : 1.0,
                            (style & 0xF) == emr::PS_NULL || rd32(r + 36) == emr::BS_NULL, !geometric};
            return true;
        }
        case emr::CREATEBRUSHINDIRECT: {
            if (size < 24) return false;
            const uint32_t ih = rd32(r + 8);
            if (ih == 0 || ih >= _objects.size()) return false;
            Object& o = _objects[ih];
            o = Object{};
            o.kind = Object::kBrush;
            // Brush styles other than null are drawn as a solid fill in the record's colour.
            o.brush = BrushSpec{rd32(r + 16) & 0xFFFFFF, rd32(r + 12) == emr::BS_NULL};
            return true;
        }
        case emr::EXTCREATEFONTINDIRECTW: {
            if (size < 104) return false;
            const uint32_t ih = rd32(r + 8);
            if (ih == 0 || ih >= _objects.size()) return false;
            Object& o = _objects[ih];
            o = Object{};
            o.kind = Object::kFont;
            const int32_t weight = rds32(r + 28);
            // The face name in the record is not read, as fontFor uses one face for all. A weight
            // outside 1 to 1000 becomes 400.
            o.font = FontSpec{std::clamp(rds32(r + 12), -1000000, 1000000), weight > 0 && weight <= 1000 ? weight : 400,
                              r[32] != 0, r[33] != 0};
            return true;
        }
        case emr::MOVETOEX:
            if (size < 16) return false;
            // Kept in logical units, so a mapping change before the next line moves the starting
            // point as well.
            s.cur[0] = rds32(r + 8), s.cur[1] = rds32(r + 12);
            return true;
        case emr::LINETO: {
            if (size < 16 || !_tValid) return false;
            const double x = rds32(r + 8), y = rds32(r + 12);
            double x0, y0, x1, y1;
            toDevice(s.cur[0], s.cur[1], x0, y0);
            toDevice(x, y, x1, y1);
            applyPen(dc);
            drawSegment(dc, x0, y0, x1, y1);
            s.cur[0] = x, s.cur[1] = y;
            return true;
        }
        case emr::RECTANGLE:
        case emr::ELLIPSE: {
            if (size < 24 || !_tValid) return false;
            double box[4] = {double(rds32(r + 8)), double(rds32(r + 12)), double(rds32(r + 16)), double(rds32(r + 20))};
            applyPen(dc);
            applyBrush(dc);
            if (axisAligned()) {
                double x0, y0, x1, y1;
                toDevice(box[0], box[1], x0, y0);
                toDevice(box[2], box[3], x1, y1);
                // A mirrored mapping swaps the corners, and the clipping below needs them in
                // order.
                if (x0 > x1) std::swap(x0, x1);
                if (y0 > y1) std::swap(y0, y1);
                if (type == emr::RECTANGLE) {
                    // Sides beyond the guard box are cut to it; they never show.
                    const ui::Rect d{toInt(std::max(x0, _guard[0])), toInt(std::max(y0, _guard[1])),
                                     toInt(std::min(x1, _guard[2])), toInt(std::min(y1, _guard[3]))};
                    if (d.right > d.left && d.bottom > d.top) dc.rectangle(d);
                    return true;
                }
                // An ellipse cannot be cut to the guard box as a rectangle can, since a smaller
                // box would be a different curve. One that reaches past the guard is turned into
                // points and clipped as a polygon.
                if (withinGuard(x0, y0, x1, y1)) {
                    dc.ellipse(ui::Rect{toInt(x0), toInt(y0), toInt(x1), toInt(y1)});
                    return true;
                }
            }
            if (type == emr::RECTANGLE) {
                _pts.resize(8);
                toDevice(box[0], box[1], _pts[0], _pts[1]);
                toDevice(box[2], box[1], _pts[2], _pts[3]);
                toDevice(box[2], box[3], _pts[4], _pts[5]);
                toDevice(box[0], box[3], _pts[6], _pts[7]);
            } else {
                ellipsePoints(box, false, nullptr);
            }
            drawPolygon(dc, 0, _pts.size() / 2);
            return true;
        }
        case emr::ARC: {
            if (size < 40 || !_tValid) return false;
            const double box[4] = {double(rds32(r + 8)), double(rds32(r + 12)), double(rds32(r + 16)), double(rds32(r + 20))};
            const double ends[4] = {double(rds32(r + 24)), double(rds32(r + 28)), double(rds32(r + 32)), double(rds32(r + 36))};
            applyPen(dc);
            // The DC's own arc is used only where neither axis is mirrored, because mirroring
            // reverses the direction of travel; ellipsePoints handles that case itself.
            if (axisAligned() && _t.m11 > 0 && _t.m22 > 0) {
                double x0, y0, x1, y1;
                toDevice(box[0], box[1], x0, y0);
                toDevice(box[2], box[3], x1, y1);
                if (x0 <= x1 && y0 <= y1 && withinGuard(x0, y0, x1, y1)) {
                    double sx, sy, ex, ey;
                    toDevice(ends[0], ends[1], sx, sy);
                    toDevice(ends[2], ends[3], ex, ey);
                    dc.arc(ui::Rect{toInt(x0), toInt(y0), toInt(x1), toInt(y1)}, toInt(sx), toInt(sy), toInt(ex), toInt(ey));
                    return true;
                }
            }
            ellipsePoints(box, true, ends);
            drawPolyline(dc, 0, _pts.size() / 2);
            return true;
        }
        case emr::POLYGON:
        case emr::POLYLINE:
        case emr::POLYBEZIER:
        case emr::POLYLINETO:
        case emr::POLYBEZIERTO:
        case emr::POLYGON16:
        case emr::POLYLINE16:
        case emr::POLYBEZIER16:
        case emr::POLYLINETO16:
        case emr::POLYBEZIERTO16: {
            if (size < 28 || !_tValid) return false;
            // The 16-bit records have the higher type numbers, so one comparison is enough among
            // the types listed here.
            const bool small = type >= emr::POLYBEZIER16;
            const uint32_t count = rd32(r + 24);
            const bool fromCurrent = type == emr::POLYLINETO || type == emr::POLYBEZIERTO ||
                                     type == emr::POLYLINETO16 || type == emr::POLYBEZIERTO16;
            if (!readPoints(r, size, 28, count, small)) return false;
            if (count == 0) return true;
            // The last point is read again from the record because _pts holds device coordinates
            // and the current position is logical. A count of 0 has to be gone by now, or count -
            // 1 would wrap.
            const uint8_t* last = r + 28 + size_t(count - 1) * (small ? 4 : 8);
            const double lx = small ? rds16(last) : rds32(last), ly = small ? rds16(last + 2) : rds32(last + 4);
            if (fromCurrent) {
                double cx, cy;
                toDevice(s.cur[0], s.cur[1], cx, cy);
                // The records that draw from the current position do not store it, so it goes in
                // front as the first point, or as the first control point of the curve.
                _pts.insert(_pts.begin(), {cx, cy});
            }
            const size_t n = _pts.size() / 2;
            applyPen(dc);
            if (type == emr::POLYBEZIER || type == emr::POLYBEZIER16 || type == emr::POLYBEZIERTO ||
                type == emr::POLYBEZIERTO16) {
                flattenBezier(0, n);
                drawPolyline(dc, 0, _pts.size() / 2);
            } else if (type == emr::POLYGON || type == emr::POLYGON16) {
                applyBrush(dc);
                drawPolygon(dc, 0, n);
            } else {
                drawPolyline(dc, 0, n);
            }
            if (fromCurrent) s.cur[0] = lx, s.cur[1] = ly;
            return true;
        }
        case emr::POLYPOLYGON:
        case emr::POLYPOLYLINE:
        case emr::POLYPOLYGON16:
        case emr::POLYPOLYLINE16: {
            if (size < 32 || !_tValid) return false;
            const bool small = type >= emr::POLYBEZIER16;
            const uint32_t polys = rd32(r + 24), total = rd32(r + 28);
            const uint64_t pointsAt = 32 + uint64_t(polys) * 4;
            if (pointsAt > size) return false;
            uint64_t sum = 0;
            // Summed in 64 bits, so huge counts cannot wrap to a small total. With the sum at most
            // total, the ranges handed to the drawing calls below stay inside _pts.
            for (uint32_t i = 0; i < polys; ++i) sum += rd32(r + 32 + size_t(i) * 4);
            if (sum > total) return false;
            if (!readPoints(r, size, uint32_t(pointsAt), total, small)) return false;
            applyPen(dc);
            const bool fill = type == emr::POLYPOLYGON || type == emr::POLYPOLYGON16;
            if (fill) applyBrush(dc);
            size_t at = 0;
            for (uint32_t i = 0; i < polys; ++i) {
                // The points follow one another without gaps: counts of 3 and 4 put the first
                // shape at point 0 and the second at point 3, with the coordinates starting at
                // byte 40.
                const size_t n = rd32(r + 32 + size_t(i) * 4);
                if (fill) drawPolygon(dc, at, n);
                else drawPolyline(dc, at, n);
                at += n;
            }
            return true;
        }
        case emr::EXTTEXTOUTW: {
            if (size < 76 || !_tValid) return false;
            const uint32_t chars = rd32(r + 44), offset = rd32(r + 48);
            if (offset < 8 || uint64_t(offset) + uint64_t(chars) * 2 > size) return false;
            _text.clear();
            for (uint32_t i = 0; i < chars && i < kMaxTextChars; ++i) _text.push_back(char(r[offset + 2 * i]));  // the low byte
            // Before any font is selected the DC's own font is used, at its own size; a font from
            // the file is scaled by fontFor. If that gives no font, the default of height -11 is
            // tried.
            const FontPtr* font = s.hasFont ? &fontFor(s.font) : &_dcFont;
            if (!*font) font = &fontFor(FontSpec{-11, 400, false, false});
            double x, y;
            toDevice(rds32(r + 36), rds32(r + 40), x, y);
            // A text that cannot reach the drawable box is not drawn.
            const double w = (*font)->textWidth(_text);
            // The width is allowed on both sides because the alignment, which decides where the
            // text lies relative to x, is not looked at yet. A skipped text still counts as
            // played.
            if (x - w > _guard[2] || x + w < _guard[0] || y - 2 * kMaxFontPx > _guard[3] || y + 2 * kMaxFontPx < _guard[1])
                return true;
            dc.selectFont(*font);
            dc.setTextColour(s.textColour);
            dc.setBkColour(s.bkColour);
            dc.setBkMode(s.bkMode);
            const uint32_t vertical = s.textAlign & emr::TA_BASELINE;
            int iy = toInt(y);
            // The DC is given a top position instead of a baseline: with y at 100 and an ascent of
            // 9 the text starts at 91. TA_BASELINE includes the TA_BOTTOM bit, so the test
            // compares the whole value.
            if (vertical == emr::TA_BASELINE) iy -= (*font)->ascent();
            dc.setTextAlign((s.textAlign & 6) | (vertical == TA_BOTTOM ? TA_BOTTOM : 0));
            dc.textOut(toInt(x), iy, _text);
            return true;
        }
        default:
            return false;
    }
}

// --- Writing ------------------------------------------------------------------------------------

EmfWriter::EmfWriter(const ui::Rect& framePx) {
    begin(emr::HEADER);
    for (int32_t v : {framePx.left, framePx.top, framePx.right, framePx.bottom}) put32(uint32_t(v));
    // With the reference device below at one pixel a millimetre, a pixel is 100 frame units. A
    // right edge of 200 is written as 20000, and load turns it back into 200.
    for (int32_t v : {framePx.left, framePx.top, framePx.right, framePx.bottom}) put32(uint32_t(v * 100));
    put32(emr::kSignature);
    put32(0x10000);
    put32(0);  // bytes, at the end
    put32(0);  // records, at the end
    put16(0);  // handles, at the end
    put16(0);
    put32(0), put32(0), put32(0);  // no description, no palette
    // A reference device of one pixel a millimetre, as large as the frame.
    const int32_t w = std::max(1, framePx.right), hgt = std::max(1, framePx.bottom);
    put32(uint32_t(w)), put32(uint32_t(hgt)), put32(uint32_t(w)), put32(uint32_t(hgt));
    end();
}

void EmfWriter::put32(uint32_t v) {
    for (int i = 0; i < 4; ++i) _out.push_back(char(uint8_t(v >> (8 * i))));
}
void EmfWriter::put16(uint16_t v) {
    _out.push_back(char(uint8_t(v)));
    _out.push_back(char(uint8_t(v >> 8)));
}

// Starts a record with its size still 0. There is one _start, so records cannot be nested: end
// must come before the next begin.
void EmfWriter::begin(uint32_t type) {
    _start = _out.size();
    put32(type);
    put32(0);
}

// Pads to a multiple of 4, which load insists on, and then writes the real size after the type. A
// text of three characters takes 76 + 6 = 82 bytes and is padded to 84. The count includes the
// header, which is closed here as well.
void EmfWriter::end() {
    while (_out.size() % 4) _out.push_back('\0');
    const uint32_t size = uint32_t(_out.size() - _start);
    for (int i = 0; i < 4; ++i) _out[_start + 4 + size_t(i)] = char(uint8_t(size >> (8 * i)));
    ++_records;
}

void EmfWriter::record(uint32_t type, std::initializer_list<int32_t> params) {
    begin(type);
    for (int32_t p : params) put32(uint32_t(p));
    end();
}

void EmfWriter::record(uint32_t type, const std::vector<int32_t>& params) {
    begin(type);
    for (int32_t p : params) put32(uint32_t(p));
    end();
}

// The six floats go out as raw bits in the order m11, m12, m21, m22, dx, dy, as playRecord reads
// them.
void EmfWriter::setWorldTransform(const float m[6]) {
    begin(emr::SETWORLDTRANSFORM);
    for (int i = 0; i < 6; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &m[i], sizeof bits);
        put32(bits);
    }
    end();
}

void EmfWriter::modifyWorldTransform(const float m[6], uint32_t mode) {
    begin(emr::MODIFYWORLDTRANSFORM);
    for (int i = 0; i < 6; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &m[i], sizeof bits);
        put32(bits);
    }
    put32(mode);
    end();
}

// Returns the handle to use in later select and delete records. Handles come from a counter and
// are not given out again after a delete.
uint32_t EmfWriter::createPen(uint32_t style, int width, Colour colour) {
    const uint32_t h = _handles++;
    record(emr::CREATEPEN, {int32_t(h), int32_t(style), width, 0, int32_t(colour)});
    return h;
}

uint32_t EmfWriter::createExtPen(uint32_t style, int width, Colour colour) {
    const uint32_t h = _handles++;
    // The added bit marks the pen as geometric, so the player takes the width in logical units.
    // The zeros after the handle stand for a bitmap that is not there and put the style at byte
    // 28.
    record(emr::EXTCREATEPEN, {int32_t(h), 0, 0, 0, 0, int32_t(style | 0x00010000), width, int32_t(emr::BS_SOLID),
                               int32_t(colour), 0, 0});
    return h;
}

uint32_t EmfWriter::createBrush(uint32_t style, Colour colour) {
    const uint32_t h = _handles++;
    record(emr::CREATEBRUSHINDIRECT, {int32_t(h), int32_t(style), int32_t(colour), 0});
    return h;
}

uint32_t EmfWriter::createFont(int height, int weight, bool italic, bool underline, const std::string& face) {
    const uint32_t h = _handles++;
    begin(emr::EXTCREATEFONTINDIRECTW);
    put32(h);
    put32(uint32_t(height)), put32(0), put32(0), put32(0), put32(uint32_t(weight));
    _out.push_back(char(italic)), _out.push_back(char(underline)), _out.push_back(0), _out.push_back(0);
    _out.push_back(0), _out.push_back(0), _out.push_back(0), _out.push_back(0);
    // The name has 32 places, of which the last stays 0 to end it, so a longer face is cut to 31.
    // The step through uint8_t keeps bytes from 0x80 up from turning into 0xFFxx.
    for (size_t i = 0; i < 32; ++i) put16(i < face.size() && i < 31 ? uint16_t(uint8_t(face[i])) : 0);
    end();
    return h;
}

// With a 16-bit type the coordinates must lie within -32768 to 32767; beyond that the high bits
// are dropped, and 40000 would be read back as -25536.
void EmfWriter::poly(uint32_t type, const std::vector<ui::Point>& points) {
    const bool small = type >= emr::POLYBEZIER16;
    begin(type);
    for (int i = 0; i < 4; ++i) put32(0);  // bounds: not read back
    put32(uint32_t(points.size()));
    for (const ui::Point& p : points) {
        if (small) put16(uint16_t(int16_t(p.x))), put16(uint16_t(int16_t(p.y)));
        else put32(uint32_t(p.x)), put32(uint32_t(p.y));
    }
    end();
}

void EmfWriter::polyPoly(uint32_t type, const std::vector<std::vector<ui::Point>>& shapes) {
    const bool small = type >= emr::POLYBEZIER16;
    begin(type);
    for (int i = 0; i < 4; ++i) put32(0);
    size_t total = 0;
    for (const auto& s : shapes) total += s.size();
    put32(uint32_t(shapes.size()));
    put32(uint32_t(total));
    // The counts of all shapes come before the first point, as the reader finds the points by
    // skipping 4 bytes for each shape.
    for (const auto& s : shapes) put32(uint32_t(s.size()));
    for (const auto& s : shapes)
        for (const ui::Point& p : s) {
            if (small) put16(uint16_t(int16_t(p.x))), put16(uint16_t(int16_t(p.y)));
            else put32(uint32_t(p.x)), put32(uint32_t(p.y));
        }
    end();
}

// Writes the text as UTF-16 units. The player uses the position, the length and the string offset;
// the options and the rectangle are for other readers.
void EmfWriter::textOutW(int x, int y, const std::u16string& text, uint32_t options, const ui::Rect& rect) {
    begin(emr::EXTTEXTOUTW);
    for (int i = 0; i < 4; ++i) put32(0);  // bounds
    put32(1);                               // compatible graphics mode
    for (int i = 0; i < 2; ++i) {
        const float one = 1.0f;
        uint32_t bits;
        std::memcpy(&bits, &one, sizeof bits);
        put32(bits);
    }
    put32(uint32_t(x)), put32(uint32_t(y));
    put32(uint32_t(text.size()));
    put32(76);  // the string follows the fixed part
    put32(options);
    for (int32_t v : {rect.left, rect.top, rect.right, rect.bottom}) put32(uint32_t(v));
    put32(0);  // no spacing array
    for (char16_t c : text) put16(uint16_t(c));
    end();
}

// Call it once, after the last record: each call adds an end record to _out. The totals are filled
// in on the returned copy.
std::string EmfWriter::finish() {
    // The last value repeats the size of this record, 8 + 3 * 4 = 20 bytes, which lets a reader
    // find it from the end of the file.
    record(emr::EOF_, {0, 16, 20});
    std::string out = _out;
    auto set32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + size_t(i)] = char(uint8_t(v >> (8 * i)));
    };
    // Offsets 48, 52 and 56 are where load reads the size, the record count and the handle count.
    // The handle count has 16 bits in the header and sizes the player's object table, so it must
    // be above the highest handle given out.
    set32(48, uint32_t(out.size()));
    set32(52, _records);
    out[56] = char(uint8_t(_handles)), out[57] = char(uint8_t(_handles >> 8));
    return out;
}

}  // namespace plat::gfx2d
