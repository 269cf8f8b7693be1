// The steps of the motion component that apply only while the motion involved is the aircraft
// flight model: its set-up when created, its preparation and airfield placement at a switch,
// the hand-over to local control, slave mode, restarts, and the per-frame integration with its
// ground-contact check.
#include <cmath>

#include "CEntity/CEntity.h"
#include "CEntity/CollisionManager.h"
#include "CEntity/EntityVisualSettings.h"
#include "CEntity/KinematicState.h"
#include "MBrain/EntityNetControl.h"
#include "MBrain/Formation.h"
#include "CEntity/FormationMembership.h"
#include "MBrain/FormationsManager.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "MMotion/MemberCallback.h"
#include "MMotion/StoresMotionInput.h"
#include "MMotion/UpdateAccelAndRatesEvent.h"
#include "MMotion/UpdateAeroDataEvent.h"
#include "MStatus/MStatus.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimEffectManager/SimEffectManager.h"
#include "SimUnit/GameEvent.h"
#include "SimUnit/GameEventPayload.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SoundUnit/SpeechManager.h"
#include "SimUnit/GameEventRecord.h"
#include "SimUnit/SimRegistration.h"
#include "SimUnit/PlayerInputDevice.h"
#include "autopilot/Autopilot.h"
#include "flightmodel/AircraftFlightModel.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/GameplayOptions.h"
#include "kernel/Matrix3d.h"
#include "radio/TowersManager.h"

namespace {

// The float literal is widened to double, so the period is the float nearest to 0.05, not the
// closer double value. Both timed events in startFlightModelCycle use it.
constexpr double kCyclePeriod = double(0.05f);
constexpr int kFrameEvent = 7;
// Depth of the band inside each terrain border, in the units of the position, where an outbound
// aircraft is turned back.
constexpr float kEdgeMargin = 70000.0f;
constexpr float kLowPass = 2.1f;
constexpr float kSinkRate = 7.0f, kEasySinkRate = 20.0f;
// groundContactCheck allows gear leg 0 only three quarters of these speeds: about 92.65 normally
// and 150 with easy landing.
constexpr float kTouchdownSpeed = 123.5333f, kEasyTouchdownSpeed = 200.0f;
// The test is strictly greater, so it takes five distinct contact points to count as the airframe
// hitting the ground.
constexpr int kManyContacts = 4;
constexpr float kBounceSpeed = 154.4167f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kAirfieldRadius = 200.0f;
// Line-up slots by formation position: metres across and along the runway heading.
constexpr float kSlots[4][2] = {{-30.0f, 60.0f}, {30.0f, 40.0f}, {-30.0f, -40.0f}, {30.0f, -60.0f}};

// Indices passed to getParameter; they have to agree with the numbering the motion models use.
enum Parameter { kThrottle = 10, kSpeedBrakes = 23, kFlaps = 25, kGear = 26, kOnGround = 27, kWeight = 37 };
constexpr int kHomeWaypoint = 7;
enum Voice { kTurnedBack = 15, kGearCollapse = 40, kTouchdown = 44 };

double simNow() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }

// Null for a missing motion or one of another kind. Callers return at once on null, which confines
// these steps to the flight model.
AircraftFlightModel* flightModelOf(MotionModel* m) {
    return m && m->motionType() == MMotion::kFlightModelType ? m->flightModelInterface() : nullptr;
}

// Without the terrain API each class test is false, so groundContactCheck then sees any position
// as off the runway.
bool terrainType(float x, float y, int terrainClass) {
    return theCLTgenAPI && theCLTgenAPI->getTerrainType(x, y, terrainClass);
}

void playVoice(int category) {
    if (theSpeechManager) theSpeechManager->playVoiceCategory(category, 0);
}

void attackedForce() {
    if (playerInputDevice()) playerInputDevice()->StartAttackedForce();
}

}  // namespace

bool MMotion::locallyControlled() const { return _owner && _owner->netControl() && _owner->netControl()->isLocal(); }

// The comparison with an empty EntityId comes first so that, while no player entity is set, a
// descriptor whose id is also empty does not pass for the player.
bool MMotion::isPlayerAircraft() const {
    return _owner && _owner->descriptor() && !(playerEntityId == EntityId()) && _owner->descriptor()->id == playerEntityId;
}

