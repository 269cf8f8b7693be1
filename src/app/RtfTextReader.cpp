/*
 * Turns credits text in a small subset of RTF into a list of runs, each with a style number.
 * readText takes the font names from the first line, then readBodyLine walks each later line with
 * the text and format in _current, and endRun adds finished pieces to _runs. The format in
 * _current lasts from line to line, so a size or bold setting holds until it is changed.
 * assignStyles comes last because it needs the font names and the finished runs.
 */
#include "app/RtfTextReader.h"

#include <cctype>

#include "platform/fs.h"
#include "platform/log.h"

namespace {

constexpr size_t kFirstLineMax = 4095;
constexpr size_t kBodyLineMax = 1023;
// Larger credits files are not read.
constexpr size_t kMaxFileBytes = 1u << 20;

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The search goes on behind the inserted text, so a replacement is not itself searched. The text
// to find must not be empty, as it would be found again without end.
void replaceAll(std::string& s, const std::string& from, const std::string& to) {
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
}

// The decimal number at the start of the text; false without digits. Large values saturate.
bool leadingNumber(const std::string& s, size_t from, int& out) {
    size_t i = from;
    long v = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        // Once the value has reached a million, further digits are passed over, which keeps it
        // within an int: 12345678 gives 1234567.
        if (v < 1000000) v = v * 10 + (s[i] - '0');
        ++i;
    }
    if (i == from) return false;
    out = int(v);
    return true;
}

// The lines of a text, LF or CRLF ended, each cut to its limit.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // A final newline adds no empty line, but empty lines in between are kept, because they become
    // blank lines of the credits.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

}  // namespace

void RtfTextReader::clear() {
    for (std::string& f : _fonts) f.clear();
    _fontCount = 0;
    _runs.clear();
    _styles.clear();
    _current = Run{};
    _runsCut = _badFontLogged = false;
}

int RtfTextReader::read(const std::string& file) {
    // Cleared here as well as in readText, so that a file that fails the checks leaves nothing of
    // the one before.
    clear();
    plat::fs::FileInfo info;
    std::string text;
    if (!plat::fs::fileInfo(file, info) || !info.regular || size_t(info.size) > kMaxFileBytes ||
        !plat::fs::readFile(file, text))
        return 0;
    return readText(text);
}

int RtfTextReader::readText(const std::string& text) {
    clear();
    std::vector<std::string> lines = splitLines(text.size() > kMaxFileBytes ? text.substr(0, kMaxFileBytes) : text);
    if (lines.empty()) return 0;
    std::string first = lines[0].substr(0, kFirstLineMax);
    const size_t table = first.find("{\\fonttb");
    if (table != std::string::npos) {
        // An entry such as {\f0\froman Times; gives number 0 and, from the next space to the
        // semicolon, the name Times. The search starts one past the table's own brace, because
        // {\fonttb also begins with {\f.
        for (size_t p = first.find("{\\f", table + 1); p != std::string::npos; p = first.find("{\\f", p)) {
            int number = 0;
            const bool numbered = leadingNumber(first, p + 3, number);
            const size_t space = first.find(' ', p + 3);
            const size_t semi = space == std::string::npos ? std::string::npos : first.find(';', space);
            if (semi == std::string::npos) break;
            if (numbered && number >= 0 && number < kMaxFonts) {
                _fonts[number] = first.substr(space + 1, semi - space - 1);
                // The count is the highest number plus one: fonts 0 and 3 alone give 4, with empty
                // names at 1 and 2.
                if (number + 1 > _fontCount) _fontCount = number + 1;
            } else if (numbered) {
                plat::log::write(plat::log::Level::Warning,
                                 "credits text: font " + std::to_string(number) + " is outside 0..9; ignored");
            }
            p = semi + 1;
        }
    }
    if (_fontCount == 0) return 0;
    for (size_t i = 1; i < lines.size(); ++i) readBodyLine(lines[i].substr(0, kBodyLineMax));
    assignStyles();
    return 1;
}

