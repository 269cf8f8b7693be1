// The input object on the fake devices: key and button dispatch through the action table,
// modifiers, the gate, device precedence, axes and curves, the hat, joystick key-map files, the
// options file and force feedback on the recording device.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "app/CDirectInput.h"
#include "app/CSimApp.h"
#include "app/GameOptionsRecord.h"
#include "gamedb/PreferencesManager.h"
#include "shell/KeyboardWnd.h"
#include "kernel/GameplayOptions.h"
#include "platform/input/ff.h"
#include "platform/input/input.h"
#include "platform/sys.h"
#include "platform/ini.h"
#include "kernel/SimSettings.h"
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>

namespace in = plat::input;
namespace fs = std::filesystem;

namespace {

struct Sent {
    uint32_t message;
    uintptr_t code;
    int low, high;
    bool operator==(const Sent&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Sent& s) {
    return o << "{" << s.message << ", " << s.code << ", " << s.low << ", " << s.high << "}";
}

class Input : public ::testing::Test {
protected:
    void SetUp() override {
        in::selectBackend("fake");
        theGameOptions().resetToDefaults();
        for (int i = 0; i < GameOptionsRecord::kActionCount; ++i)
            GameOptionsRecord::defaultTable()[i].joystick = saved[i] = GameOptionsRecord::defaultTable()[i].joystick;
    }
    void TearDown() override {
        di.reset();
        for (int i = 0; i < GameOptionsRecord::kActionCount; ++i) GameOptionsRecord::defaultTable()[i].joystick = saved[i];
        theGameOptions().resetToDefaults();
        in::selectBackend("fake");
    }
    void create() {
        di = std::make_unique<CDirectInput>();
        di->setSink([this](uint32_t m, uintptr_t w, intptr_t l) {
            if (m == CDirectInput::kInputMessage && w == 27) return;  // flushes
            sent.push_back(Sent{m, w, int16_t(l & 0xFFFF), int16_t((uintptr_t(l) >> 16) & 0xFFFF)});
        });
        di->setForegroundTest([] { return true; });
        di->DirectInputCreate();
        di->update();  // the axes' first values
        sent.clear();
    }
    // A stick with X, Y, Z (throttle) and Rz (rudder), buttons and a hat.
    int attachStick(plat::ff::Device* ffDevice = nullptr, std::string name = "Fake Stick") {
        in::fake::JoystickDesc d;
        d.name = std::move(name);
        d.forceFeedback = ffDevice;
        return in::fake::attachJoystick(d);
    }
    ActionRecord& action(int id) { return theGameOptions().actions[id]; }
    std::vector<Sent> inputs() const {
        std::vector<Sent> out;
        for (const Sent& s : sent)
            if (s.message == CDirectInput::kInputMessage) out.push_back(s);
        return out;
    }

    plat::ff::RecordingDevice rec;  // outlives the input object
    std::unique_ptr<CDirectInput> di;
    std::vector<Sent> sent;
    int32_t saved[GameOptionsRecord::kActionCount];
};

constexpr uint32_t M = CDirectInput::kInputMessage;

TEST_F(Input, BuiltInKeysFlyTheJet) {
    create();
    struct Case {
        int scan;
        int modifier;  // a modifier key held with it, or 0
        Sent press;
    } cases[] = {
        {in::dik::Key8, 0, {M, 9, 100, 0}},                 // afterburner 2: full throttle
        {in::dik::Key1, 0, {M, 9, 0, 0}},
        {in::dik::Escape, 0, {M, 133, 0, 0}},               // the leave question in flight
        {in::dik::P, in::dik::LeftCtrl, {M, 147, 0, 0}},    // pause
        {in::dik::Down, 0, {M, 1, 0, -100}},                // pitch up: the keyboard stick pulled back
        {in::dik::Left, 0, {M, 1, -100, 0}},
        {0xB7, 0, {M, 151, 0, 0}},                          // the screenshot
        {0x2B, 0, {M, 148, 0, 0}},                          // "\\": the in-flight menu
        {0x18, 0, {M, 146, 0, 0}},                          // "O": the objectives, not the menu
        {0x1A, 0, {M, 23, 0, 1}},                           // "[": trim down (the cockpit adds a degree)
        {0x1B, 0, {M, 24, 0, 1}},                           // "]": trim up
        {0x16, 0, {M, 113, -1, 0}},                         // "U": the refuelling toggle (kind -1 keeps the pages)
        // The view keys post the cockpit's view switches; 115 would reach no one in flight.
        {in::dik::F1, 0, {M, 35, 35, 0}},
        {in::dik::F1 + 1, 0, {M, 114, 0, 0}},
        // Each view key posts its view command, and with Alt the same view in a window.
        {in::dik::F1 + 2, 0, {M, 33, 11, 0}},                   // radar target view
        {in::dik::F1 + 3, 0, {M, 33, 26, 0}},                   // player and threat
        {in::dik::F1 + 4, 0, {M, 33, 27, 0}},                   // player and wingman
        {in::dik::F1 + 5, in::dik::LeftShift, {M, 33, 25, 0}},  // padlock wingman
        {in::dik::F1 + 7, 0, {M, 33, 6, 0}},                    // chase
        {in::dik::F1 + 9, 0, {M, 33, 34, 0}},                   // action
        {in::dik::F11, 0, {M, 33, 33, 0}},                      // orbit
        {in::dik::F12, 0, {M, 33, 32, 0}},                      // external front
        {in::dik::F1, in::dik::LeftAlt, {M, 33, 31, 1}},        // forward view window
        {in::dik::F1 + 3, in::dik::LeftAlt, {M, 33, 27, 1}},    // wingman view window
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scan);
        sent.clear();
        if (c.modifier) in::fake::keyDown(c.modifier);
        in::fake::keyDown(c.scan);
        di->update();
        in::fake::keyUp(c.scan);
        if (c.modifier) in::fake::keyUp(c.modifier);
        di->update();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.front(), c.press);
    }
}

