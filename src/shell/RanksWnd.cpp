/*
 * Draws the pilot's promotions as a table of rows whose place, height and column edges come from
 * the layout file. Creation and reload copy the records from the record services, and painting
 * works from that copy alone. Nothing is drawn until the layout numbers have been read and found
 * in range.
 */
#include "shell/RanksWnd.h"

#include "shell/RecordServices.h"
#include "shell/ShellServices.h"
#include "ui/SkinBitmap.h"
#include "ui/SkinValues.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

namespace {
std::vector<AwardEntry> fetchRanks() {
    return fetchRecords<AwardEntry>([](AwardEntry* a, int& n) { return recordServices().getCareerRanks(a, n); });
}
}  // namespace

// Only a dot exactly four characters from the end counts: "Major.bmp" gives "Major" + suffix,
// while "Major.jpeg" keeps its whole name before the suffix.
std::string RanksWnd::pictureName(const std::string& file, const char* suffix) {
    const bool hasExtension = file.size() >= 4 && file[file.size() - 4] == '.';
    return (hasExtension ? file.substr(0, file.size() - 4) : file) + suffix;
}

// Seconds are dropped, not rounded: 5430 gives 5430 / 3600 = 1 and 1830 / 60 = 30, so "01:30".
std::string RanksWnd::promotionTime(int seconds) {
    return formatText("%02d:%02d", seconds / 3600, seconds % 3600 / 60);
}

bool RanksWnd::create(ui::Handle parent, const ui::Rect& position, const std::string& iniFile) {
    if (!PilotRecordPanel::create(parent, position, iniFile)) return false;
    _ranks = fetchRanks();
    if (!readIniPoint(_leftTop, iniFile, _name, "LeftTopPoint")) return false;
    _height = skin::readInt(iniFile, _name, "Height", 0);
    for (int i = 0; i < 4; ++i) _column[i] = skin::readInt(iniFile, _name, "Column" + std::to_string(i + 1), 0);
    // Paint multiplies and adds these numbers row by row, so one value out of range turns off the
    // whole table.
    _laidOut = isLayoutSize(_height) && isLayoutPoint(_leftTop);
    for (int c : _column) _laidOut = _laidOut && inLayoutRange(c);
    return true;
}

void RanksWnd::reload() { _ranks = fetchRanks(); }

bool RanksWnd::destroy() {
    _ranks.clear();
    return PilotRecordPanel::destroy();
}

void RanksWnd::paint(g2::DC& dc) {
    _drawnPictures.clear();
    if (!_laidOut) return;
    static const g2::FontPtr font = g2::Font::create(13, 400, false, "Arial");
    dc.selectFont(font);
    const uint32_t centred = g2::DT_SINGLELINE | g2::DT_CENTER | g2::DT_VCENTER;
    std::string res = shellServices().resourceDir();
    if (!res.empty() && res.back() != '/' && res.back() != '\\') res += '/';
    for (size_t i = 0; i < _ranks.size(); ++i) {
        const AwardEntry& r = _ranks[i];
        const int top = _leftTop.y + int(i) * _height, bottom = top + _height;
        // The columns are absolute x positions, not widths: each is the right edge of one cell and
        // the left edge of the next.
        text(dc, r.name, {_leftTop.x, top, _column[0], bottom}, centred, kWhite);
        std::string pic = res + pictureName(r.iconFile, "PRRanks.bmp");
        if (!isRegularFile(pic)) pic = shellServices().dataRoot() + "/bmp/pilotrecords/TestRankPicture.bmp";
        SkinBitmap b;
        if (b.load(BitmapCache::shared(), pic)) {
            // Centred in its cell: with edges 100 and 200, a picture 60 wide starts at 100 + (100
            // - 60) / 2 = 120.
            const int cw = _column[1] - _column[0];
            drawTransparentBitmap(dc, _column[0] + (cw - b.width()) / 2, top + (_height - b.height()) / 2, b.width(),
                                  b.height(), *b.bitmap(), b.getRect().left, b.getRect().top, 0xFF0000);
        }
        // Recorded even when the load failed, so that the index stays the row number.
        _drawnPictures.push_back(pic);
        text(dc, promotionTime(r.flightHours), {_column[1], top, _column[2], bottom}, centred, kWhite);
        text(dc, r.mission == "[None]" ? std::string() : r.mission, {_column[2], top, _column[3], bottom}, centred,
             kWhite);
    }
}
