#pragma once
// The autopilot of an aircraft flying the flight model: it flies the aircraft through its
// member control loops, started by numbered flight commands and by the cockpit's autopilot
// sub-commands. One loop runs at a time; every loop object is built with the autopilot, so
// nothing is allocated while flying. Owned by the aircraft's motion component.
#include "CEntity/EntityId.h"
#include "autopilot/AirRefuelingCL.h"
#include "autopilot/Break90DegreesCL.h"
#include "autopilot/CloseEchelonFormationCL.h"
#include "autopilot/CloseLineFormationCL.h"
#include "autopilot/CloseTrailFormationCL.h"
#include "autopilot/CloseWedgeFormationCL.h"
#include "autopilot/DiveBombCL.h"
#include "autopilot/Dogchase.h"
#include "autopilot/Fly2TargetXyzSt.h"
#include "autopilot/Fly2WayPt.h"
#include "autopilot/FlyStraightCL.h"
#include "autopilot/FlyToPointCL.h"
#include "autopilot/FlyToPointHeadingCL.h"
#include "autopilot/GoHomeCL.h"
#include "autopilot/Himmelman.h"
#include "autopilot/HoldPositionCL.h"
#include "autopilot/HorizontalCL.h"
#include "autopilot/ILSLandingCL.h"
#include "autopilot/LevelBombCL.h"
#include "autopilot/LevelFlightCL.h"
#include "autopilot/PopupRelease.h"
#include "autopilot/RefuelFormationCL.h"
#include "autopilot/RunAwayCL.h"
#include "autopilot/ShandelCL.h"
#include "autopilot/SplitSCL.h"
#include "autopilot/StrafeCL.h"
#include "autopilot/TacticalEchelonFormationCL.h"
#include "autopilot/TacticalLineFormationCL.h"
#include "autopilot/TacticalTrailFormationCL.h"
#include "autopilot/TacticalWedgeFormationCL.h"
#include "autopilot/TailClearCL.h"
#include "autopilot/TakeOffSequenceCL.h"
#include "autopilot/VFRLandingCL.h"
#include "autopilot/WayPtSet.h"
#include "kernel/Pose.h"
#include "kernel/SimTime.h"

class CEntity;
class MMotion;

class Autopilot {
public:
    // The settings file of the hold-position command, in the working folder.
    static constexpr const char* kHoldPositionFile = ".\\HoldPosition.ini";

    // Builds every loop and reads the module gains.
    Autopilot();
    virtual ~Autopilot();
    Autopilot(const Autopilot&) = delete;
    Autopilot& operator=(const Autopilot&) = delete;

    void bindMotion(MMotion* motion) { _motion = motion; }
    // Cancels the running loop's ring and gives the flight model its own velocity back; the
    // active loop and the command record stay.
    virtual void releaseControl();

    // --- Command record ----------------------------------------------------------------------
    bool isSameCommand(int number, CEntity* target, const Pose& pose) const;
    int recordCommand(int number, CEntity* target, const Pose& pose);
    // Runs flight command n: the gate, the record and the operation of its number. 1 when it
    // repeats the command in force; otherwise 0, or the record's word for a number that
    // only releases control.
    int flightCommand(int number, CEntity* target, const Pose& pose);
    int currentCommand() const { return _currentCommand; }
    // The word the brains' formation conditions test.
    int modeWord() const { return _currentCommand; }
    CEntity* commandTarget() const;
    const Pose& commandPose() const { return _commandPose; }
    SimTime commandStartTime() const { return _commandStartTime; }

    MMotion* motion() const { return _motion; }
    ControlLoop* activeLoop() const { return _activeLoop; }
    int groundWatchEnabled() const { return _groundWatch; }
    void setGroundWatch(int on) { _groundWatch = on; }
    // True while the dog chase (command 21) is in force and its nose is on the target.
    bool noseOnTarget() const;
    // 1 under the same rule, else 0 (also without an active loop).
    int activeLoopReport(const SimTime& time) const;

