/*
 * Keeps at most one box open, with later requests waiting in order of arrival. A request passes
 * from show to showCopy, which queues it or opens it; close takes the box down, posts any answer
 * and opens the next request through showCopy again. A modal menu box holds its caller until it is
 * answered, while other boxes return at once and answer through close. updateContext removes boxes
 * that no longer fit the program's state.
 */
#include "app/MessageBoxQueue.h"

#include "SimUnit/SimGameEventHandler.h"
#include "app/CMainWindow.h"
#include "app/SimSession.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "platform/dbg.h"
#include "platform/log.h"
#include "platform/video/profile.h"

namespace ui = plat::ui;

namespace {
std::function<int(const CVexaMsgBoxDlg&)> modalScript;

bool multiplayerGameActive() { return theMultiplayerGameManager && theMultiplayerGameManager->isGameActive(); }

void redrawMain() {
    if (theMainWindow && theMainWindow->handle()) ui::updateNow(static_cast<ui::Handle>(theMainWindow->handle()), true);
}
}  // namespace

// An empty function removes the script, since showCopy tests it before each use.
void MessageBoxQueue::setModalScript(std::function<int(const CVexaMsgBoxDlg&)> script) { modalScript = std::move(script); }

MessageBoxQueue& theMessageBoxQueue() {
    static MessageBoxQueue q;
    return q;
}

MessageBoxQueue::MessageBoxQueue() = default;
MessageBoxQueue::~MessageBoxQueue() = default;

// Unlike close, this posts no answer and opens no waiting request.
void MessageBoxQueue::clear() {
    _queue.clear();
    _open.reset();
}

int MessageBoxQueue::queuedCount() const { return int(_queue.size()); }

bool MessageBoxQueue::holds(int number) const {
    if (_open && _open->number() == number) return true;
    for (const Request& r : _queue)
        if (r.number == number) return true;
    return false;
}

std::unique_ptr<CVexaMsgBoxDlg> MessageBoxQueue::makeBox(bool modal, int number, std::unique_ptr<MessageBoxReply> reply,
                                                         int mask, int style) {
    std::unique_ptr<CVexaMsgBoxDlg> box;
    // The render box is always modeless.
    if (isSimulationForeground()) box = std::make_unique<CVexaRenderMsgBoxDlg>(*this, false, number, std::move(reply), mask, style);
    else box = std::make_unique<CVexaMenuMsgBoxDlg>(*this, modal, number, std::move(reply), mask, style);
    return box;
}

int MessageBoxQueue::show(bool modal, int number, const MessageBoxReply* reply, int mask, int style,
                          const std::string& detail) {
    // The reply is copied because a queued request can outlive the caller's object.
    return showCopy(modal, number, reply ? std::make_unique<MessageBoxReply>(*reply) : nullptr, mask, style, detail);
}

int MessageBoxQueue::showCopy(bool modal, int number, std::unique_ptr<MessageBoxReply> reply, int mask, int style,
                              const std::string& detail) {
    if (_open) {
        _queue.push_back(Request{modal, number, std::move(reply), mask, style, detail});
        return -1;
    }
    _open = makeBox(modal, number, std::move(reply), mask, style);
    if (!detail.empty()) _open->setDetail(detail);
    if (!_open->create()) {
        _open.reset();
        return -2;
    }
    // The player's questions and notices, in the log beside what led to them.
    plat::log::info("message box %d: \"%s\"", number, _open->text().c_str());
    // The render box ends here even for a modal request, as makeBox creates it modeless.
    if (!_open->modal() || _open->isRenderBox()) return 0;
    int result;
    if (modalScript) {
        result = modalScript(*_open);
    } else if (plat::profile::current() != plat::profile::Profile::Desktop) {
        // No one answers a headless box: it takes its Enter answer (OK when Enter is ignored).
        result = _open->enterAnswer() ? _open->enterAnswer() : 1;
        plat::dbg::debugOut("message box " + std::to_string(number) + " \"" + _open->text() + "\" answered " +
                            std::to_string(result) + "\n");
    } else {
        result = ui::runModal(_open->window());
    }
    // The box may have been closed while its loop ran; then there is nothing left to take down.
    if (!_open) return result;
    const bool posts = _open->reply() && _open->reply()->replyWindow;
    // With a reply window the answer is posted and the caller gets 0. Without one the caller gets
    // the answer itself, and -1 keeps close from posting it a second time.
    close(posts ? result : -1);
    redrawMain();
    return posts ? 0 : result;
}

