#pragma once
// The motion script commands: each entry changes how its entity moves.
#include <string>

#include "CEntity/EntityId.h"
#include "MBrain/ScriptCommand.h"
#include "kernel/Vec3.h"

class Path;

class MotionScriptCommand : public ScriptCommand {
public:
    // A fresh motion of the command's kind from the entity's current pose; nothing for the
    // commands that only take their time.
    void start(CEntity* entity) override;
    // The entity's current motion held and let go again at now.
    void freeze(CEntity* entity) override;
    void unfreeze(CEntity* entity) override;
    // A resumed entry starts its motion again from where the entity is.
    void resume(CEntity* entity) override { start(entity); }
    SimEvent* makeEndEvent(CEntity* entity) override;
    bool writeRecord(std::FILE* file) const override { return writeFields(file); }

    // The chase distance by the owner's motion category: aircraft 200, helicopters 100, others 30.
    static float chaseRadius(int category);

protected:
    explicit MotionScriptCommand(int code) : ScriptCommand(code) {}
};

// Commands of one or two numbers (a rate, a heading, an azimuth, a speed).
class MotionValueCommand : public MotionScriptCommand {
public:
    void setValues(float a, float b = 0.0f) {
        _a = a;
        _b = b;
    }
    float value1() const { return _a; }
    float value2() const { return _b; }

protected:
    using MotionScriptCommand::MotionScriptCommand;
    void appendFields(std::vector<uint8_t>& out) const override;

private:
    float _a = 0.0f, _b = 0.0f;
};

// Commands of a point or a vector.
class MotionPointCommand : public MotionScriptCommand {
public:
    void setPoint(const Vec3& p) { _point = p; }
    const Vec3& point() const { return _point; }

protected:
    using MotionScriptCommand::MotionScriptCommand;
    void appendFields(std::vector<uint8_t>& out) const override;

private:
    Vec3 _point;
};

// Commands aimed at another entity (kept by identity, found when the entry starts).
class MotionTargetCommand : public MotionScriptCommand {
public:
    void setTarget(const EntityId& id) { _target = id; }
    const EntityId& target() const { return _target; }

protected:
    using MotionScriptCommand::MotionScriptCommand;
    void appendFields(std::vector<uint8_t>& out) const override;

private:
    EntityId _target = nullEntityId;
};

#define VEXA_MOTION_COMMAND(Name, Base, code_)        \
    class Name : public Base {                        \
    public:                                           \
        static constexpr int kCode = code_;           \
        Name() : Base(code_) {}                       \
    };
VEXA_MOTION_COMMAND(DontMoveCommand, MotionScriptCommand, 1)
VEXA_MOTION_COMMAND(PullCommand, MotionValueCommand, 2)
VEXA_MOTION_COMMAND(SlopeCommand, MotionValueCommand, 3)
VEXA_MOTION_COMMAND(TurnToHeadingCommand, MotionValueCommand, 4)
VEXA_MOTION_COMMAND(TurnCommand, MotionValueCommand, 5)
VEXA_MOTION_COMMAND(SManeuverCommand, MotionValueCommand, 6)
VEXA_MOTION_COMMAND(MaintainHeadingCommand, MotionScriptCommand, 7)
VEXA_MOTION_COMMAND(MaintainAltitudeCommand, MotionScriptCommand, 8)
VEXA_MOTION_COMMAND(YawToAzimuthCommand, MotionValueCommand, 9)
VEXA_MOTION_COMMAND(YawToPointCommand, MotionPointCommand, 10)
VEXA_MOTION_COMMAND(YawToTargetCommand, MotionTargetCommand, 11)
VEXA_MOTION_COMMAND(ChaseCommand, MotionTargetCommand, 12)
VEXA_MOTION_COMMAND(RunAwayCommand, MotionTargetCommand, 13)
VEXA_MOTION_COMMAND(SteerCommand, MotionPointCommand, 14)
VEXA_MOTION_COMMAND(AccelerateCommand, MotionValueCommand, 15)
#undef VEXA_MOTION_COMMAND

// Follows a path of the mission: its name, the direction (-1 backwards), the path itself (null
// when the mission has none of that name) and an end point (all 0: the path's own end).
class PathCommand : public MotionScriptCommand {
public:
    static constexpr int kCode = 16;
    PathCommand() : MotionScriptCommand(kCode) {}
    void setPath(const std::string& name, Path* path) {
        _pathName = name;
        _path = path;
    }
    void setDirection(int direction) { _direction = direction; }
    void setEndPoint(const Vec3& p) { _endPoint = p; }
    const std::string& pathName() const { return _pathName; }
    Path* path() const { return _path; }
    int direction() const { return _direction; }
    const Vec3& endPoint() const { return _endPoint; }

protected:
    void appendFields(std::vector<uint8_t>& out) const override;

private:
    std::string _pathName;
    int _direction = 0;
    Path* _path = nullptr;
    Vec3 _endPoint;
};
