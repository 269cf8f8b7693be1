/*
 * Shows the program's question and notice boxes in two forms: a bitmap window with its own
 * buttons, and a box drawn into a device context by a draw call. The shared base takes input away
 * from the rest of the program while a box exists, maps a style to its answers and handles Enter
 * and Escape. A derived create lays the box out and opens the window through makeWindow, whose
 * messages come back to onMessage. Clicks and keys both end in answer, which leaves the modal loop
 * or tells the queue to close the box.
 */
#include "app/CVexaMsgBoxDlg.h"

#include <algorithm>
#include <cctype>

#include "SimUnit/GameEvent.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SoundUnit/SoundUnit.h"
#include "app/CDirectInput.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "app/MessageBoxQueue.h"
#include "app/SimSession.h"
#include "app/SoundParams.h"
#include "app/SurfaceHelpers.h"

namespace ui = plat::ui;
namespace g2 = plat::gfx2d;

namespace {
constexpr uintptr_t kEnter = 0x0D, kEscape = 0x1B;

// Without a handler the simulation counts as not running, so a box then pauses nothing.
bool boxSimulationRunning() { return theSimGameEventHandler && theSimGameEventHandler->runState() == SimGameEventHandler::Running; }

// The cast to unsigned char is needed because toupper is undefined for negative values, which
// accented characters give where char is signed.
std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

// What is taken here, the active window, the input gate and the running simulation, is given back
// by the destructor, so each box must be destroyed for input to return.
CVexaMsgBoxDlg::CVexaMsgBoxDlg(MessageBoxQueue& queue, bool modal, int number, std::unique_ptr<MessageBoxReply> reply,
                               int mask, int style)
    : _queue(queue), _modal(modal), _number(number), _reply(std::move(reply)), _mask(mask), _style(style) {
    enableActiveWindow(false);
    if (theDirectInput) {
        theDirectInput->adjustInputGate(-1);
        theDirectInput->flushInput(1);
        theDirectInput->update();
    }
    // Only a modal box over a running simulation pauses it. The flag records that this box did so,
    // and a simulation already stopped is therefore not resumed when the box goes.
    if (_modal && boxSimulationRunning() && theSimSession) {
        _pausedSimulation = true;
        theSimSession->postGameEventCallback(GameEvent::PauseSimulation, 0, 0);
    }
}

CVexaMsgBoxDlg::~CVexaMsgBoxDlg() {
    // The derived part is already gone here, so a message arriving during this call reaches the
    // base onMessage only. The window has to go before the object does, because its procedure
    // holds this pointer.
    if (_window) ui::destroyWindow(_window);
    enableActiveWindow(true);
    // The dialog it stood over reads the keys again where it read them before (the reply,
    // which names the dialog, is taken before the box goes).
    if (_focusBefore && ui::isWindow(_focusBefore)) ui::setFocus(_focusBefore);
    if (theDirectInput) {
        theDirectInput->flushInput(0);
        theDirectInput->adjustInputGate(1);
    }
    if (_pausedSimulation && theSimSession) theSimSession->postGameEventCallback(GameEvent::ResumeSimulation, 0, 0);
}

bool CVexaMsgBoxDlg::isRenderBox() const {
    const std::string n = upper(className());
    return n == "CVEXARENDERMSGBOXDLG";
}

const std::string& CVexaMsgBoxDlg::text() const { return _detail.empty() ? messageText(_number) : _textWithDetail; }

void CVexaMsgBoxDlg::setDetail(const std::string& detail) {
    _detail = detail;
    // A box of no table entry (number -1) shows the detail alone.
    const std::string& entry = messageText(_number);
    // With entry "Cannot load" and detail "a.dat" the text becomes the entry, a blank line, then
    // the detail. The joined string is kept in a member because text() returns a reference.
    _textWithDetail = entry.empty() ? detail : entry + "\n\n" + detail;
}

// The order of each list is the order of the buttons from left to right. An unknown style gives an
// empty list, hence a box without buttons.
std::vector<int> CVexaMsgBoxDlg::answers(int style) {
    switch (style) {
    case kBoxOk: return {kAnswerOk};
    case kBoxOkCancel: return {kAnswerOk, kAnswerCancel};
    case kBoxYesNoCancel: return {kAnswerYes, kAnswerNo, kAnswerCancel};
    case kBoxYesNo: return {kAnswerYes, kAnswerNo};
    case kBoxDebriefFly: return {kAnswerDebrief, kAnswerFly};
    case kBoxDebriefFlyExit: return {kAnswerDebrief, kAnswerFly, kAnswerExit};
    case kBoxFlyExit: return {kAnswerFly, kAnswerExit};
    default: return {};
    }
}

// Zero means that Enter does nothing: the styles offering both Fly and Exit want a deliberate
// choice. Unlisted styles answer OK.
int CVexaMsgBoxDlg::enterAnswer() const {
    switch (_style) {
    case kBoxYesNoCancel:
    case kBoxYesNo: return kAnswerYes;
    case kBoxDebriefFly: return kAnswerDebrief;
    case kBoxDebriefFlyExit:
    case kBoxFlyExit: return 0;
    default: return kAnswerOk;
    }
}

// The result need not be one of the box's buttons: a box with OK alone gives Cancel, and so does a
// Yes/No box of the render kind. Whoever reads the reply must expect that.
int CVexaMsgBoxDlg::escapeAnswer() const {
    switch (_style) {
    case kBoxYesNoCancel:
    case kBoxYesNo: return isRenderBox() ? kAnswerCancel : kAnswerNo;
    case kBoxDebriefFly:
    case kBoxDebriefFlyExit:
    case kBoxFlyExit: return kAnswerFly;
    default: return kAnswerCancel;
    }
}

void CVexaMsgBoxDlg::answer(int result) {
    if (theSoundUnit && theMainWindow) theSoundUnit->play(theMainWindow->buttonInSound(), &buttonPlayParams(), nullptr);
    // A modal box that is inside its loop hands the result to that loop. In the other cases,
    // including a modal box whose loop is not running, the queue closes it.
    if (_modal && _window && ui::inModal(_window)) ui::endModal(_window, result);
    else _queue.close(result);
}

void CVexaMsgBoxDlg::onKey(uintptr_t vk) {
    if (vk == kEnter) {
        if (const int a = enterAnswer()) answer(a);
    } else if (vk == kEscape) {
        answer(escapeAnswer());
    }
}

ui::Handle CVexaMsgBoxDlg::parentWindow() const {
    if (_reply && _reply->owner) return static_cast<ui::Handle>(_reply->owner);
    return theMainWindow ? static_cast<ui::Handle>(theMainWindow->handle()) : nullptr;
}

// Climbs from the reply's owner to its topmost parent and accepts that window only if it has an
// owner itself, which marks a popup dialog. Null means that the box belongs inside the parent
// window instead.
ui::Handle CVexaMsgBoxDlg::dialogOver() const {
    if (!_reply || !_reply->owner) return nullptr;
    ui::Handle w = static_cast<ui::Handle>(_reply->owner);
    while (ui::getParent(w)) w = ui::getParent(w);
    return ui::isWindow(w) && ui::getOwner(w) ? w : nullptr;
}

bool CVexaMsgBoxDlg::makeWindow(uint32_t style, const ui::Rect& rect, ui::Handle parent) {
    ui::CreateParams p;
    p.title = className();
    p.style = style;
    p.rect = rect;
    p.parent = parent ? parent : parentWindow();
    // The procedure captures this, so the box must stay at the same address and outlive its
    // window.
    p.proc = [this](ui::Handle, uint32_t msg, uintptr_t wp, intptr_t lp) { return onMessage(msg, wp, lp); };
    _window = ui::createWindow(p);
    if (_window) {
        const ui::Handle before = ui::setFocus(_window);
        // The earlier focus is remembered only for a box placed over a dialog, the one case where
        // a parent is passed in. Otherwise the destructor has no focus to restore.
        if (parent) _focusBefore = before;
    }
    return _window != nullptr;
}

intptr_t CVexaMsgBoxDlg::onMessage(uint32_t msg, uintptr_t wParam, intptr_t) {
    if (msg == ui::WM_KEYDOWN) onKey(wParam);
    // Clearing the handle keeps the destructor from destroying the window a second time, and makes
    // later drawing and capture calls skip it.
    if (msg == ui::WM_DESTROY) _window = nullptr;
    return 0;
}

// --- The bitmap box over the shell ------------------------------------------------------------

CVexaMenuMsgBoxDlg::~CVexaMenuMsgBoxDlg() { _buttons.clear(); }

// The message is painted into the loaded background once, so a detail has to be set before this
// call to be seen. The box takes the bitmap's size, and without a bitmap neither text nor picture
// is drawn.
bool CVexaMenuMsgBoxDlg::create() {
    const std::string misc = appPaths().dataPath + "\\BMP\\Misc\\";
    _background = g2::loadBitmapFile(misc + "Mbgback.bmp");
    if (_background) _background = g2::toBitmap24(*_background);
    const int w = _background ? _background->width() : 0, h = _background ? _background->height() : 0;
    if (ui::Handle dialog = dialogOver()) {
        // A child of the main window would lie under the dialog's picture, out of the mouse's
        // reach: the box is a popup of the dialog, centred over it.
        const ui::Rect dr = ui::getWindowRect(dialog);
        const int x = dr.left + (dr.width() - w) / 2, y = dr.top + (dr.height() - h) / 2;
        if (!makeWindow(ui::WS_POPUP | ui::WS_VISIBLE, ui::Rect{x, y, x + w, y + h}, dialog)) return false;
    } else {
        ui::Handle parent = parentWindow();
        const ui::Rect pc = parent ? ui::getClientRect(parent) : ui::Rect{0, 0, 800, 600};
        const int x = (pc.width() - w) / 2, y = (pc.height() - h) / 2;
        if (!makeWindow(ui::WS_CHILD | ui::WS_VISIBLE, ui::Rect{x, y, x + w, y + h})) return false;
    }
    if (_background && !text().empty()) {
        auto dc = g2::DC::forBitmap(_background);
        dc->selectFont(createScaledFont(11, 700, false, "Arial"));
        dc->setTextColour(g2::rgb(255, 255, 255));
        dc->setBkMode(g2::TRANSPARENT);
        // The lowest 50 pixels are left free of text for the button row.
        ui::Rect r{10, 30, w - 10, h - 50};
        dc->drawText(text(), r, g2::DT_WORDBREAK | g2::DT_CENTER);
    }
    static const char* kNames[] = {"MBGOk", "MBGCan", "MBGYes", "MBGNo", "MBGDeb", "MBGFly", "MBGExit"};
    auto nameOf = [](int a) {
        switch (a) {
        case kAnswerOk: return kNames[0];
        case kAnswerCancel: return kNames[1];
        case kAnswerYes: return kNames[2];
        case kAnswerNo: return kNames[3];
        case kAnswerDebrief: return kNames[4];
        case kAnswerFly: return kNames[5];
        default: return kNames[6];
        }
    };
    _buttonAnswers = answers(_style);
    const std::string base = appPaths().dataPath + "\\Bmp\\Misc\\";
    for (size_t i = 0; i < _buttonAnswers.size(); ++i) {
        auto b = std::make_unique<BitmapButton>();
        b->setBitmaps(base + nameOf(_buttonAnswers[i]));
        int bw = 0, bh = 0;
        b->getSize(bw, bh);
        // A button whose bitmap gives no width is laid out as 50 by 50.
        if (bw == 0) bw = bh = 50;
        const int n = int(_buttonAnswers.size());
        int bx = w / 2 - bw / 2;
        // The gaps are half a button wide. With w 400 and bw 60, two buttons start at 125 and 215,
        // and three start at 80, 170 and 260, which leaves 30 pixels between neighbours in both
        // cases.
        if (n == 2) bx = i == 0 ? w / 2 - bw / 4 - bw : w / 2 + bw / 4;
        if (n == 3) bx = i == 0 ? w / 2 - 2 * bw : (i == 1 ? w / 2 - bw / 2 : w / 2 + bw);
        // The factor leaves two thirds of a button's height below it: a button 30 high starts 50
        // above the lower edge and ends 20 above it.
        b->create(_window, bx, h - int(bh * 1.6666667), base + nameOf(_buttonAnswers[i]));
        _buttons.push_back(std::move(b));
    }
    // A new window paints at once, its buttons with it.
    ui::updateNow(_window, true);
    return true;
}

// Buttons and answers share their index. Null is returned for an answer this style does not offer,
// or before create has built the buttons.
ui::Handle CVexaMenuMsgBoxDlg::buttonWindow(int answer) const {
    for (size_t i = 0; i < _buttons.size(); ++i)
        if (_buttonAnswers[i] == answer) return static_cast<ui::Handle>(_buttons[i]->hwnd());
    return nullptr;
}

intptr_t CVexaMenuMsgBoxDlg::onMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    if (msg == ui::WM_PAINT && _background && _window) {
        if (auto dc = g2::getWindowDC(_window)) dc->drawBitmap(0, 0, _background->width(), _background->height(), *_background, 0, 0);
        return 0;
    }
    // The high word of wParam carries the notification code and lParam the button's window, which
    // is matched against the list to find the answer.
    if (msg == ui::WM_COMMAND && ((wParam >> 16) & 0xFFFF) == BitmapButton::kClicked) {
        for (size_t i = 0; i < _buttons.size(); ++i)
            if (_buttons[i]->hwnd() == reinterpret_cast<void*>(lParam)) {
                answer(_buttonAnswers[i]);
                return 0;
            }
    }
    return CVexaMsgBoxDlg::onMessage(msg, wParam, lParam);
}

