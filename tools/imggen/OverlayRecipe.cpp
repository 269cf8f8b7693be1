/*
 * Turns overlay recipe text into enhanced metafiles, one drawing step per line. runOverlays opens
 * a Builder at an "overlay" line and passes the steps after it to Builder::step, which parses the
 * rest of the line and adds records to the metafile writer. Pen, brush, font and text colour stay
 * selected for the shapes that follow, so the order of lines matters. An overlay is finished when
 * the next one starts or the text ends, and the first bad line stops the run.
 */
#include "OverlayRecipe.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "platform/video/emf.h"

namespace imggen {

namespace {

namespace g2 = plat::gfx2d;
namespace emr = plat::gfx2d::emr;

constexpr int kFramePx = 1000;
constexpr double kUnit = 20;  // metres per 16-bit point unit

bool colourOf(const std::string& s, uint32_t& out) {
    if (s.size() != 6) return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(s.c_str(), &end, 16);
    if (!end || *end) return false;
    out = g2::rgb(int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF));
    return true;
}

class Builder {
public:
    Builder(std::string path, int w, int h) : _path(std::move(path)), _emf(plat::ui::Rect{0, 0, kFramePx, kFramePx}) {
        // North up: the window's origin is the north-west corner, its height counts down.
        _emf.setMapMode(emr::MM_ANISOTROPIC);
        // For a terrain 12800 m high the origin is y = 640 units: the north edge lands on pixel 0
        // and y = 0 on pixel 1000. The extents count only in the anisotropic mode set before,
        // which also lets a terrain that isn't square fill the square frame.
        _emf.setWindowOrg(0, units(h));
        _emf.setWindowExt(units(w), -units(h));
        _emf.setViewportOrg(0, 0);
        _emf.setViewportExt(kFramePx, kFramePx);
        _emf.setBkMode(g2::TRANSPARENT);
        _emf.setTextAlign(g2::TA_CENTER | emr::TA_BASELINE);
        _emf.selectStock(emr::NULL_BRUSH);
    }
    bool step(const std::string& op, std::istringstream& in, std::string& why);
    // Deletes the created objects first, as the writer's own finish() closes the metafile and
    // those records must come before its end.
    Overlay finish() {
        for (uint32_t h : _objects) _emf.deleteObject(h);
        return Overlay{_path, _emf.finish()};
    }

private:
    static int units(double metres) { return int(std::lround(metres / kUnit)); }
    bool points(std::istringstream& in, std::vector<plat::ui::Point>& out, size_t least, std::string& why) {
        double x, y;
        while (in >> x >> y) {
            // Checked before the points are stored: 32767 units, or 655340 m, is the furthest a
            // 16-bit record reaches.
            if (std::abs(units(x)) > 32767 || std::abs(units(y)) > 32767) return why = "a point beyond 16-bit units", false;
            out.push_back(plat::ui::Point{units(x), units(y)});
        }
        // A word that isn't a number stops the loop before the end of the line, and eof() tells
        // that from a list that has run out.
        if (!in.eof() || out.size() < least) return why = "needs at least " + std::to_string(least) + " points", false;
        return true;
    }
    uint32_t keep(uint32_t h) { return _objects.push_back(h), h; }

    std::string _path;
    g2::EmfWriter _emf;
    std::vector<uint32_t> _objects;
};

bool Builder::step(const std::string& op, std::istringstream& in, std::string& why) {
    std::string a;
    uint32_t c = 0;
    if (op == "pen") {
        int w = 0;
        if (in >> a && a == "none") return _emf.selectStock(emr::NULL_PEN), true;
        std::istringstream wv(a);
        if (!(wv >> w) || w < 0 || !(in >> a) || !colourOf(a, c)) return why = "pen needs a width and a colour", false;
        // A width of 5 m rounds to 0 units, so it is raised to 1, which is 20 m; only a written 0
        // gives the one-pixel pen.
        _emf.select(keep(w ? _emf.createExtPen(emr::PS_SOLID, std::max(1, units(w)), c) : _emf.createPen(emr::PS_SOLID, 0, c)));
        return true;
    }
    if (op == "brush") {
        if (!(in >> a)) return why = "brush needs a colour or none", false;
        if (a == "none") return _emf.selectStock(emr::NULL_BRUSH), true;
        if (!colourOf(a, c)) return why = "brush needs a colour or none", false;
        _emf.select(keep(_emf.createBrush(emr::BS_SOLID, c)));
        return true;
    }
    if (op == "font") {
        int h = 0, weight = 0;
        if (!(in >> h >> weight) || h <= 0 || weight < 100 || weight > 900) return why = "font needs a height and a weight", false;
        // A negative height asks GDI for the height of the characters, not of the cell with its
        // leading: 100 m becomes -5.
        _emf.select(keep(_emf.createFont(-std::max(1, units(h)), weight, false, false, "Arial")));
        return true;
    }
    if (op == "textcolour") {
        if (!(in >> a) || !colourOf(a, c)) return why = "textcolour needs a colour", false;
        _emf.setTextColour(c);
        return true;
    }
    if (op == "line" || op == "area") {
        std::vector<plat::ui::Point> pts;
        if (!points(in, pts, op == "line" ? 2 : 3, why)) return false;
        _emf.poly(op == "line" ? emr::POLYLINE16 : emr::POLYGON16, pts);
        return true;
    }
    if (op == "ring" || op == "box") {
        int x = 0, y = 0, r = 0, s = 0;
        if (op == "ring" ? !(in >> x >> y >> r) || r <= 0 : !(in >> x >> y >> r >> s))
            return why = op + " needs its numbers", false;
        // North is up, so the top edge is the larger y: "ring 1000 1000 200" spans units 40 to 60
        // both ways. For a box, r and s hold the second corner, and s is its top.
        if (op == "ring") _emf.ellipse(units(x - r), units(y + r), units(x + r), units(y - r));
        else _emf.rectangle(units(x), units(s), units(r), units(y));
        return true;
    }
    if (op == "text") {
        int x = 0, y = 0;
        if (!(in >> x >> y)) return why = "text needs a point", false;
        std::string text;
        std::getline(in >> std::ws, text);
        if (text.empty()) return why = "text needs its words", false;
        _emf.textOutW(units(x), units(y), std::u16string(text.begin(), text.end()));
        return true;
    }
    return why = "unknown step \"" + op + "\"", false;
}

}  // namespace

// On failure, overlays already finished stay in out, while the one being built is dropped.
bool runOverlays(const std::string& text, const std::string& sourceName, std::vector<Overlay>& out, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    std::unique_ptr<Builder> current;
    auto fail = [&](const std::string& why) {
        error = sourceName + ":" + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream in(line);
        std::string op;
        if (!(in >> op) || op[0] == '#') continue;
        if (op == "overlay") {
            std::string path;
            int w = 0, h = 0;
            if (!(in >> path >> w >> h) || w <= 0 || h <= 0) return fail("overlay needs a path and the terrain's size");
            // The previous overlay is closed only once the new header has passed its checks.
            if (current) out.push_back(current->finish());
            current = std::make_unique<Builder>(path, w, h);
            continue;
        }
        if (!current) return fail("a step before any overlay");
        std::string why;
        if (!current->step(op, in, why)) return fail(why);
    }
    if (current) out.push_back(current->finish());
    return true;
}

}  // namespace imggen