// Works on _pendingMotion, which must already be set, because the new model is not yet the current
// one.
void MMotion::setUpFlightModelKind() {
    if (_kinematicState) {
        _kinematicState->setPositionDriven(false);
        if (_owner && _owner->visualSettings()) _kinematicState->setGroundOffset(_owner->visualSettings()->modelScale());
    }
    // The old autopilot is destroyed before its successor is built and bound, so two of them never
    // exist for this motion at once.
    _autopilot.reset();
    if (AircraftControls* controls = _pendingMotion->aircraftInterface()) {
        // Simplified aerodynamics and no weight floor are only the starting values;
        // relocateFlightModelMotion later applies the player's gameplay options.
        controls->setSimplifiedAero(true);
        controls->setWeightFloor(false);
    }
    _autopilot = std::make_unique<Autopilot>();
    _autopilot->bindMotion(this);
    if (_owner && _owner->visualSettings()) {
        _owner->visualSettings()->setDustLevel(20);
        _owner->visualSettings()->startDustEffect();
    }
}

// Gives the pending model its ground height and gear contact height for the start location, and
// copies the throttle to the kinematic state.
void MMotion::prepareFlightModelStart(const SimTime& time, const Pose& location, bool recomputeStores) {
    AircraftFlightModel* fm = flightModelOf(_pendingMotion);
    if (!fm) return;
    fm->setTerrainHeight(terrainHeightAt(location.position.x, location.position.y));
    const float scale = _owner && _owner->visualSettings() ? _owner->visualSettings()->modelScale() : 1.0f;
    // The contact height follows the size of the drawn model: a scale of 1, also used without
    // visual settings, gives 0.6, and a scale of -2 gives 1.2 because the sign is dropped.
    fm->setGearContactHeight(0.6f * std::fabs(scale));
    // The throttle lever (0..1), which is also what a release hands back.
    if (_kinematicState) _kinematicState->setThrottle(getParameter(kThrottle, time));
    if (recomputeStores && _owner && _owner->cockpit()) _owner->cockpit()->getSms()->computeStoresLoad();
}

// Moves an aircraft standing near the nearest tower's line-up point into its formation slot there.
// Without a tower, or too far away, it stays where it is.
void MMotion::placeOnAirfield(const SimTime& time) {
    if (!theTowersManager) return;
    const Vec3 p = getPosition(time);
    AirbaseTower* tower = theTowersManager->findNearestTower(p.x, p.y, p.z, "");
    if (!tower) return;
    const Vec3& lineup = tower->lineupLocation();
    // Only the horizontal distance counts; at exactly 200 the aircraft is already too far away.
    if (std::hypot(p.x - lineup.x, p.y - lineup.y) >= kAirfieldRadius) return;
    // An aircraft without a formation takes slot 0, the same place as the one at formation
    // position 0.
    const int slot = _owner && _owner->descriptor() && _owner->descriptor()->formation
                         ? _owner->descriptor()->formation->position
                         : 0;
    // Positions outside 0 to 3 have no slot and get a zero offset, which puts them on the line-up
    // point itself.
    const Vec3 offset = slot >= 0 && slot < 4 ? Vec3(kSlots[slot][0], kSlots[slot][1], 0.0f) : Vec3();
    const float heading = float(tower->runwayHeading()) * kDegreesToRadians;
    Vec3 point = lineup + Matrix3d::fromEuler(0.0, 0.0, heading).rotateVectorInverse(offset);
    // The slot may lie higher or lower than the line-up point, so the height is taken from the
    // terrain under the slot.
    point.z = terrainHeightAt(point.x, point.y);
    // Zero velocity with level angles leaves the aircraft standing still, facing along the runway.
    relocateFlightModel(time, Pose(point, EulerAngles(Angle(0.0f), Angle(0.0f), Angle(heading))), Vec3());
}

