/*
 * Turns rich-text source, or plain text, into a Document whose text and charFormat run in step,
 * one format index per character. streamIn gathers the blocks into one string for parse, which
 * copies plain text itself and runs a Parser over the rest. The Parser goes through the source
 * once; control words change the current State, and characters pass through put, which sends them
 * to the text, the font table or the colour table. Font and colour numbers are looked up as their
 * control word is met, so the tables have to come before the text that uses them.
 */
#include "platform/rtf/rtf.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace plat::rtf {

namespace {

// Code page 1252's characters 0x80..0x9F as Unicode, for "\uN" back to a byte.
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char fromUnicode(int32_t u) {
    if (u < 0) u += 65536;
    if (u < 0x80 || (u >= 0xA0 && u < 0x100)) return char(u);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] && kCp1252High[i] == u) return char(0x80 + i);
    return '?';
}

// Destinations whose contents are no text.
bool skippedDestination(std::string_view w) {
    static constexpr std::string_view kSkip[] = {
        "stylesheet", "info",     "pict",        "object",    "header",    "footer",    "headerl",
        "headerr",    "headerf",  "footerl",     "footerr",   "footerf",   "listtable", "listoverridetable",
        "revtbl",     "rsidtbl",  "generator",   "filetbl",   "themedata", "colorschememapping",
        "latentstyles", "datastore", "xmlnstbl", "footnote",  "field",     "fldinst",   "bkmkstart",
        "bkmkend",    "shp",      "shppict",     "nonshppict", "xe",       "tc",        "pn"};
    return std::find(std::begin(kSkip), std::end(kSkip), w) != std::end(kSkip);
}

// What a group inherits and gives back: "{" stacks a copy and "}" restores it, so changes made
// inside a group end with it.
struct State {
    CharFormat format;
    enum Dest : uint8_t { Text, Skip, FontTable, ColourTable } dest = Text;
    int uc = 1;  // characters standing in for a "\uN"
};

class Parser {
public:
    Parser(std::string_view src, Document& doc) : _s(src), _doc(doc) {}

