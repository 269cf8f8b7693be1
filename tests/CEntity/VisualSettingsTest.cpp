// Models, lights, blinking and the daylight switch of the entity visual settings.
#include <gtest/gtest.h>

#include <vector>

#include "CEntity/EntityVisualSettings.h"
#include "CEntity/UnarmedObject.h"
#include "EntityTestSupport.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "visuals/GraphicObject.h"
#include "visuals/LightNameIndex.h"

namespace {
constexpr int kModelId = 500;

LightRecord light(const char* name, bool on, float onTime = 0, float offTime = 0) {
    LightRecord l;
    l.name = name;
    l.initiallyOn = on ? 1 : 0;
    l.blinkOnTime = onTime;
    l.blinkOffTime = offTime;
    return l;
}

// A model with a steady light, a gear light (special) and a dark light.
void addLitModel() {
    auto* m = new GraphicObject(kModelId);
    m->addLight(light("Nav", true));
    m->addLight(light("LGR", true));
    m->addLight(light("Tail", false));
    theModelRegistry->addModel(kModelId, m);
}

// Lights are looked up by the number of their name, not by their position in the model.
int lightNo(const char* name) { return LightNameIndex::find(name); }

// A light without an entry counts as off, so a false result alone does not prove that the entry
// exists.
bool isOn(const EntityVisualSettings& v, int light) {
    const EntityVisualSettings::LightEntry* e = v.findLight(light);
    return e && e->on;
}
}  // namespace

TEST(EntityVisualSettings, StartsWithTheRegistryModels) {
    Sim sim;
    UnarmedObject e(EntityId(6, 1));
    EntityVisualSettings& v = *e.visualSettings();
    GraphicObject* object = theModelRegistry->model(30002);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->representationId(), 30002);
    // Every slot starts as the default object itself.
    EXPECT_EQ(v.model(EntityVisualSettings::INTACT), object);
    // The slots share one object, so a change made through one of them would show in the others.
    EXPECT_EQ(v.model(EntityVisualSettings::DAMAGED), object);
    EXPECT_EQ(v.model(EntityVisualSettings::DESTROYED), object);
    EXPECT_EQ(v.model(EntityVisualSettings::FOURTH), object);
    EXPECT_EQ(theModelRegistry->model(30005), object);
    EXPECT_EQ(v.modelVariant(), 1);
    EXPECT_TRUE(v.isVisible());

    addLitModel();
    v.setModel(0, kModelId, EntityVisualSettings::DESTROYED);
    EXPECT_EQ(v.model(EntityVisualSettings::DESTROYED), theModelRegistry->model(kModelId));
    // Id 0 empties the slot with a shared empty object rather than a null pointer, whereas an
    // unknown id falls back to the default object.
    v.setModel(0, 0, EntityVisualSettings::DESTROYED);
    EXPECT_EQ(v.model(EntityVisualSettings::DESTROYED), emptyGraphicObject());
    v.setModel(0, 424242, EntityVisualSettings::INTACT);  // unknown: the default object
    EXPECT_EQ(v.mainModel(), theModelRegistry->model(30002));
}

TEST(ModelRegistry, DefaultsHoldEveryBuiltInModel) {
    Sim sim;
    struct Case { int id; int drawKind; };
    for (const Case c : {Case{30043, 0}, Case{30013, 0}, Case{30007, 4}, Case{30014, 5}, Case{30015, 6}}) {
        GraphicObject* m = theModelRegistry->model(c.id);
        ASSERT_NE(m, nullptr) << c.id;
        // Differing from the default object shows that the id has a model of its own and is not
        // answered by the fallback.
        EXPECT_NE(m, theModelRegistry->model(30002)) << c.id;
        EXPECT_EQ(m->partInfo()[0], c.drawKind) << c.id;
        EXPECT_EQ(m->partInfo()[1], c.id) << c.id;
    }
    theModelRegistry->clearModels();  // the mission's models go, the defaults stay
    EXPECT_NE(theModelRegistry->model(30004), nullptr);
}

