// MissionLoader: the mission's content — messages, actions, entities with their equipment,
// formations and reaction events.
#include <set>

#include "CEntity/ArmedObject.h"
#include "CEntity/CEntity.h"
#include "CEntity/ControlledAircraft.h"
#include "CEntity/DamageScaling.h"
#include "CEntity/EntityCollision.h"
#include "CEntity/EntityRegistry.h"
#include "CEntity/EntityVisualSettings.h"
#include "CEntity/UnarmedObject.h"
#include "MBrain/FormationsManager.h"
#include "MBrain/MBrain.h"
#include "MBrain/PlayerScoreList.h"
#include "MBrain/ScenarioSensor.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SoundUnit/AircraftEngineSound.h"
#include "Weapons/CraterManager.h"
#include "SimUnit/GameEventRecord.h"
#include "Weapons/MWeaponHandler.h"
#include "gamedb/EnumRegistry.h"
#include "gamedb/ScenarioEvent.h"
#include "kernel/AngleDegrees.h"
#include "kernel/DataStream.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/FileHelpers.h"
#include "mission/EntityDescription.h"
#include "mission/MissionLoader.h"
#include "mission/MissionTableReader.h"
#include "multiplayer/MissionRecorder.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "platform/crt.h"
#include "tables/TablesManager.h"

namespace {

// Turns the loaded mission tables into live objects: messages, actions, entities with their
// weapons and fuel, formations and reaction events. The tables refer to one another by name, and
// these names are resolved here to row numbers, ids or pointers. An entity read from the tables is
// normally identified by its object type and its row in the Entity table, so its id can be worked
// out before the object exists. Order matters: messages must be read before the reaction events
// that copy their text, and entities must be created before readFormations can link them as
// members. The base object and weapon lookups must already be filled when entities are created.
constexpr int kControlledAircraft = 28;
constexpr int kCrater = 31;
constexpr int kSubBuilding = 400;
constexpr int kGunBullet = 565;
constexpr int kEntityNotAppearing = 20;  // listener event: a row that did not appear
constexpr int kMaxFormationPlace = 15;

}  // namespace

// --- Messages and actions --------------------------------------------------------------------

void MissionLoader::readMessages() {
    MissionTableReader r(_tables.get(), "Msg");
    for (int32_t i = 0; i < r.count(); ++i) {
        MessageRecord m;
        // The row number is both map key and id, and a reaction event stores this id rather than
        // the message's name.
        m.id = i;
        m.soundFile = r.text(i, "AudioFileName");
        m.text = r.text(i, "Text");
        m.name = r.text(i, "Name");
        _missionMessages[i] = m;
    }
}

// Compares names without regard to case. An unknown name gives a default record, whose id and text
// makeReactionEvent then passes on unchanged.
MissionLoader::MessageRecord MissionLoader::findMessage(const std::string& name) const {
    for (const auto& [id, m] : _missionMessages)
        if (NoCaseLess::equal(m.name, name)) return m;
    return MessageRecord();
}

void MissionLoader::readActions() {
    if (_missionLibraryEnabled) return;
    MissionTableReader r(_tables.get(), "Action");
    for (int32_t i = 0; i < r.count(); ++i) {
        auto* a = new ActionDefinition;
        a->row = i;
        a->type = lookupEnumValue(_keywordDictionary, r.text(i, "Type"));
        a->weaponCategory = lookupEnumValue(_keywordDictionary, r.text(i, "WeaponCategoryPtr"));
        a->rippleSize = r.integer(i, "RippleSize");
        // The casts drop the fraction: 2.9 is stored as 2.
        a->rippleSpace = int32_t(r.real(i, "RippleSpace"));
        a->fireIntervals = int32_t(r.real(i, "FireIntervals"));
        // A later definition of the same name replaces (and frees) the earlier one.
        ActionDefinition*& slot = _actions[r.text(i, "Name")];
        delete slot;
        slot = a;
    }
}

// --- Entities --------------------------------------------------------------------------------

