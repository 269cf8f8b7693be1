// uigen: a ".ui" description into a layout file under Dat\ and one 8-bit atlas of every picture
// it names (faces with their labels baked in; hot zones, regions and masks in exact black).
//   uigen <file.ui> <data root>     writes <root>\Dat\<name>.ini and the atlas the .ui names
//   uigen <file.brt> <file.brl>     writes a briefing's link file from its text source: one link a
//                                   line, "words<TAB>kind<TAB>target" ("#" comments), as 516-byte
//                                   records (256 bytes of words, the kind as 32 bits, 256 of target)
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ImageWriter.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/video/gfx2d.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

namespace {

constexpr int kAtlasWidth = 1024;
constexpr uint32_t kBlack = 0, kWhite = g2::rgb(255, 255, 255);

std::string value(const std::string& file, const std::string& sec, const char* key, const char* def = "") {
    char buf[4096];  // a long controls list (the preferences name 87 sections)
    plat::ini::getString(sec.c_str(), key, def, buf, sizeof buf, file.c_str());
    return buf;
}

std::vector<std::string> split(const std::string& s, char sep = ',') {
    std::vector<std::string> out;
    size_t i = 0;
    while (i <= s.size()) {
        size_t j = s.find(sep, i);
        if (j == std::string::npos) j = s.size();
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

std::vector<int> numbers(const std::string& s) {
    std::vector<int> out;
    for (const std::string& t : split(s)) out.push_back(std::atoi(t.c_str()));
    return out;
}

ui::Rect rectOf(const std::string& s) {
    const auto n = numbers(s);
    return n.size() >= 4 ? ui::Rect{n[0], n[1], n[2], n[3]} : ui::Rect{};
}

uint32_t colourOf(const std::string& s, uint32_t def) {
    const auto n = numbers(s);
    return n.size() >= 3 ? g2::rgb(n[0], n[1], n[2]) : def;
}

uint32_t shade(uint32_t c, int percent) {
    const auto ch = [&](int shift) { return std::clamp(int((c >> shift) & 0xFF) * percent / 100, 0, 255); };
    return g2::rgb(ch(0), ch(8), ch(16));
}

// Shelves of pictures in one atlas.
class Atlas {
public:
    Atlas() { grow(kAtlasRows); }
    // A place of w x h; the context draws there with (0, 0) at its corner. The atlas grows
    // downwards as the pictures need (a layout's pictures once ran past its last row).
    ui::Rect place(int w, int h) {
        if (w > kAtlasWidth) {
            std::fprintf(stderr, "uigen: a picture %d wide does not fit the atlas (%d)\n", w, kAtlasWidth);
            std::exit(1);
        }
        if (_x + w > kAtlasWidth) _x = 0, _y += _row, _row = 0;
        if (_y + h > _bitmap->height()) {
            int rows = _bitmap->height();
            while (_y + h > rows) rows *= 2;
            grow(rows);
        }
        const ui::Rect r{_x, _y, _x + w, _y + h};
        _x += w + 1;
        _row = std::max(_row, h + 1);
        _dc->setOrigin(r.left, r.top);
        _dc->selectClipRect(nullptr);
        _dc->intersectClipRect({0, 0, w, h});
        return r;
    }
    g2::DC& dc() { return *_dc; }
    int height() const { return std::min(_y + _row, _bitmap->height()); }
    const g2::Bitmap& bitmap() const { return *_bitmap; }

private:
    static constexpr int kAtlasRows = 2048;
    void grow(int rows) {
        auto bigger = std::make_shared<g2::Bitmap>(kAtlasWidth, rows, 24);
        auto dc = g2::DC::forBitmap(bigger);
        dc->fillRect({0, 0, kAtlasWidth, rows}, g2::Brush{kWhite});
        if (_bitmap)
            for (int y = 0; y < _bitmap->height(); ++y)
                for (int x = 0; x < kAtlasWidth; ++x) bigger->setColourAt(x, y, _bitmap->colourAt(x, y));
        _bitmap = std::move(bigger);
        _dc = std::move(dc);
    }
    g2::BitmapPtr _bitmap;
    std::unique_ptr<g2::DC> _dc;
    int _x = 0, _y = 0, _row = 0;
};

struct Writer {
    std::string atlasName;
    Atlas atlas;
    std::string ini;
    g2::FontPtr font = g2::Font::create(-12, 700, false, "Arial");
    g2::FontPtr captionFont = g2::Font::create(-12, 400, false, "Arial");

    std::string spec(const ui::Rect& r) const {
        return atlasName + "," + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
               "," + std::to_string(r.bottom);
    }
    void key(const std::string& k, const std::string& v) { ini += k + "=" + v + "\r\n"; }
    void section(const std::string& s) { ini += "\r\n[" + s + "]\r\n"; }

    // A face: a filled box with a one-pixel rim and the label centred.
    ui::Rect face(int w, int h, uint32_t fill, uint32_t text, const std::string& label, bool round = false, int dy = 0,
                  bool left = false) {
        const ui::Rect r = atlas.place(w, h);
        g2::DC& dc = atlas.dc();
        const g2::Brush b{fill};
        const g2::Pen p{shade(fill, 50), 1, true};
        dc.selectBrush(&b);
        dc.selectPen(&p);
        if (round) {
            dc.fillRect({0, 0, w, h}, g2::Brush{kWhite});
            dc.ellipse({0, 0, w, h});
        } else {
            dc.rectangle({0, 0, w, h});
        }
        if (!label.empty()) {
            dc.selectFont(font);
            dc.setBkMode(g2::TRANSPARENT);
            dc.setTextColour(text);
            ui::Rect t{left ? 16 : 0, dy, w, h + dy};
            dc.drawText(label, t, g2::DT_SINGLELINE | g2::DT_VCENTER | (left ? g2::DT_LEFT : g2::DT_CENTER) | g2::DT_NOPREFIX);
        }
        return r;
    }
    // Black where the shape is, white elsewhere.
    ui::Rect shapeMask(int w, int h, bool round) {
        const ui::Rect r = atlas.place(w, h);
        g2::DC& dc = atlas.dc();
        dc.fillRect({0, 0, w, h}, g2::Brush{kWhite});
        const g2::Brush b{kBlack};
        const g2::Pen p{kBlack, 1, true};
        dc.selectBrush(&b);
        dc.selectPen(&p);
        if (round) dc.ellipse({0, 0, w, h});
        else dc.fillRect({0, 0, w, h}, b);
        return r;
    }

    void button(const std::string& file, const std::string& sec) {
        const ui::Rect rect = rectOf(value(file, sec, "rect"));
        const int w = rect.width(), h = rect.height();
        const uint32_t c = colourOf(value(file, sec, "color"), g2::rgb(80, 80, 80));
        const std::string label = value(file, sec, "label");
        const bool round = value(file, sec, "shape") == "round";
        section(sec);
        key("rect", value(file, sec, "rect"));
        key("style", value(file, sec, "style", "push"));
        if (!value(file, sec, "groupId").empty()) key("groupId", value(file, sec, "groupId"));
        key("bmpUp", spec(face(w, h, c, kWhite, label, round)));
        key("bmpDown", spec(face(w, h, shade(c, 60), kWhite, label, round, 1)));
        key("bmpHiLiUp", spec(face(w, h, shade(c, 150), g2::rgb(255, 255, 160), label, round)));
        key("bmpHiLiDown", spec(face(w, h, shade(c, 90), g2::rgb(255, 255, 160), label, round, 1)));
        key("bmpDisUp", spec(face(w, h, g2::rgb(96, 96, 96), g2::rgb(160, 160, 160), label, round)));
        key("bmpDisDown", spec(face(w, h, g2::rgb(72, 72, 72), g2::rgb(160, 160, 160), label, round, 1)));
        if (round) {
            key("bmpHotZone", spec(shapeMask(w, h, true)));
            key("bmpRegion", spec(shapeMask(w, h, true)));
        }
        const int frames = std::atoi(value(file, sec, "frames", "0").c_str());
        if (frames > 0) {
            key("animPushTotal", std::to_string(frames));
            for (int i = 1; i <= frames; ++i)
                key("bmpAnimPush" + std::to_string(i), spec(face(w, h, shade(c, 100 - 10 * i), kWhite, label, false, i / 2)));
        }
        key("wavDown", "1");
        key("wavUp", "2");
        key("wavHiLi", "3");
        // The picture a screen shows for the button (the main menu's).
        if (!value(file, sec, "Image").empty()) key("Image", value(file, sec, "Image"));
        const std::string tip = value(file, sec, "tip");
        if (!tip.empty()) {
            key("tip", sec + "Tip");
            section(sec + "Tip");
            key("text", tip);
            key("color", "255,255,192");
            key("textColor", "0,0,0");
        }
    }

    // A two-part layer toggle: twelve faces (normal, highlighted, disabled; each both halves up,
    // right down, left down, both down), the three hot-zone masks (left, right and middle thirds
    // in exact black) and the zones' tips.
    void dualToggle(const std::string& file, const std::string& sec) {
        const ui::Rect rect = rectOf(value(file, sec, "rect"));
        const int w = rect.width(), h = rect.height();
        const uint32_t left = colourOf(value(file, sec, "leftColor"), g2::rgb(200, 60, 60));
        const uint32_t right = colourOf(value(file, sec, "rightColor"), g2::rgb(60, 110, 200));
        const std::string label = value(file, sec, "label");
        section(sec);
        key("rect", value(file, sec, "rect"));
        static const char* const looks[3] = {"Norm", "HiLi", "Dis"};
        static const char* const states[4] = {"UpUp", "DownUp", "UpDown", "DownDown"};
        for (int look = 0; look < 3; ++look)
            for (int state = 0; state < 4; ++state) {
                const ui::Rect r = atlas.place(w, h);
                g2::DC& dc = atlas.dc();
                const bool rightDown = state & 1, leftDown = state & 2;
                const int bright = look == 1 ? 140 : 100;
                const auto half = [&](uint32_t c, bool down) {
                    return look == 2 ? g2::rgb(90, 90, 90) : shade(c, down ? bright : bright / 3);
                };
                dc.fillRect({0, 0, w / 2, h}, g2::Brush{half(left, leftDown)});
                dc.fillRect({w / 2, 0, w, h}, g2::Brush{half(right, rightDown)});
                const g2::Pen p{g2::rgb(20, 20, 20), 1, true};
                dc.selectPen(&p);
                dc.selectBrush(nullptr);
                dc.rectangle({0, 0, w, h});
                dc.selectFont(font);
                dc.setBkMode(g2::TRANSPARENT);
                dc.setTextColour(look == 2 ? g2::rgb(160, 160, 160) : kWhite);
                ui::Rect t{0, 0, w, h};
                dc.drawText(label, t, g2::DT_SINGLELINE | g2::DT_VCENTER | g2::DT_CENTER | g2::DT_NOPREFIX);
                key(std::string("bmp") + looks[look] + states[state], spec(r));
            }
        // Zone 0 the left third, 1 (bmpHotZone3) the middle one, 2 (bmpHotZone2) the right one.
        const char* const masks[3] = {"bmpHotZone1", "bmpHotZone3", "bmpHotZone2"};
        for (int zone = 0; zone < 3; ++zone) {
            const ui::Rect r = atlas.place(w, h);
            g2::DC& dc = atlas.dc();
            dc.fillRect({0, 0, w, h}, g2::Brush{kWhite});
            dc.fillRect({zone * w / 3, 0, (zone + 1) * w / 3, h}, g2::Brush{kBlack});
            key(masks[zone], spec(r));
        }
        key("bmpRegion", spec(shapeMask(w, h, false)));
        key("wavDown", "1");
        key("wavUp", "2");
        key("wavHiLi", "3");
        for (const char* tipKey : {"tip", "leftTip", "rightTip"}) {
            const std::string tip = value(file, sec, tipKey);
            if (tip.empty()) continue;
            const std::string tipSec = sec + tipKey;
            key(tipKey, tipSec);
            tips.push_back({tipSec, tip});
        }
        for (const auto& [tipSec, text] : tips) {
            section(tipSec);
            key("text", text);
            key("color", "255,255,192");
            key("textColor", "0,0,0");
        }
        tips.clear();
    }
    std::vector<std::pair<std::string, std::string>> tips;

    void slider(const std::string& file, const std::string& sec) {
        const ui::Rect rect = rectOf(value(file, sec, "rect"));
        const int w = rect.width(), h = rect.height();
        const int thumb = std::atoi(value(file, sec, "thumb", "20").c_str());
        section(sec);
        key("Rect", value(file, sec, "rect"));
        key("ActiveRect", "0,0," + std::to_string(thumb) + "," + std::to_string(h));
        key("lowBound", value(file, sec, "low", "0"));
        key("highBound", value(file, sec, "high", "100"));
        key("highAvailableBound", value(file, sec, "available", "100"));
        key("bmpBack", spec(face(w, h, g2::rgb(50, 50, 60), kWhite, "")));
        key("bmpBackFill", spec(face(w, h, g2::rgb(60, 120, 200), kWhite, "")));
        key("bmpSlider", spec(face(thumb, h, g2::rgb(220, 220, 220), kWhite, "")));
        key("bmpPressedSlider", spec(face(thumb, h, g2::rgb(250, 220, 90), kWhite, "")));
    }

    void scrollBar(const std::string& sec, int length, int arrow, int cap) {
        section(sec);
        key("style", "right");
        key("length", std::to_string(length));
        key("bmpBack", spec(face(arrow, arrow, g2::rgb(40, 40, 48), kWhite, "")));
        key("bmpHiliBack", spec(face(arrow, arrow, g2::rgb(80, 80, 96), kWhite, "")));
        key("bmpSliderLeft", spec(face(arrow, cap, g2::rgb(170, 170, 190), kWhite, "")));
        key("bmpSliderCenter", spec(face(arrow, 4, g2::rgb(140, 140, 160), kWhite, "")));
        key("bmpSliderRight", spec(face(arrow, cap, g2::rgb(170, 170, 190), kWhite, "")));
        key("LeftTopButton", sec + "Up");
        key("RightBottomButton", sec + "Down");
        for (const char* which : {"Up", "Down"}) {
            const std::string up = spec(face(arrow, arrow, g2::rgb(100, 100, 120), kWhite, which[0] == 'U' ? "^" : "v"));
            const std::string down = spec(face(arrow, arrow, g2::rgb(60, 60, 80), kWhite, which[0] == 'U' ? "^" : "v"));
            section(sec + which);
            key("rect", "0,0," + std::to_string(arrow) + "," + std::to_string(arrow));
            key("bmpUp", up), key("bmpHiLiUp", up), key("bmpDown", down), key("bmpHiLiDown", down);
        }
    }

    void list(const std::string& file, const std::string& sec, bool progress) {
        const ui::Rect rect = rectOf(value(file, sec, "rect"));
        const ui::Rect area = rectOf(value(file, sec, "area"));
        const int rows = std::atoi(value(file, sec, "rows", "20").c_str());
        const int arrow = std::atoi(value(file, sec, "arrow", "16").c_str());
        const int cap = std::atoi(value(file, sec, "cap", "8").c_str());
        section(sec);
        key("rect", value(file, sec, "rect"));
        key("rectItems", value(file, sec, "area"));
        key("bmpBack", spec(face(rect.width(), rect.height(), g2::rgb(24, 28, 40), kWhite, "")));
        key("bmpBackDis", spec(face(rect.width(), rect.height(), g2::rgb(50, 50, 50), kWhite, "")));
        key("ShadowText", "1");
        key("wavDown", "1");
        if (!progress) {
            key("ScrollBar", sec + "Bar");
            scrollBar(sec + "Bar", rect.height(), arrow, cap);
        }
        const int iw = area.width(), ih = progress ? area.height() / 3 : rows;
        section(sec + "Item");
        key("bmpNormal", spec(face(iw, ih, g2::rgb(30, 40, 60), kWhite, "")));
        key("bmpHighlighted", spec(face(iw, ih, g2::rgb(50, 70, 110), kWhite, "")));
        key("bmpSelected", spec(face(iw, ih, g2::rgb(90, 130, 200), kWhite, "")));
        key("bmpDisabled", spec(face(iw, ih, g2::rgb(60, 60, 60), kWhite, "")));
        key("colorText", "230,230,230");
        key("colorHighlightedText", "255,255,160");
        key("marginL", "6");
        if (progress) {
            key("bmpPercentRed", spec(face(120, 8, g2::rgb(200, 40, 40), kWhite, "")));
            key("bmpPercentGreen", spec(face(120, 8, g2::rgb(40, 200, 60), kWhite, "")));
            key("rectText", "6 0 120 " + std::to_string(ih));
            key("rectPercent", "130 " + std::to_string(ih / 2 - 4) + " 250 " + std::to_string(ih / 2 + 4));
            key("rectCount", "260 0 300 " + std::to_string(ih));
            key("percents", value(file, sec, "percents"));
        } else {
            key("items", value(file, sec, "items", "12"));
        }
    }

    // A drop-down selector: background, the opening button at its right end, a drop list of
    // "items" rows of "rows" high (a scroll bar past "shown" rows) and an edit part. Combos of one
    // size share one set of part sections (button, list, its scroll bar, edit), written with the
    // first: a screen of 28 combos gave each its own set, and its section names outgrew the
    // 4,000 bytes the cached layout reader lists, which then held nothing of the file.
    void combo(const std::string& file, const std::string& sec) {
        const ui::Rect rect = rectOf(value(file, sec, "rect"));
        const int w = rect.width(), h = rect.height();
        const int rows = std::atoi(value(file, sec, "rows", "20").c_str());
        const int shown = std::atoi(value(file, sec, "shown", "8").c_str());
        const int arrow = 16, bw = h;
        const int lh = shown * rows, iw = w - arrow;
        const std::string parts = "Combo" + std::to_string(w) + "x" + std::to_string(h) + "x" + std::to_string(lh);
        const std::string r = "0,0," + std::to_string(w - bw) + "," + std::to_string(h);
        section(sec);
        key("rect", value(file, sec, "rect"));
        key("rectItem", r);
        key("bmpBack", spec(face(w, h, g2::rgb(24, 28, 40), kWhite, "")));
        key("bmpBackDis", spec(face(w, h, g2::rgb(50, 50, 50), kWhite, "")));
        key("ListBox", parts + "List");
        key("Button", parts + "Button");
        key("Edit", parts + "Edit");
        key("ShadowText", "1");
        section(sec + "ListItem");
        key("bmpNormal", spec(face(iw, rows, g2::rgb(30, 40, 60), kWhite, "")));
        key("bmpHighlighted", spec(face(iw, rows, g2::rgb(50, 70, 110), kWhite, "")));
        key("bmpSelected", spec(face(iw, rows, g2::rgb(90, 130, 200), kWhite, "")));
        key("bmpDisabled", spec(face(iw, rows, g2::rgb(60, 60, 60), kWhite, "")));
        key("colorText", "230,230,230");
        key("colorHighlightedText", "255,255,160");
        key("marginL", "6");
        key("items", value(file, sec, "items", "12"));
        if (!comboParts.insert(parts).second) return;
        const std::string open = spec(face(bw, h, g2::rgb(70, 90, 130), kWhite, "v"));
        section(parts + "Button");
        key("rect", std::to_string(w - bw) + ",0," + std::to_string(w) + "," + std::to_string(h));
        key("bmpUp", open);
        key("bmpHiLiUp", spec(face(bw, h, g2::rgb(100, 130, 190), g2::rgb(255, 255, 160), "v")));
        key("bmpDown", spec(face(bw, h, g2::rgb(40, 55, 80), kWhite, "v", false, 1)));
        key("bmpHiLiDown", spec(face(bw, h, g2::rgb(60, 80, 120), g2::rgb(255, 255, 160), "v", false, 1)));
        key("bmpDisUp", spec(face(bw, h, g2::rgb(96, 96, 96), g2::rgb(160, 160, 160), "v")));
        key("bmpDisDown", spec(face(bw, h, g2::rgb(72, 72, 72), g2::rgb(160, 160, 160), "v", false, 1)));
        section(parts + "List");
        key("style", "drop");
        key("rect", "0 0 " + std::to_string(w) + " " + std::to_string(lh));
        key("rectItems", "0 0 " + std::to_string(iw) + " " + std::to_string(lh));
        key("bmpBack", spec(face(w, lh, g2::rgb(24, 28, 40), kWhite, "")));
        key("ShadowText", "1");
        key("wavDown", "1");
        key("ScrollBar", parts + "ListBar");
        scrollBar(parts + "ListBar", lh, arrow, 8);
        edit(parts + "Edit", ui::Rect{0, 0, w - bw, h}, ui::Rect{4, 2, w - bw - 4, h - 2}, false, "");
    }
    std::set<std::string> comboParts;

    // An edit field: background, selection picture over the text area, and with "lines" a
    // multi-line field with its vertical scroll bar.
    void edit(const std::string& sec, const ui::Rect& rect, const ui::Rect& area, bool multiline,
              const std::string& limit) {
        const int w = rect.width(), h = rect.height();
        const auto text = [](const ui::Rect& r) {
            return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
                   std::to_string(r.bottom);
        };
        section(sec);
        key("rect", text(rect));
        key("rectEdit", text(area));
        key("colorText", "230,230,230");
        key("ShadowText", "1");
        key("bmpBack", spec(face(w, h, g2::rgb(20, 24, 32), kWhite, "")));
        // The selection picture has the text area's size; its corner lies on the area's.
        key("bmpEditHighlightBack", spec(face(area.width(), area.height(), g2::rgb(70, 100, 160), kWhite, "")));
        if (!limit.empty()) key("limit", limit);
        if (multiline) {
            key("Multiline", "1");
            key("ScrollBar", sec + "Bar");
            // Placed by its right edge: the control's own right edge.
            scrollBar(sec + "Bar", h, 16, 8);
        }
    }
    void edit(const std::string& file, const std::string& sec) {
        const ui::Rect rect = rectOf(value(file, sec, "rect"));
        const ui::Rect area = rectOf(value(file, sec, "area"));
        edit(sec, rect, area, value(file, sec, "multiline") == "1", value(file, sec, "limit"));
    }

    void tabs(const std::string& file, const std::string& sec) {
        const ui::Rect rect = rectOf(value(file, sec, "rect"));
        const auto labels = split(value(file, sec, "labels"));
        const auto tips = split(value(file, sec, "tips"));
        const int n = int(labels.size()), w = rect.width(), h = rect.height(), tw = n ? w / n : w;
        section(sec);
        key("rect", value(file, sec, "rect"));
        key("Total", std::to_string(n));
        key("wavDown", "1");
        for (int i = 0; i < n; ++i) {
            // The whole strip with tab i in front.
            const ui::Rect r = atlas.place(w, h);
            g2::DC& dc = atlas.dc();
            for (int j = 0; j < n; ++j) {
                const g2::Brush b{j == i ? g2::rgb(90, 130, 200) : g2::rgb(40, 50, 70)};
                const g2::Pen p{g2::rgb(20, 20, 30), 1, true};
                dc.selectBrush(&b), dc.selectPen(&p);
                dc.rectangle({j * tw, 0, j * tw + tw, h});
                dc.selectFont(font);
                dc.setBkMode(g2::TRANSPARENT);
                dc.setTextColour(kWhite);
                ui::Rect t{j * tw, 0, j * tw + tw, h};
                dc.drawText(labels[size_t(j)], t, g2::DT_SINGLELINE | g2::DT_VCENTER | g2::DT_CENTER);
            }
            key("bmpImage" + std::to_string(i + 1), spec(r));
        }
        for (int i = 0; i < n; ++i) {
            const ui::Rect r = atlas.place(w, h);
            g2::DC& dc = atlas.dc();
            dc.fillRect({0, 0, w, h}, g2::Brush{kWhite});
            dc.fillRect({i * tw, 0, i * tw + tw, h}, g2::Brush{kBlack});
            key("bmpMask" + std::to_string(i + 1), spec(r));
            if (size_t(i) < tips.size()) key("TipText" + std::to_string(i + 1), tips[size_t(i)]);
        }
    }

    void picture(const std::string& file, const std::string& sec) {
        const ui::Rect rect = rectOf(value(file, sec, "rect"));
        section(sec);
        key("rect", value(file, sec, "rect"));
        key("bmpBack", spec(face(rect.width(), rect.height(), colourOf(value(file, sec, "color"), 0), kWhite,
                                 value(file, sec, "label"))));
    }

    // A section written as given: every key but "kind" copied, and each "pict.<key>" (width,
    // height, red, green, blue[, label[, left]]) painted as a face and written as <key>=its
    // picture.
    // Equal picture values share one place of the atlas.
    // Each "caption<n>" ("x y text") is written onto every picture of the section, and each
    // "<key>.caption<n>" onto the picture "pict.<key>" only, in the captions' colour, and not
    // copied: a panel's titles and a table's row names belong to its background.
    void verbatim(const std::string& file, const std::string& sec) {
        char keys[8192];
        plat::ini::getString(sec.c_str(), nullptr, "", keys, sizeof keys, file.c_str());
        section(sec);
        struct Caption {
            std::string picture;  // empty: every picture
            ui::Point at;
            std::string text, spec;
        };
        std::vector<Caption> allCaptions;
        auto isCaption = [](const std::string& name) {
            return name.rfind("caption", 0) == 0 || name.find(".caption") != std::string::npos;
        };
        for (const char* k = keys; *k; k += std::strlen(k) + 1) {
            const std::string name = k;
            if (!isCaption(name)) continue;
            const std::string v = value(file, sec, k);
            int x = 0, y = 0, used = 0;
            if (std::sscanf(v.c_str(), "%d %d %n", &x, &y, &used) < 2 || used <= 0) {
                std::fprintf(stderr, "uigen: [%s] %s wants x y text\n", sec.c_str(), k);
                continue;
            }
            const size_t dot = name.find(".caption");
            allCaptions.push_back({dot == std::string::npos ? std::string() : name.substr(0, dot), ui::Point{x, y},
                                   v.substr(size_t(used)), v});
        }
        for (const char* k = keys; *k; k += std::strlen(k) + 1) {
            const std::string name = k;
            if (name == "kind" || isCaption(name)) continue;
            const std::string v = value(file, sec, k);
            if (name.rfind("pict.", 0) != 0) {
                key(name, v);
                continue;
            }
            std::vector<std::pair<ui::Point, std::string>> captions;
            std::string captionKey;
            for (const Caption& c : allCaptions)
                if (c.picture.empty() || c.picture == name.substr(5)) {
                    captions.push_back({c.at, c.text});
                    captionKey += "|" + c.spec;
                }
            auto it = pictures.find(v + captionKey);
            if (it == pictures.end()) {
                const auto parts = split(v);
                const auto n = numbers(v);
                if (n.size() < 5) {
                    std::fprintf(stderr, "uigen: [%s] %s wants width,height,red,green,blue\n", sec.c_str(), k);
                    continue;
                }
                const std::string label = parts.size() > 5 ? parts[5] : "";
                const bool left = parts.size() > 6 && parts[6] == "left";
                const ui::Rect placed = face(n[0], n[1], g2::rgb(n[2], n[3], n[4]), kWhite, label, false, 0, left);
                g2::DC& dc = atlas.dc();
                dc.selectFont(captionFont);
                dc.setBkMode(g2::TRANSPARENT);
                dc.setTextColour(g2::rgb(170, 190, 220));
                for (const auto& [at, text] : captions) {
                    ui::Rect t{at.x, at.y, n[0], at.y + 20};
                    dc.drawText(text, t, g2::DT_SINGLELINE | g2::DT_LEFT | g2::DT_TOP | g2::DT_NOPREFIX);
                }
                it = pictures.emplace(v + captionKey, spec(placed)).first;
            }
            key(name.substr(5), it->second);
        }
    }

    // A fill bar: its place, its bounds and the empty and full pictures.
    void fill(const std::string& file, const std::string& sec) {
        const ui::Rect rect = rectOf(value(file, sec, "rect"));
        section(sec);
        key("rect", value(file, sec, "rect"));
        key("lowBound", value(file, sec, "low", "0"));
        key("highBound", value(file, sec, "high", "100"));
        key("bmpBack", spec(face(rect.width(), rect.height(), g2::rgb(40, 44, 56), kWhite, "")));
        key("bmpBackFill", spec(face(rect.width(), rect.height(), colourOf(value(file, sec, "color"), g2::rgb(60, 150, 90)),
                                     kWhite, "")));
    }

    std::map<std::string, std::string> pictures;

    void panel(const std::string& file, const std::string& sec) {
        const ui::Rect rect = rectOf(value(file, sec, "rect"));
        section(sec);
        key("rect", value(file, sec, "rect"));
        key("bmp", spec(face(rect.width(), rect.height(), colourOf(value(file, sec, "color"), 0), kWhite, "")));
    }
};

// The atlas as an 8-bit picture: every colour it uses (at most 256; any further one takes the
// nearest).
std::string encodeAtlas(const g2::Bitmap& b, int height) {
    imggen::IndexedImage img;
    img.width = b.width(), img.height = height;
    img.pixels.resize(size_t(img.width) * size_t(height));
    std::map<uint32_t, uint8_t> index;
    int used = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint32_t c = b.colourAt(x, y);
            auto it = index.find(c);
            if (it == index.end()) {
                if (used < 256) {
                    img.palette[size_t(used)] = imggen::Rgb{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)};
                    it = index.emplace(c, uint8_t(used++)).first;
                } else {
                    int best = 0, bestD = 1 << 30;
                    for (int i = 0; i < 256; ++i) {
                        const imggen::Rgb& p = img.palette[size_t(i)];
                        const int d = std::abs(p.r - int(c & 0xFF)) + std::abs(p.g - int((c >> 8) & 0xFF)) +
                                      std::abs(p.b - int((c >> 16) & 0xFF));
                        if (d < bestD) bestD = d, best = i;
                    }
                    it = index.emplace(c, uint8_t(best)).first;
                }
            }
            img.pixels[size_t(y) * size_t(img.width) + size_t(x)] = it->second;
        }
    return imggen::encodeBmp8(img);
}

}  // namespace

