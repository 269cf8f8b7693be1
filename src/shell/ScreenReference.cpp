/*
 * Shows the reference entries of one category at a time. activate turns the shell's command into a
 * tab strip, whose tab leads through onTab to loadCategory; that fills the list and selects its
 * first row, and onListSelect then loads the entry's text, model and picture. _currentCategory and
 * _currentRecord tie these steps together and also tell the click handlers what to enlarge. An
 * enlarged view disables the main window, and update watches for its closing to enable it again.
 */
#include "shell/ScreenReference.h"

#include <algorithm>

#include "platform/fs.h"
#include "platform/log.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "ui/SkinNotify.h"
#include "ui/SkinValues.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

namespace {
// The position is the strip's offset from kFirstTab, and stripOf in activate relies on the
// friendly strips coming first.
const char* const kStrips[6] = {"TabFriendAir",  "TabFriendGround", "TabFriendWeapon",
                                "TabEnemyAir",   "TabEnemyGround",  "TabEnemyWeapon"};
}

// Each strip covers three categories: strip 1815 with tab 1 gives 3 * 2 + 1 = 7. The tab is
// clamped, so -1 counts as 0, but the strip id must be checked by the caller, as onTab does.
int ScreenReference::categoryOf(int stripId, int tab) { return 3 * (stripId - kFirstTab) + std::clamp(tab, 0, 2); }

ScreenReference::ScreenReference(ShellWnd& shell) : ScreenBase(shell) {
    ShellServices& s = shellServices();
    screenId = 18;
    const std::string root = s.dataRoot();
    layoutPath = root + "/DAT/ScreenReference.ini";
    std::string why;
    _zoomCursor = ui::loadCursorFile(root + "/Cur/zoomIn.cur", &why);
    if (!_zoomCursor) plat::log::warning("reference: no zoom cursor (%s)", why.c_str());
    const ui::Handle w = shell.window();

    ui::Rect bmpRect, p3dRect, rtfRect;
    readIniRect(bmpRect, layoutPath, "General", "bmpRect");
    readIniRect(p3dRect, layoutPath, "General", "p3dRect");
    readIniRect(rtfRect, layoutPath, "General", "rtfRect");
    ui::CreateParams p;
    p.title = "ReferencePicture";
    p.style = ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_CLIPSIBLINGS;
    p.rect = bmpRect;
    p.parent = w;
    // The handler captures this, so the window must not outlive the screen; the destructor
    // destroys it.
    p.proc = [this](ui::Handle h, uint32_t msg, uintptr_t, intptr_t) -> intptr_t {
        if (msg == ui::WM_PAINT) {
            if (auto dc = g2::getWindowDC(h)) {
                // The whole area is filled first, so a smaller or missing picture leaves nothing
                // of the previous one behind.
                dc->fillRect(ui::getClientRect(h), g2::Brush{0});
                if (_picture) drawSlice(*dc, _picture, 0, 0, _picture.width(), _picture.height());
            }
        } else if (msg == ui::WM_LBUTTONDOWN) {
            onPictureClick();
        } else if (msg == ui::WM_MOUSEMOVE && _zoomCursor) {
            ui::setCursor(_zoomCursor);
        }
        return 0;
    };
    _pictureView = ui::createWindow(p);
    _modelView.create(w, p3dRect);
    _modelView.onClick = [this] { onModelClick(); };
    _textView.create(w, rtfRect, 0);

    const std::string back = skin::readValue(layoutPath, "General", "BackBmp", 260);
    ui::Point backPoint;
    readIniPoint(backPoint, layoutPath, "General", "backPoint");
    const std::string backSpec = back.empty() ? std::string() : root + back;
    shell.drawOverlay(backPoint.x, backPoint.y, back.empty() ? nullptr : backSpec.c_str());

    _currentCategory = kNoCategory;
    _currentRecord = -1;
    _categories = ReferenceRecord::loadAll(root + "/DAT/refrec.ini", s.resourcePrefix());

    BitmapCache* cache = BitmapCache::shared();
    for (int i = 0; i < 6; ++i) _tabs[size_t(i)].create(w, kFirstTab + i, cache, root, layoutPath, kStrips[i]);
    _recordsList.create(w, kRecordsList, cache, root, layoutPath, "RecordsList");
    _rowLook.load(cache, root, layoutPath, "RecordItem");
}

ScreenReference::~ScreenReference() {
    // The enlarged views go first and the main window is enabled after them; otherwise it would
    // stay disabled once this screen, whose update restores it, is gone.
    _pictureZoom.reset();
    _modelZoom.close();
    setMainEnabled(true);
    // The list holds plain pointers to the items in _rows, so it is destroyed before they are
    // freed.
    _recordsList.destroy();
    _rows.clear();
    for (SkinPropertyTab& t : _tabs) t.destroy();
    _modelView.close();
    _textView.destroyWindow();
    if (_pictureView && ui::isWindow(_pictureView)) ui::destroyWindow(_pictureView);
    _picture.release();
    _rowLook.clear();
}

