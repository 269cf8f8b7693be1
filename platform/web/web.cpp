/*
 * Turns HTML into a Document of blocks and inline runs in code page 1252, lays those out as
 * positioned boxes for a given width, and paints and hit-tests the boxes. parseHtml lets Walker go
 * through gumbo's tree once; plainText and imageSources read the finished Document.
 * PageLayout::build must run before linkAt and paint, which use only the boxes it made, so the
 * Document is not needed for drawing. Pictures are known by their order in the document, and that
 * number ties imageSources, sizeOf, Box::image and pictureOf together.
 */
#include "platform/web/web.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>

namespace plat::web {

namespace g2 = gfx2d;

namespace {

// Entry i is the character of byte 0x80 + i; 0 marks a byte that has none, and the search skips
// it.
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The no-break space becomes a plain blank here, so Walker::text later folds it with the blanks
// around it. Code points under 0x80 and from 0xA0 to 0xFF keep their number; the rest are looked
// up in the table, so 0x20AC, found at index 0, gives byte 0x80.
char toCp1252(uint32_t u) {
    if (u == 0xA0) return ' ';
    if (u < 0x80 || (u >= 0xA0 && u < 0x100)) return char(u);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] && kCp1252High[i] == u) return char(0x80 + i);
    return '?';
}

// UTF-8 (gumbo's text) as code page 1252; a broken sequence gives "?".
std::string fromUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The number of continuation bytes the lead byte announces; -1 for a byte that cannot
        // start a sequence, such as a stray continuation byte.
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // A sequence that would run past the end counts as broken. For a single byte the bound is
        // one higher, so that the last character of the string still passes. Only one byte is
        // skipped after a "?", so decoding picks up again at the next valid lead byte.
        if (n < 0 || i + size_t(n) >= s.size() + (n == 0 ? 1 : 0)) {
            out += '?';
            ++i;
            continue;
        }
        // Keeps the payload bits of the lead byte: five for n = 1, four for 2, three for 3. The
        // bytes C3 A9 give 3, then 3 << 6 | 0x29 = 0xE9.
        uint32_t u = n == 0 ? c : c & (0x3Fu >> n);
        bool ok = true;
        for (int k = 1; k <= n; ++k) {
            if (i + size_t(k) >= s.size()) {
                ok = false;
                break;
            }
            const auto d = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((d >> 6) != 2) {
                ok = false;
                break;
            }
            u = u << 6 | (d & 0x3Fu);
        }
        if (!ok) {
            out += '?';
            ++i;
            continue;
        }
        out += toCp1252(u);
        i += size_t(n) + 1;
    }
    return out;
}

// Collects text and pictures into one open block at a time and appends it to the document when a
// block boundary comes. Bold, italic and link are state of the walk: an element sets them, walks
// its children and puts the old value back, so nesting works and each inline takes the values in
// force when it is made.
class Walker {
public:
    explicit Walker(Document& doc) : _doc(doc) {}

