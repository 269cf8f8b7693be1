#pragma once
// The receiver's side of air refuelling: it asks for the nearest tanker, flies to it, holds its
// waiting station, positions behind the boom, takes fuel and is released to break away.
#include <cstdint>

#include "MCockpit/RefuelingComponent.h"
#include "kernel/Pose.h"

struct RefuelGuidance {
    float points[6][3] = {};
    float markAngles[2] = {};
    int32_t markX = 0, markY = 0;
};

class AircraftRefuelingComponent : public RefuelingComponent {
public:
    static constexpr float kProceedDistance = 1854.0f;
    static constexpr float kLockedProceedDistance = 9270.0f;
    static constexpr float kLocalContact = 1.524f;
    static constexpr float kRemoteContact = 6.096f;
    static constexpr float kCloseCall = 30.48f;

    ~AircraftRefuelingComponent() override;
    bool requestRefueling() override;
    void stop() override;
    bool changeStage(int stage, const Vec3& point) override;
    void onRefuelingEvent(const RefuelingNotice& notice) override;
    Vec3 contactPoint() const override;

    // The receiver's own check every 5 s while flying to the tanker or positioning behind it.
    bool checkRefuelingStage();
    void periodicMessage();
    CEntity* tanker() const;
    bool preContact() const { return _preContact != 0; }
    bool closeCall() const { return _closeCall != 0; }
    uint32_t checkHandle() const { return _checkEvent; }
    // The receiver lies in the pre-contact window behind the boom (tanker axes, metres).
    static bool inPreContactWindow(const Vec3& offset);

    // The HUD's refuelling guidance: a lane of six points from the pre-contact window's back
    // (45 m behind the boom tip, 15 m either side; nearer when the eye is closer) narrowing to
    // the tip's contact distance, each a screen point (y, x) with its half-width as the angle
    // seen from the eye (degrees); the mark is the boom tip, and the two mark angles bracket it
    // by the contact half-width.
    using Guidance = RefuelGuidance;
    using Projector = bool (*)(const Vec3& world, int32_t& x, int32_t& y);
    // False when a point of the lane is off the screen's projection.
    static bool guidance(const Pose& tanker, const Vec3& boomTip, const Vec3& eye, Projector project, Guidance& out);

private:
    bool brainControlled() const;
    bool isPlayer() const;
    // Game events 1 to 11 (the player's flight commands) reach the cockpit only while on.
    void setPlayerCommands(bool on) const;
    void cancelEvents();
    void command(int id, int value, int relayed);
    void fly(int number, const Vec3& point);
    void setStickSensitivity(float factor);

    EntityId _tanker;
    uint32_t _checkEvent = 0, _messagesEvent = 0;
    uint8_t _preContact = 0, _closeCall = 0, _tankerLocal = 0;
    int _changes = 0;
};
