// MissionLoader: the catalogues of a mission (graphic representations, base objects, colours,
// weapon extensions, paths) and the small lookups over their tables.
#include <set>

#include "CEntity/CEntity.h"
#include "MMotion/Path.h"
#include "gamedb/EnumRegistry.h"
#include "kernel/EntityDescriptor.h"
#include "mission/MissionLoader.h"
#include "mission/MissionTableHandles.h"
#include "mission/MissionTableReader.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "tables/TablesManager.h"
#include "visuals/GraphicRepRegistry.h"
#include "visuals/ModelRegistry.h"

namespace {

// A view of the records whose column equals a value, closed when it goes out of scope (views
// are closed in the reverse order of their making).
class Selection {
public:
    // Members are initialised in the order they are declared, and rows is built from _handle, so
    // rows has to stay declared after it. Without a table manager the handle is -1 and no lookup
    // is made.
    Selection(TablesManager* t, const std::string& table, const std::string& column, const std::string& value)
        : _t(t), _handle(t ? t->findRecordStringInTable(table, column, value) : -1), rows(t, _handle, table) {}
    ~Selection() {
        // A negative handle stands for no open view. It also covers a null _t, which is thus never
        // dereferenced here.
        if (_handle >= 0) _t->closeHandle(_handle);
    }
    // A copy would hold the same handle and close it a second time.
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

private:
    TablesManager* _t;
    int32_t _handle;

public:
    MissionTableReader rows;
};

constexpr int kSubtypeChaff = 540, kSubtypeFlare = 550, kSubtypeGunBullet = 565;
constexpr int kModelChaff = 30015, kModelFlare = 30014, kModelGun = 30007;

}  // namespace

// Callers get a usable id for any name, as an unregistered one yields kDefaultModelId. Base
// objects and weapons store the result by value, so representations must be registered before
// those are read; a later registration does not reach them.
int32_t MissionLoader::graphicRepId(const std::string& name) const {
    auto it = _graphicReps.find(name);
    return it == _graphicReps.end() ? kDefaultModelId : it->second;
}

void MissionLoader::registerGraphicRep(const std::string& name, const std::string& file, float sizeFactor) {
    if (!theModelRegistry) return;
    const int id = theModelRegistry->graphicReps().registerRep(file, sizeFactor);
    // emplace keeps the first id of a name: registering the name again leaves the map entry
    // unchanged.
    _graphicReps.emplace(name, id);
}

// Registers the representations wanted whatever the entities are. A row flagged only LoadInArena
// is taken for mission 0 and passed over for mission 5; a hardcoded row is taken in both.
void MissionLoader::readGraphicReps() {
    MissionTableReader reps(_tables.get(), "GraphicRep");
    const bool arena = _missionId == 0;
    const bool allOutWar = isAllOutWarGame();
    for (int32_t i = 0; i < reps.count(); ++i) {
        const bool hardcoded = reps.flag(i, "IsHardcodedLoading");
        const bool inArena = reps.flag(i, "LoadInArena");
        const bool inAllOutWar = reps.flag(i, "LoadInAllOutWar");
        if (hardcoded || (arena && inArena) || (allOutWar && inAllOutWar))
            registerGraphicRep(reps.text(i, "Name"), reps.text(i, "3DFileName"), reps.real(i, "SizeFactor", 1.0f));
    }
}

void MissionLoader::registerGraphicRepByName(const std::string& name) {
    // A name registered already keeps its entry, so its selection can be skipped.
    if (name.empty() || _graphicReps.count(name)) return;
    Selection rep(_tables.get(), "GraphicRep", "Name", name);
    // A name absent from the table is not logged; graphicRepId will answer with the default model
    // for it.
    if (rep.rows.count() == 0) return;
    registerGraphicRep(name, rep.rows.text(0, "3DFileName"), rep.rows.real(0, "SizeFactor", 1.0f));
}

