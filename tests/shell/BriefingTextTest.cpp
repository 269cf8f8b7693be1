// The briefing's rich text and pages: the RTF reader, the text view with the pilot's header,
// the link file, the link view's hit test and requests, the page view's link rules, and the two
// briefing panes, on the null host.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/GoldenPicture.h"
#include "Recipe.h"
#include "ShellTestSupport.h"
#include "platform/rtf/rtf.h"
#include "platform/web/web.h"
#include "shell/BriefingHtmlPane.h"
#include "shell/BriefingLinkView.h"
#include "shell/BriefingTextPane.h"
#include "shell/RecordServices.h"

namespace {

using namespace shelltest;
namespace rtf = plat::rtf;

// --- The reader -------------------------------------------------------------------------------

TEST(RichTextReader, TextOfTheSubset) {
    // The font and colour tables add no text, \par and \line both become one newline, and the
    // space after a control word only ends it: "Next\line end" reads as "Next", newline, "end".
    // The last row has no RTF opening and is taken as plain text, its CR LF reduced to one
    // newline.
    const struct {
        const char* source;
        const char* text;
    } cases[] = {
        {"{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue255;}Plain\\par Next\\line end\\tab x}",
         "Plain\nNext\nend\tx"},
        // "\uN" drops its one fallback character; "\'hh" is the code page's byte.
        {"{\\rtf1 caf\\'e9 \\u8217? \\u233\\'3f}", "caf\xe9 \x92 \xe9"},
        // Unknown destinations, pictures and control words show nothing.
        {"{\\rtf1 a{\\*\\generator Writer;}b{\\pict\\pngblip 89504e47}c\\unknownword d}", "abcd"},
        {"{\\rtf1 \\{braces\\} and \\\\ back}", "{braces} and \\ back"},
        {"no rich text\r\nat all", "no rich text\nat all"},
    };
    for (const auto& c : cases) {
        rtf::Document d;
        ASSERT_TRUE(rtf::parse(c.source, d)) << c.source;
        EXPECT_EQ(d.text, c.text) << c.source;
        // There is one format for each byte of the text, so a text position can index the formats
        // directly.
        EXPECT_EQ(d.charFormat.size(), d.text.size());
    }
}

TEST(RichTextReader, FormatsFollowGroupsAndTheColourTable) {
    rtf::Document d;
    ASSERT_TRUE(rtf::parse("{\\rtf1{\\colortbl;\\red0\\green0\\blue255;\\red0\\green0\\blue254;}"
                           "a{\\cf1\\ul\\b Link}b\\cf2\\ul c\\ulnone d\\ul0 \\i e}",
                           d));
    // The positions below count in this string: "a" is 0, "Link" 1 to 4, "b" 5, "c" 6, "d" 7 and
    // "e" 8.
    ASSERT_EQ(d.text, "aLinkbcde");
    EXPECT_FALSE(d.formatAt(0).underline);
    for (size_t i = 1; i <= 4; ++i) {
        EXPECT_TRUE(d.formatAt(i).underline);
        EXPECT_TRUE(d.formatAt(i).bold);
        // Red is the lowest byte, so a blue of 255 reads as 0xFF0000. The colour table opens with
        // an empty entry, which is number 0; \cf1 is therefore the first colour written out.
        EXPECT_EQ(d.formatAt(i).colour, 0xFF0000u);
    }
    // The group's end restores the format before it.
    EXPECT_EQ(d.formatAt(5), rtf::CharFormat{});
    // \cf2 is the blue of 254, one step from the link colour. The reader must keep the two apart,
    // since the link view tells links from other underlined words by exactly this difference.
    EXPECT_EQ(d.formatAt(6).colour, 0xFE0000u);
    EXPECT_TRUE(d.formatAt(6).underline);
    EXPECT_FALSE(d.formatAt(7).underline);
    EXPECT_TRUE(d.formatAt(8).italic);
    EXPECT_FALSE(d.formatAt(8).underline);
}

// The limit lies somewhere between 101 and 301 groups, counting the outer one. A refusal also
// empties a document that held text before, and gives a reason when the caller passes a string for
// it; the pointer may be left out.
TEST(RichTextReader, GroupsNestedTooDeeplyAreRefused) {
    rtf::Document d;
    d.text = "old";
    std::string why;
    EXPECT_FALSE(rtf::parse("{\\rtf1 " + std::string(300, '{') + "x" + std::string(300, '}') + "}", d, &why));
    EXPECT_TRUE(d.text.empty());
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(rtf::parse("{\\rtf1 " + std::string(100, '{') + "x" + std::string(100, '}') + "}", d));
    EXPECT_EQ(d.text, "x");
}

// --- The link file ----------------------------------------------------------------------------

TEST(BriefingLinkFile, RecordsStringsAndTheTail) {
    const std::string bytes = BriefingLink::encode({{"Hangar one", 5, "Hangar1"}, {"F-16", -3, "\\3DObjects\\F16.cp"}}) + "x";
    // Two records of 516 bytes and one stray byte make 1033. The stray byte is less than a record,
    // so the parser drops it and still returns two links.
    ASSERT_EQ(bytes.size(), 1033u);
    const auto links = BriefingLink::parse(bytes);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].text, "Hangar one");
    EXPECT_EQ(links[0].kind, 5);
    EXPECT_EQ(links[0].target, "Hangar1");
    EXPECT_EQ(links[1].kind, -3);
    EXPECT_EQ(links[1].target, "\\3DObjects\\F16.cp");

    // A field without its zero is cut at 255; one with a zero ends there.
    std::string raw(516, 'a');
    // A record is 256 bytes of text, 4 of kind and 256 of target, so the target starts at 260. The
    // explicit length of 12 keeps the zero inside the literal; without it the string would stop at
    // "target" and leave no zero in the field.
    raw.replace(260, 12, std::string("target\0rest!", 12));
    const auto cut = BriefingLink::parse(raw);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].text, std::string(255, 'a'));
    EXPECT_EQ(cut[0].target, "target");

    EXPECT_EQ(BriefingLink::linkFilePath("Brief/Single1.rtf"), "Brief/Single1.brl");
    // The dot belongs to the folder, not to the file name, so nothing is cut off and the extension
    // is appended. The backslash has to count as a separator for this to work.
    EXPECT_EQ(BriefingLink::linkFilePath("Brief.d\\Single1"), "Brief.d\\Single1.brl");
    EXPECT_TRUE(BriefingLink::readFor("nowhere/none.rtf").empty());
}

