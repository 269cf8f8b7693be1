// Identities, the registry, the descriptor and the creator factory.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "CEntity/CEntity.h"
#include "CEntity/EntityId.h"
#include "CEntity/EntityRef.h"
#include "CEntity/EntityRegistry.h"
#include "CEntity/UnarmedObject.h"
#include "EntityTestSupport.h"
#include "MMotion/MMotion.h"
#include "Weapons/MWeapon.h"
#include "kernel/EntityDescriptor.h"

TEST(EntityId, PacksAndUnpacks) {
    EntityId id(22, 5);
    EXPECT_EQ(id.parentType, 0);
    EXPECT_EQ(id.parentSequence, 0);
    // The type sits in the top 6 bits and the sequence in the 10 below it; the parent's two fields
    // fill the lower 16 and are zero here. All bits set therefore unpack to 63 and 1023 twice.
    EXPECT_EQ(id.packed(), (22u << 26) + (5u << 16));
    EXPECT_EQ(id.cachedPacked, id.packed());

    EntityId all = EntityId::unpack(0xFFFFFFFFu);
    EXPECT_EQ(all.objectType, 63);
    EXPECT_EQ(all.sequence, 1023);
    EXPECT_EQ(all.parentType, 63);
    EXPECT_EQ(all.parentSequence, 1023);

    EntityId cached = id;
    cached.cachedPacked = 12345;
    EXPECT_TRUE(cached == id);  // the cache takes no part
    EXPECT_EQ(EntityId(28, 3, 22, 7).parentId(), EntityId(22, 7));
}

TEST(EntityId, FieldsNeverSpillIntoTheirNeighbours) {
    // A sequence past 1023 would once have turned an aircraft into another type.
    EntityId tooFar(3, 1024);
    // 1024 needs an eleventh bit. Shifted by 16 it equals one step of the type field, so plain
    // addition would turn type 3 into type 4.
    EXPECT_FALSE(tooFar.fitsPacked());
    EXPECT_EQ(EntityId::unpack(tooFar.packed()).objectType, 3);
    EXPECT_TRUE(EntityId(63, 1023, 63, 1023).fitsPacked());
}

TEST(EntityRegistry, RefusesIdentitiesPastThePackedWidths) {
    Sim sim;
    std::vector<std::unique_ptr<CEntity>> weapons;
    // Sequences 1024 to 1030 are refused, and 1030 - 7 leaves the 1023 entities expected below.
    // The set then shows that no two of them share a packed id.
    for (int seq = 1; seq <= 1030; ++seq) {
        CEntity* e = CEntity::create(EntityId(22, seq), 0);
        if (e) weapons.emplace_back(e);
    }
    EXPECT_EQ(weapons.size(), 1023u);
    std::set<uint32_t> packed;
    for (auto& w : weapons) {
        uint32_t p = w->descriptor()->id.packed();
        EXPECT_EQ(EntityRegistry::findByPackedId(p), w.get());
        packed.insert(p);
    }
    EXPECT_EQ(packed.size(), 1023u);
    // The registry refuses the id itself, even for a live entity, so the limit does not rest on
    // the factory alone.
    EXPECT_FALSE(EntityRegistry::add(EntityId(22, 1024), weapons.front().get()));
}

TEST(EntityRegistry, DeletingAnEntityLeavesAnotherOnesRegistrationAlone) {
    Sim sim;
    auto a = std::make_unique<UnarmedObject>(EntityId(6, 5));
    auto b = std::make_unique<UnarmedObject>(EntityId(6, 5));  // takes over id 6/5
    EXPECT_EQ(EntityRegistry::findById(EntityId(6, 5)), b.get());
    // The first entity no longer holds the id when it dies. Removing by id alone would take out
    // the second one's entry, in the lookup by id or in the one by packed id.
    a.reset();
    EXPECT_EQ(EntityRegistry::findById(EntityId(6, 5)), b.get());
    EXPECT_EQ(EntityRegistry::findByPackedId(EntityId(6, 5).packed()), b.get());
    b.reset();
    EXPECT_EQ(EntityRegistry::findById(EntityId(6, 5)), nullptr);
    EXPECT_EQ(EntityRegistry::findByPackedId(EntityId(6, 5).packed()), nullptr);
}

