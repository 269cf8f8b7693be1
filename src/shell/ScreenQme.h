#pragma once
// The quick mission editor (screen 15): the player composes a quick mission from general
// settings and four flights by callsign (Austin and Buick Blue, Corvette and Dodge Red) and
// the quick mission generator writes the mission file from them. The form (the record, the
// value tables, the display texts, the controls and the rules between controls and record) is
// in ScreenQmeForm.cpp; the lifecycle and the four actions (random, load, save, play) in
// ScreenQme.cpp.
//
// The record is the generator's own: the mission settings and the eight flights, of which the
// form edits the first four and hands the others back unchanged. The weapons combo shows the
// generator's kind: entries 1 to 4 are kinds 1 to 4; entry 0 stands for kind 2 (neither
// air-to-air nor air-to-ground weapons).
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "mission/QuickMissionGenerator.h"
#include "shell/ScreenBase.h"
#include "ui/SkinButton.h"
#include "ui/SkinComboBox.h"
#include "ui/SkinEdit.h"
#include "ui/SkinItem.h"

// A mission name that can serve as a file name: not empty, none of "/\*?"<>|", no ":" or control character, not only
// dots, no blank at either end.
bool isValidMissionFileName(const char* text);
// True when a search for the path finds a file.
bool fileExists(const char* path);

class ScreenQme : public ScreenBase {
public:
    // Control ids.
    static constexpr int kMissionName = 1701, kArea = 1751, kTimeOfDay = 1702, kStartingPos = 1703,
                         kStartingRange = 1704, kWeapons = 1705, kTargets = 1706, kEnemySams = 1707,
                         kEnemyAaas = 1708, kMissions = 1709, kRevivals = 1710, kRevivalDelay = 1711,
                         kWeaponReload = 1712, kAustinPlanes = 1713, kBuickPlanes = 1714, kCorvettePlanes = 1715,
                         kDodgePlanes = 1716, kAustinAircraft = 1717, kBuickAircraft = 1718,
                         kCorvetteAircraft = 1719, kDodgeAircraft = 1720, kAustinAi = 1721, kBuickAi = 1722,
                         kCorvetteAi = 1723, kDodgeAi = 1724, kAustinAltitude = 1725, kBuickAltitude = 1726,
                         kCorvetteAltitude = 1727, kDodgeAltitude = 1728, kRundom = 1746, kLoad = 1747,
                         kSave = 1748, kPlayEnemy = 1749, kPlay = 1750;
    static constexpr int kFlights = QuickMissionGenerator::kCallsignCount, kFormFlights = 4;
    static constexpr int kNoTarget = 5, kNoWeapons = 5;
    static constexpr size_t kNameRoom = 49;
    enum Flight { Austin = 0, Buick = 1, Corvette = 2, Dodge = 3 };

    // The code tables.
    static const char* const kTheatres[4];
    static const float kTimes[4];
    static const float kRanges[4];
    static const char* const kTargetKinds[6];
    static const int kRevivalCounts[5];
    static const float kRevivalDelays[4];
    static const char* const kTasks[4];
    static const float kAltitudes[4];
    static const char* const kCallsigns[kFlights];
    static const char* const kNonCombat[10];

    explicit ScreenQme(ShellWnd& shell);
    ~ScreenQme() override;

    bool activate() override;
    bool onButton(int id, int code) override;
    bool onComboSelect(int id, int code, int value) override;
    bool isReturnTarget() override { return true; }
    std::string getMissionName() const;
    virtual void setMissionName(const std::string& name);

    // --- The form ---
    void loadDisplayTexts();
    void buildAircraftLists();
    void fillGeneralCombos();
    void fillBlueFlightCombos();
    void fillRedFlightCombos();
    void fillPlaneCountCombos();
    void clearSettings();
    bool readFromGenerator();
    void showSettings();
    void showGeneralSettings();
    void showBlueFlights();
    void showRedFlights();
    void storeGeneralSettings();
    void storeFlights();
    void switchFlightOn(Flight f);
    void switchFlightOff(Flight f);
    int bluePlaneCount();
    int redPlaneCount();
    void disableAllControls();

    // --- The actions ---
    void randomMission();
    void loadMissionFile();
    void saveMissionFile();
    void playMission();
    // False when the catalogue refused the file twice (the Play button is then disabled).
    bool generateAndRegister();

    // The display texts of a key of strings.ini [screenQme], shared by every instance.
    static const std::vector<std::string>& displayTexts(const std::string& key);

    SkinComboBox& combo(int id);
    SkinEdit& missionNameEdit() { return _nameEdit; }
    SkinButton& button(int id);
    QuickMissionSettings& settings() { return _settings; }
    QuickFlight& flight(int i) { return _flights[size_t(i)]; }
    const std::vector<std::string>& aircraftNames() const { return _aircraftNames; }
    const std::vector<std::string>& aircraftDisplayNames() const { return _aircraftDisplayNames; }
    int controllableCount() const { return _controllableCount; }
    int redListCount() const { return _redListCount; }
    const std::string& defaultName() const { return _defaultName; }
    int previousTarget() const { return _previousTarget; }
    const std::string& qmeFolder() const { return _qmeFolder; }
    const std::string& missionsFolder() const { return _missionsFolder; }
    const std::string& missionFile() const { return _missionFile; }
    bool missionLoaded() const { return _missionLoaded; }
    // Whether a combo (by id) is enabled; a combo without a window counts its own flag.
    bool isComboEnabled(int id);

protected:
    // The ids of the 27 filled combos, in the order of their creation.
    static const std::array<int, 27> kFilledCombos;

    void createControls();
    // The skinned file dialog over QMEfolders.ini; false when nothing was chosen.
    virtual bool chooseMissionFile(std::string& path);
    void nonCombatRule(Flight f);
    void enableCombo(int id, bool on);
    // Fills a combo with the texts, each item a copy of the look.
    void fillCombo(int id, const std::vector<std::string>& texts, const SkinItem& look);
    std::string aircraftOfSelection(Flight f);
    std::string editText() const;

    QuickMissionSettings _settings;
    std::array<QuickFlight, kFlights> _flights;
    std::string _defaultName;
    int _previousTarget = kNoTarget;
    std::vector<std::string> _aircraftDisplayNames, _aircraftNames;
    int _controllableCount = 1;
    int _redListCount = 1;

    std::string _missionsFolder, _qmeFolder, _missionFile, _missionFileName;
    bool _missionLoaded = false;

    SkinEdit _nameEdit;
    std::array<SkinComboBox, 28> _combos;
    std::array<bool, 28> _comboEnabled{};
    std::array<std::vector<std::unique_ptr<SkinItem>>, 28> _comboItems;
    SkinItem _comboItem, _planesItem, _aircraftItemBlue, _aiItemBlue, _altitudeItemBlue, _planesItemRed,
        _aircraftItemRed, _aiItemRed, _altitudeItemRed;
    SkinButton _rundomButton, _loadButton, _saveButton, _playButton;
    std::string _nameText;  // the edit's text while it has no window
};