    bool run(std::string* why) {
        _doc.clear();
        _colours.clear();
        _fontNumbers.clear();
        std::vector<State> stack;
        State st;
        size_t i = 0;
        int pendingSkip = 0;  // fallback characters of a "\uN" still to drop
        // Fallback characters are counted off before the destination is looked at. The lambda
        // reads st by reference, so a change made by control applies to the next character.
        auto put = [&](char c) -> bool {
            if (pendingSkip > 0) {
                --pendingSkip;
                return true;
            }
            if (st.dest == State::FontTable) {
                if (c == ';') {
                    if (_fontName.size() < 256) finishFont();
                    _fontName.clear();
                } else if (_fontName.size() < 256) {
                    _fontName += c;
                }
                return true;
            }
            // Each ';' closes an entry, even one with no components. Example:
            // "{\colortbl;\red255\green0\blue0;}" gives entry 0 as 0 and entry 1 as 0x0000FF, so
            // "\cf1" is red.
            if (st.dest == State::ColourTable) {
                if (c == ';') {
                    _colours.push_back(_hasColour ? _colour : 0);
                    _colour = 0, _hasColour = false;
                }
                return true;
            }
            if (st.dest != State::Text) return true;
            if (_doc.text.size() >= kMaxText) return fail(why, "the text is longer than the limit");
            // Searches the format list only when the format changes. The initial pair, default
            // format and index 0, is valid because clear() leaves the default format at index 0.
            if (!(st.format == _lastFormat)) {
                _lastIndex = uint16_t(_doc.formatIndex(st.format));
                _lastFormat = st.format;
            }
            _doc.text += c;
            _doc.charFormat.push_back(_lastIndex);
            return true;
        };
        while (i < _s.size()) {
            const char c = _s[i];
            if (c == '{') {
                if (int(stack.size()) >= kMaxDepth) return fail(why, "the groups nest too deeply");
                // Saved before the destination changes below, so the closing brace brings back the
                // outer one.
                stack.push_back(st);
                ++i;
                // "{\*\dest ...}": a destination we may not know.
                if (i + 1 < _s.size() && _s[i] == '\\' && _s[i + 1] == '*') {
                    // Only the "\*" is consumed. The word after it still goes through control,
                    // which can turn Skip into a table it knows; otherwise nested groups inherit
                    // Skip and stay silent.
                    st.dest = State::Skip;
                    i += 2;
                }
                pendingSkip = 0;
                continue;
            }
            if (c == '}') {
                // Catches a last name that has no ';' before the brace, as in "{\f0 Arial}".
                if (st.dest == State::FontTable && !_fontName.empty()) {
                    finishFont();
                    _fontName.clear();
                }
                if (stack.empty()) break;  // the document's end
                st = stack.back();
                stack.pop_back();
                ++i;
                pendingSkip = 0;
                continue;
            }
            // Raw line ends in the source are only layout; breaks in the text come from control
            // words or an escaped line end.
            if (c == '\r' || c == '\n') {
                ++i;
                continue;
            }
            if (c != '\\') {
                if (!put(c)) return false;
                ++i;
                continue;
            }
            // A control symbol or word.
            if (i + 1 >= _s.size()) break;
            const char n = _s[i + 1];
            if (!std::isalpha(static_cast<unsigned char>(n))) {
                i += 2;
                switch (n) {
                case '\\': case '{': case '}':
                    if (!put(n)) return false;
                    break;
                case '~':
                    if (!put(' ')) return false;
                    break;
                case '_':
                    if (!put('-')) return false;
                    break;
                case '\'': {
                    int v = 0, digits = 0;
                    while (digits < 2 && i < _s.size() && std::isxdigit(static_cast<unsigned char>(_s[i]))) {
                        const char h = char(std::tolower(static_cast<unsigned char>(_s[i])));
                        v = v * 16 + (h <= '9' ? h - '0' : h - 'a' + 10);
                        ++i, ++digits;
                    }
                    if (digits && !put(char(v))) return false;
                    break;
                }
                // An escaped line end is a paragraph break. For CR LF only the CR is taken here
                // and the LF is dropped as a raw line end, so one break results. The test for Text
                // keeps the break out of a font name.
                case '\r': case '\n':
                    if (st.dest == State::Text && !put('\n')) return false;
                    break;
                default: break;  // "\-", "\|", "\:" ... nothing to show
                }
                continue;
            }
            size_t j = i + 1;
            while (j < _s.size() && j - i <= 32 && std::isalpha(static_cast<unsigned char>(_s[j]))) ++j;
            const std::string_view word = _s.substr(i + 1, j - i - 1);
            bool hasParam = false, negative = false;
            int64_t param = 0;
            // A minus belongs to the word only when a digit follows; otherwise it stays in the
            // source as text.
            if (j < _s.size() && _s[j] == '-' && j + 1 < _s.size() && std::isdigit(static_cast<unsigned char>(_s[j + 1]))) {
                negative = true;
                ++j;
            }
            while (j < _s.size() && std::isdigit(static_cast<unsigned char>(_s[j]))) {
                hasParam = true;
                // Stops growing at nine digits, at most 999999999, so the value fits an int;
                // further digits are still consumed.
                if (param < 100000000) param = param * 10 + (_s[j] - '0');
                ++j;
            }
            // One space after a word is its delimiter and vanishes; a second one is text.
            if (j < _s.size() && _s[j] == ' ') ++j;
            i = j;
            const int p = int(negative ? -param : param);
            if (word == "u" && hasParam) {
                if (!put(fromUnicode(p))) return false;
                pendingSkip = st.uc;
                continue;
            }
            pendingSkip = 0;
            if (!control(word, hasParam, p, st, put)) return false;
        }
        // Formats hold indices into this list, which reaches the document only when the whole
        // source has been read.
        _doc.fonts = _fonts;
        if (_doc.formats.empty()) _doc.formats.push_back(CharFormat{});
        return true;
    }

private:
    // The order of the tests matters: words that open a destination count anywhere, then the
    // tables and Skip take their own words, and only in Text do the rest change the format or add
    // characters. Unknown words are ignored and answer true; false comes only from a failed put.
    template <class Put>
    bool control(std::string_view w, bool hasParam, int p, State& st, Put& put) {
        CharFormat& f = st.format;
        // "\b" and "\b1" switch on, "\b0" switches off.
        const bool on = !hasParam || p != 0;
        if (w == "fonttbl") st.dest = State::FontTable;
        else if (w == "colortbl") st.dest = State::ColourTable, _colour = 0, _hasColour = false;
        else if (skippedDestination(w)) st.dest = State::Skip;
        else if (st.dest == State::FontTable) {
            if (w == "f") _fontNumber = p;
        } else if (st.dest == State::ColourTable) {
            // Components go into 0x00BBGGRR, each replacing its own byte: red 255, green 128, blue
            // 0 gives 0x0080FF.
            const int v = std::clamp(p, 0, 255);
            if (w == "red") _colour = (_colour & 0xFFFF00u) | uint32_t(v), _hasColour = true;
            else if (w == "green") _colour = (_colour & 0xFF00FFu) | uint32_t(v) << 8, _hasColour = true;
            else if (w == "blue") _colour = (_colour & 0x00FFFFu) | uint32_t(v) << 16, _hasColour = true;
        } else if (st.dest == State::Skip) {
            // nothing inside a skipped destination counts
        } else if (w == "par" || w == "line" || w == "sect" || w == "page") return put('\n');
        else if (w == "tab") return put('\t');
        else if (w == "emdash") return put(char(0x97));
        else if (w == "endash") return put(char(0x96));
        else if (w == "bullet") return put(char(0x95));
        else if (w == "lquote") return put(char(0x91));
        else if (w == "rquote") return put(char(0x92));
        else if (w == "ldblquote") return put(char(0x93));
        else if (w == "rdblquote") return put(char(0x94));
        else if (w == "b") f.bold = on;
        else if (w == "i") f.italic = on;
        else if (w == "ul") f.underline = on;
        else if (w == "ulnone") f.underline = false;
        else if (w == "plain") f = CharFormat{};
        else if (w == "fs" && hasParam) f.halfPoints = uint16_t(std::clamp(p, 2, 1638));
        else if (w == "cf") f.colour = hasParam && p >= 0 && size_t(p) < _colours.size() ? _colours[size_t(p)] : 0;
        else if (w == "f" && hasParam) f.font = fontIndex(p);
        else if (w == "uc" && hasParam) st.uc = std::clamp(p, 0, 8);
        return true;
    }