// Airfield placement is done whoever controls the aircraft; the timers, cockpit commands and
// weights that follow are for local control only.
void MMotion::flightModelFollowUp(const SimTime& time, bool sendInputs) {
    AircraftFlightModel* fm = flightModelOf(_currentMotion);
    if (!fm) return;
    if (fm->getParameter(kOnGround, time) != 0.0f) placeOnAirfield(time);
    if (!locallyControlled()) return;
    stopTimers();
    startFlightModelCycle();
    // Read again rather than kept from above, because placeOnAirfield may have restarted the model
    // in between.
    const int onGround = int(fm->getParameter(kOnGround, time));
    MCockpit* cockpit = _owner->cockpit();
    if (cockpit) {
        GameEventPayload state;
        state.word0 = onGround;
        // Gear is sent in both cases, with word0 telling ground from air. Flaps are sent only on
        // the ground, so an airborne aircraft gets no flap command here.
        cockpit->handleCommand(GameEvent::LandingGear, &state, 1);
        if (onGround) cockpit->handleCommand(GameEvent::Flaps, &state, 1);
    }
    // Either the weights are sent to the model directly here, or, further down, the cockpit is
    // asked to recompute the stores load.
    if (sendInputs) {
        fm->handleInput(MotionInput::baseWeight(cockpit ? cockpit->engine().getCachedLevel() : 0.0f));
        fm->handleInput(MotionInput::storesWeight(stores_motion::externalTankWeight(_owner)));
    }
    stores_motion::send(_owner);
    if (!sendInputs && cockpit) cockpit->getSms()->computeStoresLoad();
}

// Switching on stops local integration; switching off restarts it at the given location, but only
// if the motion was a slave. _slave is read and not changed here, so it must still hold the old
// state when this is called.
void MMotion::flightModelSlaveMode(bool on, double now, const Pose& location) {
    AircraftFlightModel* fm = flightModelOf(_currentMotion);
    if (!fm) return;
    if (on) {
        // The remote side flies it now: no local integration.
        stopTimers();
        _kinematicState->setPositionDriven(false);
        _kinematicState->setThrottle(getParameter(kThrottle, now));
    } else if (_slave) {
        // Only a hand-back from the network restarts the model where it was extrapolated to.
        fm->setTerrainHeight(terrainHeightAt(location.position.x, location.position.y));
        // getVelocity is evaluated before the relocation starts, so the model resumes with the
        // velocity it had up to now.
        relocateFlightModel(now, location, getVelocity(now));
        if (_kinematicState) {
            // The throttle held by the kinematic state is fed back as an ordinary input once the
            // model has been restarted.
            MotionInput throttle = MotionInput::throttle(_kinematicState->throttle);
            handleMotionInput(throttle);
        }
    }
    // Runs for both directions, so stability augmentation is off exactly while slave mode is on.
    fm->setStabilityAugmentation(!on);
}

// Restarts the current model at a pose and brings everything that depends on it into line: the
// location cache, the kinematic state, the control options and, under local control, the timers.
int MMotion::relocateFlightModelMotion(const SimTime& time, const Pose& pose, const Vec3& velocity) {
    _currentMotion->startModelMotion(time, pose, velocity);
    // The cached location belongs to the motion before the restart. It is dropped first and then
    // replaced with the new pose.
    invalidateLocationCache();
    _locationCache = pose;
    // The velocity is read back from the model instead of using the argument, so the kinematic
    // state agrees with what the model actually starts with.
    if (_kinematicState) _kinematicState->reset(time, pose, _currentMotion->linVelocity(time));
    if (AircraftControls* controls = _currentMotion->aircraftInterface()) {
        const GameplayOptions& options = GameplayOptions::instance();
        // A player who has ejected no longer counts as flying, so the aircraft falls back to
        // simplified aerodynamics without a weight floor.
        const bool player = isPlayerAircraft() && !(_owner->status() && _owner->status()->isEjected());
        controls->setSimplifiedAero(player ? options.basicFlightModel() : true);
        controls->setWeightFloor(player ? options.unlimitedFuel() : false);
    }
    if (locallyControlled()) {
        stores_motion::send(_owner);
        stopTimers();
        startFlightModelCycle();
    }
    return kFlightModelType;
}

// Restarts the timing and resends throttle and stores without moving the aircraft. Does nothing
// for a remotely controlled one.
void MMotion::flightModelRestart(const SimTime& time) {
    if (!locallyControlled()) return;
    stopTimers();
    startFlightModelCycle();
    if (_kinematicState) _kinematicState->setThrottle(getParameter(kThrottle, time));
    stores_motion::send(_owner);
}