EntityId MissionLoader::entityIdByName(const std::string& name) {
    auto row = _entityRows.find(name);
    int32_t r = -1;
    if (row != _entityRows.end()) {
        r = row->second;
    } else if (_entityRows.empty()) {
        r = findRecordIndex("Entity", "Name", name);
    }
    if (r < 0) return nullEntityId;
    MissionTableReader entities(_tables.get(), "Entity");
    auto base = _baseObjects.find(shortNameOf(entities.text(r, "BaseObjectPtr")));
    const int32_t type = base == _baseObjects.end() ? 0 : base->second.objectType;
    return EntityId(type, r);
}

void MissionLoader::readMissionEntities() {
    MissionTableReader rows(_tables.get(), "Entity");
    _entityRows.clear();
    // The whole index is built before any entity is created, because a row may name one further
    // down as its ReachToEntityPtr. emplace keeps the first row of a repeated name.
    for (int32_t r = 0; r < rows.count(); ++r) _entityRows.emplace(rows.text(r, "Name"), r);
    // A seed of zero or more makes the appearance draws repeatable from run to run.
    if (_entitySeed >= 0) plat::crt::srand(uint32_t(_entitySeed));
    else plat::crt::seedSimRandom();
    MissionRecorder* recorder = theSimGameEventHandler ? theSimGameEventHandler->missionRecorder() : nullptr;
    const bool session = isMultiplayerSession();

    for (int32_t r = 0; r < rows.count(); ++r) {
        const int32_t percent = rows.integer(r, "AppearencePrecentage", 100);
        const std::string name = rows.text(r, "Name");
        // During playback the recording alone decides which entities exist: no number is drawn and
        // the percentage is ignored.
        if (recorder && recorder->isPlayingBack()) {
            if (!recorder->isEntityAllowed(name)) continue;
        } else {
            // One draw per row: d in 1..100 appears with p % probability.
            const int d = plat::crt::rand() % 100 + 1;
            // With 30 percent, draws 1 to 70 drop the row and 71 to 100 keep it; 0 drops every
            // draw and 100 drops none. In a multiplayer session the number is still drawn, but the
            // row is kept whatever it is.
            if (d <= 100 - percent && !session) {
                if (theSimGameEventHandler)
                    theSimGameEventHandler->notifyListeners(GameEventRecord(kEntityNotAppearing, nullptr, name.c_str()));
                continue;
            }
        }
        // The row number is the entity's sequence, which has 10 bits.
        if (r > EntityId::kMaxSequence) {
            missionLog("entity row " + std::to_string(r) + " (" + name + ") is past the last sequence number " +
                       std::to_string(EntityId::kMaxSequence) + "; not created");
            continue;
        }
        // The index holds the first row of each name. If rows 3 and 7 share a name it says 3, so
        // row 7 is refused; entityIdByName would give it the id of row 3.
        if (_entityRows[name] != r) {
            missionLog("entity row " + std::to_string(r) + " repeats the name \"" + name + "\"; not created");
            continue;
        }
        EntityDescription d;
        d.name = name;
        d.displayName = rows.text(r, "DisplayName");
        d.baseObjectName = rows.text(r, "BaseObjectPtr");
        const Vec3 position(rows.real(r, "X"), rows.real(r, "Y"), rows.real(r, "Z"));
        const float heading = rows.real(r, "Heading");
        // The table supplies only a heading, in degrees, while the pose holds radians; pitch and
        // roll start at zero.
        d.pose = Pose(position, EulerAngles(Angle(0.0f), Angle(0.0f), AngleDegrees(heading).toRadians()));
        d.brainName = rows.text(r, "BrainPtr");
        d.side = lookupEnumValue(_keywordDictionary, rows.text(r, "Side"));
        d.brainControlled = rows.flag(r, "BrainControlled");
        const float agl = rows.real(r, "AGL");
        // The third argument is the default: a row that does not state the flag counts as a ground
        // object when its AGL is exactly zero.
        d.isGroundObject = rows.flag(r, "IsGroundObject", agl == 0.0f);
        d.appearOnTsd = rows.integer(r, "AppearOnTSD") != 0;
        d.passFailTerms = lookupEnumValue(_keywordDictionary, rows.text(r, "PassFailTerms"));
        // Reactions are held as row numbers of the ReactionEvent table, the same numbers under
        // which readReactionEvents files its events.
        d.destroyedReaction = findRecordIndex("ReactionEvent", "Name", rows.text(r, "DestroyedPtr"));
        d.hitReaction = findRecordIndex("ReactionEvent", "Name", rows.text(r, "HitPtr"));
        d.combatReaction = findRecordIndex("ReactionEvent", "Name", rows.text(r, "CombatPtr"));
        d.reachReaction = findRecordIndex("ReactionEvent", "Name", rows.text(r, "ReachPtr"));
        d.leftReaction = findRecordIndex("ReactionEvent", "Name", rows.text(r, "LeftPtr"));
        d.reachDistance = rows.real(r, "ReachDistance", 1000.0f);
        d.reachToEntity = entityIdByName(rows.text(r, "ReachToEntityPtr"));
        d.path = findPath(rows.text(r, "PathPtr"));
        CEntity* entity = createEntity(d);
        if (!entity) continue;
        // If several controllable aircraft are created, the last one becomes the player's. A
        // controllable entity of another type leaves the player's pointers alone.
        if (rows.integer(r, "PlayerControllable") != 0) {
            if (entity->descriptor()->id.objectType == kControlledAircraft) {
                playerEntity = entity;
                playerEntityId = entity->descriptor()->id;
                playerCockpit = entity->cockpit();
            }
        }
    }
}

