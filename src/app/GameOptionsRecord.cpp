/*
 * Holds the player's options and key mappings in one record and moves them between the built-in
 * table, the byte layout of an options file and the switches of GameplayOptions. A load starts in
 * loadFile, which finds out what the path holds and words any problem, and goes on to loadBytes,
 * which sets defaults, overlays a whole file, hands the switches out and works out the score
 * factor. serialise writes the same layout back, so its field order and the one in loadBytes must
 * change together. The record and the default table are shared instances made on first use, and no
 * lock guards later changes to them.
 */
#include "app/GameOptionsRecord.h"

#include <cstdio>
#include <cstring>

#include "Projects/Objects/OBJECTSLAYER/RenderDetailSettings.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "kernel/GameplayOptions.h"
#include "platform/crt.h"
#include "platform/fs.h"
#include "platform/le.h"
#include "platform/log.h"
#include "platform/sys.h"

namespace {

// One built-in action in compact form, which makeBuiltIn spreads into an ActionRecord. Press and
// release are separate commands, each a code with a low and a high value: "Fire Gun" has 71 for
// the press and 72 for the release, while "Roll left" has code 2 with -100 for the press and the
// same code with 0 for the release.
struct Row {
    const char* name;
    // A release code of 0 makes an action that acts on the press alone, as "Flaps" does.
    int32_t press, pressLow, pressHigh, release, releaseLow, releaseHigh;
    // Masks add up by OR: 0x33 is Ctrl and Shift, 0x55 Ctrl and Alt, 0x66 Shift and Alt. One scan
    // code can therefore serve several rows: 0x21 is "Flaps" when bare and "Fire Extinguisher"
    // with Shift. A joystick of -1 means no button; four rows name one, buttons 0 to 3.
    int32_t scan, mask, joystick, flag;
};

// The built-in actions, one per id. Scan codes with the modifier mask that must be held
// (0x11 Ctrl, 0x22 Shift, 0x44 Alt); a code 0 does nothing.
constexpr Row kRows[GameOptionsRecord::kActionCount] = {
    {"Toggle TSD and Cockpit", 133, 0, 0, 0, 0, 0, 0x01, 0x00, -1, 0},  // 0
    {"Quit Mission", 149, 3, 0, 0, 0, 0, 0x10, 0x11, -1, 1},  // 1
    {"Pause", 147, 0, 0, 0, 0, 0, 0x19, 0x11, -1, 1},  // 2
    {"On The Fly Menu", 148, 0, 0, 0, 0, 0, 0x2B, 0x00, -1, 1},  // 3
    {"Mute Sound", 150, 0, 0, 0, 0, 0, 0x32, 0x11, -1, 1},  // 4
    {"Time Compress", 130, 0, 0, 0, 0, 0, 0x14, 0x00, -1, 1},  // 5
    {"Cancel Time Compression", 131, 0, 0, 0, 0, 0, 0x14, 0x22, -1, 1},  // 6
    {"60% Thrust", 9, 0, 0, 0, 0, 0, 0x02, 0x00, -1, 1},  // 7
    {"65% Thrust", 9, 8, 0, 0, 0, 0, 0x03, 0x00, -1, 1},  // 8
    {"70% Thrust", 9, 17, 0, 0, 0, 0, 0x04, 0x00, -1, 1},  // 9
    {"80% Thrust", 9, 35, 0, 0, 0, 0, 0x05, 0x00, -1, 1},  // 10
    {"90% Thrust", 9, 56, 0, 0, 0, 0, 0x06, 0x00, -1, 1},  // 11
    {"100% Thrust", 9, 77, 0, 0, 0, 0, 0x07, 0x00, -1, 1},  // 12
    {"Afterburner 1", 9, 86, 0, 0, 0, 0, 0x08, 0x00, -1, 1},  // 13
    {"Afterburner 2", 9, 100, 0, 0, 0, 0, 0x09, 0x00, -1, 1},  // 14
    {"Decrease thrust by 5%", 6, 0, 0, 0, 0, 0, 0x0C, 0x00, -1, 0},  // 15
    {"Increase thrust by 5%", 5, 0, 0, 0, 0, 0, 0x0D, 0x00, -1, 0},  // 16
    {"Eject", 19, 0, 0, 0, 0, 0, 0x12, 0x11, -1, 1},  // 17
    {"Autopilot", 16, 0, 0, 0, 0, 0, 0x1E, 0x00, -1, 1},  // 18
    {"Flaps", 12, 0, 0, 0, 0, 0, 0x21, 0x00, -1, 1},  // 19
    {"Landing gear", 14, 0, 0, 0, 0, 0, 0x22, 0x00, -1, 1},  // 20
    {"Fire Extinguisher", 78, 0, 0, 0, 0, 0, 0x21, 0x22, -1, 1},  // 21
    {"Speed Brakes", 17, 0, 0, 0, 0, 0, 0x30, 0x00, -1, 1},  // 22
    {"Wheel Brakes", 18, 1, 0, 18, 0, 0, 0x11, 0x00, -1, 1},  // 23
    {"Deploy Landing Parachute", 20, 0, 0, 0, 0, 0, 0x30, 0x11, -1, 1},  // 24
    {"External Lights", 137, 0, 0, 0, 0, 0, 0x26, 0x22, -1, 1},  // 25
    {"Trim Down", 23, 0, 1, 0, 0, 0, 0x1A, 0x00, -1, 1},  // 26
    {"Trim Up", 24, 0, 1, 0, 0, 0, 0x1B, 0x00, -1, 1},  // 27
    {"Next Waypoint", 106, 0, 0, 0, 0, 0, 0x31, 0x00, -1, 1},  // 28
    {"Previous Waypoint", 107, 0, 0, 0, 0, 0, 0x31, 0x22, -1, 1},  // 29
    {"Display FLIR MFD", 95, 6, 0, 0, 0, 0, 0x00, 0x00, -1, 1},  // 30
    {"Display Damage MFD", 95, 4, 0, 0, 0, 0, 0x00, 0x00, -1, 1},  // 31
    {"Display RWR MFD", 95, 7, 0, 0, 0, 0, 0x00, 0x00, -1, 1},  // 32
    {"Ecm Jammer", 75, 0, 0, 0, 0, 0, 0x24, 0x00, -1, 1},  // 33
    {"Laser On/Off", 111, 0, 0, 0, 0, 0, 0x26, 0x00, -1, 1},  // 34
    {"Nav Master Mode", 103, 0, 0, 0, 0, 0, 0x00, 0x00, -1, 1},  // 35
    {"Change HUD Color", 134, 0, 0, 0, 0, 0, 0x23, 0x00, -1, 1},  // 36
    {"Full Screen Weapon MFD", 36, 0, 0, 0, 0, 0, 0x00, 0x00, -1, 1},  // 37
    {"Display JTIDS or Tactical MFD", 95, 3, 0, 0, 0, 0, 0x00, 0x00, -1, 1},  // 38
    {"Change Master Mode AA/AG/NAV", 104, 0, 0, 0, 0, 0, 0x32, 0x00, -1, 1},  // 39
    {"Refueling Mode", 113, -1, 0, 0, 0, 0, 0x16, 0x00, -1, 1},  // 40
    {"Radar On/AA/AG", 41, 0, 0, 0, 0, 0, 0x13, 0x00, -1, 1},  // 41
    {"Toggle Radar Mode", 48, 0, 0, 0, 0, 0, 0x13, 0x22, -1, 1},  // 42
    {"Radar Standby", 49, 0, 0, 0, 0, 0, 0x13, 0x11, -1, 1},  // 43
    {"Select Next Radar Target", 43, 0, 0, 0, 0, 0, 0x0F, 0x00, 2, 1},  // 44
    {"Select Prevoius Radar Target", 44, 0, 0, 0, 0, 0, 0x0F, 0x22, -1, 1},  // 45
    {"Deselect Radar Target", 54, 0, 0, 0, 0, 0, 0x0E, 0x00, -1, 1},  // 46
    {"Radar Boresight Mode", 50, 0, 0, 0, 0, 0, 0x15, 0x00, -1, 1},  // 47
    {"Increase Radar Range", 38, 0, 0, 0, 0, 0, 0xC9, 0x00, -1, 1},  // 48
    {"Decrease Radar Range", 39, 0, 0, 0, 0, 0, 0xD1, 0x00, -1, 1},  // 49
    {"Decrease JTIDS Range", 86, -1, 0, 0, 0, 0, 0x00, 0x00, -1, 1},  // 50
    {"Increase JTIDS Range", 86, 1, 0, 0, 0, 0, 0x00, 0x00, -1, 1},  // 51
    {"Fire Gun", 71, 0, 0, 72, 0, 0, 0x1C, 0x00, 0, 1},  // 52
    {"Next AG Weapon", 65, 0, 0, 0, 0, 0, 0x27, 0x00, -1, 1},  // 53
    {"Next AA Weapon", 67, 0, 0, 0, 0, 0, 0x28, 0x00, -1, 1},  // 54
    {"Previous AG Weapon", 65, 0, 0, 0, 0, 0, 0x00, 0x00, -1, 1},  // 55
    {"Previous AA Weapon", 67, 0, 0, 0, 0, 0, 0x00, 0x00, -1, 1},  // 56
    {"Fire Selected Weapon", 69, 0, 0, 70, 0, 0, 0x39, 0x00, 1, 1},  // 57
    {"Deploy Chaff", 73, 0, 0, 0, 0, 0, 0x2E, 0x00, -1, 1},  // 58
    {"Deploy Flare", 74, 0, 0, 0, 0, 0, 0x2D, 0x00, 3, 1},  // 59
    {"Jettison Fuel Tanks/Bombs", 77, 0, 0, 0, 0, 0, 0x24, 0x11, -1, 1},  // 60
    {"Snap View 135 Left", 27, 225, 1, 27, -1, -1, 0x4F, 0x00, -1, 1},  // 61
    {"Snap View Back", 27, 180, 2, 27, -1, -2, 0x50, 0x00, -1, 1},  // 62
    {"Snap View 135 Right", 27, 135, 3, 27, -1, -3, 0x51, 0x00, -1, 1},  // 63
    {"Snap View 90 Left", 27, 270, 4, 27, -1, -4, 0x4B, 0x00, -1, 1},  // 64
    {"Straight Ahead View", 27, -1, 5, 0, 0, 0, 0x4C, 0x00, -1, 1},  // 65
    {"Snap View 90 Right", 27, 90, 6, 27, -1, -6, 0x4D, 0x00, -1, 1},  // 66
    {"Snap View 45 Left", 27, 315, 7, 27, -1, -7, 0x47, 0x00, -1, 1},  // 67
    {"Snap View Up 30", 27, 0, 8, 27, -1, -8, 0x48, 0x00, -1, 1},  // 68
    {"Snap View 45 Right", 27, 45, 9, 27, -1, -9, 0x49, 0x00, -1, 1},  // 69
    {"Full Screen HUD View", 35, 35, 0, 0, 0, 0, 0x3B, 0x00, -1, 1},  // 70
    {"3D Cockpit", 114, 0, 0, 0, 0, 0, 0x3C, 0x00, -1, 1},  // 71
    {"Padlock to Radar Target", 33, 24, 0, 0, 0, 0, 0x3D, 0x22, -1, 1},  // 72
    {"Padlock to Nearest Object", 108, 0, 0, 0, 0, 0, 0x3D, 0x11, -1, 1},  // 73
    {"Radar Target View", 33, 11, 0, 0, 0, 0, 0x3D, 0x00, -1, 1},  // 74
    {"Player-Threat View / Padlock to Threat", 33, 26, 0, 0, 0, 0, 0x3E, 0x00, -1, 1},  // 75
    {"Player-Wingman view (Toggle Wingmen)", 33, 27, 0, 0, 0, 0, 0x3F, 0x00, -1, 1},  // 76
    {"Player-Radar Target View", 33, 28, 0, 0, 0, 0, 0x3F, 0x22, -1, 1},  // 77
    {"Arcade View 1 / Arcade view 2 (Toggle)", 33, 7, 0, 0, 0, 0, 0x40, 0x00, -1, 1},  // 78
    {"Flyby View / Remote Control View (Toggle)", 33, 21, 0, 0, 0, 0, 0x41, 0x00, -1, 1},  // 79
    {"Toggle Chase Views", 33, 6, 0, 0, 0, 0, 0x42, 0x00, -1, 1},  // 80
    {"Weapon View", 33, 30, 0, 0, 0, 0, 0x43, 0x00, -1, 1},  // 81
    {"Padlock Wingman (Toggle Wingmen)", 33, 25, 0, 0, 0, 0, 0x40, 0x22, -1, 1},  // 82
    {"Action View", 33, 34, 0, 0, 0, 0, 0x44, 0x00, -1, 1},  // 83
    {"Display Target Indicators", 135, 0, 0, 0, 0, 0, 0x00, 0x00, -1, 1},  // 84
    {"Toggle 2D Cockpit Position", 117, 0, 0, 0, 0, 0, 0x3C, 0x22, -1, 1},  // 85
    {"Orbit View", 33, 33, 0, 0, 0, 0, 0x57, 0x00, -1, 1},  // 86
    {"External Front View", 33, 32, 0, 0, 0, 0, 0x58, 0x00, -1, 1},  // 87
    {"Forward View Window", 33, 31, 1, 0, 0, 0, 0x3B, 0x44, -1, 1},  // 88
    {"Radar Target Window", 33, 11, 1, 0, 0, 0, 0x3C, 0x44, -1, 1},  // 89
    {"Player to Threat Window", 33, 26, 1, 0, 0, 0, 0x3D, 0x44, -1, 1},  // 90
    {"Wingman View Window (Toggle Wingmen)", 33, 27, 1, 0, 0, 0, 0x3E, 0x44, -1, 1},  // 91
    {"Player-Radar Target Window", 33, 28, 1, 0, 0, 0, 0x3F, 0x44, -1, 1},  // 92
    {"Radar Target-Player Window", 33, 29, 1, 0, 0, 0, 0x00, 0x00, -1, 1},  // 93
    {"Flyby Window", 33, 21, 1, 0, 0, 0, 0x40, 0x44, -1, 1},  // 94
    {"Chase View Window", 33, 6, 1, 0, 0, 0, 0x41, 0x44, -1, 1},  // 95
    {"Weapon View Window", 33, 30, 1, 0, 0, 0, 0x42, 0x44, -1, 1},  // 96
    {"Pan Up", 31, 1, 0, 31, 0, 0, 0xC8, 0x11, -1, 1},  // 97
    {"Pan Down", 32, -1, 0, 32, 0, 0, 0xD0, 0x11, -1, 1},  // 98
    {"Pan Left", 29, -1, 0, 29, 0, 0, 0xCB, 0x11, -1, 1},  // 99
    {"Pan Right", 28, 1, 0, 28, 0, 0, 0xCD, 0x11, -1, 1},  // 100
    {"Zoom Out View", 26, 1, 0, 26, 0, 0, 0x4A, 0x00, -1, 1},  // 101
    {"Zoom In View", 25, 1, 0, 25, 0, 0, 0x4E, 0x00, -1, 1},  // 102
    {"Zoom Out View", 26, 1, 0, 26, 0, 0, 0x00, 0x00, -1, 1},  // 103
    {"Zoom In View", 25, 1, 0, 25, 0, 0, 0x00, 0x00, -1, 1},  // 104
    {"Night Vision", 136, 0, 0, 0, 0, 0, 0x31, 0x11, -1, 1},  // 105
    {"Contact Tower", 118, 0, 0, 0, 0, 0, 0x00, 0x00, -1, 1},  // 106
    {"Engage My Radar Target - All Wingmen", 119, 3, 5, 0, 0, 0, 0x12, 0x44, -1, 1},  // 107
    {"Engage My Radar Target - Wingman 2", 119, 3, 2, 0, 0, 0, 0x12, 0x66, -1, 1},  // 108
    {"Engage My Radar Target - Wingmen 3,4", 119, 3, 3, 0, 0, 0, 0x12, 0x55, -1, 1},  // 109
    {"Engage Other Target - All Wingmen", 119, 4, 5, 0, 0, 0, 0x18, 0x44, -1, 1},  // 110
    {"Engage Other Target - Wingman 2", 119, 4, 2, 0, 0, 0, 0x18, 0x66, -1, 1},  // 111
    {"Engage Other Target - Wingmen 3,4", 119, 4, 3, 0, 0, 0, 0x18, 0x55, -1, 1},  // 112
    {"Protect Me - All Wingmen", 119, 1, 5, 0, 0, 0, 0x19, 0x44, -1, 1},  // 113
    {"Protect Me - Wingman 2", 119, 1, 2, 0, 0, 0, 0x19, 0x66, -1, 1},  // 114
    {"Protect Me - Wingmen 3,4", 119, 1, 3, 0, 0, 0, 0x19, 0x55, -1, 1},  // 115
    {"Close Formation - All Wingmen", 119, 11, 5, 0, 0, 0, 0x2E, 0x44, -1, 1},  // 116
    {"Go Home - All Wingmen", 119, 2, 5, 0, 0, 0, 0x23, 0x44, -1, 1},  // 117
    {"Go Home - Wingman 2", 119, 2, 2, 0, 0, 0, 0x23, 0x66, -1, 1},  // 118
    {"Go Home - Wingmen 3,4", 119, 2, 3, 0, 0, 0, 0x23, 0x55, -1, 1},  // 119
    {"Echelon Formation - All Wingmen", 119, 7, 5, 0, 0, 0, 0x03, 0x44, -1, 1},  // 120
    {"Wedge Formation - All Wingmen", 119, 10, 5, 0, 0, 0, 0x04, 0x44, -1, 1},  // 121
    {"Trail Formation - All Wingmen", 119, 9, 5, 0, 0, 0, 0x05, 0x44, -1, 1},  // 122
    {"Line Formation - All Wingmen", 119, 8, 5, 0, 0, 0, 0x06, 0x44, -1, 1},  // 123
    {"Spread Formation - All Wingmen", 119, 12, 5, 0, 0, 0, 0x07, 0x44, -1, 1},  // 124
    {"Hold Position - All Wingmen", 119, 14, 5, 0, 0, 0, 0x11, 0x44, -1, 1},  // 125
    {"Hold Position - Wingman 2", 119, 14, 2, 0, 0, 0, 0x11, 0x66, -1, 1},  // 126
    {"Hold Position - Wingmen 3,4", 119, 14, 3, 0, 0, 0, 0x11, 0x55, -1, 1},  // 127
    {"Laser My Target - Wingman 2", 119, 15, 5, 0, 0, 0, 0x26, 0x44, -1, 1},  // 128
    {"Laser My Target - Wingman 2", 119, 15, 2, 0, 0, 0, 0x26, 0x66, -1, 1},  // 129
    {"Laser My Target - Wingmen 3,4", 119, 15, 3, 0, 0, 0, 0x26, 0x55, -1, 1},  // 130
    {"Drop Tanks - All Wingmen", 119, 13, 5, 0, 0, 0, 0x20, 0x44, -1, 1},  // 131
    {"Drop Tanks - Wingman 2", 119, 13, 2, 0, 0, 0, 0x20, 0x66, -1, 1},  // 132
    {"Drop Tanks - Wingmen 3,4", 119, 13, 3, 0, 0, 0, 0x20, 0x55, -1, 1},  // 133
    {"Refuel - All Wingmen", 119, 16, 5, 0, 0, 0, 0x13, 0x44, -1, 1},  // 134
    {"Refuel - Wingman 2", 119, 16, 2, 0, 0, 0, 0x13, 0x66, -1, 1},  // 135
    {"Refuel - Wingmen 3,4", 119, 16, 3, 0, 0, 0, 0x13, 0x55, -1, 1},  // 136
    {"Report Status - All Wingmen", 119, 17, 5, 0, 0, 0, 0x1F, 0x44, -1, 1},  // 137
    {"Report Status - Wingman 2", 119, 17, 2, 0, 0, 0, 0x1F, 0x66, -1, 1},  // 138
    {"Report Status - Wingmen 3,4", 119, 17, 3, 0, 0, 0, 0x1F, 0x55, -1, 1},  // 139
    {"Sort Targets - All Wingmen", 119, 18, 5, 0, 0, 0, 0x14, 0x44, -1, 1},  // 140
    {"Sort Targets - Wingman 2", 119, 18, 2, 0, 0, 0, 0x14, 0x66, -1, 1},  // 141
    {"Sort Targets - Wingmen 3,4", 119, 18, 3, 0, 0, 0, 0x14, 0x55, -1, 1},  // 142
    {"Chat : Send To All", 153, 0, 0, 0, 0, 0, 0x02, 0x11, -1, 1},  // 143
    {"Chat : Send To Friendlies", 153, 1, 0, 0, 0, 0, 0x03, 0x11, -1, 1},  // 144
    {"Chat : Send To Enemies", 153, 2, 0, 0, 0, 0, 0x04, 0x11, -1, 1},  // 145
    {"Chat : Send To Radar Target", 153, 3, 0, 0, 0, 0, 0x05, 0x11, -1, 1},  // 146
    {"Activate Speech Recognition", 158, 0, 0, 159, 0, 0, 0x29, 0x00, -1, 1},  // 147
    // The objectives popup's own command; 148 is the in-flight menu's, which "O" opened instead.
    {"Display Mission Objectives", 146, 0, 0, 0, 0, 0, 0x18, 0x00, -1, 1},  // 148
    {"Pitch up", 3, 0, -100, 3, 0, 0, 0xD0, 0x00, -1, 0},  // 149
    {"Pitch down", 3, 0, 100, 3, 0, 0, 0xC8, 0x00, -1, 0},  // 150
    {"Roll left", 2, -100, 0, 2, 0, 0, 0xCB, 0x00, -1, 0},  // 151
    {"Roll right", 2, 100, 0, 2, 0, 0, 0xCD, 0x00, -1, 0},  // 152
    {"Rudder left", 10, -100, 0, 10, 0, 0, 0x33, 0x00, -1, 0},  // 153
    {"Rudder right", 10, 100, 0, 10, 0, 0, 0x34, 0x00, -1, 0},  // 154
    {"Pan EO weapon or flir up", 156, 0, 100, 156, 0, 0, 0x48, 0x22, -1, 0},  // 155
    {"Pan EO weapon or flir left", 155, -100, 0, 155, 0, 0, 0x4B, 0x22, -1, 0},  // 156
    {"Pan EO weapon or flir right", 155, 100, 0, 155, 0, 0, 0x4D, 0x22, -1, 0},  // 157
    {"Pan EO weapon or flir down", 156, 0, -100, 156, 0, 0, 0x50, 0x22, -1, 0},  // 158
    {"Pan up", 31, 1, 0, 31, 0, 0, 0x00, 0x00, -1, 0},  // 159
    {"Pan down", 32, -1, 0, 32, 0, 0, 0x00, 0x00, -1, 0},  // 160
    {"Pan right", 28, 1, 0, 28, 0, 0, 0x00, 0x00, -1, 0},  // 161
    {"Pan left", 29, -1, 0, 29, 0, 0, 0x00, 0x00, -1, 0},  // 162
    {"Cheat : reload weapons", 121, 26, 0, 0, 0, 0, 0x3B, 0x33, -1, 0},  // 163
    {"Cheat : turn off the cockcpit messages", 121, 28, 0, 0, 0, 0, 0x3C, 0x33, -1, 0},  // 164
    {"Next Harm target", 56, 0, 0, 0, 0, 0, 0x23, 0x11, -1, 0},  // 165
    {"Cheat : allow fire on the ground", 121, 27, 0, 0, 0, 0, 0x3D, 0x33, -1, 0},  // 166
    {"Cheat : flight model hover", 121, 4, 0, 0, 0, 0, 0x3E, 0x33, -1, 0},  // 167
    {"Cheat : Damage the aircraft - in _DEBUG only", 121, 25, 0, 0, 0, 0, 0x3F, 0x33, -1, 0},  // 168
    {"Cheat for tests", 121, 12, 0, 0, 0, 0, 0x40, 0x33, -1, 0},  // 169
    {"Cheat : pass mission", 121, 30, 0, 0, 0, 0, 0x41, 0x33, -1, 0},  // 170
    {"Cheat : fail mission", 121, 31, 0, 0, 0, 0, 0x42, 0x33, -1, 0},  // 171
    {"Capture screen image", 151, 0, 0, 0, 0, 0, 0xB7, 0x00, -1, 0},  // 172
    {"Close left floating window", 157, 0, 1, 0, 0, 0, 0x00, 0x00, -1, 0},  // 173
    {"Close right floating window", 157, 1, 1, 0, 0, 0, 0x00, 0x00, -1, 0},  // 174
    {"Close all floating windows", 157, 99, 1, 0, 0, 0, 0x42, 0x22, -1, 0},  // 175
    {"Change Formation to Austin", 161, 1, 0, 161, 0, 0, 0x00, 0x00, -1, 0},  // 176
    {"Change Formation to Buick", 161, 2, 0, 161, 0, 0, 0x00, 0x00, -1, 0},  // 177
    {"Change Formation to Charlie", 161, 3, 0, 161, 0, 0, 0x00, 0x00, -1, 0},  // 178
    {"Change Formation to Dodge", 161, 4, 0, 161, 0, 0, 0x00, 0x00, -1, 0},  // 179
    {"Minimize application", 152, 0, 0, 0, 0, 0, 0x43, 0x44, -1, 0},  // 180
};

// Expands kRows into full records, where the index is the action id. An options file stores
// actions by position alone, so a row inserted in the middle would shift the meaning of the rows
// after it. A larger kActionCount needs a matching row, or snprintf gets a null name, and it also
// changes kFileBytes: 182 actions make 29965 bytes, and files of 29801 are then refused.
ActionRecord* makeBuiltIn() {
    static ActionRecord table[GameOptionsRecord::kActionCount];
    for (int i = 0; i < GameOptionsRecord::kActionCount; ++i) {
        const Row& r = kRows[i];
        ActionRecord& a = table[i];
        // A name longer than 127 characters is cut and still terminated. The rest of the array
        // stays zero from the static table's initialisation, so the name bytes that serialise
        // writes for an unchanged default are the same each time.
        std::snprintf(a.name, sizeof a.name, "%s", r.name);
        a.pressCode = r.press, a.pressLow = r.pressLow, a.pressHigh = r.pressHigh;
        a.releaseCode = r.release, a.releaseLow = r.releaseLow, a.releaseHigh = r.releaseHigh;
        // Packs scan code and mask into the one word the file stores, undone by scanCode() and
        // modifiers(). "Engage My Radar Target - Wingman 2", scan 0x12 with mask 0x66, becomes
        // 0x00660012.
        a.keyboard = r.scan | (r.mask << 16);
        a.joystick = r.joystick;
        a.flag = r.flag;
    }
    return table;
}

// Compares exactly five bytes, ignoring case, and expects no terminator. The caller must know that
// five bytes are there; loadBytes checks the size first in the same condition.
bool isPrefsMagic(const char* p) {
    static const char magic[] = "prefs";
    for (int i = 0; i < 5; ++i)
        if (plat::crt::toLower(p[i]) != magic[i]) return false;
    return true;
}

}  // namespace

