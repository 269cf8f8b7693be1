/*
 * Turns the pilot's weapon records into two finished pictures and scrolls one of them in a child
 * window. load fetches the records, sums them into groups and calls render for both views; render
 * fills the row texts and draws them over a copy of the view's bitmap. After that setView only
 * chooses a picture and sets up the scroll bar, and paint copies the part at the scroll position.
 * The layout values and bitmaps must be read before load, since render depends on them.
 */
#include "shell/WeaponTableWnd.h"

#include <algorithm>

#include "kernel/CachedProfile.h"
#include "shell/PilotRecordPanel.h"
#include "shell/RecordServices.h"
#include "shell/ShellServices.h"
#include "ui/SkinControl.h"
#include "ui/SkinValues.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

namespace {
// Function statics, so the texts exist from first use and are shared by every table; each
// constructor reads them anew.
std::string& noKills() {
    static std::string s;
    return s;
}
std::string& noHits() {
    static std::string s;
    return s;
}
// The order is the row order of the basic view: a group's index here is its row number, and
// groupTotals stores its sums at that index.
const char* const kGroups[WeaponTableWnd::kBasicRows] = {"AA Missile", "AA Gun", "GPBombs", "GuidedBomb", "AG Gun"};
// The index is the row number in the advanced view. render addresses rows 9 ("AA Gun") and 35 ("AG
// Gun") by number, so inserting or moving a name means changing those too.
const char* const kWeapons[WeaponTableWnd::kAdvancedRows] = {
    "Aim7B", "Aim7F",  "AIM7M",  "AIM120", "AIM9B",  "Aim9L",  "AIM9P",  "AIM9M",   "AIM9X",   "AA Gun", "MK82",    "MK83",
    "MK84",  "MK20",   "CBU52",  "CBU58",  "CBU87",  "CBU89",  "CBU93",  "GBU10",   "GBU12",   "GBU12D", "GBU15",   "GBU24",
    "GBU27", "GBU30",  "AGM45",  "AGM62",  "AGM65B", "AGM65D", "AGM88",  "AGM-130", "AGM-142", "Rockets", "NAPLAM", "AG Gun"};

std::string readTableString(const char* key) {
    char buf[20];
    const std::string file = shellServices().dataRoot() + "/DAT/strings.ini";
    getCachedProfileString("wndWeaponStatTable", key, "", buf, sizeof buf, file.c_str());
    return buf;
}
}  // namespace

const std::string& WeaponTableWnd::noKillsText() { return noKills(); }
const std::string& WeaponTableWnd::noHitsText() { return noHits(); }

WeaponTableWnd::WeaponTableWnd() {
    noKills() = readTableString("noKills");
    noHits() = readTableString("noHits");
}

WeaponTableWnd::~WeaponTableWnd() { WeaponTableWnd::destroy(); }

// "AGMissiles" has no row of its own and is counted in row 3 together with "GuidedBomb". Other
// names must match exactly, case included.
int WeaponTableWnd::basicRow(const std::string& group) {
    if (group == "AGMissiles") return 3;
    for (int i = 0; i < kBasicRows; ++i)
        if (group == kGroups[i]) return i;
    return -1;
}

// The match is case-sensitive and the list mixes spellings: "Aim7B" gives row 0, "AIM7B" gives -1.
int WeaponTableWnd::advancedRow(const std::string& weapon) {
    for (int i = 0; i < kAdvancedRows; ++i)
        if (weapon == kWeapons[i]) return i;
    return -1;
}

std::array<WeaponGroupTotals, WeaponTableWnd::kBasicRows> WeaponTableWnd::groupTotals(
    const std::vector<WeaponStatEntry>& records) {
    std::array<WeaponGroupTotals, kBasicRows> g;
    for (const WeaponStatEntry& r : records) {
        const int row = basicRow(r.category);
        // A record of an unlisted category adds to no group.
        if (row < 0) continue;
        WeaponGroupTotals& t = g[size_t(row)];
        // The name is set only when a record falls into the group, so an empty name tells render
        // to leave that row blank.
        t.name = kGroups[row];
        t.fired += r.fired;
        t.kills += r.kills;
        t.hits += r.hits;
    }
    // Done after all the sums, since several records can share a group. The fraction is dropped: 3
    // hits of 8 fired are 37.5 and give 37. With nothing fired the value is -1, which keeps "no
    // shots" apart from 0 percent.
    for (WeaponGroupTotals& t : g) t.hitPercentage = t.fired > 0 ? int(double(t.hits) / t.fired * 100.0) : -1;
    return g;
}

