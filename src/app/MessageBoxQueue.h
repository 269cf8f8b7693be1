#pragma once
// Every user-facing message box: entry n of the message table with one of the fixed button
// styles, answered to the caller (modal) or posted to a reply window. One box is open at a
// time; further requests queue. A dismiss mask closes a box, or drops a request, when the
// program's context changes.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/CVexaMsgBoxDlg.h"

class MessageBoxQueue {
public:
    MessageBoxQueue();
    ~MessageBoxQueue();
    MessageBoxQueue(const MessageBoxQueue&) = delete;
    MessageBoxQueue& operator=(const MessageBoxQueue&) = delete;

    // -1 queued, -2 no box could be made, the answer of a modal menu box without a reply
    // window, else 0.
    // detail: a paragraph shown under the table's entry (the reason of a failure).
    int show(bool modal, int number, const MessageBoxReply* reply, int mask, int style, const std::string& detail = {});
    bool isOpen() const { return _open != nullptr; }
    CVexaMsgBoxDlg* current() const { return _open.get(); }
    void close(int result);
    void updateContext(bool callerFlag);
    void drawCurrent(plat::gfx2d::DC& dc);
    int queuedCount() const;
    // Entry `number` is open or waiting.
    bool holds(int number) const;
    // Drops the open box and every request without answering (process end).
    void clear();

    // Headless runs and tests answer modal boxes through a script instead of a dialog loop;
    // without one a headless modal box takes its Enter answer.
    static void setModalScript(std::function<int(const CVexaMsgBoxDlg&)> script);

private:
    struct Request {
        bool modal;
        int number;
        std::unique_ptr<MessageBoxReply> reply;
        int mask;
        int style;
        std::string detail;
    };
    int showCopy(bool modal, int number, std::unique_ptr<MessageBoxReply> reply, int mask, int style,
                 const std::string& detail);
    std::unique_ptr<CVexaMsgBoxDlg> makeBox(bool modal, int number, std::unique_ptr<MessageBoxReply> reply, int mask,
                                            int style);

    std::unique_ptr<CVexaMsgBoxDlg> _open;
    std::vector<Request> _queue;
};

MessageBoxQueue& theMessageBoxQueue();

// show with modal = not (a session exists and a multiplayer game is active).
int showMessageBox(int number, const MessageBoxReply* reply, int mask, int style, const std::string& detail = {});
int showMessageBoxById(int number);
