#pragma once
// The embedded page view: a child window showing a local HTML page as text with its pictures.
// It runs no scripts and no plugins; only "file:" and relative addresses load, and a picture
// is taken only from inside the page's own folder.
#include <string>
#include <vector>

#include "platform/video/ui.h"
#include "ui/SkinBitmap.h"

class HtmlViewWnd {
public:
    static constexpr size_t kMaxPage = 4u << 20;
    ~HtmlViewWnd() { destroy(); }
    bool create(plat::ui::Handle parent, const plat::ui::Rect& rect, int id);
    void destroy();
    plat::ui::Handle window() const { return _window; }
    // False for an address that is not local, a file that cannot be read or one too large.
    bool navigate(const std::string& address);
    const std::string& text() const { return _text; }
    const std::vector<std::string>& pictures() const { return _pictureFiles; }
    const std::string& address() const { return _address; }

    // The visible text of a page: tags dropped, scripts, styles and objects left out, the
    // common entities decoded, blank runs folded, block ends as line breaks.
    static std::string pageText(const std::string& html);
    // The SRC of every IMG, in order.
    static std::vector<std::string> imageSources(const std::string& html);
    // The local file an address names; empty when it is not local.
    static std::string localFile(const std::string& address);

private:
    void paint();

    plat::ui::Handle _window = nullptr;
    std::string _address, _text;
    std::vector<std::string> _pictureFiles;
    std::vector<SkinBitmap> _pictures;
};
