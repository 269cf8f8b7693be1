#pragma once
// The ejection of a crew as a chain of scheduled events: the aircraft goes out of control, the
// canopy blows, the seats fire a second later, the parachute opens six and a half seconds
// after that in four steps, the eject camera turns to the pilot and finally the player is
// handed to the tactical display. One instance per process, from the first use until the
// mission is unloaded. Everything it holds of an entity is the entity's identity.
#include <cstdint>
#include <map>

#include "CEntity/EntityId.h"
#include "SimUnit/GameEvent.h"

class CEntity;

class EjectionManager {
public:
    static constexpr double kSeatDelay = 1.0;
    static constexpr double kReportDelay = 4.5;
    static constexpr double kParachuteDelay = 6.5;
    static constexpr double kOpeningStep = 0.07;
    static constexpr double kCameraDelay = 6.5 + 5.0;
    static constexpr float kLowestHeight = 50.0f;
    static constexpr float kCarefulHeight = 200.0f;
    static constexpr int kEjectView = 18;
    static constexpr int kCanopyCodes[2] = {104, 105};
    static constexpr int kSeatCodes[2] = {33, 34};
    static constexpr int kEjectedEvent = 21;       // listener kind
    static constexpr int kTacticalDisplayEvent = GameEvent::KillReport;
    static constexpr int kEjectMessageType = 7;

    // The pieces of one aircraft: the pilots on their seats and the canopy pieces.
    struct Record {
        EntityId parachuter[2];
        EntityId canopy[2];
    };

    static EjectionManager& instance();
    // Null before the first use and after destroyInstance.
    static EjectionManager* existing();
    // Cancels the pending events and deletes the manager; the pieces stay with the mission.
    static void destroyInstance();

    // One press of the eject key: the third of three, each within "EjectKeyTimeDistance" of the
    // one before, ejects.
    void onEjectKey(CEntity* aircraft);
    void eject(CEntity* aircraft);
    // Playback: the aircraft is flown and manned again.
    void restoreAfterEjection(CEntity* aircraft);
    // Cancels the pending ejection events and takes every piece out of the world.
    void removeAll();
    // Cancels the pending ejection events only (a playback turning back).
    void cancelPending();

    void blowCanopy(CEntity* aircraft);
    CEntity* createCanopy(CEntity* aircraft, int code, int index);
    void ejectSeats(CEntity* aircraft);
    CEntity* createParachuter(CEntity* aircraft, int code, int index);
    void openParachute(CEntity* aircraft, int index);
    void removeObject(CEntity* entity);

    // The events' calls back.
    void seatPhase(CEntity* aircraft);
    void openingStep(CEntity* aircraft, int step);
    void cameraChange(CEntity* aircraft, CEntity* parachuter, int type);

    // The aircraft's record (created empty when first asked for).
    Record& recordOf(CEntity* aircraft);
    const std::map<uint32_t, Record>& records() const { return _records; }
    float keyTimeDistance() const { return _keyTimeDistance; }
    int keyPressCount() const { return _keyPressCount; }
    bool playerEjecting() const { return _playerEjecting != 0; }
    uint32_t ejectEventId() const { return _ejectEventId; }
    uint32_t cameraEventId() const { return _cameraEventId; }

private:
    EjectionManager();
    ~EjectionManager();
    CEntity* createPiece(CEntity* aircraft, int code, int index, bool canopy);
    uint32_t schedule(class SimEvent* event, double due);
    static void cancel(uint32_t& id);

    int _playerEjecting = 0;
    int _keyPressCount = 0;
    double _lastKeyPressTime = 0.0;
    std::map<uint32_t, Record> _records;  // by the aircraft's packed identity
    uint32_t _ejectEventId = 0;
    uint32_t _cameraEventId = 0;
    uint32_t _reportEventId = 0;
    uint32_t _jumpEventId = 0;
    uint32_t _windVoice = 0;
    float _keyTimeDistance = 1.0f;
};
