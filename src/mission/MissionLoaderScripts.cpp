// MissionLoader: the motion and trigger scripts of an entity, from its "MotionScript" and
// "TriggerScript" rows.
#include <map>

#include "CEntity/CEntity.h"
#include "MBrain/MotionScriptCommands.h"
#include "MBrain/ScenarioSensor.h"
#include "MBrain/TriggerScriptCommands.h"
#include "gamedb/EnumRegistry.h"
#include "kernel/EntityDescriptor.h"
#include "mission/MissionLoader.h"
#include "mission/MissionTableReader.h"
#include "platform/crt.h"
#include "tables/TablesManager.h"

namespace {
// Has to match the number of names in kParams. Both command builders refuse a shorter list, which
// is what lets them index p[0] to p[4] without further checks.
constexpr int kParamCount = 5;

// The index is not checked here or in the two helpers below; the callers' size test covers it.
float number(const std::vector<std::string>& p, size_t i) { return float(plat::crt::atof(p[i].c_str())); }
int32_t integer(const std::vector<std::string>& p, size_t i) { return plat::crt::atoi(p[i].c_str()); }
// Reads three neighbouring parameters, so first can be at most 2: point(p, 2) takes p[2], p[3] and
// p[4], the last one there is.
Vec3 point(const std::vector<std::string>& p, size_t first) {
    return Vec3(number(p, first), number(p, first + 1), number(p, first + 2));
}
}  // namespace

void MissionLoader::loadMotionScript(CEntity* entity) { loadScript(entity, true); }

void MissionLoader::loadTriggerScript(CEntity* entity) { loadScript(entity, false); }

// Builds either script of an entity. The two tables have the same columns, so only the table name,
// the destination and the command builder differ. Nothing is loaded when the table is absent or
// the entity lacks a descriptor or a scenario sensor.
void MissionLoader::loadScript(CEntity* entity, bool motion) {
    const char* table = motion ? "MotionScript" : "TriggerScript";
    if (!_tables || _tables->findTable(table) <= 0 || !entity || !entity->descriptor() || !entity->scenarioSensor())
        return;
    const char* owner = entity->descriptor()->name();
    MissionTableSelection selection(_tables.get(), table, "OwnerEntityPtr", owner ? owner : "");
    // A reference into selection, which therefore has to stay alive for the whole method.
    MissionTableReader& rows = selection.rows;
    // Entry numbers are the 1-based positions of the first row of each name.
    std::map<std::string, int, NoCaseLess> firstOfName;
    // A separate first pass, so that a row can name a successor that comes after it. emplace keeps
    // the first position of a repeated name: rows A, B, A give A = 1 and B = 2, and the third row
    // is filed under entry 1 as well.
    for (int32_t i = 0; i < rows.count(); ++i) firstOfName.emplace(rows.text(i, "Name"), i + 1);
    ScenarioScriptTable& script =
        motion ? entity->scenarioSensor()->motionScript() : entity->scenarioSensor()->triggerScript();
    static const char* const kParams[kParamCount] = {"Param1", "Param2", "Param3", "Param4", "Param5"};
    std::vector<std::string> params(kParamCount);
    for (int32_t i = 0; i < rows.count(); ++i) {
        // The keyword text in Type becomes the numeric code on which the builders switch.
        const int code = lookupEnumValue(_keywordDictionary, rows.text(i, "Type"));
        const double delay = double(rows.real(i, "TimeToNextEntry"));
        auto next = firstOfName.find(rows.text(i, "NextEntry"));
        // Entry numbers start at 1, so 0 is free to mean that no row has the name in NextEntry. A
        // name found earlier in the table gives a lower number, which lets a script loop back.
        const int nextEntry = next == firstOfName.end() ? 0 : next->second;
        for (int k = 0; k < kParamCount; ++k) params[size_t(k)] = rows.text(i, kParams[k]);
        // The first pass stored every row's name, so this lookup finds an existing number and
        // inserts nothing.
        const int entryNumber = firstOfName[rows.text(i, "Name")];
        ScriptCommand* command = motion ? makeMotionCommand(code, params, delay, entryNumber, nextEntry)
                                        : makeTriggerCommand(code, params, delay, entryNumber, nextEntry);
        // The command is null when the row's code is unknown to the builder; it is handed over
        // under its entry number all the same.
        script.addEntry(entryNumber, command);
    }
}

