#pragma once
// Reads the small part of RTF that the credits text uses: the font table of the first line and
// body lines of text with font, size, bold, underline and line-end controls, into runs and the
// table of distinct styles the credits window turns into fonts.
#include <cstddef>
#include <string>
#include <vector>

class RtfTextReader {
public:
    static constexpr int kMaxFonts = 10;     // font numbers 0..9
    static constexpr size_t kMaxStyles = 32;
    static constexpr size_t kMaxRuns = 1000;

    struct Run {
        std::string text;
        int font = 0;
        int size = 0;  // half points, the value after "fs"
        bool bold = false, underline = false, lineEnd = false;
        int style = 0;
    };
    struct Style {
        std::string fontName;
        int size = 0;
        bool bold = false, underline = false;
    };

    // 1 on success; 0 when the file cannot be opened or has no font table (nothing read).
    int read(const std::string& file);
    // The same over the file's text.
    int readText(const std::string& text);

    int fontCount() const { return _fontCount; }
    const std::string& fontName(int font) const { return _fonts[size_t(font)]; }
    const std::vector<Run>& runs() const { return _runs; }
    const std::vector<Style>& styles() const { return _styles; }

private:
    void clear();
    void readBodyLine(std::string line);
    // Ends the current run when it has text; the next starts with its font, size and flags.
    void endRun(bool lineEnd);
    void assignStyles();

    std::string _fonts[kMaxFonts];
    int _fontCount = 0;
    std::vector<Run> _runs;
    Run _current;
    std::vector<Style> _styles;
    bool _runsCut = false, _badFontLogged = false;
};
