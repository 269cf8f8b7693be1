#include "app/CMainWindow.h"

CMainWindow* theMainWindow = nullptr;

CMainWindow::CMainWindow() = default;
CMainWindow::~CMainWindow() {
    if (theMainWindow == this) theMainWindow = nullptr;
}

void CMainWindow::create() { _handle = this; }

void broadcastSimEvent(intptr_t eventId, intptr_t lParam) {
    if (theMainWindow && theMainWindow->handle())
        theMainWindow->sendToTree(CMainWindow::kSimEventMessage, eventId, lParam);
}
