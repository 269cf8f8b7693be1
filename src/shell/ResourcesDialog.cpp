/*
 * Runs the campaign resources popup, which has three faces: minimised, standard, and expanded with
 * a tab control over four lists. Creation loads pictures, lists and buttons from one layout file,
 * then takes the standard face and places the dialog for the owner's current screen. Button and
 * tab notifications arrive in the message handler and switch the face or page, quit the campaign
 * or fly a supply mission. Each change of face moves the buttons and resizes the window about its
 * right edge. The rows belong to the dialog while the lists hold plain pointers to them, so the
 * lists must be emptied first.
 */
#include "shell/ResourcesDialog.h"

#include <algorithm>

#include "platform/video/cursor.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "ui/SkinNotify.h"
#include "ui/SkinValues.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

namespace {
constexpr uintptr_t kVkUp = 0x26, kVkDown = 0x28;
}

int ResourceListBox::drawItem(g2::DC& dc, int x, int y, int, int, const SkinItem& item, bool, bool) {
    static const g2::FontPtr font = g2::Font::create(-9, 400, false, "Arial");
    // The cast holds because fillLists puts nothing but ProgressItem rows into these lists.
    return static_cast<const ProgressItem&>(item).draw(dc, x, y, font);
}

const std::array<const char*, ResourcesDialog::kCategories>& ResourcesDialog::categoryNames() {
    // The order is that of the tab pages. The names serve twice: as the category asked of the
    // services and as the start of section names, such as "PilotsListBox" and "PilotsItem".
    static const std::array<const char*, kCategories> names = {"Pilots", "Aircraft", "AG", "AA"};
    return names;
}

SkinButton* ResourcesDialog::button(int id) {
    switch (id) {
    case kMinimise: return &_minimiseButton;
    case kMaximise: return &_maximiseButton;
    case kResource: return &_resourceButton;
    case kQuit: return &_quitButton;
    case kDeploy: return &_deployButton;
    case kSupply: return &_supplyButton;
    default: return nullptr;
    }
}

bool ResourcesDialog::create(ShellWnd& owner, const std::string& missionSet) {
    if (window() || !owner.window()) return false;
    _owner = &owner;
    _missionSet = missionSet;
    ui::CreateParams p;
    p.title = "dlgResources";
    p.style = ui::WS_POPUP | ui::WS_VISIBLE | ui::WS_CLIPCHILDREN;
    p.parent = owner.window();
    if (!createWindow(p)) return false;
    init();
    return true;
}

bool ResourcesDialog::close() {
    if (!window()) return false;
    destroyWindow();
    return true;
}

