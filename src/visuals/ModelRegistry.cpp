#include "visuals/ModelRegistry.h"

#include <set>
#include <utility>

#include "Projects/Objects/OBJECTSLAYER/ModelFrame.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "kernel/SimSettings.h"
#include "platform/crt.h"
#include "visuals/GraphicObject.h"
#include "visuals/GraphicRepRegistry.h"
#include "visuals/ViewSet.h"

namespace {

bool rendererUp() { return theCLTgenAPI && theCLTgenAPI->objectsLayerUp(); }

// The text after the last '.', empty when there is none.
std::string extensionOf(const std::string& path) {
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

// The folder up to and including the last '\\' (empty when there is none) and the file name.
std::pair<std::string, std::string> splitFolder(const std::string& path) {
    const size_t slash = path.rfind('\\');
    if (slash == std::string::npos) return {std::string(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

}  // namespace

ModelRegistry* theModelRegistry = nullptr;

ModelRegistry::ModelRegistry()
    : _graphicReps(std::make_unique<GraphicRepRegistry>(*this)), _viewSets(std::make_unique<ViewSet[]>(kViewSetCount)) {
    for (int i = 0; i < kViewSetCount; ++i) _viewSets[i].view = i;
}

ViewSet* ModelRegistry::viewSet(int view) {
    return view >= 0 && view < kViewSetCount ? &_viewSets[view] : nullptr;
}

ModelRegistry::~ModelRegistry() {
    clearModels();
    auto it = _defaults.find(kDefaultObjectId);
    if (it != _defaults.end() && defaultGraphicObject() == it->second) setDefaultGraphicObject(nullptr);
    freeAll(_defaults);
}

void ModelRegistry::freeAll(std::map<int, GraphicObject*>& map) {
    std::set<GraphicObject*> distinct;
    for (auto& [id, m] : map) distinct.insert(m);
    for (GraphicObject* m : distinct) destroy(m);
    map.clear();
}

void ModelRegistry::destroy(GraphicObject* object) {
    if (!object) return;
    ModelFrame* frame = object->frame();
    GraphicObject* fallback = defaultGraphicObject();
    const bool shared = fallback && fallback != object && fallback->frame() == frame;
    if (frame && !shared && rendererUp()) theCLTgenAPI->removeObject(1, frame);
    if (fallback == object) setDefaultGraphicObject(nullptr);
    delete object;
}

GraphicObject* ModelRegistry::loadFrame(const std::string& path, int id, float sizeFactor) {
    if (!rendererUp() || plat::crt::stricmp(extensionOf(path).c_str(), "P3D") != 0) return nullptr;
    const auto [folder, file] = splitFolder(path);
    std::vector<NodeTableEntry> nodes(CLTgenAPI::kModelNodeCapacity);
    int nodeCount = 0;
    ModelFrame* frame = theCLTgenAPI->create3DFrame(folder.empty() ? nullptr : folder.c_str(), file.c_str(), id,
                                                     &nodeCount, nodes.data(), sizeFactor);
    if (!frame) return nullptr;
    auto* object = new GraphicObject(id, 1);
    object->setFrame(frame);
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
    if (_models.count(id)) return;
    GraphicObject* object = loadFrame(path, id, sizeFactor);
    if (!object) {
        // A missing model is drawn as the default object.
        object = new GraphicObject(id, 1);
        if (id != kDefaultObjectId)
            if (GraphicObject* fallback = model(kDefaultObjectId)) object->setFrame(fallback->frame());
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
    if (it != _models.end() && it->second != model) delete it->second;
    _models[id] = model;
}

void ModelRegistry::loadDefaults() {
    if (_defaults.count(kDefaultObjectId)) return;
    auto loaded = [](const char* path, int id, float size) {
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
    if (_graphicReps) _graphicReps->releaseAll();
    freeAll(_models);
}
