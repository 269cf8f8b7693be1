/*
 * Hands out ids for model files at once and loads the files later, in the order they were
 * registered. loadNext moves a name from the pending queue to the name map, so registerRep
 * searches both. Between missions the order is markAllUnused, then registerRep for the files still
 * wanted, then unloadUnused.
 */
#include "visuals/GraphicRepRegistry.h"

#include "platform/crt.h"
#include "visuals/GraphicObject.h"
#include "visuals/ModelRegistry.h"

namespace {
int g_lastRepId = 19;
}

int GraphicRepRegistry::registerRep(const std::string& fileName, float sizeFactor) {
    auto named = _byName.find(fileName);
    if (named != _byName.end()) {
        _unload.erase(named->second);
        return named->second;
    }
    for (const Pending& p : _pending)
        if (plat::crt::stricmp(p.name.c_str(), fileName.c_str()) == 0) {
            _unload.erase(p.id);
            return p.id;
        }
    const int id = ++g_lastRepId;
    _pending.push_back({fileName, id, sizeFactor});
    return id;
}

int GraphicRepRegistry::loadNext() {
    if (_pending.empty()) return 0;
    const Pending p = _pending.front();
    _pending.pop_front();
    _byName[p.name] = p.id;
    _models.loadModel(p.name, p.id, p.sizeFactor);
    // The name keeps its id even when no model results; loaded then answers null for that id.
    if (GraphicObject* model = _models.model(p.id)) _byId[p.id] = model;
    return int(_pending.size());
}

void GraphicRepRegistry::markAllUnused() {
    for (const auto& [name, id] : _byName) _unload.insert(id);
}

void GraphicRepRegistry::unloadUnused() {
    for (int id : _unload) {
        _models.removeModel(id);
        _byId.erase(id);
        // The map is keyed by name, so removing an id means scanning the values.
        for (auto it = _byName.begin(); it != _byName.end();) {
            if (it->second == id) it = _byName.erase(it);
            else ++it;
        }
    }
    _unload.clear();
}

void GraphicRepRegistry::releaseAll() {
    _pending.clear();
    _byId.clear();
    _byName.clear();
    _unload.clear();
}

GraphicObject* GraphicRepRegistry::loaded(int id) const {
    auto it = _byId.find(id);
    return it == _byId.end() ? nullptr : it->second;
}
