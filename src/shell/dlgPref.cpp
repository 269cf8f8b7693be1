/*
 * Runs the preferences dialog: it owns five page objects for its whole life but gives a window
 * only to the page whose tab is chosen. create builds the window and controls, loads every page
 * and shows the first; doModal then runs it until close stores a result. Button notifications lead
 * to accept, cancel or the current page's defaults. accept lets the pages commit, asks once if
 * something changed, and passes on only the changed pages. The destructor writes the menu volumes
 * whatever the result was.
 */
#include "shell/dlgPref.h"

#include "shell/DeviceWnd.h"
#include "shell/GameplayWnd.h"
#include "shell/GraphWnd.h"
#include "shell/KeyboardWnd.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "platform/dbg.h"
#include "ui/SkinNotify.h"
#include "ui/SkinValues.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

namespace {
// The page of a tab the program supplies no page for (the sound page outside the program).
class EmptyPage : public PrefPageWnd {
public:
    explicit EmptyPage(int id) : PrefPageWnd("PrefPage", id) {}
    void commit() override {}
    void restoreDefaults() override {}
    void refresh() override {}
};

// Sound has no case of its own and gets an EmptyPage with id 1005 (1004 + 1).
std::unique_ptr<PrefPageWnd> builtInPage(int tab) {
    switch (tab) {
    case dlgPref::Graph: return std::make_unique<GraphWnd>();
    case dlgPref::Device: return std::make_unique<DeviceWnd>();
    case dlgPref::Keyboard: return std::make_unique<KeyboardWnd>();
    case dlgPref::Gameplay: return std::make_unique<GameplayWnd>();
    default: return std::make_unique<EmptyPage>(1004 + tab);
    }
}
}  // namespace

dlgPref::dlgPref(ShellWnd& owner) : _owner(owner) {
    for (int i = 0; i < kPages; ++i) {
        // The services may supply a page for any tab; the built-in one only fills the gap, so no
        // entry stays null and later code uses the pages unchecked.
        _pages[size_t(i)] = shellServices().makePreferencePage(i);
        if (!_pages[size_t(i)]) _pages[size_t(i)] = builtInPage(i);
    }
}

dlgPref::~dlgPref() {
    ShellServices& s = shellServices();
    // Percentages, the fraction dropped.
    s.writeMenuVolumes(int(s.masterVolume() * 100.0f), int(s.backgroundVolume() * 100.0f),
                       int(s.menuSfxVolume() * 100.0f));
    // The pages go while the dialog window they were created in still exists.
    for (auto& p : _pages) p.reset();
    _tabs.destroy();
    for (SkinButton* b : {&_cancelButton, &_okButton, &_defaultButton, &_closeButton}) b->destroy();
    destroyWindow();
    _background.release();
}

bool dlgPref::create() {
    if (window()) return false;
    ShellServices& s = shellServices();
    const std::string root = s.dataRoot();
    _layoutFile = root + "/dat/dlgPref.ini";
    ui::CreateParams p;
    p.title = "dlgPref";
    p.style = ui::WS_POPUP | ui::WS_VISIBLE | ui::WS_CLIPCHILDREN;
    // Without a main window the dialog belongs to the shell window.
    p.parent = s.mainWindow() ? s.mainWindow() : _owner.window();
    if (!createWindow(p)) return false;
    const std::string back = skin::readValue(_layoutFile, "dlgPref", "StandardBack", 260);
    // Puts in a slash unless the value already starts with a separator of either kind.
    if (!back.empty()) _background.load(BitmapCache::shared(), root + (back[0] == '\\' || back[0] == '/' ? "" : "/") + back);
    readIniRect(_pageRect, _layoutFile, "MultiWnd", "rect");
    // A nonzero simulation state takes the tab strip's layout from another section.
    _tabSection = s.getSimulationState() != 0 ? "PreferencePropertyTabDisable" : "PreferencePropertyTab";
    BitmapCache* cache = BitmapCache::shared();
    _tabs.create(window(), kTabs, cache, root, _layoutFile, _tabSection);
    _cancelButton.create(window(), kCancel, cache, root, _layoutFile, "cancelButton");
    _okButton.create(window(), kOk, cache, root, _layoutFile, "OkButton");
    _defaultButton.create(window(), kDefault, cache, root, _layoutFile, "DefaultButton");
    _closeButton.create(window(), kClose, cache, root, _layoutFile, "CloseButton");
    // Centred over the window it belongs to (the screen without one), at the background's size.
    ui::Rect over{0, 0, ui::screenSize().x, ui::screenSize().y};
    if (p.parent) over = ui::getWindowRect(p.parent);
    const int w = _background ? _background.width() : 0, h = _background ? _background.height() : 0;
    // Half the difference in size goes on each side: over a window at left 100 and 1000 wide, an
    // 800 wide background lands at 200.
    ui::setPos(window(), nullptr, over.left + (over.width() - w) / 2, over.top + (over.height() - h) / 2, w, h,
               ui::SWP_NOZORDER);
    // Every page is loaded now, shown or not, because accept later commits all of them and asks
    // each loaded one whether it changed.
    for (int i : {Graph, Sound, Device, Keyboard, Gameplay}) {
        _loaded[size_t(i)] = _pages[size_t(i)]->load(this, _layoutFile);
        if (!_loaded[size_t(i)])
            plat::dbg::debugOut("preferences: the " + _pages[size_t(i)]->section() +
                                " record could not be read; the page is never saved\n");
    }
    // Kept so that cancel can put them back.
    _savedMaster = s.masterVolume();
    _savedMusic = s.backgroundVolume();
    onTab(0, 0);
    return true;
}

