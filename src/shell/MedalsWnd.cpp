/*
 * Lists the pilot's medals and draws the picture and text of the chosen one. create and reload
 * fetch the records into _medals, and fill makes one list item per record in the same order, so a
 * list row is also an index into _medals. That index is kept in _shown: a selection notice changes
 * it and repaints, and paint reads it.
 */
#include "shell/MedalsWnd.h"

#include "shell/RecordServices.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "ui/SkinControl.h"
#include "ui/SkinNotify.h"
#include "ui/SkinValues.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

namespace {
// One text shared by all windows of this class. It is empty until a constructor has read it.
std::string& noMedals() {
    static std::string s;
    return s;
}

// Items in white with the dark shadow, no mask or disabled look.
class MedalsListBox : public SkinListBox {
public:
    int drawItem(g2::DC& dc, int x, int y, int, int, const SkinItem& item, bool isSelected, bool isHot) override {
        // A selected item keeps its selected look even under the mouse.
        const SkinBitmap& look = isSelected ? item.bmpSelected : isHot ? item.bmpHighlighted : item.bmpNormal;
        drawSlice(dc, look, x, y, look.width(), look.height());
        dc.setBkMode(g2::TRANSPARENT);
        dc.selectFont(ShellWnd::getFont(10));
        ui::Rect r{x + item.marginL, y, x + look.width() - item.marginR, y + look.height()};
        ui::Rect s{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
        // The shadow is drawn first, one pixel right and down, so that the white text lies over
        // it.
        dc.setTextColour(PilotRecordPanel::kShadow);
        dc.drawText(item.text, s, g2::DT_SINGLELINE | g2::DT_VCENTER | g2::DT_LEFT);
        dc.setTextColour(PilotRecordPanel::kWhite);
        dc.drawText(item.text, r, g2::DT_SINGLELINE | g2::DT_VCENTER | g2::DT_LEFT);
        return y + look.height();
    }
};
}  // namespace

const std::string& MedalsWnd::noMedalsText() { return noMedals(); }

MedalsWnd::MedalsWnd() : PilotRecordPanel("MedalsWnd", 1205), _list(std::make_unique<MedalsListBox>()) {
    noMedals() = readString("wndPRMedals", "noMedals", 50);
}

// Virtual calls in a destructor do not reach a derived class; the qualified name makes that plain.
MedalsWnd::~MedalsWnd() { MedalsWnd::destroy(); }

bool MedalsWnd::create(ui::Handle parent, const ui::Rect& position, const std::string& iniFile) {
    if (!PilotRecordPanel::create(parent, position, iniFile)) return false;
    _medals = fetchRecords<AwardEntry>([](AwardEntry* a, int& n) { return recordServices().getCareerMedals(a, n); });
    if (!readIniRect(_imageRect, iniFile, _name, "MedalImageRect")) return false;
    if (!readIniRect(_textRect, iniFile, _name, "MedalTextRect")) return false;
    if (!isLayoutRect(_imageRect) || !isLayoutRect(_textRect)) return false;
    const std::string root = shellServices().dataRoot();
    // fill copies this look into each item, so it has to be loaded before.
    _look.load(BitmapCache::shared(), root, iniFile, "MedalsListItem");
    _list->create(window(), kListId, BitmapCache::shared(), root, iniFile, "MedalsList");
    fill();
    return true;
}

void MedalsWnd::fill() {
    // The list was given bare pointers to the items, so it is emptied before _items frees them.
    _list->removeAll();
    _items.clear();
    // A negative value means that no medal is chosen; paint then shows the "no medals" text.
    _shown = -2;
    _list->setRedraw(false);
    _list->reserve(int(_medals.size()));
    for (const AwardEntry& m : _medals) {
        auto item = std::make_unique<SkinItem>();
        item->assign(_look);
        item->text = m.name;
        _list->addItem(item.get());
        _items.push_back(std::move(item));
    }
    _list->setRedraw(true);
    if (!_medals.empty()) {
        _list->setCurSel(0);
        // With the index already set, a later notice for row 0 causes no second repaint.
        _shown = 0;
    }
}

void MedalsWnd::reload() {
    _medals = fetchRecords<AwardEntry>([](AwardEntry* a, int& n) { return recordServices().getCareerMedals(a, n); });
    // Without a list window only the records are renewed.
    if (_list->window()) fill();
}

bool MedalsWnd::destroy() {
    // The list goes before the items it points to, as in fill.
    if (_list) _list->destroy();
    _items.clear();
    _medals.clear();
    return PilotRecordPanel::destroy();
}

void MedalsWnd::paint(g2::DC& dc) {
    // The upper bound also catches an index left over from a longer list.
    if (_shown < 0 || _shown >= int(_medals.size())) {
        dc.selectFont(ShellWnd::getFont(10));
        text(dc, noMedals(), _textRect, g2::DT_SINGLELINE | g2::DT_CENTER | g2::DT_TOP | g2::DT_NOCLIP, 0x0000FF, true);
        return;
    }
    const AwardEntry& m = _medals[size_t(_shown)];
    dc.selectFont(ShellWnd::getFont(9));
    text(dc, m.message, _textRect, g2::DT_WORDBREAK | g2::DT_LEFT, kWhite, true);
    std::string res = shellServices().resourceDir();
    // A separator is added only where the directory lacks one, so "res" and "res/" lead to the
    // same path.
    if (!res.empty() && res.back() != '/' && res.back() != '\\') res += '/';
    _picturePath = res + m.iconFile;
    // The fallback serves both a record without a file name and a file that is not there.
    if (m.iconFile.empty() || !isRegularFile(_picturePath))
        _picturePath = shellServices().dataRoot() + "/bmp/PilotRecords/TestMedalPicture.bmp";
    SkinBitmap pic;
    if (pic.load(BitmapCache::shared(), _picturePath))
        drawSlice(dc, pic, _imageRect.left, _imageRect.top, pic.width(), pic.height());
}

intptr_t MedalsWnd::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    if (message == int(skin::kListNotify) && lParam && ui::getId(ui::Handle(lParam)) == kListId) {
        const int code = int(uintptr_t(wParam) & 0xFFFF);
        const int sel = _list->getCurSel();
        // The notice code is in the low word of wParam. An empty selection (-1) leaves the current
        // medal on show, and choosing the same row again does nothing.
        if (code == skin::kSelectionChanged && sel >= 0 && sel != _shown) {
            _shown = sel;
            ui::invalidate(window());
            paintNow();
        }
        return 0;
    }
    return PilotRecordPanel::onMessage(message, wParam, lParam);
}
