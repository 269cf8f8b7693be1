#pragma once
// The minimal page view's model: an HTML page as blocks (paragraphs, headings, list items,
// table rows) of text runs, links and pictures, and their layout in a width. Scripts, styles,
// objects, embeds, applets and frames are dropped: nothing of a page runs. Only "file:" and
// relative addresses name something the view loads.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/video/gfx2d.h"
#include "platform/video/ui.h"

namespace plat::web {

struct Inline {
    enum Kind : uint8_t { Text, Image } kind = Text;
    std::string text;  // Text: code page 1252 characters; Image: the picture's address
    bool bold = false, italic = false;
    int link = -1;  // index into Document::links
};

struct Block {
    enum Kind : uint8_t { Paragraph, Heading, ListItem, TableRow } kind = Paragraph;
    int level = 0;  // Heading: 1..6; ListItem: nesting from 1
    std::vector<Inline> items;
};

struct Document {
    std::string title;
    std::vector<Block> blocks;
    std::vector<std::string> links;  // the HREF of each link, as written
    // Every block's text, each ending with "\n" (table cells apart by a blank).
    std::string plainText() const;
    std::vector<std::string> imageSources() const;
};

constexpr size_t kMaxPage = 4u << 20;
constexpr int kMaxDepth = 200;          // deeper elements are not read
constexpr size_t kMaxBlocks = 20000;
constexpr size_t kMaxImages = 64;

// False, with the reason, for a page over the size limit; anything else parses.
bool parseHtml(std::string_view html, Document& out, std::string* why = nullptr);

// The local file an address names ("file:" or relative, "%20" as a blank); empty for any other
// scheme (http:, javascript:, about: ...). A drive letter is a path.
std::string localFile(const std::string& address);

// Boxes of a page laid out in a width: words wrapped, headings larger and bold, list items
// indented behind a mark, table rows' cells one after the other, pictures at their size.
struct Box {
    ui::Rect rect;  // page coordinates (0, 0 at the page's top-left)
    int block = 0, item = 0;
    std::string text;  // Text boxes
    int link = -1;
    int image = -1;  // index into the sources of imageSources(); -1 for text
    uint8_t font = 0;  // index into PageLayout's fonts
    bool blankCut = false;  // a link's blank after its last word, not shown
};

class PageLayout {
public:
    // sizeOf(image index) gives a picture's width and height (0, 0 when it has none).
    using ImageSize = std::function<gfx2d::Size(int image)>;
    void build(const Document& doc, int width, const ImageSize& sizeOf);
    const std::vector<Box>& boxes() const { return _boxes; }
    int height() const { return _height; }
    // The link under a page point, -1 when none.
    int linkAt(int x, int y) const;
    // Paints the boxes that show in the view (the page scrolled up by scrollY) at (x0, y0).
    void paint(gfx2d::DC& dc, int x0, int y0, int scrollY, int viewHeight,
               const std::function<const gfx2d::Bitmap*(int image)>& pictureOf) const;
    static constexpr int kMargin = 10;

private:
    const gfx2d::FontPtr& font(uint8_t index) const;
    std::vector<Box> _boxes;
    int _height = 0;
};

}  // namespace plat::web