// --- Views on the null host ---------------------------------------------------------------------

class Pilots : public RecordServices {
public:
    bool getCurrentPilot(PilotInfo& out) override {
        out.name = "Maverick";
        out.rank = "2nd Lt";
        return true;
    }
};

// A window that keeps the link requests it is sent: 1348 (kind, target) and 1331 (kind, text).
struct Requests {
    struct Request {
        uint32_t message;
        int kind;
        std::string text;
    };
    std::vector<Request> got;
    ui::Handle window = nullptr;
    explicit Requests(ui::Handle parent) {
        ui::CreateParams p;
        p.style = ui::WS_CHILD;
        p.rect = {0, 0, 10, 10};
        p.parent = parent;
        // The window's procedure holds a pointer to this object, so a Requests must not be copied
        // or moved while its window lives. The two messages are laid out differently: the link
        // message carries the kind in wParam and the text in lParam, the page's notification a
        // pointer to an HtmlLink in wParam. The text is copied into got at once, so nothing here
        // relies on the sender's memory afterwards.
        p.proc = [this](ui::Handle, uint32_t msg, uintptr_t wParam, intptr_t lParam) -> intptr_t {
            if (msg == BriefingLinkView::kLinkMessage)
                got.push_back({msg, int(intptr_t(wParam)), reinterpret_cast<const char*>(lParam)});
            if (msg == HtmlViewWnd::kNotifyMessage) {
                const auto* l = reinterpret_cast<const HtmlLink*>(wParam);
                got.push_back({msg, l->kind, l->text});
            }
            return 0;
        };
        window = ui::createWindow(p);
    }
    // The window may be gone already, as when a test destroys it itself, so it is destroyed only
    // if it still exists.
    ~Requests() {
        if (window && ui::isWindow(window)) ui::destroyWindow(window);
    }
};

