#pragma once
// The drop-down selector of the shell: the chosen item's text over a background, a button that
// opens the list, and a drop-down list that exists only while open. It reports selection
// changes (1327) and picks that close the list (1328) to its notify window.
#include <string>

#include "ui/ComboBoxStyle.h"
#include "ui/SkinButton.h"
#include "ui/SkinControl.h"
#include "ui/SkinEdit.h"
#include "ui/SkinListBox.h"

class SkinComboBox : public SkinControl {
public:
    static constexpr int kListId = 2, kButtonId = 2, kEditId = 1;

    ~SkinComboBox() override;
    // False when the window exists.
    bool create(plat::ui::Handle parent, int id, BitmapCache* cache, const std::string& prefix,
                const std::string& iniFile, const std::string& section);
    // A shared style, no tooltip.
    bool createWithStyle(plat::ui::Handle parent, int id, ComboBoxStyle* style);

    // Passed on to the list part; they work while it has no window.
    int addItem(SkinItem* item) { return _list.addItem(item); }
    bool deleteItem(int index) { return _list.deleteItem(index); }
    int setCurSel(int index) { return _list.setCurSel(index); }
    int getCurSel() const { return _list.getCurSel(); }
    int getCount() const { return _list.getCount(); }
    int reserve(int n) { return _list.reserve(n); }
    void resetContent() { _list.removeAll(); }
    void setRedraw(bool on) { _list.setRedraw(on); }

    // Opens the list under the combo, or above it when it would pass the screen's bottom;
    // nothing when it is open or the style has no list.
    void dropDown();
    bool isOpen() const { return _list.window() != nullptr; }
    SkinListBox& list() { return _list; }
    SkinButton& button() { return _button; }
    SkinEdit& edit() { return _edit; }
    ComboBoxStyle* style() const { return _style; }
    void paint();

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

private:
    bool createComboWindow(plat::ui::Handle parent, int id);
    void dropStyle();
    void onEnable(bool on);

    ComboBoxStyle* _style = nullptr;
    bool _ownsStyle = false;
    SkinListBox _list;
    SkinButton _button;
    SkinEdit _edit;
};
