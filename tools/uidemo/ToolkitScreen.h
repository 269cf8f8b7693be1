#pragma once
// The toolkit's demo screen: every control the layout's [Toolkit] section lists, in a window of
// 800 x 600 whose procedure hands each notification to a callback.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/PanelWnd.h"
#include "ui/SkinControl.h"
#include "ui/SkinExports.h"
#include "ui/SkinItem.h"

class SkinFrameUser;
class SkinScrollUser;

class ToolkitScreen {
public:
    using NoteSink = std::function<void(uint32_t msg, uintptr_t wParam, intptr_t lParam)>;

    ToolkitScreen();
    ~ToolkitScreen();
    // root holds Dat\Toolkit.ini; false (and why on stderr) when it cannot be shown.
    bool build(const std::string& root, NoteSink sink);
    plat::ui::Handle top() const { return _top; }
    // The control of an id (its place in the list, from 1); null for none.
    template <class T>
    T* control(int id) const {
        return id >= 1 && size_t(id) <= _byId.size() ? dynamic_cast<T*>(_byId[size_t(id - 1)]) : nullptr;
    }
    size_t count() const { return _controls.size(); }

    plat::ui::Handle framed() const { return _framed; }
    plat::ui::Handle scrolled() const { return _scrolled; }

private:
    // The framed window and the scrolled window of 30 lines.
    void buildSkinnedWindows(const std::string& root);

    plat::ui::Handle _top = nullptr;
    BitmapCache _cache;
    DefaultSkinFeedback _feedback;
    NoteSink _sink;
    std::vector<std::unique_ptr<SkinControl>> _controls;
    std::vector<SkinControl*> _byId;
    std::vector<std::unique_ptr<SkinItem>> _items;
    std::unique_ptr<PanelWnd> _panel;
    std::unique_ptr<SkinFrameUser> _framePainter;
    std::unique_ptr<SkinScrollUser> _scrollPainter;
    CFrame _frame;
    CScroll _scroll;
    plat::ui::Handle _framed = nullptr, _scrolled = nullptr;
};