// The table is filled on the first call, so an options record built during static initialisation
// already finds it complete. The pointer leads to the single writable table: a change made through
// it shows up in each later reset, but not in records that were copied before.
ActionRecord* GameOptionsRecord::defaultTable() {
    static ActionRecord* table = makeBuiltIn();
    return table;
}

GameOptionsRecord& theGameOptions() {
    static GameOptionsRecord record;
    return record;
}

// Gives a new record a usable action table before any file is loaded. The option words have only
// their zero initialisers at this point; the non-zero defaults of words6 and partners6 come with
// resetToDefaults. The memcpy relies on ActionRecord staying plain data, so a std::string member
// would break it.
GameOptionsRecord::GameOptionsRecord() { std::memcpy(actions, defaultTable(), sizeof actions); }

// Sets words6, partners6 and the action table; the other option words and the score factor are not
// touched here. Key mappings changed in this record are lost, since the whole table is copied
// over.
void GameOptionsRecord::resetToDefaults() {
    RenderDetailSettings recommended;
    // When theCLTgenAPI is null, the terrainBlend of a newly made RenderDetailSettings decides the
    // detail default.
    if (theCLTgenAPI) theCLTgenAPI->getRecommendedDetail(recommended);
    // Whatever its non-zero value, the recommended terrain blend is reduced to 1, and it lands in
    // the second word of both arrays.
    const int32_t detail = recommended.terrainBlend != 0 ? 1 : 0;
    const int32_t defaults[6] = {1, detail, 1, 0, 0, 0};
    for (int i = 0; i < 6; ++i) words6[i] = partners6[i] = defaults[i];
    std::memcpy(actions, defaultTable(), sizeof actions);
}

