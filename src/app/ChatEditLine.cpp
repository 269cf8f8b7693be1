#include "app/ChatEditLine.h"

MessageLines* theMessageLines = nullptr;
ChatEditLine* theChatEditLine = nullptr;

MessageLines::MessageLines() : _lines(kLineCount) {}

void MessageLines::addLine(const std::string& text) {
    if (!_enabled) return;
    _lines.erase(_lines.begin());
    _lines.push_back(text.substr(0, kLineLength - 1));
}

// The chat line's edit window comes with the multiplayer chat; until then there is none, so
// the main loop and the chat command find no window.
bool ChatEditLine::createWindow(void*) { return false; }

void ChatEditLine::destroyWindow() { _window = nullptr; }
