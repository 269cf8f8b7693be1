#pragma once
// The ring of message lines of the in-flight display and the chat line being typed: the cockpit
// empties it at its start, the session and the recorder write to it, the display draws it.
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
    // The chat line being typed, prefix included (at most 127 characters), and whether the
    // display shows it.
    const std::string& composed() const { return _composed; }
    void setComposed(const std::string& text) { _composed = text.substr(0, kLineLength - 1); }
    bool typing() const { return _typing; }
    void setTyping(bool on) { _typing = on; }

private:
    std::vector<std::string> _lines;
    std::string _composed;
    bool _enabled = true;
    bool _typing = false;
};

extern MessageLines* theMessageLines;