TEST_F(Input, ModifierReleaseReleasesTheKeysPressedUnderIt) {
    create();
    action(5) = ActionRecord{};
    action(5).pressCode = 100, action(5).releaseCode = 101, action(5).keyboard = in::dik::A | (0x11 << 16);
    in::fake::keyDown(in::dik::LeftCtrl);
    in::fake::keyDown(in::dik::A);
    di->update();
    EXPECT_EQ(di->modifierState(), 0x11);
    ASSERT_EQ(sent, (std::vector<Sent>{{M, 100, 0, 0}}));
    in::fake::keyUp(in::dik::LeftCtrl);
    di->update();
    EXPECT_EQ(sent, (std::vector<Sent>{{M, 100, 0, 0}, {M, 101, 0, 0}}));
    in::fake::keyUp(in::dik::A);
    di->update();
    EXPECT_EQ(sent.size(), 2u) << "A's own release finds nothing held";
    EXPECT_EQ(di->modifierState(), 0);
}

TEST_F(Input, KeysAndButtonsGoInSequenceOrder) {
    attachStick();
    create();
    di->setControlPreferences(true, false, true, false, 1);
    sent.clear();
    in::fake::keyDown(in::dik::Key8);
    in::fake::setButton(0, 0, true);  // fire gun
    in::fake::keyDown(in::dik::Key1);
    di->update();
    EXPECT_EQ(sent, (std::vector<Sent>{{M, 9, 100, 0}, {CDirectInput::kButtonMessage, 0x80, 0, 0}, {M, 71, 0, 0},
                                       {M, 9, 0, 0}}));
    sent.clear();
    in::fake::setButton(0, 0, false);
    di->update();
    EXPECT_EQ(sent, (std::vector<Sent>{{CDirectInput::kButtonMessage, 0, 0, 0}, {M, 72, 0, 0}}));
}

// Presses an action's key with the modifiers it needs, then releases everything.
void pressAction(CDirectInput& di, const ActionRecord& a) {
    const int mods[3][2] = {{0x11, in::dik::LeftCtrl}, {0x22, in::dik::LeftShift}, {0x44, in::dik::LeftAlt}};
    for (const auto& m : mods)
        if ((a.modifiers() & m[0]) == m[0]) in::fake::keyDown(m[1]);
    in::fake::keyDown(a.scanCode());
    di.update();
    in::fake::keyUp(a.scanCode());
    for (const auto& m : mods) in::fake::keyUp(m[1]);
    di.update();
}

