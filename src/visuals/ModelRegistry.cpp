#include "visuals/ModelRegistry.h"

#include "visuals/GraphicObject.h"

ModelRegistry* theModelRegistry = nullptr;

ModelRegistry::ModelRegistry() = default;

ModelRegistry::~ModelRegistry() {
    clearModels();
    for (auto& [id, m] : _defaults) delete m;
    _defaults.clear();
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
    if (!_defaults.count(kDefaultObjectId)) _defaults[kDefaultObjectId] = new GraphicObject(kDefaultObjectId);
}

void ModelRegistry::clearModels() {
    for (auto& [id, m] : _models) delete m;
    _models.clear();
}