// Sorts the path into missing, not a regular file, unreadable, unusable or good. Each branch calls
// loadBytes exactly once, with empty bytes where there is nothing to read, so the gameplay
// switches and the score factor are set however the load turns out. The answer is text for the
// player, not a failure code; the options in the record are ready to use either way.
std::string GameOptionsRecord::loadFile(const std::string& path) {
    plat::fs::FileInfo info;
    // File name without its folder, used to keep the closing remark about the copy short.
    const std::string name = plat::sys::splitPath(path).name + plat::sys::splitPath(path).ext;
    const std::string defaults = "; the default options and key mappings apply for this run";
    if (!plat::fs::fileInfo(path, info) || !info.exists) {
        // No file yet: the player never saved options, and the defaults are what he has.
        loadBytes(std::string(), path);
        // Plain absence is normal and answers an empty string. A link with no target also ends up
        // in this branch, but there the player did set something up, so he is told.
        return plat::fs::isLink(path) ? path + " is a link to a file that does not exist" + defaults : std::string();
    }
    if (!info.regular) {
        // A folder or a pipe is left as it is: nothing in it is ours to move.
        loadBytes(std::string(), path);
        return path + " is not a regular file" + defaults;
    }
    std::string data;
    std::string problem;
    // The result is kept because it is needed again below: only bytes that were really read may be
    // written to the copy.
    const bool read = plat::fs::readFile(path, data);
    if (!read) {
        // Whatever a failed read left behind is dropped, so loadBytes sees empty data and applies
        // defaults without logging a misleading size. The error code is asked for before any
        // further platform call could replace it.
        data.clear();
        problem = path + (plat::sys::lastError() == plat::sys::kErrAccessDenied ? " may not be read (permission denied)"
                                                                                 : " could not be read");
    }
    // loadBytes stands on the left of the && on purpose: it has to run even when a read problem is
    // already recorded. The test on problem then keeps "could not be read" from being overwritten
    // by "is empty", which the cleared data would otherwise suggest.
    if (!loadBytes(data, path) && problem.empty())
        problem = path + (data.empty() ? " is empty"
                                       : " is damaged (" + std::to_string(data.size()) + " bytes; an options file holds " +
                                             std::to_string(kFileBytes) + " starting \"PREFS\")");
    if (problem.empty()) return {};
    // The player's file is kept whole beside, for him to mend or send: a later save of the
    // options replaces the original. The bytes read go through a temporary file, so a crash
    // meanwhile leaves no half copy.
    const std::string bad = path + ".bad";
    // After a failed read no copy is tried, as data is empty and would misrepresent the player's
    // file. If writing the copy fails, the message simply leaves out the remark about it, so the
    // player is never told of a copy that was not made.
    if (read && plat::fs::writeFileAtomic(bad, data)) problem += defaults + "; the file is kept as " + name + ".bad";
    else problem += defaults;
    return problem;
}