TEST_F(Input, TheGateAndStickPrecedence) {
    create();
    di->adjustInputGate(-1);
    di->update();
    ASSERT_EQ(di->inputGate(), 0);
    // Gate closed: only pause, minimise and the keyboard stick pass.
    struct Case {
        int id;
        uintptr_t code;  // 0: nothing
    } cases[] = {{0, 0}, {2, 147}, {7, 0}, {23, 0}, {149, 1}, {151, 1}, {172, 0}, {180, 152}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        sent.clear();
        pressAction(*di, action(c.id));
        const std::vector<Sent> got = inputs();
        if (c.code == 0) EXPECT_TRUE(got.empty());
        else {
            ASSERT_FALSE(got.empty());
            EXPECT_EQ(got[0].code, c.code);
        }
    }
    di->adjustInputGate(0);
    EXPECT_EQ(di->inputGate(), 1);
}

TEST_F(Input, AGateChangeWaitsForTheEndOfThePass) {
    create();
    in::fake::keyDown(in::dik::Key8);
    di->adjustInputGate(-1);  // recorded during the pass: this pass is judged open
    EXPECT_EQ(di->update(), -1);
    EXPECT_EQ(inputs(), (std::vector<Sent>{{M, 9, 100, 0}}));
    in::fake::keyUp(in::dik::Key8);
    in::fake::keyDown(in::dik::Key1);
    di->update();
    EXPECT_EQ(inputs().size(), 1u);
}

TEST_F(Input, KeyboardStickGivesWayToAUsedStick) {
    attachStick();
    create();
    in::fake::keyDown(in::dik::Left);
    in::fake::keyDown(in::dik::Key8);  // and the throttle keys to a used throttle
    di->update();
    EXPECT_TRUE(inputs().empty());
    in::fake::keyUp(in::dik::Key8);
    di->setControlPreferences(false, true, true, false, 1);
    in::fake::keyUp(in::dik::Left);
    in::fake::keyDown(in::dik::Right);
    di->update();
    EXPECT_EQ(inputs(), (std::vector<Sent>{{M, 1, 0, 0}, {M, 1, 100, 0}}));
}

TEST_F(Input, AxesScaleAndCurve) {
    attachStick();
    create();
    struct Case {
        uint32_t offset;
        int32_t position;
        Sent sent;
    } cases[] = {
        {in::kOffsetX, 0, {M, 1, -100, 0}},       {in::kOffsetX, 65535, {M, 1, 100, 0}},
        {in::kOffsetX, 32767, {M, 1, 0, 0}},      {in::kOffsetY, 0, {M, 1, 0, 100}},
        {in::kOffsetY, 65535, {M, 1, 0, -100}},   {in::kOffsetZ, 65535, {M, 9, 0, -100}},
        {in::kOffsetZ, 0, {M, 9, 100, -100}},     {in::kOffsetRz, 0, {M, 10, -100, -100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        sent.clear();
        in::fake::setAxis(0, c.offset, c.position);
        di->update();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], c.sent);
    }
    sent.clear();
    di->update();
    EXPECT_TRUE(sent.empty()) << "a stick at rest sends nothing";
    EXPECT_EQ(di->getThrottleAxis(), 100);
    di->setControlPreferences(true, false, true, false, 1);
    EXPECT_EQ(di->getThrottleAxis(), -1);
}

// A stick whose reads fail (lost to another program, unplugged for a moment) is acquired again
// by the next pass and is flown as before.
TEST_F(Input, ALostStickIsAcquiredAgain) {
    attachStick();
    create();
    in::joystick(0)->unacquire();
    di->update();
    in::fake::setAxis(0, in::kOffsetX, 0);
    di->update();
    EXPECT_EQ(inputs(), (std::vector<Sent>{{M, 1, -100, 0}}));
}

