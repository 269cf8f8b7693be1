/*
 * Turns keystrokes in an invisible edit control into a chat line. After begin picks the audience
 * and empties the control, takeFocus makes the control's WM_SETFOCUS mark the line active and
 * lower the game's input gate. Each character goes through the edit control first and is then
 * copied, behind the prefix, to theMessageLines. Enter runs send and then end, while Escape runs
 * end alone; end hands the focus to the parent, and the resulting WM_KILLFOCUS raises the gate
 * again.
 */
#include "app/ChatEditLine.h"

#include <cctype>

#include "app/CDirectInput.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "platform/video/ui.h"

namespace ui = plat::ui;

ChatEditLine* theChatEditLine = nullptr;

namespace {
constexpr const char* kPrefixes[4] = {"", "Friendly: ", "Enemies: ", "Locked: "};
constexpr uintptr_t kF1 = 0x70, kF12 = 0x7B;
constexpr uintptr_t kEnter = 0x0D, kEscape = 0x1B;
ui::Handle handleOf(void* w) { return static_cast<ui::Handle>(w); }
}  // namespace

ChatEditLine::~ChatEditLine() { destroyWindow(); }

bool ChatEditLine::createWindow(void* parent) {
    destroyWindow();
    ui::CreateParams p;
    p.style = ui::WS_CHILD;
    p.rect = ui::Rect{0, 0, 1, 1};
    p.parent = handleOf(parent);
    _parent = parent;
    // The handler captures this, so the control must not outlive the object; the destructor
    // destroys it for that reason.
    _window = ui::createEdit(p, kTextLimit, [this](ui::Handle, uint32_t msg, uintptr_t w, intptr_t l, intptr_t& r) {
        return onMessage(msg, w, l, r);
    });
    return _window != nullptr;
}

void ChatEditLine::destroyWindow() {
    if (_window && ui::isWindow(handleOf(_window))) ui::destroyWindow(handleOf(_window));
    _window = nullptr;
    _active = false;
}

void ChatEditLine::begin(int audience) {
    if (audience >= 0 && audience <= 3) {
        _audience = audience;
        _prefix = kPrefixes[audience];
    }
    if (_window) {
        ui::setEditText(handleOf(_window), std::string());
        ui::setEditLimit(handleOf(_window), kTextLimit);
    }
    if (theMessageLines) theMessageLines->setComposed(_prefix);
}

void ChatEditLine::end() {
    // Cleared before the focus moves, so that keepFocus and setFocusIfActive no longer pull it
    // back.
    _active = false;
    if (theMessageLines) {
        theMessageLines->setTyping(false);
        theMessageLines->setComposed(std::string());
    }
    if (_parent && ui::isWindow(handleOf(_parent))) ui::setFocus(handleOf(_parent));
    if (_window) ui::setEditText(handleOf(_window), std::string());
}

void ChatEditLine::takeFocus() {
    if (_window) ui::setFocus(handleOf(_window));
}

void ChatEditLine::keepFocus() {
    if (!_active || !_window || ui::getFocus() == handleOf(_window)) return;
    // Only when the parent is the active window, so a dialog in front keeps its focus.
    if (_parent && ui::getActiveWindow() == handleOf(_parent)) ui::setFocus(handleOf(_window));
}

void ChatEditLine::setFocusIfActive(bool activating) {
    if (_active && activating && _window) ui::setFocus(handleOf(_window));
}

void ChatEditLine::send() {
    std::string line = theMessageLines ? theMessageLines->composed() : _prefix;
    // Cut off before the capital is set below: the other players get the text as typed, without
    // the prefix.
    const std::string typed = line.size() > _prefix.size() ? line.substr(_prefix.size()) : std::string();
    if (theMessageLines && theMessageLines->enabled()) {
        if (!line.empty()) line[0] = char(std::toupper(static_cast<unsigned char>(line[0])));
        if (int(line.size()) < kWrapWidth) {
            theMessageLines->addLine(line);
        } else {
            // Split after the last blank within the first 40 characters, else after the 40th.
            size_t cut = size_t(kWrapWidth);
            // The blank stays on the first line: one at index 35 gives a cut of 36. The prefix's
            // blank counts too, so "Friendly: " before a 50-letter word is cut at 10 and stands
            // alone.
            for (size_t i = size_t(kWrapWidth); i-- > 0;)
                if (line[i] == ' ') {
                    cut = i + 1;
                    break;
                }
            theMessageLines->addLine(line.substr(0, cut));
            if (cut < line.size()) theMessageLines->addWrappedText(line.c_str() + cut, kWrapWidth);
        }
    }
    if (theMultiplayerGameManager) theMultiplayerGameManager->sendChatText(typed, _audience, 0);
}

bool ChatEditLine::onMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam, intptr_t& result) {
    result = 0;
    switch (msg) {
    case ui::WM_SETFOCUS:
        _active = true;
        if (theMessageLines) theMessageLines->setTyping(true);
        // Keystrokes now type the chat, not game commands.
        if (theDirectInput) theDirectInput->adjustInputGate(-1);
        return false;
    case ui::WM_KILLFOCUS:
        // _active stays set here, so a focus lost by switching applications can be restored by
        // setFocusIfActive.
        if (theDirectInput) theDirectInput->adjustInputGate(+1);
        return false;
    case ui::WM_KEYDOWN:
    case ui::WM_SYSKEYDOWN:
        if (wParam >= kF1 && wParam <= kF12) {
            end();
            if (theMultiplayerGameManager) theMultiplayerGameManager->sendPredefinedChat(int(wParam - kF1), _audience, 1);
        }
        return true;
    case ui::WM_CHAR:
        if (wParam == '`') return true;
        // The control must take the character before its text is read below, or the composed line
        // would lag one key behind.
        ui::editDefault(handleOf(_window), msg, wParam, lParam);
        if (wParam == kEnter) {
            send();
            end();
        } else if (wParam == kEscape) {
            end();
        } else if (theMessageLines) {
            theMessageLines->setComposed(_prefix + ui::getEditText(handleOf(_window)));
        }
        return true;
    default:
        return false;
    }
}