// Creates the command for a code, fills in its parameters, then sets the timing and linking common
// to all commands. It returns null for a short parameter list or an unknown code. The command is
// allocated here and handed to the caller.
ScriptCommand* MissionLoader::makeMotionCommand(int code, const std::vector<std::string>& p, double delay,
                                                int entryNumber, int nextEntry) {
    if (p.size() < size_t(kParamCount)) return nullptr;
    ScriptCommand* command = nullptr;
    // These small helpers fill a command through its base class and return it, so that most cases
    // fit on one line. With two false, Param2 is ignored: a turn with Param1 30 and Param2 5 gets
    // the values 30 and 0.
    auto values = [&](MotionValueCommand* c, bool two) {
        c->setValues(number(p, 0), two ? number(p, 1) : 0.0f);
        return c;
    };
    // The target name in Param1 is turned into an entity id now, while the script loads, and the
    // command keeps only the id.
    auto aimed = [&](MotionTargetCommand* c) {
        c->setTarget(entityIdByName(p[0]));
        return c;
    };
    auto pointed = [&](MotionPointCommand* c) {
        c->setPoint(point(p, 0));
        return c;
    };
    // The labels are the command classes' own codes, so two classes here with the same code would
    // not compile.
    switch (code) {
    case DontMoveCommand::kCode: command = new DontMoveCommand; break;
    case PullCommand::kCode: command = values(new PullCommand, true); break;
    case SlopeCommand::kCode: command = values(new SlopeCommand, true); break;
    case TurnToHeadingCommand::kCode: command = values(new TurnToHeadingCommand, true); break;
    case TurnCommand::kCode: command = values(new TurnCommand, false); break;
    case SManeuverCommand::kCode: command = values(new SManeuverCommand, true); break;
    case MaintainHeadingCommand::kCode: command = new MaintainHeadingCommand; break;
    case MaintainAltitudeCommand::kCode: command = new MaintainAltitudeCommand; break;
    case YawToAzimuthCommand::kCode: command = values(new YawToAzimuthCommand, false); break;
    case YawToPointCommand::kCode: command = pointed(new YawToPointCommand); break;
    case YawToTargetCommand::kCode: command = aimed(new YawToTargetCommand); break;
    case ChaseCommand::kCode: command = aimed(new ChaseCommand); break;
    case RunAwayCommand::kCode: command = aimed(new RunAwayCommand); break;
    case SteerCommand::kCode: command = pointed(new SteerCommand); break;
    case AccelerateCommand::kCode: command = values(new AccelerateCommand, false); break;
    // The one motion command that uses all five parameters: path name, direction, then the three
    // coordinates of the end point.
    case PathCommand::kCode: {
        auto* c = new PathCommand;
        // Stores the name together with the path found for it at this moment, so the paths have to
        // be read before the script.
        c->setPath(p[0], findPath(p[0]));
        c->setDirection(integer(p, 1));
        c->setEndPoint(point(p, 2));
        command = c;
        break;
    }
    // Leaves before the shared lines below, which use command without a null check. Each case that
    // breaks out of the switch has to have set it.
    default:
        return nullptr;
    }
    // The row's TimeToNextEntry serves as the duration of the command.
    command->setDuration(delay);
    command->setNextEntry(nextEntry);
    command->setEntryNumber(entryNumber);
    return command;
}