// Defaults go in first and the file is laid over them, all or nothing: the size and the magic are
// checked before the first word is read, so a refused file changes no field beyond the defaults.
// partners6 has no place in the file and keeps its default even when words6 is read. Empty data is
// refused without a log line, because loadFile uses it to ask for the defaults.
bool GameOptionsRecord::loadBytes(const std::string& data, const std::string& path) {
    resetToDefaults();
    bool used = false;
    // The size test must come first, since isPrefsMagic reads five bytes without checking that
    // they exist.
    if (data.size() == kFileBytes && isPrefsMagic(data.data())) {
        used = true;
        // Starts behind the magic. The reads below consume the remaining 29796 bytes exactly: 112
        // for 28 option words and 181 times 164 for the actions. In the file words5 begins at byte
        // 5, switch28 at 25, words6 at 29, words3 at 53, the thirteen switches at 65 and the
        // actions at 117.
        plat::le::Reader r(data.data() + 5, data.size() - 5);
        for (int32_t& w : words5) r.i32(w);
        r.i32(switch28);
        for (int32_t& w : words6) r.i32(w);
        for (int32_t& w : words3) r.i32(w);
        // This list is the file order of the switches and must match the one in serialise. A
        // swapped pair would still load without complaint and turn on the wrong option.
        int32_t* sw[] = {&noWind,      &noWeather,    &noBlackouts, &noSpins,     &noStalls,
                         &easyLanding, &easyAiming,   &noMalfunctions, &enemyLevel, &invulnerable,
                         &noCrashes,   &unlimitedWeapon, &unlimitedFuel};
        for (int32_t* w : sw) r.i32(*w);
        // Every field of every action is replaced, codes and names included, not just the keys. A
        // change to kRows therefore does not show in this record while a usable options file from
        // before is loaded.
        for (ActionRecord& a : actions) {
            r.bytes(a.name, sizeof a.name);
            // The file may fill all 128 bytes with text. Forcing the last one to zero keeps the
            // name a proper C string, at the cost of its 128th character.
            a.name[sizeof a.name - 1] = '\0';
            int32_t* f[] = {&a.pressCode, &a.pressLow, &a.pressHigh, &a.releaseCode, &a.releaseLow,
                            &a.releaseHigh, &a.keyboard, &a.joystick, &a.flag};
            for (int32_t* w : f) r.i32(*w);
        }
    } else if (!data.empty()) {
        // A cut or padded file would lay the action table over the wrong bytes.
        plat::log::warning("%s holds %zu bytes, not an options file of %zu; the default options apply", path.c_str(),
                           data.size(), kFileBytes);
    }
    // Both steps run after a refused file too, so GameplayOptions and the score factor follow what
    // the record now holds. They come after the overlay because they read the switches it fills.
    applySwitches();
    computeScoreFactor(false);
    return used;
}