// Pause and message boxes flush the input from inside a dispatch: the flush runs there and
// then (the releases reach the simulation before it pauses), each key still held is released
// once, and the pass goes on with the records it had read.
TEST_F(Input, AFlushAskedDuringAPassReleasesEachHeldKeyOnce) {
    constexpr int kS = 31, kD = 32;  // scan codes of S and D
    create();
    for (int id : {5, 6, 7}) action(id) = ActionRecord{};
    action(5).pressCode = 100, action(5).releaseCode = 101, action(5).keyboard = in::dik::A | (0x11 << 16);
    action(6).pressCode = 102, action(6).releaseCode = 103, action(6).keyboard = kS | (0x11 << 16);
    action(7).pressCode = 104, action(7).releaseCode = 105, action(7).keyboard = kD;
    int flushes = 0;
    di->setSink([&](uint32_t m, uintptr_t w, intptr_t l) {
        if (m == CDirectInput::kInputMessage && w == 27) return void(++flushes);
        sent.push_back(Sent{m, w, int16_t(l & 0xFFFF), int16_t((uintptr_t(l) >> 16) & 0xFFFF)});
        if (m == CDirectInput::kInputMessage && w == 101) di->flushInput(1);
    });
    in::fake::keyDown(in::dik::LeftCtrl);
    in::fake::keyDown(in::dik::A);
    in::fake::keyDown(kS);
    di->update();
    sent.clear();
    in::fake::keyUp(in::dik::LeftCtrl);  // releases A, whose dispatch flushes: S goes with the flush
    in::fake::keyDown(kD);               // later in the same pass
    di->update();
    EXPECT_EQ(inputs(), (std::vector<Sent>{{M, 101, 0, 0}, {M, 103, 0, 0}, {M, 104, 0, 0}}));
    EXPECT_EQ(flushes, 1);
    sent.clear();
    in::fake::keyUp(in::dik::A);
    in::fake::keyUp(kS);
    in::fake::keyUp(kD);
    di->update();
    EXPECT_EQ(inputs(), (std::vector<Sent>{{M, 105, 0, 0}})) << "only D was still held";
}

TEST_F(Input, TheDeadZoneIsRescaled) {
    struct Case {
        int32_t in, out;
    } cases[] = {{0, 0}, {65535, 65535}, {32767, 32767}, {32768, 32767}, {40958, 32767}, {24577, 32767}, {45000, 38155}, {40960, 32769}};
    for (const Case& c : cases) EXPECT_EQ(in::applyDeadZone(c.in, 2500), c.out) << c.in;
    EXPECT_EQ(in::applyDeadZone(12345, 0), 12345);
}