TEST(EntityRegistry, FindsByNameByteForByte) {
    Sim sim;
    UnarmedObject tank(EntityId(5, 1)), truck(EntityId(6, 1)), unnamed(EntityId(6, 2));
    tank.descriptor()->setName("Tank", 4);
    // An empty name that was set differs from no name at all: the search for "" must find the
    // truck and not the unnamed entity.
    truck.descriptor()->setName("", 0);
    EXPECT_EQ(EntityRegistry::findByName("Tank"), &tank);
    EXPECT_EQ(EntityRegistry::findByName("tank"), nullptr);
    EXPECT_EQ(EntityRegistry::findByName(""), &truck);
    EXPECT_EQ(EntityRegistry::findByName("Jeep"), nullptr);
}

TEST(EntityRef, ResolvesToNullOnceTheEntityIsGone) {
    Sim sim;
    auto e = std::make_unique<UnarmedObject>(EntityId(12, 9));
    EntityRef ref(e.get());
    EXPECT_EQ(ref.get(), e.get());
    // The reference outlives its entity on purpose; it must answer null and not the old address.
    e.reset();
    EXPECT_EQ(ref.get(), nullptr);
}

TEST(EntityDescriptor, NamesAndTexts) {
    Sim sim;
    UnarmedObject e(EntityId(6, 3));
    EntityDescriptor& d = *e.descriptor();
    const char* nineteen = "ABCDEFGHIJKLMNOPQRS";
    d.setName(nineteen, 19);
    EXPECT_STREQ(d.name(), nineteen);
    // A name keeps at most 19 characters, so the last four of these 23 are cut off.
    d.setName("ABCDEFGHIJKLMNOPQRSTUVW", 23);
    EXPECT_STREQ(d.name(), nineteen);

    // The terminator counts towards the buffer size: 4 bytes hold three characters, and 19 bytes
    // hold 18 of the 19.
    char four[4];
    d.copyName(four, sizeof four);
    EXPECT_STREQ(four, "ABC");
    char exact[19];
    d.copyName(exact, sizeof exact);
    EXPECT_EQ(std::strlen(exact), 18u);

    d.setText1("Convoy lead");
    // The text "[none]" leaves the earlier text in place, while an empty string really clears it.
    d.setText1("[none]");
    EXPECT_EQ(d.getText1(), "Convoy lead");
    d.setText1("");
    EXPECT_EQ(d.getText1(), "");
}

namespace {
// Counts its calls and makes nothing, so if it ever replaced the real creator, both the null
// result and the count would show it.
class CountingCreator : public CEntity::Creator {
public:
    CEntity* create(const EntityId&, int) override {
        ++calls;
        return nullptr;
    }
    int calls = 0;
};
}  // namespace

TEST(CreatorFactory, MakesTheFiveWeaponTypesOnly) {
    Sim sim;
    EXPECT_EQ(CEntity::create(EntityId(3, 1), 0), nullptr);  // aircraft are not made here

    CountingCreator second;
    // Type 22 already has a creator, and a later registration must not displace it.
    CEntity::registerCreator(22, &second);
    for (int type = 22; type <= 26; ++type) {
        std::unique_ptr<CEntity> w(CEntity::create(EntityId(type, 7, 28, 1), 0));
        ASSERT_NE(w, nullptr) << type;
        ASSERT_NE(w->descriptor(), nullptr);
        EXPECT_EQ(w->descriptor()->id, EntityId(type, 7, 28, 1));
        EXPECT_EQ(w->asWeapon(), static_cast<MWeapon*>(w.get()));
        EXPECT_EQ(w->asWeaponKind(), w->asWeapon());
    }
    EXPECT_EQ(second.calls, 0);  // the first creator of type 22 stayed
}

TEST(CreatorFactory, WeaponsFindTheirLauncherAndAnnounceOnce) {
    Sim sim;
    UnarmedObject launcher(EntityId(8, 2));
    launcher.descriptor()->side = 2;
    // The last two numbers name the launcher, type 8 sequence 2, which has to exist already for
    // the weapon to find it and take over its side.
    std::unique_ptr<CEntity> e(CEntity::create(EntityId(24, 1, 8, 2), 0));
    MWeapon* w = e->asWeapon();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->launcher(), &launcher);
    EXPECT_EQ(e->descriptor()->side, 2);
    EXPECT_EQ(w->notifyNearTarget(1.0), 1);
    // The announcement is made once per weapon; a later time does not renew it.
    EXPECT_EQ(w->notifyNearTarget(2.0), 0);
    MotionLimits limits = w->motionLimits(0, 0, 0);
    EXPECT_FLOAT_EQ(limits.maximum, 2000.0f);
    EXPECT_FLOAT_EQ(limits.second, 500.0f);
    EXPECT_FLOAT_EQ(limits.minimum, 50.0f);
}