    void walk(const GumboNode* node, int depth) {
        // The recursion follows the nesting of the page, so the depth limit bounds the stack;
        // whatever lies deeper is left out.
        if (depth > kMaxDepth || !node) return;
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA) {
            text(node->v.text.text);
            return;
        }
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT && node->type != GUMBO_NODE_TEMPLATE) return;
        const GumboVector* children = node->type == GUMBO_NODE_DOCUMENT ? &node->v.document.children : &node->v.element.children;
        if (node->type == GUMBO_NODE_DOCUMENT) return walkChildren(children, depth);
        const GumboTag tag = node->v.element.tag;
        switch (tag) {
        // Nothing of these shows or runs.
        case GUMBO_TAG_SCRIPT: case GUMBO_TAG_STYLE: case GUMBO_TAG_OBJECT: case GUMBO_TAG_EMBED:
        case GUMBO_TAG_APPLET: case GUMBO_TAG_IFRAME: case GUMBO_TAG_FRAME: case GUMBO_TAG_FRAMESET:
        case GUMBO_TAG_NOSCRIPT: case GUMBO_TAG_TEMPLATE: case GUMBO_TAG_PARAM: case GUMBO_TAG_META:
        case GUMBO_TAG_LINK: case GUMBO_TAG_BASE:
            return;
        case GUMBO_TAG_TITLE:
            _inTitle = true;
            walkChildren(children, depth);
            _inTitle = false;
            return;
        case GUMBO_TAG_BR:
            // The text after the break opens a fresh block with default kind and level, while
            // bold, italic and link carry on because the walker holds them.
            endBlock();
            return;
        case GUMBO_TAG_IMG: {
            const GumboAttribute* src = gumbo_get_attribute(&node->v.element.attributes, "src");
            // Pictures without a src or beyond the limit get no inline at all and so take no
            // picture number.
            if (src && _images < kMaxImages) {
                Inline in;
                in.kind = Inline::Image;
                in.text = fromUtf8(src->value);
                in.link = _link;
                current().items.push_back(std::move(in));
                ++_images;
            }
            return;
        }
        case GUMBO_TAG_H1: case GUMBO_TAG_H2: case GUMBO_TAG_H3: case GUMBO_TAG_H4: case GUMBO_TAG_H5:
        case GUMBO_TAG_H6:
            // Relies on gumbo's heading tags being consecutive: H3 gives 2 + 1 = 3.
            return block(Block::Heading, int(tag - GUMBO_TAG_H1) + 1, children, depth);
        case GUMBO_TAG_P: case GUMBO_TAG_DIV: case GUMBO_TAG_BLOCKQUOTE: case GUMBO_TAG_PRE:
        case GUMBO_TAG_CENTER: case GUMBO_TAG_ADDRESS: case GUMBO_TAG_DD: case GUMBO_TAG_DT:
        case GUMBO_TAG_CAPTION: case GUMBO_TAG_HR: case GUMBO_TAG_FORM:
            return block(Block::Paragraph, 0, children, depth);
        case GUMBO_TAG_UL: case GUMBO_TAG_OL: case GUMBO_TAG_DL:
            // Text before the list must not run into its first item, nor the last item into what
            // follows, so the block is ended on both sides.
            endBlock();
            ++_listDepth;
            walkChildren(children, depth);
            --_listDepth;
            endBlock();
            return;
        case GUMBO_TAG_LI:
            // An item outside any list still counts as depth 1 and gets an indent.
            return block(Block::ListItem, std::max(1, _listDepth), children, depth);
        case GUMBO_TAG_TR:
            endBlock();
            _inRow = true, _cells = 0;
            // Opens the block before the cells are walked, so that their text lands in a block of
            // this kind.
            current().kind = Block::TableRow;
            walkChildren(children, depth);
            _inRow = false;
            endBlock();
            return;
        case GUMBO_TAG_TD: case GUMBO_TAG_TH: {
            // A lone tab is the cell separator, put before each cell of the row but the first;
            // build and plainText recognise it by comparing the text with "\t". An empty cell
            // still leaves its separator, which keeps later cells in their columns.
            if (_inRow && _cells++ > 0) {
                Inline sep;
                sep.text = "\t";
                current().items.push_back(std::move(sep));
                // A blank pending from between the cells must not become part of the new cell's
                // text.
                _space = false;
            }
            const bool bold = _bold;
            if (tag == GUMBO_TAG_TH) _bold = true;
            walkChildren(children, depth);
            _bold = bold;
            return;
        }
        case GUMBO_TAG_B: case GUMBO_TAG_STRONG: {
            const bool was = _bold;
            _bold = true;
            walkChildren(children, depth);
            _bold = was;
            return;
        }
        case GUMBO_TAG_I: case GUMBO_TAG_EM: case GUMBO_TAG_CITE: {
            const bool was = _italic;
            _italic = true;
            walkChildren(children, depth);
            _italic = was;
            return;
        }
        case GUMBO_TAG_A: {
            const GumboAttribute* href = gumbo_get_attribute(&node->v.element.attributes, "href");
            const int was = _link;
            // Inlines keep an index into the links, not the address. An anchor without href, or
            // one past the limit, leaves the link in force as it was.
            if (href && _doc.links.size() < 10000) {
                _doc.links.push_back(fromUtf8(href->value));
                _link = int(_doc.links.size()) - 1;
            }
            walkChildren(children, depth);
            _link = was;
            return;
        }
        default:
            return walkChildren(children, depth);
        }
    }

    // Must be called after the walk: text at the end that no block element closes is still in the
    // open block.
    void finish() { endBlock(); }

