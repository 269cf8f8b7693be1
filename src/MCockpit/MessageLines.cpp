/*
 * Keeps a fixed number of text lines by dropping the oldest for each new one; long text becomes
 * several such additions.
 */
#include "MCockpit/MessageLines.h"

MessageLines* theMessageLines = nullptr;

MessageLines::MessageLines() : _lines(kLineCount) {}

void MessageLines::addLine(const std::string& text) {
    if (!_enabled) return;
    _lines.erase(_lines.begin());
    _lines.push_back(text.substr(0, kLineLength - 1));
}

int MessageLines::addWrappedText(const char* text, int n) {
    if (!_enabled) return 0;
    if (!text) return 1;
    n = n < 1 ? 1 : (n > kLineLength - 1 ? kLineLength - 1 : n);
    std::string rest(text);
    for (;;) {
        if (static_cast<int>(rest.size()) < n) {
            addLine(rest);
            return 1;
        }
        size_t cut = static_cast<size_t>(n);
        // Searches backwards for a blank, which stays with its line: "HELLO WORLD" with n = 10
        // gives "HELLO " and "WORLD".
        for (size_t i = static_cast<size_t>(n) - 1; i > 0; --i) {
            if (rest[i] == ' ') {
                cut = i + 1;
                break;
            }
        }
        addLine(rest.substr(0, cut));
        rest.erase(0, cut);
    }
}

void MessageLines::reset() {
    _lines.assign(kLineCount, std::string());
    _enabled = true;
}