// Copies the record's switches one way into the GameplayOptions singleton. A later change to a
// field here has no effect there until the next load. The file's words may hold any number, so
// each switch is reduced to on or off; enemyLevel is a level and is passed unchanged.
void GameOptionsRecord::applySwitches() const {
    GameplayOptions& o = GameplayOptions::instance();
    o.setFlag(28, switch28 != 0 ? 1 : 0);
    o.setNoWind(noWind != 0);
    o.setNoWeather(noWeather != 0);
    o.setNoBlackouts(noBlackouts != 0);
    o.setNoSpins(noSpins != 0);
    o.setNoStalls(noStalls != 0);
    o.setEasyLanding(easyLanding != 0);
    o.setEasyAiming(easyAiming != 0);
    o.setInvulnerable(invulnerable != 0);
    o.setNoCrashes(noCrashes != 0);
    o.setNoMalfunctions(noMalfunctions != 0);
    o.setUnlimitedWeapon(unlimitedWeapon != 0);
    o.setUnlimitedFuel(unlimitedFuel != 0);
    o.setEnemyLevel(enemyLevel);
}

// Starts at 1.0 and adds up the switches. No wind, no spins and easy aiming with enemy level 1
// give 1.0 - 0.05 - 0.05 - 0.1 = 0.8. With no aids at all, level 2 gives 1.2, the highest result,
// and level 0 gives 0.8. noWeather and easyLanding have no effect on the factor.
float GameOptionsRecord::computeScoreFactor(bool allOn) {
    // Here the switches are not looked at, and the stored factor is overwritten as well, so
    // scoreFactor() answers 1.0 until the next computation.
    if (allOn) return _scoreFactor = 1.0f;
    float f = 1.0f;
    for (int32_t w : {noWind, noSpins, noStalls, noMalfunctions})
        if (w) f -= 0.05f;
    if (noBlackouts) f -= 0.1f;
    if (easyAiming) f -= 0.1f;
    // This one takes away the whole starting value: alone at enemy level 1 it leaves 0, at level 2
    // it leaves 0.2.
    if (invulnerable) f -= 1.0f;
    if (noCrashes) f -= 0.5f;
    if (unlimitedWeapon) f -= 0.5f;
    if (unlimitedFuel) f -= 0.25f;
    // Only 0 and 2 move the factor; any other level, 1 included, leaves it as it is.
    if (enemyLevel == 2) f += 0.2f;
    if (enemyLevel == 0) f -= 0.2f;
    // Clamped once at the end, so the bonus of level 2 first offsets the deductions: invulnerable
    // and no crashes at level 2 come to -0.3 and are stored as 0.
    return _scoreFactor = f < 0.0f ? 0.0f : f;
}

