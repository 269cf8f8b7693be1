// Explosion damage with the box fall-off, the shield and the difficulty levels.
#include <gtest/gtest.h>

#include "CEntity/DamageScaling.h"
#include "CEntity/UnarmedObject.h"
#include "EntityTestSupport.h"
#include "MShape/MShape.h"
#include "MStatus/MStatus.h"
#include "Weapons/DamageRecord.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/GameplayOptions.h"
#include "kernel/SphereVolume.h"
#include "multiplayer/MultiplayerGameManager.h"

namespace {
DamageRecord blast(float x, float power, float radius) {
    DamageRecord r;
    r.centre = Vec3(x, 0, 0);
    r.power = power;
    r.blastRadius = radius;
    return r;
}

struct Target {
    explicit Target(int side) : e(EntityId(6, 40)) {
        e.shape()->setBoundingVolume(SphereVolume(20.0f, Pose()));
        e.descriptor()->side = side;
    }
    UnarmedObject e;
};
}  // namespace

// Capacity is 10, so power 10 at the centre gives damage 1 and destroys. From x = 60 the target's
// edge at 20 is 40 away, and 1 - 40/50 leaves the expected 0.2; the sign of x makes no difference.
TEST(DamageScaling, BoxFallOffInsideTheBlastRadius) {
    Sim sim;
    Target t(1);
    struct Case {
        float x;
        int destroyed;
        float damage;
    } cases[] = {{0.0f, 1, 1.0f}, {60.0f, 0, 0.2f}, {-60.0f, 0, 0.2f}};
    for (const Case& c : cases) {
        DamageRecord hit = blast(c.x, 10.0f, 50.0f);
        EXPECT_EQ(t.e.damageScaling()->computeDamage(hit), c.destroyed) << c.x;
        EXPECT_NEAR(hit.result, c.damage, 1e-6) << c.x;
    }
    // At 71 the edge is 51 away, just past the radius of 50. The -7 is a marker that shows whether
    // the result was written.
    DamageRecord far = blast(71.0f, 10.0f, 50.0f);
    far.result = -7.0f;
    EXPECT_EQ(t.e.damageScaling()->computeDamage(far), 0);
    EXPECT_EQ(far.result, -7.0f);  // nothing stored
}

TEST(DamageScaling, ShieldClearsEarlierDamage) {
    Sim sim;
    Target t(1);
    // Damage is set beforehand so that the final zero proves the shield wiped it, not merely that
    // the blast added nothing.
    t.e.status()->setDamage(0.4f, -1);
    t.e.damageScaling()->setShield(1);
    DamageRecord hit = blast(0.0f, 10.0f, 50.0f);
    EXPECT_EQ(t.e.damageScaling()->computeDamage(hit), 0);
    EXPECT_EQ(hit.result, 0.0f);
    EXPECT_EQ(t.e.status()->damage(), 0.0f);
}

// The unscaled hit is 0.2, as in the fall-off test; level 0 takes 0.8 of it, level 1 takes 0.9 and
// level 2 all of it.
TEST(DamageScaling, DifficultyScalesHitsOnTheEnemy) {
    Sim sim;
    Target enemy(2);  // without a player entity, sides 2 and 3 are the enemy
    struct Case {
        int level;
        float damage;
    } cases[] = {{0, 0.16f}, {1, 0.18f}, {2, 0.2f}};
    for (const Case& c : cases) {
        GameplayOptions::instance().setEnemyLevel(c.level);
        DamageRecord hit = blast(60.0f, 10.0f, 50.0f);
        enemy.e.damageScaling()->computeDamage(hit);
        EXPECT_NEAR(hit.result, c.damage, 1e-6) << c.level;
    }
    // Level 0 would give 0.16 in single play, so 0.2 can only come from the session being on.
    GameplayOptions::instance().setEnemyLevel(0);
    theMultiplayerGameManager->setInSession(true);
    DamageRecord hit = blast(60.0f, 10.0f, 50.0f);
    enemy.e.damageScaling()->computeDamage(hit);
    EXPECT_NEAR(hit.result, 0.2f, 1e-6);  // never scaled in multiplayer
    theMultiplayerGameManager->setInSession(false);
    // The options are one shared instance, so the level would otherwise carry over into later
    // tests.
    GameplayOptions::instance().resetToDefaults();
}
