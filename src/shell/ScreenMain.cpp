/*
 * Builds the main menu once in the constructor and afterwards only switches one picture window
 * between two kinds of bitmap. The constructor creates the buttons from a fixed table, prepares a
 * hover copy of each button's image and then draws the statistics picture, which becomes the
 * resting image. A highlight notification puts up the button's copy and raises a flag; update()
 * watches the cursor while that flag is set and brings the statistics back. Clicks go through the
 * same table to the navigation bar.
 */
#include "shell/ScreenMain.h"

#include <cstdio>
#include <ctime>

#include "kernel/FileHelpers.h"
#include "platform/crt.h"
#include "platform/ini.h"
#include "shell/NavigationState.h"
#include "shell/ShellFontCache.h"
#include "shell/ShellWnd.h"
#include "ui/SkinControl.h"
#include "ui/SkinNotify.h"
#include "ui/SkinValues.h"

namespace ui = plat::ui;
namespace g2 = plat::gfx2d;

namespace {
struct MenuEntry {
    const char* section;
    int command;
};
// The position in this table ties everything together: entry i belongs to the button with id
// kFirstButtonId + i, to its image and to its hover copy. Id 110, for example, is index 9, so it
// reads the section "PreferencesButton" and sends command 3. Entries can be reordered only as
// whole rows, and their number must stay kButtons.
constexpr MenuEntry kMenu[ScreenMain::kButtons] = {
    {"QmeButton", 7},        {"TrainingButton", 8}, {"SingleButton", 9},    {"CampaignButton", 10},
    {"MultiButton", 11},     {"PilotsButton", 12},  {"PlaybackButton", 13}, {"ReferenceButton", 14},
    {"WebButton", 15},       {"PreferencesButton", 3}, {"FlyButton", 6},    {"QuitButton", 5},
};

std::string printed(const char* format, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}
std::string printed(int value) { return std::to_string(value); }
}  // namespace

ScreenMain::ScreenMain(ShellWnd& shell) : ScreenBase(shell) {
    screenId = 0;
    ShellServices& s = shellServices();
    const std::string root = s.dataRoot();
    layoutPath = root + "/DAT/ScreenMain.ini";
    BitmapCache* cache = BitmapCache::shared();
    const ui::Handle parent = static_cast<ui::Handle>(shell.hwnd());
    for (int i = 0; i < kButtons; ++i)
        _menuButtons[size_t(i)].create(parent, kFirstButtonId + i, cache, root, layoutPath, kMenu[i].section);
    _showButton.create(parent, kShowButtonId, cache, root, layoutPath, "ShowButton");
    if (navigationState().showMainScreen) _showButton.setCheck(1, false);
    ui::Rect r;
    readIniRect(r, layoutPath, "ScreenMain", "imageWndRect");
    _imageWnd.create(parent, r.left, r.top, r.right, r.bottom, kImageId);
    for (int i = 0; i < kButtons; ++i) {
        const std::string image = skin::readValue(layoutPath, kMenu[i].section, "Image", kMaxImage + 1);
        // A button without an image keeps a null copy, so hovering over it hands the picture
        // window a null bitmap instead of leaving the previous picture there.
        if (image.empty()) continue;
        _buttonImages[size_t(i)].load(cache, root + image);
        // The copy handed to the window on hover is made once, not on every pass over a button.
        const SkinBitmap& b = _buttonImages[size_t(i)];
        if (b) {
            auto copy = std::make_shared<g2::Bitmap>(b.width(), b.height(), 24);
            auto dc = g2::DC::forBitmap(copy);
            drawSlice(*dc, b, 0, 0, b.width(), b.height());
            _buttonCopies[size_t(i)] = copy;
        }
    }
    buildStatistics();
    _imageChanged = false;
    // The window receives a bare pointer; ownership stays with the shared pointers in this screen.
    // The statistics must therefore be built before this call.
    _imageWnd.setBitmap(_statistics.get());
    const std::string back = skin::readValue(layoutPath, "ScreenMain", "BackBmp", 260);
    ui::Point at;
    readIniPoint(at, layoutPath, "ScreenMain", "backPoint");
    const std::string backFile = back.empty() ? std::string() : root + back;
    shell.drawOverlay(at.x, at.y, backFile.empty() ? nullptr : backFile.c_str());
    s.playMenuMusic(0, 2000);
}