private:
    void walkChildren(const GumboVector* children, int depth) {
        for (unsigned k = 0; k < children->length; ++k) walk(static_cast<const GumboNode*>(children->data[k]), depth + 1);
    }

    // Ends the open block first, so nested block elements give a flat sequence. In a div holding
    // only a paragraph, the div's own block is still empty when the paragraph starts and is
    // dropped, leaving one block.
    void block(Block::Kind kind, int level, const GumboVector* children, int depth) {
        endBlock();
        current().kind = kind;
        current().level = level;
        const bool bold = _bold;
        if (kind == Block::Heading) _bold = true;
        walkChildren(children, depth);
        _bold = bold;
        endBlock();
    }

    // Opens a block on demand. Clearing the pending blank here keeps blanks out of the start of a
    // block.
    Block& current() {
        if (!_open) {
            _block = Block{};
            _open = true;
            _space = false;
        }
        return _block;
    }

    void endBlock() {
        if (!_open) return;
        _open = false;
        // Trims trailing blanks, and goes on to the run before when a run becomes empty. A picture
        // or a cell separator stops the trimming.
        while (!_block.items.empty() && _block.items.back().kind == Inline::Text) {
            std::string& t = _block.items.back().text;
            while (!t.empty() && t.back() == ' ') t.pop_back();
            if (!t.empty()) break;
            _block.items.pop_back();
        }
        // A block with nothing in it is dropped, so empty elements take no space on the page.
        if (!_block.items.empty() && _doc.blocks.size() < kMaxBlocks) _doc.blocks.push_back(std::move(_block));
    }

    // Folds each stretch of white space to one blank, across nodes as well: _space remembers white
    // space seen at the end of one node until the next visible character, in this node or a later
    // one, decides where the blank goes.
    void text(const char* utf8) {
        const std::string t = fromUtf8(utf8 ? utf8 : "");
        if (_inTitle) {
            if (_doc.title.size() < 1024) _doc.title += t;
            return;
        }
        std::string out;
        for (char c : t) {
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
                _space = true;
                continue;
            }
            // A blank before a new run stays with the run before it: a link starts at its word.
            if (_space && out.empty() && hasText() && _block.items.back().kind == Inline::Text &&
                _block.items.back().text != "\t") {
                _block.items.back().text += ' ';
                _space = false;
            }
            // Reached with the blank still pending inside a run or after a picture, where there is
            // no text run to take it. At the start of a block it is dropped.
            if (_space && (!out.empty() || hasText())) out += ' ';
            _space = false;
            out += c;
        }
        // A node of white space only leaves _space set but opens no block, so the line breaks
        // between tags make no empty paragraphs.
        if (out.empty()) return;
        Block& b = current();
        // Runs of the same look are merged, so a word split over two elements stays one word when
        // build breaks lines.
        if (!b.items.empty() && b.items.back().kind == Inline::Text && b.items.back().text != "\t" &&
            b.items.back().bold == _bold && b.items.back().italic == _italic && b.items.back().link == _link) {
            b.items.back().text += out;
            return;
        }
        Inline in;
        in.text = std::move(out);
        in.bold = _bold, in.italic = _italic, in.link = _link;
        b.items.push_back(std::move(in));
    }

    // Whether the open block has content that a blank could follow; separators do not count.
    // Without an open block, _block holds leftovers and must not be read.
    bool hasText() const {
        if (!_open) return false;
        for (const Inline& in : _block.items)
            if (in.kind == Inline::Image || (!in.text.empty() && in.text != "\t")) return true;
        return false;
    }

    Document& _doc;
    // Meaningful only while _open is true; current() resets it.
    Block _block;
    bool _open = false, _space = false, _bold = false, _italic = false, _inTitle = false, _inRow = false;
    // _link is an index into the document's links, -1 outside a link.
    int _link = -1, _listDepth = 0, _cells = 0;
    size_t _images = 0;
};

