#pragma once
// The two kinds of message box: a bitmap dialog over the shell and a box that the in-flight
// window draws into the 3D frame. Both pause the simulation (modal boxes) and gate input
// while they are up.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/BitmapButton.h"
#include "platform/video/gfx2d.h"
#include "platform/video/ui.h"

class MessageBoxQueue;

// Where the answer of a box goes: posted as (reply message, reply wparam, result).
struct MessageBoxReply {
    void* owner = nullptr;        // parent of the box; null = the main window
    void* replyWindow = nullptr;  // null = no reply
    int replyMessage = 0;
    intptr_t replyWParam = 0;
    int spare = 0;
};

// Button styles and answers.
enum BoxStyle { kBoxOk = 0, kBoxOkCancel = 1, kBoxYesNoCancel = 3, kBoxYesNo = 4, kBoxDebriefFly = 0x10000,
                kBoxDebriefFlyExit = 0x20000, kBoxFlyExit = 0x30000 };
enum BoxAnswer { kAnswerOk = 1, kAnswerCancel = 2, kAnswerYes = 6, kAnswerNo = 7, kAnswerDebrief = 100,
                 kAnswerFly = 101, kAnswerExit = 102 };

class CVexaMsgBoxDlg {
public:
    CVexaMsgBoxDlg(MessageBoxQueue& queue, bool modal, int number, std::unique_ptr<MessageBoxReply> reply, int mask,
                   int style);
    virtual ~CVexaMsgBoxDlg();
    CVexaMsgBoxDlg(const CVexaMsgBoxDlg&) = delete;
    CVexaMsgBoxDlg& operator=(const CVexaMsgBoxDlg&) = delete;

    // Makes the box's window; false when it could not be made.
    virtual bool create() = 0;
    virtual void draw(plat::gfx2d::DC&) {}
    virtual const char* className() const { return "CVexaMsgBoxDlg"; }
    bool isRenderBox() const;

    // The buttons of the style with their answers, left to right.
    static std::vector<int> answers(int style);
    int enterAnswer() const;  // 0: Enter is ignored
    int escapeAnswer() const;
    // Enter, Escape or a button: the click sound, then the answer.
    void answer(int result);
    void onKey(uintptr_t virtualKey);

    bool modal() const { return _modal; }
    int number() const { return _number; }
    int mask() const { return _mask; }
    int style() const { return _style; }
    // The table's entry, then the detail (why, for a failure the program knows the reason of)
    // as a paragraph of its own.
    const std::string& text() const;
    void setDetail(const std::string& detail);
    const std::string& detail() const { return _detail; }
    const MessageBoxReply* reply() const { return _reply.get(); }
    std::unique_ptr<MessageBoxReply> takeReply() { return std::move(_reply); }
    plat::ui::Handle window() const { return _window; }
    bool pausedSimulation() const { return _pausedSimulation; }

protected:
    plat::ui::Handle parentWindow() const;
    // A window of the box at the rectangle (parent client coordinates), its messages to onKey
    // and the mouse.
    bool makeWindow(uint32_t style, const plat::ui::Rect& rect, plat::ui::Handle parent = nullptr);
    // The owned popup (a dialog of the shell) the box was asked from, null for the main window.
    plat::ui::Handle dialogOver() const;
    virtual intptr_t onMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam);

    MessageBoxQueue& _queue;
    bool _modal;
    int _number;
    std::unique_ptr<MessageBoxReply> _reply;
    int _mask;
    int _style;
    bool _pausedSimulation = false;
    plat::ui::Handle _window = nullptr;
    std::string _detail, _textWithDetail;
    plat::ui::Handle _focusBefore = nullptr;
};

class CVexaMenuMsgBoxDlg : public CVexaMsgBoxDlg {
public:
    using CVexaMsgBoxDlg::CVexaMsgBoxDlg;
    ~CVexaMenuMsgBoxDlg() override;
    bool create() override;
    const char* className() const override { return "CVexaMenuMsgBoxDlg"; }
    const plat::gfx2d::BitmapPtr& background() const { return _background; }
    // The button that answers `answer`, null when the box has none.
    plat::ui::Handle buttonWindow(int answer) const;

protected:
    intptr_t onMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

private:
    plat::gfx2d::BitmapPtr _background;
    std::vector<std::unique_ptr<BitmapButton>> _buttons;
    std::vector<int> _buttonAnswers;
};

class CVexaRenderMsgBoxDlg : public CVexaMsgBoxDlg {
public:
    using CVexaMsgBoxDlg::CVexaMsgBoxDlg;
    bool create() override;
    void draw(plat::gfx2d::DC& dc) override;
    const char* className() const override { return "CVexaRenderMsgBoxDlg"; }
    int width() const { return _width; }
    int height() const { return _height; }
    const plat::ui::Rect& buttonRect(int i) const { return _buttonRects[size_t(i)]; }
    int buttonCount() const { return int(_labels.size()); }
    // A left click at a point of the box: the button's answer, 0 elsewhere.
    int hit(int x, int y) const;

protected:
    intptr_t onMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

private:
    std::vector<std::string> _labels;
    std::vector<int> _answers;
    plat::gfx2d::FontPtr _font;
    int _width = 0, _height = 0;
    plat::ui::Rect _textRect;
    std::vector<plat::ui::Rect> _buttonRects;
    plat::ui::Point _mouse{-1, -1};
    int _pressedAnswer = 0;  // the answer of the button the left button went down on
};
