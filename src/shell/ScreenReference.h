#pragma once
// Screen 18, the reference: the aircraft, ground units and weapons of both sides in eighteen
// categories behind six tab strips. The chosen entry shows its description, a turning model
// and a picture; a click on the picture or the model opens a larger view.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/video/cursor.h"
#include "shell/BriefPictureWnd.h"
#include "shell/BriefingTextView.h"
#include "shell/P3DDialog.h"
#include "shell/P3DWindow.h"
#include "shell/ReferenceRecord.h"
#include "shell/ScreenBase.h"
#include "ui/SkinBitmap.h"
#include "ui/SkinItem.h"
#include "ui/SkinListBox.h"
#include "ui/SkinPropertyTab.h"

class ScreenReference : public ScreenBase {
public:
    static constexpr int kFirstTab = 1813, kRecordsList = 1819;
    static constexpr int kNoCategory = 18;

    explicit ScreenReference(ShellWnd& shell);
    ~ScreenReference() override;
    bool activate() override;
    void update() override;
    bool onTab(int id, int tab) override;
    bool onListSelect(int id, int code) override;

    // The tab strip of a category index.
    static int categoryOf(int stripId, int tab);

    int currentCategory() const { return _currentCategory; }
    int currentRecord() const { return _currentRecord; }
    const std::vector<ReferenceRecord>& category(int i) const { return _categories[size_t(i)]; }
    SkinPropertyTab& strip(int i) { return _tabs[size_t(i)]; }
    SkinListBox& recordsList() { return _recordsList; }
    BriefingTextView& textView() { return _textView; }
    P3DWindow& modelView() { return _modelView; }
    P3DDialog& modelZoom() { return _modelZoom; }
    const std::string& pictureShown() const { return _pictureFile; }
    int loads() const { return _loads; }
    // The picture and model views' clicks.
    void onPictureClick();
    void onModelClick();
    bool pictureZoomOpen() const { return _pictureZoom && _pictureZoom->exists(); }
    bool modelZoomOpen() const { return _modelZoom.exists(); }
    const plat::ui::CursorPtr& zoomCursor() const { return _zoomCursor; }

private:
    void loadCategory(int category);
    void showPicture(const std::string& file);
    void setMainEnabled(bool on);

    BriefingTextView _textView;
    P3DWindow _modelView;
    plat::ui::Handle _pictureView = nullptr;
    SkinBitmap _picture;
    std::string _pictureFile;
    std::unique_ptr<BriefPictureWnd> _pictureZoom;
    P3DDialog _modelZoom;
    std::array<SkinPropertyTab, 6> _tabs;
    SkinListBox _recordsList;
    SkinItem _rowLook;
    std::vector<std::unique_ptr<SkinItem>> _rows;
    std::array<std::vector<ReferenceRecord>, ReferenceRecord::kCategories> _categories;
    int _currentCategory = kNoCategory;
    int _currentRecord = -1;
    int _loads = 0;
    plat::ui::CursorPtr _zoomCursor;
    bool _mainDisabled = false;
};