// The object type is tested first, so a controlled aircraft gets its own class whatever armed
// says. The stream must be freshly written, as init reads it, and the plane extension is applied
// only after init. The caller owns the result.
CEntity* MissionLoader::newEntityOfKind(const EntityId& id, bool armed, DataStream& init, const BaseObjectRecord&,
                                        const std::string& baseObjectName) {
    if (id.objectType == kControlledAircraft) {
        auto* a = new ControlledAircraft(id);
        a->init(init);
        applyPlaneExtension(a, baseObjectName);
        return a;
    }
    if (armed) {
        auto* a = new ArmedObject(id);
        a->init(init);
        return a;
    }
    auto* u = new UnarmedObject(id);
    u->init(init);
    return u;
}

// Serves table rows and remote creations alike; a non-zero packedId marks the latter. Returns null
// when the base object is unknown, the sender may not use the id, or the id is taken or does not
// fit. These refusals come before the object is made, so they leave nothing to free.
CEntity* MissionLoader::createEntity(const EntityDescription& d) {
    auto found = _baseObjects.find(shortNameOf(d.baseObjectName));
    if (found == _baseObjects.end()) {
        missionLog("entity " + d.name + " names an unknown base object \"" + d.baseObjectName + "\"; not created");
        return nullptr;
    }
    const BaseObjectRecord& base = found->second;

    // The stream has no field names, so the order is the contract with init: position, pitch, roll
    // and yaw in degrees, side, then length. A change here has to be matched in the init of each
    // class that newEntityOfKind can create.
    DataStream init;
    init.writeVec3(d.pose.position);
    init.writeFloat(AngleDegrees::fromRadians(d.pose.angles.pitch).value());
    init.writeFloat(AngleDegrees::fromRadians(d.pose.angles.roll).value());
    init.writeFloat(AngleDegrees::fromRadians(d.pose.angles.yaw).value());
    init.writeInt(d.side);
    // A length that is zero or negative is replaced by 5.
    init.writeFloat(base.boundingCubeLength > 0.0f ? base.boundingCubeLength : 5.0f);

    // The sequence is normally the entity's row; when the mission admin is dirty it is the running
    // counter instead. The counter advances in both cases.
    EntityId id = TablesManager::isMissionAdminDirty() ? EntityId(base.objectType, _entityCounter) : entityIdByName(d.name);
    ++_entityCounter;
    if (d.packedId != 0) {
        // A remote creation names its own entity: the sender must be a player of the session
        // and own the id it sends.
        const EntityId remote = EntityId::unpack(d.packedId);
        // Sender 3 passes with slot 0 or 3, but not with slot 4; sender 17 fails in any case.
        const bool validSlot = d.sender >= 1 && d.sender <= 16 && (d.playerSlot == 0 || d.playerSlot == d.sender);
        // An owner of -1, also used when there is no game manager, does not block the creation.
        // Any other owner has to be the sender.
        const int owner = theMultiplayerGameManager ? theMultiplayerGameManager->getPlayerOfEntity(d.packedId) : -1;
        if (!validSlot || (owner != -1 && owner != d.sender)) {
            missionLog("remote entity " + d.name + " refused: player " + std::to_string(d.sender) +
                       " may not create it");
            return nullptr;
        }
        id = remote;
    }
    // The range is tested first, so the registry is searched only for an id that fits the packed
    // form. Two entities with one id would make every lookup by id ambiguous.
    if (!id.fitsPacked() || EntityRegistry::findById(id)) {
        missionLog("entity " + d.name + " refused: its identity is " + (id.fitsPacked() ? "taken" : "out of range"));
        return nullptr;
    }

    CEntity* entity = newEntityOfKind(id, true, init, base, d.baseObjectName);
    // The steps below write through the descriptor, so an entity without one is freed here;
    // deleting a null pointer does nothing.
    if (!entity || !entity->descriptor()) {
        delete entity;
        return nullptr;
    }
    EntityDescriptor* desc = entity->descriptor();
    desc->typeCode = base.objectSubType;
    desc->groundObject = d.isGroundObject ? 1 : 0;
    if (entity->motion()) entity->motion()->invalidateLocationCache();
    // The name and, in text 3, the base object name must be set before applyEntityLoadout runs,
    // because it reads both back to find the loadout and the fuel capacity.
    desc->setName(d.name.c_str(), int(d.name.size()));
    desc->setText1(d.displayName);
    desc->setText3(d.baseObjectName);
    desc->baseObject = base.personnel;
    desc->setText2(base.displayName());
    desc->setKind(base.rcsValue());

    if (ScenarioSensor* sensor = entity->scenarioSensor()) {
        sensor->setOwner(entity);
        // With the mission library enabled the sensor gets its owner but no reactions and no
        // scripts. readActions and readReactionEvents skip their work under the same flag.
        if (!_missionLibraryEnabled) {
            sensor->init(d.hitReaction, d.destroyedReaction, d.reachReaction, d.leftReaction, d.combatReaction,
                         d.reachToEntity, d.reachDistance);
            loadMotionScript(entity);
            loadTriggerScript(entity);
        }
    }
    if (entity->visualSettings()) entity->visualSettings()->setDustLevel(lookupEnumValue(_keywordDictionary, base.dustLevel()));
    setEntityRepresentations(entity, base);
    applyEntityLoadout(entity, base);
    setEntityCollision(entity, base);
    if (entity->brain()) entity->brain()->setRules(brainRulesByName(d.brainName), false);
    _missionEntities[id] = entity;

    // Every controlled aircraft's cockpit takes its type's settings, the player's included.
    if (entity->cockpit()) entity->cockpit()->init();
    if (MStatus* status = entity->status()) {
        status->setControlStatus(d.brainControlled ? MStatus::BRAIN_CONTROLLED : MStatus::MISSION_CONTROLLED);
        status->setPassFailTerms(d.passFailTerms);
        status->setRwrAppearanceMode(d.appearOnTsd ? 1 : 0);
    }
    if (id.objectType == kCrater) CraterManager::instance().registerCrater(entity);
    if (desc->tanker && theFormationsManager) theFormationsManager->getTankers().add(entity);
    if (entity->damageScaling()) entity->damageScaling()->setHitThreshold(base.armorFactor);
    if (isMultiplayerSession() && d.playerSlot != 0 && theMultiplayerGameManager)
        PlayerScoreList::instance().add(theMultiplayerGameManager->getPlayerName(d.playerSlot), d.playerSlot);
    if (entity->brain()) entity->brain()->setPath(d.path);
    return entity;
}

