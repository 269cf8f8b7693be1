#pragma once
// The words the phrase data and the radio's keyword handlers exchange, named once. "Roland" is
// the one written in mixed case, and the three defensive calls end with "!": the data must spell
// them the same.
#include <string>

namespace radiokw {
extern const std::string kVeto;  // "@": a handler's answer that cancels the phrase
extern const std::string kNothing;  // what a function handler answers when it has nothing to say
extern const std::string kFulcrum, kFlogger, kFishbed, kFoxbat, kHelicopter, kBomber, kCargoAircraft,
    kCruiseMissile, kFlanker, kBandit, kSplashWingman, kTank, kApc, kVessel, kVehicle, kSam, kAaa, kScud,
    kGundish, kBridge, kRunway, kBuilding, kSa2, kSa3, kSa5, kSa6, kSa8, kSa10, kSa13, kRoland, kJinkGuns,
    kBreakMissile, kBreakSam, kTrue, kFalse, kElse, kGroundTarget, kControllableFormation, kControlledFormation,
    kTargetControlledFormation, kTargetTwoSeater;
}  // namespace radiokw
