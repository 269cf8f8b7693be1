/*
 * Runs the shell's drop-down menu and turns its clicks into banner commands or messages to the
 * shell window. Button notifications reach onControl, which settles any multiplayer session, hides
 * the menu and calls navigateStart. That picks a fixed command, a shell action or the last command
 * remembered in the shared navigation state. Highlighting an entry only changes which sub-entries
 * are visible.
 */
#include "shell/NavigationWnd.h"

#include "shell/NavigationState.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "ui/SkinFeedback.h"

namespace ui = plat::ui;

NavigationWnd::NavigationWnd() = default;

NavigationWnd::~NavigationWnd() {
    // Written only after a read, so an object that was never created does not replace the file
    // with defaults.
    if (_stateRead) navigationState().write();
    destroyAll();
}

bool NavigationWnd::create(ShellWnd& owner, int message) {
    // Read once, when the program's services are there to say where its folder is.
    if (!_stateRead) {
        NavigationState& s = navigationState();
        // A file name set beforehand is kept.
        if (s.fileName.empty()) s.fileName = shellServices().programDir() + "/default.mda";
        s.read();
        _stateRead = true;
    }
    const std::string ini = shellServices().dataRoot() + "/DAT/navigate.ini";
    if (!PopupPanelWnd::create(owner.window(), ini, "NavigationWnd")) return false;
    _shell = &owner;
    const std::string root = shellServices().dataRoot();
    BitmapCache* cache = BitmapCache::shared();
    for (int i = 0; i < kStartButtons; ++i)
        _startButtons[size_t(i)].create(window(), i, cache, root, ini, "startButton" + std::to_string(i + 1));
    // The main button is a child of the owner, not of this popup, so its notifications have to be
    // directed here for onControl to see them. It starts hidden.
    if (_mainButton.create(owner.window(), kMainButtonId, cache, root, ini, "MainButton")) {
        _mainButton.setNotifyWnd(window());
        ui::show(_mainButton.window(), ui::SW_HIDE);
    }
    _banner.create(owner.window(), ini, message);
    _message = message;
    _banner.hide();
    return true;
}

bool NavigationWnd::destroyAll() {
    if (!window()) return false;
    for (SkinButton& b : _startButtons) b.destroy();
    _mainButton.destroy();
    _banner.destroy();
    return PopupPanelWnd::destroy();
}

bool NavigationWnd::show() {
    if (!PopupPanelWnd::show()) return false;
    if (SkinFeedback* f = SkinControl::feedback()) f->playSound(1);
    for (SkinButton& b : _startButtons)
        if (b.window()) b.setCheck(0, true);
    // No entry has this number, so the menu opens with all sub-entries hidden.
    showSubEntries(-1);
    return true;
}

bool NavigationWnd::hide(bool focusToParent) {
    if (!PopupPanelWnd::hide(focusToParent)) return false;
    if (SkinFeedback* f = SkinControl::feedback()) f->playSound(1);
    return true;
}

void NavigationWnd::enableMainButton(bool enable) {
    if (!_mainButton.window()) return;
    _mainButton.enable(!enable);
    if (!enable) _mainButton.setCheck(0, false);
}

// Entry 0 opens button 6, entry 1 buttons 7 to 11 and entry 2 buttons 12 to 15. Any other value
// hides all ten.
void NavigationWnd::showSubEntries(int top) {
    for (int i = 6; i <= 15; ++i) {
        SkinButton& b = _startButtons[size_t(i)];
        if (!b.window()) continue;
        const bool shown = (top == 0 && i == 6) || (top == 1 && i >= 7 && i <= 11) || (top == 2 && i >= 12 && i <= 15);
        ui::show(b.window(), shown ? ui::SW_SHOW : ui::SW_HIDE);
    }
}

void NavigationWnd::shellAction(int action) {
    // Before create has stored the owner this does nothing. A message number of 0 falls back to
    // 2025.
    if (_shell && _shell->window()) ui::send(_shell->window(), uint32_t(_message ? _message : 2025), 2, action);
}

// Entries that use lastCommand return to the command last used in a group: button 10 runs slot 1,
// which is 1 by default. Buttons 0 to 2 only open groups and have no case here.
void NavigationWnd::navigateStart(int b) {
    const auto& l = navigationState().lastCommand;
    switch (b) {
    case 3: shellAction(3); break;
    case 4: navigate(0); break;
    case 5: shellAction(5); break;
    case 6: shellAction(6); break;
    case 7: navigate(19); break;
    case 8: navigate(l[9]); break;
    case 9: navigate(l[8]); break;
    case 10: navigate(l[1]); break;
    case 11: navigate(5); break;
    case 12: navigate(18); break;
    case 13: navigate(35); break;
    case 14: navigate(l[10]); break;
    case 15: navigate(28); break;
    case 16: case 17: case 18: navigate(36 + (b - 16)); break;
    default: break;
    }
}

void NavigationWnd::onControl(int id, int code, ui::Handle control) {
    // The handle is compared as well as the id, because the main button and start button 4 share
    // id 4.
    const bool fromStart = id >= 0 && id < kStartButtons && control == _startButtons[size_t(id)].window();
    const bool fromMain = control == _mainButton.window() && _mainButton.window();
    if (code == skin::kClicked && (fromStart || fromMain)) {
        ShellServices& s = shellServices();
        int button = fromMain ? 4 : id;
        if (s.isMultiplayer()) {
            const bool host = s.isMultiplayerHost();
            // A host choosing button 3 keeps the session and is not asked. Everyone else must
            // agree to leave it first; any answer but yes leaves the menu as it was.
            if (!host || button != 3) {
                if (s.showBox(11, ui::MB_YESNO, 1, true) != ui::IDYES) return;
                s.quitMultiplayerGame();
                if (!host && button == 3) {
                    hide(true);
                    // A client that has just left the session gets the action of button 11,
                    // command 5, in place of button 3.
                    button = 11;
                }
            }
        }
        if (button >= 3 && button <= 15) {
            hide(true);
            navigateStart(button);
        }
        return;
    }
    if (code == skin::kHighlighted && fromStart) {
        // Only sub-entries lose their check, so the top entry whose group is open can stay marked.
        for (int i = 6; i <= 15; ++i)
            if (i != id && _startButtons[size_t(i)].window()) _startButtons[size_t(i)].setCheck(0, false);
        if (!_startButtons[size_t(id)].isChecked()) _startButtons[size_t(id)].setCheck(1, true);
        // A top entry opens its group; a sub-entry keeps its group shown.
        if (id <= 5) showSubEntries(id);
    }
}