TEST(EntityVisualSettings, SwitchingAllLightsOffSparesTheGearLights) {
    Sim sim;
    sim.run();
    addLitModel();
    UnarmedObject e(EntityId(6, 2));
    EntityVisualSettings& v = *e.visualSettings();
    // Setting the model brings in its lights with their initial states: Nav on and Tail off, with
    // LGR also entered in the special set.
    v.setModel(0, kModelId, EntityVisualSettings::INTACT);
    EXPECT_TRUE(isOn(v, lightNo("Nav")));
    EXPECT_FALSE(isOn(v, lightNo("Tail")));
    EXPECT_EQ(v.specialLights().count(lightNo("LGR")), 1u);

    // The gear light is switched on explicitly, so that finding it lit afterwards can only mean it
    // was spared.
    v.setLightState(lightNo("LGR"), true);
    // Nav gets a running blink first, because switching off must also drop its timer; an event
    // left behind could light it again.
    v.startBlink(lightNo("Nav"), 0.5f, 0.5f);
    v.setAllLights(false);
    EXPECT_FALSE(isOn(v, lightNo("Nav")));
    EXPECT_EQ(v.findLight(lightNo("Nav"))->timer, EntityVisualSettings::kNoTimer);
    EXPECT_TRUE(isOn(v, lightNo("LGR")));
    // The flag records the general switch, not the lamps: it is false although the gear light is
    // still lit.
    EXPECT_FALSE(v.lightsOnFlag());
}

TEST(EntityVisualSettings, BlinksWithOneRepeatingEventOrAlternatingPhases) {
    Sim sim;
    UnarmedObject e(EntityId(6, 3));
    EntityVisualSettings& v = *e.visualSettings();
    // Before the simulation runs a blinking light is simply on.
    EXPECT_EQ(v.startBlink(7, 0.5f, 0.5f), EntityVisualSettings::kNoTimer);
    EXPECT_TRUE(isOn(v, 7));

    sim.run();
    double start = sim.now();
    // Light 7 is started again because the call before the run scheduled no event, leaving the
    // light on with nothing to flip it.
    v.startBlink(7, 0.5f, 0.5f);
    // With unequal phases a single repeating period cannot serve, since the wait after each change
    // differs from the one before.
    v.startBlink(8, 0.2f, 1.8f);
    // Times (from the start) at which each light changes, in 10 ms frames up to 4.5 s.
    std::vector<double> equal, phased;
    // The states are read after the start, so being lit at time 0 is not counted as a change.
    bool was7 = isOn(v, 7), was8 = isOn(v, 8);
    for (int i = 0; i < 450; ++i) {
        sim.frames(10, 10);
        // The comma keeps the record and the flip of the remembered state under the same
        // condition, so each change is listed once.
        if (isOn(v, 7) != was7) equal.push_back(sim.now() - start), was7 = !was7;
        if (isOn(v, 8) != was8) phased.push_back(sim.now() - start), was8 = !was8;
    }
    // Equal phases: one flip every half second.
    ASSERT_GE(equal.size(), 8u);
    for (size_t i = 1; i < equal.size(); ++i) EXPECT_NEAR(equal[i] - equal[i - 1], 0.5, 0.02) << i;
    // 0.2 s on, 1.8 s off, 0.2 s on again.
    ASSERT_GE(phased.size(), 3u);
    // The light changes at about 0.2, 2.0 and 2.2 s. The tolerance of 0.02 covers two frames, as a
    // change is seen only at the end of a frame.
    EXPECT_NEAR(phased[0], 0.2, 0.02);
    EXPECT_NEAR(phased[1] - phased[0], 1.8, 0.02);
    EXPECT_NEAR(phased[2] - phased[1], 0.2, 0.02);
}

TEST(EntityVisualSettings, LightsSwitchAgainAtDuskAndDawn) {
    Sim sim;
    sim.run();
    addLitModel();
    UnarmedObject e(EntityId(6, 4));
    EntityVisualSettings& v = *e.visualSettings();
    v.setModel(0, kModelId, EntityVisualSettings::INTACT);
    const int nav = lightNo("Nav");
    const double sunset = CLTgenAPI::kSunsetMs / 1000.0, sunrise = CLTgenAPI::kSunriseMs / 1000.0;

    // Subtracting the current time puts the clock exactly 10 s before sunset, however long the
    // simulation has already run.
    sim.handler->setClockOffset(sunset - 10.0 - sim.now());
    v.switchLightsByDaylight();
    // Daylight overrides the model, which lists Nav as initially on.
    EXPECT_FALSE(isOn(v, nav));
    // 99 frames of 100 ms stop 0.1 s short of sunset, and the next 200 ms end 0.1 s past it, which
    // pins the switch to sunset itself.
    sim.frames(9900);
    EXPECT_FALSE(isOn(v, nav));
    sim.frames(200);
    EXPECT_TRUE(isOn(v, nav));  // dusk

    sim.handler->setClockOffset(sunrise - 5.0 - sim.now());
    // Called again after the clock jump, so that the state and the next change are worked out from
    // the new time of day.
    v.switchLightsByDaylight();
    EXPECT_TRUE(isOn(v, nav));
    // 5.2 s from 5 s before sunrise ends 0.2 s after it.
    sim.frames(5200);
    EXPECT_FALSE(isOn(v, nav));  // dawn
    EXPECT_NE(v.flipEvent(), 0u);  // waiting for the next dusk
}