// Writes the layout loadBytes reads, with the magic in capitals and each word as four
// little-endian bytes. The result is 5 + 112 + 29684 = 29801 bytes, the only size loadBytes
// accepts. partners6 and the score factor are left out: the first returns to its default on load,
// the second is computed again.
std::string GameOptionsRecord::serialise() const {
    std::string s = "PREFS";
    for (int32_t w : words5) plat::le::put32(s, uint32_t(w));
    plat::le::put32(s, uint32_t(switch28));
    for (int32_t w : words6) plat::le::put32(s, uint32_t(w));
    for (int32_t w : words3) plat::le::put32(s, uint32_t(w));
    for (int32_t w : {noWind, noWeather, noBlackouts, noSpins, noStalls, easyLanding, easyAiming, noMalfunctions,
                      enemyLevel, invulnerable, noCrashes, unlimitedWeapon, unlimitedFuel})
        plat::le::put32(s, uint32_t(w));
    for (const ActionRecord& a : actions) {
        // The full 128 bytes are written, terminator and filler included, because records are
        // found by their fixed size of 164 bytes.
        s.append(a.name, sizeof a.name);
        // Same order as the pointer list in loadBytes. Negative values survive the unsigned cast:
        // a joystick of -1 is stored as 0xFFFFFFFF and read back as -1.
        for (int32_t w : {a.pressCode, a.pressLow, a.pressHigh, a.releaseCode, a.releaseLow, a.releaseHigh, a.keyboard,
                          a.joystick, a.flag})
            plat::le::put32(s, uint32_t(w));
    }
    return s;
}
