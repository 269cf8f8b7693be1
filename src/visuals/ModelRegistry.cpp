#include "visuals/ModelRegistry.h"

#include <set>

#include "visuals/GraphicObject.h"
#include "visuals/GraphicRepRegistry.h"

ModelRegistry* theModelRegistry = nullptr;

ModelRegistry::ModelRegistry() : _graphicReps(std::make_unique<GraphicRepRegistry>(*this)) {}

ModelRegistry::~ModelRegistry() {
    clearModels();
    auto it = _defaults.find(kDefaultObjectId);
    if (it != _defaults.end() && defaultGraphicObject() == it->second) setDefaultGraphicObject(nullptr);
    freeAll(_defaults);
}

void ModelRegistry::freeAll(std::map<int, GraphicObject*>& map) {
    std::set<GraphicObject*> distinct;
    for (auto& [id, m] : map) distinct.insert(m);
    for (GraphicObject* m : distinct) delete m;
    map.clear();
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
    GraphicObject* object = new GraphicObject(kDefaultObjectId);
    for (int id : {kDefaultObjectId, 30003, 30004, 30005}) _defaults[id] = object;
    setDefaultGraphicObject(object);
    for (int id : {30043, 30013}) _defaults[id] = new GraphicObject(id);
    const int drawKinds[][2] = {{30007, 4}, {30014, 5}, {30015, 6}};
    for (const auto& [id, kind] : drawKinds) _defaults[id] = new GraphicObject(id, kind);
}

void ModelRegistry::removeModel(int id) {
    auto it = _models.find(id);
    if (it == _models.end()) return;
    delete it->second;
    _models.erase(it);
}

void ModelRegistry::clearModels() {
    if (_graphicReps) _graphicReps->releaseAll();
    freeAll(_models);
}