void MessageBoxQueue::close(int result) {
    if (!_open) return;
    // The reply and the number are taken out first, because the reset destroys the box that holds
    // them.
    std::unique_ptr<MessageBoxReply> reply = _open->takeReply();
    const int number = _open->number();
    _open.reset();
    // -1 means dismissed without an answer, so nothing is posted. Other results go to the reply
    // window or, failing that, to the main window with the box number.
    if (result != -1) {
        if (reply && reply->replyWindow)
            ui::post(static_cast<ui::Handle>(reply->replyWindow), uint32_t(reply->replyMessage), uintptr_t(reply->replyWParam), result);
        else if (theMainWindow && theMainWindow->handle())
            ui::post(static_cast<ui::Handle>(theMainWindow->handle()), CMainWindow::kBoxReplyNoAction, uintptr_t(number), result);
    }
    redrawMain();
    if (!_queue.empty()) {
        // The request leaves the queue before it is shown, since a modal box can run a whole
        // dialog loop inside showCopy and the queue may change meanwhile.
        Request r = std::move(_queue.front());
        _queue.erase(_queue.begin());
        showCopy(r.modal, r.number, std::move(r.reply), r.mask, r.style, r.detail);
    }
}

void MessageBoxQueue::updateContext(bool callerFlag) {
    const bool running = theSimGameEventHandler && theSimGameEventHandler->runState() == SimGameEventHandler::Running;
    // Adds 1 without an active multiplayer game, 2 when the simulation is not running and 4 for
    // the caller's flag. A running single-player mission without the flag gives 1, which dismisses
    // masks 1 and 3 but not 2. A mask of 0 is never dismissed here.
    const int context = (multiplayerGameActive() ? 0 : 1) + (running ? 0 : 2) + (callerFlag ? 4 : 0);
    for (auto it = _queue.begin(); it != _queue.end();) {
        if (it->mask & context) it = _queue.erase(it);
        else ++it;
    }
    if (_open && (_open->mask() & context)) {
        // A box inside its modal loop must not be destroyed under that loop; ending the loop with
        // -1 lets showCopy close it afterwards.
        if (_open->modal() && !_open->isRenderBox() && _open->window() && ui::inModal(_open->window()))
            ui::endModal(_open->window(), -1);
        else
            close(-1);
    }
    if (_open && !_open->modal()) {
        const bool wantRender = isSimulationForeground();
        // The box kind is fixed at creation, so a change of foreground needs a new box. The reply
        // moves over and the detail is copied before the old box goes, so the player's answer
        // still reaches the same window.
        if (wantRender != _open->isRenderBox()) {
            const int number = _open->number(), mask = _open->mask(), style = _open->style();
            const bool modal = _open->modal();
            std::unique_ptr<MessageBoxReply> reply = _open->takeReply();
            const std::string detail = _open->detail();
            _open.reset();
            _open = makeBox(modal, number, std::move(reply), mask, style);
            if (!detail.empty()) _open->setDetail(detail);
            if (!_open->create()) _open.reset();
        }
    }
}

void MessageBoxQueue::drawCurrent(plat::gfx2d::DC& dc) {
    if (_open) _open->draw(dc);
}

int showMessageBox(int number, const MessageBoxReply* reply, int mask, int style, const std::string& detail) {
    const bool modal = !(theSimSession && multiplayerGameActive());
    return theMessageBoxQueue().show(modal, number, reply, mask, style, detail);
}

// Mask 0 keeps the box open, or its request queued, through every context change.
int showMessageBoxById(int number) { return showMessageBox(number, nullptr, 0, 0); }
