#pragma once
// The receiver's side of air refuelling: it asks for the nearest tanker, flies to it, holds its
// waiting station, positions behind the boom, takes fuel and is released to break away.
#include "MCockpit/RefuelingComponent.h"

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
