#pragma once
// Small cockpit sub-components that the renderer draws and the rest of the cockpit consults:
// the malfunction flags, the warning lights with timed turn-off and the switches with timed
// intermediate states (the three gear legs and the flaps).
#include <array>
#include <vector>
#include <cstddef>
#include <cstdint>

#include "MBrain/CockpitDisplayData.h"
#include "MCockpit/CockpitComponent.h"
#include "MCockpit/RadarMode.h"

class CEntity;

class MalfunctionFlags : public CockpitComponent {
public:
    static constexpr int kCount = 39;

    int32_t isSet(int kind) const { return kind >= 0 && kind < kCount ? _flags[size_t(kind)] : 0; }
    void set(int kind);
    void clear(int kind);
    // Clears the flags, not the latch.
    void reset() override;
    bool update() override;
    // A new malfunction for a hit of the severity, or 0; the caller sets it.
    int pickRandom(float severity);
    bool isAllowed(int kind) const;
    static bool isRightEngineKind(int kind) { return kind == 3 || kind == 13 || kind == 15 || kind == 36; }
    int32_t latch() const { return _latch; }

private:
    std::array<int32_t, kCount> _flags{};
    int32_t _latch = 0;
};

class WarningLights : public CockpitComponent {
public:
    static constexpr int kCount = 11;
    // The duration of a light without an automatic turn-off.
    static constexpr double kUnset = -1.0;

    WarningLights() = default;
    ~WarningLights() override;
    void turnOn(int index, double duration = kUnset);
    void turnOff(int index);
    int32_t isOn(int index) const { return index >= 0 && index < kCount ? _lights[size_t(index)] : 0; }
    uint32_t handle(int index) const { return index >= 0 && index < kCount ? _handles[size_t(index)] : 0; }
    // Lights off; their turn-off events stay.
    void reset() override;
    bool update() override;

private:
    std::array<int32_t, kCount> _lights{};
    std::array<uint32_t, kCount> _handles{};
};

class SwitchStates : public CockpitComponent {
public:
    static constexpr int kCount = 4;
    enum State { Off = 0, On = 2 };

    SwitchStates() = default;
    ~SwitchStates() override;
    // One step towards on (direction 1) or off (0); a period schedules the next step.
    void step(int index, double period, int direction);
    void switchOff(int index, double period) { step(index, period, 0); }
    void switchOn(int index, double period) { step(index, period, 1); }
    void setState(int index, int32_t value);
    int32_t state(int index) const { return index >= 0 && index < kCount ? _states[size_t(index)] : 0; }
    uint32_t handle(int index) const { return index >= 0 && index < kCount ? _handles[size_t(index)] : 0; }
    void reset() override;
    bool update() override;

private:
    std::array<int32_t, kCount> _states{};
    std::array<uint32_t, kCount> _handles{};
};

// Up to six screen labels of entities near the aircraft, refreshed while the cockpit's quick
// update switch is on.
class TargetLabels : public CockpitComponent {
public:
    static constexpr float kRadius = 9270.0f;  // 5 nautical miles of 1854 m
    static constexpr int kCapacity = CockpitDisplayData::kLabelCount;
    // Publishes the labels of the entities around the aircraft; only after a finish.
    bool update() override;
    int count() const { return _count; }
    const CockpitDisplayData::Label& label(int i) const { return _labels[size_t(i)]; }

private:
    // Sorted in by distance, farthest first; with the list full a label no farther than the
    // nearest kept one is dropped.
    void insert(const CockpitDisplayData::Label& label);
    std::array<CockpitDisplayData::Label, kCapacity> _labels{};
    int _count = 0;
    std::vector<CEntity*> _found;
};

// The component part of the anti-radiation missile's emitter seeker. Its radar mode and its
// contacts belong to the radar; until the radar is built its list stays empty.
// The anti-radiation missile's seeker: a radar mode (9) that searches the radar emitters ahead
// (type codes 342 to 349, 360 and 365) within 20 nm, with a component part that publishes its
// picture while the seeker is on.
class EmitterSeeker : public RadarMode, public CockpitComponent {
public:
    EmitterSeeker(int rangeSteps, int maxRangeNm);
    // Mode part.
    int modeNumber() const override { return kMap; }
    bool hasLock() const override { return !_off && _current; }
    bool acceptsTarget(CEntity* target) const override;
    void stepRange(bool up) override;
    void stepTarget(bool forward) override;
    // Component part.
    void start() override;
    void stop() override;
    void init() override;
    bool update() override;
    void switchOn();
    void switchOff();
    void scanGround();
    // Marks the contact of the packed id as the target; false while off or when it is not listed.
    bool designate(uint32_t packedId);
    CEntity* targetEntity() const { return _off ? nullptr : currentEntity(); }
    RadarContact* currentContact() const { return _off ? nullptr : _current; }
    // The anti-radiation page's emitters from the contacts: type, the current one flagged, id,
    // place from the aircraft; the map across twice the range; in range and no source.
    void publishHarmPage(const RadarContact* contacts, int count) const;
    int contactCount() const { return _off ? 0 : _list->count(); }
    bool isOff() const { return _off != 0; }
    bool failed() const { return _failed != 0; }
    void setFailed(bool on) { _failed = on ? 1 : 0; }
    int rangeSteps() const { return _rangeScales; }
    int maxRangeNm() const { return _maxRange; }
    // The remembered heading and pitch start again at the next update.
    static void resetRememberedAngles();

private:
    void bindEntity();
    void publishEmpty();
    int32_t _off = 0;
    int32_t _failed = 0;
};