void RtfTextReader::endRun(bool lineEnd) {
    // An empty run is kept when it ends a line; that is how a blank line reaches the list.
    if (lineEnd || !_current.text.empty()) {
        Run done = _current;
        done.lineEnd = lineEnd;
        if (_runs.size() < kMaxRuns) _runs.push_back(std::move(done));
        else if (!_runsCut) {
            _runsCut = true;
            plat::log::write(plat::log::Level::Warning, "credits text: more than 1000 runs; the rest is not shown");
        }
    }
    _current.text.clear();
    _current.lineEnd = false;
}

void RtfTextReader::readBodyLine(std::string line) {
    // A line that starts with a brace is skipped whole and does not even add a blank line.
    if (!line.empty() && (line[0] == '{' || line[0] == '}')) return;
    // Character escapes first, so that what they give is never read as a control word.
    for (size_t p = line.find("\\'"); p != std::string::npos; p = line.find("\\'", p + 1)) {
        const int hi = p + 2 < line.size() ? hexValue(line[p + 2]) : -1;
        const int lo = p + 3 < line.size() ? hexValue(line[p + 3]) : -1;
        if (hi < 0 || lo < 0) continue;
        // The four characters \'92 become the single byte 9 * 16 + 2 = 146. An escape without two
        // hex digits stays as it is.
        line.replace(p, 4, 1, char(hi * 16 + lo));
    }
    replaceAll(line, "\\ldblquote", "\"");
    replaceAll(line, "\\rdblquote", "\"");
    replaceAll(line, "\\lquote", "'");
    replaceAll(line, "\\rquote", "'");

    size_t i = 0;
    while (i < line.size()) {
        if (line[i] != '\\') {
            const size_t end = line.find('\\', i);
            _current.text = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
            if (end == std::string::npos) break;
            i = end;
            continue;
        }
        size_t end = i + 1;
        while (end < line.size() && line[end] != ' ' && line[end] != '\\') ++end;
        const std::string word = line.substr(i + 1, end - i - 1);
        // One space after a control word belongs to the word and is dropped; further spaces are
        // text. In \fs24\b Title the size becomes 24, bold goes on and the text is Title.
        i = end < line.size() && line[end] == ' ' ? end + 1 : end;
        int number = 0;
        if (word == "line") {
            if (!_current.text.empty()) endRun(true);
        } else if (word.compare(0, 2, "fs") == 0 && leadingNumber(word, 2, number)) {
            // The waiting text is ended before the change so that it keeps the old format. The
            // font, bold and underline cases do the same.
            endRun(false);
            _current.size = number;
        } else if (word.size() > 1 && word[0] == 'f' && leadingNumber(word, 1, number)) {
            endRun(false);
            // assignStyles uses the font as an index without a check, so a number outside the
            // table must not be stored; the run keeps the font it had.
            if (number >= 0 && number < kMaxFonts) _current.font = number;
            else if (!_badFontLogged) {
                _badFontLogged = true;
                plat::log::write(plat::log::Level::Warning,
                                 "credits text: font " + std::to_string(number) + " is outside 0..9; ignored");
            }
        } else if (word == "b" || word == "b0" || word == "b1") {
            endRun(false);
            _current.bold = word != "b0";
        } else if (word == "ul" || word == "ulnone" || word == "ul0") {
            endRun(false);
            _current.underline = word == "ul";
        }
    }
    // The line's end always ends a line of the credits, also after a run that a control word
    // has already ended.
    endRun(true);
}

void RtfTextReader::assignStyles() {
    bool cut = false;
    for (Run& run : _runs) {
        const std::string& name = _fonts[size_t(run.font)];
        size_t s = 0;
        // Styles are matched by font name and not by number, so two table entries with the same
        // name share one style.
        while (s < _styles.size() && !(_styles[s].fontName == name && _styles[s].size == run.size &&
                                       _styles[s].bold == run.bold && _styles[s].underline == run.underline))
            ++s;
        if (s == _styles.size()) {
            if (_styles.size() < kMaxStyles) _styles.push_back(Style{name, run.size, run.bold, run.underline});
            else {
                // Past the table a run is drawn in the first style.
                s = 0;
                if (!cut) plat::log::write(plat::log::Level::Warning, "credits text: more than 32 styles; the rest use the first");
                cut = true;
            }
        }
        run.style = int(s);
    }
}