ScreenMain::~ScreenMain() {
    // The windows are destroyed here in the body, before the members are freed, so the picture
    // window is gone while the bitmaps it was handed still exist.
    _imageWnd.destroy();
    _showButton.destroy();
    for (SkinButton& b : _menuButtons) b.destroy();
}

// Neither part is padded and leftover seconds are dropped: 3725 seconds gives 1 hour and 125 / 60
// = 2 minutes, printed as "1:2".
std::string ScreenMain::flightTime(int seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%d", seconds / 3600, (seconds % 3600) / 60);
    return buf;
}

std::string ScreenMain::today() {
    static const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s %d %d", kMonths[t.tm_mon % 12], t.tm_mday, t.tm_year + 1900);
    return buf;
}

// The rectangle is looked up in the "Statistics" section on each call. Each text is also appended
// to _drawn, so the order of calls is the order drawnTexts() reports.
void ScreenMain::drawValue(g2::DC& dc, const char* rect, const std::string& text, int dx, int dy) {
    ui::Rect r;
    readIniRect(r, layoutPath, "Statistics", rect);
    r = ui::Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    dc.drawText(text, r, g2::DT_SINGLELINE | g2::DT_BOTTOM | g2::DT_NOPREFIX);
    _drawn.push_back(text);
}

// The stored mode chooses both the background file and the set of values, and the following mode
// is written back at once, so a single call both draws this visit's picture and prepares the next
// one. The background is copied into a bitmap of its own first, and the texts go on top of that
// copy, leaving the cached slice unmarked.
void ScreenMain::buildStatistics() {
    ShellServices& s = shellServices();
    const std::string settings = s.menuSettingsFile();
    char mode[kMaxPlayerMode + 1] = {0};
    plat::ini::getString("Menu", "PlayerMode", "", mode, sizeof mode, settings.c_str());
    // The mode names a picture: only one file name under the folder.
    _statisticsFile = s.dataRoot() + "/bmp/Main/" + safeComponent(mode) + ".bmp";
    _statisticsSlice.release();
    _statisticsSlice.load(BitmapCache::shared(), _statisticsFile);
    const int w = std::max(0, _statisticsSlice.width()), h = std::max(0, _statisticsSlice.height());
    _statistics = std::make_shared<g2::Bitmap>(w, h, 24);
    auto dc = g2::DC::forBitmap(_statistics);
    if (_statisticsSlice) drawSlice(*dc, _statisticsSlice, 0, 0, w, h);
    ShellCareerSummary st;
    s.getCareerSummary(st);
    dc->setBkMode(g2::TRANSPARENT);
    dc->selectFont(ShellFontCache::get(8));
    dc->setTextColour(g2::rgb(254, 186, 0));
    _drawn.clear();
    // Drawn on a copy of the slice, so the rectangles keep to the slice's own corner.
    const int dx = 0, dy = 0;
    // A negative ratio is shown as "0"; any other value gets two decimals, so 1.5 becomes "1.50".
    const auto ratio = [](double v) { return v < 0 ? std::string("0") : printed("%.2f", v); };
    _layout = 0;
    if (plat::crt::stricmp(mode, "random_1") == 0) _layout = 1;
    else if (plat::crt::stricmp(mode, "random_2") == 0) _layout = 2;
    else if (plat::crt::stricmp(mode, "random_3") == 0) _layout = 3;
    else if (plat::crt::stricmp(mode, "random_4") == 0) _layout = 4;
    // Indexed by the layout just drawn, not by the next one: layout 1 stores "random_2" and layout
    // 4 wraps round to "random_1". Slot 0 serves a missing or unknown mode, so such a setting
    // costs one visit without texts and then joins the cycle.
    static const char* const kNext[5] = {"random_1", "random_2", "random_3", "random_4", "random_1"};
    plat::ini::writeString("Menu", "PlayerMode", kNext[_layout], settings.c_str());
    switch (_layout) {
    case 1:
        drawValue(*dc, "Rect1_1", flightTime(st.flightTime), dx, dy);
        drawValue(*dc, "Rect1_2", printed(st.aaKills), dx, dy);
        drawValue(*dc, "Rect1_3", printed(st.losses), dx, dy);
        drawValue(*dc, "Rect1_4", ratio(st.killRatio), dx, dy);
        break;
    case 2:
        drawValue(*dc, "Rect2_1", flightTime(st.flightTime), dx, dy);
        drawValue(*dc, "Rect2_2", printed(st.missionsPlayed), dx, dy);
        drawValue(*dc, "Rect2_3", printed(st.missionsPassed), dx, dy);
        drawValue(*dc, "Rect2_4", printed(st.missionsFailed), dx, dy);
        drawValue(*dc, "Rect2_5", printed(st.missionsLeft), dx, dy);
        break;
    case 3:
        drawValue(*dc, "Rect3_1", flightTime(st.flightTime), dx, dy);
        drawValue(*dc, "Rect3_2", printed(st.aaMissilesFired), dx, dy);
        drawValue(*dc, "Rect3_3", printed(st.aaMissileHits), dx, dy);
        drawValue(*dc, "Rect3_4", printed(st.aaMissileMisses), dx, dy);
        drawValue(*dc, "Rect3_5", printed(st.aaMissileHitPercent), dx, dy);
        break;
    case 4:
        drawValue(*dc, "Rect4_1", flightTime(st.flightTime), dx, dy);
        // The time is divided by 60 as a decimal number, not as minutes and seconds: 90 gives
        // "1.50". A negative time is shown as "0".
        drawValue(*dc, "Rect4_2", st.bestPassedTime < 0 ? std::string("0") : printed("%.2f", st.bestPassedTime / 60.0),
                  dx, dy);
        drawValue(*dc, "Rect4_3", printed("%.2f", double(st.aaKillsPerMission)), dx, dy);
        break;
    default: return;  // an unknown mode draws nothing, not even the date
    }
    ui::Rect date;
    readIniRect(date, layoutPath, "General", "RectDate");
    const std::string when = today();
    dc->drawText(when, date, g2::DT_SINGLELINE | g2::DT_RIGHT | g2::DT_NOPREFIX);
    _drawn.push_back(when);
}

