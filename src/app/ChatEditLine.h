#pragma once
// The chat line and the ring of message lines of the in-flight display. Until multiplayer chat
// is built the chat line has no window of its own and the ring only keeps its lines.
#include <string>
#include <vector>

class MessageLines {
public:
    static constexpr int kLineCount = 40;
    static constexpr int kLineLength = 128;
    MessageLines();
    // The oldest line drops out; texts are cut to 127 characters.
    void addLine(const std::string& text);
    // Stores the text as lines of at most n characters, broken after the last blank of each
    // (a blank in the first place does not count) or after n characters; n is held to 127.
    // 0 while the store is disabled, else 1.
    int addWrappedText(const char* text, int n);
    // Empty lines, enabled.
    void reset();
    const std::string& line(int i) const { return _lines[size_t(i)]; }
    bool enabled() const { return _enabled; }
    void setEnabled(bool on) { _enabled = on; }

private:
    std::vector<std::string> _lines;
    bool _enabled = true;
};

class ChatEditLine {
public:
    ChatEditLine() = default;
    bool createWindow(void* parent);
    void destroyWindow();
    bool hasWindow() const { return _window != nullptr; }
    void keepFocus() {}
    void begin(int audience) { _audience = audience; }
    void setActive(bool) {}

private:
    void* _window = nullptr;
    int _audience = 0;
};

extern MessageLines* theMessageLines;
extern ChatEditLine* theChatEditLine;