void MMotion::flightModelSurfaces(const SimTime& time) {
    if (AircraftControls* controls = _currentMotion->aircraftInterface()) controls->updateControlSurfaces(time.seconds());
}

// Sets up the two periodic events and the per-frame listener. The events are given the raw model
// pointer and the listener is given this object, so stopTimers has to run before either is
// destroyed.
void MMotion::startFlightModelCycle() {
    AircraftFlightModel* fm = flightModelOf(_currentMotion);
    if (!fm || !theSimGameEventHandler) return;
    // Clearing the earlier timers here means that repeated calls do not integrate the model twice
    // per frame.
    stopTimers();
    const double now = theSimGameEventHandler->getSimTime();
    auto schedule = [&](SimEvent* event) {
        const uint32_t id = theSimGameEventHandler->scheduleEvent(event, now, kCyclePeriod);
        // An id of 0 means the event was not scheduled, so it is still ours to delete.
        if (!id) delete event;
        return id;
    };
    _aeroEventId = schedule(new UpdateAeroDataEvent(fm, _owner));
    _ratesEventId = schedule(new UpdateAccelAndRatesEvent(fm));
    SimRegistration cycle(kFrameEvent);
    cycle.group = "Motion";
    cycle.name = "Numeric Integration Of Fligh Models";
    cycle.setAction(new MemberCallback<MMotion>(this, &MMotion::integrationCycle));
    const int id = theSimGameEventHandler->addListener(cycle);
    // Failed registrations are stored as 0, so a positive id is the only sign of a live listener.
    _cycleListenerId = id > 0 ? id : 0;
}

// One frame: derivatives, integration, then the terrain height under the new position, and last
// the contact check, which needs both the new pose and that height.
void MMotion::integrationCycle(const GameEventRecord& record) {
    AircraftFlightModel* fm = flightModelOf(_currentMotion);
    if (!fm) return;
    // The time is narrowed to float for the integration, and the pose is asked for at that same
    // narrowed value so that the two match.
    const float t = float(record.time);
    fm->kinematicDerivatives();
    fm->integrate(t);
    // A query earlier in this frame may have cached the pose from before the integration.
    invalidateLocationCache();
    const Pose location = getLocation(SimTime(double(t)));
    const float h = terrainHeightAt(location.position.x, location.position.y);
    fm->setTerrainHeight(h);
    groundContactCheck(location, h);
    // The contact check may have restarted the model at another pose, which makes the location
    // cached above out of date.
    invalidateLocationCache();
}

// The contact check returns straight after calling this, so a destroyed aircraft is neither thrown
// back up nor turned at the terrain edge.
void MMotion::destroyInCrash() {
    if (_owner && _owner->status()) _owner->status()->applyDamage(0.0f, 5, EntityId());
}

// Callers read gear, flaps and brakes before calling, and they are sent again after the start so
// that the restarted model has the same settings. One gear value serves all three legs.
void MMotion::restartLevel(AircraftFlightModel& fm, double now, const Pose& pose, float speed, int gear, int flaps,
                           int brakes) {
    fm.startModelMotion(SimTime(now), pose, Vec3(speed, 0.0f, 0.0f));
    fm.handleInput(MotionInput::flaps(flaps));
    fm.handleInput(MotionInput::landingGear(gear, gear, gear));
    fm.handleInput(MotionInput::speedBrakes(brakes));
}