// Registers the models the mission's entities need: the three representations of each base object,
// then those of the weapons its configurations can carry.
void MissionLoader::registerEntityGraphicReps() {
    MissionTableReader entities(_tables.get(), "Entity");
    std::set<std::string, NoCaseLess> done;
    for (int32_t i = 0; i < entities.count(); ++i) {
        const std::string base = entities.text(i, "BaseObjectPtr");
        // Every entity of one base object registers the same names.
        if (!done.insert(base).second) continue;
        {
            // The inner block closes this view before the configuration view below is opened.
            Selection object(_tables.get(), "BaseObject", "Name", base);
            if (object.rows.count() > 0) {
                for (const char* c : {"NormalGraphicRepPtr", "SecondGraphicRepPtr", "DestroyedGraphicRepPtr"})
                    registerGraphicRepByName(object.rows.text(0, c));
            } else {
                missionLog("entity " + entities.text(i, "Name") + " names an unknown base object \"" + base + "\"");
            }
        }
        Selection configurations(_tables.get(), "WeaponConfiguration", "CarrierPtr", base);
        for (int32_t k = 0; k < configurations.rows.count(); ++k) {
            // Opened inside the configuration view and closed at the end of each pass, which keeps
            // the reverse closing order.
            Selection weapon(_tables.get(), "WeaponExt", "Name", configurations.rows.text(k, "WeaponPtr"));
            if (weapon.rows.count() > 0) registerGraphicRepByName(weapon.rows.text(0, "NormalGraphicRepPtr"));
        }
    }
}

void MissionLoader::readBaseObject(int32_t table, int32_t record) {
    MissionTableReader r(_tables.get(), table, "BaseObject");
    // Assignment through the index lets the last row of a repeated name win, unlike the
    // representations and colours, where the first one stays.
    _baseObjects[r.text(record, "Name")] = BaseObjectDescription(
        record, lookupEnumValue(_keywordDictionary, r.text(record, "ObjectType")),
        lookupEnumValue(_keywordDictionary, r.text(record, "ObjectSubType")), graphicRepId(r.text(record, "NormalGraphicRepPtr")),
        graphicRepId(r.text(record, "SecondGraphicRepPtr")), graphicRepId(r.text(record, "DestroyedGraphicRepPtr")),
        r.integer(record, "Fuel"), r.real(record, "Vulnerability"), r.real(record, "ArmorFactor"),
        r.integer(record, "Collidable"), r.integer(record, "Visible"), r.real(record, "BoundingCubeLength"),
        r.integer(record, "Personnel"), r.integer(record, "RcsValue"), r.text(record, "DisplayName"),
        r.text(record, "DustLevel"));
}

void MissionLoader::readBaseObjects() {
    // The table is looked up once and its handle passed on, so the reads of single records need no
    // search by name.
    const int32_t h = _tables ? _tables->findTable("BaseObject") : -1;
    MissionTableReader r(_tables.get(), h, "BaseObject");
    for (int32_t i = 0; i < r.count(); ++i) readBaseObject(h, i);
}

void MissionLoader::readColorEnum() {
    MissionTableReader r(_tables.get(), "ColorEnum");
    // The first row of a colour name wins; names differing only in case are the same colour.
    for (int32_t i = 0; i < r.count(); ++i) _colors.emplace(r.text(i, "Name"), r.integer(i, "RGB"));
}

void MissionLoader::readWeaponExtension(int32_t table, int32_t record) {
    MissionTableReader r(_tables.get(), table, "WeaponExt");
    auto* w = new WeaponExtension;
    w->recordIndex = record;
    w->name = r.text(record, "Name");
    w->subType = lookupEnumValue(_keywordDictionary, r.text(record, "SubType"));
    w->pressure = r.real(record, "Pressure");
    w->radius = r.real(record, "Radius");
    w->weight = r.real(record, "Weight");
    w->drag = r.integer(record, "Drag");
    w->penetrationFactor = r.real(record, "PenetrationFactor");
    w->maxRange = r.real(record, "MaxRange");
    w->graphicRep = graphicRepId(r.text(record, "NormalGraphicRepPtr"));
    // These three subtypes ignore the representation named in the row. A weapon of subtype 550,
    // for example, gets model 30014 even if its row names another registered one.
    if (w->subType == kSubtypeChaff) w->graphicRep = kModelChaff;
    else if (w->subType == kSubtypeFlare) w->graphicRep = kModelFlare;
    else if (w->subType == kSubtypeGunBullet) w->graphicRep = kModelGun;
    // A new name starts with a null slot, which delete accepts. For a repeated name the earlier
    // object is freed before the new one takes its place, so the map owns exactly one object per
    // name.
    WeaponExtension*& slot = _weaponExtensions[w->name];
    delete slot;
    slot = w;
}

