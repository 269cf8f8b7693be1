#pragma once
// Page 0, no weapon selected: the approach cue toward the nearest airbase, or while refuelling
// the refuelling cue of the receiver's stage.
#include "MCockpit/CockpitPage.h"

class NavigationPage : public CockpitPage {
public:
    int pageKind() const override { return 0; }
    bool update() override;
    void enterPage() override;
    void setRefuelCue(bool on) { _refuelFlag = on ? 1 : 0; }
    bool refuelCue() const { return _refuelFlag != 0; }
    int32_t refuelCode() const { return _refuelCode; }
    float lateralError() const { return _lateral; }
    float verticalError() const { return _vertical; }
    // The cue code of a refuelling stage; other stages keep the code they are given.
    static int32_t cueCodeOf(int stage, int32_t previous);
    // Lateral and vertical steering errors (radians) from the aircraft to a tower with its
    // approach heading (degrees).
    static void approachErrors(const Vec3& aircraft, const Vec3& tower, float approachDegrees, float& lateral,
                               float& vertical);

private:
    int32_t _refuelCode = 0;
    uint8_t _refuelFlag = 0;
    float _lateral = 0.0f, _vertical = 0.0f;
};