// Draws the cursor from its recipe instead of reading a finished file: all recipes of the image
// script are run, and the one whose first path contains the name is encoded. If no recipe matches,
// the result is empty. The checks are EXPECT because an ASSERT returns without a value and cannot
// stand in a function that returns a string.
std::string cursorBytes(const char* name) {
    std::string text;
    EXPECT_TRUE(plat::fs::readFile(std::string(VEXA_SOURCE_DIR) + "/data/images/briefcursors.img", text));
    std::vector<imggen::Recipe> recipes;
    std::string error, bytes;
    EXPECT_TRUE(imggen::runRecipes(text, "briefcursors.img", recipes, error)) << error;
    for (const auto& r : recipes)
        if (r.paths[0].find(name) != std::string::npos) {
            EXPECT_TRUE(imggen::encodeRecipe(r, bytes, error)) << error;
        }
    return bytes;
}

class BriefingViews : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        setRecordServices(&pilots);
        ASSERT_TRUE(plat::fs::makeDirs("Menu/Cur"));
        ASSERT_TRUE(plat::fs::writeFileAtomic("Menu/Cur/point.cur", cursorBytes("point.cur")));
        ASSERT_TRUE(plat::fs::writeFileAtomic("Menu/Cur/normal.cur", cursorBytes("normal.cur")));
        ASSERT_TRUE(plat::fs::makeDirs("Brief"));
    }
    void TearDown() override {
        // The services are held by pointer and pilots is a member of this fixture, so the pointer
        // is taken back before the fixture goes.
        setRecordServices(nullptr);
        ShellFixture::TearDown();
    }
    // A point inside the character: one pixel right of its left edge, two below its top.
    static ui::Point inside(const BriefingTextView& v, int pos) {
        const ui::Point p = v.control().posFromChar(pos);
        return {p.x + 1, p.y + 2};
    }
    Pilots pilots;
};

TEST_F(BriefingViews, TheFirstHeaderMarkBecomesTheRankAndName) {
    writeText("Brief/h.rtf", "{\\rtf1 From:<header>\\par To:<header>}");
    BriefingTextView v;
    ASSERT_TRUE(v.create(main, {0, 0, 300, 200}, 2));
    ASSERT_TRUE(v.load("Brief/h.rtf"));
    // The replacement brings its own leading space: "From:<header>" becomes "From: 2nd Lt
    // Maverick". The second mark stays as it was written.
    EXPECT_EQ(v.text(), "From: 2nd Lt Maverick\nTo:<header>");
    EXPECT_EQ(v.control().background(), 0xEDEDEDu);
    // The text keeps 10 pixels free at the left and right, so a view 300 wide formats from 10 to
    // 290; the height is used in full.
    EXPECT_EQ(v.control().formatRect(), (ui::Rect{10, 0, 290, 200}));
}

TEST_F(BriefingViews, AFileThatDoesNotOpenKeepsTheTextOneThatBreaksOffEmptiesTheView) {
    writeText("Brief/h.rtf", "{\\rtf1 Kept}");
    BriefingTextView v;
    v.create(main, {0, 0, 300, 200}, 2);
    ASSERT_TRUE(v.load("Brief/h.rtf"));
    EXPECT_FALSE(v.load("Brief/missing.rtf"));
    EXPECT_EQ(v.text(), "Kept");
    // This process's memory file opens but its first page cannot be read: the read error
    // comes back as false, not as a throw.
    EXPECT_FALSE(v.load("/proc/self/mem"));
    EXPECT_EQ(v.text(), "");
}