void MissionLoader::readWeaponExtensions() {
    const int32_t h = _tables ? _tables->findTable("WeaponExt") : -1;
    MissionTableReader r(_tables.get(), h, "WeaponExt");
    for (int32_t i = 0; i < r.count(); ++i) readWeaponExtension(h, i);
}

void MissionLoader::readPaths() {
    MissionTableReader r(_tables.get(), "Path");
    for (int32_t i = 0; i < r.count(); ++i) readPath(r.text(i, "Name"));
}

void MissionLoader::readPath(const std::string& name) {
    Selection points(_tables.get(), "Waypoint", "PathPtr", name);
    const int32_t n = points.rows.count();
    // A path needs at least one leg, hence two waypoints. With fewer, nothing is entered and an
    // earlier path of that name stays.
    if (n <= 1) return;
    auto* path = new Path(n);
    path->setName(name);
    // The vertex count is fixed at construction, so the limit shows here, before any vertex is
    // written.
    if (!path->hasVertices()) {
        missionLog("path " + name + " has " + std::to_string(n) + " waypoints, more than " +
                   std::to_string(Path::kMaxVertices) + "; not built");
        delete path;
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        path->setVertex(i, Vec3(points.rows.real(i, "X"), points.rows.real(i, "Y"), points.rows.real(i, "Z")));
    // The whole path takes the speed of its first waypoint; the Speed of the others is not read.
    path->setSpeed(points.rows.real(0, "Speed"));
    // Comes after the loop so that every vertex is in place when the legs are built.
    path->buildLegs();
    Path*& slot = _paths[name];
    // As with the weapons, a path of the same name read earlier is freed and replaced.
    delete slot;
    slot = path;
}

int32_t MissionLoader::findRecordIndex(const std::string& table, const std::string& column, const std::string& value) {
    return findRecordIndexInTable(_tables ? _tables->findTable(table) : -1,
                                  _tables ? _tables->getColumnIndexInTable(table, column) : -1, value);
}

// Scans from the first record and returns the first match, ignoring case; records whose text
// cannot be read are passed over. Table handle 0 is refused like a negative one, while column 0 is
// valid. The result -1 means no match or no table.
int32_t MissionLoader::findRecordIndexInTable(int32_t table, int32_t column, const std::string& value) {
    if (!_tables || table <= 0 || column < 0) return -1;
    const int32_t n = _tables->recordCount(table);
    std::string v;
    for (int32_t i = 0; i < n; ++i)
        if (_tables->getString(table, column, i, v) && NoCaseLess::equal(v, value)) return i;
    return -1;
}

std::string MissionLoader::shortNameOf(const std::string& name) {
    const MissionTableHandles& h = missionTableHandles;
    const int32_t i = findRecordIndexInTable(h.nameEnum, h.nameEnumName, name);
    // Starting from the full name means a name without a record comes back unchanged.
    std::string out = name;
    // An index of 0 or more also proves _tables is set, since the search returns -1 without it.
    if (i >= 0) _tables->getString(h.nameEnum, h.nameEnumShortName, i, out);
    return out;
}

void MissionLoader::applyPlaneExtension(CEntity* entity, const std::string& planeName) {
    if (!entity || !entity->descriptor()) return;
    Selection ext(_tables.get(), "PlaneExt", "Name", planeName);
    // With no matching row the tanker flag keeps its value; with several, the last row decides.
    for (int32_t i = 0; i < ext.rows.count(); ++i) entity->descriptor()->tanker = ext.rows.flag(i, "IsTanker") ? 1 : 0;
}