// The switch makes the settings that depend on the object type; the lines after it are shared.
// Types 17, 18 and 27 return from the switch with their models cleared, so the show or hide step
// does not reach them.
void MissionLoader::setEntityRepresentations(CEntity* entity, const BaseObjectRecord& base) {
    EntityVisualSettings* v = entity->visualSettings();
    if (!v) return;
    const int type = entity->descriptor()->id.objectType;
    const int normal = base.normalGraphicRep, second = base.secondGraphicRep;
    switch (type) {
    case 1: case 2: case 3: case 4: case 8: case 9: case 15: case 16: case kControlledAircraft:
        v->setModel(0, normal, 2);
        v->setModel(0, 0, 3);
        break;
    case 12: case 13: case 29:
        v->setModel(1, normal, 2);
        // A sub-building repeats its normal model here, where the other subtypes of this group get
        // 0.
        v->setModel(1, base.objectSubType == kSubBuilding ? normal : 0, 3);
        break;
    case 17: case 18: case 27:
        v->clearModels();
        return;
    default:
        v->setModel(0, normal, 2);
        v->setModel(0, second, 4);
        v->setModel(0, 0, 3);
        break;
    }
    v->setModel(0, normal, 1);
    // For the types listed above this is the only place that sets the second model. A value of 0
    // or 1, or one equal to the normal model, is not used: normal 12 with second 12 sets nothing,
    // second 40 does.
    if (second > 1 && second != normal) v->setModel(0, second, 4);
    v->switchLightsByDaylight();
    if (base.visible != 0) v->show();
    else v->hide();
}