// Fonts by index: bit 0 bold, bit 1 italic, bit 2 underline, bits 3-4 the size (0 body, 1..3
// headings 1, 2 and 3 and smaller).
constexpr int kFontCount = 32;
// A bold link in a level 2 heading gives 1 + 4 + (2 << 3) = 21. The highest value is 31, within
// kFontCount.
uint8_t fontIndex(const Block& b, const Inline& in) {
    int size = b.kind == Block::Heading ? std::min(b.level, 3) : 0;
    return uint8_t((in.bold ? 1 : 0) | (in.italic ? 2 : 0) | (in.link >= 0 ? 4 : 0) | size << 3);
}

}  // namespace

// A cell separator becomes one blank, so a row with the cells "a" and "b" reads "a b"; each block
// with text ends in a line break.
std::string Document::plainText() const {
    std::string out;
    for (const Block& b : blocks) {
        const size_t before = out.size();
        for (const Inline& in : b.items)
            if (in.kind == Inline::Text) out += in.text == "\t" ? std::string(" ") : in.text;
        // A block of pictures only has no line of text.
        if (out.size() > before) out += '\n';
    }
    return out;
}

// The position in the result is the picture number that build passes to sizeOf and paint to
// pictureOf.
std::vector<std::string> Document::imageSources() const {
    std::vector<std::string> out;
    for (const Block& b : blocks)
        for (const Inline& in : b.items)
            if (in.kind == Inline::Image) out.push_back(in.text);
    return out;
}

bool parseHtml(std::string_view html, Document& out, std::string* why) {
    // Cleared before any check, so a failed call leaves an empty document rather than the previous
    // page.
    out = Document{};
    if (html.size() > kMaxPage) {
        if (why) *why = "the page is larger than the limit";
        return false;
    }
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 100;
    GumboOutput* parsed = gumbo_parse_with_options(&options, html.data(), html.size());
    if (!parsed) {
        if (why) *why = "the page could not be read";
        return false;
    }
    Walker w(out);
    // The walk must come before the parser's output is destroyed, since the nodes belong to it;
    // the document keeps only converted copies of their text.
    w.walk(parsed->document, 0);
    w.finish();
    gumbo_destroy_output(&options, parsed);
    return true;
}

// The path an address names, or an empty string when it has a scheme other than file:. Of the
// percent escapes only %20 is decoded.
std::string localFile(const std::string& address) {
    std::string a = address;
    for (size_t p = a.find("%20"); p != std::string::npos; p = a.find("%20", p + 1)) a.replace(p, 3, " ");
    // The word passed in must be lower case, as only the address is folded.
    auto startsNoCase = [&](const char* w) {
        for (size_t i = 0; w[i]; ++i)
            if (i >= a.size() || std::tolower(static_cast<unsigned char>(a[i])) != w[i]) return false;
        return true;
    };
    if (startsNoCase("file:")) {
        a = a.substr(5);
        while (a.size() > 1 && a[0] == '/' && a[1] == '/') a = a.substr(1);
        return a;
    }
    const size_t colon = a.find(':');
    if (colon != std::string::npos && colon > 1) {
        const std::string scheme = a.substr(0, colon);
        if (std::all_of(scheme.begin(), scheme.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
            }))
            return {};
    }
    return a;
}

// The cache is shared by every PageLayout and filled at first use. build measures and paint draws
// with the same font objects, so the widths agree. Any heading size is bold even without bit 0.
const g2::FontPtr& PageLayout::font(uint8_t index) const {
    static std::array<g2::FontPtr, kFontCount> fonts;
    g2::FontPtr& f = fonts[index % kFontCount];
    if (!f) {
        static constexpr int kHeights[4] = {-12, -22, -17, -14};
        const int size = (index >> 3) & 3;
        f = g2::Font::create(kHeights[size], (index & 1) || size ? 700 : 400, (index & 2) != 0, "Arial", (index & 4) != 0);
    }
    return f;
}