// Texts in column order: fired, hit percentage, kills, shots per kill. 7 fired with 2 kills give
// "3.50"; zero kills take the fixed text instead, which also avoids the division.
WeaponTableWnd::Row WeaponTableWnd::groupRow(const WeaponGroupTotals& g) {
    return {formatText("%d", g.fired), g.hitPercentage == -1 ? noHits() : formatText("%d%%", g.hitPercentage),
            formatText("%d", g.kills), g.kills == 0 ? noKills() : formatText("%.2f", double(g.fired) / g.kills)};
}

// Same columns as groupRow, but the percentage and the shots per kill come from the record as they
// stand and are not worked out here.
WeaponTableWnd::Row WeaponTableWnd::weaponRow(const WeaponStatEntry& w) {
    return {formatText("%d", w.fired), formatText("%d%%", w.hitPercentage), formatText("%d", w.kills),
            w.kills == 0 ? noKills() : formatText("%.2f", double(w.shotsPerKill))};
}

bool WeaponTableWnd::create(ui::Handle parent, const ui::Rect& rect, const std::string& iniFile) {
    // A second call while the window exists is refused, and the layout in use stays untouched.
    if (window()) return false;
    _rect = rect;
    static const char* const xs[4] = {"x1", "x2", "x3", "x4"};
    for (int i = 0; i < 4; ++i) _x[i] = skin::parseInt(skin::readValue(iniFile, "WeaponTableWnd", xs[i], 10).c_str());
    _heightBasic = skin::parseInt(skin::readValue(iniFile, "WeaponTableWnd", "CellHeightBasic", 10).c_str());
    _heightAdvanced = skin::parseInt(skin::readValue(iniFile, "WeaponTableWnd", "CellHeightAdvanced", 10).c_str());
    const std::string root = shellServices().dataRoot();
    for (auto [bmp, key] : {std::pair{&_bmpBasic, "bmpBasic"}, {&_bmpAdvanced, "bmpAdvanced"}}) {
        const std::string v = skin::readValue(iniFile, "WeaponTableWnd", key, 260);
        // The value is joined to the root as it is, with no separator put between them.
        if (!v.empty()) bmp->load(BitmapCache::shared(), root + v);
    }
    ui::CreateParams p;
    p.style = ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_CLIPCHILDREN;
    p.rect = rect;
    p.parent = parent;
    p.id = kId;
    if (!createWindow(p)) return false;
    // The scroll bar is attached once the window exists and before setView, which sets its range.
    // _scrollUser is a member because only its raw pointer is handed to init.
    _scrollUser = std::make_unique<SkinScrollUser>(root, BitmapCache::shared());
    _scroll.init(window(), _scrollUser.get());
    load();
    setView(true);
    return true;
}

ui::Rect WeaponTableWnd::cell(int row, int column, bool basic) const {
    const int h = basic ? _heightBasic : _heightAdvanced;
    // Columns 0 to 2 end where the next one starts; the last ends at the right edge of the basic
    // bitmap, in the advanced view too. With a height of 20, row 2 spans 40 to 60.
    const int right = column < 3 ? _x[column + 1] : _bmpBasic.width();
    return {_x[column], row * h, right, (row + 1) * h};
}

void WeaponTableWnd::load() {
    _records = fetchRecords<WeaponStatEntry>(
        [](WeaponStatEntry* s, int& n) { return recordServices().getCareerWeaponStats(s, n); });
    // The totals must be ready before either render: the advanced view uses them for its gun rows.
    _groups = groupTotals(_records);
    render(true);
    render(false);
}