void ResourcesDialog::init() {
    ShellServices& s = shellServices();
    ui::setWaitCursor(true);
    const std::string root = s.dataRoot();
    _layoutFile = root + "/DAT/dlgResources.ini";
    _expanded = false;
    BitmapCache* cache = BitmapCache::shared();
    // The old picture goes first, so a key missing from the layout leaves the face empty instead
    // of showing the one from an earlier opening.
    auto loadBack = [&](SkinBitmap& b, const char* key) {
        const std::string v = skin::readValue(_layoutFile, "General", key, 260);
        b.release();
        if (!v.empty()) b.load(cache, root + v);
    };
    loadBack(_backMin, "BmpBackMin");
    loadBack(_backStd, "BmpBackStd");
    loadBack(_backAdv, "BmpBackAdv");
    ui::Rect r1, r2;
    readIniRect(r1, _layoutFile, "General", "RectBack1");
    readIniRect(r2, _layoutFile, "General", "RectBack2");
    // The expanded face is not a plain rectangle: its window is cut to the union of these two.
    auto region = std::make_shared<ui::Region>(ui::Region::rect(r1));
    region->unite(ui::Region::rect(r2));
    _expandedRegion = region;
    _offset = skin::readInt(_layoutFile, "General", "Offset", 0);
    for (int i = 0; i < kCategories; ++i) {
        const std::string name = categoryNames()[size_t(i)];
        _lists[size_t(i)].create(window(), kList, cache, root, _layoutFile, name + "ListBox");
        _itemLooks[size_t(i)].load(cache, root, _layoutFile, name + "Item");
    }
    // Must follow the loop above, since every row copies its look from _itemLooks and is added to
    // a list created there.
    fillLists();
    _propertiesTab.create(window(), kTab, cache, root, _layoutFile, "PropertiesTab");
    _currentPage = 0;
    _minimiseButton.create(window(), kMinimise, cache, root, _layoutFile, "MinimizeButton");
    _maximiseButton.create(window(), kMaximise, cache, root, _layoutFile, "MaximizeButton");
    _resourceButton.create(window(), kResource, cache, root, _layoutFile, "ResourceButton");
    _resourceButton.setCheck(0, false);
    _quitButton.create(window(), kQuit, cache, root, _layoutFile, "QuitButton");
    if (_maximiseButton.window()) {
        const ui::Rect mr = ui::getWindowRect(_maximiseButton.window());
        // Placed flush with the right edge of the standard face: 300 wide with a button of 20
        // gives x = 280.
        ui::setPos(_maximiseButton.window(), nullptr, _backStd.width() - mr.width(), 0, 0, 0,
                   ui::SWP_NOSIZE | ui::SWP_NOZORDER);
    }
    int weapon = 0, aircraft = 0;
    s.countSupplyMissionsPlayed(_missionSet, weapon, aircraft);
    // The count of supply missions already played picks the button's section, so 2 weapon missions
    // use "Supply2Button"; a negative count is taken as 0.
    _supplyButton.create(window(), kSupply, cache, root, _layoutFile, "Supply" + std::to_string(std::max(weapon, 0)) + "Button");
    _deployButton.create(window(), kDeploy, cache, root, _layoutFile, "Deploy" + std::to_string(std::max(aircraft, 0)) + "Button");
    // In a multiplayer session only the host gets as far as the services' canRequest questions.
    const bool mayAsk = !s.isMultiplayer() || s.isMultiplayerHost();
    _supplyButton.enable(!(mayAsk && s.canRequestSupply(_missionSet)));
    _deployButton.enable(!(mayAsk && s.canRequestDeploy(_missionSet)));
    // Comes before placeFor, which keeps the window's present size and so needs the standard
    // face's size set already.
    setExpanded(false);
    placeFor(_owner->getCurrentScreenId());
    _minimised = false;
    if (_maximiseButton.window()) ui::show(_maximiseButton.window(), ui::SW_HIDE);
    ui::setWaitCursor(false);
}

void ResourcesDialog::fillLists() {
    ShellServices& s = shellServices();
    for (int i = 0; i < kCategories; ++i) {
        ResourceListBox& list = _lists[size_t(i)];
        // The list drops its pointers before the rows they point to are freed.
        list.removeAll();
        _items[size_t(i)].clear();
        std::vector<ShellServices::Resource> records;
        const int n = s.listCampaignResources(categoryNames()[size_t(i)], _missionSet, records);
        if (n <= 0) continue;
        // Neither the returned count nor the size of the vector is relied on alone; the smaller
        // bounds the loop.
        const size_t count = std::min(records.size(), size_t(n));
        list.reserve(int(count));
        list.setRedraw(false);
        for (size_t k = 0; k < count; ++k) {
            auto row = std::make_unique<ProgressItem>();
            row->assign(_itemLooks[size_t(i)]);
            row->text = records[k].name;
            row->subtext = records[k].subtext;
            row->count = records[k].count;
            row->percent = records[k].percent;
            list.addItem(row.get());
            // Moving the unique_ptr leaves the row itself where it is, so the pointer just given
            // to the list stays good.
            _items[size_t(i)].push_back(std::move(row));
        }
        list.setRedraw(true);
    }
}

const SkinBitmap& ResourcesDialog::currentBackground() const {
    if (_minimised) return _backMin;
    return _expanded ? _backAdv : _backStd;
}

void ResourcesDialog::resizeKeepingRight(const SkinBitmap& b) {
    if (!window()) return;
    const ui::Rect r = ui::getWindowRect(window());
    // Pulled in by a wider face, the dialog goes back to its own right edge with the next one,
    // unless the player has moved it since.
    const int right = _pulled && r.left == _pulledAt.x && r.top == _pulledAt.y ? _anchorRight : r.right;
    moveInside(right, r.top, b.width(), b.height());
}