void PageLayout::build(const Document& doc, int width, const ImageSize& sizeOf) {
    _boxes.clear();
    // At least one pixel stays between the margins, however narrow the view is.
    const int right = std::max(width - kMargin, kMargin + 1);
    // The cells of a run of table rows line up: each column starts after the widest cell before.
    std::vector<std::vector<int>> columnStarts(doc.blocks.size());
    {
        // Pictures outside tables are counted too, so that sizeOf gets the same number here as in
        // the layout pass below.
        int image = 0;
        for (size_t bi = 0; bi < doc.blocks.size();) {
            if (doc.blocks[bi].kind != Block::TableRow) {
                for (const Inline& in : doc.blocks[bi].items) image += in.kind == Inline::Image;
                ++bi;
                continue;
            }
            size_t end = bi;
            std::vector<int> widths;
            for (; end < doc.blocks.size() && doc.blocks[end].kind == Block::TableRow; ++end) {
                size_t cell = 0;
                int w = 0;
                for (const Inline& in : doc.blocks[end].items) {
                    if (in.kind == Inline::Text && in.text == "\t") {
                        if (widths.size() <= cell) widths.resize(cell + 1, 0);
                        widths[cell] = std::max(widths[cell], w);
                        ++cell, w = 0;
                        continue;
                    }
                    w += in.kind == Inline::Image ? (sizeOf ? sizeOf(image++).cx : 0)
                                                  : font(fontIndex(doc.blocks[end], in))->textWidth(in.text);
                }
                // The last cell has no separator after it, so its width is recorded here.
                if (widths.size() <= cell) widths.resize(cell + 1, 0);
                widths[cell] = std::max(widths[cell], w);
            }
            // Offsets from the row's indent, with 24 pixels between columns: widths 40, 60 and 30
            // give starts 0, 64 and 148. The last column's width is not needed, and no start
            // passes the right margin.
            std::vector<int> starts(1, 0);
            for (size_t k = 0; k + 1 < widths.size() && k < 64; ++k)
                starts.push_back(std::min(starts.back() + widths[k] + 24, std::max(0, right - kMargin)));
            for (size_t k = bi; k < end; ++k) columnStarts[k] = starts;
            bi = end;
        }
    }
    int y = kMargin, image = 0;
    for (size_t bi = 0; bi < doc.blocks.size(); ++bi) {
        const Block& b = doc.blocks[bi];
        const int indent = kMargin + (b.kind == Block::ListItem ? 16 * b.level : 0);
        int x = indent, lineTop = y, lineHeight = 0;
        size_t lineFirst = _boxes.size();
        auto newLine = [&] {
            if (lineHeight == 0) lineHeight = font(0)->height();
            // Text boxes sit on the line's bottom, so that a picture beside them keeps the baseline.
            for (size_t k = lineFirst; k < _boxes.size(); ++k) {
                Box& bx = _boxes[k];
                const int h = bx.rect.height();
                bx.rect.top = lineTop + lineHeight - h;
                bx.rect.bottom = bx.rect.top + h;
            }
            lineTop += lineHeight + 2;
            lineHeight = 0;
            x = indent;
            lineFirst = _boxes.size();
        };
        if (b.kind == Block::ListItem) {
            Box mark;
            // Item -1 matches no inline, so the first word never joins the box of the mark.
            mark.block = int(bi), mark.item = -1, mark.text = "\xB7";
            mark.font = 1;
            const int h = font(1)->height();
            mark.rect = {indent - 10, lineTop, indent - 2, lineTop + h};
            _boxes.push_back(mark);
            lineHeight = h;
        }
        size_t cell = 0;
        for (size_t ii = 0; ii < b.items.size(); ++ii) {
            const Inline& in = b.items[ii];
            if (in.kind == Inline::Image) {
                const g2::Size s = sizeOf ? sizeOf(image) : g2::Size{};
                // Breaks only when something is already on the line; a picture wider than the page
                // then stands at the indent instead of causing empty lines.
                if (x > indent && x + s.cx > right) newLine();
                Box bx;
                bx.block = int(bi), bx.item = int(ii), bx.link = in.link, bx.image = image++;
                bx.rect = {x, lineTop, x + s.cx, lineTop + s.cy};
                _boxes.push_back(bx);
                x += s.cx + 4;
                lineHeight = std::max(lineHeight, s.cy);
                continue;
            }
            if (in.text == "\t") {
                ++cell;
                const std::vector<int>& starts = columnStarts[bi];
                // Moves to the column's start, but at least 8 pixels on when the cell before
                // reached past it. Cells beyond the computed starts simply follow 24 pixels later.
                x = cell < starts.size() ? std::max(x + 8, indent + starts[cell]) : x + 24;
                continue;
            }
            const uint8_t fi = fontIndex(b, in);
            const g2::Font& f = *font(fi);
            const int h = f.height();
            // Word by word; a word keeps its following blank.
            size_t p = 0;
            while (p < in.text.size()) {
                size_t e = in.text.find(' ', p);
                e = e == std::string::npos ? in.text.size() : e + 1;
                const std::string word = in.text.substr(p, e - p);
                const int w = f.textWidth(word);
                // The blank after a word may hang over the margin: with right = 200 and x = 170, a
                // word of 30 plus its blank still fits.
                const int wNoBlank = word.back() == ' ' ? f.textWidth(word.data(), word.size() - 1) : w;
                if (x > indent && x + wNoBlank > right) newLine();
                // A link's underline stops at its last word: the blank after it is left out.
                const bool cut = in.link >= 0 && word.back() == ' ';
                const std::string shown = cut ? word.substr(0, word.size() - 1) : word;
                const int shownRight = x + (cut ? wNoBlank : w);
                // Joined to the box before when it continues the same run on the same line.
                if (!_boxes.empty() && _boxes.size() > lineFirst && _boxes.back().block == int(bi) &&
                    _boxes.back().item == int(ii) && _boxes.back().image < 0) {
                    // The blank left out after the previous link word is needed again once another
                    // word follows in the same box; x had already moved past it.
                    if (_boxes.back().blankCut) _boxes.back().text += ' ';
                    _boxes.back().text += shown;
                    _boxes.back().rect.right = shownRight;
                    _boxes.back().blankCut = cut;
                } else {
                    Box bx;
                    bx.block = int(bi), bx.item = int(ii), bx.link = in.link, bx.font = fi, bx.text = shown;
                    bx.rect = {x, lineTop, shownRight, lineTop + h};
                    bx.blankCut = cut;
                    _boxes.push_back(std::move(bx));
                }
                x += w;
                lineHeight = std::max(lineHeight, h);
                p = e;
            }
        }
        // Also places the boxes of the last line, which nothing else would align.
        newLine();
        y = lineTop + (b.kind == Block::Heading || b.kind == Block::Paragraph ? 6 : 2);
    }
    // The full height of the page with its bottom margin, in the unscrolled coordinates of the
    // boxes.
    _height = y + kMargin;
}

