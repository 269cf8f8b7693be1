/*
 * Cuts a length-limited copy of a line into tokens: setText() rewinds the cursor, and next() moves
 * it past blanks and one run.
 */
#include "SoundUnit/TextTokenizer.h"

void TextTokenizer::setText(const std::string& line) {
    _text = line.substr(0, kMaxLine);
    _pos = 0;
}

void TextTokenizer::skipBlanks() {
    while (_pos < _text.size() && isSeparator(_text[_pos])) ++_pos;
}

std::string TextTokenizer::next() {
    skipBlanks();
    const size_t start = _pos;
    while (_pos < _text.size() && !isSeparator(_text[_pos])) ++_pos;
    return _text.substr(start, _pos - start);
}