void MissionLoader::setEntityCollision(CEntity* entity, const BaseObjectRecord& base) {
    if (!entity->collision()) return;
    if (base.collidable != 0) entity->collision()->registerEntity(0);
    else entity->collision()->unregisterEntity();
}

// Sets the damage capacity, then weapons, then fuel. It needs the entity's descriptor to be filled
// in. A vulnerability of zero leaves the capacity as it is, and an entity with neither cockpit nor
// weapon handler is done after that step.
void MissionLoader::applyEntityLoadout(CEntity* entity, const BaseObjectRecord& base) {
    if (base.vulnerability != 0.0f && entity->damageScaling()) entity->damageScaling()->setCapacity(base.vulnerability);
    MCockpit* cockpit = entity->cockpit();
    MWeaponHandler* handler = entity->weaponHandler();
    if (!cockpit && !handler) return;
    if (!_tables || _tables->recordCount(_tables->findTable("Loadout")) < 0 ||
        _tables->getColumnIndexInTable("Loadout", "EntityName") < 0)
        return;
    const EntityDescriptor* desc = entity->descriptor();
    const std::string name = desc->name() ? desc->name() : "";
    std::string key = name;
    bool fallBack = false;
    // Three ways to find the loadout row: user-created missions and training campaigns follow the
    // entity's LoadoutPtr, the all-out war game uses the base object's name, and the rest use the
    // entity's own name.
    if (_scenarioManager.isUserCreatedMission() || _campaignName.find("Training") != std::string::npos) {
        MissionTableSelection row(_tables.get(), "Entity", "Name", name);
        if (row.rows.count() > 0) key = row.rows.text(0, "LoadoutPtr");
        fallBack = true;
    } else if (isAllOutWarGame()) {
        key = desc->getText3();
    }
    auto loadout = std::make_unique<MissionTableSelection>(_tables.get(), "Loadout", "EntityName", key);
    // The entity's own name is the second choice when its LoadoutPtr finds no row. The key test
    // avoids repeating the same search.
    if (fallBack && loadout->rows.count() == 0 && key != name) {
        // Released explicitly, because the assignment alone would open the second selection while
        // the first is still held.
        loadout.reset();
        loadout = std::make_unique<MissionTableSelection>(_tables.get(), "Loadout", "EntityName", name);
    }
    MissionTableReader& rows = loadout->rows;

    // The two name lists run in parallel, and the index is also the station number given to the
    // cockpit: 0 to 10 are S1 to S11, 11 is the gun, 12 chaff and 13 flares. An entry moved in one
    // list must be moved in the other.
    static const char* const kWeapons[kMissionStationCount] = {
        "S1WeaponPtr", "S2WeaponPtr", "S3WeaponPtr", "S4WeaponPtr", "S5WeaponPtr", "S6WeaponPtr", "S7WeaponPtr",
        "S8WeaponPtr", "S9WeaponPtr", "S10WeaponPtr", "S11WeaponPtr", "GunPtr", "ChaffPtr", "FlarePtr"};
    static const char* const kQuantities[kMissionStationCount] = {
        "S1Quantity", "S2Quantity", "S3Quantity", "S4Quantity", "S5Quantity", "S6Quantity", "S7Quantity",
        "S8Quantity", "S9Quantity", "S10Quantity", "S11Quantity", "GunQuantity", "ChaffQuantity", "FlareQuantity"};
    const bool aircraft = desc->id.objectType == kControlledAircraft;
    const bool gunsOnly = aircraft && _scenarioManager.isGunsOnly();
    int counted = 0;
    for (int j = 0; j < kMissionStationCount && rows.count() > 0; ++j) {
        const int32_t quantity = rows.integer(0, kQuantities[j]);
        // The quantity decides whether a station is filled; at zero or below, its weapon name is
        // not even read.
        if (quantity <= 0) continue;
        const std::string weaponName = rows.text(0, kWeapons[j]);
        auto w = _weaponExtensions.find(weaponName);
        if (w == _weaponExtensions.end() || !w->second) {
            missionLog("entity " + name + " station " + std::to_string(j + 1) + " names an unknown weapon \"" +
                       weaponName + "\"; station left empty");
            continue;
        }
        const WeaponExtension& x = *w->second;
        ++counted;
        if (aircraft) {
            // In a guns-only mission an aircraft keeps only the weapons whose subtype is the gun
            // bullet; the others are passed over without a message.
            if (!cockpit || (gunsOnly && x.subType != kGunBullet)) continue;
            StationRecord s;
            s.objectType = weaponObjectTypeForCode(unsigned(x.subType));
            s.subType = x.subType;
            s.pressure = x.pressure;
            s.radius = x.radius;
            s.weight = x.weight;
            s.drag = float(x.drag);
            s.maxRange = x.maxRange;
            s.penetrationFactor = x.penetrationFactor;
            s.graphicRep = x.graphicRep;
            s.quantity = quantity;
            s.weaponName = x.name;
            cockpit->loadStation(s, j);
        } else {
            // Anything but a controlled aircraft gets at most two weapons. With S1, S4 and S6
            // filled, S1 and S4 are added and S6 ends the loop. An unknown weapon is not counted,
            // so it does not use up one of the two.
            if (counted == 3) break;
            if (!handler) continue;
            WeaponLaunchRecord h;
            h.pressure = x.pressure;
            h.radius = x.radius;
            h.weight = x.weight;
            h.drag = float(x.drag);
            h.maxRange = x.maxRange;
            h.penetrationFactor = x.penetrationFactor;
            h.graphicRep = x.graphicRep;
            handler->addStation(weaponObjectTypeForCode(unsigned(x.subType)), x.subType, x.name, h);
        }
    }
    if (cockpit) {
        float fuel = rows.count() > 0 ? rows.real(0, "Fuel") : 0.0f;
        auto own = _baseObjects.find(desc->getText3());
        const float capacity = own == _baseObjects.end() ? 0.0f : float(own->second.fuel);
        cockpit->engine().setCapacity(capacity);
        // Only an amount strictly between zero and the capacity is kept. With a capacity of 5000,
        // a table value of 3000 stays, while 0 and 7000 both become 5000. Written as negations,
        // the tests catch NaN as well.
        if (!(fuel > 0.0f) || !(fuel < capacity)) fuel = capacity;
        // Reached with zero only when the capacity itself is zero, as for a base object that was
        // not found; the engine then starts with 10000.
        if (fuel == 0.0f) fuel = 10000.0f;
        cockpit->engine().setFuel(fuel);
    }
}

