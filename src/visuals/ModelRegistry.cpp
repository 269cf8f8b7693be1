/*
 * Loads model files through the renderer and hands out the resulting graphic objects by id. A load
 * checks the path, has the renderer build a frame with one reused node table, and wraps that frame
 * in a RegistryModel; when this fails, the object borrows the default object's frame. Because
 * frames can be borrowed, an object asks whether the default object has the same frame before
 * taking it out of the scene. The built-in defaults therefore have to be loaded before the
 * mission's models and freed after them. The registry also keeps the display lists and camera
 * records of four views.
 */
#include "visuals/ModelRegistry.h"

#include <algorithm>
#include <set>
#include <utility>

#include "CEntity/CEntity.h"
#include "CEntity/EntityId.h"
#include "CEntity/EntityRegistry.h"
#include "Projects/Objects/OBJECTSLAYER/ModelFrame.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/SimGameEventHandler.h"
#include "kernel/FileHelpers.h"
#include "kernel/SimSettings.h"
#include "platform/log.h"
#include "platform/crt.h"
#include "visuals/GraphicObject.h"
#include "visuals/GraphicRepRegistry.h"
#include "visuals/ViewSet.h"

namespace {

// The renderer calls below depend on this check, which covers both a null pointer and an objects
// layer that is not up. When it fails, models are still registered, but without a frame of their
// own.
bool rendererUp() { return theCLTgenAPI && theCLTgenAPI->objectsLayerUp(); }

// The text after the last '.', empty when there is none.
std::string extensionOf(const std::string& path) {
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

// The folder up to and including the last '\\' (empty when there is none) and the file name.
std::pair<std::string, std::string> splitFolder(const std::string& path) {
    // Only a backslash separates folders: "weapons\Lau61\Lau-61.p3d" gives "weapons\Lau61\" and
    // "Lau-61.p3d".
    const size_t slash = path.rfind('\\');
    if (slash == std::string::npos) return {std::string(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

}  // namespace

ModelRegistry* theModelRegistry = nullptr;

namespace {

// Codes from 1; a code named "" is not used (106 has no name).
const char* const kNodeNames[] = {
    "x3ds_AilerL", "x3ds_AilerR", "x3ds_CanarL", "x3ds_CanarR", "x3ds_RuddeL", "x3ds_Rudde", "x3ds_FlapL",
    "x3ds_FlapR", "x3ds_FlapLa", "x3ds_FlapRa", "x3ds_SpdbrU", "x3ds_SpdbrD", "x3ds_SpdbrUa", "x3ds_SpdbrDa",
    "x3ds_ElevaL", "x3ds_ElevaR", "x3ds_ElevoL", "x3ds_ElevoR", "x3ds_ElevaLD", "x3ds_ElevaRD", "x3ds_ElevoLRed",
    "x3ds_ElevoRRed", "x3ds_LdgL", "x3ds_LdgR", "x3ds_LdgF", "x3ds_LdgDr", "x3ds_LdgDrRa", "x3ds_LdgDrRb",
    "x3ds_LdgDrLa", "x3ds_LdgDrLb", "x3ds_LdgDrFa", "x3ds_Hook", "x3ds_pilot", "x3ds_pilotB", "x3ds_Turret",
    "x3ds_Radar", "x3ds_Carrier", "x3ds_Launcher", "x3ds_Missile", "x3ds_RotorA", "x3ds_RotorB", "x3ds_RotorC",
    "x3ds_RotorD", "x3ds_RotorAS", "x3ds_RotorBS", "x3ds_RotorCS", "x3ds_RotorDS", "x3ds_WheelsA", "x3ds_WheelsB",
    "x3ds_WheelsC", "x3ds_WheelsD", "x3ds_WheelsE", "x3ds_WheelsF", "x3ds_Parach", "x3ds_Parach01",
    "x3ds_Parach02", "x3ds_Parach03", "x3ds_Parach04", "x3ds_RuddeB", "x3ds_RuddeD", "x3ds_BlueColor2",
    "x3ds_RedColor2", "x3ds_BlueColor3", "x3ds_RedColor3", "x3ds_BlueColor4", "x3ds_RedColor4",
    "x3ds_refuel_hatch", "x3ds_Boom", "x3ds_BayDoorL", "x3ds_BayDoorR", "x3ds_LdGdrR", "x3ds_LdGdrL",
    "x3ds_LdGdrF", "x3ds_LdgDrRc", "x3ds_LdgDrLc", "x3ds_LdgDrFc", "x3ds_ThrustvLup", "x3ds_ThrustvLdown",
    "x3ds_ThrustvRup", "x3ds_ThrustvRdown", "x3ds_PipeA", "x3ds_PipeB", "x3ds_PipeC", "x3ds_PipeD", "x3ds_LdgLw",
    "x3ds_WheelL", "x3ds_LdgRw", "x3ds_WheelR", "x3ds_LdgFw", "x3ds_WheelF", "x3ds_TL_UD_UP_MAX",
    "x3ds_TL_UD_UP_MID", "x3ds_TL_UD_EXACT", "x3ds_TL_UD_DOWN_MID", "x3ds_TL_UD_DOWN_MAX", "x3ds_TL_FA_AFTER_MAX",
    "x3ds_TL_FA_AFTER_MID", "x3ds_TL_FA_EXACT", "x3ds_TL_FA_FRONT_MID", "x3ds_TL_FA_FRONT_MAX",
    "x3ds_TL_FUELTRANSFER", "x3ds_EngineL", "x3ds_EngineR", "x3ds_canopy", "x3ds_canopyB", "", "x3ds_EngineL1",
    "x3ds_EngineR1", "x3ds_StationA", "x3ds_StationB", "x3ds_StationC", "x3ds_StationD", "x3ds_StationE",
    "x3ds_StationF", "x3ds_StationG", "x3ds_StationH", "x3ds_StationI", "x3ds_StationJ", "x3ds_StationK",
    "x3ds_StationGun", "x3ds_StationCha", "x3ds_StationFla", "x3ds_Pilon", "x3ds_Camera", "x3ds_EndWingL",
    "x3ds_EndWingR", "x3ds_Height", "x3ds_refuel_point", "x3ds_BoomTip", "x3ds_LeftPylonCam",
    "x3ds_RightPylonCam", "x3ds_GearCam", "x3ds_TailCam", "x3ds_GearCamD", "x3ds_TailCamD",
    "x3ds_RightPylonCamD", "x3ds_LeftSmoke", "x3ds_SmokeTrail", "x3ds_LeftPylonCamD",
};
// The constructor counts to 139 by number, so a table of another length must not compile. An
// entry's position is its code: inserting a name in the middle would shift the codes after it.
static_assert(sizeof kNodeNames / sizeof kNodeNames[0] == 139, "codes 1 to 139");

}  // namespace

// A frame borrowed from the default object stays in the scene, since that object still draws it.
// The default object itself does not count as a borrower, so its frame is removed and the
// program-wide pointer is cleared before it can dangle.
RegistryModel::~RegistryModel() {
    GraphicObject* fallback = defaultGraphicObject();
    const bool shared = fallback && fallback != this && fallback->frame() == frame();
    if (frame() && !shared && rendererUp()) theCLTgenAPI->removeObject(1, frame());
    if (fallback == this) setDefaultGraphicObject(nullptr);
}

void RegistryModel::resetVariants() {
    GraphicObject::resetVariants();
    float x = 0, y = 0, z = 0;
    // Only x and y decide, and one of them is enough: 120 by 30 is large, 90 by 90 is not. Without
    // a frame, a renderer or known dimensions the flag becomes false.
    setLarge(frame() && rendererUp() && theCLTgenAPI->getObjectDimensions(frame(), x, y, z) && (x >= 100.0f || y >= 100.0f));
}

ModelRegistry::ModelRegistry()
    : _nodeTable(CLTgenAPI::kModelNodeCapacity),
      _cullEntries(std::make_unique<CullEntry[]>(kViewSetCount)),
      _graphicReps(std::make_unique<GraphicRepRegistry>(*this)),
      _viewSets(std::make_unique<ViewSet[]>(kViewSetCount)) {
    for (int i = 0; i < kViewSetCount; ++i) {
        _viewSets[i].view = i;
        _cullEntries[i].viewDistance = 10.0f;
    }
    // Only the first camera record points to the view sets; in the other three the pointer stays
    // null.
    _cullEntries[0].viewSets = _viewSets.get();
    // Ascending order matters. Code 102, "x3ds_EngineL", also enters "x3ds_EngineL1" as 245, and
    // code 107, which has exactly that name, then overwrites it. The same happens with
    // "x3ds_EngineR1".
    for (int code = 1; code <= 139; ++code)
        if (*kNodeNames[code - 1]) addNodeName(code, kNodeNames[code - 1]);
    _backCockpitDistance = readSimSettingFloat("Camera", "BackCockpitDistance", 20.0f);
}

void ModelRegistry::addNodeName(int code, const std::string& name) {
    _dictionary[name] = code;
    // Codes below 106 also get the suffixes 1 to 8, each in its own block of 106 codes. Code 1
    // becomes 144 with suffix 1, 250 with suffix 2 and 886 with suffix 8; code 105 with suffix 1
    // is 248, so the blocks do not overlap.
    if (code < 106)
        for (int k = 1; k <= 8; ++k) _dictionary[name + char('0' + k)] = code + 143 + 106 * (k - 1);
}

int ModelRegistry::nodeCode(const std::string& name) const {
    auto it = _dictionary.find(name);
    return it == _dictionary.end() ? -1 : it->second;
}

CullEntry* ModelRegistry::cullEntry(int view) {
    return view >= 0 && view < kViewSetCount ? &_cullEntries[view] : nullptr;
}

void ModelRegistry::setStoresVisible(bool on) {
    _storesVisible = on;
    // The flag reaches the box only at the moment of the call, so the box must be loaded by then.
    // A mission model under the same id receives it in place of the default box.
    if (GraphicObject* box = model(kRocketBoxId)) box->setStoresFlag(on);
}

ViewSet* ModelRegistry::viewSet(int view) {
    return view >= 0 && view < kViewSetCount ? &_viewSets[view] : nullptr;
}

namespace {
// Shared by all registries and null until a display installs its routine; until then
// addPlayerModel only sets the part count.
ModelRegistry::PartsDrawer g_partsDrawer = nullptr;
}  // namespace

void ModelRegistry::setPartsDrawer(PartsDrawer drawer) { g_partsDrawer = drawer; }

int ModelRegistry::addPlayerModel(int modelEntry, int partCount, int viewport) {
    ViewSet* view = viewSet(viewport);
    if (!view) return partCount;
    // The count becomes the index of the next free part, so it has to stay within the list: 350
    // becomes 300, a full list, and -5 becomes 0.
    view->partCount = std::clamp(partCount, 0, ViewSet::kMaxEntries);
    CEntity* player = playerEntityId.isNull() ? nullptr : EntityRegistry::findById(playerEntityId);
    if (player && g_partsDrawer && theSimGameEventHandler) {
        const double now = theSimGameEventHandler->getSimTime();
        g_partsDrawer(*view, player, now, modelEntry);
    }
    return view->partCount;
}

ModelRegistry::~ModelRegistry() {
    // The mission's models go first, while the default object still exists to show which of them
    // borrow its frame. Afterwards a borrowed frame could no longer be told from an owned one.
    clearModels();
    auto it = _defaults.find(kDefaultObjectId);
    if (it != _defaults.end() && defaultGraphicObject() == it->second) setDefaultGraphicObject(nullptr);
    freeAll(_defaults);
}

void ModelRegistry::freeAll(std::map<int, GraphicObject*>& map) {
    // The default object stands under four ids; collecting the pointers in a set keeps it from
    // being deleted four times.
    std::set<GraphicObject*> distinct;
    for (auto& [id, m] : map) distinct.insert(m);
    for (GraphicObject* m : distinct) destroy(m);
    map.clear();
}

void ModelRegistry::destroy(GraphicObject* object) {
    if (!object) return;
    // A RegistryModel removes its frame in its own destructor, so doing it here as well would
    // remove the frame twice. Other graphic objects get the same treatment below, before the
    // delete.
    if (dynamic_cast<RegistryModel*>(object)) {
        delete object;
        return;
    }
    ModelFrame* frame = object->frame();
    GraphicObject* fallback = defaultGraphicObject();
    const bool shared = fallback && fallback != object && fallback->frame() == frame;
    if (frame && !shared && rendererUp()) theCLTgenAPI->removeObject(1, frame);
    if (fallback == object) setDefaultGraphicObject(nullptr);
    delete object;
}

GraphicObject* ModelRegistry::loadFrame(const std::string& path, int id, float sizeFactor) {
    if (!rendererUp() || plat::crt::stricmp(extensionOf(path).c_str(), "P3D") != 0) return nullptr;
    // Model paths come from mission data: they stay inside the objects folder.
    if (resolveUnder(".", path).empty()) {
        plat::log::warning("model \"%s\" refused: its path leaves the objects folder", path.c_str());
        return nullptr;
    }
    const auto [folder, file] = splitFolder(path);
    // The table is reused for every load, so names and frames left by the previous model are wiped
    // first.
    for (ModelNodeRecord& r : _nodeTable) r.name[0] = 0, r.frame = nullptr;
    int nodeCount = 0;
    ModelFrame* frame = theCLTgenAPI->create3DFrame(folder.empty() ? nullptr : folder.c_str(), file.c_str(), id,
                                                     &nodeCount, _nodeTable.data(), sizeFactor, int(_nodeTable.size()));
    if (!frame) return nullptr;
    auto* object = new RegistryModel(frame, 1, id, 1, 1.0f, 5000.0f, &_dictionary, _nodeTable.data(), nodeCount);
    object->resetVariants();
    // Comes after resetVariants, which would overwrite the flag. The match is case-sensitive and
    // may lie anywhere but at the very start: "hangar_bc.p3d" is large whatever its dimensions,
    // "_bc.p3d" is not by its name.
    const size_t bc = path.find("_bc");
    if (bc != std::string::npos && bc > 0) object->setLarge(true);
    object->setName(path);
    return object;
}

void ModelRegistry::loadModel(const std::string& path, int id, float sizeFactor) {
    const std::string ext = extensionOf(path);
    if (plat::crt::stricmp(ext.c_str(), "BMP") == 0 || plat::crt::stricmp(ext.c_str(), "PAL") == 0) {
        // An image strip is an animation of the renderer's own; no graphic object draws it.
        if (rendererUp()) {
            const auto [folder, file] = splitFolder(path);
            theCLTgenAPI->loadAnimation(folder.empty() ? nullptr : folder.c_str(), file.c_str(), id, sizeFactor, 0, 1);
        }
        return;
    }
    // Tested after the image branch, so a strip is handed to the renderer even when a model
    // already has its id.
    if (_models.count(id)) return;
    GraphicObject* object = loadFrame(path, id, sizeFactor);
    if (!object) {
        // A missing model is drawn as the default object.
        object = new RegistryModel(id, 1);
        // The default id cannot borrow from itself. For other ids the default object must already
        // be loaded, or the new object stays without a frame.
        if (id != kDefaultObjectId)
            if (GraphicObject* fallback = model(kDefaultObjectId)) object->setFrame(fallback->frame());
        object->setName(path);
    }
    _models[id] = object;
}

GraphicObject* ModelRegistry::model(int id) const {
    auto it = _models.find(id);
    if (it != _models.end()) return it->second;
    auto d = _defaults.find(id);
    return d == _defaults.end() ? nullptr : d->second;
}

void ModelRegistry::addModel(int id, GraphicObject* model) {
    auto it = _models.find(id);
    // Adding the same pointer again must not free the object that is about to be stored.
    if (it != _models.end() && it->second != model) delete it->second;
    _models[id] = model;
}

void ModelRegistry::loadDefaults() {
    // A second call does nothing; it would otherwise overwrite the owning pointers and leak the
    // first set.
    if (_defaults.count(kDefaultObjectId)) return;
    auto loaded = [this](const char* path, int id, float size) {
        GraphicObject* object = loadFrame(path, id, size);
        return object ? object : new GraphicObject(id);
    };
    GraphicObject* object =
        loaded("DefaultObject.p3d", kDefaultObjectId, readSimSettingFloat("Cull", "DefaultObjectSize", 2.0f));
    for (int id : {kDefaultObjectId, 30003, 30004, 30005}) _defaults[id] = object;
    setDefaultGraphicObject(object);
    _defaults[30043] = loaded("Pilot\\ejectA\\ejectA.p3d", 30043, readSimSettingFloat("Cull", "PilotOnChairSize", 2.0f));
    _defaults[30013] =
        loaded("weapons\\Lau61\\Lau-61.p3d", 30013, readSimSettingFloat("Weapons", "RocketBoxScale", 2.0f));
    const int drawKinds[][2] = {{30007, 4}, {30014, 5}, {30015, 6}};
    for (const auto& [id, kind] : drawKinds) _defaults[id] = new GraphicObject(id, kind);
}

void ModelRegistry::removeModel(int id) {
    auto it = _models.find(id);
    if (it == _models.end()) return;
    destroy(it->second);
    _models.erase(it);
}

void ModelRegistry::clearModels() {
    // The representations are released while the models still exist.
    if (_graphicReps) _graphicReps->releaseAll();
    freeAll(_models);
}