// Near the ground it handles touchdown, gear collapse, crash or bounce. The terrain edge check at
// the end is reached at any height unless the aircraft was destroyed.
void MMotion::groundContactCheck(const Pose& pose, double terrainHeight) {
    AircraftFlightModel* fm = flightModelOf(_currentMotion);
    if (!fm) return;
    const double now = simNow();
    const SimTime at(now);
    const Vec3 vel = getVelocity(at);
    const float speedNow = speed(at);
    const bool player = isPlayerAircraft();
    const GameplayOptions& options = GameplayOptions::instance();
    const float x = pose.position.x, y = pose.position.y, z = pose.position.z;
    float h = float(terrainHeight);

    // Stays 0 without a collision manager or owner. The test below then fails, so the block can
    // use both without checking again.
    const float extent = theCollisionManager && _owner ? theCollisionManager->radiusSquared(_owner) : 0.0f;
    // Compares squares, so it passes when the height difference, above or below, is under half the
    // radius. With a squared radius of 400, a difference of 9 gives 324 and passes, while 10 gives
    // 400 and does not.
    if (4.0f * (z - h) * (z - h) < extent) {
        const bool invulnerable = options.invulnerable(), noCrashes = options.noCrashes();
        const bool onGround = getParameter(kOnGround, at) != 0.0f;
        const bool onRunway = terrainType(x, y, 1) && !terrainType(x, y, 2);
        // The defaults describe flat ground with an upward normal, for when there is no terrain
        // API to ask.
        float s0 = 0.0f, s1 = 0.0f, s2 = 1.0f;
        // collectContacts appends to this count, so it must start at zero on each pass. For other
        // aircraft it stays zero.
        _contactCount = 0;
        if (player) {
            // The collision manager needs the current pose before collectContacts asks it for the
            // vertices below ground level.
            theCollisionManager->setPose(_owner, x, y, z, pose.angles.pitch.value(), pose.angles.roll.value(),
                                         pose.angles.yaw.value());
            if (theCLTgenAPI) theCLTgenAPI->getTerrainInfo(x, y, 1, h, s0, s1, s2);
            collectContacts(h);
        } else if (z <= h + kLowPass || (onGround && !onRunway)) {
            // Other aircraft get no vertex test. Over terrain at 100, a height of 102 destroys
            // one, while 103 does so only if it is on the ground off the runway.
            destroyInCrash();
            return;
        }

        MCockpit* cockpit = _owner ? _owner->cockpit() : nullptr;
        if (onGround && onRunway) {
            const bool easy = options.easyLanding();
            const float sinkLimit = easy ? kEasySinkRate : kSinkRate;
            const float speedLimit = easy ? kEasyTouchdownSpeed : kTouchdownSpeed;
            // Gear state 2 prevents a collapse. An aircraft without a cockpit has no such
            // exemption.
            const bool gearLocked = cockpit && cockpit->landingGearState() == 2;
            for (int i = 0; i < 3; ++i) {
                if (!fm->gearTouchdown(i)) continue;
                if (theSimEffectManager) theSimEffectManager->placeEffect(2, Pose(fm->gearContactPosition(i), pose.angles));
                if (player) {
                    playVoice(kTouchdown);
                    if (playerInputDevice()) playerInputDevice()->StartLanding();
                }
                // Leg 0 tolerates less speed. A normal landing at 100 with a high sink rate ruled
                // out collapses leg 0, whose limit is about 92.65, but not the others at 123.53.
                const float limit = i == 0 ? 0.75f * speedLimit : speedLimit;
                if ((std::fabs(vel.z) > sinkLimit || speedNow > limit) && !invulnerable && !noCrashes && !gearLocked) {
                    fm->collapseGear(i);
                    playVoice(kGearCollapse);
                    if (cockpit) cockpit->applyDamage(10);
                }
            }
        }

        // Roll loses its sign but pitch keeps it, so the 30 degree test reacts only to positive
        // pitch, while the 45 degree test takes the absolute value itself.
        const float roll = std::fabs(pose.angles.roll.degrees()), pitch = pose.angles.pitch.degrees();
        const Vec3 normal(s0, s1, s2);
        if (_contactCount > kManyContacts && player) {
            if (!invulnerable && !noCrashes) {
                if (getParameter(kGear, at) != 0.0f && (roll > 5.0f || pitch > 30.0f))
                    fm->setImpact(_contacts, _contactCount, normal);
                // Enough contact points off the runway is a crash at any attitude; on the runway
                // it takes more than 45 degrees of roll or pitch.
                if (!onRunway || roll > 45.0f || std::fabs(pitch) > 45.0f) {
                    destroyInCrash();
                    return;
                }
                // Sliding along the runway on the airframe wears it down: each pass hands over the
                // present damage plus 0.001, as long as the aircraft moves faster than 15.
                if (std::fabs(vel.z) < 10.0f && speedNow > 15.0f && _owner->status())
                    _owner->status()->applyDamage(_owner->status()->damage() + 0.001f, -1, EntityId());
            } else {
                const int gear = int(getParameter(kGear, at)), flaps = int(getParameter(kFlaps, at));
                const int brakes = int(getParameter(kSpeedBrakes, at));
                // With gear down on the runway the aircraft stays on the ground and at most
                // registers an impact. In other cases it is thrown up.
                if (onRunway && gear) {
                    if (roll > 5.0f || pitch > 30.0f) {
                        fm->setImpact(_contacts, _contactCount, normal);
                        attackedForce();
                    }
                } else {
                    // Harmless for an aircraft that cannot crash: thrown up and on its way.
                    attackedForce();
                    // The copy keeps horizontal position and heading; only roll, pitch and height
                    // are changed before the restart.
                    Pose up = pose;
                    up.angles.roll = Angle(0.0f);
                    up.angles.pitch = Angle(20.0f * kDegreesToRadians);
                    up.position.z += 5.0f;
                    restartLevel(*fm, now, up, kBounceSpeed, gear, flaps, brakes);
                    fm->resetActuators(now);
                }
            }
        } else if (player && onGround && !onRunway && !invulnerable && !noCrashes) {
            // Reached with four contacts or fewer: being on the ground off the runway is enough to
            // crash a player who has neither protection option on.
            destroyInCrash();
            return;
        }
        if (player && playerInputDevice()) {
            if (onGround && !onRunway)
                playerInputDevice()->StartOutRunway();
            else
                playerInputDevice()->StopOutRunway();
        }
    }
    terrainEdgeCheck(*fm, pose, vel, speedNow, player);
}