class LinkViewTest : public BriefingViews {
protected:
    void SetUp() override {
        BriefingViews::SetUp();
        // The text reads "Look at Hangar one now", "Then f-16 and almost", "Last line end". The
        // records differ from it on purpose: their capitals do not match, "hangar one" is there
        // twice, "end" has no record, and "almost" is underlined in the blue of 254, which makes
        // it no link.
        writeText("Brief/link.rtf",
                  "{\\rtf1{\\colortbl;\\red0\\green0\\blue255;\\red0\\green0\\blue254;}"
                  "Look at {\\cf1\\ul Hangar one} now\\par Then {\\cf1\\ul f-16} and {\\cf2\\ul almost}\\par "
                  "Last line {\\cf1\\ul end}}");
        ASSERT_TRUE(plat::fs::writeFileAtomic(
            "Brief/link.brl", BriefingLink::encode({{"HANGAR ONE", 5, "Hangar1"},
                                                    {"hangar one", 9, "second"},
                                                    {"F-16", 2, "\\3DObjects\\F16.cp"}})));
        // Made after the cursors are written: the view loads them as it is made.
        made = std::make_unique<BriefingLinkView>();
        ASSERT_TRUE(view().create(main, {0, 0, 400, 200}, 655));
        ASSERT_TRUE(view().loadWithLinks("Brief/link.rtf"));
        view().setOwnerWindow(owner.window);
    }
    void TearDown() override {
        // The view is a child of the fixture's main window, so it is let go while that window's
        // fixture is still up.
        made.reset();
        BriefingViews::TearDown();
    }
    // Calls the view's handler directly, without a message. The point comes from the current
    // character position, so it stays right after scrolling.
    void click(int pos) {
        const ui::Point p = inside(view(), pos);
        view().onLeftButtonDown(p.x, p.y);
    }
    int at(const char* words) const { return view().control().find(words); }
    BriefingLinkView& view() { return *made; }
    const BriefingLinkView& view() const { return *made; }
    std::unique_ptr<BriefingLinkView> made;
    Requests owner{main};
};

TEST_F(LinkViewTest, AClickOnAnyWordOfALinkSendsItsFirstRecord) {
    EXPECT_EQ(view().links().size(), 3u);
    EXPECT_EQ(view().control().background(), 0x8F8F8Fu);
    // The click falls on the second word, yet the whole underlined run "Hangar one" is looked up
    // and selected, 10 characters in all. Case is ignored, so both the first and second records
    // fit; the first wins, which gives kind 5 and not 9.
    click(at("one"));
    ASSERT_EQ(owner.got.size(), 1u);
    EXPECT_EQ(owner.got[0].kind, 5);
    EXPECT_EQ(owner.got[0].text, "Hangar1");
    EXPECT_EQ(view().control().selectionStart(), at("Hangar one"));
    EXPECT_EQ(view().control().selectionEnd(), at("Hangar one") + 10);
    click(at("-16"));
    ASSERT_EQ(owner.got.size(), 2u);
    EXPECT_EQ(owner.got[1].kind, 2);
    EXPECT_EQ(owner.got[1].text, "\\3DObjects\\F16.cp");
    // Scrolled by a line, the positions follow the first visible line.
    view().control().scrollToLine(1);
    EXPECT_EQ(view().control().posFromChar(view().control().lineIndex(1)).y, 0);
    EXPECT_LT(view().control().posFromChar(0).y, 0);
    click(at("-16"));
    ASSERT_EQ(owner.got.size(), 3u);
    EXPECT_EQ(owner.got[2].kind, 2);
}

TEST_F(LinkViewTest, PlainTextAndNearlyBlueWordsSendNothing) {
    click(at("Look"));
    click(at("almost"));
    click(at("now"));
    EXPECT_TRUE(owner.got.empty());
    ui::Point p = inside(view(), at("almost"));
    view().onMouseMove(p.x, p.y);
    EXPECT_EQ(view().currentCursor(), view().normalCursor());
    p = inside(view(), at("one"));
    view().onMouseMove(p.x, p.y);
    ASSERT_NE(view().pointCursor(), nullptr);
    EXPECT_EQ(view().currentCursor(), view().pointCursor());
}

TEST_F(LinkViewTest, WithoutALinkFileLinksPointButSendNothing) {
    ASSERT_TRUE(plat::fs::deleteFile("Brief/link.brl"));
    ASSERT_TRUE(view().loadWithLinks("Brief/link.rtf"));
    // Loading again replaces the three records of the first load with none. The hand cursor
    // depends only on how the text is formatted, while a click also needs a matching record; so
    // the link still points but sends nothing.
    EXPECT_TRUE(view().links().empty());
    const ui::Point p = inside(view(), at("one"));
    view().onMouseMove(p.x, p.y);
    EXPECT_EQ(view().currentCursor(), view().pointCursor());
    click(at("one"));
    EXPECT_TRUE(owner.got.empty());
}

