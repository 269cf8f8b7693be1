/*
 * Runs a small modal dialog that edits one string. run builds the window and its controls, enters
 * the modal loop and leaves it through end, which the button messages or a caller trigger.
 * closeWindow then collects the field's text before the controls go, and run copies it to the
 * caller if OK was chosen.
 */
#include "shell/InputDlg.h"

#include "shell/LobbyServices.h"
#include "shell/ShellServices.h"
#include "ui/SkinControl.h"
#include "ui/SkinNotify.h"
#include "ui/SkinValues.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

namespace {
// Set by run around its loop; a nested dialog puts the outer one back afterwards.
InputDlg* g_running = nullptr;
}  // namespace

InputDlg::InputDlg(std::string iniFile, std::string section) : _iniFile(std::move(iniFile)), _section(std::move(section)) {}

InputDlg::~InputDlg() {
    shellServices().flushInput();
    closeWindow();
}

InputDlg* InputDlg::running() { return g_running; }

bool InputDlg::initDialog() {
    if (!readIniRect(_rectStaticText, _iniFile, _section, "RectStaticText")) return false;
    ShellServices& s = shellServices();
    const std::string root = s.dataRoot();
    BitmapCache* cache = BitmapCache::shared();
    const std::string back = skin::readValue(_iniFile, _section, "bmpBack", 260);
    // The skin value may or may not start with a separator; one is added where it is missing.
    if (!back.empty()) _background.load(cache, root + (back[0] == '\\' || back[0] == '/' ? "" : "/") + back);
    const int w = _background.width(), h = _background.height();
    const ui::Handle parent = s.mainWindow();
    // The dialog takes the background's size and is centred over the main window, or over the
    // screen without one: a width of 300 over a window from 0 to 800 starts at 250.
    ui::Rect over{0, 0, ui::screenSize().x, ui::screenSize().y};
    if (parent) over = ui::getWindowRect(parent);
    ui::setPos(window(), nullptr, over.left + (over.width() - w) / 2, over.top + (over.height() - h) / 2, w, h,
               ui::SWP_NOZORDER);
    const auto look = [&](const char* key) { return skin::readValue(_iniFile, _section, key, 260); };
    _ok.create(window(), kOkId, cache, root, _iniFile, look("OKButton"));
    _cancel.create(window(), kCancelId, cache, root, _iniFile, look("CancelButton"));
    _edit.create(window(), kEditId, cache, root, _iniFile, look("Edit"));
    if (_edit.window()) {
        ui::setWindowText(_edit.window(), _value);
        _edit.limitText(kTextLimit);
        // Neither moves nor resizes; without SWP_NOZORDER the call raises the field above its
        // siblings.
        ui::setPos(_edit.window(), nullptr, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE);
        ui::setFocus(_edit.edit() ? _edit.edit() : _edit.window());
        // Selects the whole text, so that typing replaces the old value.
        _edit.setSel(0, -1);
    }
    return true;
}

bool InputDlg::run(const std::string& prompt, std::string& value) {
    _prompt = prompt;
    _value = value;
    // Cleared before the window is built, so that an end() arriving meanwhile is kept.
    _ended = _accepted = false;
    if (!window()) {
        ui::CreateParams p;
        p.title = _section;
        p.style = ui::WS_POPUP | ui::WS_VISIBLE | ui::WS_CLIPCHILDREN;
        p.parent = shellServices().mainWindow();
        if (!createWindow(p)) return false;
        initDialog();
        ui::invalidate(window());
    }
    InputDlg* outer = g_running;
    g_running = this;
    // The program's idle work stays out of a dialog's loop, but the session must not time out.
    if (!_ended) ui::runModal(window(), [] { lobbyServices().keepSessionAlive(); });
    g_running = outer;
    // Must come before the copy below, because it moves the field's text into _value.
    closeWindow();
    if (_accepted) value = _value;
    return _accepted;
}

// run takes its answer from _accepted, not from the modal result code.
void InputDlg::end(bool ok) {
    _accepted = ok;
    _ended = true;
    if (window() && ui::inModal(window())) ui::endModal(window(), ok ? ui::IDOK : ui::IDCANCEL);
}

void InputDlg::closeWindow() {
    // The destructor calls this again after run; the second call finds no window and does nothing.
    if (!window()) return;
    // The field's text becomes the dialog's value; run hands it on only after OK.
    if (_edit.window()) _value = _edit.text();
    _ok.destroy();
    _cancel.destroy();
    _edit.destroy();
    destroyWindow();
}

void InputDlg::paint() {
    auto dc = g2::getWindowDC(window());
    if (!dc) return;
    if (_background) drawSlice(*dc, _background, 0, 0, _background.width(), _background.height());
    if (!_prompt.empty()) {
        dc->setBkMode(g2::TRANSPARENT);
        dc->setTextColour(g2::rgb(255, 255, 255));
        if (!dc->font()) dc->selectFont(g2::Font::create(-12, 400, false, "Arial"));
        ui::Rect r = _rectStaticText;
        dc->drawText(_prompt, r, g2::DT_WORDBREAK);
    }
    ui::gdiChanged();
}

intptr_t InputDlg::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    switch (message) {
    case int(ui::WM_ERASEBKGND): return 1;
    case int(ui::WM_PAINT): paint(); return 0;
    case int(skin::kButtonNotify): {
        // A notification without a control handle gets id 0, which matches neither button. The low
        // word of wParam holds the event; anything but a click on OK or Cancel returns 1.
        const int id = lParam ? ui::getId(ui::Handle(lParam)) : 0;
        if (int(uintptr_t(wParam) & 0xFFFF) != skin::kClicked) return 1;
        if (id == kOkId) end(true);
        else if (id == kCancelId) end(false);
        else return 1;
        return 0;
    }
    default: return defaultProc(message, wParam, lParam);
    }
}
