#pragma once
// A copy of one line (at most 2047 characters) read token by token. Tokens are runs of
// characters other than blank, tab and newline.
#include <string>

class TextTokenizer {
public:
    static constexpr size_t kMaxLine = 2047;

    TextTokenizer() = default;
    explicit TextTokenizer(const std::string& line) { setText(line); }

    void setText(const std::string& line);
    // Skips separators, then reads one run; the cursor stays on the separator after it, so a
    // trailing blank reads as one more, empty, token.
    std::string next();
    void skipBlanks();
    // What follows the cursor, as it stands.
    std::string rest() const { return _text.substr(_pos); }
    bool atEnd() const { return _pos >= _text.size(); }

    static bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\n'; }

private:
    std::string _text;
    size_t _pos = 0;
};