namespace {

int writeLinkFile(const std::string& source, const std::string& out) {
    std::string text;
    if (!plat::fs::readFile(source, text)) {
        std::fprintf(stderr, "uigen: cannot read %s\n", source.c_str());
        return 1;
    }
    std::string bytes;
    size_t lineNo = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const size_t t1 = line.find('\t'), t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
        if (t2 == std::string::npos || t1 > 255 || line.size() - t2 - 1 > 255) {
            std::fprintf(stderr, "uigen: %s:%zu: expected \"words<TAB>kind<TAB>target\" of at most 255 characters\n",
                         source.c_str(), lineNo);
            return 1;
        }
        std::string record(516, '\0');
        std::memcpy(record.data(), line.data(), t1);
        const auto kind = uint32_t(std::strtol(line.substr(t1 + 1, t2 - t1 - 1).c_str(), nullptr, 10));
        for (int b = 0; b < 4; ++b) record[256 + size_t(b)] = char(kind >> (8 * b) & 0xFF);
        std::memcpy(record.data() + 260, line.data() + t2 + 1, line.size() - t2 - 1);
        bytes += record;
    }
    const size_t slash = out.find_last_of("/\\");
    if (slash != std::string::npos) plat::fs::makeDirs(out.substr(0, slash));
    if (!plat::fs::writeFileAtomic(out, bytes)) {
        std::fprintf(stderr, "uigen: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: uigen <file.ui> <data root> | uigen <file.brt> <file.brl>\n");
        return 2;
    }
    const std::string file = argv[1], root = argv[2];
    if (file.size() > 4 && file.compare(file.size() - 4, 4, ".brt") == 0) return writeLinkFile(file, root);
    std::string base = file.substr(file.find_last_of("/\\") + 1);
    base = base.substr(0, base.find('.'));
    Writer w;
    w.atlasName = value(file, "Toolkit", "atlas", "\\Bmp\\Toolkit.bmp");
    w.ini = "; Written by uigen from " + base + ".ui: do not edit.\r\n";
    const std::string controls = value(file, "Toolkit", "controls");
    w.section("Toolkit");
    w.key("controls", controls);
    for (const std::string& sec : split(controls)) w.key(sec, value(file, sec, "kind"));
    for (const std::string& sec : split(controls)) {
        const std::string kind = value(file, sec, "kind");
        if (kind == "button") w.button(file, sec);
        else if (kind == "slider") w.slider(file, sec);
        else if (kind == "list") w.list(file, sec, false);
        else if (kind == "progress") w.list(file, sec, true);
        else if (kind == "tabs") w.tabs(file, sec);
        else if (kind == "static") w.picture(file, sec);
        else if (kind == "panel") w.panel(file, sec);
        else if (kind == "combo") w.combo(file, sec);
        else if (kind == "edit") w.edit(file, sec);
        else if (kind == "section") w.verbatim(file, sec);
        else if (kind == "fill") w.fill(file, sec);
        else if (kind == "dualtoggle") w.dualToggle(file, sec);
        else {
            std::fprintf(stderr, "uigen: [%s] has no known kind \"%s\"\n", sec.c_str(), kind.c_str());
            return 1;
        }
    }
    std::string atlasPath = root + w.atlasName;
    std::replace(atlasPath.begin(), atlasPath.end(), '\\', '/');
    plat::fs::makeDirs(atlasPath.substr(0, atlasPath.find_last_of('/')));
    plat::fs::makeDirs(root + "/Dat");
    if (!plat::fs::writeFileAtomic(atlasPath, encodeAtlas(w.atlas.bitmap(), w.atlas.height())) ||
        !plat::fs::writeFileAtomic(root + "/Dat/" + base + ".ini", w.ini)) {
        std::fprintf(stderr, "uigen: cannot write under %s\n", root.c_str());
        return 1;
    }
    // The pictures must read back through the toolkit's reader.
    if (!g2::loadBitmapFile(atlasPath)) {
        std::fprintf(stderr, "uigen: %s does not read back\n", atlasPath.c_str());
        return 1;
    }
    std::printf("uigen: %s and %s\n", (root + "/Dat/" + base + ".ini").c_str(), atlasPath.c_str());
    return 0;
}