    // Name and number are pushed together, so a position in _fontNumbers is also the index in
    // _fonts.
    void finishFont() {
        std::string name = _fontName;
        while (!name.empty() && (name.back() == ' ' || name.back() == ';')) name.pop_back();
        while (!name.empty() && name.front() == ' ') name.erase(0, 1);
        if (_fonts.size() < 1024) {
            _fonts.push_back(name);
            _fontNumbers.push_back(_fontNumber);
        }
    }

    // Font numbers may have gaps: with "\f0" and "\f5" in the table, "\f5" gives index 1. The
    // first match wins, and an unknown number falls back to index 0.
    uint16_t fontIndex(int number) const {
        for (size_t k = 0; k < _fontNumbers.size(); ++k)
            if (_fontNumbers[k] == number) return uint16_t(k);
        return 0;
    }

    // Empties the document, so that a caller who gets false never sees half a text.
    bool fail(std::string* why, const char* reason) {
        if (why) *why = reason;
        _doc.clear();
        return false;
    }

    // A view, not a copy: the source must outlive the parser.
    std::string_view _s;
    Document& _doc;
    std::vector<uint32_t> _colours;
    uint32_t _colour = 0;
    bool _hasColour = false;
    std::vector<std::string> _fonts;
    std::vector<int> _fontNumbers;
    std::string _fontName;
    int _fontNumber = 0;
    CharFormat _lastFormat;
    uint16_t _lastIndex = 0;
};

}  // namespace