bool ScreenMain::onButton(int id, int code) {
    if (id == kShowButtonId) {
        if (code == skin::kChecked) navigationState().showMainScreen = true;
        else if (code == skin::kUnchecked) navigationState().showMainScreen = false;
        return true;
    }
    // This range check guards both table lookups below, because the id less kFirstButtonId is used
    // directly as an index.
    const bool menu = id >= kFirstButtonId && id < kFirstButtonId + kButtons;
    if (code == skin::kClicked) {
        if (!menu) return true;
        shell.navigation().navigateStart(kMenu[id - kFirstButtonId].command);
        return false;
    }
    if (code == skin::kHighlighted && menu) {
        _imageWnd.setBitmap(_buttonCopies[size_t(id - kFirstButtonId)].get());
        // Without this flag update() returns at once and the hover picture would stay after the
        // cursor has left the buttons.
        _imageChanged = true;
        return false;
    }
    return true;
}

// Leaving a button is found by polling the cursor, not by a notification. While the cursor is over
// some menu button the hover picture stays; otherwise, or when the cursor position can't be read,
// the statistics return and the flag drops, so later passes cost nothing.
void ScreenMain::update() {
    if (!_imageChanged) return;
    ui::Point p;
    if (ui::getCursorPos(p)) {
        for (const SkinButton& b : _menuButtons) {
            if (!b.window()) continue;
            const ui::Rect r = ui::getWindowRect(b.window());
            // Right and bottom edges are exclusive: a button from 10 to 50 covers x from 10 to 49.
            if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return;
        }
    }
    _imageWnd.setBitmap(_statistics.get());
    _imageChanged = false;
}
