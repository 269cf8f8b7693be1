#pragma once
// The radar of a controlled aircraft: one mode object for each mode its type has, the pilot's
// mode choices, the scans of the current mode, the automatic single-target track and the
// radar picture of the displays. Every question about what the radar is locked on comes here.
#include <array>
#include <cstdint>
#include <memory>

#include "MCockpit/CockpitComponent.h"
#include "MCockpit/RadarMode.h"

class CEntity;

class Radar : public CockpitComponent {
public:
    // One range-scales and maximum-range pair; 0 scales: the aircraft has no such mode.
    struct ModePair {
        int32_t scales = 0, maxRange = 0;
    };
    struct AirRow {
        int32_t index;
        ModePair lrs, tws, acm, bore;
    };
    struct GroundRow {
        int32_t index;
        ModePair map, gmt;
    };
    static constexpr int kRowCount = 14;
    static const AirRow kAirTable[kRowCount];
    static const GroundRow kGroundTable[kRowCount];

    Radar();
    ~Radar() override;

    void start() override;
    void stop() override;
    void init() override;
    void reset() override;
    bool update() override;

    // The mode objects of the aircraft table's row; an index outside the table takes row 0.
    void buildModes(int cockpitIndex);

    void nextMode();
    void previousMode();
    void setMode(int mode);
    void toggleMasterMode();
    void standby();
    bool hasLock() const;
    CEntity* getLockedTarget() const;
    RadarContact* getCurrentContact() const;
    void fail();
    void repair();
    void stepRange(bool up);
    void stepTarget(bool forward);
    void modeAction();
    void refresh();
    bool lockContact(uint32_t packedId);
    bool designateContact(uint32_t packedId);
    void breakLock();
    void autoTrackSwitch();
    void toggleDesignationView();
    void designateGroundPoint(int32_t x, int32_t y);
    void enterBoresight();
    void leaveBoresight();

    // Off 0, standby 1, or the mode number.
    int32_t currentMode() const { return _currentMode; }
    int32_t selectedAirMode() const { return _selectedAir; }
    int32_t selectedGroundMode() const { return _selectedGround; }
    bool airMaster() const { return _airMaster != 0; }
    bool switchedOff() const { return _switchedOff != 0; }
    bool failed() const { return _failed != 0; }
    bool working() const { return !_failed && _currentMode >= RadarMode::kStt; }
    bool groundPointDesignated() const { return _groundPoint != 0; }
    const Vec3& groundPoint() const { return _groundPointAt; }
    bool boresightFlag() const { return _boresight != 0; }
    // The mode object of the number (2..10), or null when the aircraft has no such mode.
    RadarMode* mode(int number) const;
    RadarMode* current() const { return mode(_currentMode); }
    // The label the displays show for a mode number ("OFF", "STBY", "STT" ... "AG").
    static const char* modeName(int number);

private:
    CEntity* entity() const;
    void dropGuidance();
    // After a step: on when off or in standby, else a rescan.
    void afterStep();
    void publishEmpty(int mode, int rangeStep);

    std::array<std::unique_ptr<RadarMode>, 11> _modes;
    int32_t _currentMode = 0;
    int32_t _selectedAir = 0;
    int32_t _selectedGround = 0;
    int32_t _savedMode = 0;
    int32_t _airMaster = 1;
    int32_t _switchedOff = 1;
    int32_t _failed = 0;
    int32_t _designationToggle = 0;
    int32_t _groundPoint = 0;
    int32_t _boresight = 0;
    uint8_t _extraModes = 0;
    Vec3 _groundPointAt;
};