TEST_F(LinkViewTest, TheLastCharacterIsFiveWideAndTheLastLineTwentyHigh) {
    const int last = view().control().textLength() - 1;  // the "d" of "end"
    const auto& c = view().control();
    ASSERT_EQ(c.lineFromChar(last), c.lineCount() - 1);
    const ui::Point p = c.posFromChar(last);
    // No following character or line marks where the last one ends, so fixed sizes are used: 5
    // wide and 20 high, both edges included. An offset of (5, 20) still hits, while 6 across or 21
    // down misses.
    const struct {
        int dx, dy;
        bool hit;
    } cases[] = {{5, 20, true}, {0, 1, true}, {6, 10, false}, {2, 21, false}};
    for (const auto& k : cases) {
        int pos = -2;
        EXPECT_EQ(view().hitTestLink(p.x + k.dx, p.y + k.dy, pos), k.hit) << k.dx << "," << k.dy;
        if (k.hit) {
            EXPECT_EQ(pos, last);
        }
    }
    // The last character of an earlier line: "now" ends the first line.
    const int w = c.posFromChar(at("now") + 2).x;
    // Starting at -2 shows whether the hit test wrote the position. It does so even when it
    // returns false: the point is on the "w" of "now", which is plain text, and that character is
    // reported all the same.
    int pos = -2;
    EXPECT_FALSE(view().hitTestLink(w + 5, c.posFromChar(at("now")).y + 2, pos));
    EXPECT_EQ(pos, at("now") + 2);
}

TEST_F(BriefingViews, ALinkLongerThanARecordMatchesNone) {
    // The record's 300 letters are cut to 255, the most a field holds. A link of 255 letters
    // therefore equals the stored text and sends its request, while one of 256 is longer than any
    // record and sends none.
    for (const size_t n : {size_t(255), size_t(256)}) {
        writeText("Brief/long.rtf", "{\\rtf1{\\colortbl;\\red0\\green0\\blue255;}x {\\cf1\\ul " + std::string(n, 'a') + "}}");
        ASSERT_TRUE(plat::fs::writeFileAtomic("Brief/long.brl", BriefingLink::encode({{std::string(300, 'a'), 1, "t"}})));
        BriefingLinkView v;
        Requests owner(main);
        v.create(main, {0, 0, 4000, 100}, 655);
        ASSERT_TRUE(v.loadWithLinks("Brief/long.rtf"));
        v.setOwnerWindow(owner.window);
        // The text is "x " followed by the link, so position 3 is the link's second letter.
        const ui::Point p = inside(v, 3);
        v.onLeftButtonDown(p.x, p.y);
        EXPECT_EQ(owner.got.size(), n == 255 ? 1u : 0u) << n;
    }
}

// --- The page view's link rules -----------------------------------------------------------------

class PageViewTest : public BriefingViews {
protected:
    void SetUp() override {
        BriefingViews::SetUp();
        // The links are numbered from 0 in the order written here, and the tests below pick them
        // by that number: 0 is the object link, 3 the next page and 4 the page outside.
        writeText("Brief/page.html",
                  "<p><a href=\"showobject:F%2016\">one</a> <a href=\"SHOWOBJECT:x\">two</a> "
                  "<a href=\"showtarget:x\">three</a> <a href=\"next.html\">four</a> "
                  "<a href=\"../../outside.html\">five</a></p><script>document.write('RUN')</script>");
        writeText("Brief/next.html", "<h1>Next</h1>");
        writeText("outside.html", "<p>Out</p>");
    }
    // Clicks the middle of the link's first box.
    static void clickLink(HtmlViewWnd& v, int link) {
        // Boxes are in page coordinates and a click is in window coordinates, hence the scroll
        // offset taken off y. A link with no box is reported as a failure, so a test that expects
        // no notification cannot pass by clicking nothing.
        for (const auto& b : v.layout().boxes())
            if (b.link == link) {
                v.clickAt((b.rect.left + b.rect.right) / 2, (b.rect.top + b.rect.bottom) / 2 - v.scrollY());
                return;
            }
        ADD_FAILURE() << "no box of link " << link;
    }
};

