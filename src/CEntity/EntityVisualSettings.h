#pragma once
// The first component of every entity: which models draw it (intact, damaged, destroyed and
// a fourth model tied to the intact one), whether it is shown, its dust effect and its
// lights (steady, blinking, switched by scripts and by daylight). Also holds four display
// settings of the whole simulation.
#include <cstdint>
#include <set>
#include <vector>

#include "kernel/Vec3.h"

class CEntity;
class GraphicObject;
struct EffectRecord;

// The dust effect's calls on the effect manager, which the manager's library registers beside the
// manager. While there is no manager (or nothing registered) there is no dust.
struct DustEffectCalls {
    bool (*present)() = nullptr;
    // The handle of the new effect; 0 when none is made.
    uint32_t (*create)(CEntity* owner, int type, float parameter, float upperSpeed, float upperHeight,
                       float lowerSpeed, float lowerHeight) = nullptr;
    void (*destroy)(uint32_t handle) = nullptr;
    // The live effect's record, else null.
    const EffectRecord* (*record)(uint32_t handle) = nullptr;
};
// Defined here, constant initialised, so that the manager's library registers without linking
// anything of the entity's.
inline constinit DustEffectCalls dustEffectCalls{};

class EntityVisualSettings {
public:
    enum Slot { INTACT = 1, DAMAGED = 2, DESTROYED = 3, FOURTH = 4 };
    static constexpr int kIntactModelId = 30002;
    static constexpr int kDamagedModelId = 30003;
    static constexpr int kDestroyedModelId = 30004;
    static constexpr int64_t kNoTimer = -1;

    struct LightEntry {
        int light;
        int64_t timer;  // scheduler id of the blink event, -1 when none
        uint8_t on;
    };

    explicit EntityVisualSettings(CEntity* owner);
    // Cancels the blink and daylight events and the dust effect.
    ~EntityVisualSettings();
    EntityVisualSettings(const EntityVisualSettings&) = delete;
    EntityVisualSettings& operator=(const EntityVisualSettings&) = delete;

    // Sets up one model slot from a representation id (0 or less: none given).
    void setModel(int index, int modelId, int slot);
    // The four words of the main model entry at the index, or of the empty object.
    const int* partInfo(int index) const;
    void clearModels() { _mainModelCount = 0; }

    void show();
    void hide();

    // The graphic object's own value, which the wingman-on-ground test widens its 3 m by; no
    // graphic object gives one yet.
    float graphicObjectScalar() const { return 0.0f; }

    void setLight(int light, bool on);
    void setAllLights(bool on);
    void lightsOn();
    void setLightState(int light, bool forced);
    // The timer the light's entry keeps: -1 when the simulation is not running.
    int64_t startBlink(int light, float onTime, float offTime);
    int64_t startBlinkNotified(int light, float onTime, float offTime);
    std::set<int> litLights() const;
    // Lights on at or after sunset and at or before sunrise, off between; switches again at
    // the next dusk or dawn.
    void switchLightsByDaylight();

    float modelScale() const;
    // Model-space position of the intact model's first node of that kind (120 the gun point,
    // 128 the refuelling point, 129 the boom tip); the origin without such a node.
    Vec3 subPartPosition(int kind) const;
    Vec3 flareOffset() const;
    int cockpitValue() const;

    // Blink events: the entry of a light, or null.
    LightEntry* findLight(int light);
    const LightEntry* findLight(int light) const;
    void toggleLight(int light);
    void setLightTimer(int light, int64_t timer);

    CEntity* owner() const { return _owner; }
    bool lightsOnFlag() const { return _lightsOn != 0; }
    float distance() const { return _distance; }
    int modelVariant() const { return _modelVariant; }
    void setModelVariant(int v) { _modelVariant = v; }
    bool isVisible() const { return _visible != 0; }
    // The visible word alone, without show's dust and listener event: the cockpit sets it when
    // it stops and when the view leaves it to follow a launched weapon, so the aircraft is drawn
    // in the outside views that follow.
    void setVisibleFlag(int v) { _visible = v; }
    int mainModelCount() const { return _mainModelCount; }
    GraphicObject* model(int slot) const { return (slot >= 1 && slot <= 4) ? _models[slot - 1] : nullptr; }
    GraphicObject* mainModel() const { return _models[0]; }
    GraphicObject* fourthModelTie() const { return _fourthTie; }
    const std::vector<LightEntry>& lights() const { return _lights; }
    const std::set<int>& specialLights() const { return _specialLights; }
    int dustLevel() const { return _dustLevel; }
    void setDustLevel(int level) { _dustLevel = level; }
    // (Re)starts the dust effect of the current level; none for a level without one.
    void startDustEffect();
    // The dust effect's record while it lives, null otherwise.
    const EffectRecord* dustEffect() const;
    uint32_t flipEvent() const { return _flipEvent; }
    // The daylight event that is running forgets its id before it switches again.
    void clearFlipEvent() { _flipEvent = 0; }

    static float missileFlareDistance() { return s_missileFlareDistance; }
    static float subpartNearDistance() { return s_subpartNear; }
    static float subpartFarDistance() { return s_subpartFar; }
    static float missileTrailExpansion() { return s_trailExpansion; }

private:
    static void readDisplaySettings();
    void cancelTimer(LightEntry& entry);
    void raiseLightEvent(int light, int value, int flag);

    CEntity* _owner;
    uint8_t _lightsOn = 0;
    float _distance = 25000.0f;
    int _modelVariant = 1;
    int _visible = 1;
    int _mainModelCount = 0;
    GraphicObject* _models[4] = {nullptr, nullptr, nullptr, nullptr};
    GraphicObject* _fourthTie = nullptr;
    std::vector<LightEntry> _lights;
    std::set<int> _specialLights;
    int _dustLevel = 0;
    uint32_t _dustEffect = 0;
    uint32_t _flipEvent = 0;

    static float s_missileFlareDistance;
    static float s_subpartNear;
    static float s_subpartFar;
    static float s_trailExpansion;
};