bool ScreenReference::activate() {
    const int command = ShellWnd::referenceCommand();
    // Command 29 opens strip 3, TabEnemyAir, and command 32 opens strip 0, TabFriendAir.
    static const int stripOf[6] = {3, 4, 5, 0, 1, 2};  // commands 29 to 34
    if (command < 29 || command > 34) return true;
    const int chosen = stripOf[command - 29];
    for (int i = 0; i < 6; ++i)
        if (_tabs[size_t(i)].window()) ui::show(_tabs[size_t(i)].window(), i == chosen ? ui::SW_SHOW : ui::SW_HIDE);
    SkinPropertyTab& t = _tabs[size_t(chosen)];
    // When setCurTab returns false or the strip has no window, onTab is called directly instead of
    // waiting for the strip's notification.
    if (!t.setCurTab(t.getCurTab(), true) || !t.window()) onTab(kFirstTab + chosen, t.getCurTab());
    return true;
}

bool ScreenReference::onTab(int id, int tab) {
    if (id < kFirstTab || id > kFirstTab + 5) return true;
    loadCategory(categoryOf(id, tab));
    return true;
}

void ScreenReference::loadCategory(int category) {
    _currentCategory = category;
    // With the record reset to -1, row 0 of the new category counts as a change in onListSelect
    // even if row 0 was shown before. In an empty category it stays -1, and clicks on the picture
    // or model do nothing.
    _currentRecord = -1;
    _recordsList.setRedraw(false);
    _recordsList.removeAll();
    _rows.clear();
    const std::vector<ReferenceRecord>& entries = _categories[size_t(category)];
    if (!entries.empty()) {
        _recordsList.reserve(int(entries.size()));
        _rows.reserve(entries.size());
        for (const ReferenceRecord& r : entries) {
            // Each item is allocated on its own, so the pointer given to the list stays valid when
            // its owner is moved into _rows.
            auto row = std::make_unique<SkinItem>();
            row->assign(_rowLook);
            row->text = r.name;
            _recordsList.addItem(row.get());
            _rows.push_back(std::move(row));
        }
        _recordsList.setCurSel(0);
        // Without a window the list tells nobody: show the entry as its notification would.
        if (!_recordsList.window()) onListSelect(kRecordsList, skin::kSelectionChanged);
    }
    _recordsList.setRedraw(true);
}

bool ScreenReference::onListSelect(int id, int code) {
    if (id != kRecordsList || code != skin::kSelectionChanged) return false;
    const int row = _recordsList.getCurSel();
    // A repeated notification for the row already shown stops here, so its text, model and picture
    // are not loaded again.
    if (row < 0 || row == _currentRecord || _currentCategory < 0 || _currentCategory >= ReferenceRecord::kCategories)
        return false;
    const std::vector<ReferenceRecord>& entries = _categories[size_t(_currentCategory)];
    if (row >= int(entries.size())) return false;
    _currentRecord = row;
    const ReferenceRecord& r = entries[size_t(row)];
    ++_loads;
    _textView.load(r.textFile);
    _modelView.loadModel(r.modelFile);
    showPicture(r.pictureFile);
    return false;
}

void ScreenReference::showPicture(const std::string& file) {
    _pictureFile = file;
    _picture.release();
    if (!file.empty()) _picture.load(BitmapCache::shared(), file);
    if (_pictureView) ui::invalidate(_pictureView);
}

void ScreenReference::setMainEnabled(bool on) {
    const ui::Handle main = shellServices().mainWindow();
    // The window is touched only on a real change of state, which lets the destructor ask for true
    // unconditionally.
    if (on == !_mainDisabled) return;
    _mainDisabled = !on;
    if (main) ui::enable(main, on);
}

void ScreenReference::onPictureClick() {
    // A record of 0 or more was set by onListSelect after its range checks, so both indexes below
    // are valid.
    if (pictureZoomOpen() || _currentRecord < 0) return;
    const ReferenceRecord& r = _categories[size_t(_currentCategory)][size_t(_currentRecord)];
    _pictureZoom = std::make_unique<BriefPictureWnd>();
    const ui::Point s = ui::screenSize();
    _pictureZoom->create(shellServices().mainWindow(), s.x - 40, 40, r.largePicture);
    setMainEnabled(false);
}

void ScreenReference::onModelClick() {
    if (modelZoomOpen() || _currentRecord < 0) return;
    const ReferenceRecord& r = _categories[size_t(_currentCategory)][size_t(_currentRecord)];
    _modelZoom.show(shellServices().mainWindow(), r.largePicture, r.modelFile);
    setMainEnabled(false);
}

void ScreenReference::update() {
    // A closed popup gives the main window back.
    if (_mainDisabled && !pictureZoomOpen() && !modelZoomOpen()) setMainEnabled(true);
    if (!_mainDisabled) {
        const ui::Handle main = shellServices().mainWindow();
        // Focus is taken only while the main window is the active one, so other windows keep
        // theirs.
        if (_modelView.exists() && main && ui::getActiveWindow() == main) ui::setFocus(_modelView.window());
        _modelView.render();
    } else if (_modelZoom.exists()) {
        _modelZoom.repaint();
    }
}