TEST_F(PageViewTest, PseudoLinksAndLinkFollowing) {
    // On a briefing page "showobject:" sends kind 1 with the decoded rest, so "F%2016" arrives as
    // "F 16". Other links send kind 2 with the address as written when following is off. With
    // following on they send nothing, and the view moves only if the address is a page it may
    // open.
    const struct {
        bool briefing, follow;
        int link;
        int kind;  // -1: no notification
        const char* text;
        bool moves;
    } cases[] = {
        {true, false, 0, 1, "F 16", false},
        {true, false, 1, 2, "SHOWOBJECT:x", false},  // capitals are no pseudo-link
        {true, true, 1, -1, "", false},             // followed, but it is no local page
        {true, false, 3, 2, "next.html", false},
        {true, true, 3, -1, "", true},
        {true, true, 4, -1, "", false},             // outside the page's folder
        {false, true, 2, -1, "", false},            // the web screen's view: an ordinary link
        {false, false, 2, 2, "showtarget:x", false},
    };
    for (const auto& c : cases) {
        Requests owner(main);
        HtmlViewWnd v;
        ASSERT_TRUE(v.create({0, 0, 400, 300}, owner.window, 655, ui::WS_CHILD | ui::WS_VISIBLE));
        ASSERT_NE(v.control(), nullptr);
        EXPECT_EQ(ui::getId(v.control()), HtmlViewWnd::kControlId);
        v.setBriefingPage(c.briefing);
        ASSERT_TRUE(v.navigate("Brief/page.html"));
        EXPECT_EQ(v.text().find("RUN"), std::string::npos);
        v.setFollowLinks(c.follow);
        clickLink(v, c.link);
        if (c.kind < 0) {
            EXPECT_TRUE(owner.got.empty()) << c.link;
        } else {
            ASSERT_EQ(owner.got.size(), 1u) << c.link;
            EXPECT_EQ(owner.got[0].kind, c.kind);
            EXPECT_EQ(owner.got[0].text, c.text);
        }
        // The next page is one heading, and each block's text ends in a newline, so "Next\n" is
        // its whole text. Comparing against it shows whether the view moved.
        EXPECT_EQ(v.text() == "Next\n", c.moves) << c.link << " shows " << v.text();
        // The click's request is cleared first, so the one left after two calls of destroy is the
        // closing notice, sent once.
        owner.got.clear();
        v.destroy();
        v.destroy();
        ASSERT_EQ(owner.got.size(), 1u);
        EXPECT_EQ(owner.got[0].kind, HtmlViewWnd::kClosing);
        ui::destroyWindow(owner.window);
    }
}

TEST_F(PageViewTest, ClosingWithItsParentSendsKindThreeOnce) {
    Requests owner(main);
    ui::CreateParams p;
    p.style = ui::WS_CHILD;
    p.rect = {0, 0, 300, 300};
    p.parent = main;
    const ui::Handle parent = ui::createWindow(p);
    HtmlViewWnd v;
    ASSERT_TRUE(v.create({0, 0, 200, 200}, parent, 1, ui::WS_CHILD | ui::WS_VISIBLE));
    // The owner is a different window from the parent, so it is still there to receive the closing
    // notice when the parent takes the view down. The later destroy must not send a second one.
    v.setOwnerWindow(owner.window);
    ui::destroyWindow(parent);
    v.destroy();
    ASSERT_EQ(owner.got.size(), 1u);
    EXPECT_EQ(owner.got[0].kind, HtmlViewWnd::kClosing);
}

