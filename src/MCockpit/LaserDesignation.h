#pragma once
// The laser designation object (guidance index 2): "LaserBomb" aims through it. Beside the
// listed candidates it keeps a second pool of designations made by other aircraft and of
// flagged objects, three designation modes (0 own boresight, 1 and 2 listed) and the laser.
#include "MCockpit/DesignationObject.h"

class LaserDesignation : public DesignationObject {
public:
    void start() override {
        DesignationObject::start();
        init();
    }
    void init() override;
    void reset() override { init(); }
    bool update() override;

    int pageKind() const override { return 2; }
    int designationStatus() override;
    Record designationRecord() override;
    bool designationHeld() override;
    bool refreshTargetList(bool full) override;
    void exportTargetList() override;
    void onSelectionChanged() override;
    bool pickNearestToCentre() override;

    // Modes 0..2; others are refused.
    bool setLaserMode(int mode);
    int laserMode() const { return _mode; }
    void toggleLaser() { _laserSwitch = !_laserSwitch; }
    void setLaser(bool on) { _laserSwitch = on ? 1 : 0; }
    bool laserSwitch() const { return _laserSwitch != 0; }
    DesignationPool& poolB() { return _poolB; }
    bool foreignDesignations() const { return _poolBHasEntries != 0; }
    void setSteering(bool on) { _noSteering = on ? 0 : 1; }
    bool steering() const { return _noSteering == 0; }

protected:
    CEntity* cameraCarrier() const override;

private:
    int32_t _laserSwitch = 0;
    DesignationPool _poolB;
    int32_t _mode = 1;
    uint8_t _poolBHasEntries = 0, _poolBChanged = 0, _noSteering = 1;
    std::vector<DesignationEntry*> _seen;
};