// --- The box drawn into the 3D frame -----------------------------------------------------------

bool CVexaRenderMsgBoxDlg::create() {
    // An OK/Cancel box gets no buttons in this form. It is answered from the keyboard, Enter
    // giving OK and Escape giving Cancel.
    _answers = _style == kBoxOkCancel ? std::vector<int>{} : answers(_style);
    for (int a : _answers) {
        // The first seven entries of the message table are the button captions, so their order
        // there must match these numbers.
        const int label = a == kAnswerYes ? 0 : a == kAnswerNo ? 1 : a == kAnswerOk ? 2 : a == kAnswerCancel ? 3
                        : a == kAnswerDebrief ? 4 : a == kAnswerFly ? 5 : 6;
        _labels.push_back(upper(messageText(label)));
    }
    _font = createScaledFont(11, 400, false, "Arial");
    // This one-pixel context exists only to measure text. Font and upper case must be the same as
    // in draw, or the sizes computed here will not fit what is drawn.
    auto probe = g2::createMemoryDC(1, 1);
    probe->selectFont(_font);
    const g2::Size t = probe->textExtent(upper(text()));
    int L = 0, Lh = 0;
    for (const auto& l : _labels) {
        const g2::Size s = probe->textExtent(l);
        L = std::max(L, s.cx), Lh = std::max(Lh, s.cy);
    }
    // All buttons are as wide as the widest caption L needs, and the box grows for a long message.
    // For Yes/No with L 30 and a message 200 wide, c is 78 and the width is max(208, 216) + 20 =
    // 236.
    const int n = int(_labels.size());
    int c = 0;
    if (n == 1) {
        c = L + 48;
        _width = std::max(L + 64, t.cx + 16) + 20;
    } else if (n == 3) {
        c = L + 24;
        _width = std::max(3 * L + 160, t.cx + 16) + 20;
    } else if (n == 2) {
        c = _style == kBoxYesNo ? L + 48 : L + 24;
        _width = std::max(2 * (c + 26), t.cx + 16) + 20;
    } else {
        _width = t.cx + 16 + 20;
    }
    // With message and captions both 14 high, the height is 87: the text field spans 10 to 40 and
    // the buttons 47 to 77, leaving a margin of 10 below.
    _height = n > 0 ? t.cy + Lh + 59 : t.cy + 59;
    const int W = _width;
    _textRect = ui::Rect{10, 10, W - 10, t.cy + 26};
    const int top = t.cy + 33, bottom = t.cy + 49 + Lh;
    // Each rectangle is c + 16 wide. In the 236 wide box the left one spans 10 to 104 and the
    // right one 132 to 226.
    const ui::Rect left{10, top, c + 26, bottom}, right{W - 10 - c - 16, top, W - 10, bottom},
        centre{W / 2 - c / 2 - 8, top, W / 2 + c / 2 + 8, bottom};
    if (n == 1) _buttonRects = {centre};
    if (n == 2) _buttonRects = {left, right};
    if (n == 3) _buttonRects = {left, centre, right};
    ui::Handle parent = parentWindow();
    const ui::Rect pc = parent ? ui::getClientRect(parent) : ui::Rect{0, 0, 800, 600};
    const int x = (pc.width() - _width) / 2, y = (pc.height() - _height) / 2;
    return makeWindow(ui::WS_CHILD | ui::WS_VISIBLE, ui::Rect{x, y, x + _width, y + _height});
}