// Places the dialog by its right edge but never left of the shell's left edge. With the shell at
// 0, a right edge of 500 and a width of 600, x would be -100; it becomes 0 and 500 is kept as the
// anchor. A next face 200 wide then starts at 300, where the actual right edge of 600 would have
// given 400.
void ResourcesDialog::moveInside(int right, int top, int width, int height) {
    const ui::Rect shell = ui::getWindowRect(_owner->window());
    int x = right - width;
    _pulled = x < shell.left;
    if (_pulled) {
        _anchorRight = right;
        x = shell.left;
    }
    ui::setPos(window(), nullptr, x, top, width, height, ui::SWP_NOZORDER);
    // Kept to tell later whether the dialog still stands where it was put; once moved, its anchor
    // no longer counts.
    _pulledAt = {x, top};
}

void ResourcesDialog::placeFor(int screenId) {
    if (!window() || !_owner || !_owner->window()) return;
    // The screens' panes lie in different places: a screen may have a point of its own.
    ui::Point point;
    // Screen 14, for example, looks for "Point14" first and falls back to the common "Point".
    if (!readIniPoint(point, _layoutFile, "General", "Point" + std::to_string(screenId)))
        readIniPoint(point, _layoutFile, "General", "Point");
    const ui::Rect shell = ui::getWindowRect(_owner->window());
    const ui::Rect me = ui::getWindowRect(window());
    _pulled = false;
    // The point is where the dialog's top right corner goes, relative to the shell: with the shell
    // at 100, x = 700 and a width of 300, the left edge lands at 500.
    moveInside(shell.left + point.x, shell.top + point.y, me.width(), me.height());
}

// Also used to restore the dialog after minimising, so it sets everything the face needs: button
// positions, list and tab visibility, region and size.
void ResourcesDialog::setExpanded(bool expanded) {
    _expanded = expanded;
    const SkinBitmap& back = _expanded ? _backAdv : _backStd;
    auto place = [&](SkinButton& b, int x) {
        if (!b.window()) return;
        const ui::Rect r = ui::getWindowRect(b.window());
        const ui::Rect mine = ui::getWindowRect(window());
        // Window rectangles are in screen coordinates while a child is placed relative to the
        // dialog, hence the subtraction: tops of 340 and 300 keep the button at y = 40.
        ui::setPos(b.window(), nullptr, x, r.top - mine.top, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER);
    };
    if (_minimiseButton.window()) {
        const ui::Rect r = ui::getWindowRect(_minimiseButton.window());
        ui::setPos(_minimiseButton.window(), nullptr, back.width() - r.width(), 0, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER);
    }
    for (SkinButton* b : {&_resourceButton, &_quitButton, &_supplyButton, &_deployButton}) place(*b, back.width() - _offset);
    for (ResourceListBox& l : _lists)
        if (l.window()) ui::show(l.window(), ui::SW_HIDE);
    if (_propertiesTab.window()) ui::show(_propertiesTab.window(), _expanded ? ui::SW_SHOW : ui::SW_HIDE);
    if (window()) {
        // A null region lifts the cut, so the standard face shows its full rectangle.
        ui::setWindowRegion(window(), _expanded ? _expandedRegion : nullptr);
        ui::invalidate(window());
    }
    resizeKeepingRight(back);
    if (_expanded) {
        // All lists were hidden above. When the tab control has no window or setCurTab answers
        // false, the page is shown directly.
        if (!_propertiesTab.setCurTab(_currentPage, true) || !_propertiesTab.window()) onTabPage(_currentPage);
    }
}

// Minimising leaves _expanded and the current page untouched, so restoring returns to the same
// face and list.
void ResourcesDialog::toggleMinimised() {
    _minimised = !_minimised;
    if (!_minimised) {
        if (_maximiseButton.window()) ui::show(_maximiseButton.window(), ui::SW_HIDE);
        if (_minimiseButton.window()) ui::show(_minimiseButton.window(), ui::SW_SHOW);
        setExpanded(_expanded);
        return;
    }
    if (_maximiseButton.window()) ui::show(_maximiseButton.window(), ui::SW_SHOW);
    if (_minimiseButton.window()) ui::show(_minimiseButton.window(), ui::SW_HIDE);
    // The region was made for the expanded face and would otherwise cut the minimised picture.
    if (window()) ui::setWindowRegion(window(), nullptr);
    for (ResourceListBox& l : _lists)
        if (l.window()) ui::show(l.window(), ui::SW_HIDE);
    if (_propertiesTab.window()) ui::show(_propertiesTab.window(), ui::SW_HIDE);
    if (window()) ui::invalidate(window());
    resizeKeepingRight(_backMin);
}