// Turns an aircraft leaving the terrain back inwards by restarting it on a mirrored heading, with
// speed, settings, weights and throttle carried over.
void MMotion::terrainEdgeCheck(AircraftFlightModel& fm, const Pose& pose, const Vec3& vel, float speedNow, bool player) {
    float width = CLTgenAPI::kDefaultTerrainExtent, height = CLTgenAPI::kDefaultTerrainExtent;
    if (theCLTgenAPI) theCLTgenAPI->getTerrainExtent(width, height);
    const float x = pose.position.x, y = pose.position.y;
    // The first edge whose band the aircraft is in while it flies out across it; flying back
    // in, nothing happens, so the turn is made once.
    struct Edge {
        bool inBand, outward;
        Vec3 direction;
        float base;
    };
    // Each entry pairs a direction along the edge with the heading of that direction. Flying
    // straight out over low x gives a cosine of 0, so acos yields 90 degrees and, with base 0, the
    // new heading points back towards higher x.
    const Edge edges[4] = {
        {x < kEdgeMargin, vel.x < 0.0f, Vec3(0, 1, 0), 0.0f},
        {x > width - kEdgeMargin, vel.x > 0.0f, Vec3(0, -1, 0), 3.1415927f},
        {y < kEdgeMargin, vel.y < 0.0f, Vec3(-1, 0, 0), 4.712389f},
        {y > height - kEdgeMargin, vel.y > 0.0f, Vec3(1, 0, 0), 1.5707964f},
    };
    const Edge* edge = nullptr;
    // In a corner the first matching edge wins. If the new course still leads out across the other
    // edge, a later pass turns the aircraft again.
    for (const Edge& e : edges)
        if (e.inBand && e.outward) {
            edge = &e;
            break;
        }
    if (!edge) return;

    const double now = simNow();
    const SimTime at(now);
    const int gear = int(getParameter(kGear, at)), flaps = int(getParameter(kFlaps, at));
    const int brakes = int(getParameter(kSpeedBrakes, at));
    const float base = fm.baseWeight();
    // The total is split so both parts can be sent back separately: a weight of 15000 with a base
    // of 12000 leaves 3000 for stores. This has to be read before the restart.
    const float extra = getParameter(kWeight, at) - base;
    const float throttle = getParameter(kThrottle, at);

    // Climb or dive is left out of the angle. The vector cannot be zero here, since a matching
    // edge requires outward speed in x or y.
    const Vec3 horizontal = Vec3(vel.x, vel.y, 0.0f).normalized();
    float cosine = edge->direction.dot(horizontal);
    // Rounding can push the dot product slightly past 1 or -1, where acos would return NaN.
    cosine = cosine < -1.0f ? -1.0f : (cosine > 1.0f ? 1.0f : cosine);
    float heading = std::acos(cosine) + edge->base;
    // For example, 135 degrees from acos plus a base of 270 makes 405, which wraps to 45.
    if (heading > kTwoPi) heading -= kTwoPi;
    if (player) {
        attackedForce();
        playVoice(kTurnedBack);
    }
    // The position is unchanged, so the aircraft is still in the band afterwards; it is the inward
    // course that stops the next pass from turning it again.
    Pose turned(pose.position, EulerAngles(Angle(0.0f), Angle(0.0f), Angle(heading)));
    restartLevel(fm, now, turned, speedNow, gear, flaps, brakes);
    fm.handleInput(MotionInput::baseWeight(base));
    fm.handleInput(MotionInput::storesWeight(extra));
    fm.resetActuators(now);
    fm.setThrottle(throttle);
}

