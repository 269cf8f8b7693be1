#pragma once
// The first pilot-record panel: the pilots by name, the current pilot's callsign, photo, rank
// picture, score, missions and flight time; photos to step through or import, new and remove.
#include <memory>
#include <vector>

#include "gamedb/PilotManager.h"
#include "shell/PilotRecordPanel.h"
#include "ui/SkinBitmap.h"
#include "ui/SkinButton.h"
#include "ui/SkinComboBox.h"
#include "ui/SkinEdit.h"
#include "ui/SkinItem.h"

class DossierWnd : public PilotRecordPanel {
public:
    static constexpr int kImport = 1212, kRemove = 1213, kNew = 1214, kNameEdit = 1215, kPilotList = 1216,
                         kLeft = 1225, kRight = 1226, kMaxPhotos = 32;
    DossierWnd();
    ~DossierWnd() override;
    bool create(plat::ui::Handle parent, const plat::ui::Rect& position, const std::string& iniFile) override;
    bool destroy() override;
    void setOwnerScreen(ScreenPilotRecords* screen) { setScreen(screen); }
    void paint(plat::gfx2d::DC& dc) override;

    // Message 1327 of the pilot list; the button clicks.
    void onPilotSelected();
    void stepPhoto(int direction);
    void importPhoto();
    void newPilot();
    void removePilot();
    // The new pilot dialog's run; the dialog's name and callsign when it ends with OK.
    virtual bool askNewPilot(std::string& name, std::string& callsign);

    const std::vector<PilotInfo>& pilots() const { return _pilots; }
    int currentIndex() const { return _current; }
    int photoIndex() const { return _photo; }
    bool showsRank() const { return bool(_rank); }
    int photoCount() const { return int(_photoPaths.size()); }
    const std::string& photoPath(int i) const { return _photoPaths[size_t(i)]; }
    SkinComboBox& pilotList() { return _list; }
    SkinEdit& callsignEdit() { return _nameEdit; }

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

private:
    void loadPilots();
    void choosePhoto();
    void loadRankPicture();
    void render();
    void rebuildList(int select);
    void makeCurrent(int index, bool storeLeft);
    void storeCurrent();

    std::vector<PilotInfo> _pilots;
    int _current = 0;
    std::vector<SkinBitmap> _photos;
    std::vector<std::string> _photoPaths;
    int _photo = -1;
    SkinBitmap _rank;
    plat::ui::Rect _photoRect;
    plat::ui::Point _score, _missions, _hours, _rankPoint;
    bool _ignoreSelection = true;
    bool _created = false;
    SkinButton _import, _remove, _new, _left, _right;
    SkinItem _look;
    std::vector<std::unique_ptr<SkinItem>> _items;
    SkinComboBox _list;
    SkinEdit _nameEdit;
};
