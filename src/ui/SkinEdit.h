#pragma once
// The text input of the front end. A real edit control does the editing, placed just above the
// field where it never shows; the field paints the text, the selection and a caret of its own
// over its skin, and the shared message hook carries clicks and keys between the two.
#include <string>

#include "ui/EditStyle.h"
#include "ui/SkinControl.h"
#include "ui/SkinScrollBar.h"

class SkinEdit : public SkinControl {
public:
    static constexpr int kEditId = 100, kScrollBarId = 1;
    static constexpr uintptr_t kCaretTimer = 2;

    ~SkinEdit() override;
    // False when the window exists.
    bool create(plat::ui::Handle parent, int id, BitmapCache* cache, const std::string& prefix,
                const std::string& iniFile, const std::string& section);
    // A shared style.
    bool createWithStyle(plat::ui::Handle parent, int id, EditStyle* style);
    void limitText(int n);
    void setSel(int start, int end);
    void setFont(plat::gfx2d::FontPtr font, bool redraw) override;
    // The line the scroll bar proposes; answers the first visible line.
    virtual int onScroll(int line);
    virtual void onDestroy();

    void updateScrollBar();
    void paint();
    plat::ui::Handle edit() const { return _edit; }
    EditStyle* style() const { return _style; }
    bool caretOn() const { return _caretOn; }
    int lineHeight() const { return _lineHeight; }
    SkinScrollBar& scrollBar() { return _scrollBar; }
    std::string text() const;

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

private:
    bool createEditWindow(plat::ui::Handle parent, int id);
    intptr_t editMessage(uintptr_t code);
    void repaintNow();

    bool _ownsStyle = false;
    EditStyle* _style = nullptr;
    plat::ui::Handle _edit = nullptr;
    uintptr_t _caretTimer = kCaretTimer;
    bool _caretOn = false;
    int _lineHeight = 0;
    SkinScrollBar _scrollBar;
    bool _hooked = false;
    std::unique_ptr<plat::gfx2d::DC> _mem;
    std::string _text, _shown;
};
