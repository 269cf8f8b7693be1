#pragma once
// The page view: a child window over the program's own minimal HTML view (text, headings,
// lists, tables as rows, pictures, links, scrolling). It runs no scripts and no plugins; only
// "file:" and relative addresses load, and a picture or a followed link is taken only from
// inside the page's own folder. Before every navigation the view applies its link rules: on a
// briefing page "showtarget:" and "showobject:" addresses are requests to the owner window
// (1331), and with link following off every other link is reported to it instead of followed.
#include <memory>
#include <string>
#include <vector>

#include "platform/video/gfx2d.h"
#include "platform/video/ui.h"
#include "platform/web/web.h"

// A link of an HTML view (message 1331's wParam points to one, valid during the message).
struct HtmlLink {
    int kind = 0;  // 0 "showtarget:", 1 "showobject:", 2 any other link, 3 the view closes
    std::string text;
};

class HtmlViewWnd {
public:
    static constexpr uint32_t kNotifyMessage = 1331;
    static constexpr int kControlId = 5;
    enum Kind { kShowTarget = 0, kShowObject = 1, kOtherLink = 2, kClosing = 3 };
    static constexpr size_t kMaxPage = plat::web::kMaxPage;

    HtmlViewWnd() = default;
    ~HtmlViewWnd() { destroy(); }
    HtmlViewWnd(const HtmlViewWnd&) = delete;
    HtmlViewWnd& operator=(const HtmlViewWnd&) = delete;

    // The view with the given style and id at rect in the owner window, the page control (id 5)
    // over its client area; the owner gets the notifications. False when either cannot be made.
    bool create(const plat::ui::Rect& rect, plat::ui::Handle owner, int id, uint32_t style);
    // A visible child of the parent.
    bool create(plat::ui::Handle parent, const plat::ui::Rect& rect, int id);
    // Destroys the window; the owner hears kind 3 once.
    void destroy();
    plat::ui::Handle window() const { return _window; }
    plat::ui::Handle control() const { return _control; }

    // Goes to the address through the link rules; false for an address that is not local, a
    // file that cannot be read or one too large (the page stays).
    bool navigate(const std::string& address);
    // The link rules before a navigation: true when it proceeds.
    bool beforeNavigate(const std::string& address);
    // A click on the page control at a client point: follows the link there. True on a link.
    bool clickAt(int x, int y);
    // Printing is logged only.
    void print();
    void setOwnerWindow(plat::ui::Handle w) { _owner = w; }
    plat::ui::Handle ownerWindow() const { return _owner; }
    void setFollowLinks(bool follow) { _followLinks = follow; }
    bool followLinks() const { return _followLinks; }
    // Pseudo-links act only on local briefing pages; the web screen's pages get plain links.
    void setBriefingPage(bool on) { _briefingPage = on; }
    bool briefingPage() const { return _briefingPage; }

    const std::string& text() const { return _text; }
    const std::vector<std::string>& pictures() const { return _pictureFiles; }
    const std::string& address() const { return _address; }
    const plat::web::Document& document() const { return _doc; }
    const plat::web::PageLayout& layout() const { return _layout; }
    int scrollY() const { return _scrollY; }
    void scrollTo(int y);

    // The local file an address names; empty when it is not local.
    static std::string localFile(const std::string& address) { return plat::web::localFile(address); }

private:
    bool load(const std::string& file, const std::string& address);
    void notify(int kind, const std::string& text);
    void relayout();
    void paint();
    intptr_t controlProc(uint32_t msg, uintptr_t wParam, intptr_t lParam);

    plat::ui::Handle _window = nullptr, _control = nullptr, _owner = nullptr;
    bool _followLinks = true, _briefingPage = false, _closingSent = false;
    std::string _address, _folder, _text;
    plat::web::Document _doc;
    plat::web::PageLayout _layout;
    std::vector<std::string> _pictureFiles;
    std::vector<int> _pictureOfImage;  // per image of the page: index into _pictures, -1 none
    std::vector<plat::gfx2d::BitmapPtr> _pictures;
    int _scrollY = 0;
};
