/*
 * Asks for a new pilot's name and callsign in a modal window and keeps the texts for the caller.
 * doModal creates the window and runs the loop until end() stores a result. The OK button goes
 * through onOk, which copies the fields and ends the dialog only if check() finds nothing wrong;
 * Cancel and Close end it at once. Tab is caught by a message hook, since the focus normally lies
 * in a field and not in the dialog.
 */
#include "shell/NewPilotDlg.h"

#include <algorithm>
#include <cctype>

#include "shell/ShellServices.h"
#include "ui/SkinControl.h"
#include "ui/SkinNotify.h"
#include "ui/SkinStatic.h"
#include "ui/SkinValues.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

namespace {
bool sameIgnoringCase(const std::string& a, const std::string& b) {
    // Comparing the sizes first keeps std::equal from reading past the end of b. The casts are
    // needed because tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}
constexpr int kVkTab = 0x09;
}  // namespace

NewPilotDlg::NewPilotDlg(std::vector<std::string> existingNames) : _existing(std::move(existingNames)) {}

NewPilotDlg::~NewPilotDlg() {
    // The hook's lambda holds this, so it has to go before the object does.
    if (_keyHook) ui::removeGetMessageHook(_keyHook);
    for (SkinButton* b : {&_cancel, &_close, &_ok}) b->destroy();
    _callsignEdit.destroy();
    _nameEdit.destroy();
    destroyWindow();
}

// The first failing check decides: an empty callsign gives 27 even if the name is already taken.
// Lengths count bytes, so 15 pass and 16 do not.
int NewPilotDlg::check(const std::string& name, const std::string& callsign, const std::vector<std::string>& existing,
                       bool& focusCallsign) {
    focusCallsign = true;
    if (name.empty()) return focusCallsign = false, 29;
    if (callsign.empty()) return 27;
    for (const std::string& e : existing)
        if (sameIgnoringCase(e, name)) return 28;
    if (!isFileNameValid(callsign) || !isFileNameValid(name)) return 32;
    if (name.size() >= 16) return 33;
    if (callsign.size() >= 16) return 34;
    return 0;
}

bool NewPilotDlg::create() {
    if (window()) return false;
    ShellServices& s = shellServices();
    const std::string root = s.dataRoot();
    const std::string layout = root + "/dat/dlgNew.ini";
    ui::CreateParams p;
    p.title = "dlgNew";
    p.style = ui::WS_POPUP | ui::WS_VISIBLE | ui::WS_CLIPCHILDREN;
    p.parent = s.mainWindow();
    if (!createWindow(p)) return false;
    const std::string back = skin::readValue(layout, "dlgNew", "StandardBack", 260);
    // A separator is added only if the layout value does not begin with one.
    if (!back.empty()) _background.load(BitmapCache::shared(), root + (back[0] == '\\' || back[0] == '/' ? "" : "/") + back);
    BitmapCache* cache = BitmapCache::shared();
    _cancel.create(window(), kCancel, cache, root, layout, "Cancel");
    _close.create(window(), kClose, cache, root, layout, "Close");
    _ok.create(window(), kOk, cache, root, layout, "OK");
    _callsignEdit.create(window(), kCallsign, cache, root, layout, "Callsign");
    _nameEdit.create(window(), kName, cache, root, layout, "Name");
    // The window takes the background's size and is centred over its parent, or over the screen
    // without one. A 400 by 300 picture over a 1024 by 768 parent at 0, 0 lands at 312, 234.
    const int w = _background.width(), h = _background.height();
    ui::Rect over{0, 0, ui::screenSize().x, ui::screenSize().y};
    if (p.parent) over = ui::getWindowRect(p.parent);
    ui::setPos(window(), nullptr, over.left + (over.width() - w) / 2, over.top + (over.height() - h) / 2, w, h,
               ui::SWP_NOZORDER);
    // Tab goes to the dialog whichever of its fields has the focus.
    _keyHook = ui::addGetMessageHook([this](ui::Message& m) {
        if (m.msg != ui::WM_KEYDOWN || m.wParam != kVkTab || !window()) return;
        // Walking up the parents finds keys meant for a control inside a field too. Changing the
        // message's window sends the key to onMessage below, while Tabs for other windows pass
        // unchanged.
        for (ui::Handle h = m.window; h; h = ui::getParent(h))
            if (h == window()) {
                m.window = window();
                return;
            }
    });
    if (_nameEdit.window()) {
        // Position and size are held by the flags; only the stacking order changes, as
        // SWP_NOZORDER is left out.
        ui::setPos(_nameEdit.window(), nullptr, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE);
        ui::setFocus(_nameEdit.edit() ? _nameEdit.edit() : _nameEdit.window());
    }
    return true;
}

int NewPilotDlg::doModal() {
    if (!create()) return ui::IDCANCEL;
    // If end() was already called during creation, the loop is skipped, as nothing would be left
    // to end it.
    if (!_ended) ui::runModal(window(), [] { shellServices().pollInput(); });
    return _result ? _result : ui::IDCANCEL;
}

void NewPilotDlg::end(int result) {
    // The result is stored before the modal test, so end() also works when no loop is running.
    _result = result;
    _ended = true;
    if (window() && ui::inModal(window())) ui::endModal(window(), result);
}

bool NewPilotDlg::onOk() {
    // The cut at 50 cannot make a long text pass, since check() refuses 16 or more.
    _callsign = _callsignEdit.text().substr(0, 50);
    _name = _nameEdit.text().substr(0, 50);
    bool focusCallsign = false;
    const int message = check(_name, _callsign, _existing, focusCallsign);
    if (message) {
        shellServices().showBox(message, ui::MB_OK, 1, true);
        SkinEdit& f = focusCallsign ? _callsignEdit : _nameEdit;
        if (f.window()) ui::setFocus(f.edit() ? f.edit() : f.window());
        return false;
    }
    end(ui::IDOK);
    return true;
}

intptr_t NewPilotDlg::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    switch (message) {
    // Reports the background as erased, because WM_PAINT draws the picture over it.
    case int(ui::WM_ERASEBKGND): return 1;
    case int(ui::WM_PAINT):
        if (auto dc = g2::getWindowDC(window()); dc && _background) {
            drawSlice(*dc, _background, 0, 0, _background.width(), _background.height());
            ui::gdiChanged();
        }
        return 0;
    case int(ui::WM_KEYDOWN):
        if (wParam == kVkTab) {
            // The flag flips before use, so the first Tab goes to Callsign, the focus having
            // started on Name.
            SkinEdit& f = (_tabToCallsign = !_tabToCallsign) ? _callsignEdit : _nameEdit;
            if (f.window()) ui::setFocus(f.edit() ? f.edit() : f.window());
            return 0;
        }
        return defaultProc(message, wParam, lParam);
    case int(skin::kButtonNotify): {
        const int id = lParam ? ui::getId(ui::Handle(lParam)) : 0;
        if (int(uintptr_t(wParam) & 0xFFFF) != skin::kClicked) return 1;
        if (id == kCancel || id == kClose) end(ui::IDCANCEL);
        else if (id == kOk) onOk();
        else return 1;
        return 0;
    }
    default: return defaultProc(message, wParam, lParam);
    }
}