// --- Formations ------------------------------------------------------------------------------

void MissionLoader::readFormations() {
    MissionTableReader r(_tables.get(), "Formation");
    // Formation numbers start at 1, so row 0 becomes formation 1.
    for (int32_t i = 0; i < r.count(); ++i)
        loadFormation(i + 1, r.text(i, "Name"), r.text(i, "PathPtr"), r.flag(i, "Controllable"),
                      colorByName(r.text(i, "PathColorPtr")));
}

// Resolves members and targets to ids, registers the formation, links the entities that exist and
// then adds the waypoints of its path. A formation without member rows is not registered at all.
void MissionLoader::loadFormation(int number, const std::string& name, const std::string& pathName, bool controllable,
                                  int colour) {
    if (!theFormationsManager) return;
    std::vector<EntityId> members, first, second;
    {
        MissionTableSelection rows(_tables.get(), "FormationMember", "FormationNamePtr", name);
        if (rows.rows.count() == 0) return;
        for (int32_t k = 0; k < rows.rows.count(); ++k) {
            const int32_t position = rows.rows.integer(k, "Position");
            if (position < 1 || position > kMaxFormationPlace) {
                missionLog("formation " + name + " member " + rows.rows.text(k, "EntityNamePtr") + " has position " +
                           std::to_string(position) + " (1 to 15); skipped");
                continue;
            }
            // Positions 1 to 15 become indices 0 to 14, and the three lists grow together to stay
            // parallel. If the first row has position 3, they grow to three places and the first
            // two hold nullEntityId until a row fills them.
            const size_t i = size_t(position - 1);
            if (members.size() <= i) {
                members.resize(i + 1, nullEntityId);
                first.resize(i + 1, nullEntityId);
                second.resize(i + 1, nullEntityId);
            }
            members[i] = entityIdByName(rows.rows.text(k, "EntityNamePtr"));
            first[i] = entityIdByName(rows.rows.text(k, "Target1Ptr"));
            second[i] = entityIdByName(rows.rows.text(k, "Target2Ptr"));
        }
    }
    int callsign = lookupEnumValue(_keywordDictionary, name);
    // A name that the dictionary gives as 0 gets callsign 8, which lies outside 1 to 4 and so
    // brings no radio voice.
    if (callsign == 0) callsign = 8;
    const bool callsignFlag = callsign >= 1 && callsign <= 4;
    theFormationsManager->addFormation(number, callsign, name, members, first, second, callsignFlag, colour,
                                       controllable ? 1 : 0);
    Formation* formation = theFormationsManager->getFormation(number);
    // The voice files are looked up by the formation's name: only a plain name is used.
    const std::string voiceName = safeComponent(name);
    if (callsignFlag && voiceName != name)
        missionLog("formation \"" + name + "\" is no plain file name; its members get no radio voice");
    for (size_t i = 0; i < members.size(); ++i) {
        // A place can be a gap, or name an entity that did not appear. Such places stay in the
        // formation's list but have nothing to link, so the other members keep their slots.
        CEntity* e = EntityRegistry::findById(members[i]);
        if (!e || !e->descriptor()) continue;
        FormationMembership* membership = e->descriptor()->formation;
        membership->originalSlot = membership->position = membership->reportedSlot = int32_t(i);
        membership->formation = formation;
        if (callsignFlag && voiceName == name && e->engineSound()) {
            // The first member's prefix depends on the formation, the others' on their place. With
            // callsign 2 and the name Alpha, the first gets "Stitched\Alpha\pb_" and the second
            // "Stitched\Wingman_2\p2_".
            const std::string prefix = i == 0 ? "Stitched\\" + name + "\\p" + char('a' + callsign - 1) + "_"
                                              : "Stitched\\Wingman_" + std::to_string(i + 1) + "\\p" +
                                                    std::to_string(i + 1) + "_";
            e->engineSound()->setVoicePrefix(prefix);
        }
    }
    // Waypoints are found by the path's name and added in record order.
    MissionTableSelection points(_tables.get(), "Waypoint", "PathPtr", pathName);
    for (int32_t k = 0; k < points.rows.count(); ++k) {
        const std::string wpName = points.rows.text(k, "Name");
        theFormationsManager->addWaypoint(number, points.rows.real(k, "X"), points.rows.real(k, "Y"),
                                          points.rows.real(k, "Z"), double(points.rows.real(k, "TimeToNextWpt")),
                                          lookupEnumValue(_keywordDictionary, points.rows.text(k, "Stage")),
                                          wpName.c_str(), -1);
    }
}