TEST(PageModel, HeadingsListsTablesAndPictures) {
    plat::web::Document d;
    ASSERT_TRUE(plat::web::parseHtml("<title>T</title><h2>Head</h2><ul><li>one</li><li><b>two</b></li></ul>"
                                     "<table><tr><th>A</th><td>B</td></tr></table><p>x<img src=\"p.bmp\">y</p>"
                                     "<object>PLUGIN</object><style>p{}</style>",
                                     d));
    EXPECT_EQ(d.title, "T");
    // Table cells are joined by a space and the picture adds no text, so "x" and "y" meet. The
    // title and the contents of the object and style elements are left out. The five blocks are
    // the heading, two list items, one table row and the paragraph.
    EXPECT_EQ(d.plainText(), "Head\none\ntwo\nA B\nxy\n");
    ASSERT_EQ(d.blocks.size(), 5u);
    EXPECT_EQ(d.blocks[0].kind, plat::web::Block::Heading);
    EXPECT_EQ(d.blocks[0].level, 2);
    EXPECT_EQ(d.blocks[1].kind, plat::web::Block::ListItem);
    EXPECT_TRUE(d.blocks[2].items[0].bold);
    EXPECT_EQ(d.blocks[3].kind, plat::web::Block::TableRow);
    EXPECT_EQ(d.imageSources(), std::vector<std::string>{"p.bmp"});
}

// --- The panes ------------------------------------------------------------------------------------

TEST_F(PageViewTest, TheHtmlPaneKeepsItsPrintButtonInTheCornerWhenResized) {
    BriefingHtmlPane pane;
    ASSERT_TRUE(pane.create(main, "Menu/DAT/Menu.ini", "Brief/page.html", {40, 40, 440, 340}));
    ASSERT_NE(pane.printButton().window(), nullptr);
    EXPECT_TRUE(ui::isVisible(pane.window()));
    EXPECT_FALSE(pane.view().followLinks());
    EXPECT_TRUE(pane.view().briefingPage());
    // The first size is the one the pane was made with, 440 - 40 by 340 - 40; the second is
    // smaller, so the button and the view both have to move or shrink.
    for (const ui::Point size : {ui::Point{400, 300}, ui::Point{260, 180}}) {
        ui::setPos(pane.window(), nullptr, 0, 0, size.x, size.y, ui::SWP_NOMOVE | ui::SWP_NOZORDER);
        drain();
        const ui::Rect c = ui::getClientRect(pane.window());
        const ui::Point origin = ui::clientToScreen(pane.window(), {0, 0});
        // Window rectangles are in screen coordinates. Taking off the pane's client origin makes
        // them comparable with its client width and height.
        auto local = [&](ui::Handle w) {
            ui::Rect r = ui::getWindowRect(w);
            r.left -= origin.x, r.right -= origin.x, r.top -= origin.y, r.bottom -= origin.y;
            return r;
        };
        const ui::Rect b = local(pane.printButton().window()), v = local(pane.view().window());
        EXPECT_EQ(b.right, c.width());
        EXPECT_EQ(b.bottom, c.height());
        // The view has the full width and ends where the button's row begins, so the page never
        // runs under the button.
        EXPECT_EQ(v, (ui::Rect{0, 0, c.width(), c.height() - b.height()}));
    }
    // The ordinary links of the briefing go to the owner.
    Requests owner(main);
    pane.setOwnerWindow(owner.window);
    clickLink(pane.view(), 3);
    ASSERT_EQ(owner.got.size(), 1u);
    EXPECT_EQ(owner.got[0].kind, 2);

    BriefingHtmlPane missing;
    EXPECT_FALSE(missing.create(main, "Menu/DAT/Menu.ini", "Brief/none.html", {40, 40, 440, 340}));
    // A page that cannot be opened makes create return false, but the pane's window exists by
    // then; it is left hidden. A caller must go by the result, not by whether there is a window.
    ASSERT_NE(missing.window(), nullptr);
    EXPECT_FALSE(ui::isVisible(missing.window()));
}

