#pragma once
// Screen 21, the loadout editor: the weapons of six categories in a list, the aircraft with its
// stations and weights, the flights A to D, and buttons that apply the mission's default, load
// and save loadout files, return to the map and fly. A weapon dragged from the list onto a
// station loads it; the right button takes single units off; a loaded weapon dragged from one
// station to another moves a unit. The loadout itself lives in the loadout service; every edit
// goes to it at once and the screen shows what it reports afterwards.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/video/cursor.h"
#include "shell/ScreenBase.h"
#include "shell/WeaponListItem.h"
#include "ui/SkinButton.h"
#include "ui/SkinComboBox.h"
#include "ui/SkinEdit.h"

class JetWindow;
class WeaponDragWnd;
class WeaponListBox;

// A weapon as the loadout service gives it: of the list (quantity available, -1 without a
// limit) or of a station (units on it, 0 empty).
struct LoadoutWeaponInfo {
    std::string name, category, iconFile, description;
    int32_t quantity = 0;
    int32_t unitWeight = 0;  // pounds
    int32_t station = 0;     // 0..10
};

struct LoadoutAircraftInfo {
    static constexpr int kStations = 11;
    std::string name, pictureFile, description, flightName;
    int32_t stationCount = 0;
    // Pounds; the middle station of an odd count is in neither half.
    int32_t totalWeight = 0, firstHalfWeight = 0, secondHalfWeight = 0, maxTakeOffWeight = 0;
};

class ScreenLoadOut : public ScreenBase {
public:
    enum Id {
        kFirstCategory = 501, kWeaponsList = 507, kDefault = 508, kSave = 509, kConfigs = 510, kFly = 511,
        kTsd = 512, kLoad = 515, kFirstFlight = 1400, kDescription = 1,
    };
    enum EditMode { kLoadFull = 0, kTakeOne = 2 };
    static constexpr uint32_t kBoxAnswer = 2533;
    static constexpr int kModifiedBox = 64;

    explicit ScreenLoadOut(ShellWnd& shell);
    ~ScreenLoadOut() override;

    bool activate() override;
    void update() override;
    bool onButton(int id, int code) override;
    bool onListSelect(int id, int code) override;
    bool onAppMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

    // --- For the list, the drag window and the aircraft panel ---
    void dropWeapon(int screenX, int screenY);
    void editStation(int station, int mode);
    void refillWeaponList();
    void computeCapacities(const std::string& weapon);
    void showDescription(const std::string& text);
    std::string selectedWeaponDescription() const;
    const std::string& layoutFile() const { return layoutPath; }
    const LoadoutAircraftInfo& aircraft() const { return _aircraft; }
    const std::vector<LoadoutWeaponInfo>& stations() const { return _stations; }
    // Empty: none (no weapon under consideration).
    const std::vector<int32_t>& capacities() const { return _capacities; }
    const std::vector<LoadoutWeaponInfo>& categoryWeapons(int c) const { return _categories[size_t(c)]; }
    int currentCategory() const { return _category; }
    const std::string& categoryName(int c) const { return _categoryNames[size_t(c)]; }
    plat::ui::Point hardpoint(int s) const { return _hardpoints[size_t(s)]; }
    bool hardpointKnown(int s) const { return s >= 0 && s < 11 && _known[size_t(s)]; }
    plat::ui::Point hardpointSize() const { return _hardpointSize; }
    const plat::ui::Rect& iconRect() const { return _iconRect; }
    const plat::ui::Rect& textRect() const { return _textRect; }
    const plat::ui::CursorPtr& grabCursor() const { return _grab; }
    const plat::ui::CursorPtr& moveCursor() const { return _move; }
    // A picture below the data root, loaded once per screen.
    const plat::gfx2d::Bitmap* icon(const std::string& file);
    WeaponDragWnd& dragWindow() { return *_drag; }
    JetWindow& jetWindow() { return *_jet; }
    WeaponListBox& weaponList() { return *_list; }
    SkinButton& button(int id);
    bool modified() const { return _modified; }
    const std::vector<std::unique_ptr<WeaponListItem>>& items() const { return _items; }

    // The loadout files' folder of an aircraft: one component below "Resource\Loadouts".
    static std::string loadoutFolder(const std::string& aircraftName);
    // The hardpoint file: up to `stations` triples (number 1..11, x, y). Triples that do not
    // parse or name no station are skipped, a short file ends early; false (one log line) when
    // anything was skipped.
    static bool parseHardpoints(const std::string& text, int stations, std::array<plat::ui::Point, 11>& positions,
                                std::array<bool, 11>& known);
    // The hardpoint file beside a picture: its path up to the last "." and "trx".
    static std::string hardpointFile(const std::string& picture);

private:
    void readCategoryNames();
    void loadAircraft();
    void distributeWeapons();
    void applyLoadout(const std::string& name);
    void selectFlight(int flight);
    void checkFlightButton(const std::string& name);
    void fetchStations();
    bool chooseFile(bool save, std::string& path);

    std::array<std::string, 6> _categoryNames;
    std::array<std::vector<LoadoutWeaponInfo>, 6> _categories;
    int _category = 0;
    std::vector<int32_t> _capacities;
    std::vector<LoadoutWeaponInfo> _stations;
    LoadoutAircraftInfo _aircraft;
    std::array<plat::ui::Point, 11> _hardpoints{};
    std::array<bool, 11> _known{};
    plat::ui::Point _hardpointSize;
    plat::ui::Rect _jetRect, _textRect, _iconRect;
    plat::ui::CursorPtr _arrow, _grab, _move;
    bool _modified = false;
    SkinComboBox _configs;
    std::unique_ptr<WeaponListBox> _list;
    SkinItem _configLook;
    WeaponListItem _itemLook;
    std::vector<std::unique_ptr<WeaponListItem>> _items;
    std::array<SkinButton, 6> _categoryButtons;
    SkinButton _default, _save, _load, _fly, _tsd;
    std::array<SkinButton, 4> _flights;
    SkinEdit _description;
    std::unique_ptr<JetWindow> _jet;
    std::unique_ptr<WeaponDragWnd> _drag;
    std::map<std::string, plat::gfx2d::BitmapPtr> _icons;
};
