/*
 * Carries out trigger script entries on the entity that owns them, and writes their arguments as
 * record bytes. One switch on the command code does the work: it casts to the base that holds the
 * argument, then calls the weapon, status, brain, sensor or cockpit part concerned. A part the
 * entity lacks makes the command do nothing, without an error. The end event made for the same
 * entry carries the owner's identity, not its pointer.
 */
#include "MBrain/TriggerScriptCommands.h"

#include "CEntity/CEntity.h"
#include "CEntity/DamageScaling.h"
#include "CEntity/EntityVisualSettings.h"
#include "MBrain/MBrain.h"
#include "MBrain/ScenarioSensor.h"
#include "MBrain/TriggerEventScriptTimer.h"
#include "MCockpit/MCockpit.h"
#include "MStatus/MStatus.h"
#include "Weapons/MWeaponHandler.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/Pose.h"
#include "SimUnit/MissionContext.h"

namespace {
// The scoring status the mission result reads.
enum Scoring { kPassed = 0, kFailed = 1, kIgnored = 2, kScored = 3 };
constexpr int kExplodeLevel = 5;
constexpr int kMessageChannel = 2;
// The last code with a record; the later commands have none.
constexpr int kLastRecordedCode = 18;

// An entity without a status part is passed over, so the four scoring commands need no test of
// their own.
void setScoring(CEntity* e, int status) {
    if (e && e->status()) e->status()->setPassFailTerms(status);
}
}  // namespace

// The static casts are unchecked. They hold because the command macro ties each code to one class
// and base, so a code moved to another base in the header needs its cast changed here too.
void TriggerScriptCommand::start(CEntity* entity) {
    if (!entity) return;
    switch (code()) {
    case LaunchAtLocationCommand::kCode:
        if (entity->weaponHandler())
            entity->weaponHandler()->scenarioFireAt(Pose(static_cast<const TriggerPointCommand*>(this)->point(), {}));
        break;
    case LaunchAtTargetCommand::kCode: {
        auto* c = static_cast<const TriggerTargetCommand*>(this);
        // The integer serves as a flag here: 0 gives false, 1 or any other value gives true.
        if (entity->weaponHandler()) entity->weaponHandler()->scenarioFireAtTarget(c->target(), c->integer() != 0);
        break;
    }
    case ExplodeCommand::kCode: {
        // The shield spares only the player's own entity; any other entity takes the damage even
        // with its shield on.
        const bool shielded = entity == playerEntity && entity->damageScaling() && entity->damageScaling()->shield();
        if (!shielded && entity->status()) entity->status()->applyDamage(0.0f, kExplodeLevel, nullEntityId);
        break;
    }
    case ReactionEventCommand::kCode:
        if (missionContext())
            missionContext()->raiseScenarioEvent(static_cast<const TriggerIntegerCommand*>(this)->integer(), false);
        break;
    case PlayMessageCommand::kCode: {
        const int id = static_cast<const TriggerIntegerCommand*>(this)->integer();
        // Message 0 stands for no message and is not passed on.
        if (id != 0 && missionContext()) missionContext()->playMissionMessage(id, kMessageChannel);
        break;
    }
    case DisplayTextCommand::kCode:
        if (playerCockpit)
            playerCockpit->displayTextMessage(static_cast<const TriggerTextCommand*>(this)->text().c_str(), 0, 0, 0);
        break;
    // The cockpit refuses codes outside its damage kinds.
    case DamageEntityCommand::kCode:
        if (playerCockpit) playerCockpit->applyDamage(int(static_cast<const TriggerTargetCommand*>(this)->integer()));
        break;
    case KillScenarioCommand::kCode:
        if (entity->scenarioSensor()) entity->scenarioSensor()->killScenario();
        break;
    case ShieldOnCommand::kCode:
    case ShieldOffCommand::kCode:
        // Both shield codes share this branch, and the code itself picks the value: 1 for on, 0
        // for off.
        if (entity->damageScaling()) entity->damageScaling()->setShield(code() == ShieldOnCommand::kCode ? 1 : 0);
        break;
    case VisibleOnCommand::kCode:
        if (entity->visualSettings()) entity->visualSettings()->show();
        break;
    case VisibleOffCommand::kCode:
        if (entity->visualSettings()) entity->visualSettings()->hide();
        break;
    case SensorOnCommand::kCode:
    case SensorOffCommand::kCode:
        if (entity->scenarioSensor()) entity->scenarioSensor()->setEnabled(code() == SensorOnCommand::kCode);
        break;
    case SwitchBrainCommand::kCode: {
        BrainRuleList* rules = missionContext() ? missionContext()->brainRulesByName(
                                                      static_cast<const TriggerTextCommand*>(this)->text())
                                                : nullptr;
        // A name without rules leaves the brain with the rules it had.
        if (rules && entity->brain()) entity->brain()->setRules(rules, false);
        // Control goes to the brain whether or not new rules were found, so the command also
        // serves to hand over an entity that was not under brain control.
        if (entity->status()) entity->status()->switchControlStatus(MStatus::BRAIN_CONTROLLED);
        break;
    }
    case EnableCombatCommand::kCode:
        if (entity->brain()) entity->brain()->enableCombat();
        break;
    case DisableCombatCommand::kCode:
        if (entity->brain()) entity->brain()->disableCombat();
        break;
    case MissionPassedCommand::kCode: setScoring(entity, kPassed); break;
    case MissionFailedCommand::kCode: setScoring(entity, kFailed); break;
    case IgnoreEntityCommand::kCode: setScoring(entity, kIgnored); break;
    case ScoringStatusCommand::kCode: setScoring(entity, kScored); break;
    default:
        // LOCKONENTITY, BREAKLOCK, WAIT, ENDMISSION, DESTROYENTITY, PRIMARYTARGET and
        // DEFAULTWEAPON only take their time in the chain.
        break;
    }
}

// Null tells the caller that there is no owner identity to address, so no event exists to end the
// entry.
SimEvent* TriggerScriptCommand::makeEndEvent(CEntity* entity) {
    if (!entity || !entity->descriptor()) return nullptr;
    return new TriggerEventScriptTimer(entity->descriptor()->id);
}

bool TriggerScriptCommand::writeRecord(std::FILE* file) const {
    // The range test comes first, so for codes 19 to 28 writeFields is not called and the result
    // is false.
    return code() >= 1 && code() <= kLastRecordedCode && writeFields(file);
}

void TriggerPointCommand::appendFields(std::vector<uint8_t>& out) const {
    put(out, _point.x);
    put(out, _point.y);
    put(out, _point.z);
}

void TriggerIntegerCommand::appendFields(std::vector<uint8_t>& out) const { put(out, _value); }

// The four parts of the identity come before the integer, each as a 32-bit value. A reader depends
// on this order, since the fields carry no labels.
void TriggerTargetCommand::appendFields(std::vector<uint8_t>& out) const {
    put(out, int32_t(_target.objectType));
    put(out, int32_t(_target.sequence));
    put(out, int32_t(_target.parentType));
    put(out, int32_t(_target.parentSequence));
    put(out, _value);
}

// The length goes first because the characters have no terminator: "abc" gives the number 3 and
// then three bytes, and an empty text gives just the number 0.
void TriggerTextCommand::appendFields(std::vector<uint8_t>& out) const {
    put(out, int32_t(_text.size()));
    out.insert(out.end(), _text.begin(), _text.end());
}