// --- Reaction events -------------------------------------------------------------------------

void MissionLoader::readReactionEvents() {
    if (_missionLibraryEnabled) return;
    MissionTableReader r(_tables.get(), "ReactionEvent");
    for (int32_t i = 0; i < r.count(); ++i) {
        ScenarioEvent* e = makeReactionEvent(i, r.integer(i, "MaxExecutions"), r.text(i, "Name"), r.text(i, "MsgPtr"),
                                             r.text(i, "DebriefEventPtr"));
        // Filed under the row number, which is what an entity's reaction fields hold. Reading
        // again replaces and frees the event of the same row.
        ScenarioEvent*& slot = _scenarioEvents[i];
        delete slot;
        slot = e;
    }
}

// Copies the message text into the event and gathers the entities it influences, each with its
// trigger and motion script entry. The caller owns the result.
ScenarioEvent* MissionLoader::makeReactionEvent(int32_t row, int32_t maxExecutions, const std::string& name,
                                                const std::string& msgName, const std::string& debriefName) {
    const MessageRecord message = findMessage(msgName);
    auto* e = new ScenarioEvent(row, message.id, name);
    e->messageText = message.text;
    // Stored counting from 1, so row 0 of the table is held as 1.
    e->debriefEvent = findRecordIndex("DebriefEvent", "Name", debriefName) + 1;
    e->executionsLeft = maxExecutions;
    MissionTableSelection influenced(_tables.get(), "InfluencedEntity", "ReactionEventPtr", name);
    for (int32_t k = 0; k < influenced.rows.count(); ++k) {
        const std::string owner = influenced.rows.text(k, "EntityPtr");
        ScenarioEventTarget t;
        t.entity = entityIdByName(owner);
        {
            // Only the scripts of this owner are selected, and the inner block closes the
            // selection before the motion scripts are opened.
            MissionTableSelection triggers(_tables.get(), "TriggerScript", "OwnerEntityPtr", owner);
            const std::string entry = influenced.rows.text(k, "TriggerScriptEntryPtr");
            for (int32_t q = 0; q < triggers.rows.count(); ++q)
                if (NoCaseLess::equal(triggers.rows.text(q, "Name"), entry)) {
                    // The entry is the script's place among its owner's scripts, counted from 1: a
                    // match at q = 2 is stored as 3. It therefore depends on the order of the
                    // owner's rows. Without a match the target keeps its default.
                    t.triggerScriptEntry = q + 1;
                    break;
                }
        }
        {
            MissionTableSelection motions(_tables.get(), "MotionScript", "OwnerEntityPtr", owner);
            const std::string entry = influenced.rows.text(k, "MotionScriptEntryPtr");
            for (int32_t q = 0; q < motions.rows.count(); ++q)
                if (NoCaseLess::equal(motions.rows.text(q, "Name"), entry)) {
                    t.motionScriptEntry = q + 1;
                    break;
                }
        }
        // Two rows for one entity leave the later record.
        bool replaced = false;
        // Names that cannot be resolved all give nullEntityId, so such rows also share a single
        // target.
        for (ScenarioEventTarget& old : e->targets)
            if (old.entity == t.entity) {
                old = t;
                replaced = true;
            }
        if (!replaced) e->targets.push_back(t);
        ++e->influencedCount;
    }
    return e;
}