// Right and lower edges are excluded. Zero means no button, so a press on the text or the border
// is not taken as an answer.
int CVexaRenderMsgBoxDlg::hit(int x, int y) const {
    for (size_t i = 0; i < _buttonRects.size(); ++i) {
        const ui::Rect& r = _buttonRects[i];
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return _answers[i];
    }
    return 0;
}

intptr_t CVexaRenderMsgBoxDlg::onMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    // The coordinates are signed: while the mouse is captured it can be left of or above the box,
    // and without the 16-bit cast those positions would read as large positive numbers.
    const int x = int16_t(lParam & 0xFFFF), y = int16_t((lParam >> 16) & 0xFFFF);
    if (msg == ui::WM_MOUSEMOVE) _mouse = ui::Point{x, y};
    // A click is a press and a release on the same button: acting on the press would close the
    // box, and start the screen it leads to, while the button is still held.
    if (msg == ui::WM_LBUTTONDOWN) {
        if ((_pressedAnswer = hit(x, y)) != 0) {
            if (_window) ui::setCapture(_window);
            return 0;
        }
    } else if (msg == ui::WM_LBUTTONUP && _pressedAnswer != 0) {
        const int pressed = _pressedAnswer;
        // The press is forgotten before capture is released and the answer given, so a message
        // arriving during those calls finds no press pending.
        _pressedAnswer = 0;
        if (_window && ui::getCapture() == _window) ui::releaseCapture();
        if (hit(x, y) == pressed) answer(pressed);
        return 0;
    }
    return CVexaMsgBoxDlg::onMessage(msg, wParam, lParam);
}