int dlgPref::doModal() {
    if (!create()) return ui::IDCANCEL;
    // If the dialog was closed during create, there is no run left to end, so none is started.
    if (!_closed) ui::runModal(window(), [] { shellServices().pollInput(); });
    return _result ? _result : ui::IDCANCEL;
}

// The page object outlives its window, which is destroyed and created again on each call. A
// nonzero code or an unknown tab keeps the current page and just rebuilds it.
void dlgPref::onTab(int tab, int code) {
    if (_current) _current->destroy();
    if (code == 0 && tab >= 0 && tab < kPages) _current = _pages[size_t(tab)].get();
    if (_current) {
        _current->create(this, _pageRect, _layoutFile);
        if (window()) ui::updateNow(window(), true);
        if (_current->pageWindow()) ui::setFocus(_current->pageWindow());
    }
}

void dlgPref::onButton(int id, int code) {
    if (code != skin::kClicked) return;
    switch (id) {
    case kCancel: cancel(); break;
    case kOk:
    case kClose: accept(); break;
    case kDefault:
        if (_current) _current->restoreDefaults();
        break;
    default: break;
    }
}

void dlgPref::accept() {
    ShellServices& s = shellServices();
    static const int order[] = {Keyboard, Graph, Sound, Device, Gameplay};
    // All pages commit before the first isChanged, so the question is asked once for all of them.
    for (int i : order) _pages[size_t(i)]->commit();
    unsigned changed = 0;
    for (int i : order)
        if (_loaded[size_t(i)] && _pages[size_t(i)]->isChanged()) changed |= 1u << i;
    if (changed) {
        if (window()) ui::enable(window(), false);
        // The dialog is disabled while the question is open. Answering No enables it again and
        // takes the same way as Cancel.
        if (s.showBox(43, ui::MB_YESNO, 2, true, window()) == ui::IDNO) {
            if (window()) ui::enable(window(), true);
            cancel();
            return;
        }
        // The changed pages hand their records back before these are applied and saved. The bit is
        // set only for loaded pages, so an unread record is never handed back.
        for (int i : order)
            if (changed & (1u << i)) _pages[size_t(i)]->handBack();
        s.applyPreferencePages(changed, _pages[size_t(Sound)].get());
        s.savePreferences();
        _owner.menuSounds().setToolTipEnabled(s.menuTooltipsEnabled());
    }
    close(ui::IDOK);
}

void dlgPref::cancel() {
    ShellServices& s = shellServices();
    // Volumes are reset only if the sound page was loaded and reports a change.
    if (_loaded[Sound] && _pages[size_t(Sound)]->isChanged()) {
        s.setMasterVolume(_savedMaster);
        s.setBackgroundVolume(_savedMusic);
    }
    close(ui::IDCANCEL);
}

void dlgPref::close(int result) {
    _result = result;
    _closed = true;
    // Outside a modal run only the result and the closed flag are kept, and doModal reads both.
    if (window() && ui::inModal(window())) ui::endModal(window(), result);
    shellServices().flushInput();
}

void dlgPref::paint() {
    auto dc = g2::getWindowDC(window());
    if (!dc || !_background) return;
    drawSlice(*dc, _background, 0, 0, _background.width(), _background.height());
    ui::gdiChanged();
}

intptr_t dlgPref::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    const uintptr_t wp = uintptr_t(wParam);
    switch (message) {
    case int(ui::WM_ERASEBKGND): return 1;
    case int(ui::WM_PAINT): paint(); return 0;
    // lParam is the button's handle; without one the id is 0, which onButton ignores.
    case int(skin::kButtonNotify): onButton(lParam ? ui::getId(ui::Handle(lParam)) : 0, int(wp & 0xFFFF)); return 0;
    case int(skin::kTabNotify): onTab(int(wp >> 16), int(wp & 0xFFFF)); return 0;
    default: return defaultProc(message, wParam, lParam);
    }
}
