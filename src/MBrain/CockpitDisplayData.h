#pragma once
// The record the brains and the cockpit publish for the cockpit displays. One static record
// serves the program; the mission context points the shared pointer at it and every mission
// read and unload clears its contents.
#include <array>
#include <cstdint>

class CockpitDisplayData {
public:
    static constexpr int kMalfunctionCount = 39;
    static constexpr int kLightCount = 11;
    static constexpr int kIndicatorCount = 4;
    static constexpr int kLabelCount = 6;

    // One screen label of a nearby entity.
    struct Label {
        int32_t x = 0, y = 0;
        int32_t friendly = 0;
        uint32_t packedId = 0;
        float distance = 0.0f;
        float offAxis = 0.0f;
    };

    // Empties every published value.
    void clear();
    uint32_t revision() const { return _revision; }

    void setMalfunctions(const int32_t* flags);
    void setMalfunctionWord(int32_t flag22) { _malfunctionWord = flag22; }
    void setWarningLights(const int32_t* lights);
    void setSpecialIndicators(const int32_t* states);
    // The anti-radiation picture: contact count, lock, scan width (radians), empty flag.
    void setEmitterPicture(int count, int lock, float scanWidth, int empty) {
        _emitterCount = count, _emitterLock = lock, _emitterScanWidth = scanWidth, _emitterEmpty = empty;
    }
    void setEmitterHeadingDelta(float radians) { _emitterHeadingDelta = radians; }
    void setEmitterPitchDelta(float radians) { _emitterPitchDelta = radians; }
    void setLabels(const Label* labels, int count);
    void setDisplayStyle(int32_t index) { _displayStyle = index; }
    void setCockpitDebug(int32_t value) { _cockpitDebug = value; }
    void setCockpitIndex(int32_t index) { _cockpitIndex = index; }
    void setEngineCount(int32_t count) { _engineCount = count; }
    void setQuickUpdateSwitch(int32_t on) { _quickUpdateSwitch = on; }
    void setDisplayMode(int32_t mode) { _displayMode = mode; }
    void setViewportsOption(int32_t on) { _viewportsOption = on; }
    void setTargetingPod(int32_t word) { _targetingPod = word; }
    void setDisplayOption(int32_t on) { _displayOption = on; }
    void setDesignatedByte(int32_t on) { _designatedByte = on; }
    void setGunPageScale(int32_t scale) { _gunPageScale = scale; }
    void setCockpitViewFlag(int32_t on) { _cockpitViewFlag = on; }

    const std::array<int32_t, kMalfunctionCount>& malfunctions() const { return _malfunctions; }
    int32_t malfunctionWord() const { return _malfunctionWord; }
    const std::array<int32_t, kLightCount>& warningLights() const { return _lights; }
    const std::array<int32_t, kIndicatorCount>& specialIndicators() const { return _indicators; }
    int emitterCount() const { return _emitterCount; }
    int emitterEmpty() const { return _emitterEmpty; }
    int labelCount() const { return _labelCount; }
    const std::array<Label, kLabelCount>& labels() const { return _labels; }
    int32_t displayStyle() const { return _displayStyle; }
    int32_t cockpitDebug() const { return _cockpitDebug; }
    int32_t cockpitIndex() const { return _cockpitIndex; }
    int32_t engineCount() const { return _engineCount; }
    int32_t quickUpdateSwitch() const { return _quickUpdateSwitch; }
    int32_t displayMode() const { return _displayMode; }
    int32_t viewportsOption() const { return _viewportsOption; }
    int32_t targetingPod() const { return _targetingPod; }
    int32_t displayOption() const { return _displayOption; }
    int32_t gunPageScale() const { return _gunPageScale; }
    int32_t cockpitViewFlag() const { return _cockpitViewFlag; }
    // Counts the publications of lights and flags, so a test can tell a publish from none.
    int publishCount() const { return _publishes; }

private:
    uint32_t _revision = 0;
    std::array<int32_t, kMalfunctionCount> _malfunctions{};
    int32_t _malfunctionWord = 0;
    std::array<int32_t, kLightCount> _lights{};
    std::array<int32_t, kIndicatorCount> _indicators{};
    int _emitterCount = 0, _emitterLock = 0, _emitterEmpty = 1;
    float _emitterScanWidth = 0.0f, _emitterHeadingDelta = 0.0f, _emitterPitchDelta = 0.0f;
    std::array<Label, kLabelCount> _labels{};
    int _labelCount = 0;
    int32_t _displayStyle = 0, _cockpitDebug = 0, _cockpitIndex = 0, _engineCount = 0;
    int32_t _quickUpdateSwitch = 0, _displayMode = 0, _viewportsOption = 0, _targetingPod = 0;
    int32_t _displayOption = 0, _designatedByte = 0, _gunPageScale = 40, _cockpitViewFlag = 0;
    int _publishes = 0;
};

extern CockpitDisplayData* cockpitSharedData;
// The program's one static record.
CockpitDisplayData& cockpitStaticRecord();
void setCockpitSharedData(CockpitDisplayData* record);
void clearCockpitSharedData();