TEST_F(BriefingViews, TheSampleBriefingInItsTextPane) {
    const std::string src = std::string(VEXA_SOURCE_DIR) + "/data/ui/briefs/";
    ASSERT_TRUE(plat::fs::copyFile(src + "Single1.rtf", "Brief/Single1.rtf"));
    const std::string cmd = std::string(VEXA_UIGEN) + " " + src + "Single1.brt Brief/Single1.brl";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // Two records of 516 bytes each, 1032 in all.
    ASSERT_EQ(plat::fs::fileLength("Brief/Single1.brl"), 2 * 516);

    BriefingTextPane pane;
    ASSERT_TRUE(pane.create(main, "Menu/DAT/Menu.ini", "Brief/Single1.rtf", {20, 20, 520, 420}));
    EXPECT_TRUE(ui::isVisible(pane.window()));
    BriefingLinkView& v = pane.view();
    EXPECT_EQ(ui::getId(v.window()), BriefingTextPane::kViewId);
    // rfind with a start of 0 can match only at the beginning, so a result of 0 means the text
    // starts with this line.
    EXPECT_EQ(v.text().rfind("Pilot: 2nd Lt Maverick\n", 0), 0u) << v.text();
    // The pilot's rank and name fill the one mark; no mark is left for the player to read.
    EXPECT_EQ(v.text().find("<header>"), std::string::npos) << v.text();
    EXPECT_NE(v.text().find("Signed: Operations, Nellis"), std::string::npos);
    Requests owner(main);
    v.setOwnerWindow(owner.window);
    // Three clicks but two requests: "Falcon" and "one" lie in links that have records, while
    // "Losing" sends nothing.
    for (const char* words : {"Falcon", "one", "Losing"}) {
        const ui::Point p = inside(v, v.control().find(words));
        v.onLeftButtonDown(p.x, p.y);
    }
    ASSERT_EQ(owner.got.size(), 2u);
    EXPECT_EQ(owner.got[0].kind, 2);
    EXPECT_EQ(owner.got[0].text, "\\3DObjects\\F16.cp");
    EXPECT_EQ(owner.got[1].kind, 5);
    EXPECT_EQ(owner.got[1].text, "Hangar1");

    BriefingTextPane missing;
    EXPECT_FALSE(missing.create(main, "Menu/DAT/Menu.ini", "Brief/none.rtf", {20, 20, 520, 420}));
    EXPECT_FALSE(ui::isVisible(missing.window()));
}

// The sample briefing as it shows: the menu frame with the briefing title, the link background,
// the rank and name, blue underlined links and the dark red underlined words that are none.
TEST_F(BriefingViews, GoldenTextPane) {
    const std::string src = std::string(VEXA_SOURCE_DIR) + "/data/ui/briefs/";
    // Only the text is copied, not a link file: the colours and underlines in the picture come
    // from the RTF itself.
    ASSERT_TRUE(plat::fs::copyFile(src + "Single1.rtf", "Brief/Single1.rtf"));
    BriefingTextPane pane;
    ASSERT_TRUE(pane.create(main, "Menu/DAT/Menu.ini", "Brief/Single1.rtf", {100, 60, 550, 410}));
    drain();
    expectGoldenPicture(g2::composeWindow(main), VEXA_TEST_DATA "/shell/golden", "briefing_text_pane");
}

// The sample page in its HTML pane: heading, paragraph, list marks, table rows, blue links,
// the print button in the corner.
TEST_F(BriefingViews, GoldenHtmlPane) {
    ASSERT_TRUE(plat::fs::copyFile(std::string(VEXA_SOURCE_DIR) + "/data/ui/briefs/Single1.html", "Brief/Single1.html"));
    BriefingHtmlPane pane;
    ASSERT_TRUE(pane.create(main, "Menu/DAT/Menu.ini", "Brief/Single1.html", {100, 60, 550, 410}));
    drain();
    expectGoldenPicture(g2::composeWindow(main), VEXA_TEST_DATA "/shell/golden", "briefing_html_pane");
}

TEST(SampleBriefingPage, HoldsBothPseudoLinks) {
    std::string html;
    ASSERT_TRUE(plat::fs::readFile(std::string(VEXA_SOURCE_DIR) + "/data/ui/briefs/Single1.html", html));
    plat::web::Document d;
    ASSERT_TRUE(plat::web::parseHtml(html, d));
    int objects = 0, targets = 0;
    // Each comparison adds 0 or 1, and rfind from 0 matches only a prefix. The prefixes are in
    // small letters because the page view does not take capitals for a pseudo-link.
    for (const std::string& l : d.links) objects += l.rfind("showobject:", 0) == 0, targets += l.rfind("showtarget:", 0) == 0;
    EXPECT_EQ(objects, 1);
    EXPECT_EQ(targets, 1);
}

}  // namespace