// Fills _contacts with the distinct vertices below the given height. The caller must have reset
// _contactCount and set the pose in the collision manager.
void MMotion::collectContacts(float height) {
    _contactVertices.clear();
    if (!theCollisionManager || !theCollisionManager->verticesBelow(_owner, _contactVertices, height, true)) return;
    for (const ShapeVertex& v : _contactVertices) {
        // Further vertices are dropped once the model's limit of impact points is reached.
        if (_contactCount >= AircraftFlightModel::kMaxImpactPoints) break;
        // Model axes (x right, y forward, z up) to the flight model's body axes.
        const Vec3 p(v.local.y, v.local.x, -v.local.z);
        // Repeated vertices would inflate the count that decides on a crash. Six vertices of which
        // two are exact repeats count as four, which is not above kManyContacts.
        bool seen = false;
        for (int i = 0; i < _contactCount && !seen; ++i) seen = _contacts[i] == p;
        if (!seen) _contacts[_contactCount++] = p;
    }
}

// Command 0 hands control back, 1 flies level, 2 heads for a waypoint and 3 starts air refuelling;
// other numbers are ignored. Without an autopilot nothing happens.
void MMotion::autopilotCommand(MotionInput& input) {
    if (!_autopilot) return;
    const auto [command, index] = input.autopilotArgs();
    AircraftControls* controls = aircraftControls();
    const SimTime time = input.time;
    switch (command) {
    case 0:
        if (controls) {
            controls->setAutopilotControl(false);
            // Handing control back restores the aerodynamics chosen in the options, whereas the
            // other commands switch to the simplified kind.
            controls->setSimplifiedAero(GameplayOptions::instance().basicFlightModel());
        }
        _autopilot->releaseControl();
        break;
    case 1:
        if (controls) {
            controls->setAutopilotControl(false);
            controls->setSimplifiedAero(true);
        }
        _autopilot->levelFlight(time);
        break;
    case 2: {
        if (controls) {
            controls->setAutopilotControl(false);
            controls->setSimplifiedAero(true);
        }
        Formation* formation = theFormationsManager && _owner ? theFormationsManager->getFormationOf(_owner) : nullptr;
        // The waypoint index refers to the formation's route, so without a formation there is
        // nothing to fly to.
        if (!formation) break;
        _autopilot->releaseControl();
        // A waypoint at the home stage is flown as a return home, not as a point to pass.
        if (formation->getWaypoint(index).stage == kHomeWaypoint)
            _autopilot->goHome(time);
        else
            _autopilot->flyToWaypoint(time, index);
        break;
    }
    case 3:
        if (controls) controls->setSimplifiedAero(true);
        _autopilot->releaseControl();
        // The cast is unchecked, so the sender of this command must supply a CEntity as target.
        _autopilot->airRefuel(time, static_cast<CEntity*>(input.target));
        break;
    default: break;
    }
}

// Returns -1 without an autopilot; a null pose is replaced by the zero pose.
int MMotion::flightCommand(int number, CEntity* target, const Pose* pose) {
    if (!_autopilot) return -1;
    return _autopilot->flightCommand(number, target, pose ? *pose : zeroPoseCopy());
}

// Both arguments are ignored, and without an autopilot the answer is false.
bool MMotion::noseOnTarget(int, int) const { return _autopilot && _autopilot->noseOnTarget(); }