// Takes page coordinates, so a caller with a scrolled view adds the scroll offset first. The
// answer indexes the document's links; the right and bottom edges lie outside a box.
int PageLayout::linkAt(int x, int y) const {
    for (const Box& b : _boxes)
        if (b.link >= 0 && x >= b.rect.left && x < b.rect.right && y >= b.rect.top && y < b.rect.bottom) return b.link;
    return -1;
}

// The point (x0, y0) is the view's corner on the DC and scrollY the page row shown at its top. A
// box partly in view is drawn whole, so drawing may reach past the view's edges. The DC keeps the
// mode, font and colour set here.
void PageLayout::paint(g2::DC& dc, int x0, int y0, int scrollY, int viewHeight,
                       const std::function<const g2::Bitmap*(int image)>& pictureOf) const {
    dc.setBkMode(g2::TRANSPARENT);
    for (const Box& b : _boxes) {
        if (b.rect.bottom - scrollY < 0 || b.rect.top - scrollY > viewHeight) continue;
        const int x = x0 + b.rect.left, y = y0 + b.rect.top - scrollY;
        if (b.image >= 0) {
            // A picture that is not available is skipped, while the space build gave it stays
            // empty.
            if (const g2::Bitmap* pic = pictureOf ? pictureOf(b.image) : nullptr)
                dc.drawBitmap(x, y, b.rect.width(), b.rect.height(), *pic, 0, 0);
            continue;
        }
        dc.selectFont(font(b.font));
        dc.setTextColour(b.link >= 0 ? g2::rgb(0, 0, 255) : g2::rgb(20, 20, 20));
        dc.textOut(x, y, b.text);
    }
}

}  // namespace plat::web