    // --- Operations of the flight commands ----------------------------------------------------
    void closeFormation(const SimTime& t, CEntity* leader);
    void openFormation(const SimTime& t, CEntity* leader);
    void formEchelon(const SimTime& t, CEntity* leader);
    void formTrail(const SimTime& t, CEntity* leader);
    void formLine(const SimTime& t, CEntity* leader);
    void formWedge(const SimTime& t, CEntity* leader);
    void flyWaypointSet(const SimTime& t);
    void goHome(const SimTime& t);
    void startTakeOffSequence(const SimTime& t);
    // Circles where the aircraft is, as the hold-position settings say.
    void holdPosition(const SimTime& t);
    void flyStraight(const SimTime& t);
    void levelFlight(const SimTime& t);
    void shandel(const SimTime& t, CEntity* target);
    void himmelman(const SimTime& t, CEntity* target);
    void splitS(const SimTime& t, CEntity* target);
    void horizontalTurn(const SimTime& t, CEntity* target);
    void dogChase(const SimTime& t, CEntity* target);
    void runAway(const SimTime& t, CEntity* target);
    void break90Degrees(const SimTime& t, CEntity* target);
    void tailClear(const SimTime& t, CEntity* target);
    void levelBomb(const SimTime& t, CEntity* target);
    void diveBomb(const SimTime& t, CEntity* target);
    void popupRelease(const SimTime& t, const Pose& pose);
    void strafe(const SimTime& t, CEntity* target);
    void airRefuel(const SimTime& t, CEntity* tanker);
    void refuelFormation(const SimTime& t, CEntity* leader, const Vec3& steps);
    // Flies to waypoint n of the aircraft's formation; nothing starts without a formation or
    // for an index outside its waypoints.
    void flyToWaypoint(const SimTime& t, int n);

    // The orbit radius of the hold-position command for a speed and bank limit.
    static float orbitRadius(float speed, float bankLimit);

    // The member loops, in construction order.
    Himmelman himmelmanLoop;
    Fly2WayPt flyToWaypointLoop;
    WayPtSet waypointSetLoop;
    PopupRelease popupReleaseLoop;
    Dogchase dogChaseLoop;
    GoHomeCL goHomeLoop;
    TakeOffSequenceCL takeOffSequence;
    FlyStraightCL flyStraightLoop;
    LevelFlightCL levelFlightLoop;
    HoldPositionCL holdPositionLoop;
    LevelBombCL levelBombLoop;
    DiveBombCL diveBombLoop;
    RunAwayCL runAwayLoop;
    Break90DegreesCL break90;
    SplitSCL splitSLoop;
    ShandelCL shandelLoop;
    HorizontalCL horizontal;
    CloseEchelonFormationCL closeEchelon;
    TacticalEchelonFormationCL tacticalEchelon;
    CloseTrailFormationCL closeTrail;
    TacticalTrailFormationCL tacticalTrail;
    CloseWedgeFormationCL closeWedge;
    TacticalWedgeFormationCL tacticalWedge;
    CloseLineFormationCL closeLine;
    TacticalLineFormationCL tacticalLine;
    AirRefuelingCL airRefueling;
    RefuelFormationCL refuelFormationLoop;
    TailClearCL tailClearLoop;
    FlyToPointCL orbitLoop;
    FlyToPointHeadingCL flyToPointHeading;
    StrafeCL strafeLoop;
    ILSLandingCL ilsLanding;
    VFRLandingCL vfrLanding;
    Fly2TargetXyzSt returnToPoint;

    Fly2TargetXyzSt& returnToPointLoop() { return returnToPoint; }

private:
    // Binds and starts a member; refused (logged) without a motion component that flies the
    // flight model.
    bool canStart(const char* loop) const;
    void startWithPose(const SimTime& t, ControlLoop& loop, const Pose& pose);
    void startWithTarget(const SimTime& t, ControlLoop& loop, CEntity* target);
    bool tacticalActive() const;

    SimTime _commandStartTime;
    int _groundWatch = 1;
    MMotion* _motion = nullptr;
    ControlLoop* _activeLoop = nullptr;
    int _currentCommand = 0;
    EntityId _commandTarget = nullEntityId;
    Pose _commandPose;
};
