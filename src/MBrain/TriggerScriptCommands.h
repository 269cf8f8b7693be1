#pragma once
// The trigger script commands: each entry makes its entity act on the mission.
#include <string>
#include <utility>

#include "CEntity/EntityId.h"
#include "MBrain/ScriptCommand.h"
#include "kernel/Vec3.h"

class TriggerScriptCommand : public ScriptCommand {
public:
    // Performs the command on its owner (or, for texts and cockpit damage, the player).
    void start(CEntity* entity) override;
    SimEvent* makeEndEvent(CEntity* entity) override;
    // Codes 1..18 have a record; the others write nothing.
    bool writeRecord(std::FILE* file) const override;

protected:
    explicit TriggerScriptCommand(int code) : ScriptCommand(code) {}
};

// Commands of a point: where to fire.
class TriggerPointCommand : public TriggerScriptCommand {
public:
    void setPoint(const Vec3& p) { _point = p; }
    const Vec3& point() const { return _point; }

protected:
    using TriggerScriptCommand::TriggerScriptCommand;
    void appendFields(std::vector<uint8_t>& out) const override;

private:
    Vec3 _point;
};

// Commands of an integer: an event row, a message id, a weapon code.
class TriggerIntegerCommand : public TriggerScriptCommand {
public:
    void setInteger(int32_t v) { _value = v; }
    int32_t integer() const { return _value; }

protected:
    using TriggerScriptCommand::TriggerScriptCommand;
    void appendFields(std::vector<uint8_t>& out) const override;

private:
    int32_t _value = 0;
};

// Commands aimed at another entity, with an integer (a launch flag, a damage code).
class TriggerTargetCommand : public TriggerScriptCommand {
public:
    void setTarget(const EntityId& id) { _target = id; }
    const EntityId& target() const { return _target; }
    void setInteger(int32_t v) { _value = v; }
    int32_t integer() const { return _value; }

protected:
    using TriggerScriptCommand::TriggerScriptCommand;
    void appendFields(std::vector<uint8_t>& out) const override;

private:
    EntityId _target = nullEntityId;
    int32_t _value = 0;
};

// Commands of a text: a line for the player, a brain's name.
class TriggerTextCommand : public TriggerScriptCommand {
public:
    void setText(std::string text) { _text = std::move(text); }
    const std::string& text() const { return _text; }

protected:
    using TriggerScriptCommand::TriggerScriptCommand;
    void appendFields(std::vector<uint8_t>& out) const override;

private:
    std::string _text;
};

#define VEXA_TRIGGER_COMMAND(Name, Base, code_)       \
    class Name : public Base {                        \
    public:                                           \
        static constexpr int kCode = code_;           \
        Name() : Base(code_) {}                       \
    };
VEXA_TRIGGER_COMMAND(LaunchAtLocationCommand, TriggerPointCommand, 1)
VEXA_TRIGGER_COMMAND(LaunchAtTargetCommand, TriggerTargetCommand, 2)
VEXA_TRIGGER_COMMAND(LockOnEntityCommand, TriggerTargetCommand, 3)
VEXA_TRIGGER_COMMAND(BreakLockCommand, TriggerTargetCommand, 4)
VEXA_TRIGGER_COMMAND(ExplodeCommand, TriggerScriptCommand, 5)
VEXA_TRIGGER_COMMAND(ReactionEventCommand, TriggerIntegerCommand, 6)
VEXA_TRIGGER_COMMAND(PlayMessageCommand, TriggerIntegerCommand, 7)
VEXA_TRIGGER_COMMAND(DisplayTextCommand, TriggerTextCommand, 8)
VEXA_TRIGGER_COMMAND(DamageEntityCommand, TriggerTargetCommand, 9)
VEXA_TRIGGER_COMMAND(KillScenarioCommand, TriggerScriptCommand, 10)
VEXA_TRIGGER_COMMAND(ShieldOnCommand, TriggerScriptCommand, 11)
VEXA_TRIGGER_COMMAND(ShieldOffCommand, TriggerScriptCommand, 12)
VEXA_TRIGGER_COMMAND(VisibleOnCommand, TriggerScriptCommand, 13)
VEXA_TRIGGER_COMMAND(VisibleOffCommand, TriggerScriptCommand, 14)
VEXA_TRIGGER_COMMAND(WaitCommand, TriggerScriptCommand, 15)
VEXA_TRIGGER_COMMAND(SensorOnCommand, TriggerScriptCommand, 16)
VEXA_TRIGGER_COMMAND(SensorOffCommand, TriggerScriptCommand, 17)
VEXA_TRIGGER_COMMAND(EndMissionCommand, TriggerScriptCommand, 18)
VEXA_TRIGGER_COMMAND(DestroyEntityCommand, TriggerTargetCommand, 19)
VEXA_TRIGGER_COMMAND(SwitchBrainCommand, TriggerTextCommand, 20)
VEXA_TRIGGER_COMMAND(EnableCombatCommand, TriggerScriptCommand, 21)
VEXA_TRIGGER_COMMAND(DisableCombatCommand, TriggerScriptCommand, 22)
VEXA_TRIGGER_COMMAND(PrimaryTargetCommand, TriggerTargetCommand, 23)
VEXA_TRIGGER_COMMAND(MissionPassedCommand, TriggerScriptCommand, 24)
VEXA_TRIGGER_COMMAND(MissionFailedCommand, TriggerScriptCommand, 25)
VEXA_TRIGGER_COMMAND(DefaultWeaponCommand, TriggerIntegerCommand, 26)
VEXA_TRIGGER_COMMAND(IgnoreEntityCommand, TriggerScriptCommand, 27)
VEXA_TRIGGER_COMMAND(ScoringStatusCommand, TriggerScriptCommand, 28)
#undef VEXA_TRIGGER_COMMAND