void ResourcesDialog::onTabPage(int page) {
    // Pages outside the four lists are ignored.
    if (page < 0 || page >= kCategories) return;
    // Remembered so that the next expansion opens the same page.
    _currentPage = page;
    for (int i = 0; i < kCategories; ++i)
        if (_lists[size_t(i)].window()) ui::show(_lists[size_t(i)].window(), i == page ? ui::SW_SHOW : ui::SW_HIDE);
    if (window()) ui::updateNow(window(), true);
}

void ResourcesDialog::onButton(int id, int code) {
    ShellServices& s = shellServices();
    switch (id) {
    case kMinimise:
    case kMaximise:
        // One toggle serves both buttons, as only one of them is shown at a time.
        if (code == skin::kClicked) toggleMinimised();
        break;
    case kResource:
        if (code == skin::kChecked) setExpanded(true);
        else if (code == skin::kUnchecked) setExpanded(false);
        break;
    case kQuit:
        if (code != skin::kClicked) break;
        if (s.showBox(81, ui::MB_YESNO, 2, true, window()) == ui::IDNO) break;
        s.quitCampaign(_missionSet);
        if (s.isMultiplayer()) _owner->requestScreen(14, true, false);
        else _owner->navigation().navigateStart(4);
        break;
    case kDeploy:
    case kSupply: {
        if (code != skin::kClicked) break;
        // With a simulation running the player must agree first; then the mission is ended and the
        // menus entered again before the supply mission starts. Any answer but yes leaves
        // everything as it was.
        if (s.getSimulationState() != 0) {
            if (s.showBox(8, ui::MB_YESNO, 2, true, window()) != ui::IDYES) break;
            s.endMission();
            _owner->reenterMenus(nullptr);
        }
        const std::string mission =
            id == kDeploy ? s.getAircraftSupplyMission(_missionSet) : s.getWeaponSupplyMission(_missionSet);
        // An empty name means there is no such mission, and nothing is flown.
        if (!mission.empty()) _owner->flyMission(mission);
        break;
    }
    default: break;
    }
}

void ResourcesDialog::paint() {
    auto dc = g2::getWindowDC(window());
    if (!dc) return;
    const SkinBitmap& b = currentBackground();
    if (b) drawSlice(*dc, b, 0, 0, b.width(), b.height());
    ui::gdiChanged();
}

intptr_t ResourcesDialog::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    const uintptr_t wp = uintptr_t(wParam);
    switch (message) {
    case int(ui::WM_PAINT): paint(); return 0;
    case int(ui::WM_ERASEBKGND): return 0;
    // The dialog's whole own surface answers as a title bar, so the player can drag it anywhere
    // that no control covers.
    case int(ui::WM_NCHITTEST): return ui::HTCAPTION;
    // A close request is passed to the program's main window and does not destroy the dialog here;
    // that is what close() does.
    case int(ui::WM_CLOSE): {
        const ui::Handle main = shellServices().mainWindow();
        if (main) ui::send(main, ui::WM_CLOSE, 0, 0);
        return 0;
    }
    case int(ui::WM_DESTROY):
        _expandedRegion.reset();
        // The lists let go of the rows before the rows go: a list keeps its pointers past its
        // window, and the next opening paints them.
        for (int i = 0; i < kCategories; ++i) {
            _lists[size_t(i)].removeAll();
            _lists[size_t(i)].destroy();
            _items[size_t(i)].clear();
        }
        return 0;
    case int(skin::kTabNotify):
        // The low word is the notification's code and the high word the page: 0x20000 is code 0
        // for page 2.
        if ((wp & 0xFFFF) == 0) onTabPage(int(wp >> 16));
        return 0;
    case int(skin::kButtonNotify): onButton(lParam ? ui::getId(ui::Handle(lParam)) : 0, int(wp & 0xFFFF)); return 0;
    case int(ui::WM_KEYDOWN):
        // Arrow keys scroll the visible list by one row. At most one list is shown at a time, so
        // the first match is the right one; with none visible the key takes the default path.
        for (ResourceListBox& l : _lists)
            if (l.window() && ui::isVisible(l.window()) && (wp == kVkUp || wp == kVkDown)) {
                l.setTopIndex(l.getTopIndex() + (wp == kVkDown ? 1 : -1));
                return 0;
            }
        return defaultProc(message, wParam, lParam);
    default: return defaultProc(message, wParam, lParam);
    }
}