// At or past the end it answers the last character's format, and for an empty text the first
// format. The static default gives the reference something lasting to refer to when formats is
// empty.
const CharFormat& Document::formatAt(size_t pos) const {
    static const CharFormat kDefault;
    if (pos < charFormat.size() && charFormat[pos] < formats.size()) return formats[charFormat[pos]];
    if (!charFormat.empty() && charFormat.back() < formats.size()) return formats[charFormat.back()];
    return formats.empty() ? kDefault : formats[0];
}

// Searches from the newest entry back. When the list is full, a new format gets the last entry's
// index, so indices stay below kMaxFormats and fit the uint16_t of charFormat.
size_t Document::formatIndex(const CharFormat& f) {
    for (size_t k = formats.size(); k-- > 0;)
        if (formats[k] == f) return k;
    if (formats.size() >= kMaxFormats) return formats.size() - 1;
    formats.push_back(f);
    return formats.size() - 1;
}

// Needs charFormat as long as text, and keeps it so. An end before start becomes a plain insertion
// at start. Example: replacing [1, 3) of "abcd" with "XYZ" gives "aXYZd", the three new characters
// sharing the format that 'b' had.
void Document::replace(size_t start, size_t end, std::string_view with) {
    start = std::min(start, text.size());
    end = std::clamp(end, start, text.size());
    if (formats.empty()) formats.push_back(CharFormat{});
    // Read before the erase below removes the entry. An insertion at 0 takes the first character's
    // format, and an empty text uses index 0.
    const uint16_t fmt = start < charFormat.size() && start < end ? charFormat[start]
                         : start > 0 && start - 1 < charFormat.size() ? charFormat[start - 1]
                         : !charFormat.empty() ? charFormat[0]
                                               : uint16_t(0);
    text.replace(start, end - start, with);
    charFormat.erase(charFormat.begin() + ptrdiff_t(start), charFormat.begin() + ptrdiff_t(end));
    charFormat.insert(charFormat.begin() + ptrdiff_t(start), with.size(), fmt);
}

// One default format stays, so index 0 is valid straight after a clear.
void Document::clear() {
    text.clear();
    charFormat.clear();
    formats.assign(1, CharFormat{});
    fonts.clear();
}

bool parse(std::string_view source, Document& out, std::string* why) {
    if (source.size() > kMaxSource) {
        out.clear();
        if (why) *why = "the file is larger than the limit";
        return false;
    }
    if (source.substr(0, 5) != "{\\rtf") {
        out.clear();
        if (source.size() > kMaxText) {
            if (why) *why = "the text is longer than the limit";
            return false;
        }
        // Plain text: line ends as "\n", CR LF as one.
        out.text.reserve(source.size());
        for (size_t i = 0; i < source.size(); ++i) {
            // Skips the CR of a pair and lets the LF through; a lone CR turns into "\n".
            // "a\r\nb\rc" becomes "a\nb\nc".
            if (source[i] == '\r' && i + 1 < source.size() && source[i + 1] == '\n') continue;
            out.text += source[i] == '\r' ? '\n' : source[i];
        }
        out.charFormat.assign(out.text.size(), 0);
        return true;
    }
    Parser p(source, out);
    return p.run(why);
}

// The blocks are joined first because the parser needs the source in one piece. A source with no
// bytes counts as plain text and gives an empty document and 0.
int streamIn(BlockReader read, void* cookie, Document& out, std::string* why) {
    std::string source;
    char block[4096];
    for (;;) {
        int got = 0;
        const int rc = read(cookie, block, int(sizeof block), got);
        if (rc != 0) {
            out.clear();
            if (why) *why = "the file could not be read";
            return rc;
        }
        if (got <= 0) break;
        // Keeps the append within the block when the reader reports more than its capacity.
        got = std::min(got, int(sizeof block));
        // Checked before appending, so the gathered source never grows past the limit.
        if (source.size() + size_t(got) > kMaxSource) {
            out.clear();
            if (why) *why = "the file is larger than the limit";
            return kParseError;
        }
        source.append(block, size_t(got));
    }
    return parse(source, out, why) ? 0 : kParseError;
}

}  // namespace plat::rtf
