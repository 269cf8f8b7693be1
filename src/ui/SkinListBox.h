#pragma once
// The owner-drawn list of the shell: items of their own heights drawn below each other in an
// item area, a hot item under the mouse, one selection, an embedded scroll bar shown only
// when the items do not fit, and notifications (1327). A drop-down list closes itself.
#include <memory>
#include <string>
#include <vector>

#include "ui/ListBoxStyle.h"
#include "ui/SkinControl.h"
#include "ui/SkinItem.h"
#include "ui/SkinScrollBar.h"

class SkinListBox : public SkinControl {
public:
    struct Size {
        int width = 0, height = 0;
    };
    static constexpr int kVkEnd = 0x23, kVkHome = 0x24, kVkUp = 0x26, kVkDown = 0x28;

    ~SkinListBox() override;
    bool create(plat::ui::Handle parent, int id, BitmapCache* cache, const std::string& prefix,
                const std::string& iniFile, const std::string& section);
    bool createWithStyle(plat::ui::Handle parent, int id, ListBoxStyle* style);

    virtual int drawItem(plat::gfx2d::DC& dc, int x, int y, int width, int height, const SkinItem& item,
                         bool isSelected, bool isHot);
    virtual Size measureItem(int index) const;

    int addItem(SkinItem* item);
    bool deleteItem(int index);
    void removeAll();
    int reserve(int n);
    SkinItem* getItem(int index) const;
    int getCount() const { return int(_items.size()); }
    int getCurSel() const { return _selection; }
    int getTopIndex() const { return _top; }
    int getHotIndex() const { return _hot; }
    int setCurSel(int index);
    int setTopIndex(int index);
    void setRedraw(bool on);
    SkinScrollBar& scrollBar() { return _scrollBar; }
    ListBoxStyle* style() const { return _style; }
    void paint();

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

protected:
    bool enabled() const;

private:
    bool createListWindow(plat::ui::Handle parent, int id);
    void dropStyle();
    int areaHeight() const { return _style ? _style->rectItems.height() : 0; }
    int rowAt(plat::ui::Point p) const;
    bool updateHot();
    int maxTop() const;
    int onScroll(int code, int position);

    ListBoxStyle* _style = nullptr;
    bool _ownsStyle = false;
    std::vector<SkinItem*> _items;
    int _capacity = 0;
    int _selection = -1;
    int _hot = -1;
    int _top = 0;
    bool _redrawOn = true;
    SkinScrollBar _scrollBar;
};