// The trigger counterpart of makeMotionCommand, with the same rules for null results, ownership
// and the shared settings at the end.
ScriptCommand* MissionLoader::makeTriggerCommand(int code, const std::vector<std::string>& p, double delay,
                                                 int entryNumber, int nextEntry) {
    if (p.size() < size_t(kParamCount)) return nullptr;
    ScriptCommand* command = nullptr;
    // Commands that need only a target leave value at its default, so their integer is set to 0.
    auto aimed = [&](TriggerTargetCommand* c, int32_t value = 0) {
        c->setTarget(entityIdByName(p[0]));
        c->setInteger(value);
        return c;
    };
    auto valued = [&](TriggerIntegerCommand* c, int32_t value) {
        c->setInteger(value);
        return c;
    };
    switch (code) {
    case LaunchAtLocationCommand::kCode: {
        auto* c = new LaunchAtLocationCommand;
        c->setPoint(point(p, 0));
        command = c;
        break;
    }
    // Param2 is read as a plain number here, whereas DamageEntityCommand below takes it as a
    // keyword and looks up its value.
    case LaunchAtTargetCommand::kCode: command = aimed(new LaunchAtTargetCommand, integer(p, 1)); break;
    case LockOnEntityCommand::kCode: command = aimed(new LockOnEntityCommand); break;
    case BreakLockCommand::kCode: command = aimed(new BreakLockCommand); break;
    case ExplodeCommand::kCode: command = new ExplodeCommand; break;
    case ReactionEventCommand::kCode: command = valued(new ReactionEventCommand, integer(p, 0)); break;
    // Param1 names the message, but the command keeps only its id, so the messages have to be read
    // before the script.
    case PlayMessageCommand::kCode: command = valued(new PlayMessageCommand, findMessage(p[0]).id); break;
    case DisplayTextCommand::kCode: {
        auto* c = new DisplayTextCommand;
        c->setText(p[0]);
        command = c;
        break;
    }
    // The entity from Param1, the damage kind from Param2.
    case DamageEntityCommand::kCode:
        command = aimed(new DamageEntityCommand, lookupEnumValue(_keywordDictionary, p[1]));
        break;
    case KillScenarioCommand::kCode: command = new KillScenarioCommand; break;
    case ShieldOnCommand::kCode: command = new ShieldOnCommand; break;
    case ShieldOffCommand::kCode: command = new ShieldOffCommand; break;
    case VisibleOnCommand::kCode: command = new VisibleOnCommand; break;
    case VisibleOffCommand::kCode: command = new VisibleOffCommand; break;
    case WaitCommand::kCode: command = new WaitCommand; break;
    case SensorOnCommand::kCode: command = new SensorOnCommand; break;
    case SensorOffCommand::kCode: command = new SensorOffCommand; break;
    case EndMissionCommand::kCode: command = new EndMissionCommand; break;
    case DestroyEntityCommand::kCode: command = aimed(new DestroyEntityCommand); break;
    case EnableCombatCommand::kCode: command = new EnableCombatCommand; break;
    case DisableCombatCommand::kCode: command = new DisableCombatCommand; break;
    case PrimaryTargetCommand::kCode: command = aimed(new PrimaryTargetCommand); break;
    case MissionPassedCommand::kCode: command = new MissionPassedCommand; break;
    case MissionFailedCommand::kCode: command = new MissionFailedCommand; break;
    case DefaultWeaponCommand::kCode:
        // Param1 is a keyword here, so it goes through the dictionary instead of being read as a
        // number.
        command = valued(new DefaultWeaponCommand, lookupEnumValue(_keywordDictionary, p[0]));
        break;
    case IgnoreEntityCommand::kCode: command = new IgnoreEntityCommand; break;
    case ScoringStatusCommand::kCode: command = new ScoringStatusCommand; break;
    default:
        // Code 20 (a brain switch) is the code of no trigger keyword: a row reaching it through a
        // keyword of another kind makes no command.
        return nullptr;
    }
    command->setDuration(delay);
    command->setNextEntry(nextEntry);
    command->setEntryNumber(entryNumber);
    return command;
}