TEST_F(Input, ResponseCurveBands) {
    // Curves from a settings file of their own: each band's pair tells which band a value used.
    const fs::path dir = fs::temp_directory_path() / ("vexa_curves_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "sim.ibx") << "[Joystick]\nA_Ail_10=0.5\nB_Ail_10=1\nA_Ail_20=2\nB_Ail_20=0\nA_Ail_100=3\n"
                                      "B_Ail_100=0.5\nA_Elev_10=1e999\nB_Elev_10=-1e300\n";
    plat::sys::setProgramPathOverride((dir / "vexa").string());
    plat::ini::clearCache();
    SimSettings::destroy();
    CDirectInput shaped;
    plat::sys::setProgramPathOverride("");
    plat::ini::clearCache();
    SimSettings::destroy();
    fs::remove_all(dir);
    struct Case {
        int axis, v, expect;
    } cases[] = {
        {0, 10, 20},     // "_20": 10 x 2
        {0, -10, -6},    // "_10": trunc(-10 x 0.5 - 1)
        {0, 9, 5},       // "_10": trunc(9 x 0.5 + 1)
        {0, 100, 100},   // never curved
        {0, -100, -100}, // "_100": -300.5, clamped
        {0, 95, 100},    // 285.5, clamped
        {1, 7, 7},       // infinite coefficients take the defaults
        {2, 50, 50},
    };
    for (const Case& c : cases) EXPECT_EQ(shaped.curve(c.axis, c.v), c.expect) << c.axis << " " << c.v;
}

TEST_F(Input, HatPositions) {
    attachStick();
    create();
    struct Case {
        uint32_t pov;
        std::vector<Sent> sent;
    } cases[] = {
        {9000, {{M, 28, 1, 0}}},
        {4500, {}},
        {0xFFFFFFFF, {{M, 32, 0, 0}, {M, 28, 0, 0}, {M, 31, 0, 0}, {M, 29, 0, 0}}},
        {0, {{M, 31, 1, 0}}},
        {18000, {{M, 32, -1, 0}}},
        {27000, {{M, 29, -1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pov);
        sent.clear();
        in::fake::setPov(0, c.pov);
        di->update();
        EXPECT_EQ(sent, c.sent);
    }
}

TEST_F(Input, AZeroAxisRangeSendsNothing) {
    in::fake::JoystickDesc d;
    d.axes = {in::kOffsetX};  // no Y, throttle or rudder axis
    in::fake::attachJoystick(d);
    create();
    in::fake::setAxis(0, in::kOffsetY, 0);
    in::fake::setAxis(0, in::kOffsetZ, 0);
    di->update();
    EXPECT_TRUE(sent.empty());
    int32_t caps[4];
    di->getDeviceCapabilities(caps);
    EXPECT_EQ(caps[0], 1);
    EXPECT_EQ(caps[1], 0);
    EXPECT_EQ(caps[2], 0);
    EXPECT_EQ(caps[3], 0);
}

TEST_F(Input, JoystickKeyMapFile) {
    const fs::path dir = fs::temp_directory_path() / ("vexa_joy_" + std::to_string(::getpid()));
    fs::create_directories(dir / "Joy");
    std::ofstream(dir / "Joy" / "any.JOY") << "\n53\n0\n182\n57\n";
    const std::string kept = appPaths().actionDataPath;
    appPaths().actionDataPath = dir.string();
    create();
    di->loadJoystickKeyMap("Whatever Stick");
    appPaths().actionDataPath = kept;
    const ActionRecord* d = GameOptionsRecord::defaultTable();
    EXPECT_EQ(d[52].joystick, 0);
    EXPECT_EQ(d[56].joystick, 3);
    for (int i = 0; i < GameOptionsRecord::kActionCount; ++i)
        if (i != 52 && i != 56) {
            EXPECT_EQ(d[i].joystick, -1) << i;
        }
    fs::remove_all(dir);
}

TEST_F(Input, KeyboardLostDropsThePass) {
    create();
    in::fake::keyDown(in::dik::Key8);
    in::fake::loseFocus();
    di->update();
    EXPECT_TRUE(sent.empty());
    in::fake::keyDown(in::dik::Key1);
    di->update();
    EXPECT_EQ(inputs(), (std::vector<Sent>{{M, 9, 0, 0}}));
}

// The binding the keyboard page forms from a held Ctrl+A, handed to the store as its Yes does,
// drives the pause in flight; Ctrl+P, the pause's old key, and A alone no longer do.
TEST_F(Input, ABindingFromTheKeyboardPagePauses) {
    uint8_t held[256] = {};
    held[in::dik::LeftCtrl] = held[in::dik::A] = 0x80;
    KeyMapping pause;
    pause.actionId = 2;
    pause.keyboardEvent = KeyboardWnd::eventOfState(held);
    ASSERT_EQ(pause.keyboardEvent, 0x0011001E);
    PreferencesManager::instance().applyKeyMappings(&pause, 1);
    create();
    struct Case {
        bool ctrl;
        int scan;
        std::vector<Sent> want;
    } cases[] = {
        {true, in::dik::A, {{M, 147, 0, 0}}},
        {true, in::dik::P, {}},
        {false, in::dik::A, {{M, 16, 0, 0}}},  // the autopilot's own key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scan);
        sent.clear();
        if (c.ctrl) in::fake::keyDown(in::dik::LeftCtrl);
        in::fake::keyDown(c.scan);
        di->update();
        in::fake::keyUp(c.scan);
        if (c.ctrl) in::fake::keyUp(in::dik::LeftCtrl);
        di->update();
        EXPECT_EQ(inputs(), c.want);
    }
}

TEST_F(Input, AMappedButtonSendsItsAction) {
    attachStick();
    create();
    KeyMapping m;
    m.actionId = 57;  // fire the selected weapon
    m.keyboardEvent = in::dik::Space;
    m.joystickEvent = 4;
    PreferencesManager::instance().applyKeyMappings(&m, 1);
    EXPECT_EQ(action(57).joystick, 4);
    in::fake::setButton(0, 4, true);
    di->update();
    EXPECT_EQ(inputs(), (std::vector<Sent>{{M, 69, 0, 0}}));
    in::fake::setButton(0, 4, false);
    di->update();
    // Bound again between passes: the next pass takes the new button.
    m.joystickEvent = 6;
    PreferencesManager::instance().applyKeyMappings(&m, 1);
    sent.clear();
    in::fake::setButton(0, 6, true);
    di->update();
    EXPECT_EQ(inputs(), (std::vector<Sent>{{M, 69, 0, 0}}));
    PreferencesManager::instance().applyKeyMappings(nullptr, 0);
}

// Actions whose key posts the command the default bindings give it: with a press code of 0 a
// key bound to them did nothing.
TEST(SampleData, NamedActionsPostTheirCommands) {
    struct Row { int id, press, low, release; };
    const Row rows[] = {
        {25, 137, 0, 0},  {30, 95, 6, 0},  {31, 95, 4, 0},   {32, 95, 7, 0},   {35, 103, 0, 0},  {37, 36, 0, 0},
        {38, 95, 3, 0},   {50, 86, -1, 0}, {51, 86, 1, 0},   {55, 65, 0, 0},   {56, 67, 0, 0},   {84, 135, 0, 0},
        {106, 118, 0, 0}, {148, 146, 0, 0}, {176, 161, 1, 161}, {177, 161, 2, 161}, {178, 161, 3, 161}, {179, 161, 4, 161},
    };
    const ActionRecord* table = GameOptionsRecord::defaultTable();
    for (const Row& r : rows) {
        EXPECT_EQ(table[r.id].pressCode, r.press) << table[r.id].name;
        EXPECT_EQ(table[r.id].pressLow, r.low) << table[r.id].name;
        EXPECT_EQ(table[r.id].releaseCode, r.release) << table[r.id].name;
        EXPECT_EQ(table[r.id].releaseLow, 0) << table[r.id].name;
    }
}

// The sample pilot's mappings (a row per bindable action) and the key names are the built-in table's.
TEST(SampleData, MappingsAndKeyNamesFollowTheBuiltInTable) {
    std::ifstream tsv(std::string(VEXA_SOURCE_DIR) + "/data/tables/pilot/Keyboard&JoystickMappings.tsv");
    std::ifstream names(std::string(VEXA_SOURCE_DIR) + "/data/ui/keys.trx", std::ios::binary);
    ASSERT_TRUE(tsv && names);
    std::string line;
    std::getline(tsv, line);
    const ActionRecord* table = GameOptionsRecord::defaultTable();
    int rowsSeen = 0;
    while (std::getline(tsv, line)) {
        int id = -1, key = 0, joy = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%d\t%d\t%d", &id, &key, &joy), 3) << line;
        ASSERT_GE(id, 0);
        ASSERT_LT(id, GameOptionsRecord::kActionCount);
        EXPECT_EQ(table[id].flag, 1) << "only the bindable actions have rows: " << id;
        EXPECT_EQ(key, table[id].keyboard) << id;
        EXPECT_EQ(joy, table[id].joystick) << id;
        ++rowsSeen;
    }
    EXPECT_EQ(rowsSeen, 146);
    for (int i = 0; i < GameOptionsRecord::kActionCount; ++i) {
        ASSERT_TRUE(std::getline(names, line));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        EXPECT_EQ(line, table[i].name) << i;
    }
}

// --- the options file --------------------------------------------------------------------------

class OptionsFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("vexa_prefs_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        fs::remove_all(dir);
        GameplayOptions::instance().resetToDefaults();
        theGameOptions().resetToDefaults();
    }
    std::string path() const { return (dir / "prefs.dat").string(); }
    fs::path dir;
};

TEST_F(OptionsFile, FactorsAndTables) {
    GameOptionsRecord written;
    written.invulnerable = 1, written.noCrashes = 1;
    std::string data = written.serialise();
    ASSERT_EQ(data.size(), GameOptionsRecord::kFileBytes);
    data.replace(0, 5, "prefs");
    struct Case {
        const char* name;
        std::string bytes;
        float factor;
        bool invulnerable;
    } cases[] = {
        {"none", "", 0.8f, false},
        {"lower-case magic", data, 0.0f, true},
        {"one byte short", data.substr(0, data.size() - 1), 0.8f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(path());
        if (!c.bytes.empty()) std::ofstream(path(), std::ios::binary) << c.bytes;
        GameOptionsRecord r;
        r.loadFile(path());
        EXPECT_FLOAT_EQ(r.scoreFactor(), c.factor);
        EXPECT_EQ(GameplayOptions::instance().invulnerable(), c.invulnerable);
        EXPECT_EQ(std::memcmp(r.actions, GameOptionsRecord::defaultTable(), sizeof r.actions), 0);
    }
    GameOptionsRecord hard;
    hard.noWind = 1, hard.enemyLevel = 2;
    EXPECT_FLOAT_EQ(hard.computeScoreFactor(false), 1.15f);
    EXPECT_FLOAT_EQ(hard.computeScoreFactor(true), 1.0f);
}

// A prefs.dat the player cannot have meant: the defaults, a line naming the file, and a regular
// file kept whole beside as prefs.dat.bad; a folder or a pipe is neither read (a pipe would hang)
// nor moved.
TEST_F(OptionsFile, OneThatCannotBeUsedIsSaidAndKept) {
    GameOptionsRecord written;
    written.invulnerable = 1;
    const std::string whole = written.serialise();
    std::string noise(3000, '\0');
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919u + 13u) >> 3);
    const struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* said;
        bool keptAsBad;
    } cases[] = {
        {"folder", [](const std::string& p) { fs::create_directory(p); }, "is not a regular file", false},
        {"pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "is not a regular file", false},
        {"empty", [](const std::string& p) { std::ofstream(p, std::ios::binary); }, "is empty", true},
        {"random", [&](const std::string& p) { std::ofstream(p, std::ios::binary) << noise; }, "is damaged (3000 bytes", true},
        {"cut in half", [&](const std::string& p) { std::ofstream(p, std::ios::binary) << whole.substr(0, whole.size() / 2); },
         "is damaged (14900 bytes", true},
        {"unreadable",
         [&](const std::string& p) {
             std::ofstream(p, std::ios::binary) << whole;
             fs::permissions(p, fs::perms::none);
         },
         "may not be read (permission denied)", false},
        {"link to nothing", [&](const std::string& p) { fs::create_symlink(p + ".gone", p); },
         "is a link to a file that does not exist", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "unreadable" && ::geteuid() == 0) continue;  // root reads it anyway
        fs::remove_all(dir);
        fs::create_directories(dir);
        c.make(path());
        std::string before;
        if (fs::is_regular_file(path())) {
            std::ifstream in(path(), std::ios::binary);
            before.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        GameOptionsRecord r;
        const std::string said = r.loadFile(path());
        EXPECT_NE(said.find(path() + " " + c.said), std::string::npos) << said;
        EXPECT_NE(said.find("the default options and key mappings apply for this run"), std::string::npos) << said;
        EXPECT_FALSE(GameplayOptions::instance().invulnerable());
        EXPECT_EQ(std::memcmp(r.actions, GameOptionsRecord::defaultTable(), sizeof r.actions), 0);
        EXPECT_EQ(fs::exists(path() + ".bad"), c.keptAsBad);
        if (c.keptAsBad) {
            EXPECT_NE(said.find("kept as prefs.dat.bad"), std::string::npos) << said;
            std::ifstream in(path() + ".bad", std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), before);
        }
        // The original stays where it was, as it was.
        EXPECT_TRUE(fs::exists(fs::symlink_status(path())));
    }
    // No file at all is a player who never saved options: nothing to say.
    fs::remove_all(dir);
    fs::create_directories(dir);
    GameOptionsRecord none;
    EXPECT_EQ(none.loadFile(path()), "");
}

TEST_F(OptionsFile, ActionTableAndSwitch28RoundTrip) {
    GameOptionsRecord written;
    written.switch28 = 1;
    written.actions[57].joystick = 4;
    std::memset(written.actions[3].name, 'x', sizeof written.actions[3].name);  // unterminated
    std::ofstream(path(), std::ios::binary) << written.serialise();
    GameOptionsRecord r;
    r.loadFile(path());
    EXPECT_EQ(r.actions[57].joystick, 4);
    EXPECT_EQ(std::strlen(r.actions[3].name), 127u);
    EXPECT_EQ(GameplayOptions::instance().getFlag(28), 1);
}

// --- force feedback ----------------------------------------------------------------------------

class ForceFeedback : public Input {};

TEST_F(ForceFeedback, NoDeviceDoesNothing) {
    attachStick();
    create();
    di->setControlPreferences(true, true, true, true, 1);
    di->StartCrash();
    EXPECT_EQ(di->StopStallShake(), 1);
    EXPECT_EQ(di->StopAllEffects(), 1);
    EXPECT_FALSE(di->hasForceFeedback());
}

TEST_F(ForceFeedback, BuiltInEffectsPlayWithThePreference) {
    attachStick(&rec, "Microsoft SideWinder Force Feedback Pro");
    create();
    EXPECT_TRUE(di->builtInEffects());
    EXPECT_EQ(rec.count("gain 10000"), 1);
    EXPECT_EQ(rec.count("create"), 24);
    // The G effect is a spring on the Y axis alone (conditions go by axis, X first).
    int springs = 0;
    for (const plat::ff::EffectDesc& d : rec.described()) {
        if (d.kind != plat::ff::Kind::Spring) continue;
        ++springs;
        ASSERT_EQ(d.conditions.size(), 2u);
        EXPECT_EQ(d.conditions[0].positiveCoefficient, 0);
        EXPECT_EQ(d.conditions[1].positiveCoefficient, 10000);
        EXPECT_EQ(d.conditions[1].negativeCoefficient, 10000);
    }
    EXPECT_EQ(springs, 1);
    rec.clearLog();
    di->StartAttackedWeakForce();
    EXPECT_TRUE(rec.log().empty()) << "the preference is off";
    di->setControlPreferences(true, true, true, true, 1);
    rec.clearLog();
    di->StartStallShake();
    di->StartCrash();
    EXPECT_EQ(rec.log(), (std::vector<std::string>{"start Sine 1", "start Custom 1", "start Rom 1"}));
    di->setControlPreferences(true, true, true, false, 1);
    rec.clearLog();
    EXPECT_EQ(di->StopStallShake(), 1);
    EXPECT_EQ(rec.log(), (std::vector<std::string>{"stop Sine"}));
}

// A reset comes at every mission start and end and every change of control: it unloads the
// effects, which are made once on the device and play again after it (a failing reset too);
// the input object's end gives them back to the device.
TEST_F(ForceFeedback, EffectsAreMadeOncePerDeviceAndGivenBackAtTheEnd) {
    attachStick(&rec, "Microsoft SideWinder Force Feedback Pro");
    create();
    EXPECT_EQ(rec.liveEffects(), 24);
    di->setControlPreferences(true, true, true, true, 1);
    rec.failCalls({"reset"});
    EXPECT_EQ(di->StopAllEffects(), 0);
    rec.failCalls({"autocenter"});
    EXPECT_EQ(di->StopAllEffects(), 0);
    rec.failCalls({});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(di->StopAllEffects(), 1);
    di->setControlPreferences(true, true, true, false, 1);
    di->setControlPreferences(true, true, true, true, 1);
    EXPECT_EQ(rec.count("create"), 24);
    EXPECT_EQ(rec.liveEffects(), 24);
    rec.clearLog();
    di->StartStallShake();
    EXPECT_EQ(rec.log(), (std::vector<std::string>{"start Sine 1"}));
    di.reset();
    EXPECT_EQ(rec.liveEffects(), 0);
}

TEST_F(ForceFeedback, ProjectEffectsComeByName) {
    attachStick(&rec, "Another FF Stick");
    const std::string project = "[Vulcan]\neffect = sine duration=100000 period=50000 magnitude=5000\n"
                                "[Crash]\neffect = custom sample_period=20000 samples=0,100,-100 duration=1000\n"
                                "effect = rom guid={X} duration=1500000\n";
    std::ofstream(plat::sys::programDir() + "/vexaforce.ifr") << project;
    create();
    fs::remove(plat::sys::programDir() + "/vexaforce.ifr");
    EXPECT_FALSE(di->builtInEffects());
    EXPECT_EQ(rec.count("create"), 0) << "project effects are made on first use";
    di->setControlPreferences(true, true, true, true, 1);
    rec.clearLog();
    di->StartVulcanGun();
    EXPECT_EQ(rec.log(), (std::vector<std::string>{"create Sine", "start Sine 1"}));
    rec.clearLog();
    di->StartBurner();  // not in the project: nothing felt
    EXPECT_EQ(rec.count("start"), 0);
    rec.clearLog();
    di->StartCrash();
    EXPECT_EQ(rec.count("create"), 2);
    EXPECT_EQ(rec.count("start"), 2);
}

TEST(EffectsProject, ParsesAndSkipsBadLines) {
    const plat::ff::Project p = plat::ff::Project::parse(
        "[Attack]\neffect = sine duration=2000000 period=300000 direction=9000 magnitude=10000 fade_time=2000000\n"
        "effect = bogus a=1\n"
        "effect = sine period=notanumber\n"
        "[GEffect]\neffect = spring coefficient_y=10000\n"
        "[Broken\neffect = sine\n");
    ASSERT_EQ(p.objectCount(), 2u);
    const auto* attack = p.object("Attack");
    ASSERT_NE(attack, nullptr);
    ASSERT_EQ(attack->size(), 1u);
    EXPECT_EQ((*attack)[0].period, 300000u);
    EXPECT_EQ((*attack)[0].envelope.fadeTime, 2000000u);
    const auto* spring = p.object("GEffect");
    ASSERT_NE(spring, nullptr);
    EXPECT_EQ((*spring)[0].conditions.at(1).positiveCoefficient, 10000);
    EXPECT_EQ(p.object("Broken"), nullptr);
}

}  // namespace