// Expects create to have run, since sizes, captions and font come from there. Once the window is
// destroyed it draws nothing.
void CVexaRenderMsgBoxDlg::draw(g2::DC& dc) {
    if (!_window) return;
    // The box's place in the main window's client area.
    const ui::Rect wr = ui::getWindowRect(_window);
    ui::Point origin{wr.left, wr.top};
    if (theMainWindow && theMainWindow->handle()) {
        const ui::Point m = ui::clientToScreen(static_cast<ui::Handle>(theMainWindow->handle()), ui::Point{0, 0});
        // Turns the screen position into one relative to the main window's client area: a box at
        // 500, 300 with the client area starting at 100, 50 is drawn at 400, 250. The drawing
        // below can then use the box's own coordinates.
        origin.x -= m.x, origin.y -= m.y;
    }
    dc.setOrigin(origin.x, origin.y);
    dc.selectFont(_font);
    dc.setBkMode(g2::TRANSPARENT);
    const g2::Pen black{0, 1, false}, frame{g2::rgb(239, 184, 64), 2, true};
    const g2::Brush fill{g2::rgb(234, 196, 64)}, button{g2::rgb(144, 176, 207)}, hovered{g2::rgb(104, 136, 167)};
    dc.selectPen(&black);
    dc.selectBrush(&fill);
    dc.rectangle(_textRect);
    dc.setTextColour(0);
    dc.setTextAlign(g2::TA_CENTER);
    dc.textOut(_width / 2, 18, upper(text()));
    for (size_t i = 0; i < _buttonRects.size(); ++i) {
        const ui::Rect& r = _buttonRects[i];
        const bool over = _mouse.x >= r.left && _mouse.x < r.right && _mouse.y >= r.top && _mouse.y < r.bottom;
        dc.selectBrush(over ? &hovered : &button);
        dc.rectangle(r);
        // The 8 pixels match the layout, where a button is 16 higher than the tallest caption.
        dc.textOut((r.left + r.right) / 2, r.top + 8, _labels[i]);
    }
    dc.setTextAlign(g2::TA_LEFT);
    dc.selectBrush(nullptr);
    const ui::Rect outline{0, 0, _width, _height};
    // The wide coloured frame goes first and the thin black line over it; in the other order the
    // frame would cover the line.
    dc.selectPen(&frame);
    dc.rectangle(outline);
    dc.selectPen(&black);
    dc.rectangle(outline);
    // The origin is put back so that whatever is drawn next with this context is not shifted by
    // the box's position.
    dc.setOrigin(0, 0);
}
