/*
 * Gives the shared keyword strings their single definition. The header must stay included: its
 * extern declarations give these const objects external linkage, without which other files could
 * not link to them.
 */
#include "radio/RadioKeywords.h"

namespace radiokw {
const std::string kVeto = "@";
const std::string kNothing;
// The condition handler upper-cases its word before comparing it with kTrue, kFalse and the
// formation and target names, so those must stay in capitals to match.
const std::string kFulcrum = "FULCRUM", kFlogger = "FLOGGER", kFishbed = "FISHBED", kFoxbat = "FOXBAT",
                  kHelicopter = "HELICOPTER", kBomber = "BOMBER", kCargoAircraft = "CARGO_AIRCRAFT",
                  kCruiseMissile = "CRUISE_MISSILE", kFlanker = "FLANKER", kBandit = "BANDIT",
                  kSplashWingman = "SPLASH_WINGMAN", kTank = "TANK", kApc = "APC", kVessel = "VESSEL",
                  kVehicle = "VEHICLE", kSam = "SAM", kAaa = "AAA", kScud = "SCUD", kGundish = "GUNDISH",
                  kBridge = "BRIDGE", kRunway = "RUNWAY", kBuilding = "BUILDING", kSa2 = "SA2", kSa3 = "SA3",
                  kSa5 = "SA5", kSa6 = "SA6", kSa8 = "SA8", kSa10 = "SA10", kSa13 = "SA13", kRoland = "Roland",
                  kJinkGuns = "JINK_GUNS!", kBreakMissile = "BREAK_MISSILE!", kBreakSam = "BREAK_SAM!",
                  kTrue = "TRUE", kFalse = "FALSE", kElse = "ELSE", kGroundTarget = "GROUND_TARGET",
                  kControllableFormation = "CONTROLLABLE_FORMATION", kControlledFormation = "CONTROLLED_FORMATION",
                  kTargetControlledFormation = "TARGET_CONTROLLED_FORMATION", kTargetTwoSeater = "TARGET_TWO_SEATER";
}  // namespace radiokw