void WeaponTableWnd::render(bool basic) {
    std::vector<Row>& rows = basic ? _basicRows : _advancedRows;
    // Starts from blank rows, so nothing from an earlier load survives for a weapon that now has
    // no record.
    rows.assign(size_t(basic ? kBasicRows : kAdvancedRows), Row{});
    if (basic) {
        for (int i = 0; i < kBasicRows; ++i)
            if (!_groups[size_t(i)].name.empty()) rows[size_t(i)] = groupRow(_groups[size_t(i)]);
    } else {
        for (const WeaponStatEntry& w : _records) {
            const int row = advancedRow(w.name);
            if (row >= 0) rows[size_t(row)] = weaponRow(w);
        }
        // Pairs of group and advanced row: the gun rows show the totals of groups 1 and 4,
        // replacing whatever a record with that weapon name put there.
        for (auto [group, row] : {std::pair{1, 9}, {4, 35}}) {
            const WeaponGroupTotals& g = _groups[size_t(group)];
            if (g.fired || g.kills || g.hits) rows[size_t(row)] = groupRow(g);
        }
    }
    const SkinBitmap& bmp = basic ? _bmpBasic : _bmpAdvanced;
    g2::BitmapPtr& picture = basic ? _basicPicture : _advancedPicture;
    // Dropped first, so if the bitmap or the memory DC is missing no outdated picture remains, and
    // paint draws nothing.
    picture.reset();
    if (!bmp) return;
    auto dc = g2::createMemoryDC(bmp.width(), bmp.height());
    if (!dc) return;
    drawSlice(*dc, bmp, 0, 0, bmp.width(), bmp.height());
    dc->setBkMode(g2::TRANSPARENT);
    dc->setTextColour(0xFFFFFF);
    const int h = basic ? _heightBasic : _heightAdvanced;
    bool columns = true;
    // One column position outside the layout range, or a bad row height, suppresses all texts; the
    // picture is then the bare background.
    for (int x : _x) columns = columns && inLayoutRange(x);
    if (isLayoutSize(h) && columns)
        for (size_t r = 0; r < rows.size(); ++r)
            for (int c = 0; c < 4; ++c) {
                if (rows[r][size_t(c)].empty()) continue;
                ui::Rect box = cell(int(r), c, basic);
                dc->drawText(rows[r][size_t(c)], box, g2::DT_SINGLELINE | g2::DT_CENTER | g2::DT_VCENTER);
            }
    picture = dc->selectedBitmap();
}

int WeaponTableWnd::scrollPos() {
    ui::ScrollInfo info;
    info.mask = ui::SIF_POS;
    _scroll.getInfo(ui::SB_VERT, &info);
    return info.pos;
}

void WeaponTableWnd::setView(bool basic) {
    _basic = basic;
    if (!window()) return;
    const SkinBitmap& bmp = basic ? _bmpBasic : _bmpAdvanced;
    const int client = ui::getClientRect(window()).height();
    ui::ScrollInfo info;
    info.mask = ui::SIF_RANGE | ui::SIF_PAGE | ui::SIF_POS;
    info.min = 0;
    // The range is inclusive: a picture 600 high scrolls over 0 to 599, with the client height as
    // the page.
    info.max = std::max(0, bmp.height() - 1);
    info.page = uint32_t(std::max(0, client));
    info.pos = 0;
    _scroll.setInfo(ui::SB_VERT, &info, 1);
    _scroll.showBar(ui::SB_VERT, bmp.height() > client ? 1 : 0);
    ui::updateNow(window(), true);
}

// The chosen view and the scroll position are kept. Without a window only the totals are cleared,
// and create loads the records later.
void WeaponTableWnd::reload() {
    for (WeaponGroupTotals& g : _groups) g = WeaponGroupTotals{};
    if (window()) load();
}

bool WeaponTableWnd::destroy() {
    _records.clear();
    _basicPicture.reset();
    _advancedPicture.reset();
    return destroyWindow();
}

void WeaponTableWnd::paint() {
    const g2::BitmapPtr& pic = _basic ? _basicPicture : _advancedPicture;
    if (!pic) return;
    auto dc = g2::getWindowDC(window());
    if (!dc) return;
    const int pos = scrollPos();
    // Copies no more than what is left below the scroll position: at 500 in a picture 600 high
    // that is 100 lines. A position past the end gives zero or less and draws nothing.
    const int h = std::min(_bmpAdvanced.height(), pic->height() - pos);
    if (h > 0) dc->drawBitmap(0, 0, std::min(_bmpBasic.width(), pic->width()), h, *pic, 0, pos);
    ui::gdiChanged();
}

intptr_t WeaponTableWnd::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    switch (message) {
    case int(ui::WM_PAINT): paint(); return 0;
    // Reports the background as erased, so it isn't cleared before paint draws over it.
    case int(ui::WM_ERASEBKGND): return 1;
    case int(ui::WM_VSCROLL): {
        const int code = int(uintptr_t(wParam) & 0xFFFF);
        ui::ScrollInfo info;
        info.mask = ui::SIF_ALL;
        _scroll.getInfo(ui::SB_VERT, &info);
        int pos = info.pos;
        // A line step moves 10 pixels and dragging follows the thumb; other scroll codes leave the
        // position alone.
        if (code == ui::SB_LINEUP) pos -= 10;
        else if (code == ui::SB_LINEDOWN) pos += 10;
        else if (code == ui::SB_THUMBTRACK) pos = info.trackPos;
        else return 0;
        ui::ScrollInfo set;
        set.mask = ui::SIF_POS;
        set.pos = pos;
        _scroll.setInfo(ui::SB_VERT, &set, 1);
        ui::updateNow(window(), false);
        return 0;
    }
    default: return defaultProc(message, wParam, lParam);
    }
}
