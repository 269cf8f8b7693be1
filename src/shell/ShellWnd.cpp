#include "shell/ShellWnd.h"

#include <cstdio>

#include "platform/video/ui.h"

namespace ui = plat::ui;

namespace {
std::function<void(int)> screenHook;
std::function<void()> flightHook;
std::function<int()> leaveQuestion;
}  // namespace

void ShellWnd::setLeaveQuestion(std::function<int()> ask) { leaveQuestion = std::move(ask); }

void ShellWnd::setHooks(std::function<void(int)> onScreen, std::function<void()> onFlight) {
    screenHook = std::move(onScreen);
    flightHook = std::move(onFlight);
}

ShellWnd::ShellWnd() = default;
ShellWnd::~ShellWnd() { close(); }

bool ShellWnd::open(int screen, void* parent, const char* missionName) {
    if (_window) return false;
    ui::CreateParams p;
    p.title = "Shell";
    p.style = ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_CLIPCHILDREN;
    p.rect = ui::Rect{0, 0, kWidth, kHeight};
    p.parent = static_cast<ui::Handle>(parent);
    _window = ui::createWindow(p);
    if (!_window) return false;
    if (missionName) _selectedMission = missionName;
    enter(screen);
    return true;
}

void ShellWnd::close() {
    if (!_window) return;
    ui::destroyWindow(static_cast<ui::Handle>(_window));
    _window = nullptr;
    _progressOpen = false;
}

void ShellWnd::update() { ++_updates; }

void ShellWnd::enter(int screen) {
    // The screen a later re-entry goes back to: the last screen that was not the leaving one.
    if (_screen != kNoScreen && _screen != kLeaveScreen) _savedScreen = _screen;
    _screen = screen;
    if (screenHook) screenHook(screen);
}

void ShellWnd::requestScreen(int screen, int, int) {
    if (_window) enter(screen);
}

void ShellWnd::onEscape() {
    if (!_window || _screen != 30) return;
    // A key-down still queued would answer the question at once.
    ui::removeMessages(nullptr, ui::WM_KEYDOWN);
    if (!leaveQuestion || leaveQuestion() == ui::IDYES) enter(kLeaveScreen);
}

void ShellWnd::flyNow() {}

void ShellWnd::showLoadProgress(int progress) {
    _progressOpen = true;
    _progress = progress;
}

void ShellWnd::finishLoadProgress() {
    _progressOpen = false;
    if (flightHook) flightHook();
}

void ShellWnd::closeLoadProgress() { _progressOpen = false; }

void ShellWnd::addChatText(const std::string&) {}
