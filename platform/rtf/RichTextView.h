#pragma once
// The read-only rich-text control: a child window showing a rich-text document word-wrapped in
// its formatting rectangle, scrolled by lines (vertical bar, wheel). It answers the text
// operations of the rich edit control the shell's views are written against: find, select and
// replace the selection, lines and their first characters, the position of a character (kept
// per character, so constant time), the format at the selection, the selected text.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtf/rtf.h"
#include "platform/video/gfx2d.h"
#include "platform/video/ui.h"

namespace plat::rtf {

class RichTextView {
public:
    RichTextView() = default;
    ~RichTextView();
    RichTextView(const RichTextView&) = delete;
    RichTextView& operator=(const RichTextView&) = delete;

    // The control as a child of parent over rect; every message goes first to hook (when set),
    // which answers true when it has handled it. False when the window cannot be made.
    using Hook = std::function<bool(uint32_t msg, uintptr_t wParam, intptr_t lParam, intptr_t& result)>;
    bool create(ui::Handle parent, const ui::Rect& rect, int id, uint32_t style, Hook hook = {});
    void destroy();
    ui::Handle window() const { return _window; }
    // The control's own handling of a message (for a hook that wants it first).
    intptr_t defaultProc(uint32_t msg, uintptr_t wParam, intptr_t lParam);

    // Replaces all text with the streamed source: 0, the reader's code or kParseError; on an
    // error the control is left empty.
    int streamIn(BlockReader read, void* cookie, std::string* why = nullptr);
    void setDocument(Document doc);
    const Document& document() const { return _doc; }
    const std::string& text() const { return _doc.text; }
    int textLength() const { return int(_doc.text.size()); }

    void setBackground(gfx2d::Colour c);
    gfx2d::Colour background() const { return _background; }
    void setFormatRect(const ui::Rect& r);
    const ui::Rect& formatRect() const { return _formatRect; }
    void hideSelection(bool hide);
    bool selectionHidden() const { return _hideSelection; }

    // The first position of what at or after from, -1 when none; without regard to case.
    int find(const std::string& what, int from = 0) const;
    // Selects [start, end) (clamped; -1 as end: to the text's end).
    void setSelection(int start, int end);
    int selectionStart() const { return _selStart; }
    int selectionEnd() const { return _selEnd; }
    void replaceSelection(const std::string& with);
    // The selected text, at most maxChars characters (longer selections come cut).
    std::string selectedText(size_t maxChars) const;
    // The format of the selection's first character.
    const CharFormat& selectionFormat() const { return _doc.formatAt(size_t(_selStart)); }

    int lineCount() const {
        ensureLayout();
        return int(_lines.size());
    }
    int firstVisibleLine() const {
        ensureLayout();
        return _firstLine;
    }
    // The first character of a line (-1 outside), its length without the line's break.
    int lineIndex(int line) const;
    int lineLength(int line) const;
    int lineFromChar(int pos) const;
    // The top-left of a character in client coordinates (the text's end: after the last one).
    ui::Point posFromChar(int pos) const;
    // Scrolls so that the line is the first visible one (clamped).
    void scrollToLine(int line);

    void paint();

private:
    struct Line {
        int start = 0, end = 0;  // [start, end): the characters shown; the break follows
        int next = 0;            // the next line's first character
        int top = 0, height = 0, ascent = 0;
        int endX = 0;  // x after the last character shown
    };
    // The layout is worked out when it is next needed, once for any number of changes.
    void doLayout();
    void ensureLayout() const {
        if (_dirty) const_cast<RichTextView*>(this)->doLayout();
    }
    void updateScrollBar();
    const gfx2d::FontPtr& fontFor(const CharFormat& f);

    ui::Handle _window = nullptr;
    Hook _hook;
    Document _doc;
    gfx2d::Colour _background = 0xFFFFFF;
    ui::Rect _formatRect;
    bool _formatRectSet = false, _hideSelection = false, _dirty = true;
    int _selStart = 0, _selEnd = 0, _firstLine = 0;
    std::vector<Line> _lines;
    std::vector<int> _charX;      // x of each character (one more: the end), unscrolled
    std::vector<int> _charLine;   // line of each character (one more: the end)
    struct CachedFont {
        CharFormat key;
        gfx2d::FontPtr font;
    };
    std::vector<CachedFont> _fonts;
};

}  // namespace plat::rtf
