/*
 * Turns the simulation's numbered notifications into calls on the main window, its shell and the
 * message boxes. The constructor installs a dispatch function that forwards to notify, and
 * activate then stores the window and makes this object the notifier's receiver. From there notify
 * selects the action by code and reads the argument in the form that code expects: 32-bit words, a
 * C string or a std::string. Its result only tells code 29 from the rest, not whether anything was
 * done.
 */
#include "app/ShellNotificationReceiver.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "SimUnit/ShellNotifier.h"
#include "SimUnit/SimGlobals.h"
#include "app/CMainWindow.h"
#include "app/MessageBoxQueue.h"
#include "kernel/SimSettings.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "platform/video/ui.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"

namespace ui = plat::ui;

namespace {
bool dispatchNotify(ShellNotificationReceiver* receiver, int code, void* argument) {
    return receiver->notify(code, argument);
}
}  // namespace

ShellNotificationReceiver::ShellNotificationReceiver() { ShellNotifier::setDispatch(&dispatchNotify); }
ShellNotificationReceiver::~ShellNotificationReceiver() {
    // The registration is cleared only while it still names this object, so a receiver registered
    // later keeps its place.
    ShellNotifier& n = SimGlobals::instance().shellNotifier();
    if (n.receiver() == this) n.setReceiver(nullptr);
}

// The window is stored before the registration, so a notification that arrives right after it
// already finds its target. The result is always true.
bool ShellNotificationReceiver::activate(CMainWindow* window) {
    _window = window;
    SimGlobals::instance().shellNotifier().setReceiver(this);
    return true;
}

namespace {
// Reads the 32-bit word at an index: index 1 takes bytes 4 to 7. A null argument reads as 0, and
// the memcpy lets the block have any alignment. The sender must supply as many words as the code's
// case reads.
int32_t word(void* argument, int index) {
    if (!argument) return 0;
    int32_t v = 0;
    std::memcpy(&v, static_cast<const char*>(argument) + 4 * index, 4);
    return v;
}
}  // namespace

bool ShellNotificationReceiver::notify(int code, void* argument) {
    CMainWindow* w = _window;
    // Without a window the notification is dropped, yet the result is the same as with one.
    if (!w) return code == 29;
    ShellWnd& shell = w->shellWnd();
    // The multiplayer screen is left only when no flight was there to leave. The box is shown only
    // while score reporting is off.
    auto leaveWithBox = [&](int box) {
        // A flight under way ends into its debrief, where the player sees what happened to all.
        if (!w->leaveMultiplayerFlight()) w->leaveMultiplayerScreen();
        if (!isScoreReportingEnabled()) showMessageBox(box, nullptr, 0, 0);
    };
    switch (code) {
    case 0: w->endMissionAndAsk(); break;
    case 1: w->askEndGame(1); break;
    case 2: w->askEndGame(0); break;
    case 3: shell.onLoadEnded(); break;
    case 4:
        shell.onMissionReady();
        w->playLoadedRecording();
        break;
    case 5: shell.onLoadProgress(word(argument, 0)); break;
    case 6: w->forwardToPlayback(argument); break;
    case 7: w->returnToSimulation(); break;
    case 8: case 9: leaveWithBox(15); break;
    case 10: leaveWithBox(17); break;
    case 11: leaveWithBox(16); break;
    case 12:
        showMessageBox(35, nullptr, 1, 0);
        // Another player took the seat first: the next free one of the side is asked for.
        if (isMultiplayer() && theMultiplayerGameManager && !theMultiplayerGameManager->flightStarted())
            shellServices().switchToSelectedAircraft();
        break;
    case 13: showMessageBox(18, nullptr, 1, 0); break;
    case 15: w->showShellScreen(word(argument, 0)); break;
    case 16: shell.relayButtonState(word(argument, 0), word(argument, 1)); break;
    case 17: shell.relayListSelection(word(argument, 0), word(argument, 1)); break;
    case 18: shell.relayComboSelection(word(argument, 0), word(argument, 1)); break;
    case 19: shell.relayScroll(word(argument, 0), word(argument, 1)); break;
    case 20:
        if (argument) shell.onQmeText(std::string(static_cast<const char*>(argument)));
        break;
    // Single player and the multiplayer host get screen 22; a multiplayer client gets 23.
    case 21: w->showShellScreen(!isMultiplayer() || isMultiplayerHost() ? 22 : 23); break;
    case 22: w->showShellScreen(26); break;
    case 23: leaveWithBox(71); break;
    case 24: leaveWithBox(73); break;
    case 25: w->showShellScreen(14); break;
    case 26: {
        MessageBoxReply r;
        // The box's reply is addressed to the main window, and the argument's first word travels
        // as its wParam to tell which request was answered.
        r.replyWindow = w->handle();
        r.replyMessage = CMainWindow::kMultiplayerReplyMessage;
        r.replyWParam = word(argument, 0);
        showMessageBox(12, &r, 3, 4);
        break;
    }
    case 28:
        // A setting of 0 turns the whole case off, the closing request as well as the box.
        if (readSimSettingInt("Debug", "CheckVersion", 1, 0) != 0) {
            // Key presses already queued are removed before the box opens, so they cannot act on
            // it.
            ui::removeMessages(nullptr, ui::WM_KEYDOWN);
            // The argument, when given, is the reason (a std::string of the caller's).
            showMessageBox(71, nullptr, 1, 0, argument ? *static_cast<const std::string*>(argument) : std::string());
            if (w->handle()) ui::post(static_cast<ui::Handle>(w->handle()), CMainWindow::kDestroyRequestMessage, 0, 0);
        }
        break;
    default: break;
    }
    return code == 29;
}
