#pragma once
// The scroll bar of the list box and the edit field: two arrow buttons, a tiled shaft and a
// thumb composed from three slices. Every position is proposed to the notify window (1326),
// whose answer the bar adopts; held arrows and shaft zones repeat after 200 ms, then every 50.
#include <memory>

#include "ui/ScrollBarStyle.h"
#include "ui/SkinButton.h"
#include "ui/SkinControl.h"

class SkinScrollBar : public SkinControl {
public:
    static constexpr uintptr_t kArrow1Timer = 2, kArrow2Timer = 3, kPageBackTimer = 4, kPageForwardTimer = 5;
    static constexpr uint32_t kFirstRepeatMs = 200, kRepeatMs = 50;

    ~SkinScrollBar() override;
    bool createWithStyle(plat::ui::Handle parent, int id, ScrollBarStyle* style);
    void setRange(int min, int max);
    void setPage(int page);
    int setPos(int p);
    void place(int x, int y, int length);

    int pos() const { return _pos; }
    int page() const { return _page; }
    int max() const { return _max; }
    int thumbPos() const { return _thumbPos; }
    int thumbLen() const { return _thumbLen; }
    int trackLen() const { return _trackLen; }
    int marginLT() const { return _style ? _style->marginLT : 0; }
    SkinButton& arrow(int n) { return n == 1 ? _arrow1 : _arrow2; }

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

private:
    void buildThumb();
    void thumbFromPos();
    int posFromThumb() const;
    int axis(int x, int y) const { return _style->vertical() ? y : x; }
    int ask(uintptr_t wParam);
    void pageBy(int code);
    void paint();

    ScrollBarStyle* _style = nullptr;
    int _min = 0, _max = 0, _page = 0, _pos = 0;
    int _thumbPos = 0, _thumbLen = 0, _trackLen = 0;
    int _drag = 0;
    HBITMAP _thumbBitmap, _thumbMask;
    SkinButton _arrow1, _arrow2;
};
